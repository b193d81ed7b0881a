// The firmware's list of configuration tables.
#pragma once

#include "efistub/firmware/system_table.h"

// The first table with this GUID, or null.
void* find_config_table(EFI_GUID guid);

// Adds the table, or replaces the one that has its GUID.
EFI_STATUS install_configuration_table(const EFI_GUID& guid, void* table);

void withdraw_configuration_table(const EFI_GUID& guid);
