#include "efistub/options.h"

#include <cstring>

#include "efistub/firmware/console.h"
#include "efistub/firmware/load_options.h"
#include "efistub/firmware/pool.h"
#include "efistub/services/graphics_request.h"
#include "efistub/text/char_classes.h"
#include "efistub/text/parameters.h"

bool efi_nokaslr = true;
bool efi_nochunk = false;
bool efi_noinitrd = false;
bool efi_novamap = false;
bool efi_disable_pci_dma = false;
bool efi_cleared_flag = false;

namespace {

bool equals(const char* left, const char* right) { return strcmp(left, right) == 0; }

void apply_efi_items(const char* list) {
  efi_nochunk = option_in_list(list, "nochunk");
  efi_novamap = option_in_list(list, "novamap");
  efi_cleared_flag = false;
  if (option_in_list(list, "disable_early_pci_dma")) {
    efi_disable_pci_dma = true;
  }
  if (option_in_list(list, "no_disable_early_pci_dma")) {
    efi_disable_pci_dma = false;
  }
  if (option_in_list(list, "debug")) {
    efi_loglevel = loglevel_debug;
  }
}

void apply_parameter(const char* name, const char* value) {
  if (equals(name, "nokaslr")) {
    efi_nokaslr = true;
  } else if (equals(name, "quiet")) {
    efi_loglevel = loglevel_quiet;
  } else if (equals(name, "noinitrd")) {
    efi_noinitrd = true;
  } else if (equals(name, "efi") && value != nullptr) {
    apply_efi_items(value);
  } else if (equals(name, "video") && value != nullptr && take_prefix(value, "efifb:")) {
    parse_efifb_option(value);
  }
}

}  // namespace

bool efi_cleared_flag_is_clear() { return !efi_cleared_flag; }

EFI_STATUS parse_stub_options(const char* cmdline) {
  if (cmdline == nullptr) {
    return EFI_SUCCESS;
  }
  const auto length = static_cast<uint32_t>(strnlen(cmdline, longest_command_line));
  pool_buffer<char> copy;
  RETURN_IF_FAILED(allocate_pool(EfiLoaderData, length + 1, copy));
  memcpy(copy.get(), cmdline, length);
  copy.get()[length] = '\0';

  for (char* rest = skip_whitespace(copy.get()); *rest != '\0';) {
    const char* name = nullptr;
    const char* value = nullptr;
    rest = split_next_param(rest, &name, &value);
    if (value == nullptr && equals(name, "--")) {
      break;
    }
    apply_parameter(name, value);
  }
  return EFI_SUCCESS;
}
