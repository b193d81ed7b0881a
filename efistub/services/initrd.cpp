#include "efistub/services/initrd.h"

#include "efistub/firmware/console.h"
#include "efistub/firmware/handles.h"
#include "efistub/firmware/pages.h"
#include "runtime/address.h"

namespace {

constexpr EFI_GUID KOVRA_EFI_INITRD_MEDIA_GUID =
    make_guid(0x5568E427, 0x68FC, 0x4F3D, 0xAC74, 0xCA555231CC68);

constexpr struct {
  EFI_DEVICE_PATH_PROTOCOL vendor =
      device_path_node(MEDIA_DEVICE_PATH, MEDIA_VENDOR_DP, sizeof(EFI_GUID));
  EFI_GUID vendor_guid = KOVRA_EFI_INITRD_MEDIA_GUID;
  EFI_DEVICE_PATH_PROTOCOL end = end_of_device_path;
} initrd_media_path;
static_assert(sizeof(initrd_media_path) == 24);

// Leaves `path` at the part that the provider's own path doesn't cover.
EFI_STATUS find_provider(const EFI_DEVICE_PATH_PROTOCOL** path,
                         EFI_LOAD_FILE2_PROTOCOL** provider) {
  EFI_HANDLE handle = nullptr;
  RETURN_IF_FAILED(boot_services().LocateDevicePath(&EFI_LOAD_FILE2_PROTOCOL_GUID, path, &handle));
  return handle_protocol(handle, EFI_LOAD_FILE2_PROTOCOL_GUID, provider);
}

}  // namespace

EFI_STATUS load_initrd_from_media_path(const EFI_LOADED_IMAGE_PROTOCOL* /*loaded_image*/,
                                       uint32_t* initrd_addr, uint32_t* initrd_size,
                                       uint32_t /*soft_limit*/, uint32_t hard_limit) {
  if (initrd_addr == nullptr || initrd_size == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  const EFI_DEVICE_PATH_PROTOCOL* path = &initrd_media_path.vendor;
  EFI_LOAD_FILE2_PROTOCOL* provider = nullptr;
  const EFI_STATUS status = find_provider(&path, &provider);
  if (status == EFI_NOT_FOUND) {
    *initrd_addr = 0;
    *initrd_size = 0;
    return EFI_SUCCESS;
  }
  RETURN_IF_FAILED(status);

  UINTN size = 0;
  if (provider->LoadFile(provider, path, false, &size, nullptr) != EFI_BUFFER_TOO_SMALL) {
    return EFI_LOAD_ERROR;
  }
  uint32_t address = 0;
  RETURN_IF_FAILED(allocate_pages_below(size, &address, hard_limit));
  owned_pages pages(address, size);
  if (provider->LoadFile(provider, path, false, &size, pointer_at(address)) != EFI_SUCCESS) {
    return EFI_LOAD_ERROR;
  }
  pages.release();

  *initrd_addr = address;
  *initrd_size = size;
  stub_log(LOG_INFO "Loaded initrd from KOVRA_EFI_INITRD_MEDIA_GUID device path\n");
  return EFI_SUCCESS;
}
