#include "efistub/kernel_window.h"

#include "boot/kernel_size.h"
#include "boot/layout.h"
#include "efistub/firmware/console.h"
#include "efistub/firmware/pages.h"
#include "runtime/address.h"

namespace {

constexpr uint32_t base_alignment = 0x200000;

static_assert(UEFI_WINDOW_OFFSET <= KERNEL_OFFSET - SECTION_MAP_SIZE,
              "the section map must lie in the window");

}  // namespace

EFI_STATUS place_kernel_image(uint32_t* kernel_dest, uint32_t* kernel_image_size,
                              uint32_t* reserve_addr, uint32_t* reserve_size) {
  if (kernel_memory_size() > UEFI_KERNEL_ROOM) {
    return EFI_OUT_OF_RESOURCES;
  }

  // Enough to hold an aligned window wherever it starts.
  constexpr uint32_t taken_size = UEFI_WINDOW_SIZE + base_alignment;
  uint32_t taken = 0;
  RETURN_IF_FAILED(log_if_failed(alloc_first_fit_above(taken_size, EFI_PAGE_SIZE, &taken, 0),
                                 LOG_ERROR
                                 "ERROR: Unable to allocate memory for uncompressed kernel.\n"));

  uint32_t kernel_base = align_down(taken, base_alignment);
  if (taken > kernel_base + UEFI_WINDOW_OFFSET) {
    kernel_base += base_alignment;
    stub_log(LOG_INFO "Free memory starts at 0x%lx, setting kernel_base to 0x%lx\n", taken,
             kernel_base);
  }

  const uint32_t window = kernel_base + UEFI_WINDOW_OFFSET;
  const uint32_t head_size = window - taken;
  free_pages_by_size(head_size, taken);
  free_pages_by_size(taken_size - head_size - UEFI_WINDOW_SIZE, window + UEFI_WINDOW_SIZE);

  *reserve_addr = window;
  *reserve_size = UEFI_WINDOW_SIZE;
  *kernel_dest = kernel_base + KERNEL_OFFSET;
  *kernel_image_size = 0;
  stub_log(LOG_DEBUG "DEBUG: image addr == 0x%lx, reserve_addr == 0x%lx\n", *kernel_dest, window);
  return EFI_SUCCESS;
}
