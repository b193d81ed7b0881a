#include "efistub/screen_info.h"

#include "efistub/firmware/config_tables.h"
#include "efistub/firmware/pool.h"

screen_info_record* alloc_screen_info() {
  pool_buffer<screen_info_record> record;
  if (allocate_pool(EfiRuntimeServicesData, sizeof(screen_info_record), record) != EFI_SUCCESS ||
      install_configuration_table(KOVRA_EFI_SCREEN_INFO_TABLE_GUID, record.get()) != EFI_SUCCESS) {
    return nullptr;
  }
  return record.release();
}

void free_screen_info(screen_info_record* record) {
  if (record != nullptr) {
    withdraw_configuration_table(KOVRA_EFI_SCREEN_INFO_TABLE_GUID);
    free_pool(record);
  }
}
