// The rules of UTF-8 and UTF-16 that the formatter, the console and the command line share.
#pragma once

#include <cstdint>

constexpr char32_t replacement_character = 0xFFFD;
constexpr char32_t first_paired_code_point = 0x10000;
constexpr char32_t last_code_point = 0x10FFFF;
constexpr uint32_t longest_utf8_sequence = 4;

constexpr bool is_high_surrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
constexpr bool is_low_surrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }
constexpr bool is_surrogate(char32_t unit) {
  return is_high_surrogate(unit) || is_low_surrogate(unit);
}

constexpr char16_t high_surrogate_of(char32_t code_point) {
  return static_cast<char16_t>(0xD800 + ((code_point - first_paired_code_point) >> 10));
}

constexpr char16_t low_surrogate_of(char32_t code_point) {
  return static_cast<char16_t>(0xDC00 + (code_point & 0x3FF));
}

constexpr uint32_t utf8_length(char32_t code_point) {
  if (code_point < 0x800) {
    return code_point < 0x80 ? 1 : 2;
  }
  return code_point < first_paired_code_point ? 3 : 4;
}

// Takes one character off `text`; an unpaired surrogate gives U+FFFD. Looks at a second unit only
// behind a high surrogate.
constexpr char32_t take_utf16_character(const char16_t*& text) {
  const char32_t unit = *text++;
  if (is_high_surrogate(unit) && is_low_surrogate(*text)) {
    return first_paired_code_point + ((unit & 0x3FF) << 10) + (*text++ & 0x3FFU);
  }
  return is_surrogate(unit) ? replacement_character : unit;
}

// Takes one character off the NUL-terminated `text`. A byte that opens no valid sequence stands
// for itself.
constexpr char32_t take_utf8_character(const char*& text) {
  const auto lead = static_cast<uint8_t>(*text++);
  uint32_t length = 0;
  while ((lead << length & 0x80) != 0) {
    ++length;
  }
  if (length < 2 || length > longest_utf8_sequence) {
    return lead;
  }
  char32_t code_point = lead & 0x7FU >> length;
  for (uint32_t i = 0; i < length - 1; ++i) {
    const auto next = static_cast<uint8_t>(text[i]);
    if ((next & 0xC0) != 0x80) {
      return lead;
    }
    code_point = code_point << 6 | (next & 0x3F);
  }
  if (code_point > last_code_point || is_surrogate(code_point) ||
      utf8_length(code_point) != length) {
    return lead;
  }
  text += length - 1;
  return code_point;
}
