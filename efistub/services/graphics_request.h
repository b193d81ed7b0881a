// The graphics mode that the option "video=efifb:..." asks for.
#pragma once

#include <cstdint>

enum class request_kind : uint32_t {
  none = 0,
  mode_number = 1,
  resolution = 2,
  largest = 3,
  list = 4,
};

constexpr int32_t any_pixel_format = -1;
constexpr uint8_t any_depth = 0;

struct graphics_request_record {
  request_kind kind;
  uint32_t mode_or_width;
  uint32_t height;       // this and the rest count for a resolution only
  int32_t pixel_format;  // an EFI_GRAPHICS_PIXEL_FORMAT, or any_pixel_format
  uint8_t depth;
};

extern graphics_request_record graphics_request;

// Reads the comma list behind "efifb:". Each valid item replaces the request; others are skipped.
void parse_efifb_option(const char* list);
