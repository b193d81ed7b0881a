// Choosing among the modes of one graphics output.
#pragma once

#include "efistub/uefi/protocols.h"

using mode_info = EFI_GRAPHICS_OUTPUT_MODE_INFORMATION;

// Whether the mode has a framebuffer that the kernel can draw in.
inline bool is_usable(const mode_info& mode) { return mode.PixelFormat <= PixelBitMask; }

// The lowest set bit of `mask`, and the number of bits from there to the highest; 0 and 0 for none.
void mask_shift_and_size(uint32_t mask, uint8_t* position, uint8_t* size);

uint8_t pixel_depth_from_masks(EFI_GRAPHICS_PIXEL_FORMAT format, EFI_PIXEL_BITMASK masks);

// The number of the mode that graphics_request asks for. A request that can't be met is reported
// and gives the current mode, as does a request to list the modes.
uint32_t choose_graphics_mode(EFI_GRAPHICS_OUTPUT_PROTOCOL* output);
