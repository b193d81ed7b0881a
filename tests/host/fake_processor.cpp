/*
 * Register reads return fields of the global `processor`, which a test can set beforehand, and
 * board text piles up in it. The two routines that must not return throw their arguments for the
 * test to catch.
 */
#include "tests/host/fake_processor.h"

#include <gtest/gtest.h>

#include "arch/cpu.h"
#include "boot/handoff.h"
#include "boot/kernel_size.h"
#include "decompress/board_output.h"

extern "C" {
extern const uint8_t payload_start[] = {0};
extern const uint8_t payload_end[] = {0};
}

uint32_t read_cpsr() { return processor.cpsr; }
uint32_t read_sctlr() { return processor.sctlr; }
uint32_t read_id_mmfr0() { return processor.id_mmfr0; }

uint32_t read_hsctlr() {
  // The low five bits are the processor mode, and 0x1A is Hyp. The default CPSR 0x60000113 gives
  // 0x13, so a test must change it first.
  EXPECT_EQ(processor.cpsr & 0x1F, 0x1A) << "HSCTLR exists in Hyp mode only";
  return processor.hsctlr;
}

uint64_t kernel_memory_size() { return processor.kernel_memory_size; }

void board_puts(const char* text) { processor.board_output += text; }

void halt_processor(const char* message) { throw halted{message}; }

void enter_from_efi_stub(uint32_t kernel_dest, uint32_t fdt_addr, uint32_t fdt_size) {
  throw handed_off{kernel_dest, fdt_addr, fdt_size};
}
