/*
 * Reads CPSR and the control register at entry and again at exit, into one record that is
 * published as a configuration table. The entry half allocates and installs it; the exit half only
 * fills in the rest, through the pointer kept in cpu_state.
 */
#include "efistub/cpu_state.h"

#include "arch/cpu.h"
#include "efistub/firmware/config_tables.h"
#include "efistub/firmware/console.h"
#include "efistub/firmware/pool.h"

namespace {

cpu_state_record* cpu_state = nullptr;

bool has_long_descriptors() {
  const uint32_t level = read_id_mmfr0() & ID_MMFR0_VMSA;
  return level >= ID_MMFR0_VMSA_LPAE && level <= ID_MMFR0_VMSA_HIGHEST;
}

}  // namespace

EFI_STATUS record_entry_cpu_state() {
  const uint32_t cpsr = read_cpsr();
  const uint32_t control = read_control_register(cpsr);
  stub_log(LOG_INFO "Entering in %s mode with MMU %sabled\n", is_hyp_mode(cpsr) ? "HYP" : "SVC",
           (control & SCTLR_M) != 0 ? "en" : "dis");

  pool_buffer<cpu_state_record> record;
  RETURN_IF_FAILED(log_if_failed(allocate_pool(EfiLoaderData, sizeof(cpu_state_record), record),
                                 LOG_ERROR "ERROR: allocate_pool() failed\n"));
  record->entry_cpsr = cpsr;
  record->entry_sctlr = control;
  RETURN_IF_FAILED(
      log_if_failed(install_configuration_table(KOVRA_EFI_CPU_STATE_TABLE_GUID, record.get()),
                    LOG_ERROR "ERROR: install_configuration_table() failed\n"));

  if (!has_long_descriptors()) {
    stub_log(LOG_ERROR "ERROR: This LPAE kernel is not supported by your CPU\n");
    // The table has to go before the return, where `record` frees the memory that it points to.
    withdraw_configuration_table(KOVRA_EFI_CPU_STATE_TABLE_GUID);
    return EFI_UNSUPPORTED;
  }
  cpu_state = record.release();
  return EFI_SUCCESS;
}

void record_exit_cpu_state() {
  // Needs an earlier success of record_entry_cpu_state; until then cpu_state is null.
  cpu_state->exit_cpsr = read_cpsr();
  cpu_state->exit_sctlr = read_control_register(cpu_state->exit_cpsr);
}
