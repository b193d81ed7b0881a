#pragma once

#include "efistub/uefi/tables.h"

// The PE entry point. Returns only when the kernel can't be started.
//
// The stub runs before the address table is fixed up and bss is cleared, from a section that the
// firmware may have made read-only. Its variables are all in the stored ".data", and none of them
// starts as a pointer to anything.
extern "C" EFI_STATUS stub_entry(EFI_HANDLE image_handle, EFI_SYSTEM_TABLE* firmware);
