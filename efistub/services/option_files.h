#pragma once

#include "efistub/uefi/protocols.h"

// Loads every file that `option` (UTF-16 with its "=", not terminated) names in the load options,
// from the image's own volume and back to back into one block of pages. The block lies below
// `soft_limit` if there is room, else below `hard_limit`. On success it is the caller's; address
// and size are 0 when there was nothing to load.
EFI_STATUS load_option_files(const EFI_LOADED_IMAGE_PROTOCOL* loaded_image, const char16_t* option,
                             int32_t option_bytes, uint32_t soft_limit, uint32_t hard_limit,
                             uint32_t* address, uint32_t* size);
