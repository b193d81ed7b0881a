// The table in which the kernel keeps its own memory reservations.
#pragma once

#include "efistub/uefi/types.h"

constexpr EFI_GUID KOVRA_EFI_MEMRESERVE_TABLE_GUID =
    make_guid(0x888EB0C6, 0x8EDE, 0x4FF5, 0xA8F0, 0x9AEE5CB977C2);

// The kernel gives the fields their meaning. All zeros is an empty table.
struct memreserve_record {
  uint32_t first_word;
  uint32_t second_word;
  uint64_t double_word;
};
static_assert(sizeof(memreserve_record) == 16);

// Installs an empty table. A failure is only reported.
void install_memreserve_table();
