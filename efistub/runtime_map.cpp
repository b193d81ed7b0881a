#include "efistub/runtime_map.h"

#include <cstring>

#include "efistub/firmware/config_tables.h"
#include "efistub/options.h"
#include "runtime/address.h"

uint64_t efi_virtmap_base = 0x20000000;
bool rt_memory_protection = false;

namespace {

// A region keeps its offset in a large page, and gets a whole block where it can use one, so that
// the kernel can map it with few entries.
constexpr uint32_t large_page_size = 0x10000;
constexpr uint32_t block_size = 0x200000;

// Returns the virtual address for `region`, and moves `base` behind it.
uint64_t take_virtual_range(uint64_t& base, const EFI_MEMORY_DESCRIPTOR& region) {
  const uint64_t offset = region.PhysicalStart % large_page_size;
  const uint64_t span = offset + size_of_region(region);
  const bool fills_a_block = region.PhysicalStart % block_size == 0 && span >= block_size;
  const uint64_t start = align_up(base, fills_a_block ? block_size : large_page_size);
  base = start + span;
  return start + offset;
}

}  // namespace

void apply_firmware_properties() {
  const auto* properties =
      static_cast<const EFI_PROPERTIES_TABLE*>(find_config_table(EFI_PROPERTIES_TABLE_GUID));
  rt_memory_protection = properties != nullptr &&
                         (properties->MemoryProtectionAttribute &
                          EFI_PROPERTIES_RUNTIME_MEMORY_PROTECTION_NON_EXECUTABLE_PE_DATA) != 0;

  const auto* runtime =
      static_cast<const EFI_RT_PROPERTIES_TABLE*>(find_config_table(EFI_RT_PROPERTIES_TABLE_GUID));
  if (runtime != nullptr &&
      (runtime->RuntimeServicesSupported & EFI_RT_SUPPORTED_SET_VIRTUAL_ADDRESS_MAP) == 0) {
    efi_novamap = true;
  }
}

uint32_t runtime_map_size(const memory_map& map) {
  uint32_t size = 0;
  for (const EFI_MEMORY_DESCRIPTOR& region : map) {
    if (is_runtime_region(region) && !efi_novamap) {
      size += map.begin().desc_size;
    }
  }
  return size;
}

void build_runtime_map(EFI_MEMORY_DESCRIPTOR* map, UINTN map_size, UINTN desc_size,
                       EFI_MEMORY_DESCRIPTOR* runtime_map, uint32_t* runtime_count) {
  uint64_t base = efi_virtmap_base;
  for (EFI_MEMORY_DESCRIPTOR& region : memory_map(map, map_size, desc_size)) {
    if (!is_runtime_region(region)) {
      continue;
    }
    region.VirtualStart = efi_novamap || rt_memory_protection ? region.PhysicalStart
                                                              : take_virtual_range(base, region);
    if (!efi_novamap) {
      memcpy(reinterpret_cast<uint8_t*>(runtime_map) + *runtime_count * desc_size, &region,
             desc_size);
      ++*runtime_count;
    }
  }
}
