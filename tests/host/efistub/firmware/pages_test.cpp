/*
 * Checks page allocation at 32-bit addresses: below a limit, by first fit in the memory map, and
 * for moving an image, which tries a preferred address before falling back to first fit. Sizes are
 * given in bytes and rounded up to 4096-byte pages. The fake's record of held pages shows what
 * each call took or gave back.
 */
#include "efistub/firmware/pages.h"

#include "tests/host/fake_firmware.h"

namespace {

using testing::ElementsAre;
using testing::IsEmpty;

TEST(Pages, AreTakenWholeBelowALimitAndGivenBackBySize) {
  const struct {
    uint32_t size;
    uint32_t highest;
    uint64_t taken;
    // The last byte of the last page that lies wholly at or below highest. 0x60000000 covers only
    // one byte of its page, so the limit drops to 0x5FFFFFFF.
    uint64_t limit;
  } cases[] = {
      {1, 0x60000000, 0x1000, 0x5FFFFFFF},
      {0x1000, 0x60000FFF, 0x1000, 0x60000FFF},
      {0x1001, 0xFFFFFFFF, 0x2000, 0xFFFFFFFF},
  };
  for (const auto& request : cases) {
    fake_firmware firmware;
    uint32_t address = 0;
    ASSERT_EQ(allocate_pages_below(request.size, &address, request.highest), EFI_SUCCESS);
    EXPECT_THAT(firmware.page_limits, ElementsAre(request.limit));
    EXPECT_EQ(firmware.pages(), (page_ranges{{address, request.taken}}));
    free_pages_by_size(0, address);
    // The size is rounded up just as in the allocation, so the caller passes the original byte
    // count: 0x1001 gives back 0x2000.
    free_pages_by_size(request.size, address);
    EXPECT_THAT(firmware.pages(), IsEmpty());
  }
}

TEST(Pages, RefuseASizeThatRoundsUpToZero) {
  fake_firmware firmware;
  uint32_t address = 7;
  // Rounding 0xFFFFF001 up to a page gives 4 GiB, which is 0 in 32 bits. The request has to fail
  // before it reaches the firmware, and address keeps its value.
  EXPECT_EQ(allocate_pages_below(0xFFFFF001, &address, UINT32_MAX), EFI_OUT_OF_RESOURCES);
  EXPECT_EQ(alloc_first_fit_above(0xFFFFF001, 0, &address, 0), EFI_OUT_OF_RESOURCES);
  EXPECT_EQ(relocate_image_copy(&address, 1, UINT32_MAX, 0x40000000, 0, 0), EFI_OUT_OF_RESOURCES);
  EXPECT_EQ(address, 7);
  EXPECT_EQ(firmware.count("AllocatePages"), 0);
}

TEST(Pages, FirstFitFollowsTheMapsOrder) {
  constexpr uint64_t four_gib = uint64_t{1} << 32;
  // Has the lower address but comes second in the map, so it is chosen only when the first region
  // is turned down.
  const EFI_MEMORY_DESCRIPTOR last_resort = free_region(0x10000000, 16 * MiB);
  const struct {
    const char* what;
    EFI_MEMORY_DESCRIPTOR first;
    // An alignment below a page is raised to one: with 4, the lowest address 0x40000001 becomes
    // 0x40001000.
    uint32_t alignment;
    uint32_t lowest;
    // A block may end exactly at 4 GiB but not beyond. The region above 4 GiB starts at
    // 0x110100000, whose low half is 0x10100000, so an address cut to 32 bits would differ from
    // the expected 0x10000000.
    uint32_t expected;
  } cases[] = {
      {"an exact fit", free_region(0x40000000, MiB), 0, 0, 0x40000000},
      {"address 0", free_region(0, MiB), 0, 0, 0},
      {"too small", free_region(0x40000000, MiB - 4096), 0, 0, 0x10000000},
      {"not free", runtime_region(0x40000000, MiB), 0, 0, 0x10000000},
      {"lowest, then aligned", free_region(0x40000000, 4 * MiB), MiB, 0x40000001, 0x40100000},
      {"aligned to a page", free_region(0x40000000, 4 * MiB), 4, 0x40000001, 0x40001000},
      {"too small once aligned", free_region(0x40001000, MiB), MiB, 0, 0x10000000},
      {"ending at 4 GiB", free_region(four_gib - MiB, 4 * MiB), 0, 0, 0xFFF00000},
      {"across 4 GiB", free_region(four_gib - MiB + 4096, 4 * MiB), 0, 0, 0x10000000},
      {"above 4 GiB", free_region(four_gib + 0x10100000, 4 * MiB), 0, 0, 0x10000000},
  };
  for (const auto& map : cases) {
    fake_firmware firmware;
    firmware.regions = {map.first, last_resort};
    // Starts at 1 so that the row expecting address 0 proves that the result was written.
    uint32_t address = 1;
    // MiB - 1 rounds up to 1 MiB, which is why a region one page smaller is too small.
    EXPECT_EQ(alloc_first_fit_above(MiB - 1, map.alignment, &address, map.lowest), EFI_SUCCESS);
    EXPECT_EQ(address, map.expected) << map.what;
    EXPECT_EQ(firmware.pages(), (page_ranges{{map.expected, MiB}})) << map.what;
    EXPECT_THAT(firmware.pool, IsEmpty());
  }
}

TEST(Pages, FirstFitGoesOnBehindARefusal) {
  fake_firmware firmware;
  firmware.regions = {free_region(0x40000000, MiB), free_region(0x10000000, MiB)};
  firmware.fail("AllocatePages", device_error);
  uint32_t address = 0;
  EXPECT_EQ(alloc_first_fit_above(MiB, 0, &address, 0), EFI_SUCCESS);
  EXPECT_EQ(address, 0x10000000);
}

TEST(Pages, RelocationCopiesToThePreferredPlaceOrElseTheFirstFit) {
  fake_firmware firmware;
  const uint32_t free = firmware.ram.take(0x6000, 0x1000);
  firmware.regions = {free_region(free, 0x6000)};
  const bytes contents = sample_data(100);
  const uint32_t original = firmware.ram.place(contents);

  // 0x2001 bytes take three pages. The first copy gets the preferred upper half; it is still held
  // in the second round, so first fit takes the lower half. Together they use up all 0x6000 bytes.
  for (const uint32_t expected : {free + 0x3000, free}) {
    uint32_t address = original;
    EXPECT_EQ(relocate_image_copy(&address, 100, 0x2001, free + 0x3000, 0, 0), EFI_SUCCESS);
    EXPECT_EQ(address, expected);
    EXPECT_EQ(bytes_at(address, 100), contents);
  }

  uint32_t address = original;
  EXPECT_EQ(relocate_image_copy(nullptr, 1, 1, free, 0, 0), EFI_INVALID_PARAMETER);
  EXPECT_EQ(relocate_image_copy(&address, 0, 1, free, 0, 0), EFI_INVALID_PARAMETER);
  EXPECT_EQ(relocate_image_copy(&address, 2, 1, free, 0, 0), EFI_INVALID_PARAMETER);
  // Even one page is no longer to be had. Exactly one error is logged for these four failing
  // calls, and address still points at the original.
  EXPECT_EQ(relocate_image_copy(&address, 1, 1, free, 0, 0), EFI_NOT_FOUND);
  EXPECT_EQ(address, original);
  EXPECT_EQ(firmware.console(), logged("ERROR: Failed to allocate usable memory for kernel."));
}

}  // namespace
