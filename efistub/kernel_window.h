#pragma once

#include "efistub/uefi/types.h"

// Reserves the 32 MiB in which the start-up builds its section map and unpacks the kernel.
// `kernel_image_size` counts the bytes held at `kernel_dest` besides that window, which are none.
// Answers EFI_OUT_OF_RESOURCES for a kernel that the window can't hold. The results are written
// only on success.
EFI_STATUS place_kernel_image(uint32_t* kernel_dest, uint32_t* kernel_image_size,
                              uint32_t* reserve_addr, uint32_t* reserve_size);
