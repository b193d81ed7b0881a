// Little-endian numbers at any byte address. Before ARMv6, and on any core while its MMU is off,
// a wider access at an odd place faults or returns rotated bytes.
#pragma once

#include <cstdint>

inline uint16_t load_le16(const uint8_t* bytes) {
  return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}

inline uint32_t load_le32(const uint8_t* bytes) {
  return load_le16(bytes) | uint32_t{load_le16(bytes + 2)} << 16;
}

inline uint64_t load_le64(const uint8_t* bytes) {
  return load_le32(bytes) | uint64_t{load_le32(bytes + 4)} << 32;
}
