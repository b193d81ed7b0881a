#include "efistub/firmware/pages.h"

#include <algorithm>
#include <cstring>

#include "efistub/firmware/console.h"
#include "efistub/firmware/memory_map.h"
#include "efistub/firmware/pool.h"
#include "runtime/address.h"

namespace {

constexpr uint64_t address_space_end = uint64_t{1} << 32;

uint32_t pages_for(uint32_t size) { return align_up(size, EFI_PAGE_SIZE) / EFI_PAGE_SIZE; }

// `place` is the address, or the limit, as `type` says.
EFI_STATUS allocate_pages(EFI_ALLOCATE_TYPE type, uint32_t size, uint32_t place,
                          uint32_t* address) {
  if (size > largest_allocation) {
    return EFI_OUT_OF_RESOURCES;
  }
  EFI_PHYSICAL_ADDRESS memory = place;
  RETURN_IF_FAILED(boot_services().AllocatePages(type, EfiLoaderData, pages_for(size), &memory));
  *address = static_cast<uint32_t>(memory);
  return EFI_SUCCESS;
}

}  // namespace

EFI_STATUS allocate_pages_below(uint32_t size, uint32_t* address, uint32_t highest) {
  const uint32_t end_of_last_whole_page = align_down(highest + 1, EFI_PAGE_SIZE) - 1;
  return allocate_pages(AllocateMaxAddress, size, end_of_last_whole_page, address);
}

EFI_STATUS alloc_first_fit_above(uint32_t size, uint32_t alignment, uint32_t* address,
                                 uint32_t lowest) {
  if (size > largest_allocation) {
    return EFI_OUT_OF_RESOURCES;
  }
  EFI_MEMORY_DESCRIPTOR* map = nullptr;
  UINTN map_size = 0;
  UINTN desc_size = 0;
  UINTN buff_size = 0;
  const memory_map_request request = {&map, &map_size, &desc_size, nullptr, nullptr, &buff_size};
  RETURN_IF_FAILED(get_memory_map(&request));
  const pool_buffer<EFI_MEMORY_DESCRIPTOR> map_buffer(map);

  for (const EFI_MEMORY_DESCRIPTOR& region : memory_map(request)) {
    if (region.Type != EfiConventionalMemory || region.NumberOfPages < pages_for(size) ||
        region.PhysicalStart >= address_space_end) {
      continue;
    }
    const uint64_t start = align_up(std::max<uint64_t>(region.PhysicalStart, lowest),
                                    std::max(alignment, EFI_PAGE_SIZE));
    const uint64_t end = start + align_up(size, EFI_PAGE_SIZE);
    if (end <= std::min(region.PhysicalStart + size_of_region(region), address_space_end) &&
        allocate_pages(AllocateAddress, size, static_cast<uint32_t>(start), address) ==
            EFI_SUCCESS) {
      return EFI_SUCCESS;
    }
  }
  return EFI_NOT_FOUND;
}

void free_pages_by_size(uint32_t size, uint32_t address) {
  if (size != 0) {
    ignore_status(boot_services().FreePages(address, pages_for(size)));
  }
}

EFI_STATUS relocate_image_copy(uint32_t* image_address, uint32_t image_size, uint32_t alloc_size,
                               uint32_t preferred, uint32_t alignment, uint32_t lowest) {
  if (image_address == nullptr || image_size == 0 || image_size > alloc_size) {
    return EFI_INVALID_PARAMETER;
  }
  uint32_t copy = 0;
  if (allocate_pages(AllocateAddress, alloc_size, preferred, &copy) != EFI_SUCCESS) {
    RETURN_IF_FAILED(log_if_failed(alloc_first_fit_above(alloc_size, alignment, &copy, lowest),
                                   LOG_ERROR
                                   "ERROR: Failed to allocate usable memory for kernel.\n"));
  }
  memcpy(pointer_at(copy), pointer_at(*image_address), image_size);
  *image_address = copy;
  return EFI_SUCCESS;
}
