#include "efistub/services/tpm_event_log.h"

#include <algorithm>
#include <cstring>

#include "efistub/firmware/config_tables.h"
#include "efistub/firmware/console.h"
#include "efistub/firmware/handles.h"
#include "efistub/uefi/protocols.h"
#include "runtime/address.h"
#include "runtime/unaligned.h"

namespace {

// Events lie at any byte address, so they are read by offset and not through structures.

// TCG_PCR_EVENT: every event of a TCG 1.2 log, and the first of a crypto-agile one.
constexpr uint32_t pcr_index_offset = 0x00;
constexpr uint32_t event_type_offset = 0x04;
constexpr uint32_t sha1_digest_offset = 0x08;
constexpr uint32_t event_size_offset = 0x1C;
constexpr uint32_t event_data_offset = 0x20;
constexpr uint32_t EV_NO_ACTION = 3;

// The data of that first event lists each algorithm as a 16-bit identifier and a 16-bit size.
constexpr char spec_id_signature[] = "Spec ID Event03";
constexpr uint32_t algorithm_count_offset = 0x38;
constexpr uint32_t algorithms_offset = 0x3C;
constexpr uint32_t algorithm_entry_size = 4;

// TCG_PCR_EVENT2: the later events.
constexpr uint32_t digest_count_offset = 0x08;
constexpr uint32_t digests_offset = 0x0C;

// EFI_TCG2_FINAL_EVENTS_TABLE
constexpr uint32_t final_event_count_offset = 8;
constexpr uint32_t final_events_offset = 16;

bool is_spec_id_header(const uint8_t* header) {
  return load_le32(header + pcr_index_offset) == 0 &&
         load_le32(header + event_type_offset) == EV_NO_ACTION &&
         std::all_of(header + sha1_digest_offset, header + event_size_offset,
                     [](uint8_t byte) { return byte == 0; }) &&
         memcmp(header + event_data_offset, spec_id_signature, sizeof(spec_id_signature)) == 0;
}

// The header's entry for an algorithm, or null.
const uint8_t* find_algorithm(const uint8_t* header, uint16_t identifier) {
  const uint8_t* entry = header + algorithms_offset;
  for (uint32_t left = load_le32(header + algorithm_count_offset); left != 0; --left) {
    if (load_le16(entry) == identifier) {
      return entry;
    }
    entry += algorithm_entry_size;
  }
  return nullptr;
}

// The size of a TCG_PCR_EVENT2, or 0 if it can't be told. It may exceed 32 bits.
uint64_t tpm_event_size(const uint8_t* event, const uint8_t* header) {
  const uint32_t digest_count = load_le32(event + digest_count_offset);
  if (!is_spec_id_header(header) || digest_count == 0 ||
      digest_count != load_le32(header + algorithm_count_offset)) {
    return 0;
  }
  uint64_t size = digests_offset;
  for (uint32_t i = 0; i < digest_count; ++i) {
    const uint8_t* algorithm = find_algorithm(header, load_le16(event + size));
    if (algorithm == nullptr) {
      return 0;
    }
    size += sizeof(uint16_t) + load_le16(algorithm + sizeof(uint16_t));
  }
  const uint32_t data_size = load_le32(event + size);
  if (data_size == 0 && load_le32(event + event_type_offset) == 0) {
    return 0;
  }
  return size + sizeof(data_size) + data_size;
}

struct event_log {
  EFI_TCG2_EVENT_LOG_FORMAT format;
  EFI_PHYSICAL_ADDRESS location;
  EFI_PHYSICAL_ADDRESS last_entry;  // 0 for an empty log
};

const uint8_t* event_at(EFI_PHYSICAL_ADDRESS address) {
  return pointer_at<const uint8_t>(static_cast<uint32_t>(address));
}

bool get_event_log(EFI_TCG2_PROTOCOL* tcg2, EFI_TCG2_EVENT_LOG_FORMAT format, event_log& log) {
  uint8_t truncated = 0;
  log.format = format;
  return tcg2->GetEventLog(tcg2, format, &log.location, &log.last_entry, &truncated) ==
             EFI_SUCCESS &&
         log.location != 0;
}

// A log that ends before it starts is too large for anything.
uint64_t size_of_log(const event_log& log) {
  if (log.last_entry == 0) {
    return 0;
  }
  const uint8_t* first = event_at(log.location);
  const uint8_t* last = event_at(log.last_entry);
  if (last < first) {
    return UINT64_MAX;
  }
  const uint64_t last_size =
      log.format == EFI_TCG2_EVENT_LOG_FORMAT_TCG_2
          ? tpm_event_size(last, first)
          : uint64_t{event_data_offset} + load_le32(last + event_size_offset);
  return address_of(last) - address_of(first) + last_size;
}

// Sums the final events up to the first that can't be sized, or would end beyond 4 GiB.
uint32_t size_of_final_events(const uint8_t* header) {
  const auto* table =
      static_cast<const uint8_t*>(find_config_table(EFI_TCG2_FINAL_EVENTS_TABLE_GUID));
  if (table == nullptr) {
    return 0;
  }
  const uint32_t first = address_of(table + final_events_offset);
  uint32_t next = first;
  // Of the 64-bit count only the low half is used, as a signed number.
  for (auto left = static_cast<int32_t>(load_le32(table + final_event_count_offset)); left > 0;
       --left) {
    const uint64_t size = tpm_event_size(event_at(next), header);
    if (size == 0 || next + size > UINT32_MAX) {
      break;
    }
    next += static_cast<uint32_t>(size);
  }
  return next - first;
}

}  // namespace

void retrieve_tpm_event_log() {
  EFI_TCG2_PROTOCOL* tcg2 = nullptr;
  event_log log = {};
  if (locate_protocol(EFI_TCG2_PROTOCOL_GUID, &tcg2) != EFI_SUCCESS ||
      !(get_event_log(tcg2, EFI_TCG2_EVENT_LOG_FORMAT_TCG_2, log) ||
        get_event_log(tcg2, EFI_TCG2_EVENT_LOG_FORMAT_TCG_1_2, log))) {
    return;
  }

  const uint64_t log_size = size_of_log(log);
  const auto record_size = static_cast<uint32_t>(sizeof(tpm_event_log_record) + log_size);
  pool_buffer<tpm_event_log_record> record;
  if (log_size > UINT32_MAX - sizeof(tpm_event_log_record) ||
      allocate_pool(EfiLoaderData, record_size, record) != EFI_SUCCESS) {
    stub_log(LOG_ERROR "ERROR: Unable to allocate memory for event log\n");
    return;
  }

  const uint8_t* first = event_at(log.location);
  memset(record.get(), 0, record_size);
  record->log_size = static_cast<uint32_t>(log_size);
  if (log.format == EFI_TCG2_EVENT_LOG_FORMAT_TCG_2) {
    record->final_events_preboot_size = size_of_final_events(first);
  }
  record->log_version = static_cast<uint8_t>(log.format);
  memcpy(reinterpret_cast<uint8_t*>(record.get()) + tpm_event_log_offset, first, record->log_size);

  if (install_configuration_table(KOVRA_EFI_TPM_EVENT_LOG_GUID, record.get()) == EFI_SUCCESS) {
    record.release();
  }
}
