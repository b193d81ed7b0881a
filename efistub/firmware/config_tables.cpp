#include "efistub/firmware/config_tables.h"

#include <span>

void* find_config_table(EFI_GUID guid) {
  for (const EFI_CONFIGURATION_TABLE& entry :
       std::span(system_table->ConfigurationTable, system_table->NumberOfTableEntries)) {
    if (entry.VendorGuid == guid) {
      return entry.VendorTable;
    }
  }
  return nullptr;
}

EFI_STATUS install_configuration_table(const EFI_GUID& guid, void* table) {
  return boot_services().InstallConfigurationTable(&guid, table);
}

void withdraw_configuration_table(const EFI_GUID& guid) {
  ignore_status(install_configuration_table(guid, nullptr));
}
