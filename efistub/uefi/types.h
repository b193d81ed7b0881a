// UEFI's basic types, under UEFI's names.
#pragma once

#include <array>
#include <cstdint>

using UINTN = uint32_t;
using EFI_HANDLE = void*;
using EFI_EVENT = void*;
using EFI_PHYSICAL_ADDRESS = uint64_t;

// Firmware may answer any value; all but 0 are failures.
// clang-format off
enum [[nodiscard]] EFI_STATUS : uint32_t {
  EFI_SUCCESS = 0,
  EFI_LOAD_ERROR = 0x80000001,
  EFI_INVALID_PARAMETER = 0x80000002,
  EFI_UNSUPPORTED = 0x80000003,
  EFI_BUFFER_TOO_SMALL = 0x80000005,
  EFI_OUT_OF_RESOURCES = 0x80000009,
  EFI_NOT_FOUND = 0x8000000E,
  EFI_TIMEOUT = 0x80000012,
};
// clang-format on

struct EFI_GUID {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  std::array<uint8_t, 8> Data4;

  bool operator==(const EFI_GUID&) const = default;
};

// A GUID from the five groups in which it is written.
//
// A constant made with it must not be `inline`: the compiler would reach that through an offset
// table.
constexpr EFI_GUID make_guid(uint32_t a, uint16_t b, uint16_t c, uint16_t d, uint64_t e) {
  EFI_GUID guid = {a, b, c, {}};
  const uint64_t big_endian_part = uint64_t{d} << 48 | e;
  for (uint32_t i = 0; i < guid.Data4.size(); ++i) {
    guid.Data4[i] = static_cast<uint8_t>(big_endian_part >> (56 - 8 * i));
  }
  return guid;
}

struct EFI_DEVICE_PATH_PROTOCOL {
  uint8_t Type;
  uint8_t SubType;
  std::array<uint8_t, 2> Length;
};

constexpr uint8_t MEDIA_DEVICE_PATH = 0x04;
constexpr uint8_t MEDIA_VENDOR_DP = 0x03;
constexpr uint8_t MEDIA_FILEPATH_DP = 0x04;
constexpr uint8_t END_DEVICE_PATH_TYPE = 0x7F;
constexpr uint8_t END_ENTIRE_DEVICE_PATH_SUBTYPE = 0xFF;

// The head of a node that has `data_size` bytes behind it.
constexpr EFI_DEVICE_PATH_PROTOCOL device_path_node(uint8_t type, uint8_t subtype,
                                                    uint8_t data_size) {
  return {type, subtype, {static_cast<uint8_t>(sizeof(EFI_DEVICE_PATH_PROTOCOL) + data_size), 0}};
}

constexpr EFI_DEVICE_PATH_PROTOCOL end_of_device_path =
    device_path_node(END_DEVICE_PATH_TYPE, END_ENTIRE_DEVICE_PATH_SUBTYPE, 0);
