// A copy of the firmware's log of TPM measurements, which it hands out only during boot services.
#pragma once

#include <cstddef>

#include "efistub/uefi/types.h"

constexpr EFI_GUID KOVRA_EFI_TPM_EVENT_LOG_GUID =
    make_guid(0xB7799CB0, 0xECA2, 0x4943, 0x9667, 0x1FAE07B747FA);

// The log starts in this structure's padding, and three zero bytes follow it.
struct tpm_event_log_record {
  uint32_t log_size;
  uint32_t final_events_preboot_size;  // the part of the final-events table that the log has too
  uint8_t log_version;                 // an EFI_TCG2_EVENT_LOG_FORMAT
};
constexpr uint32_t tpm_event_log_offset = offsetof(tpm_event_log_record, log_version) + 1;
static_assert(sizeof(tpm_event_log_record) == 12 && tpm_event_log_offset == 9);

// Publishes the record, if there is a log. Only a lack of memory is reported.
void retrieve_tpm_event_log();
