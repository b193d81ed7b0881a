/*
 * Builds TPM event logs byte by byte, lets the stub copy them into a configuration table and
 * compares that table with the expected record. The firmware reports where a log starts and where
 * its last event starts, so the stub has to size that last event itself. The builders produce both
 * event formats, and a claimed size may differ from the data present to provoke overflows.
 */
#include "efistub/services/tpm_event_log.h"

#include "tests/host/fake_firmware.h"

namespace {

// The fixed part takes 8 + 20 + 4 = 32 bytes; claimed_size replaces the size field without adding
// data.
bytes old_event(uint32_t type, const bytes& data, std::optional<uint32_t> claimed_size = {}) {
  return words_as_bytes({0, type}) + bytes(20) +
         words_as_bytes({claimed_size.value_or(data.size())}) + data;
}

// Lists SHA-1 and SHA-256. It is 69 bytes long, which leaves what follows unaligned.
const bytes header =
    old_event(3, bytes_of("Spec ID Event03") + bytes(9) +
                     words_as_bytes({2, 20 << 16 | 0x04, 32 << 16 | 0x0B}) + bytes(1));

// 72 bytes and the data.
bytes agile_event(uint32_t data_size, uint32_t type = 5, uint8_t second_algorithm = 0x04) {
  // At most 64 bytes of data are really appended, so a size close to 4 GiB can be claimed cheaply.
  return words_as_bytes({7, type, 2}) + bytes{0x0B, 0} + bytes(32, 0xD1) +
         bytes{second_algorithm, 0} + bytes(20, 0xD2) + words_as_bytes({data_size}) +
         bytes(std::min(data_size, 64U), 0xDA);
}

bytes changed(bytes data, size_t offset) {
  data.at(offset) ^= 1;
  return data;
}

// The log starts at offset 9, but the record is 12 bytes longer than the log, which leaves three
// zero bytes at the end.
bytes record_of(const bytes& log, uint8_t version, uint32_t final_events = 0) {
  return words_as_bytes({uint32_t(log.size()), final_events}) + bytes{version} + log + bytes(3);
}

// Both parts are placed in one piece, because the log's length is found from the distance between
// the two addresses plus the last event.
void add_log(fake_firmware& firmware, uint32_t version, const bytes& earlier, const bytes& last) {
  const uint32_t start = firmware.ram.place(earlier + last);
  firmware.add_tpm(version, start, start + earlier.size());
}

TEST(TpmEventLog, IsCopiedWithItsLastEventIfThatCanBeSized) {
  const bytes earlier = header + agile_event(3);
  const struct {
    const char* what;
    uint8_t version;
    bytes earlier;
    bytes last;
    bool last_is_copied;
  } cases[] = {
      {"TCG 1.2", 1, old_event(1, bytes(3, 1)), old_event(1, bytes(8, 2)), true},
      {"crypto-agile", 2, earlier, agile_event(16), true},
      {"no data", 2, earlier, agile_event(0), true},
      {"type 0", 2, earlier, agile_event(1, 0), true},
      {"no data and type 0", 2, earlier, agile_event(0, 0), false},
      {"unknown algorithm", 2, earlier, agile_event(16, 5, 0x0C), false},
      {"digest count", 2, earlier, changed(agile_event(16), 8), false},
      {"header's PCR", 2, changed(earlier, 0), agile_event(16), false},
      {"header's type", 2, changed(earlier, 4), agile_event(16), false},
      {"header's digest", 2, changed(earlier, 27), agile_event(16), false},
      {"header's signature", 2, changed(earlier, 0x2F), agile_event(16), false},
  };
  for (const auto& log : cases) {
    fake_firmware firmware;
    add_log(firmware, log.version, log.earlier, log.last);
    retrieve_tpm_event_log();
    EXPECT_EQ(firmware.table_contents(guid::tpm_event_log),
              record_of(log.last_is_copied ? log.earlier + log.last : log.earlier, log.version))
        << log.what;
  }
}

TEST(TpmEventLog, IsEmptyWithoutALastEntryAndAbsentWithoutALocation) {
  for (const bool has_location : {true, false}) {
    fake_firmware firmware;
    firmware.add_tpm(2, has_location ? firmware.ram.place(header) : 0, 0);
    retrieve_tpm_event_log();
    ASSERT_EQ(firmware.tables.contains(guid::tpm_event_log), has_location);
    if (has_location) {
      EXPECT_EQ(firmware.table_contents(guid::tpm_event_log), record_of({}, 2));
    }
    EXPECT_EQ(firmware.console(), "");
  }
}

TEST(TpmEventLog, OfAnImpossibleSizeCountsAsAFailedAllocation) {
  // Each size goes wrong in 32 bits: 32 + (0 - 44) fits, but not with the record's own 12 bytes;
  // 32 + (0 - 32) and 72 + (0 - 72) wrap to 0; and the last log ends before it starts.
  const std::function<void(fake_firmware&)> cases[] = {
      [](fake_firmware& tpm) { add_log(tpm, 1, {}, old_event(1, {}, 0 - 32 - 12)); },
      [](fake_firmware& tpm) { add_log(tpm, 1, bytes(32), old_event(1, {}, 0 - 32)); },
      [](fake_firmware& tpm) { add_log(tpm, 2, header, agile_event(0 - 72)); },
      [](fake_firmware& tpm) {
        const uint32_t last = tpm.ram.place(old_event(1, bytes(64)));
        tpm.add_tpm(1, last + 8, last);
      },
  };
  for (const auto& add_bad_log : cases) {
    fake_firmware firmware;
    add_bad_log(firmware);
    retrieve_tpm_event_log();
    EXPECT_EQ(firmware.console(), logged("ERROR: Unable to allocate memory for event log"));
    EXPECT_THAT(firmware.tables, testing::IsEmpty());
  }
}

TEST(TpmEventLog, NotesHowMuchOfTheFinalEventsTableItCovers) {
  const bytes three = agile_event(16) + agile_event(1) + agile_event(0);
  const struct {
    uint8_t version;
    uint64_t count;
    bytes events;
    uint32_t size;
  } cases[] = {
      {2, 3, three, 88 + 73 + 72},
      {2, 2, three, 88 + 73},
      {2, 0, three, 0},
      {2, 0x100000001, three, 88},
      {2, 0x80000000, three, 0},
      {2, 0x7FFFFFFF, agile_event(16) + agile_event(1, 5, 0x0C), 88},
      {2, 3, agile_event(16) + agile_event(0 - 73), 88},
      {1, 3, three, 0},
  };
  for (const auto& table : cases) {
    fake_firmware firmware;
    add_log(firmware, table.version, header, table.version == 2 ? agile_event(0) : header);
    firmware.add_table(
        guid::final_events,
        words_as_bytes({1, 0, uint32_t(table.count), uint32_t(table.count >> 32)}) + table.events);
    retrieve_tpm_event_log();
    EXPECT_EQ(word_at(firmware.table_contents(guid::tpm_event_log), 4), table.size) << table.count;
  }
}

}  // namespace
