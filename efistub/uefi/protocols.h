// The protocols that the stub uses, each up to the last member that it needs.
#pragma once

#include "efistub/uefi/tables.h"

// The formatter takes "EFI_STATUS (" for a macro call and breaks the line behind it.
// clang-format off

constexpr EFI_GUID EFI_LOADED_IMAGE_PROTOCOL_GUID =
    make_guid(0x5B1B31A1, 0x9562, 0x11D2, 0x8E3F, 0x00A0C969723B);

// Firmware fills this in for a started image, which gets it by passing its own handle to
// HandleProtocol.
struct EFI_LOADED_IMAGE_PROTOCOL {
  uint32_t Revision;
  EFI_HANDLE ParentHandle;
  EFI_SYSTEM_TABLE* SystemTable;
  EFI_HANDLE DeviceHandle;
  EFI_DEVICE_PATH_PROTOCOL* FilePath;
  // Without this slot LoadOptionsSize would move from word 6 to word 5.
  void* Reserved;
  // Counts bytes, not characters: 20 bytes of UTF-16 options are ten char16_t.
  uint32_t LoadOptionsSize;
  const void* LoadOptions;
};

// Files.

constexpr EFI_GUID EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID =
    make_guid(0x964E5B22, 0x6459, 0x11D2, 0x8E39, 0x00A0C969723B);
// Passed to GetInfo as InformationType, it makes the answer an EFI_FILE_INFO.
constexpr EFI_GUID EFI_FILE_INFO_ID = make_guid(0x09576E92, 0x6D3F, 0x11D2, 0x8E39, 0x00A0C969723B);
constexpr EFI_GUID EFI_LOAD_FILE2_PROTOCOL_GUID =
    make_guid(0x4006C0C1, 0xFCB3, 0x403E, 0x996D, 0x4A6C8724E06D);

constexpr uint64_t EFI_FILE_MODE_READ = 0x1;

using EFI_TIME = std::array<uint32_t, 4>;

// Doubles as the buffer for GetInfo. The name has room for 255 characters and its terminator; a
// longer one makes the call fail with EFI_BUFFER_TOO_SMALL.
struct EFI_FILE_INFO {
  uint64_t Size;
  uint64_t FileSize;
  uint64_t PhysicalSize;
  // Each time is held as four raw words, which are enough to put Attribute at byte 72.
  EFI_TIME CreateTime;
  EFI_TIME LastAccessTime;
  EFI_TIME ModificationTime;
  uint64_t Attribute;
  std::array<char16_t, 256> FileName;  // of any length in UEFI; this is the room the stub offers
};

// The 64-bit Revision takes two words, so Open is word 2. An open file stays open until it is
// passed to Close, and that includes the root from OpenVolume.
struct EFI_FILE_PROTOCOL {
  uint64_t Revision;
  EFI_STATUS (*Open)(EFI_FILE_PROTOCOL* This, EFI_FILE_PROTOCOL** NewHandle,
                     const char16_t* FileName, uint64_t OpenMode, uint64_t Attributes);
  EFI_STATUS (*Close)(EFI_FILE_PROTOCOL* This);
  void* Delete;
  // BufferSize holds the room on entry and the bytes read on return. At the end of the file the
  // call succeeds with 0, so a loop must test the count as well as the status.
  EFI_STATUS (*Read)(EFI_FILE_PROTOCOL* This, UINTN* BufferSize, void* Buffer);
  void* Write;
  void* GetPosition;
  void* SetPosition;
  EFI_STATUS (*GetInfo)(EFI_FILE_PROTOCOL* This, const EFI_GUID* InformationType, UINTN* BufferSize,
                        void* Buffer);
};

struct EFI_SIMPLE_FILE_SYSTEM_PROTOCOL {
  uint64_t Revision;
  EFI_STATUS (*OpenVolume)(EFI_SIMPLE_FILE_SYSTEM_PROTOCOL* This, EFI_FILE_PROTOCOL** Root);
};

// Has no Revision, so LoadFile is word 0. A caller usually asks twice: without a buffer it gets
// EFI_BUFFER_TOO_SMALL and the size in BufferSize, then it repeats the call with that much room.
struct EFI_LOAD_FILE2_PROTOCOL {
  EFI_STATUS (*LoadFile)(EFI_LOAD_FILE2_PROTOCOL* This, const EFI_DEVICE_PATH_PROTOCOL* FilePath,
                         bool BootPolicy, UINTN* BufferSize, void* Buffer);
};

// Graphics.

constexpr EFI_GUID EFI_GRAPHICS_OUTPUT_PROTOCOL_GUID =
    make_guid(0x9042A9DE, 0x23DC, 0x4A38, 0x96FB, 0x7ADED080516A);
constexpr EFI_GUID EFI_CONSOLE_OUT_DEVICE_GUID =
    make_guid(0xD3B36F2C, 0xD551, 0x11D4, 0x9A46, 0x0090273FC14D);

// The fixed underlying type keeps this at four bytes and lets it hold a value that is not listed.
// PixelInformation has a meaning for PixelBitMask alone, and PixelBltOnly means that there is no
// frame buffer to write to.
enum EFI_GRAPHICS_PIXEL_FORMAT : int32_t {
  PixelRedGreenBlueReserved8BitPerColor = 0,
  PixelBlueGreenRedReserved8BitPerColor = 1,
  PixelBitMask = 2,
  PixelBltOnly = 3,
};

// Each mask has the bits of one channel set: a RedMask of 0xF800 is five bits that start at bit
// 11.
struct EFI_PIXEL_BITMASK {
  uint32_t RedMask;
  uint32_t GreenMask;
  uint32_t BlueMask;
  uint32_t ReservedMask;
};

struct EFI_GRAPHICS_OUTPUT_MODE_INFORMATION {
  uint32_t Version;
  uint32_t HorizontalResolution;
  uint32_t VerticalResolution;
  EFI_GRAPHICS_PIXEL_FORMAT PixelFormat;
  EFI_PIXEL_BITMASK PixelInformation;
  // Can exceed HorizontalResolution, so rows must be stepped by this. With 1366 visible pixels and
  // 1376 per line, a row of 4-byte pixels takes 5504 bytes.
  uint32_t PixelsPerScanLine;
};

// Firmware's struct goes on behind the last member here, so use it through the pointer that
// firmware gives and do not copy it or rely on its sizeof.
struct EFI_GRAPHICS_OUTPUT_PROTOCOL_MODE {
  uint32_t MaxMode;
  uint32_t Mode;
  EFI_GRAPHICS_OUTPUT_MODE_INFORMATION* Info;
  UINTN SizeOfInfo;
  EFI_PHYSICAL_ADDRESS FrameBufferBase;
};

struct EFI_GRAPHICS_OUTPUT_PROTOCOL {
  EFI_STATUS (*QueryMode)(EFI_GRAPHICS_OUTPUT_PROTOCOL* This, uint32_t ModeNumber,
                          UINTN* SizeOfInfo, EFI_GRAPHICS_OUTPUT_MODE_INFORMATION** Info);
  EFI_STATUS (*SetMode)(EFI_GRAPHICS_OUTPUT_PROTOCOL* This, uint32_t ModeNumber);
  void* Blt;
  EFI_GRAPHICS_OUTPUT_PROTOCOL_MODE* Mode;
};

// Random numbers.

constexpr EFI_GUID EFI_RNG_PROTOCOL_GUID =
    make_guid(0x3152BCA5, 0xEADE, 0x433D, 0x862E, 0xC01CDC291F44);
// Asks GetRNG for entropy straight from the source; a null RNGAlgorithm leaves the choice to
// firmware.
constexpr EFI_GUID EFI_RNG_ALGORITHM_RAW =
    make_guid(0xE43176D7, 0xB6E8, 0x4827, 0xB784, 0x7FFDC4B68561);

struct EFI_RNG_PROTOCOL {
  void* GetInfo;
  EFI_STATUS (*GetRNG)(EFI_RNG_PROTOCOL* This, const EFI_GUID* RNGAlgorithm, UINTN RNGValueLength,
                       uint8_t* RNGValue);
};

// The TPM.

constexpr EFI_GUID EFI_TCG2_PROTOCOL_GUID =
    make_guid(0x607F766C, 0x7455, 0x42BE, 0x930B, 0xE4D76DB2720F);
constexpr EFI_GUID EFI_TCG2_FINAL_EVENTS_TABLE_GUID =
    make_guid(0x1E2ED096, 0x30E2, 0x4254, 0xBD89, 0x863BBEF82325);

enum EFI_TCG2_EVENT_LOG_FORMAT : uint32_t {
  EFI_TCG2_EVENT_LOG_FORMAT_TCG_1_2 = 1,
  EFI_TCG2_EVENT_LOG_FORMAT_TCG_2 = 2,
};

struct EFI_TCG2_PROTOCOL {
  void* GetCapability;
  // EventLogLastEntry is where the last event starts, not where the log ends, so the size of that
  // event has to be added to get the length of the log.
  EFI_STATUS (*GetEventLog)(EFI_TCG2_PROTOCOL* This, EFI_TCG2_EVENT_LOG_FORMAT EventLogFormat,
                            EFI_PHYSICAL_ADDRESS* EventLogLocation,
                            EFI_PHYSICAL_ADDRESS* EventLogLastEntry, uint8_t* EventLogTruncated);
};

// PCI.

constexpr EFI_GUID EFI_PCI_IO_PROTOCOL_GUID =
    make_guid(0x4CF5B200, 0x68B8, 0x4CA5, 0x9EEC, 0xB23E3F50029A);

// Count is in units of this width while Offset is in bytes: a Count of 2 moves four bytes.
enum EFI_PCI_IO_PROTOCOL_WIDTH : uint32_t { EfiPciIoWidthUint16 = 1 };

// Declared ahead because the function type below names it, and the struct in turn has members of
// that type.
struct EFI_PCI_IO_PROTOCOL;
using EFI_PCI_IO_PROTOCOL_CONFIG = EFI_STATUS (*)(EFI_PCI_IO_PROTOCOL* This,
                                                  EFI_PCI_IO_PROTOCOL_WIDTH Width, uint32_t Offset,
                                                  UINTN Count, void* Buffer);

struct EFI_PCI_IO_PROTOCOL {
  void* PollMem;
  void* PollIo;
  std::array<void*, 2> Mem;
  std::array<void*, 2> Io;
  struct {
    EFI_PCI_IO_PROTOCOL_CONFIG Read;
    EFI_PCI_IO_PROTOCOL_CONFIG Write;
  } Pci;
  void* CopyMem;
  void* Map;
  void* Unmap;
  void* AllocateBuffer;
  void* FreeBuffer;
  void* Flush;
  EFI_STATUS (*GetLocation)(EFI_PCI_IO_PROTOCOL* This, UINTN* SegmentNumber, UINTN* BusNumber,
                            UINTN* DeviceNumber, UINTN* FunctionNumber);
};
