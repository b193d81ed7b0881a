// The virtual addresses at which the kernel will call the firmware's runtime services.
#pragma once

#include "efistub/firmware/memory_map.h"

// Where the runtime regions are laid out, upwards.
extern uint64_t efi_virtmap_base;

// The firmware splits its runtime images into several regions, which have to keep their distances.
// Every region then keeps its physical address.
extern bool rt_memory_protection;

// Sets rt_memory_protection, and efi_novamap if the firmware can't take a virtual map.
void apply_firmware_properties();

// The bytes that build_runtime_map will write for `map`.
uint32_t runtime_map_size(const memory_map& map);

// Gives each runtime region of `map` its virtual address. Unless efi_novamap is set, also appends
// its descriptor to `runtime_map` and counts it. Calls no firmware.
void build_runtime_map(EFI_MEMORY_DESCRIPTOR* map, UINTN map_size, UINTN desc_size,
                       EFI_MEMORY_DESCRIPTOR* runtime_map, uint32_t* runtime_count);
