// GUIDs as they are written, on purpose not taken from the stub's headers.
#pragma once

#include "tests/support/files.h"

namespace guid {

// The letters are upper case because text_of() prints with %02X, so its result can be compared
// with these as plain strings.
constexpr auto loaded_image = "5B1B31A1-9562-11D2-8E3F-00A0C969723B";
constexpr auto file_system = "964E5B22-6459-11D2-8E39-00A0C969723B";
constexpr auto file_info = "09576E92-6D3F-11D2-8E39-00A0C969723B";
constexpr auto load_file2 = "4006C0C1-FCB3-403E-996D-4A6C8724E06D";
constexpr auto initrd_media = "5568E427-68FC-4F3D-AC74-CA555231CC68";
constexpr auto graphics_output = "9042A9DE-23DC-4A38-96FB-7ADED080516A";
constexpr auto console_out = "D3B36F2C-D551-11D4-9A46-0090273FC14D";
constexpr auto rng = "3152BCA5-EADE-433D-862E-C01CDC291F44";
constexpr auto raw_algorithm = "E43176D7-B6E8-4827-B784-7FFDC4B68561";
constexpr auto tcg2 = "607F766C-7455-42BE-930B-E4D76DB2720F";
constexpr auto pci_io = "4CF5B200-68B8-4CA5-9EEC-B23E3F50029A";
constexpr auto global_variable = "8BE4DF61-93CA-11D2-AA0D-00E098032B8C";
constexpr auto shim_lock = "605DAB50-E046-4300-ABB6-3DD810DD8B23";

constexpr auto device_tree = "B1B621D5-F19C-41A5-830B-D9152C69AAE0";
constexpr auto properties = "880AACA3-4ADC-4A04-9079-B747340825E5";
constexpr auto runtime_properties = "EB66918A-7EEF-402A-842E-931D21C38AE9";
constexpr auto final_events = "1E2ED096-30E2-4254-BD89-863BBEF82325";

constexpr auto cpu_state = "EF79E4AA-3C3D-4989-B902-07A943E550D2";
constexpr auto screen_info = "E03FC20A-85DC-406E-B90E-4AB502371D95";
constexpr auto memreserve = "888EB0C6-8EDE-4FF5-A8F0-9AEE5CB977C2";
constexpr auto random_seed = "1CE1E5BC-7CEB-42F2-81E5-8AADF180F57B";
constexpr auto tpm_event_log = "B7799CB0-ECA2-4943-9667-1FAE07B747FA";

// Where the bytes of the written form lie in memory.
constexpr int stored_order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};

// Reads 16 bytes at `stored`. The first three fields lie in memory with their low byte first, so
// A1 31 1B 5B comes out as 5B1B31A1; the last eight bytes keep their order.
inline std::string text_of(const void* stored) {
  std::string text;
  for (const int index : stored_order) {
    text += format("%02X", static_cast<const uint8_t*>(stored)[index]);
  }
  // The hyphens go in from the back, so that each position still counts digits alone: 32 digits
  // become groups of 8, 4, 4, 4 and 12.
  return text.insert(20, "-").insert(16, "-").insert(12, "-").insert(8, "-");
}

// The inverse of text_of(). `text` is a copy because its hyphens are erased first.
inline bytes stored_form(std::string text) {
  std::erase(text, '-');
  bytes stored(16);
  for (int i = 0; i < 16; ++i) {
    // The leading digits 5B of 5B1B31A1 land in stored[3]. Text with too few digits makes substr
    // or stoi throw.
    stored[stored_order[i]] = std::stoi(text.substr(2 * i, 2), nullptr, 16);
  }
  return stored;
}

}  // namespace guid
