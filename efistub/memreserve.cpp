#include "efistub/memreserve.h"

#include "efistub/firmware/config_tables.h"
#include "efistub/firmware/console.h"
#include "efistub/firmware/pool.h"

void install_memreserve_table() {
  pool_buffer<memreserve_record> record;
  if (allocate_pool(EfiLoaderData, sizeof(memreserve_record), record) != EFI_SUCCESS) {
    stub_log(LOG_ERROR "ERROR: Failed to allocate memreserve entry!\n");
    return;
  }
  *record.get() = {};
  // The record stays allocated whether or not this succeeds.
  if (install_configuration_table(KOVRA_EFI_MEMRESERVE_TABLE_GUID, record.release()) !=
      EFI_SUCCESS) {
    stub_log(LOG_ERROR "ERROR: Failed to install memreserve config table!\n");
  }
}
