#pragma once

#include "tests/support/files.h"

// Memory at 32-bit addresses, as the code under test needs it. Only one may exist at a time.
// AddressSanitizer reports any access outside the blocks that are in use.
class low_memory {
 public:
  static constexpr uint32_t start = 0x50000000;
  static constexpr uint32_t size = 128 * MiB;

  low_memory();
  low_memory(const low_memory&) = delete;
  low_memory& operator=(const low_memory&) = delete;
  ~low_memory();

  // A block that is full of rubbish, with a gap ahead of it. No address is ever used twice.
  uint32_t take(size_t length, uint32_t alignment = 8);
  uint32_t place(const bytes& contents);
  static void retire(uint32_t address, size_t length);

 private:
  uint32_t next_ = start;
};

bytes bytes_at(uint32_t address, size_t length);
