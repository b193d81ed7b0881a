#pragma once

#include "efistub/uefi/protocols.h"

// Has whoever offers an initrd on the agreed device path load it into pages at or below
// `hard_limit`, which become the caller's. When nobody does, the result is success with address and
// size 0. A failure leaves both unwritten. `loaded_image` and `soft_limit` play no part.
EFI_STATUS load_initrd_from_media_path(const EFI_LOADED_IMAGE_PROTOCOL* loaded_image,
                                       uint32_t* initrd_addr, uint32_t* initrd_size,
                                       uint32_t soft_limit, uint32_t hard_limit);
