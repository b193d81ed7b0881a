// What the kernel learns about the screen.
#pragma once

#include <cstddef>

#include "efistub/uefi/types.h"

constexpr EFI_GUID KOVRA_EFI_SCREEN_INFO_TABLE_GUID =
    make_guid(0xE03FC20A, 0x85DC, 0x406E, 0xB90E, 0x4AB502371D95);

constexpr uint8_t display_type_efi = 0x70;
constexpr uint32_t capability_always = 0x1;
constexpr uint32_t capability_64_bit_base = 0x2;

// Packed, so the compiler reaches each field byte by byte. Reserved bytes are 0.
struct [[gnu::packed]] screen_info_record {
  uint8_t reserved_00[15];
  uint8_t display_type;
  uint8_t reserved_10[2];
  uint16_t width;
  uint16_t height;
  uint16_t depth;
  uint32_t fb_base_lo;
  uint32_t fb_size;
  uint8_t reserved_20[4];
  uint16_t line_length;
  uint8_t red_size;
  uint8_t red_pos;
  uint8_t green_size;
  uint8_t green_pos;
  uint8_t blue_size;
  uint8_t blue_pos;
  uint8_t rsvd_size;
  uint8_t rsvd_pos;
  uint8_t reserved_2e[4];
  uint16_t fixed_one;
  uint8_t reserved_34[2];
  uint32_t capabilities;
  uint32_t fb_base_hi;
  uint8_t reserved_3e[2];
};
static_assert(sizeof(screen_info_record) == 64);
static_assert(offsetof(screen_info_record, width) == 0x12);
static_assert(offsetof(screen_info_record, line_length) == 0x24);
static_assert(offsetof(screen_info_record, fixed_one) == 0x32);
static_assert(offsetof(screen_info_record, fb_base_hi) == 0x3A);
