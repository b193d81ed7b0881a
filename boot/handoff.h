#pragma once

#include <cstdint>

// Unpacks the kernel to `kernel_dest` and enters it. Boot services must have been left.
extern "C" [[noreturn]] void enter_from_efi_stub(uint32_t kernel_dest, uint32_t fdt_addr,
                                                 uint32_t fdt_size);
