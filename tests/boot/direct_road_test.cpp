// The real image, started by a boot loader's jump under QEMU.
#include <gmock/gmock.h>

#include "tests/support/direct_machine.h"

namespace {

using testing::HasSubstr;

// Boots wrapped kernels in QEMU from many load addresses, cores and memory layouts, and checks
// what the kernel is handed. expect_boot is the shared path: it runs a machine to power-off,
// compares the hand-off report, then looks in RAM for the kernel, the boot data and the copy that
// the image makes of itself if it has to move. Each caller states the destination and whether a
// move is due. Other tests read the console alone, or feed in bad streams and expect a halt with a
// message.
constexpr uint32_t virt_ram = 0x40000000;
constexpr bool moves = true;
constexpr bool stays = false;

std::string masked_mode(bool hyp) {
  return std::string(hyp ? "Hyp" : "SVC") + " mode, IRQ masked, FIQ masked";
}

// Boots `wrapped` and checks the kernel's bytes, the hand-off, and whether the image moved.
void expect_boot(const image& wrapped, const bytes& kernel, const direct_boot& boot,
                 uint32_t destination, bool must_move) {
  SCOPED_TRACE(format("%s, image at 0x%x", boot.hardware.cpu.c_str(), boot.load_address));
  direct_machine machine(wrapped, boot);
  EXPECT_THAT(machine.run_to_power_off(),
              HasSubstr(handoff_report(destination, direct_machine::machine_number, machine.r2,
                                       masked_mode(boot.hardware.starts_in_hyp))));
  // Read after power-off, so this also shows that nothing wrote over the kernel once it was
  // unpacked.
  EXPECT_TRUE(machine.ram.holds(destination, kernel));
  EXPECT_TRUE(boot.boot_data.empty() || machine.ram.holds(machine.r2, boot.boot_data));

  // Where a moved image must land: 0x900 behind the kernel's end, rounded down to 256 bytes. A
  // kernel of 20,000 bytes at 0x8000 ends at 0xCE20, which gives 0xD700. The gap is thus between
  // 0x801 and 0x900 bytes.
  const uint32_t copy = (destination + kernel.size() + 0x900) & ~0xFFU;
  // The copy starts on a 32-byte boundary of the running address, not of the file. With the label
  // at offset 0x50, say, and a load address of 0x8004, 0x8054 rounds down to 0x8040, which is file
  // offset 0x3C.
  const uint32_t first_copied =
      ((boot.load_address + wrapped["check_image_placement"]) & ~31U) - boot.load_address;
  const bytes copied = slice(wrapped.contents, first_copied, wrapped["payload_end"] - first_copied);
  // Checks both directions: a copy where none was due fails as well.
  EXPECT_EQ(machine.ram.holds(copy, copied), must_move);
}

class EveryCore : public testing::TestWithParam<std::string> {};

TEST_P(EveryCore, BootsInPlaceAndAfterAMove) {
  // An odd size, so that the kernel's end is not on a word boundary.
  const bytes kernel = demo_kernel(200'001);
  const image wrapped = wrap_kernel(kernel);
  const board bare = bare_board(GetParam());
  // Far above the kernel, and on an address that is a multiple of 4 but not of 8.
  expect_boot(wrapped, kernel, {bare, 32 * MiB + 4}, 0x8000, stays);
  expect_boot(wrapped, kernel, {bare, 0x8004}, 0x8000, moves);  // with the caches on
  expect_boot(wrapped, kernel, {bare, 2 * MiB, tree_with_memory(2 * MiB, 64 * MiB)},
              2 * MiB + 0x8000, moves);  // with the caches deferred
}

INSTANTIATE_TEST_SUITE_P(DirectRoad, EveryCore,
                         testing::Values("sa1100", "sa1110", "ti925t", "pxa255", "pxa270", "arm926",
                                         "arm946", "arm1026", "arm1136", "arm1176", "arm11mpcore",
                                         "cortex-r5", "cortex-a7", "cortex-a8", "cortex-a9",
                                         "cortex-a15", "max"),
                         name_of_parameter);

TEST(DirectRoad, BootsAtItsLinkAddress) {
  const bytes kernel = demo_kernel(20'000);
  const image wrapped = wrap_kernel(kernel);
  // The tree puts memory, and so the kernel, 4 MiB above the image at 0. Without a tree the kernel
  // goes to 0x8000, and the image has to move.
  expect_boot(wrapped, kernel, {bare_board("arm926"), 0, tree_with_memory(4 * MiB, 64 * MiB)},
              4 * MiB + 0x8000, stays);
  expect_boot(wrapped, kernel, {bare_board("arm926"), 0}, 0x8000, moves);
}

TEST(DirectRoad, BootsOnBothSidesOfEachEdge) {
  const bytes kernel = demo_kernel(64 * KiB);
  const image wrapped = wrap_kernel(kernel);
  const uint32_t destination = 4 * MiB + 0x8000;
  // The bss is not stored in the file, so its 0x418 bytes are added to the file's size.
  const uint32_t bss_end = wrapped.contents.size() + 0x418;

  // Solved for the load address at which the bss ends exactly 0x15000 bytes below the destination.
  // That still fits; one word higher must move.
  const uint32_t map_touches_heap = destination - 0x4000 - 0x10000 - 0x1000 - bss_end;
  // Here the kernel's end meets the label exactly, which still allows staying. One word lower, the
  // kernel would overwrite the first instruction behind the label.
  const uint32_t kernel_touches_code =
      destination + 64 * KiB - wrapped["fix_addresses_and_clear_bss"];
  // This pair and the next straddle the limits of the early caches test, not of the move, so both
  // sides of each expect the same answer. The first puts the early_caches_test label right at the
  // destination, then one word below it.
  const uint32_t at_the_caches_test = destination - wrapped["early_caches_test"];
  // Puts the end of the bss 0x103FF8 bytes below the destination.
  const uint32_t at_the_caches_bound = destination - (MiB + 0x4000 - 8) - bss_end;
  const std::pair<uint32_t, bool> cases[] = {
      {map_touches_heap, stays},    {map_touches_heap + 4, moves},
      {kernel_touches_code, stays}, {kernel_touches_code - 4, moves},
      {at_the_caches_test, moves},  {at_the_caches_test - 4, moves},
      {at_the_caches_bound, stays}, {at_the_caches_bound + 4, stays},
  };
  const bytes tree = tree_with_memory(4 * MiB, 64 * MiB);
  for (const char* cpu : {"sa1100", "cortex-a15"}) {
    for (const auto& [load_address, must_move] : cases) {
      expect_boot(wrapped, kernel, {bare_board(cpu), load_address, tree}, destination, must_move);
    }
  }
}

// The copy then overlaps the very code that makes it. This kernel ends one byte short of a
// 256-byte boundary, which gives the smallest gap between the two.
TEST(DirectRoad, BootsWithTheKernelEndingInsideTheStartUp) {
  const bytes kernel = demo_kernel(64 * KiB - 1);
  const image wrapped = wrap_kernel(kernel);
  const uint32_t destination = virt_ram + 2 * MiB + 0x8000;
  // Reckoned with the full 64 KiB, one more than the kernel has, so the label stays on a word
  // boundary. An overlap of 4 therefore means three bytes of kernel behind the label.
  const uint32_t label_at_the_end = destination + 64 * KiB - wrapped["fix_addresses_and_clear_bss"];
  const bytes tree = tree_with_memory(virt_ram + 2 * MiB, 64 * MiB);

  for (const uint32_t overlap : {4, 0x104, 0x404, 0x804, 0xC04}) {
    const uint32_t load_address = label_at_the_end - overlap;
    expect_boot(wrapped, kernel, {virt_board(false), load_address, tree}, destination, moves);
    // For the Hyp start the address is rounded down to 32 bytes, which can deepen the overlap by
    // up to 28 bytes.
    expect_boot(wrapped, kernel, {virt_board(true), load_address & ~31U, tree}, destination, moves);
  }
  // Here it overwrites the header and the first instructions, and nothing moves.
  expect_boot(wrapped, kernel, {virt_board(true), (label_at_the_end + 31) & ~31U, tree},
              destination, stays);
}

TEST(DirectRoad, MovesInTheLast256MiBOfTheAddressSpace) {
  const bytes kernel = demo_kernel(3 * MiB);
  const image wrapped = wrap_kernel(kernel);
  // This memory ends at 4 GiB, so its end is 0 in 32 bits, and a plain comparison with the end
  // would go wrong.
  const bytes tree = tree_with_memory(0xF0000000, 256 * MiB);
  for (const bool hyp : {false, true}) {
    expect_boot(wrapped, kernel, {virt_board(hyp, 3072), 0xF0008000, tree}, 0xF0008000, moves);
  }
  // 0xFFE00000 rounded down to 128 MiB is 0xF8000000, which lies within the tree's memory; hence a
  // destination other than the one above.
  expect_boot(wrapped, kernel, {virt_board(false, 3072), 0xFFE00000, tree}, 0xF8008000, stays);
}

// The start-up goes by the recorded size alone, so the stream can be short.
TEST(DirectRoad, MovesAboveAKernelThatFillsTheCachedWindow) {
  const bytes kernel = demo_kernel(20'000);
  // One size ends just short of 255 MiB and the other is 256 MiB, both counted from the
  // destination at 0x40008000.
  for (const uint32_t recorded_size : {255 * MiB - 1, 256 * MiB}) {
    // With the larger size the copy lands above 0x50008000, beyond 256 MiB of RAM, so the board
    // gets 512.
    direct_machine machine(link_image(pack_kernel(kernel), recorded_size),
                           {virt_board(false, 512), virt_ram + 8 * MiB});
    EXPECT_THAT(machine.run_to_power_off(), HasSubstr("entered at 0x40008000"));
  }
}

TEST(DirectRoad, RunsOutsideTheCachedWindowWithItsCodeAcrossTwoSections) {
  const bytes kernel = demo_kernel(20'000);
  const image wrapped = wrap_kernel(kernel);
  // Puts build_flat_section_map on a 1 MiB boundary, so the code before it is in one section and
  // the label starts the next.
  const uint32_t load_address = virt_ram + 400 * MiB - wrapped["build_flat_section_map"];
  expect_boot(wrapped, kernel,
              {virt_board(false, 512), load_address, tree_with_memory(virt_ram + MiB, 64 * MiB)},
              virt_ram + 2 * MiB + 0x8000, stays);
}

TEST(DirectRoad, MovesAboveAKernelOf21578468Bytes) {
  // The kernel covers some 20.6 MiB from 0x40008000, which includes the load address 8 MiB into
  // RAM.
  const bytes kernel = demo_kernel(21'578'468);
  const fs::path file = scratch_path("image");
  output_of({source_path("scripts/build-image"), scratch_file("kernel", kernel), "--bss-size",
             "0x38F50", "-o", file});
  expect_boot(image(file), kernel, {virt_board(false), virt_ram + 8 * MiB}, virt_ram + 0x8000,
              moves);
}

TEST(DirectRoad, BootsFromALoaderThatPassesATagList) {
  // QEMU's own loader starts the image here. It puts the tag list at 0x100 and the board's number
  // in r1, and both must reach the kernel unchanged.
  const std::string console =
      output_of({"qemu-system-arm", "-nodefaults", "-display", "none", "-semihosting", "-M",
                 "versatilepb", "-kernel", demo_image().file});
  constexpr uint32_t versatile_pb = 0x183;
  EXPECT_THAT(console, HasSubstr(handoff_report(0x8000, versatile_pb, 0x100, masked_mode(false))));
  EXPECT_THAT(console, HasSubstr("r2 is a boot tag list"));
}

bytes packed_with(const bytes& kernel, const command& options) {
  const fs::path file = scratch_file("kernel", kernel);
  // xz replaces the file with one that has .xz appended to its name.
  output_of(command{"xz", file} + options);
  return read_file(file.string() + ".xz");
}

bytes with_bit_flipped(bytes data, size_t offset) {
  // Flips one bit; an offset outside the data throws instead of testing an undamaged stream.
  data.at(offset) ^= 0x10;
  return data;
}

TEST(DirectRoad, BootsEveryKindOfSupportedStream) {
  // What has been packed once is stored as it is, and the decoder starts afresh behind it.
  const bytes kernel =
      demo_kernel(50'001) + pack_kernel(sample_data(MiB)) + bytes(3 * MiB) + sample_data(50'000);
  // lc + lp = 4 and pb = 4 are the largest values that LZMA2 allows. The block size splits the
  // last stream into several blocks, at offsets that are not word-aligned.
  const command cases[] = {
      {"--check=crc32", "--arm", "--lzma2"},
      {"--check=none", "--arm", "--lzma2=lc=1,lp=3,pb=4"},
      {"--check=crc32", "--lzma2", "--block-size=300001"},
  };
  for (const command& options : cases) {
    expect_boot(link_image(packed_with(kernel, options), kernel.size()), kernel,
                {bare_board("sa1100"), 32 * MiB}, 0x8000, stays);
  }
}

TEST(DirectRoad, HaltsOnABadPayloadAndKeepsWithinTheRecordedSize) {
  const uint32_t size = 100'000;
  const bytes kernel = demo_kernel(size);
  const bytes stream = pack_kernel(kernel);
  const char* corrupt = "XZ-compressed data is corrupt";
  const char* unsupported =
      "Input was encoded with settings that are not supported by this XZ decoder";
  // The 12-byte footer stores the index size at its fourth byte, as a count of words less one: a
  // stored 5 means 24 bytes. The byte just before the index is then the last of the block's CRC.
  const size_t index_size = (word_at(stream, stream.size() - 8) + 1) * 4;
  const struct {
    const char* fault;
    bytes stream;
    const char* message;
  } cases[] = {
      {"magic", with_bit_flipped(stream, 1), "Input is not in the XZ format (wrong magic bytes)"},
      {"data", with_bit_flipped(stream, stream.size() / 2), corrupt},
      {"stored CRC", with_bit_flipped(stream, stream.size() - 12 - index_size - 1), corrupt},
      {"truncated", slice(stream, 0, stream.size() / 2), corrupt},
      {"one byte too long", pack_kernel(demo_kernel(size + 1)), corrupt},
      {"far too long", pack_kernel(demo_kernel(2 * size)), corrupt},
      {"CRC64", packed_with(kernel, {"--check=crc64", "--arm", "--lzma2"}), unsupported},
      {"Thumb", packed_with(kernel, {"--check=crc32", "--armthumb", "--lzma2"}), unsupported},
  };
  // Lies directly behind the recorded size, so a decoder that writes even one byte too many, as
  // the overlong streams invite, changes it.
  const bytes canary(4 * KiB, 0xC5);
  for (const auto& bad : cases) {
    SCOPED_TRACE(bad.fault);
    // The recorded size stays at 100,000 whatever the stream holds, which is why a stream one byte
    // longer has to count as corrupt.
    direct_machine machine(link_image(bad.stream, size),
                           {bare_board("cortex-a15"), 32 * MiB, {}, {{0x8000 + size, canary}}});
    EXPECT_EQ(machine.run_to_halt(), bad.message);  // a kernel that ran would have powered off
    EXPECT_TRUE(machine.ram.holds(0x8000 + size, canary));
  }
}

}  // namespace
