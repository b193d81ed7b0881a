/*
 * Checks the character table bit by bit, against the host's C library for ASCII and against fixed
 * runs for the rest of Latin-1.
 */
#include "efistub/text/char_classes.h"

#include <gtest/gtest.h>

#include <cctype>

namespace {

TEST(CharClasses, AgreeWithTheCLibraryOnAscii) {
  for (int c = 0; c < 0x80; ++c) {
    // The position in this array is the bit number. Bit 6 marks hexadecimal letters without the
    // digits, hence the product.
    const int tests[] = {isupper(c),
                         islower(c),
                         isdigit(c),
                         iscntrl(c),
                         ispunct(c),
                         isspace(c),
                         isxdigit(c) * isalpha(c),
                         c == ' ' ? 1 : 0};
    for (int bit = 0; bit < 8; ++bit) {
      EXPECT_EQ(char_class_table[c] >> bit & 1, tests[bit] != 0) << c << ", bit " << bit;
    }
  }
}

TEST(CharClasses, FollowLatin1AboveThat) {
  // Each pair gives the last character of a run and its classes; c carries on from one run to the
  // next. 0xA0 combines bits 5 and 7, as for a plain space.
  const std::pair<int, int> runs[] = {{0x9F, 0x00}, {0xA0, 0xA0}, {0xBF, 0x10},
                                      {0xD6, 0x01}, {0xD7, 0x10}, {0xDE, 0x01},
                                      {0xF6, 0x02}, {0xF7, 0x10}, {0xFF, 0x02}};
  int c = 0x80;
  for (const auto& [last, classes] : runs) {
    for (; c <= last; ++c) {
      EXPECT_EQ(char_class_table[c], classes) << c;
    }
  }
}

}  // namespace
