#include "efistub/services/graphics.h"

#include "efistub/firmware/console.h"
#include "efistub/firmware/handles.h"
#include "efistub/services/graphics_mode.h"

namespace {

// The usable output that shows the console, else the first usable one, else null.
EFI_GRAPHICS_OUTPUT_PROTOCOL* choose_output(handle_list handles, const EFI_GUID& protocol) {
  EFI_GRAPHICS_OUTPUT_PROTOCOL* first_usable = nullptr;
  for (EFI_HANDLE handle : handles) {
    EFI_GRAPHICS_OUTPUT_PROTOCOL* output = nullptr;
    if (handle_protocol(handle, protocol, &output) != EFI_SUCCESS ||
        !is_usable(*output->Mode->Info)) {
      continue;
    }
    void* marker = nullptr;
    if (handle_protocol(handle, EFI_CONSOLE_OUT_DEVICE_GUID, &marker) == EFI_SUCCESS) {
      return output;
    }
    if (first_usable == nullptr) {
      first_usable = output;
    }
  }
  return first_usable;
}

EFI_PIXEL_BITMASK masks_of(const mode_info& mode) {
  switch (mode.PixelFormat) {
    case PixelBitMask:
      return mode.PixelInformation;
    case PixelRedGreenBlueReserved8BitPerColor:
      return {0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000};
    default:
      return {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
  }
}

void describe_screen(screen_info_record& record, const EFI_GRAPHICS_OUTPUT_PROTOCOL_MODE& state) {
  const mode_info& mode = *state.Info;
  record = {};
  record.display_type = display_type_efi;
  record.fixed_one = 1;
  record.width = static_cast<uint16_t>(mode.HorizontalResolution);
  record.height = static_cast<uint16_t>(mode.VerticalResolution);
  record.fb_base_lo = static_cast<uint32_t>(state.FrameBufferBase);
  record.fb_base_hi = static_cast<uint32_t>(state.FrameBufferBase >> 32);
  record.capabilities = capability_always | (record.fb_base_hi != 0 ? capability_64_bit_base : 0);

  const EFI_PIXEL_BITMASK masks = masks_of(mode);
  mask_shift_and_size(masks.RedMask, &record.red_pos, &record.red_size);
  mask_shift_and_size(masks.GreenMask, &record.green_pos, &record.green_size);
  mask_shift_and_size(masks.BlueMask, &record.blue_pos, &record.blue_size);
  mask_shift_and_size(masks.ReservedMask, &record.rsvd_pos, &record.rsvd_size);
  record.depth = static_cast<uint16_t>(record.red_size + record.green_size + record.blue_size +
                                       record.rsvd_size);
  record.line_length = static_cast<uint16_t>(mode.PixelsPerScanLine * record.depth / 8);
  record.fb_size = uint32_t{record.line_length} * record.height;
}

}  // namespace

EFI_STATUS setup_graphics_output(screen_info_record* record, const EFI_GUID* protocol,
                                 UINTN list_size) {
  pool_buffer<EFI_HANDLE> handles;
  RETURN_IF_FAILED(allocate_pool(EfiLoaderData, list_size, handles));
  RETURN_IF_FAILED(locate_handles(*protocol, &list_size, handles.get()));
  EFI_GRAPHICS_OUTPUT_PROTOCOL* output =
      choose_output(handles_in(handles.get(), list_size), *protocol);
  if (output == nullptr) {
    return EFI_NOT_FOUND;
  }

  const uint32_t chosen = choose_graphics_mode(output);
  if (chosen != output->Mode->Mode && output->SetMode(output, chosen) != EFI_SUCCESS) {
    stub_log(LOG_ERROR "ERROR: Failed to set requested mode\n");
  }
  describe_screen(*record, *output->Mode);
  return EFI_SUCCESS;
}
