/*
 * Checks where place_kernel_image puts the 32 MiB it reserves for the kernel. It needs a free
 * region of at least 34 MiB, picks a 2 MiB boundary as base, and reserves from base + 0x3000, with
 * the image at base + 0x8000.
 */
#include "efistub/kernel_window.h"

#include "efistub/firmware/console.h"
#include "tests/host/fake_firmware.h"

namespace {

TEST(KernelWindow, LiesOnTheFirst2MiBBoundaryThatLeavesRoomForTheMap) {
  // Only base + 0x3000 onwards has to be free, so the base may lie below the region: 0x40003000
  // still gives 0x40000000, while 0x40004000 moves on to 0x40200000.
  const std::pair<uint32_t, uint32_t> cases[] = {
      {0x40000000, 0x40000000}, {0x40003000, 0x40000000}, {0x40004000, 0x40200000},
      {0x401FF000, 0x40200000}, {0x00000000, 0x00000000}, {0xFDE00000, 0xFDE00000},
  };
  for (const auto& [free_start, base] : cases) {
    fake_firmware firmware;
    efi_loglevel = 10;
    // One page short of 34 MiB, so this region is passed over although it comes first.
    firmware.regions = {free_region(0x10000000, 34 * MiB - 4096),
                        free_region(free_start, 34 * MiB)};
    std::array<uint32_t, 4> results = {1, 1, 1, 1};
    ASSERT_EQ(place_kernel_image(&results[0], &results[1], &results[2], &results[3]), EFI_SUCCESS);
    EXPECT_THAT(results, testing::ElementsAre(base + 0x8000, 0, base + 0x3000, 32 * MiB));
    EXPECT_EQ(firmware.pages(), (page_ranges{{base + 0x3000, 32 * MiB}}));

    const std::string moved =
        logged(format("Free memory starts at 0x%x, setting kernel_base to 0x%x", free_start, base));
    const std::string debug = logged(
        format("DEBUG: image addr == 0x%x, reserve_addr == 0x%x", base + 0x8000, base + 0x3000));
    EXPECT_EQ(firmware.console(), base > free_start ? moved + debug : debug);
  }
}

}  // namespace
