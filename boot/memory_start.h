#pragma once

#include <cstdint>

// Checks the start-up's guess at the start of RAM against the device tree at `fdt_addr`. Returns
// the guess when a usable memory range holds it or the tree can't tell, else the lowest usable
// start rounded up to 2 MiB.
//
// Runs with the MMU off, before the address table and bss are ready, and uses neither.
extern "C" uint32_t validate_memory_start(uint32_t mem_start, uint32_t fdt_addr);
