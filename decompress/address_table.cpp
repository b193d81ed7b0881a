#include "decompress/address_table.h"

#include "decompress/halt.h"

extern "C" {

// Defined by the linker script.
extern const uint8_t payload_start[];
extern const uint8_t payload_end[];

// All of bss. The linker script orders these by name.
uint32_t heap_end;
uint32_t heap_start;
uint32_t output_start;
uint32_t boot_machine_number;
crc32_lookup crc32_table;
int32_t heap_live_count;
uint32_t heap_next;

// Not const: the compiler must not fold in values that the start-up changes.
[[gnu::section(".global_offset_table")]] constinit address_table global_offset_table = {
    .payload_end = payload_end,
    .heap_next = &heap_next,
    .payload_start = payload_start,
    .heap_live_count = &heap_live_count,
    .crc32_table = &crc32_table,
    .heap_end = &heap_end,
    .halt_with_error = halt_with_error,
    .output_start = &output_start,
    .boot_machine_number = &boot_machine_number,
    .heap_start = &heap_start,
};

}  // extern "C"
