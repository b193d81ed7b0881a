#include "efistub/text/char_classes.h"

#include <initializer_list>

namespace {

constexpr std::array<uint8_t, 256> build_char_class_table() {
  struct range {
    uint32_t first;
    uint32_t last;
  };
  std::array<uint8_t, 256> table{};
  const auto mark = [&table](uint8_t bit, std::initializer_list<range> ranges) {
    for (const range& bytes : ranges) {
      for (uint32_t byte = bytes.first; byte <= bytes.last; ++byte) {
        table[byte] |= bit;
      }
    }
  };
  mark(class_upper, {{'A', 'Z'}, {0xC0, 0xD6}, {0xD8, 0xDE}});
  mark(class_lower, {{'a', 'z'}, {0xDF, 0xF6}, {0xF8, 0xFF}});
  mark(class_digit, {{'0', '9'}});
  mark(class_control, {{0x00, 0x1F}, {0x7F, 0x7F}});
  mark(class_punctuation, {{'!', '/'}, {':', '@'}, {'[', '`'}, {'{', '~'}});
  mark(class_punctuation, {{0xA1, 0xBF}, {0xD7, 0xD7}, {0xF7, 0xF7}});
  mark(class_blank, {{'\t', '\r'}});
  mark(class_blank | class_space, {{' ', ' '}, {0xA0, 0xA0}});
  mark(class_hex_letter, {{'A', 'F'}, {'a', 'f'}});
  return table;
}

}  // namespace

constinit const std::array<uint8_t, 256> char_class_table = build_char_class_table();

char* skip_whitespace(char* text) {
  while (is_blank(*text)) {
    ++text;
  }
  return text;
}
