// Fatal errors. There is nothing to return to, so each of these stops the machine. They use
// neither the address table nor bss.
#pragma once

extern "C" {

[[noreturn]] void halt_with_error(const char* message);

[[noreturn]] void report_division_by_zero();
[[noreturn]] void report_stack_corruption();
[[noreturn]] void report_buffer_overflow(const char* routine_name);
}
