/*
 * Compares the stub's own snprintf with fixed results, with the host library and with buffers too
 * small for the text. It differs from the usual function in places: long has 32 bits, and wide
 * strings are UTF-16 that comes out as UTF-8.
 */
#include "efistub/text/format.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using namespace std::string_literals;

// The string is built from the returned length, which keeps a NUL printed by %c. That length
// counts what a larger buffer would have taken, so a result here has to stay below 128 bytes.
template <typename... Arguments>
std::string formatted(const char* pattern, Arguments... arguments) {
  char text[128];
  const int length = stub_snprintf(text, sizeof(text), pattern, arguments...);
  EXPECT_EQ(text[length], '\0');
  return {text, size_t(length)};
}

const void* const address = reinterpret_cast<void*>(0x1234);

TEST(Format, Converts) {
  // An unsupported conversion ends the output, as in "a%5%b". A null string prints "(null)" unless
  // the precision is below its six characters. A negative * width means left-justified, and a
  // negative precision means none. For %ls, width and precision count UTF-8 bytes: é takes two, so
  // %.1ls prints nothing.
  const std::pair<std::string, std::string> cases[] = {
      {formatted("a%%b"), "a%b"},
      {formatted("a%5%b"), "a"},
      {formatted("a%zub", 1), "a"},
      {formatted("a%hlub", 1), "a"},
      {formatted("a%"), "a"},

      {formatted("%c|%lc|%05c|%-2.0c|", 0, 0, 'x', 'y'), "\0||    x|y |"s},
      {formatted("%lc%lc", 0x120AC, 0xD800), "\u20AC\uFFFD"},
      {formatted("%s|%.5s|%.6s|%ls", nullptr, nullptr, nullptr, nullptr), "(null)||(null)|(null)"},
      {formatted("%5.3s|%-5s|%05s|%lls", "abcdef", "ab", "ab", "ab"), "  abc|ab   |   ab|ab"},
      {formatted("%*d|%.*s", -5, 42, -1, "whole"), "42   |whole"},

      {formatted("%05.*d|%05.3d|%-05d|", -3, 7, 7, 7), "00007|  007|7    |"},
      {formatted("%d|%ld|%lu", INT32_MIN, -1, -1), "-2147483648|-1|4294967295"},
      {formatted("%lld|%llu", INT64_MIN, UINT64_MAX), "-9223372036854775808|18446744073709551615"},
      {formatted("%llo|%llX", UINT64_MAX, 0xABCDEF0123ULL), "1777777777777777777777|ABCDEF0123"},
      {formatted("%05d|%+d|% i|% +d|%+u|%#d", -42, 0, 5, 5, 5, 5), "-0042|+0| 5|+5|5|5"},
      {formatted("%hhd|%hhu|%hd|%hu", 200, 300, 40000, 70000), "-56|44|-25536|4464"},
      {formatted("%#o|%#5o|%#o|%#.0o|%#.3o", 8, 8, 0, 0, 8), "010|  010|0|0|010"},
      {formatted("%#x|%#X|%#06x|%#x|%#.0x", 255, 255, 255, 0, 0), "0xff|0XFF|0x00ff|0x0|"},
      {formatted("%.0u|%.0hhu|%.hhu", 0, 256, 24), "||24"},
      {formatted("%p|%#p|%010p|%.2p|%p", address, address, address, address, nullptr),
       "00001234|0x00001234|0000001234|1234|00000000"},

      {formatted("%ls", u"A\u00E9\u20AC\U0001F600\U0010FFFF"), "A\u00E9\u20AC\U0001F600\U0010FFFF"},
      {formatted("%ls|%ls", u"\xDC00", u"\xD800z"), "\uFFFD|\uFFFDz"},
      {formatted("%.2ls|%.1ls|%4ls", u"\u00E9\u00E9", u"\u00E9", u"\u00E9"), "\u00E9||  \u00E9"},
      {formatted("%.3ls|%.4ls", u"\xD800", u"\xD800"), "|\uFFFD"},
  };
  for (const auto& [actual, expected] : cases) {
    EXPECT_EQ(actual, expected);
  }
}

TEST(Format, DecimalsAgreeWithTheHostLibrary) {
  std::mt19937_64 random(1);
  for (int i = 0; i < 10'000; ++i) {
    // The random shift of 0 to 63 bits makes short numbers as well as long ones turn up.
    const uint64_t value = random() >> random() % 64;
    ASSERT_EQ(formatted("%llu", value), std::to_string(value));
  }
}

TEST(Format, CutsAtTheBufferAndNeverInsideACharacter) {
  // The text takes 1 + 3 + 1 bytes. With a size of 4, two bytes remain after "A", too few for the
  // euro sign; it is dropped, and so is the "z" that would fit.
  const std::string expected[] = {"", "A", "A", "A", "A\u20AC", "A\u20ACz", "A\u20ACz"};
  EXPECT_EQ(stub_snprintf(nullptr, 0, "%ls%c", u"A\u20AC", 'z'), 5);
  for (uint32_t size = 1; size <= std::size(expected); ++size) {
    std::vector<char> text(size, '#');
    EXPECT_EQ(stub_snprintf(text.data(), size, "%ls%c", u"A\u20AC", 'z'), 5);
    EXPECT_EQ(text.data(), expected[size - 1]) << size;
  }
}

}  // namespace
