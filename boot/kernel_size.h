#pragma once

#include <cstdint>

// The bytes that the carried kernel needs at its destination: its unpacked size and its bss.
// Uses neither the address table nor bss.
uint64_t kernel_memory_size();
