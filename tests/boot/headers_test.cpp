// The file as a boot loader and as a PE loader see it, with no help from its symbols.
#include <gmock/gmock.h>

#include <regex>

#include "tests/support/image.h"

namespace {

using testing::ContainsRegex;
using testing::Each;
using testing::HasSubstr;

TEST(Headers, LeadABootLoaderToTheSizesAndThePayload) {
  const bytes kernel = sample_data(70'001);
  const fs::path path = scratch_path("image");
  output_of({source_path("scripts/build-image"), scratch_file("kernel", kernel), "--bss-size",
             "0x38F50", "-o", path});
  const bytes file = read_file(path);
  // The word at 0x38 holds the file offset of a small table. It is read first because the checks
  // below find the size word, and through it the payload, by way of that table.
  const uint32_t table = word_at(file, 0x38);
  const uint32_t nop = 0xE1A00000;

  // 0xE2255A4D is eor r5, r5, #0x4D000, whose low bytes spell the "MZ" that a PE loader wants. Run
  // twice, it leaves r5 as it was. The branch at 0x20 goes to 0x28 + 4 * 0x3F6 = 0x1000, where
  // .text starts. The last word, 0x40, is the offset of the PE header.
  EXPECT_EQ(
      slice(file, 0, 0x40),
      words_as_bytes({0xE2255A4D, 0xE2255A4D, nop, nop, nop, nop, nop, nop, 0xEA0003F6, 0x016F2818,
                      0, uint32_t(file.size()), 0x04030201, 0x45454545, table, 0x40}));
  // The PE headers end here: 0x40 + 0x18 + an optional header of 0x90 + two section headers of 40
  // bytes = 0x138.
  EXPECT_EQ(slice(file, 0x138, 8), words_as_bytes({0xE320F000, 0xE320F000}));
  EXPECT_THAT(slice(file, 0x140, 0xEC0), Each(0));

  const uint32_t size_word = word_at(file, table + 8);
  EXPECT_EQ(table % 4, 0);
  EXPECT_EQ(slice(file, table, 28), words_as_bytes({6}) + bytes_of("KVSZ") +
                                        words_as_bytes({size_word, 0x38F50, 0x8000, 0x10000, 0}));
  EXPECT_EQ(word_at(file, size_word), kernel.size());
  // The text is padded to a 4 KiB boundary behind the size word. With the size word at 0x11230,
  // its end 0x11234 rounds up to 0x12000, and the file is 0x12200 bytes long.
  const uint32_t text_end = (size_word + 4 + 0xFFF) & ~0xFFFU;
  EXPECT_EQ(file.size(), text_end + 0x200);
  EXPECT_THAT(slice(file, size_word + 4, text_end - size_word - 4), Each(0));

  const bytes magic = {0xFD, '7', 'z', 'X', 'Z', 0, 0, 1};  // with the flags of a CRC32 stream
  const auto stream_start =
      std::search(file.begin() + table, file.end(), magic.begin(), magic.end());
  // This has to stop the test, since a failed search yields file.end(), and the range copied below
  // would then run backwards.
  ASSERT_LT(stream_start, file.begin() + size_word);
  const fs::path stream = scratch_file("payload.xz", bytes(stream_start, file.begin() + size_word));
  EXPECT_THAT(output_of({"xz", "--list", "-vv", stream}), HasSubstr("--arm --lzma2"));
  // xz replaces payload.xz with payload, so the listing comes first and the result is read without
  // the extension.
  output_of({"xz", "--decompress", stream});
  EXPECT_TRUE(read_file(fs::path(stream).replace_extension()) == kernel);
}

TEST(Headers, DescribeAnEfiApplicationThatOwnsItsHeap) {
  const image& demo = demo_image();
  const uint32_t data = demo.contents.size() - 0x200;
  const std::string report =
      std::regex_replace(output_of({"readpe", demo.file}), std::regex("\\s+"), " ");

  // The backslash before %s makes the dot of the section name literal. The [^V]* and [^P]* skip
  // the readable sizes but can't run on into a later field.
  const std::string section =
      "Name: \\%s Virtual Size: %#x [^V]*Virtual Address: %#x Size Of Raw Data: %#x [^P]*"
      "Pointer To Raw Data: %#x Number Of Relocations: 0 Characteristics: %#x ";
  const uint32_t text_size = data - 0x1000;
  // .data takes 0x200 bytes in the file but 0x12000 in memory. The loader fills the difference
  // with zeros, which is why .bss can be 0.
  const std::string expected[] = {
      "Machine: 0x1c2 [A-Z_]* Number of sections: 2 Date/time stamp: 0 ",
      "Size of optional header: 0x90 Characteristics: 0x306 ",
      "Magic number: 0x10b .PE32. Linker major version: 2 Linker minor version: 20 ",
      format("Size of .text section: %#x Size of .data section: 0x12000 Size of .bss section: 0 "
             "Entrypoint: %#x Address of .text section: 0x1000 Address of .data section: %#x "
             "ImageBase: 0 Alignment of sections: 0x1000 Alignment factor: 0x200 ",
             text_size, demo["stub_entry"], data),
      "Major version of image: 1 Minor version of image: 0 ",
      format("Size of image: %#x Size of headers: 0x1000 Checksum: 0 Subsystem required: 0xa ",
             data + 0x12000),
      "Data directories Imported functions",  // none is in use
      format(section.c_str(), ".text", text_size, 0x1000, text_size, 0x1000, 0x60000020),
      format(section.c_str(), ".data", 0x12000, data, 0x200, data, 0xC0000040),
  };
  for (const std::string& fields : expected) {
    EXPECT_THAT(report, ContainsRegex(fields));
  }
}

TEST(Headers, AddAtMost56KiBToAnyStream) {
  // One word for the size, then up to 0xFFF bytes to the page boundary. The 0x200 below is .data,
  // so 52733 bytes are left for what precedes the stream.
  const uint32_t size_word_and_longest_padding = 4 + 0xFFF;
  EXPECT_LE(demo_image()["payload_start"] + size_word_and_longest_padding + 0x200, 56 * KiB);
}

TEST(Headers, DataOpensWithTheAddressTableInItsOrder) {
  const image& demo = demo_image();
  const uint32_t bss = demo.contents.size();
  EXPECT_EQ(slice(demo.contents, bss - 0x200, 40),
            words_as_bytes({demo["unpacked_size_word"] + 4, bss + 0x414, demo["payload_start"],
                            bss + 0x410, bss + 0x10, bss, demo["halt_with_error"], bss + 8,
                            bss + 12, bss + 4}));
}

}  // namespace
