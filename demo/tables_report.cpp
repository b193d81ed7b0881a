/*
 * Lists the stub's configuration tables by GUID and counts the rest. The array is found through
 * the system table, whose pointer is first translated back to a physical address with the memory
 * map. print_table then reads an entry as the record that its GUID stands for.
 */
#include "demo/tables_report.h"

#include <span>

#include "demo/semihosting.h"
#include "efistub/cpu_state.h"
#include "efistub/memreserve.h"
#include "efistub/services/random_seed.h"
#include "efistub/services/screen_info_record.h"
#include "efistub/services/tpm_event_log.h"
#include "runtime/address.h"

namespace {

// SetVirtualAddressMap has made the system table's pointers virtual, but the MMU is off.
uint32_t physical_address(const void* pointer, const memory_map& map) {
  for (const EFI_MEMORY_DESCRIPTOR& region : map) {
    // With VirtualStart 0x40000000 and PhysicalStart 0x7F000000, the pointer 0x40001200 has the
    // offset 0x1200 and becomes 0x7F001200. A pointer below VirtualStart wraps to a huge 64-bit
    // offset and fails the size test.
    const uint64_t offset = address_of(pointer) - region.VirtualStart;
    if (is_runtime_region(region) && region.VirtualStart != 0 && offset < size_of_region(region)) {
      return static_cast<uint32_t>(region.PhysicalStart + offset);
    }
  }
  // No region matches when the pointer was not made virtual, so it is taken as physical already.
  return address_of(pointer);
}

// False for a table that is not one of the stub's.
bool print_table(const EFI_GUID& guid, const void* table) {
  if (guid == KOVRA_EFI_CPU_STATE_TABLE_GUID) {
    const auto& state = *static_cast<const cpu_state_record*>(table);
    print("    CPU state: CPSR 0x%08x and SCTLR 0x%08x at entry, 0x%08x and 0x%08x at exit\n",
          state.entry_cpsr, state.entry_sctlr, state.exit_cpsr, state.exit_sctlr);
  } else if (guid == KOVRA_EFI_SCREEN_INFO_TABLE_GUID) {
    const auto& screen = *static_cast<const screen_info_record*>(table);
    // The high half is widened before the shift, as shifting a 32-bit value by 32 is undefined.
    print("    screen: %ux%u, %u bits a pixel, framebuffer at 0x%llx\n", screen.width,
          screen.height, screen.depth, uint64_t{screen.fb_base_hi} << 32 | screen.fb_base_lo);
  } else if (guid == KOVRA_EFI_TPM_EVENT_LOG_GUID) {
    const auto& log = *static_cast<const tpm_event_log_record*>(table);
    print("    TPM event log: %u bytes in format %u\n", log.log_size, log.log_version);
  } else if (guid == KOVRA_EFI_RANDOM_SEED_TABLE_GUID) {
    print("    random seed: %u bytes\n", static_cast<const random_seed_record*>(table)->seed_size);
  } else if (guid == KOVRA_EFI_MEMRESERVE_TABLE_GUID) {
    print("    memory reservations at 0x%p\n", table);
  } else {
    return false;
  }
  return true;
}

}  // namespace

void print_configuration_tables(const EFI_SYSTEM_TABLE& firmware, const memory_map& map) {
  const std::span tables(
      pointer_at<const EFI_CONFIGURATION_TABLE>(physical_address(firmware.ConfigurationTable, map)),
      firmware.NumberOfTableEntries);
  print("  configuration tables\n");
  uint32_t others = 0;
  for (const EFI_CONFIGURATION_TABLE& entry : tables) {
    // VendorTable is followed as it stands; only the array's own address was translated.
    others += print_table(entry.VendorGuid, entry.VendorTable) ? 0 : 1;
  }
  print("    and %u of the firmware's own\n", others);
}
