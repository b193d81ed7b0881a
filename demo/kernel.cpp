// A kernel that says how it was entered and powers off.
#include <libfdt.h>

#include "arch/cpu.h"
#include "demo/chosen_report.h"
#include "demo/semihosting.h"
#include "runtime/address.h"
#include "runtime/unaligned.h"

namespace {

const char* on_or_off(uint32_t bit) { return bit != 0 ? "on" : "off"; }

// These CPSR bits are masks: a set bit means that the interrupt is held back.
const char* masked_or_open(uint32_t bit) { return bit != 0 ? "masked" : "open"; }

const char* mode_name(uint32_t cpsr) {
  if (is_hyp_mode(cpsr)) {
    return "Hyp";
  }
  return (cpsr & PSR_MODE_MASK) == PSR_MODE_SVC ? "SVC" : "unexpected";
}

void print_processor_state() {
  const uint32_t cpsr = read_cpsr();
  // The mode in CPSR decides which control register is read, so CPSR has to be read first.
  const uint32_t control = read_control_register(cpsr);
  print("  %s mode, IRQ %s, FIQ %s\n", mode_name(cpsr), masked_or_open(cpsr & PSR_IRQ_MASKED),
        masked_or_open(cpsr & PSR_FIQ_MASKED));
  print("  MMU %s, data cache %s, instruction cache %s\n", on_or_off(control & SCTLR_M),
        on_or_off(control & SCTLR_C), on_or_off(control & SCTLR_I));
}

// Sorts r2 by what lies there. An address of 0 is caught before either read, and the tree's header
// is tried first.
void print_boot_data(uint32_t address) {
  constexpr uint32_t first_boot_tag = 0x54410001;
  const auto* data = pointer_at<const uint8_t>(address);
  if (address != 0 && fdt_check_header(data) == 0) {
    print("  r2 is a device tree of %u bytes\n", fdt_totalsize(data));
    // A tag list starts with a size word, so the tag itself is at offset 4. There the bytes 01 00
    // 41 54 read as 0x54410001.
    print_chosen(data);
  } else if (address != 0 && load_le32(data + 4) == first_boot_tag) {
    print("  r2 is a boot tag list\n");
  } else {
    print("  r2 is neither a device tree nor a boot tag list\n");
  }
}

}  // namespace

extern "C" [[noreturn]] void kernel_main(uint32_t r0, uint32_t r1, uint32_t r2, uint32_t entry) {
  print("Kovra demo kernel entered at 0x%08x\n", entry);
  print("  r0 0x%08x, r1 0x%08x, r2 0x%08x\n", r0, r1, r2);
  print_processor_state();
  print_boot_data(r2);
  print("Powering off.\n");
  power_off(true);
}
