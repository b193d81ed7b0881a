// The CRC-32 of IEEE 802.3 that XZ Embedded leaves to its user, declared in its xz.h.
#include <xz.h>

#include <bit>

#include "decompress/address_table.h"
#include "runtime/address.h"

namespace {

constexpr uint32_t reflected_polynomial = 0xEDB88320;

using word [[gnu::may_alias]] = uint32_t;

uint32_t shift_byte_out(const crc32_lookup& table, uint32_t crc) {
  return table[crc & 0xFF] ^ crc >> 8;
}

}  // namespace

void xz_crc32_init() {
  crc32_lookup& table = *global_offset_table.crc32_table;
  for (uint32_t i = 0; i < table.size(); ++i) {
    uint32_t entry = i;
    for (int bit = 0; bit < 8; ++bit) {
      entry = entry >> 1 ^ ((entry & 1) != 0 ? reflected_polynomial : 0);
    }
    table[i] = entry;
  }
}

// Every byte of the kernel passes through here, so the bulk is fed in unrolled runs of words.
uint32_t xz_crc32(const uint8_t* buf, size_t size, uint32_t crc) {
  static_assert(std::endian::native == std::endian::little);
  constexpr uint32_t run_size = 8 * sizeof(word);
  const crc32_lookup& table = *global_offset_table.crc32_table;
  const uint8_t* const end = buf + size;

  crc = ~crc;
  while (buf != end && address_of(buf) % sizeof(word) != 0) {
    crc = shift_byte_out(table, crc ^ *buf++);
  }
  const uint8_t* const runs_end = buf + align_down(static_cast<size_t>(end - buf), run_size);
  for (; buf != runs_end; buf += run_size) {
#pragma GCC unroll 32
    for (uint32_t i = 0; i < run_size; ++i) {
      if (i % sizeof(word) == 0) {
        crc ^= *reinterpret_cast<const word*>(buf + i);
      }
      crc = shift_byte_out(table, crc);
    }
  }
  while (buf != end) {
    crc = shift_byte_out(table, crc ^ *buf++);
  }
  return ~crc;
}
