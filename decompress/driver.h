#pragma once

#include <cstdint>

// Unpacks the payload to `kernel_dest` and returns 0; halts on any failure. The start-up calls it
// once, with the address table fixed up and bss cleared.
extern "C" int unpack_payload(uint32_t kernel_dest, uint32_t heap_start, uint32_t heap_end,
                              uint32_t machine_number);
