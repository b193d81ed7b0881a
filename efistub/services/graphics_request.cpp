#include "efistub/services/graphics_request.h"

#include "efistub/text/char_classes.h"
#include "efistub/text/numbers.h"
#include "efistub/text/parameters.h"
#include "efistub/uefi/protocols.h"

graphics_request_record graphics_request = {};

namespace {

// Each take_ routine steps over what it names, or returns false.

bool take_decimal(const char*& text, uint32_t& number) {
  if (!is_digit(*text)) {
    return false;
  }
  number = static_cast<uint32_t>(text_to_u64(text, &text, 10));
  return true;
}

bool take_format_or_depth(const char*& text, graphics_request_record& request) {
  uint32_t depth = any_depth;
  if (take_prefix(text, "rgb")) {
    request.pixel_format = PixelRedGreenBlueReserved8BitPerColor;
  } else if (take_prefix(text, "bgr")) {
    request.pixel_format = PixelBlueGreenRedReserved8BitPerColor;
  } else if (!take_decimal(text, depth)) {
    return false;
  }
  request.depth = static_cast<uint8_t>(depth);
  return true;
}

// mode=NUMBER
void parse_mode_number(const char* item) {
  if (!take_prefix(item, "mode=")) {
    return;
  }
  const auto number = static_cast<uint32_t>(text_to_u64(item, &item, 0));
  if (ends_item(item)) {
    graphics_request.kind = request_kind::mode_number;
    graphics_request.mode_or_width = number;
  }
}

// WIDTHxHEIGHT, then perhaps -rgb, -bgr or -DEPTH
void parse_resolution(const char* item) {
  graphics_request_record request = {request_kind::resolution, 0, 0, any_pixel_format, any_depth};
  if (take_decimal(item, request.mode_or_width) && take_prefix(item, "x") &&
      take_decimal(item, request.height) &&
      (!take_prefix(item, "-") || take_format_or_depth(item, request)) && ends_item(item)) {
    graphics_request = request;
  }
}

}  // namespace

void parse_efifb_option(const char* list) {
  for (; *list != '\0'; list = skip_item(list)) {
    if (first_item_is(list, "auto")) {
      graphics_request.kind = request_kind::largest;
    } else if (first_item_is(list, "list")) {
      graphics_request.kind = request_kind::list;
    } else if (is_digit(*list)) {
      parse_resolution(list);
    } else {
      parse_mode_number(list);
    }
  }
}
