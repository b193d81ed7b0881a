// The device tree that the kernel receives. docs/kernel.md lists what "/chosen" carries.
#pragma once

#include "efistub/firmware/memory_map.h"

constexpr uint32_t max_fdt_size = 0x200000;

// Returns the firmware's tree and stores its size, or returns null if it has no valid one.
const void* find_firmware_fdt(uint32_t* size);

struct tree_contents {
  const void* given_tree;  // null for an empty one
  uint32_t given_size;     // 0 if not known
  const char* cmdline;     // null or empty leaves the given tree's "bootargs"
  uint64_t initrd_addr;
  uint64_t initrd_size;  // 0 for no initrd
};

// Builds the packed tree in the max_fdt_size bytes at `tree`, with placeholders for the memory map.
EFI_STATUS build_device_tree(void* tree, const tree_contents& contents);

// Overwrites those placeholders in place. Calls no firmware.
EFI_STATUS record_memory_map(void* tree, const memory_map_request& request);
