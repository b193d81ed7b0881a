/*
 * Checks how the stub builds a random seed record from the firmware's generator and from a record
 * that a loader left behind. A record is a 32-bit length followed by the seed bytes, and the fake
 * generator yields 1, 2, 3 and so on, which makes the expected contents predictable. The freed
 * blocks are inspected to see that seeds were wiped first.
 */
#include "efistub/services/random_seed.h"

#include <numeric>

#include "tests/host/fake_firmware.h"

namespace {

using testing::ElementsAre;

bytes fresh_seed() {
  bytes seed(32);
  std::iota(seed.begin(), seed.end(), 1);
  return seed;
}

// The old record is entered in the pool as well as in the table list, so that the stub can free
// it. old_record has to be declared before old_address, whose initializer reads it.
struct seeded_firmware : fake_firmware {
  explicit seeded_firmware(uint32_t size)
      : old_record(words_as_bytes({size}) + bytes(size, 0x5E)),
        old_address(add_table(guid::random_seed, old_record)) {
    pool[old_address] = {9, size + 4};
    add_rng();
  }

  const bytes old_record;
  const uint32_t old_address;
};

TEST(RandomSeed, CarriesALoadersSeedOverAndWipesIt) {
  // Up to 512 old bytes are appended to the 32 fresh ones, so 512 gives a length of 544. A longer
  // seed is ignored, and its record stays untouched.
  const std::pair<uint32_t, uint32_t> cases[] = {{0, 0}, {1, 1}, {512, 512}, {513, 0}};
  for (const auto& [old_size, carried] : cases) {
    seeded_firmware firmware(old_size);
    ASSERT_EQ(install_rng_seed(), EFI_SUCCESS);
    EXPECT_EQ(firmware.table_contents(guid::random_seed),
              words_as_bytes({32 + carried}) + fresh_seed() + bytes(carried, 0x5E));
    EXPECT_EQ(firmware.pool.at(firmware.tables.at(guid::random_seed)).type, 9);
    if (carried != 0) {
      EXPECT_EQ(firmware.contents_when_freed.at(firmware.old_address),
                words_as_bytes({old_size}) + bytes(old_size));
    } else {
      EXPECT_EQ(bytes_at(firmware.old_address, old_size + 4), firmware.old_record);
    }
  }
}

TEST(RandomSeed, OnFailureWipesTheNewRecordAndLeavesTheOld) {
  for (const char* call : {"GetRNG", "InstallConfigurationTable"}) {
    seeded_firmware firmware(16);
    firmware.fail(call, device_error);
    EXPECT_EQ(install_rng_seed(), device_error);
    EXPECT_EQ(firmware.table_contents(guid::random_seed), firmware.old_record);
    // The one block freed is the new record of 4 + 32 + 16 bytes, zeroed including its length.
    EXPECT_THAT(firmware.contents_when_freed, ElementsAre(testing::Pair(testing::_, bytes(52))));
    EXPECT_THAT(firmware.rng_algorithms, ElementsAre(guid::raw_algorithm));
  }
}

TEST(RandomSeed, FallsBackToTheDefaultAlgorithmOnce) {
  for (const EFI_STATUS second : {EFI_SUCCESS, EFI_UNSUPPORTED}) {
    fake_firmware firmware;
    firmware.add_rng();
    firmware.fail("GetRNG", unsupported);
    // An EFI_SUCCESS entry lets the second call go through normally.
    firmware.fail("GetRNG", second, 2);
    EXPECT_EQ(install_rng_seed(), second);
    EXPECT_THAT(firmware.rng_algorithms, ElementsAre(guid::raw_algorithm, "default"));
    EXPECT_EQ(firmware.console(),
              second == EFI_SUCCESS
                  ? ""
                  : logged("WARNING: Failed to obtain seed from EFI_RNG_PROTOCOL"));
  }
}

TEST(RandomBytes, ComeFromTheDefaultAlgorithmIfThereIsAGenerator) {
  fake_firmware firmware;
  bytes buffer(3);
  EXPECT_EQ(get_random_bytes(3, buffer.data()), EFI_NOT_FOUND);
  firmware.add_rng();
  EXPECT_EQ(get_random_bytes(3, buffer.data()), EFI_SUCCESS);
  EXPECT_THAT(buffer, ElementsAre(1, 2, 3));
  EXPECT_THAT(firmware.rng_algorithms, ElementsAre("default"));
}

}  // namespace
