#include "efistub/services/random_seed.h"

#include <cstring>

#include "efistub/firmware/config_tables.h"
#include "efistub/firmware/console.h"
#include "efistub/firmware/handles.h"
#include "efistub/uefi/protocols.h"

namespace {

constexpr uint32_t fresh_size = 32;
constexpr uint32_t largest_carried_size = 512;

uint8_t* seed_of(random_seed_record* record) { return reinterpret_cast<uint8_t*>(record + 1); }

// Through a volatile pointer, or the compiler could drop stores to memory that is about to be
// freed.
void wipe(void* secret, uint32_t size) {
  auto* bytes = static_cast<volatile uint8_t*>(secret);
  for (uint32_t i = 0; i < size; ++i) {
    bytes[i] = 0;
  }
}

EFI_STATUS get_fresh_seed(EFI_RNG_PROTOCOL* rng, uint8_t* seed) {
  const EFI_STATUS status = rng->GetRNG(rng, &EFI_RNG_ALGORITHM_RAW, fresh_size, seed);
  return status == EFI_UNSUPPORTED ? rng->GetRNG(rng, nullptr, fresh_size, seed) : status;
}

EFI_STATUS fill_and_install(EFI_RNG_PROTOCOL* rng, random_seed_record* record,
                            std::span<const uint8_t> carried) {
  RETURN_IF_FAILED(get_fresh_seed(rng, seed_of(record)));
  record->seed_size = fresh_size + static_cast<uint32_t>(carried.size());
  if (!carried.empty()) {
    memcpy(seed_of(record) + fresh_size, carried.data(), carried.size());
  }
  return install_configuration_table(KOVRA_EFI_RANDOM_SEED_TABLE_GUID, record);
}

EFI_STATUS publish_seed(EFI_RNG_PROTOCOL* rng, std::span<const uint8_t> carried) {
  const auto size = static_cast<uint32_t>(sizeof(random_seed_record) + fresh_size + carried.size());
  pool_buffer<random_seed_record> record;
  RETURN_IF_FAILED(log_if_failed(allocate_pool(EfiACPIReclaimMemory, size, record),
                                 LOG_WARNING "WARNING: Failed to allocate memory for RNG seed.\n"));
  const EFI_STATUS status = fill_and_install(rng, record.get(), carried);
  if (status == EFI_SUCCESS) {
    record.release();
  } else {
    wipe(record.get(), size);
    free_pool(record.release());
    stub_log(LOG_WARNING "WARNING: Failed to obtain seed from EFI_RNG_PROTOCOL\n");
  }
  return status;
}

}  // namespace

EFI_STATUS install_rng_seed() {
  EFI_RNG_PROTOCOL* rng = nullptr;
  RETURN_IF_FAILED(locate_protocol(EFI_RNG_PROTOCOL_GUID, &rng));

  auto* previous =
      static_cast<random_seed_record*>(find_config_table(KOVRA_EFI_RANDOM_SEED_TABLE_GUID));
  if (previous == nullptr) {
    return publish_seed(rng, {});
  }

  const uint32_t carried = previous->seed_size <= largest_carried_size ? previous->seed_size : 0;
  RETURN_IF_FAILED(log_if_failed(publish_seed(rng, {seed_of(previous), carried}),
                                 LOG_WARNING "WARNING: Retaining bootloader-supplied seed only"));
  if (carried != 0) {
    wipe(seed_of(previous), carried);
    free_pool(previous);
  }
  return EFI_SUCCESS;
}

EFI_STATUS get_random_bytes(uint32_t size, uint8_t* buffer) {
  EFI_RNG_PROTOCOL* rng = nullptr;
  RETURN_IF_FAILED(locate_protocol(EFI_RNG_PROTOCOL_GUID, &rng));
  return rng->GetRNG(rng, nullptr, size, buffer);
}
