/*
 * Runs the console code against fake_firmware, which records each string written, so the tests see
 * the text and also how it is split into writes. stub_log formats a message and filters it by
 * efi_loglevel, console_puts turns UTF-8 into UTF-16, and wait_for_key_or_timeout reports a key or
 * a status. Each case builds its fake_firmware first and only then sets levels, devices or keys on
 * it.
 */
#include "efistub/firmware/console.h"

#include "tests/host/fake_firmware.h"

namespace {

using writes = std::vector<std::u16string>;

// An octal escape takes at most three digits, so "\0013a" is byte 1, the digit 3 and the text. A
// level digit has to be below efi_loglevel: 7 is dropped at 7 and shown at 10. 8 is no level, so
// its prefix is printed as text.
TEST(Console, ShowsAMessageByItsLevel) {
  const struct {
    int level;
    const char* format;
    writes shown;
    // Counts the formatted bytes after the level prefix, before \n grows to \r\n: "a5\n" gives 3.
    int result;
  } cases[] = {
      {7, "\0013a%d\n", {u"EFI stub: ", u"a5\r\n"}, 3},
      {7, "\0016a", {u"EFI stub: ", u"a"}, 1},
      {7, "\0017a", {}, 0},
      {10, "\0017a", {u"EFI stub: ", u"a"}, 1},
      {4, "\0014a", {}, 0},
      {0, "a", {u"a"}, 1},
      {0, "\001ca", {u"a"}, 1},
      {10, "\0018a", {u"\0018a"}, 3},
      {7, "\001", {u"\001"}, 1},
      {-1, "a", {}, 0},
      {-1, "\001ca", {}, 0},
  };
  for (const auto& message : cases) {
    fake_firmware firmware;
    efi_loglevel = message.level;
    EXPECT_EQ(stub_log(message.format, 5), message.result) << message.format;
    EXPECT_EQ(firmware.writes, message.shown) << message.format;
  }
}

TEST(Console, CutsAMessageAt255Bytes) {
  fake_firmware firmware;
  EXPECT_EQ(stub_log("%255s", "a"), 255);
  firmware.writes.clear();
  // The formatted text is 254 spaces and "ab", one byte too many, so the b is lost.
  EXPECT_EQ(stub_log("%256s", "ab"), -1);
  EXPECT_EQ(firmware.console(), std::string(254, ' ') + "a[Message truncated]\n");
}

// A chunk is written once it holds 126 units or more. After 125 letters, \r\n or a surrogate pair
// still goes in whole and makes 127. Bytes that form no valid sequence become one unit each, with
// the same value.
TEST(Console, ConvertsToUtf16InChunks) {
  const auto narrow = [](size_t count) { return std::string(count, 'a'); };
  const auto wide = [](size_t count) { return std::u16string(count, 'a'); };
  const std::pair<std::string, writes> cases[] = {
      {"", {}},
      {"\n", {u"\r\n"}},
      {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF",
       {u"\u00E9\u20AC\U0001F600\U0010FFFF"}},
      {"\xC0\x80\xE0\x9F\xBF", {u"\xC0\x80\xE0\x9F\xBF"}},  // too long a form
      {"\xED\xA0\x80", {u"\xED\xA0\x80"}},                  // a surrogate
      {"\xF4\x90\x80\x80", {u"\xF4\x90\x80\x80"}},          // beyond Unicode
      {"\xFF\xF8\x88\x80\x80\x80", {u"\xFF\xF8\x88\x80\x80\x80"}},
      {"\xE2\xC3\xA9\xE2\x82", {u"\xE2\xE9\xE2\x82"}},  // cut short
      {narrow(300), {wide(126), wide(126), wide(48)}},
      {narrow(125) + "\na", {wide(125) + u"\r\n", wide(1)}},
      {narrow(125) + "\U0001F600a", {wide(125) + u"\U0001F600", wide(1)}},
  };
  for (const auto& [text, expected] : cases) {
    fake_firmware firmware;
    console_puts(text.c_str());
    EXPECT_EQ(firmware.writes, expected) << text;
  }
}

TEST(Console, CopesWithoutADevice) {
  fake_firmware firmware;
  firmware.table->ConOut = nullptr;
  firmware.table->ConIn = nullptr;
  EFI_INPUT_KEY key = {};
  EXPECT_EQ(stub_log("\0013abc"), 3);
  EXPECT_EQ(wait_for_key_or_timeout(1, &key), EFI_UNSUPPORTED);
  EXPECT_THAT(firmware.calls, testing::IsEmpty());
}

TEST(Console, WaitsForAKeyOrTheTimer) {
  fake_firmware firmware;
  EFI_INPUT_KEY key = {0, '?'};
  EXPECT_EQ(wait_for_key_or_timeout(UINT32_MAX, &key), EFI_TIMEOUT);
  // The wait is given in microseconds and the timer counts 100 ns ticks, so 4294967295 is
  // multiplied by 10, which does not fit in 32 bits.
  EXPECT_EQ(firmware.timer_ticks, 42'949'672'950);
  EXPECT_EQ(key.UnicodeChar, '?');
  firmware.waiting_key = 'k';
  EXPECT_EQ(wait_for_key_or_timeout(1, &key), EFI_SUCCESS);
  EXPECT_EQ(key.UnicodeChar, 'k');
}

}  // namespace
