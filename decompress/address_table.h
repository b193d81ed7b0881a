// The image's only table of absolute addresses. The decompression reaches its variables and the
// payload through it; nothing may use it before the start-up has added the load offset.
#pragma once

#include <array>
#include <cstdint>

using crc32_lookup = std::array<uint32_t, 256>;
using error_callback = void (*)(const char* message);

struct address_table {
  const uint8_t* payload_end;  // behind unpacked_size_word
  uint32_t* heap_next;         // the heap's cursor; 0 until the first request
  const uint8_t* payload_start;
  int32_t* heap_live_count;
  crc32_lookup* crc32_table;
  uint32_t* heap_end;  // exclusive; 0 for no limit
  error_callback halt_with_error;
  uint32_t* output_start;
  uint32_t* boot_machine_number;
  uint32_t* heap_start;
};

extern "C" address_table global_offset_table;
