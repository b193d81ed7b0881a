/*
 * Checks how the UTF-16 load options of the loaded image become a UTF-8 command line in pool
 * memory. convert_load_options returns the text and reports its size with the final NUL. Text that
 * would not fit in 1024 bytes with its NUL is cut at a blank, and an error is logged.
 */
#include "efistub/firmware/load_options.h"

#include "tests/host/fake_firmware.h"

namespace {

using namespace std::string_literals;

std::u16string wide(size_t count) { return std::u16string(count, 'a'); }
std::string narrow(size_t count) { return std::string(count, 'a'); }

// The options end exactly at memory that the sanitizer guards.
TEST(LoadOptions, BecomeTheCommandLine) {
  const struct {
    std::u16string options;
    std::string cmdline;
    bool cut = false;
  } cases[] = {
      {u"", ""},
      {u"a \"b c\"", "a \"b c\""},
      {u"quiet\nmore", "quiet"},
      {u"quiet\0more"s, "quiet"},
      {u"\u00E9\u20AC\U0001F600", "\u00E9\u20AC\U0001F600"},
      {u"\xDC00\xD800z", "\uFFFD\uFFFDz"},
      {u"z\xD800", "z"},
      {wide(1023), narrow(1023)},
      {wide(1024), "", true},
      {wide(1023) + u" ", narrow(1023), true},
      {u"x y\t" + wide(1020), "x y", true},
      {u"x \"y z\"" + wide(1020), "x", true},
      {u"x y\u00A0" + wide(1020), "x", true},
      {u"x " + wide(1020) + u"\u00E9", "x", true},
  };
  for (const auto& [options, expected, cut] : cases) {
    fake_firmware firmware;
    firmware.set_load_options(options);
    uint32_t size = 0;
    const char* cmdline = convert_load_options(&firmware.loaded_image, &size);
    EXPECT_EQ(cmdline, expected);
    EXPECT_EQ(size, expected.size() + 1) << expected;
    EXPECT_EQ(firmware.pool.at(address_of(cmdline)), (pool_block{2, size}));
    const std::string report =
        format("ERROR: Command line is too long: truncated to %zu bytes", expected.size());
    EXPECT_EQ(firmware.console(), cut ? logged(report) : "");
  }
}

TEST(LoadOptions, IgnoreAnOddLastByteAndTheSizeOfANullText) {
  fake_firmware firmware;
  uint32_t size = 0;
  firmware.loaded_image.LoadOptionsSize = 10;
  EXPECT_STREQ(convert_load_options(&firmware.loaded_image, &size), "");
  firmware.set_load_options(u"abc");
  // Five bytes are two whole units and half of a third, so "c" is left out.
  firmware.loaded_image.LoadOptionsSize = 5;
  EXPECT_STREQ(convert_load_options(&firmware.loaded_image, &size), "ab");
}

}  // namespace
