#include "efistub/services/secure_boot.h"

#include "efistub/firmware/console.h"

namespace {

constexpr EFI_GUID SHIM_LOCK_GUID = make_guid(0x605DAB50, 0xE046, 0x4300, 0xABB6, 0x3DD810DD8B23);

EFI_STATUS read_byte_variable(const char16_t* name, const EFI_GUID& vendor, uint32_t* attributes,
                              uint8_t* value) {
  UINTN size = sizeof(*value);
  return runtime_services().GetVariable(name, &vendor, attributes, &size, value);
}

// The shim boot loader sets this variable anew on each boot. A stored one could be anyone's.
bool shim_has_turned_checks_off() {
  uint32_t attributes = 0;
  uint8_t checks_off = 0;
  return read_byte_variable(u"MokSBStateRT", SHIM_LOCK_GUID, &attributes, &checks_off) ==
             EFI_SUCCESS &&
         (attributes & EFI_VARIABLE_NON_VOLATILE) == 0 && checks_off == 1;
}

}  // namespace

secure_boot_state get_secure_boot_state() {
  uint8_t secure_boot = 0;
  const EFI_STATUS status =
      read_byte_variable(u"SecureBoot", EFI_GLOBAL_VARIABLE, nullptr, &secure_boot);
  if (status == EFI_NOT_FOUND) {
    return secure_boot_state::disabled;
  }
  if (status != EFI_SUCCESS) {
    stub_log(LOG_ERROR "ERROR: Could not determine UEFI Secure Boot status.\n");
    return secure_boot_state::not_determined;
  }

  uint8_t setup_mode = 0;
  ignore_status(read_byte_variable(u"SetupMode", EFI_GLOBAL_VARIABLE, nullptr, &setup_mode));
  if (secure_boot == 0 || setup_mode == 1 || shim_has_turned_checks_off()) {
    return secure_boot_state::disabled;
  }
  stub_log(LOG_INFO "UEFI Secure Boot is enabled.\n");
  return secure_boot_state::enabled;
}
