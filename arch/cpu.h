// What C++ code needs of the processor. The image links cpu.S; host tests bring their own.
#pragma once

#include <cstdint>

#include "arch/registers.h"

extern "C" {

uint32_t read_cpsr();
uint32_t read_sctlr();
uint32_t read_hsctlr();  // Hyp mode only
uint32_t read_id_mmfr0();

// Loops forever with `message` in r0, where a debugger finds it.
[[noreturn]] void halt_processor(const char* message);
}

constexpr bool is_hyp_mode(uint32_t cpsr) { return (cpsr & PSR_MODE_MASK) == PSR_MODE_HYP; }

// The system control register that governs the mode named by `cpsr`.
inline uint32_t read_control_register(uint32_t cpsr) {
  return is_hyp_mode(cpsr) ? read_hsctlr() : read_sctlr();
}
