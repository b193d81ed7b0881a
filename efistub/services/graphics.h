#pragma once

#include "efistub/services/screen_info_record.h"

// Picks a graphics output, sets the mode that graphics_request asks for, and describes the mode
// then in force in `record`. `list_size` is the size in bytes of the list of handles that carry
// `protocol`. Fails, leaving the record alone, only when that list can't be read or has no usable
// output.
EFI_STATUS setup_graphics_output(screen_info_record* record, const EFI_GUID* protocol,
                                 UINTN list_size);
