#include "efistub/firmware/load_options.h"

#include "efistub/firmware/console.h"
#include "efistub/firmware/pool.h"
#include "efistub/text/char_classes.h"
#include "efistub/text/format.h"
#include "efistub/text/unicode.h"

namespace {

// The command line's length in UTF-8.
uint32_t measure_command_line(const char16_t* text, const char16_t* end) {
  uint32_t length = 0;
  uint32_t last_cut_point = 0;
  bool in_quotes = false;
  while (text != end && *text != 0 && *text != '\n' &&
         !(is_high_surrogate(*text) && text + 1 == end)) {
    const char32_t character = take_utf16_character(text);
    const uint32_t added = utf8_length(character);
    if (character == '"') {
      in_quotes = !in_quotes;
    } else if (!in_quotes && added == 1 && is_blank(static_cast<char>(character))) {
      last_cut_point = length;
    }
    length += added;
    if (length > longest_command_line) {
      stub_log(LOG_ERROR "ERROR: Command line is too long: truncated to %d bytes\n",
               last_cut_point);
      return last_cut_point;
    }
  }
  return length;
}

}  // namespace

char* convert_load_options(const EFI_LOADED_IMAGE_PROTOCOL* loaded_image, uint32_t* size) {
  const auto* text = static_cast<const char16_t*>(loaded_image->LoadOptions);
  const uint32_t length =
      text == nullptr
          ? 0
          : measure_command_line(text, text + loaded_image->LoadOptionsSize / sizeof(char16_t));

  pool_buffer<char> cmdline;
  if (allocate_pool(EfiLoaderData, length + 1, cmdline) != EFI_SUCCESS) {
    return nullptr;
  }
  stub_snprintf(cmdline.get(), length + 1, "%.*ls", length, text);
  *size = length + 1;
  return cmdline.release();
}

void adjust_load_options(const char16_t** /*options*/, uint32_t* /*size*/) {}
