// Entropy from the firmware's generator, for the kernel.
#pragma once

#include "efistub/uefi/types.h"

constexpr EFI_GUID KOVRA_EFI_RANDOM_SEED_TABLE_GUID =
    make_guid(0x1CE1E5BC, 0x7CEB, 0x42F2, 0x81E5, 0x8AADF180F57B);

// The seed's bytes follow directly.
struct random_seed_record {
  uint32_t seed_size;
};
static_assert(sizeof(random_seed_record) == 4);

// Publishes 32 fresh bytes, followed by the seed that a boot loader left under the same GUID. On
// failure the boot loader's table stays as it is.
EFI_STATUS install_rng_seed();

EFI_STATUS get_random_bytes(uint32_t size, uint8_t* buffer);
