/*
 * Checks which CPSR and control register the stub records on entry and on exit, and which values
 * of ID_MMFR0 let it start.
 */
#include "efistub/cpu_state.h"

#include "tests/host/fake_firmware.h"

namespace {

TEST(CpuState, RecordsTheControlRegisterOfTheRunningMode) {
  const struct {
    uint32_t cpsr;
    uint32_t entry_control;
    uint32_t exit_control;
    const char* line;
  } cases[] = {
      {0x113, 0x00C5187D, 0x00C5187E, "Entering in SVC mode with MMU enabled"},
      {0x11F, 0x00C5187D, 0x00C5187E, "Entering in SVC mode with MMU enabled"},
      {0x11A, 0x30C50838, 0x30C50839, "Entering in HYP mode with MMU disabled"},
  };
  for (const auto& state : cases) {
    fake_firmware firmware;
    processor.cpsr = state.cpsr;
    ASSERT_EQ(record_entry_cpu_state(), EFI_SUCCESS);
    processor.cpsr |= 0xC0;
    ++processor.sctlr;
    // Both control registers change, but only the running mode's may show up: HSCTLR for mode
    // 0x1A, SCTLR for 0x13 and 0x1F. The new values also prove that the exit record reads the
    // processor again.
    ++processor.hsctlr;
    record_exit_cpu_state();
    EXPECT_EQ(firmware.console(), logged(state.line));
    EXPECT_EQ(
        firmware.table_contents(guid::cpu_state),
        words_as_bytes({state.cpsr, state.entry_control, state.cpsr | 0xC0, state.exit_control}));
  }
}

TEST(CpuState, AcceptsOnlyCoresWithLongDescriptors) {
  for (uint32_t level = 0; level < 16; ++level) {
    fake_firmware firmware;
    processor.id_mmfr0 = 0x10201100 | level;
    // Only the low four bits decide. A refused core must leave neither a table nor a pool block
    // behind.
    const bool accepted = level == 5 || level == 6 || level == 7;
    EXPECT_EQ(record_entry_cpu_state(), accepted ? EFI_SUCCESS : EFI_UNSUPPORTED) << level;
    EXPECT_EQ(firmware.tables.size(), accepted ? 1 : 0);
    EXPECT_EQ(firmware.pool.size(), accepted ? 1 : 0);
  }
}

}  // namespace
