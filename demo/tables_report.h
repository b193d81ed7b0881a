#pragma once

#include "efistub/firmware/memory_map.h"

// Prints the tables that the stub installs, and how many others there are.
void print_configuration_tables(const EFI_SYSTEM_TABLE& firmware, const memory_map& map);
