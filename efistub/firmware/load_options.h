// The image's load options: UTF-16 text that need not be terminated.
#pragma once

#include "efistub/uefi/protocols.h"

constexpr uint32_t longest_command_line = 1023;  // bytes, without the NUL

// Returns the options up to a NUL or a line feed as UTF-8 in a pool buffer, and stores that
// buffer's size; returns null when there is no memory. A text that is too long is cut at a blank
// outside double quotes.
char* convert_load_options(const EFI_LOADED_IMAGE_PROTOCOL* loaded_image, uint32_t* size);

// A hook that may replace the options (`size` in bytes) before they are searched for file names.
// It leaves them as they are.
void adjust_load_options(const char16_t** options, uint32_t* size);
