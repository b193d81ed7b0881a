#pragma once

#include "efistub/services/screen_info_record.h"

// Picks a graphics output, sets the mode that graphics_request asks for, and describes the mode
// then in force in `record`. `list_size` is the size in bytes of the list of handles that carry
// `protocol`. Fails only when no usable output is found, and then leaves the record alone.
EFI_STATUS setup_graphics_output(screen_info_record* record, const EFI_GUID* protocol,
                                 UINTN list_size);
