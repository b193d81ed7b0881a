// The system table and what it leads to. A service that this project never calls is a plain
// pointer that keeps its place.
#pragma once

#include "efistub/uefi/types.h"

// The formatter takes "EFI_STATUS (" for a macro call and breaks the line behind it.
// clang-format off

constexpr uint32_t EFI_PAGE_SIZE = 0x1000;
// Marks memory that runtime services still need after ExitBootServices, so the kernel must neither
// reuse it nor leave it out of the virtual map.
constexpr uint64_t EFI_MEMORY_RUNTIME = uint64_t{1} << 63;

// Firmware reports types that are not listed here; the fixed underlying type lets the enum hold
// them, so a switch over it needs a default.
enum EFI_MEMORY_TYPE : uint32_t {
  EfiLoaderData = 2,
  EfiRuntimeServicesData = 6,
  EfiConventionalMemory = 7,
  EfiACPIReclaimMemory = 9,
};

// With AllocateMaxAddress, *Memory is on entry the highest address that the block may touch; with
// AllocateAddress it is the exact start. On success it holds the start either way.
enum EFI_ALLOCATE_TYPE : uint32_t { AllocateMaxAddress = 1, AllocateAddress = 2 };
enum EFI_LOCATE_SEARCH_TYPE : uint32_t { AllHandles = 0, ByProtocol = 2 };
enum EFI_TIMER_DELAY : uint32_t { TimerRelative = 2 };

constexpr uint32_t EVT_TIMER = 0x80000000;

// Step through a memory map by the DescriptorSize that GetMemoryMap returns, not by sizeof: if
// firmware uses 48 bytes, the third entry is at byte 96, not 80.
struct EFI_MEMORY_DESCRIPTOR {
  EFI_MEMORY_TYPE Type;
  EFI_PHYSICAL_ADDRESS PhysicalStart;
  uint64_t VirtualStart;
  uint64_t NumberOfPages;
  uint64_t Attribute;
};

// Heads the system, boot and runtime tables alike. Its 24 bytes are six words, which is where the
// first service or member follows.
struct EFI_TABLE_HEADER {
  uint64_t Signature;
  uint32_t Revision;
  uint32_t HeaderSize;
  uint32_t CRC32;
  uint32_t Reserved;
};

// The position of a member is what selects the service. To use one that is a plain pointer, give
// it its function type in the same slot; never insert or reorder.
struct EFI_BOOT_SERVICES {
  EFI_TABLE_HEADER Hdr;
  void* RaiseTPL;
  void* RestoreTPL;
  EFI_STATUS (*AllocatePages)(EFI_ALLOCATE_TYPE Type, EFI_MEMORY_TYPE MemoryType, UINTN Pages,
                              EFI_PHYSICAL_ADDRESS* Memory);
  EFI_STATUS (*FreePages)(EFI_PHYSICAL_ADDRESS Memory, UINTN Pages);
  // A buffer that is too small gives EFI_BUFFER_TOO_SMALL and the size needed. An allocation made
  // in answer to that can itself lengthen the map, so leave room for a few more descriptors.
  EFI_STATUS (*GetMemoryMap)(UINTN* MemoryMapSize, EFI_MEMORY_DESCRIPTOR* MemoryMap, UINTN* MapKey,
                             UINTN* DescriptorSize, uint32_t* DescriptorVersion);
  EFI_STATUS (*AllocatePool)(EFI_MEMORY_TYPE PoolType, UINTN Size, void** Buffer);
  EFI_STATUS (*FreePool)(void* Buffer);
  EFI_STATUS (*CreateEvent)(uint32_t Type, UINTN NotifyTpl, void* NotifyFunction,
                            void* NotifyContext, EFI_EVENT* Event);
  // TriggerTime is in units of 100 ns, so one second is 10,000,000.
  EFI_STATUS (*SetTimer)(EFI_EVENT Event, EFI_TIMER_DELAY Type, uint64_t TriggerTime);
  EFI_STATUS (*WaitForEvent)(UINTN NumberOfEvents, EFI_EVENT* Event, UINTN* Index);
  void* SignalEvent;
  EFI_STATUS (*CloseEvent)(EFI_EVENT Event);
  void* CheckEvent;
  void* InstallProtocolInterface;
  void* ReinstallProtocolInterface;
  void* UninstallProtocolInterface;
  EFI_STATUS (*HandleProtocol)(EFI_HANDLE Handle, const EFI_GUID* Protocol, void** Interface);
  void* Reserved;
  void* RegisterProtocolNotify;
  // BufferSize is in bytes: 12 on return means three handles.
  EFI_STATUS (*LocateHandle)(EFI_LOCATE_SEARCH_TYPE SearchType, const EFI_GUID* Protocol,
                             void* SearchKey, UINTN* BufferSize, EFI_HANDLE* Buffer);
  // Moves *DevicePath on to the part of the path that the found device does not cover, so pass a
  // copy of the pointer if the start is still needed.
  EFI_STATUS (*LocateDevicePath)(const EFI_GUID* Protocol,
                                 const EFI_DEVICE_PATH_PROTOCOL** DevicePath, EFI_HANDLE* Device);
  EFI_STATUS (*InstallConfigurationTable)(const EFI_GUID* Guid, void* Table);
  EFI_STATUS (*LoadImage)(bool BootPolicy, EFI_HANDLE ParentImageHandle,
                          const EFI_DEVICE_PATH_PROTOCOL* DevicePath, void* SourceBuffer,
                          UINTN SourceSize, EFI_HANDLE* ImageHandle);
  EFI_STATUS (*StartImage)(EFI_HANDLE ImageHandle, UINTN* ExitDataSize, char16_t** ExitData);
  void* Exit;
  void* UnloadImage;
  // MapKey must come from the latest GetMemoryMap. If the map has changed since, the call fails
  // with EFI_INVALID_PARAMETER, and the caller has to fetch the map again and retry. After success
  // no boot service may be called.
  EFI_STATUS (*ExitBootServices)(EFI_HANDLE ImageHandle, UINTN MapKey);
  void* GetNextMonotonicCount;
  EFI_STATUS (*Stall)(UINTN Microseconds);
  void* SetWatchdogTimer;
  // DriverImageHandle is here a list that ends with a null handle, but a single handle in
  // DisconnectController.
  EFI_STATUS (*ConnectController)(EFI_HANDLE ControllerHandle, EFI_HANDLE* DriverImageHandle,
                                  EFI_DEVICE_PATH_PROTOCOL* RemainingDevicePath, bool Recursive);
  EFI_STATUS (*DisconnectController)(EFI_HANDLE ControllerHandle, EFI_HANDLE DriverImageHandle,
                                     EFI_HANDLE ChildHandle);
  void* OpenProtocol;
  void* CloseProtocol;
  void* OpenProtocolInformation;
  void* ProtocolsPerHandle;
  void* LocateHandleBuffer;
  EFI_STATUS (*LocateProtocol)(const EFI_GUID* Protocol, void* Registration, void** Interface);
};

constexpr uint32_t EFI_VARIABLE_NON_VOLATILE = 0x1;
constexpr EFI_GUID EFI_GLOBAL_VARIABLE =
    make_guid(0x8BE4DF61, 0x93CA, 0x11D2, 0xAA0D, 0x00E098032B8C);

struct EFI_RUNTIME_SERVICES {
  EFI_TABLE_HEADER Hdr;
  void* GetTime;
  void* SetTime;
  void* GetWakeupTime;
  void* SetWakeupTime;
  // Takes effect once, after ExitBootServices, and wants VirtualStart filled in for the runtime
  // regions.
  EFI_STATUS (*SetVirtualAddressMap)(UINTN MemoryMapSize, UINTN DescriptorSize,
                                     uint32_t DescriptorVersion, EFI_MEMORY_DESCRIPTOR* VirtualMap);
  void* ConvertPointer;
  EFI_STATUS (*GetVariable)(const char16_t* VariableName, const EFI_GUID* VendorGuid,
                            uint32_t* Attributes, UINTN* DataSize, void* Data);
  void* GetNextVariableName;
  // A DataSize of 0 deletes the variable.
  EFI_STATUS (*SetVariable)(const char16_t* VariableName, const EFI_GUID* VendorGuid,
                            uint32_t Attributes, UINTN DataSize, const void* Data);
};

struct EFI_INPUT_KEY {
  uint16_t ScanCode;
  char16_t UnicodeChar;
};

struct EFI_SIMPLE_TEXT_INPUT_PROTOCOL {
  void* Reset;
  // Does not wait: without a pending key it returns a failure status. To block, pass WaitForKey to
  // WaitForEvent first.
  EFI_STATUS (*ReadKeyStroke)(EFI_SIMPLE_TEXT_INPUT_PROTOCOL* This, EFI_INPUT_KEY* Key);
  EFI_EVENT WaitForKey;
};

struct EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL {
  void* Reset;
  // Expects UTF-16 with a terminator, and a new line needs a carriage return as well as a line
  // feed.
  EFI_STATUS (*OutputString)(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* This, const char16_t* String);
};

// The system table points to an array of these, NumberOfTableEntries long; a table is found by
// comparing VendorGuid, as the order means nothing.
struct EFI_CONFIGURATION_TABLE {
  EFI_GUID VendorGuid;
  void* VendorTable;
};

constexpr uint64_t EFI_SYSTEM_TABLE_SIGNATURE = 0x5453595320494249;

struct EFI_SYSTEM_TABLE {
  EFI_TABLE_HEADER Hdr;
  char16_t* FirmwareVendor;
  uint32_t FirmwareRevision;
  EFI_HANDLE ConsoleInHandle;
  EFI_SIMPLE_TEXT_INPUT_PROTOCOL* ConIn;
  EFI_HANDLE ConsoleOutHandle;
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* ConOut;
  EFI_HANDLE StandardErrorHandle;
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* StdErr;
  EFI_RUNTIME_SERVICES* RuntimeServices;
  EFI_BOOT_SERVICES* BootServices;
  UINTN NumberOfTableEntries;
  EFI_CONFIGURATION_TABLE* ConfigurationTable;
};

constexpr EFI_GUID EFI_DTB_TABLE_GUID =
    make_guid(0xB1B621D5, 0xF19C, 0x41A5, 0x830B, 0xD9152C69AAE0);

constexpr EFI_GUID EFI_PROPERTIES_TABLE_GUID =
    make_guid(0x880AACA3, 0x4ADC, 0x4A04, 0x9079, 0xB747340825E5);
// When set, firmware may describe the code and data of one runtime driver as separate regions,
// whose distance from each other must survive in the virtual map.
constexpr uint64_t EFI_PROPERTIES_RUNTIME_MEMORY_PROTECTION_NON_EXECUTABLE_PE_DATA = 0x1;

struct EFI_PROPERTIES_TABLE {
  uint32_t Version;
  uint32_t Length;
  uint64_t MemoryProtectionAttribute;
};

constexpr EFI_GUID EFI_RT_PROPERTIES_TABLE_GUID =
    make_guid(0xEB66918A, 0x7EEF, 0x402A, 0x842E, 0x931D21C38AE9);
// Tested against RuntimeServicesSupported; a clear bit means that SetVirtualAddressMap must not be
// relied on.
constexpr uint32_t EFI_RT_SUPPORTED_SET_VIRTUAL_ADDRESS_MAP = 0x80;

struct EFI_RT_PROPERTIES_TABLE {
  uint16_t Version;
  uint16_t Length;
  uint32_t RuntimeServicesSupported;
};
