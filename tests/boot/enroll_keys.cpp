// A UEFI application that turns secure boot on, with the signed key lists that its load options
// name: "db=FILE PK=FILE".
#include "demo/semihosting.h"
#include "efistub/firmware/handles.h"
#include "efistub/services/option_files.h"
#include "runtime/address.h"

namespace {

constexpr EFI_GUID EFI_IMAGE_SECURITY_DATABASE_GUID =
    make_guid(0xD719B2CB, 0x3D3A, 0x4596, 0xA3BC, 0xDAD00E67656F);

// Non-volatile, for boot and run time, and authenticated with a time stamp.
constexpr uint32_t key_list_attributes = 0x27;

EFI_STATUS enroll(EFI_HANDLE self, const char16_t* name, const EFI_GUID& vendor) {
  EFI_LOADED_IMAGE_PROTOCOL* loaded = nullptr;
  RETURN_IF_FAILED(handle_protocol(self, EFI_LOADED_IMAGE_PROTOCOL_GUID, &loaded));
  const char16_t option[] = {name[0], name[1], '='};
  uint32_t address = 0;
  uint32_t size = 0;
  RETURN_IF_FAILED(
      load_option_files(loaded, option, sizeof(option), UINT32_MAX, UINT32_MAX, &address, &size));
  return runtime_services().SetVariable(name, &vendor, key_list_attributes, size,
                                        pointer_at(address));
}

}  // namespace

extern "C" [[noreturn]] void application_entry(EFI_HANDLE self, EFI_SYSTEM_TABLE* firmware) {
  system_table = firmware;
  // The platform key goes last, since it ends setup mode.
  power_off(enroll(self, u"db", EFI_IMAGE_SECURITY_DATABASE_GUID) == EFI_SUCCESS &&
            enroll(self, u"PK", EFI_GLOBAL_VARIABLE) == EFI_SUCCESS);
}
