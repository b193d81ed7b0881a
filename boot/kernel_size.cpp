#include "boot/kernel_size.h"

#include "runtime/unaligned.h"

extern "C" {
extern const uint8_t unpacked_size_word[];  // behind the payload
extern const uint32_t kernel_bss_size;      // in the extension table
}

uint64_t kernel_memory_size() { return uint64_t{load_le32(unpacked_size_word)} + kernel_bss_size; }
