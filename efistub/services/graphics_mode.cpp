#include "efistub/services/graphics_mode.h"

#include <optional>

#include "efistub/firmware/console.h"
#include "efistub/firmware/pool.h"
#include "efistub/services/graphics_request.h"

namespace {

uint8_t depth_of(const mode_info& mode) {
  return pixel_depth_from_masks(mode.PixelFormat, mode.PixelInformation);
}

std::optional<mode_info> query_mode(EFI_GRAPHICS_OUTPUT_PROTOCOL* output, uint32_t number) {
  UINTN size = 0;
  mode_info* info = nullptr;
  if (output->QueryMode(output, number, &size, &info) != EFI_SUCCESS) {
    return std::nullopt;
  }
  const pool_buffer<mode_info> buffer(info);
  return *info;
}

// A mode that is usable and is not the current one.
std::optional<mode_info> query_alternative(EFI_GRAPHICS_OUTPUT_PROTOCOL* output, uint32_t number) {
  if (number == output->Mode->Mode) {
    return std::nullopt;
  }
  const std::optional<mode_info> mode = query_mode(output, number);
  return mode && is_usable(*mode) ? mode : std::nullopt;
}

uint32_t keep_current_mode(EFI_GRAPHICS_OUTPUT_PROTOCOL* output, const char* reason) {
  stub_log(reason);
  return output->Mode->Mode;
}

uint32_t choose_by_number(EFI_GRAPHICS_OUTPUT_PROTOCOL* output, uint32_t number) {
  if (number == output->Mode->Mode) {
    return number;
  }
  if (number >= output->Mode->MaxMode) {
    return keep_current_mode(output, LOG_ERROR "ERROR: Requested mode is invalid\n");
  }
  const std::optional<mode_info> mode = query_mode(output, number);
  if (!mode) {
    return keep_current_mode(output, LOG_ERROR "ERROR: Couldn't get mode information\n");
  }
  if (!is_usable(*mode)) {
    return keep_current_mode(output, LOG_ERROR "ERROR: Invalid PixelFormat\n");
  }
  return number;
}

bool has_requested_resolution(const mode_info& mode) {
  const graphics_request_record& wanted = graphics_request;
  return mode.HorizontalResolution == wanted.mode_or_width &&
         mode.VerticalResolution == wanted.height &&
         (wanted.pixel_format < 0 || mode.PixelFormat == wanted.pixel_format) &&
         (wanted.depth == any_depth || depth_of(mode) == wanted.depth);
}

uint32_t choose_by_resolution(EFI_GRAPHICS_OUTPUT_PROTOCOL* output) {
  if (has_requested_resolution(*output->Mode->Info)) {
    return output->Mode->Mode;
  }
  for (uint32_t number = 0; number < output->Mode->MaxMode; ++number) {
    const std::optional<mode_info> mode = query_alternative(output, number);
    if (mode && has_requested_resolution(*mode)) {
      return number;
    }
  }
  return keep_current_mode(output, LOG_ERROR "ERROR: Couldn't find requested mode\n");
}

// Orders modes by area, then by depth.
uint64_t rank_of(const mode_info& mode) {
  const uint32_t area = mode.HorizontalResolution * mode.VerticalResolution;
  return uint64_t{area} << 8 | depth_of(mode);
}

uint32_t choose_largest(EFI_GRAPHICS_OUTPUT_PROTOCOL* output) {
  uint32_t best = output->Mode->Mode;
  uint64_t best_rank = rank_of(*output->Mode->Info);
  for (uint32_t number = 0; number < output->Mode->MaxMode; ++number) {
    const std::optional<mode_info> mode = query_alternative(output, number);
    if (mode && rank_of(*mode) > best_rank) {
      best = number;
      best_rank = rank_of(*mode);
    }
  }
  return best;
}

const char* name_of(EFI_GRAPHICS_PIXEL_FORMAT format) {
  switch (format) {
    case PixelRedGreenBlueReserved8BitPerColor:
      return "rgb";
    case PixelBlueGreenRedReserved8BitPerColor:
      return "bgr";
    case PixelBitMask:
      return "";  // its depth is shown instead
    case PixelBltOnly:
      return "blt";
    default:
      return "xxx";
  }
}

void list_modes(EFI_GRAPHICS_OUTPUT_PROTOCOL* output) {
  stub_log("Available graphics modes are 0-%u\n", output->Mode->MaxMode - 1);
  console_puts("  * = current mode\n  - = unusable mode\n");
  for (uint32_t number = 0; number < output->Mode->MaxMode; ++number) {
    if (const std::optional<mode_info> mode = query_mode(output, number)) {
      stub_log("Mode %3u %c%c: Resolution %ux%u-%s%.0hhu\n", number,
               number == output->Mode->Mode ? '*' : ' ', is_usable(*mode) ? ' ' : '-',
               mode->HorizontalResolution, mode->VerticalResolution, name_of(mode->PixelFormat),
               mode->PixelFormat == PixelBitMask ? depth_of(*mode) : 0);
    }
  }
}

void wait_for_the_reader() {
  constexpr uint32_t ten_seconds = 10'000'000;
  console_puts("\nPress any key to continue (or wait 10 seconds)\n");
  EFI_INPUT_KEY key = {};
  const EFI_STATUS status = wait_for_key_or_timeout(ten_seconds, &key);
  if (status != EFI_SUCCESS && status != EFI_TIMEOUT) {
    stub_log(LOG_ERROR "ERROR: Unable to read key, continuing in 10 seconds\n");
    ignore_status(boot_services().Stall(ten_seconds));
  }
}

}  // namespace

void mask_shift_and_size(uint32_t mask, uint8_t* position, uint8_t* size) {
  *position = 0;
  *size = 0;
  for (; mask != 0 && (mask & 1) == 0; mask >>= 1) {
    ++*position;
  }
  for (; mask != 0; mask >>= 1) {
    ++*size;
  }
}

uint8_t pixel_depth_from_masks(EFI_GRAPHICS_PIXEL_FORMAT format, EFI_PIXEL_BITMASK masks) {
  if (format != PixelBitMask) {
    return 32;
  }
  uint8_t position = 0;
  uint8_t size = 0;
  mask_shift_and_size(masks.RedMask | masks.GreenMask | masks.BlueMask | masks.ReservedMask,
                      &position, &size);
  return size;
}

uint32_t choose_graphics_mode(EFI_GRAPHICS_OUTPUT_PROTOCOL* output) {
  switch (graphics_request.kind) {
    case request_kind::mode_number:
      return choose_by_number(output, graphics_request.mode_or_width);
    case request_kind::resolution:
      return choose_by_resolution(output);
    case request_kind::largest:
      return choose_largest(output);
    case request_kind::list:
      list_modes(output);
      wait_for_the_reader();
      break;
    case request_kind::none:
      break;
  }
  return output->Mode->Mode;
}
