/*
 * Checks that get_memory_map retries with a larger pool buffer until the map fits with room for
 * eight more descriptors, and that memory_map then walks the result by the firmware's descriptor
 * size. One buffer remains after success and none after failure.
 */
#include "efistub/firmware/memory_map.h"

#include "tests/host/fake_firmware.h"

namespace {

// request points at the fields beside it, so a copy would still refer to the original object. Use
// it in place.
struct map_reading {
  EFI_MEMORY_DESCRIPTOR* map = nullptr;
  UINTN map_size = 0;
  UINTN desc_size = 0;
  UINTN buff_size = 0;
  const memory_map_request request = {&map, &map_size, &desc_size, nullptr, nullptr, &buff_size};
};

TEST(MemoryMap, IsReadUntilEightSlotsAreSpare) {
  const struct {
    UINTN desc_size;
    uint32_t descriptors;
    // The first buffer is 1280 bytes whatever the descriptor size. 24 descriptors of 40 bytes plus
    // 8 spare fill it exactly; 25 need 33 * 40 = 1320.
    std::vector<uint32_t> buffers;
  } cases[] = {
      {40, 24, {1280}}, {40, 25, {1280, 1320}}, {40, 100, {1280, 4320}},
      {48, 18, {1280}}, {48, 19, {1280, 1296}},
  };
  for (const auto& [desc_size, descriptors, buffers] : cases) {
    fake_firmware firmware;
    firmware.desc_size = desc_size;
    firmware.regions.clear();
    for (uint32_t i = 0; i < descriptors; ++i) {
      firmware.regions.push_back(free_region(i * MiB, MiB));
    }
    map_reading reading;
    ASSERT_EQ(get_memory_map(&reading.request), EFI_SUCCESS);
    EXPECT_EQ(firmware.pool_requests, buffers);
    EXPECT_EQ(firmware.pool.size(), 1);
    EXPECT_EQ(reading.buff_size, buffers.back());

    uint32_t walked = 0;
    for (const EFI_MEMORY_DESCRIPTOR& region : memory_map(reading.request)) {
      EXPECT_EQ(region.PhysicalStart, walked++ * MiB);
    }
    EXPECT_EQ(walked, descriptors);
  }
}

TEST(MemoryMap, WithADescriptorSizeOfZeroIsAFailure) {
  fake_firmware firmware;
  firmware.desc_size = 0;
  map_reading reading;
  EXPECT_EQ(get_memory_map(&reading.request), EFI_LOAD_ERROR);
  EXPECT_THAT(firmware.pool, testing::IsEmpty());
}

}  // namespace
