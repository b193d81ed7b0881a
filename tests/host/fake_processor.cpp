#include "tests/host/fake_processor.h"

#include "arch/cpu.h"
#include "decompress/board_output.h"

extern "C" {

extern const uint8_t payload_start[] = {0};
extern const uint8_t payload_end[] = {0};

void board_puts(const char* text) { processor.board_output += text; }

void halt_processor(const char* message) { throw halted{message}; }
}
