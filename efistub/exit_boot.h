// Leaving the firmware's boot services.
#pragma once

#include "efistub/firmware/memory_map.h"

// Builds the kernel's device tree from `given_tree` (null for none), leaves boot services and sets
// the virtual map. `fdt_addr` receives the new tree's address as soon as it has one, and is of no
// use after a failure: the tree has then been given back.
EFI_STATUS update_fdt_and_exit_boot(EFI_HANDLE image_handle, uint32_t* fdt_addr,
                                    uint64_t initrd_addr, uint64_t initrd_size, const char* cmdline,
                                    const void* given_tree, uint32_t given_size);

// Runs between a read of the final map and ExitBootServices, so it must call no firmware: that
// could make the map stale.
using exit_callback = EFI_STATUS (*)(const memory_map_request* request, void* context);

// Reads the final map through `request`, which names all six results, runs `callback` and leaves
// boot services. When the map has gone stale it tries once more.
EFI_STATUS exit_boot_services_with_map(EFI_HANDLE image_handle, const memory_map_request* request,
                                       void* context, exit_callback callback);

struct exit_boot_context {
  EFI_MEMORY_DESCRIPTOR* runtime_map;
  uint32_t* runtime_count;
  void* tree;
  uint32_t runtime_map_capacity;  // in bytes
};

// Fills the runtime map and describes the final map in the tree. Takes an exit_boot_context.
EFI_STATUS exit_boot_callback(const memory_map_request* request, void* context);
