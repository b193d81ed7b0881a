/*
 * Carries the boot from the firmware's call to the jump into the kernel. stub_entry takes the
 * steps in order: processor check, command line, screen, kernel memory, device tree, initrd,
 * tables for the kernel, exit from boot services. What they allocate is held by owners local to
 * stub_entry, which the helpers fill by reference or return a pointer for. The boot goes on
 * without a screen, an initrd or a random seed, while a failure in a step that it depends on is
 * returned to the firmware.
 */
#include "efistub/entry.h"

#include <libfdt.h>

#include <algorithm>
#include <cstring>

#include "boot/handoff.h"
#include "efistub/cpu_state.h"
#include "efistub/device_tree.h"
#include "efistub/exit_boot.h"
#include "efistub/firmware/console.h"
#include "efistub/firmware/handles.h"
#include "efistub/firmware/load_options.h"
#include "efistub/firmware/pages.h"
#include "efistub/kernel_window.h"
#include "efistub/memreserve.h"
#include "efistub/options.h"
#include "efistub/runtime_map.h"
#include "efistub/screen_info.h"
#include "efistub/services/graphics.h"
#include "efistub/services/initrd.h"
#include "efistub/services/option_files.h"
#include "efistub/services/random_seed.h"
#include "efistub/services/secure_boot.h"
#include "efistub/services/tpm_event_log.h"
#include "runtime/address.h"

namespace {

using owned_screen_info = owned<screen_info_record, free_screen_info>;

EFI_STATUS get_loaded_image(EFI_HANDLE image_handle, EFI_LOADED_IMAGE_PROTOCOL** loaded_image) {
  return log_if_failed(handle_protocol(image_handle, EFI_LOADED_IMAGE_PROTOCOL_GUID, loaded_image),
                       LOG_ERROR "ERROR: Failed to get loaded image protocol\n");
}

EFI_STATUS read_command_line(const EFI_LOADED_IMAGE_PROTOCOL* loaded_image,
                             pool_buffer<char>& cmdline) {
  uint32_t cmdline_size = 0;
  cmdline.adopt(convert_load_options(loaded_image, &cmdline_size));
  return log_if_failed(cmdline.get() != nullptr ? EFI_SUCCESS : EFI_OUT_OF_RESOURCES,
                       LOG_ERROR "ERROR: getting command line via LOADED_IMAGE_PROTOCOL\n");
}

EFI_STATUS apply_options(const char* cmdline) {
  return log_if_failed(parse_stub_options(cmdline), LOG_ERROR "ERROR: Failed to parse options\n");
}

// Returns the filled record, or null when there is no screen to describe.
screen_info_record* set_up_screen() {
  const EFI_GUID& graphics = EFI_GRAPHICS_OUTPUT_PROTOCOL_GUID;
  UINTN list_size = 0;
  // With no buffer and a size of 0, EFI_BUFFER_TOO_SMALL is the good answer: there is at least one
  // handle, and list_size now holds the bytes needed.
  if (locate_handles(graphics, &list_size, nullptr) != EFI_BUFFER_TOO_SMALL) {
    return nullptr;
  }
  owned_screen_info record(alloc_screen_info());
  if (record.get() == nullptr ||
      setup_graphics_output(record.get(), &graphics, list_size) != EFI_SUCCESS) {
    return nullptr;
  }
  return record.release();
}

EFI_STATUS reserve_kernel_window(owned_pages& kernel, owned_pages& window) {
  return log_if_failed(
      place_kernel_image(&kernel.address, &kernel.size, &window.address, &window.size),
      LOG_ERROR "ERROR: Failed to relocate kernel\n");
}

// A tree from a file is not signed, so it is taken only when secure boot is known to be off.
EFI_STATUS load_tree_files(const EFI_LOADED_IMAGE_PROTOCOL* loaded_image, const char* cmdline,
                           owned_pages& files) {
  if (get_secure_boot_state() != secure_boot_state::disabled) {
    if (strstr(cmdline, "dtb=") != nullptr) {
      stub_log(LOG_ERROR "ERROR: Ignoring DTB from command line.\n");
    }
    return EFI_SUCCESS;
  }
  // Spelled out by letter, the array has no final zero: sizeof(option) is 8 bytes, where u"dtb="
  // would take 10.
  static constexpr char16_t option[] = {'d', 't', 'b', '='};
  return log_if_failed(load_option_files(loaded_image, option, sizeof(option), no_address_limit,
                                         no_address_limit, &files.address, &files.size),
                       LOG_ERROR "ERROR: Failed to load device tree!\n");
}

// Returns the tree to start from, null for an empty one.
const void* choose_tree(const owned_pages& files, uint32_t* size) {
  // A file named on the command line wins over the firmware's tree. With neither, *size keeps the
  // caller's 0.
  if (files.address != 0) {
    stub_log(LOG_INFO "Using DTB from command line\n");
    *size = files.size;
    return pointer_at(files.address);
  }
  const void* tree = find_firmware_fdt(size);
  stub_log(tree != nullptr ? LOG_INFO "Using DTB from configuration table\n"
                           : LOG_INFO "Generating empty DTB\n");
  return tree;
}

void load_initrd(const EFI_LOADED_IMAGE_PROTOCOL* loaded_image, uint32_t kernel_dest,
                 owned_pages& initrd) {
  if (efi_noinitrd) {
    return;
  }
  constexpr uint32_t base_alignment = 0x400000;
  constexpr uint64_t kernel_reach = 0x20000000;
  // A kernel at 0x40008000 gives 0x40000000 + 0x20000000 = 0x60000000. The sum is made in 64 bits,
  // so a kernel near the top of memory can't wrap it to a low address before the cap applies.
  const auto highest = static_cast<uint32_t>(
      std::min<uint64_t>(align_down(kernel_dest, base_alignment) + kernel_reach, no_address_limit));
  if (load_initrd_from_media_path(loaded_image, &initrd.address, &initrd.size, no_address_limit,
                                  highest) != EFI_SUCCESS) {
    stub_log(LOG_ERROR "ERROR: Failed to load initrd!\n");
  }
}

}  // namespace

// A failure returns, and the owners give back what they hold, the newest first. Success never
// leaves this scope, so all of it stays allocated for the kernel.
EFI_STATUS stub_entry(EFI_HANDLE image_handle, EFI_SYSTEM_TABLE* firmware) {
  system_table = firmware;
  // Checked before any service is called through the table.
  if (system_table->Hdr.Signature != EFI_SYSTEM_TABLE_SIGNATURE) {
    return EFI_INVALID_PARAMETER;
  }
  RETURN_IF_FAILED(record_entry_cpu_state());

  EFI_LOADED_IMAGE_PROTOCOL* loaded_image = nullptr;
  RETURN_IF_FAILED(get_loaded_image(image_handle, &loaded_image));
  pool_buffer<char> cmdline;
  RETURN_IF_FAILED(read_command_line(loaded_image, cmdline));
  RETURN_IF_FAILED(apply_options(cmdline.get()));
  stub_log(LOG_INFO "Booting Kovra Kernel...\n");

  const owned_screen_info screen(set_up_screen());

  // `window` is declared first, so on a failure `kernel` is given back before it.
  owned_pages window;
  owned_pages kernel;
  RETURN_IF_FAILED(reserve_kernel_window(kernel, window));
  const uint32_t kernel_dest = kernel.address;

  retrieve_tpm_event_log();

  // given_tree may point into these pages, so they have to live until update_fdt_and_exit_boot has
  // copied the tree.
  owned_pages tree_files;
  RETURN_IF_FAILED(load_tree_files(loaded_image, cmdline.get(), tree_files));
  uint32_t fdt_size = 0;
  const void* given_tree = choose_tree(tree_files, &fdt_size);

  owned_pages initrd;
  load_initrd(loaded_image, kernel_dest, initrd);

  // A missing seed doesn't stop the boot. Tables can be installed only while boot services last,
  // so this work comes before the exit.
  ignore_status(install_rng_seed());
  apply_firmware_properties();
  install_memreserve_table();

  uint32_t fdt_addr = 0;
  RETURN_IF_FAILED(
      log_if_failed(update_fdt_and_exit_boot(image_handle, &fdt_addr, initrd.address, initrd.size,
                                             cmdline.get(), given_tree, fdt_size),
                    LOG_ERROR "ERROR: Failed to update FDT and exit boot services\n"));

  // Boot services are gone from here on, so nothing below may return to the firmware, allocate or
  // use its console.
  record_exit_cpu_state();
  // The size comes from the finished tree's header, so it is the packed one and not max_fdt_size.
  enter_from_efi_stub(kernel_dest, fdt_addr, fdt_totalsize(pointer_at(fdt_addr)));
}
