/*
 * Passes formatted text and the exit request to the debug monitor, both through semihosting_call.
 */
#include "demo/semihosting.h"

#include <array>

#include "arch/cpu.h"
#include "efistub/text/format.h"
#include "runtime/address.h"

extern "C" void semihosting_call(uint32_t operation, uint32_t argument);

void print(const char* format, ...) {
  std::array<char, 1280> text;  // the longest command line, and a label
  va_list args;
  va_start(args, format);
  stub_vsnprintf(text.data(), text.size(), format, args);
  va_end(args);
  semihosting_call(SEMIHOSTING_WRITE_TEXT, address_of(text.data()));
}

void power_off(bool success) {
  semihosting_call(SEMIHOSTING_EXIT, success ? SEMIHOSTING_EXIT_SUCCESS : SEMIHOSTING_EXIT_FAILURE);
  // Reached only if the monitor returns from the exit call, as power_off must not return to its
  // caller.
  halt_processor("the debug monitor did not power off");
}
