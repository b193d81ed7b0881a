#include "efistub/firmware/console.h"

#include <array>
#include <cstdarg>

#include "efistub/firmware/owned.h"
#include "efistub/text/format.h"
#include "efistub/text/unicode.h"

int32_t efi_loglevel = loglevel_default;

namespace {

constexpr char level_marker = '\001';
constexpr char continuation_level = 'c';

void close_event(EFI_EVENT event) { ignore_status(boot_services().CloseEvent(event)); }

}  // namespace

int stub_log(const char* format, ...) {
  const bool is_marked = format[0] == level_marker;
  if (is_marked && format[1] >= '0' && format[1] <= '7') {
    if (efi_loglevel <= format[1] - '0') {
      return 0;
    }
    console_puts("EFI stub: ");
    format += 2;
  } else if (efi_loglevel < 0) {
    return 0;
  } else if (is_marked && format[1] == continuation_level) {
    format += 2;
  }

  std::array<char, 256> message;
  va_list args;
  va_start(args, format);
  const int length = stub_vsnprintf(message.data(), message.size(), format, args);
  va_end(args);

  console_puts(message.data());
  if (static_cast<uint32_t>(length) >= message.size()) {
    console_puts("[Message truncated]\n");
    return -1;
  }
  return length;
}

void console_puts(const char* text) {
  constexpr uint32_t write_above = 125;  // a character adds two units at most
  std::array<char16_t, 130> units;
  uint32_t count = 0;
  while (*text != '\0') {
    const char32_t character = take_utf8_character(text);
    if (character == '\n') {
      units[count++] = '\r';
    }
    if (character < first_paired_code_point) {
      units[count++] = static_cast<char16_t>(character);
    } else {
      units[count++] = high_surrogate_of(character);
      units[count++] = low_surrogate_of(character);
    }
    if (count > write_above || *text == '\0') {
      units[count] = 0;
      ignore_status(console_output_utf16(units.data()));
      count = 0;
    }
  }
}

EFI_STATUS console_output_utf16(const char16_t* text) {
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* output = system_table->ConOut;
  return output != nullptr ? output->OutputString(output, text) : EFI_UNSUPPORTED;
}

EFI_STATUS wait_for_key_or_timeout(uint32_t microseconds, EFI_INPUT_KEY* key) {
  EFI_SIMPLE_TEXT_INPUT_PROTOCOL* input = system_table->ConIn;
  if (input == nullptr) {
    return EFI_UNSUPPORTED;
  }
  std::array<EFI_EVENT, 2> events = {input->WaitForKey, nullptr};
  RETURN_IF_FAILED(boot_services().CreateEvent(EVT_TIMER, 0, nullptr, nullptr, &events[1]));
  const owned<void, close_event> timer(events[1]);

  constexpr uint64_t ticks_per_microsecond = 10;
  RETURN_IF_FAILED(
      boot_services().SetTimer(timer.get(), TimerRelative, microseconds * ticks_per_microsecond));
  UINTN signalled = 0;
  RETURN_IF_FAILED(boot_services().WaitForEvent(events.size(), events.data(), &signalled));
  return signalled == 0 ? input->ReadKeyStroke(input, key) : EFI_TIMEOUT;
}
