// A UEFI application that starts "kovra.efi" from a disk, with the contents of "options" (UTF-16)
// on the same disk as its load options.
//
// QEMU's -kernel option alone gives an image no volume to read "dtb=" files from, only Latin-1
// options, and nobody to tell what it returned.
#include <array>
#include <cstring>

#include "demo/semihosting.h"
#include "efistub/firmware/handles.h"
#include "efistub/services/option_files.h"
#include "runtime/address.h"
#include "runtime/unaligned.h"

namespace {

constexpr EFI_GUID EFI_DEVICE_PATH_PROTOCOL_GUID =
    make_guid(0x09576E91, 0x6D3F, 0x11D2, 0x8E39, 0x00A0C969723B);

constexpr uint8_t name_size = sizeof(u"\\kovra.efi");

constexpr struct {
  EFI_DEVICE_PATH_PROTOCOL file = device_path_node(MEDIA_DEVICE_PATH, MEDIA_FILEPATH_DP, name_size);
  char16_t name[name_size / sizeof(char16_t)] = u"\\kovra.efi";
  EFI_DEVICE_PATH_PROTOCOL end = end_of_device_path;
} image_file_path;

using handle_buffer = std::array<EFI_HANDLE, 512>;

// The firmware starts a -kernel file before it has looked for disks.
EFI_STATUS connect_all_drivers() {
  handle_buffer handles;
  UINTN size = sizeof(handles);
  RETURN_IF_FAILED(
      boot_services().LocateHandle(AllHandles, nullptr, nullptr, &size, handles.data()));
  for (EFI_HANDLE handle : handles_in(handles.data(), size)) {
    ignore_status(boot_services().ConnectController(handle, nullptr, nullptr, true));
  }
  return EFI_SUCCESS;
}

EFI_STATUS load_image_from(EFI_HANDLE volume, EFI_HANDLE parent, EFI_HANDLE* image) {
  const uint8_t* volume_path = nullptr;
  RETURN_IF_FAILED(handle_protocol(volume, EFI_DEVICE_PATH_PROTOCOL_GUID, &volume_path));
  uint32_t length = 0;
  while (volume_path[length] != END_DEVICE_PATH_TYPE) {
    length += load_le16(volume_path + length + offsetof(EFI_DEVICE_PATH_PROTOCOL, Length));
  }
  pool_buffer<uint8_t> path;
  RETURN_IF_FAILED(allocate_pool(EfiLoaderData, length + sizeof(image_file_path), path));
  memcpy(path.get(), volume_path, length);
  memcpy(path.get() + length, &image_file_path, sizeof(image_file_path));
  return boot_services().LoadImage(
      false, parent, reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL*>(path.get()), nullptr, 0, image);
}

// Answers why the disk's file was refused, if that is what happened.
EFI_STATUS load_image(EFI_HANDLE parent, EFI_HANDLE* image) {
  handle_buffer volumes;
  UINTN size = sizeof(volumes);
  RETURN_IF_FAILED(locate_handles(EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID, &size, volumes.data()));
  for (EFI_HANDLE volume : handles_in(volumes.data(), size)) {
    if (const EFI_STATUS status = load_image_from(volume, parent, image); status != EFI_NOT_FOUND) {
      return status;
    }
  }
  return EFI_NOT_FOUND;
}

// The stub's own file loader reads the file, when the options name it.
EFI_STATUS give_options(EFI_HANDLE image) {
  EFI_LOADED_IMAGE_PROTOCOL* loaded = nullptr;
  RETURN_IF_FAILED(handle_protocol(image, EFI_LOADED_IMAGE_PROTOCOL_GUID, &loaded));
  static constexpr char16_t request[] = u"=options";
  loaded->LoadOptions = request;
  loaded->LoadOptionsSize = sizeof(request);
  uint32_t address = 0;
  RETURN_IF_FAILED(load_option_files(loaded, request, sizeof(char16_t), UINT32_MAX, UINT32_MAX,
                                     &address, &loaded->LoadOptionsSize));
  loaded->LoadOptions = pointer_at(address);
  return EFI_SUCCESS;
}

EFI_STATUS prepare_image(EFI_HANDLE parent, EFI_HANDLE* image) {
  RETURN_IF_FAILED(connect_all_drivers());
  RETURN_IF_FAILED(load_image(parent, image));
  return give_options(*image);
}

}  // namespace

extern "C" [[noreturn]] void application_entry(EFI_HANDLE self, EFI_SYSTEM_TABLE* firmware) {
  system_table = firmware;
  EFI_HANDLE image = nullptr;
  if (const EFI_STATUS status = prepare_image(self, &image); status != EFI_SUCCESS) {
    print("The firmware did not load the image: status 0x%08x\n", status);
  } else {
    print("The image returned to the firmware: status 0x%08x\n",
          boot_services().StartImage(image, nullptr, nullptr));
  }
  power_off(false);
}
