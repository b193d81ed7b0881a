// The processor's state at the stub's entry and at its exit, for the kernel.
#pragma once

#include "efistub/uefi/types.h"

constexpr EFI_GUID KOVRA_EFI_CPU_STATE_TABLE_GUID =
    make_guid(0xEF79E4AA, 0x3C3D, 0x4989, 0xB902, 0x07A943E550D2);

// In Hyp mode the control register is HSCTLR.
struct cpu_state_record {
  uint32_t entry_cpsr;
  uint32_t entry_sctlr;
  uint32_t exit_cpsr;
  uint32_t exit_sctlr;
};
static_assert(sizeof(cpu_state_record) == 16);

// Publishes the record. Refuses, with EFI_UNSUPPORTED, a processor that can't run the kernel.
EFI_STATUS record_entry_cpu_state();

// Completes the record. Calls no firmware.
void record_exit_cpu_state();
