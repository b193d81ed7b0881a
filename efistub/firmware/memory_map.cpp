#include "efistub/firmware/memory_map.h"

#include "efistub/firmware/pool.h"

EFI_STATUS get_memory_map(const memory_map_request* request) {
  constexpr UINTN first_guess = 32;
  constexpr UINTN spare_descriptors = 8;
  UINTN& map_size = *request->map_size;
  UINTN& desc_size = *request->desc_size;
  UINTN& buff_size = *request->buff_size;

  desc_size = sizeof(EFI_MEMORY_DESCRIPTOR);
  for (map_size = first_guess * desc_size;; map_size += spare_descriptors * desc_size) {
    buff_size = map_size;
    pool_buffer<EFI_MEMORY_DESCRIPTOR> buffer;
    RETURN_IF_FAILED(allocate_pool(EfiLoaderData, buff_size, buffer));

    desc_size = 0;
    UINTN key = 0;
    uint32_t version = 0;
    const EFI_STATUS status =
        boot_services().GetMemoryMap(&map_size, buffer.get(), &key, &desc_size, &version);
    if (status == EFI_BUFFER_TOO_SMALL ||
        (desc_size != 0 && (buff_size - map_size) / desc_size < spare_descriptors)) {
      continue;
    }
    RETURN_IF_FAILED(status);
    if (desc_size == 0) {
      return EFI_LOAD_ERROR;  // such a map can't be walked
    }

    if (request->key != nullptr) {
      *request->key = key;
    }
    if (request->desc_ver != nullptr) {
      *request->desc_ver = version;
    }
    *request->map = buffer.release();
    return EFI_SUCCESS;
  }
}
