// The firmware's text console. Printing allocates nothing, so it works when the pools are empty.
#pragma once

#include "efistub/firmware/system_table.h"

// A format may open with a message_level_prefix. Its message is shown, behind "EFI stub: ", only
// when the digit is below efi_loglevel.
#define LOG_ERROR "\0013"
#define LOG_WARNING "\0014"
#define LOG_INFO "\0016"
#define LOG_DEBUG "\0017"

constexpr int32_t loglevel_quiet = 4;
constexpr int32_t loglevel_default = 7;
constexpr int32_t loglevel_debug = 10;

extern int32_t efi_loglevel;

// Formats as stub_snprintf does, and prints. Returns the message's length, 0 if its level hid it,
// or -1 if it was cut at 255 bytes.
int stub_log(const char* format, ...);

// Logs `message` unless `status` is success, and passes `status` on.
inline EFI_STATUS log_if_failed(EFI_STATUS status, const char* message) {
  if (status != EFI_SUCCESS) {
    stub_log(message);
  }
  return status;
}

// Prints UTF-8 text, with a carriage return ahead of each line feed. A byte that is not valid
// UTF-8 is shown as ISO 8859-1.
void console_puts(const char* text);

// Answers EFI_UNSUPPORTED when there is no console.
EFI_STATUS console_output_utf16(const char16_t* text);

// Answers success and a key, EFI_TIMEOUT, or why no key can be read.
EFI_STATUS wait_for_key_or_timeout(uint32_t microseconds, EFI_INPUT_KEY* key);
