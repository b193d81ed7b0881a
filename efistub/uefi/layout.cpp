// Pins the declarations to the layout that firmware for 32-bit ARM has. Built for ARM only.
#include <cstddef>

#include "efistub/uefi/protocols.h"

// Checks at compile time that the UEFI structs have the sizes and member offsets that 32-bit
// firmware uses; it yields no code. Offsets are counted in 4-byte words, so ConIn at word 9 means
// byte 36: six words of table header, then vendor, revision and one handle. A pointer lost or
// added ahead of a checked member shifts it and stops the build, where the stub would otherwise
// call through the wrong slot.
#define AT_WORD(type, member, word) static_assert(offsetof(type, member) == size_t{4} * (word))

static_assert(sizeof(EFI_STATUS) == 4 && sizeof(EFI_HANDLE) == 4 && sizeof(EFI_GUID) == 16);
static_assert(sizeof(EFI_DEVICE_PATH_PROTOCOL) == 4 && sizeof(EFI_INPUT_KEY) == 4);
static_assert(sizeof(EFI_CONFIGURATION_TABLE) == 20);

// Type fills one word, and the 8-byte alignment of the 64-bit members adds an unused one: 8 + 4 *
// 8 = 40. An ABI that aligns them to 4 bytes would give 36.
static_assert(sizeof(EFI_MEMORY_DESCRIPTOR) == 40);
AT_WORD(EFI_MEMORY_DESCRIPTOR, PhysicalStart, 2);

AT_WORD(EFI_SYSTEM_TABLE, ConIn, 9);
AT_WORD(EFI_SYSTEM_TABLE, ConOut, 11);
AT_WORD(EFI_SYSTEM_TABLE, RuntimeServices, 14);
AT_WORD(EFI_SYSTEM_TABLE, BootServices, 15);
AT_WORD(EFI_SYSTEM_TABLE, NumberOfTableEntries, 16);
AT_WORD(EFI_SYSTEM_TABLE, ConfigurationTable, 17);

AT_WORD(EFI_BOOT_SERVICES, AllocatePages, 8);
AT_WORD(EFI_BOOT_SERVICES, CloseEvent, 17);
AT_WORD(EFI_BOOT_SERVICES, HandleProtocol, 22);
AT_WORD(EFI_BOOT_SERVICES, LocateDevicePath, 26);
AT_WORD(EFI_BOOT_SERVICES, ExitBootServices, 32);
AT_WORD(EFI_BOOT_SERVICES, Stall, 34);
AT_WORD(EFI_BOOT_SERVICES, DisconnectController, 37);
AT_WORD(EFI_BOOT_SERVICES, LocateProtocol, 43);

AT_WORD(EFI_RUNTIME_SERVICES, SetVirtualAddressMap, 10);
AT_WORD(EFI_RUNTIME_SERVICES, GetVariable, 12);
AT_WORD(EFI_RUNTIME_SERVICES, SetVariable, 14);

AT_WORD(EFI_PROPERTIES_TABLE, MemoryProtectionAttribute, 2);
AT_WORD(EFI_RT_PROPERTIES_TABLE, RuntimeServicesSupported, 1);

AT_WORD(EFI_SIMPLE_TEXT_INPUT_PROTOCOL, WaitForKey, 2);
AT_WORD(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL, OutputString, 1);

AT_WORD(EFI_LOADED_IMAGE_PROTOCOL, DeviceHandle, 3);
AT_WORD(EFI_LOADED_IMAGE_PROTOCOL, LoadOptionsSize, 6);
AT_WORD(EFI_LOADED_IMAGE_PROTOCOL, LoadOptions, 7);

// 24 bytes of sizes, 48 of times and 8 of attributes put the name at byte 80, and its 512 bytes
// make 592.
static_assert(sizeof(EFI_FILE_INFO) == 592);
AT_WORD(EFI_FILE_INFO, FileName, 20);
AT_WORD(EFI_FILE_PROTOCOL, Read, 5);
AT_WORD(EFI_FILE_PROTOCOL, GetInfo, 9);
AT_WORD(EFI_SIMPLE_FILE_SYSTEM_PROTOCOL, OpenVolume, 2);

static_assert(sizeof(EFI_GRAPHICS_OUTPUT_MODE_INFORMATION) == 36);
AT_WORD(EFI_GRAPHICS_OUTPUT_PROTOCOL_MODE, FrameBufferBase, 4);
AT_WORD(EFI_GRAPHICS_OUTPUT_PROTOCOL, Mode, 3);

AT_WORD(EFI_RNG_PROTOCOL, GetRNG, 1);
AT_WORD(EFI_TCG2_PROTOCOL, GetEventLog, 1);
AT_WORD(EFI_PCI_IO_PROTOCOL, Pci, 6);
AT_WORD(EFI_PCI_IO_PROTOCOL, GetLocation, 14);
