// The classes of the ISO 8859-1 characters.
#pragma once

#include <array>
#include <cstdint>

constexpr uint8_t class_upper = 0x01;
constexpr uint8_t class_lower = 0x02;
constexpr uint8_t class_digit = 0x04;
constexpr uint8_t class_control = 0x08;
constexpr uint8_t class_punctuation = 0x10;
constexpr uint8_t class_blank = 0x20;
constexpr uint8_t class_hex_letter = 0x40;
constexpr uint8_t class_space = 0x80;

extern const std::array<uint8_t, 256> char_class_table;

inline bool in_class(char character, uint8_t classes) {
  return (char_class_table[static_cast<uint8_t>(character)] & classes) != 0;
}

inline bool is_blank(char character) { return in_class(character, class_blank); }
inline bool is_digit(char character) { return in_class(character, class_digit); }
inline bool is_hex_digit(char character) {
  return in_class(character, class_digit | class_hex_letter);
}

// Right for ASCII letters, and leaves the digits as they are.
constexpr char to_lower(char character) { return static_cast<char>(character | 0x20); }

// The first position at or after `text` that is not a blank.
char* skip_whitespace(char* text);
