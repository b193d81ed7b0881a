/*
 * Ends boot services with a device tree that describes the very map they ended with.
 * update_fdt_and_exit_boot reads the map once for a buffer, builds the tree, and has
 * exit_boot_services_with_map read the map again and call exit_boot_callback, which fills the
 * runtime map and the tree's placeholders. The tree's pages are allocated before that second read,
 * since an allocation changes the map and makes its key stale. Virtual addresses are set last,
 * unless efi_novamap forbids it.
 */
#include "efistub/exit_boot.h"

#include "efistub/device_tree.h"
#include "efistub/firmware/console.h"
#include "efistub/firmware/pages.h"
#include "efistub/firmware/pool.h"
#include "efistub/options.h"
#include "efistub/runtime_map.h"
#include "efistub/services/pci.h"
#include "runtime/address.h"

namespace {

// The caller hears of every failure behind the first map read as EFI_LOAD_ERROR.
EFI_STATUS load_error_if_failed(EFI_STATUS status, const char* message) {
  return log_if_failed(status == EFI_SUCCESS ? EFI_SUCCESS : EFI_LOAD_ERROR, message);
}

// There is no way back to report a failure. A virtual address of 0 tells the kernel instead.
void set_virtual_map(const memory_map_request& final_map, const exit_boot_context& context) {
  const UINTN desc_size = *final_map.desc_size;
  // The size is in bytes: 5 regions with descriptors of 48 bytes pass 240. The firmware's
  // desc_size may be larger than the struct, so sizeof would not do.
  if (runtime_services().SetVirtualAddressMap(*context.runtime_count * desc_size, desc_size,
                                              *final_map.desc_ver,
                                              context.runtime_map) == EFI_SUCCESS) {
    return;
  }
  for (EFI_MEMORY_DESCRIPTOR& region : memory_map(final_map)) {
    if (is_runtime_region(region)) {
      region.VirtualStart = 0;
    }
  }
}

}  // namespace

// May run twice for one exit, so it starts the count from 0 and overwrites the earlier results. A
// map that could outgrow the runtime buffer is an error, as no larger one can be allocated here.
EFI_STATUS exit_boot_callback(const memory_map_request* request, void* context) {
  const auto& exit = *static_cast<exit_boot_context*>(context);
  *exit.runtime_count = 0;
  if (runtime_map_size(memory_map(*request)) > exit.runtime_map_capacity) {
    return EFI_LOAD_ERROR;
  }
  build_runtime_map(*request->map, *request->map_size, *request->desc_size, exit.runtime_map,
                    exit.runtime_count);
  return record_memory_map(exit.tree, *request);
}

EFI_STATUS exit_boot_services_with_map(EFI_HANDLE image_handle, const memory_map_request* request,
                                       void* context, exit_callback callback) {
  // Done ahead of the map read, so that the key covers any change this makes to the map.
  if (efi_disable_pci_dma) {
    disable_pci_bus_mastering();
  }

  RETURN_IF_FAILED(get_memory_map(request));
  pool_buffer<EFI_MEMORY_DESCRIPTOR> final_map(*request->map);
  RETURN_IF_FAILED(callback(request, context));
  // Given up before the exit, since the pool can't be freed after it.
  final_map.release();

  const EFI_STATUS status = boot_services().ExitBootServices(image_handle, *request->key);
  // EFI_INVALID_PARAMETER stands for a stale key and earns one more try; any other status is
  // final, success included.
  if (status != EFI_INVALID_PARAMETER) {
    return status;
  }

  // The map changed under a firmware event. Allocating is no longer allowed, which is what the
  // buffer's spare room is for.
  *request->map_size = *request->buff_size;
  RETURN_IF_FAILED(boot_services().GetMemoryMap(request->map_size, *request->map, request->key,
                                                request->desc_size, request->desc_ver));
  // A step of 0 would keep a walk over the map from advancing.
  if (*request->desc_size == 0) {
    return EFI_LOAD_ERROR;
  }
  // The tree and the runtime map still describe the earlier map, so both are written again.
  RETURN_IF_FAILED(callback(request, context));
  return boot_services().ExitBootServices(image_handle, *request->key);
}

EFI_STATUS update_fdt_and_exit_boot(EFI_HANDLE image_handle, uint32_t* fdt_addr,
                                    uint64_t initrd_addr, uint64_t initrd_size, const char* cmdline,
                                    const void* given_tree, uint32_t given_size) {
  EFI_MEMORY_DESCRIPTOR* map = nullptr;
  UINTN map_size = 0;
  UINTN desc_size = 0;
  uint32_t desc_ver = 0;
  UINTN key = 0;
  UINTN buff_size = 0;
  const memory_map_request request = {&map, &map_size, &desc_size, &desc_ver, &key, &buff_size};

  // This read is only for its buffer, which will hold the runtime regions of the final map.
  RETURN_IF_FAILED(log_if_failed(get_memory_map(&request),
                                 LOG_ERROR "ERROR: Unable to retrieve UEFI memory map.\n"));
  pool_buffer<EFI_MEMORY_DESCRIPTOR> runtime_map(map);
  stub_log(LOG_INFO "Exiting boot services...\n");

  RETURN_IF_FAILED(
      load_error_if_failed(allocate_pages_below(max_fdt_size, fdt_addr, no_address_limit),
                           LOG_ERROR "ERROR: Unable to allocate memory for new device tree.\n"));
  owned_pages tree_pages(*fdt_addr, max_fdt_size);
  void* tree = pointer_at(*fdt_addr);
  RETURN_IF_FAILED(load_error_if_failed(
      build_device_tree(tree, {given_tree, given_size, cmdline, initrd_addr, initrd_size}),
      LOG_ERROR "ERROR: Unable to construct new device tree.\n"));

  uint32_t runtime_count = 0;
  // The capacity is copied now, because the next map read reports its own buffer through the same
  // variables, while runtime_map keeps the first buffer.
  exit_boot_context context = {runtime_map.get(), &runtime_count, tree, buff_size};
  RETURN_IF_FAILED(load_error_if_failed(
      exit_boot_services_with_map(image_handle, &request, &context, exit_boot_callback),
      LOG_ERROR "ERROR: Exit boot services failed.\n"));
  // The kernel still needs the tree, and no boot service is left to free either buffer.
  tree_pages.release();
  runtime_map.release();

  if (!efi_novamap) {
    set_virtual_map(request, context);
  }
  return EFI_SUCCESS;
}
