// Stands in for the assembly routines and linker symbols that the portable code relies on.
//
// A routine that never returns throws instead. The code under test is built without exceptions,
// so it runs no destructor on the way out, just as on the target.
#pragma once

#include <cstdint>
#include <string>

struct fake_processor {
  uint32_t cpsr = 0x60000113;
  uint32_t sctlr = 0x00C5187D;
  uint32_t hsctlr = 0x30C50838;
  uint32_t id_mmfr0 = 0x10201105;
  uint64_t kernel_memory_size = 0x100000;
  std::string board_output;
};

inline fake_processor processor;

struct halted {
  std::string message;
};

struct handed_off {
  uint32_t kernel_dest;
  uint32_t fdt_addr;
  uint32_t fdt_size;
};
