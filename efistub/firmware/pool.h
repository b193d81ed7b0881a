// Buffers from the firmware's pools.
#pragma once

#include "efistub/firmware/owned.h"
#include "efistub/firmware/system_table.h"

template <typename T>
void free_pool(T* buffer) {
  ignore_status(boot_services().FreePool(buffer));
}

template <typename T>
using pool_buffer = owned<T, free_pool<T>>;

// `size` is in bytes. On failure `buffer` stays empty.
template <typename T>
EFI_STATUS allocate_pool(EFI_MEMORY_TYPE type, uint32_t size, pool_buffer<T>& buffer) {
  void* memory = nullptr;
  RETURN_IF_FAILED(boot_services().AllocatePool(type, size, &memory));
  buffer.adopt(static_cast<T*>(memory));
  return EFI_SUCCESS;
}
