#pragma once

// Receives the progress and error texts of the decompression.
extern "C" void board_puts(const char* text);
