// A console and a power switch that every QEMU machine has, also one without devices.
#pragma once

// Formats as stub_snprintf does.
void print(const char* format, ...);

// Ends the emulator, with the exit status 0 for success.
[[noreturn]] void power_off(bool success);
