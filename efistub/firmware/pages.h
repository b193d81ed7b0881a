// Whole pages of loader data below 4 GiB. Sizes are in bytes, and are rounded up to pages.
#pragma once

#include "efistub/firmware/system_table.h"

constexpr uint32_t no_address_limit = 0xFFFFFFFF;

// Anything larger can't be rounded up in 32 bits, and is refused with EFI_OUT_OF_RESOURCES.
constexpr uint32_t largest_allocation = 0 - EFI_PAGE_SIZE;

// Takes pages whose last byte is at or below `highest`.
EFI_STATUS allocate_pages_below(uint32_t size, uint32_t* address, uint32_t highest);

// Takes pages at or above `lowest` in the first free region of the memory map that can hold them,
// or answers EFI_NOT_FOUND. `alignment` is a power of two.
EFI_STATUS alloc_first_fit_above(uint32_t size, uint32_t alignment, uint32_t* address,
                                 uint32_t lowest);

// Does nothing for a size of 0.
void free_pages_by_size(uint32_t size, uint32_t address);

// Copies an image into new pages, at `preferred` or else at the first fit, and points
// `image_address` at the copy. The original stays allocated.
EFI_STATUS relocate_image_copy(uint32_t* image_address, uint32_t image_size, uint32_t alloc_size,
                               uint32_t preferred, uint32_t alignment, uint32_t lowest);

// Pages that are given back at the end of the scope. Empty while `size` is 0.
struct owned_pages {
  uint32_t address = 0;
  uint32_t size = 0;

  owned_pages() = default;
  owned_pages(uint32_t first_byte, uint32_t bytes) : address(first_byte), size(bytes) {}
  owned_pages(const owned_pages&) = delete;
  owned_pages& operator=(const owned_pages&) = delete;
  ~owned_pages() { free_pages_by_size(size, address); }

  // Ends the ownership and keeps the pages.
  void release() { size = 0; }
};
