#include "decompress/halt.h"

#include "arch/cpu.h"
#include "decompress/board_output.h"

void halt_with_error(const char* message) {
  board_puts("\n\n");
  board_puts(message);
  board_puts("\n\n -- System halted");
  halt_processor(message);
}

void report_division_by_zero() { halt_with_error("Attempting division by 0!"); }

void report_stack_corruption() { halt_with_error("stack-protector: Kernel stack is corrupted\n"); }

void report_buffer_overflow(const char* /*routine_name*/) {
  halt_with_error("detected buffer overflow");
}
