/*
 * Runs the stub's loader for files named in the load options against a fake volume. The fixture
 * joins the fake firmware with the two results, so a test sets up files and options, calls load
 * and then reads the results and the recorded firmware calls. Several files end up in one block of
 * memory.
 */
#include "efistub/services/option_files.h"

#include "tests/host/fake_firmware.h"

namespace {

using namespace std::string_literals;
using testing::ElementsAre;
using testing::IsEmpty;

struct file_loader : fake_firmware {
  // The 8 is the length in bytes of the four UTF-16 characters, without a terminator.
  EFI_STATUS load(uint32_t soft_limit = UINT32_MAX) {
    return load_option_files(&loaded_image, u"dtb=", 8, soft_limit, UINT32_MAX, &address, &size);
  }

  void expect_failure(EFI_STATUS status, const std::string& message) {
    EXPECT_EQ(load(), status);
    EXPECT_EQ(console(), logged("ERROR: " + message));
    EXPECT_TRUE(address == 1 && size == 1);
    EXPECT_THAT(pages(), IsEmpty());
  }

  uint32_t address = 1;
  uint32_t size = 1;
};

TEST(OptionFiles, AreNamedAnywhereInTheRawOptions) {
  const std::u16string long_name(255, 'n');
  // A name starts right after the prefix, even inside a word, and ends at a space, newline or NUL
  // but not at a tab. Leading slashes are dropped and the others become backslashes. A name is cut
  // at 255 characters and the search resumes right there, which finds the second prefix in the
  // last case.
  const std::pair<std::u16string, std::vector<std::u16string>> cases[] = {
      {u"quiet DTB=a dtb", {}},
      {u"x dtb=", {}},
      {u"xdtb=a", {u"a"}},
      {u"dtb=\\//boot/sub\\x.dtb y", {u"boot\\sub\\x.dtb"}},
      {u"dtb=a\ndtb=b\0dtb=c dtb=\"d\te\r"s, {u"a", u"b", u"c", u"\"d\te\r"}},
      {u"dtb= dtb=/", {u"", u""}},
      {u"dtb=dtb=a", {u"dtb=a"}},
      {u"dtb=" + long_name + u"dtb=rest", {long_name, u"rest"}},
  };
  for (const auto& [options, names] : cases) {
    file_loader firmware;
    firmware.add_volume({});
    for (const std::u16string& name : names) {
      firmware.files[name] = {};
    }
    firmware.set_load_options(options);
    EXPECT_EQ(firmware.load(), EFI_SUCCESS);
    EXPECT_EQ(firmware.names_opened, names);
    EXPECT_EQ(firmware.count("OpenVolume"), names.empty() ? 0 : 1);
    EXPECT_TRUE(firmware.address == 0 && firmware.size == 0);  // the files are empty
  }
}

TEST(OptionFiles, NullOptionsAreEmptyWhateverTheirSize) {
  file_loader firmware;
  firmware.loaded_image.LoadOptionsSize = 100;
  EXPECT_EQ(firmware.load(), EFI_SUCCESS);
  EXPECT_EQ(firmware.size, 0);
  EXPECT_EQ(load_option_files(&firmware.loaded_image, u"a=", 4, 0, 0, nullptr, &firmware.size),
            EFI_INVALID_PARAMETER);
}

TEST(OptionFiles, LieBackToBackAndMoveOnlyWhenTheirPagesAreFull) {
  file_loader firmware;
  const bytes all = sample_data(9000);
  firmware.add_volume(
      {{u"a", slice(all, 0, 5000)}, {u"b", slice(all, 5000, 3192)}, {u"c", slice(all, 8192, 808)}});
  firmware.set_load_options(u"dtb=a dtb=b dtb=c");
  // With 2048 bytes at most per read, the request for 5000 is followed by 2952 and 904. The second
  // file fills the two pages exactly (5000 + 3192 = 8192), so the third is the one that needs a
  // larger block.
  firmware.largest_read = 2048;
  ASSERT_EQ(firmware.load(), EFI_SUCCESS);
  EXPECT_EQ(bytes_at(firmware.address, firmware.size), all);
  EXPECT_EQ(firmware.pages(), (page_ranges{{firmware.address, 12 * KiB}}));
  EXPECT_EQ(firmware.count("AllocatePages"), 2);
  EXPECT_THAT(firmware.read_requests, ElementsAre(5000, 2952, 904, 3192, 1144, 808));
}

TEST(OptionFiles, GoAboveTheSoftLimitOnlyWhenMemoryRunsOutBelowIt) {
  for (const EFI_STATUS below : {EFI_OUT_OF_RESOURCES, EFI_NOT_FOUND}) {
    file_loader firmware;
    firmware.add_volume({{u"a", {1}}});
    firmware.set_load_options(u"dtb=a");
    // Just the first allocation fails, so a second one, if the status allows it, succeeds up to
    // the hard limit.
    firmware.fail("AllocatePages", below);
    EXPECT_EQ(firmware.load(0x0FFFFFFF), below == EFI_NOT_FOUND ? below : EFI_SUCCESS);
    EXPECT_EQ(firmware.page_limits.front(), 0x0FFFFFFF);
    EXPECT_EQ(firmware.page_limits.back(), below == EFI_NOT_FOUND ? 0x0FFFFFFF : UINT32_MAX);
  }
}

TEST(OptionFiles, FailWhenAFileIsNotAsLongAsItClaims) {
  const char* no_memory = "Failed to allocate memory for files";
  const std::tuple<uint64_t, EFI_STATUS, const char*> cases[] = {
      {11, EFI_LOAD_ERROR, "Failed to read file"},
      {0xFFFFF000 - 9, EFI_OUT_OF_RESOURCES, no_memory},
      {0xFFFFFFFF, EFI_OUT_OF_RESOURCES, no_memory},
      {0x10000000A, EFI_OUT_OF_RESOURCES, no_memory},
  };
  for (const auto& [claimed, status, message] : cases) {
    file_loader firmware;
    firmware.add_volume({{u"a", bytes(10)}});
    firmware.set_load_options(u"dtb=a dtb=a");
    // The false size applies once the first file is closed, with 10 bytes already loaded. Then
    // 0xFFFFF000 - 9 + 10 is 0xFFFFF001, which no longer fits in 32 bits when rounded up to a
    // page, and 0x10000000A would pass for 10 if it were cut to 32 bits.
    firmware.on_call["Close"] = [&, size = claimed] { firmware.claimed_file_size = size; };
    firmware.expect_failure(status, message);
    EXPECT_EQ(firmware.count("Read"), status == EFI_LOAD_ERROR ? 3 : 1);
  }
}

}  // namespace
