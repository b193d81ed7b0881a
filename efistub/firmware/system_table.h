// The way to the firmware, and how its answers are handled.
#pragma once

#include "efistub/uefi/tables.h"

// Stored by the entry point before anything else.
extern EFI_SYSTEM_TABLE* system_table;

inline EFI_BOOT_SERVICES& boot_services() { return *system_table->BootServices; }
inline EFI_RUNTIME_SERVICES& runtime_services() { return *system_table->RuntimeServices; }

// For a status that nothing could be done about.
inline void ignore_status(EFI_STATUS /*status*/) {}

#define RETURN_IF_FAILED(call)                                               \
  do {                                                                       \
    if (const EFI_STATUS call_status = (call); call_status != EFI_SUCCESS) { \
      return call_status;                                                    \
    }                                                                        \
  } while (false)
