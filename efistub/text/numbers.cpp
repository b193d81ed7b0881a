#include "efistub/text/numbers.h"

#include <algorithm>

#include "efistub/text/char_classes.h"

namespace {

bool has_hex_prefix(const char* text) { return text[0] == '0' && to_lower(text[1]) == 'x'; }

uint32_t base_from_prefix(const char* text) {
  if (has_hex_prefix(text) && is_hex_digit(text[2])) {
    return 16;
  }
  return text[0] == '0' ? 8 : 10;
}

uint32_t digit_value(char digit) {
  return static_cast<uint32_t>(is_digit(digit) ? digit - '0' : to_lower(digit) - 'a' + 10);
}

void report_end(const char** end, const char* position) {
  if (end != nullptr) {
    *end = position;
  }
}

}  // namespace

uint64_t text_to_u64(const char* text, const char** end, uint32_t base) {
  if (base == 0) {
    base = base_from_prefix(text);
  }
  if (base == 16 && has_hex_prefix(text)) {
    text += 2;
  }
  uint64_t number = 0;
  for (; is_hex_digit(*text) && digit_value(*text) < base; ++text) {
    number = number * base + digit_value(*text);
  }
  report_end(end, text);
  return number;
}

int32_t text_to_s32(const char* text, const char** end, uint32_t base) {
  return static_cast<int32_t>(*text == '-' ? 0 - text_to_u64(text + 1, end, base)
                                           : text_to_u64(text, end, base));
}

int_option get_int_option(const char** position, int32_t* value) {
  const char* start = *position;
  if (start == nullptr || *start == '\0') {
    return no_number;
  }
  const int32_t number = text_to_s32(start, position, 0);
  if (value != nullptr) {
    *value = number;
  }
  if (*position == (*start == '-' ? start + 1 : start)) {
    return no_number;
  }
  if (**position == ',') {
    ++*position;
    return number_and_comma;
  }
  return **position == '-' ? start_of_range : last_number;
}

const char* get_int_options(const char* text, uint32_t capacity, int32_t* values) {
  const bool only_counting = capacity == 0;
  int64_t next = 1;  // wide enough for any ranges
  while (only_counting || next < capacity) {
    int32_t* slot = only_counting ? values : values + next;
    const int_option result = get_int_option(&text, slot);
    if (result == no_number) {
      break;
    }
    if (result != start_of_range) {
      ++next;
      if (result == last_number) {
        break;
      }
      continue;
    }

    // The range's end stays in the text, and is read as the next integer.
    const int64_t first = *slot;
    const int64_t length = text_to_s32(++text, nullptr, 0) - first;
    if (length < 0) {
      break;
    }
    for (int64_t i = 0; i < length && next + i < capacity; ++i) {
      slot[i] = static_cast<int32_t>(first + i);
    }
    next += length;
  }
  values[0] =
      static_cast<int32_t>(std::min<int64_t>(next - 1, only_counting ? INT32_MAX : capacity - 1));
  return text;
}

uint64_t parse_size(const char* text, const char** end) {
  uint64_t size = text_to_u64(text, &text, 0);
  uint32_t shift = 0;
  for (const char suffix : {'k', 'm', 'g', 't', 'p', 'e'}) {
    shift += 10;
    if (to_lower(*text) == suffix) {
      size <<= shift;
      ++text;
      break;
    }
  }
  report_end(end, text);
  return size;
}
