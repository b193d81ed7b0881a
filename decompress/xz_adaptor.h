#pragma once

#include <cstdint>

#include "decompress/address_table.h"

// Decodes the XZ stream at the start of `input` into `output`, writing at most `output_size`
// bytes. Returns 0, or hands `on_error` a message and returns -1.
int run_xz_decoder(const uint8_t* input, uint32_t input_size, uint8_t* output, uint32_t output_size,
                   error_callback on_error);
