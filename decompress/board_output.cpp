#include "decompress/board_output.h"

// The image knows no device, so the text goes nowhere. A board's serial port would be driven here.
void board_puts(const char* /*text*/) {}
