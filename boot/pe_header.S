// What UEFI firmware reads: a PE32 header with two sections and no relocations. File offsets
// equal relative addresses, so the firmware lays the image out as a plain copy would.
// The pe_* values come from the linker script.
#include "boot/layout.h"

#define MACHINE_ARM_THUMB_MIXED	0x01C2	// what UEFI prescribes, though all code is A32
#define FILE_EXECUTABLE		0x0002
#define FILE_NO_LINE_NUMBERS	0x0004
#define FILE_32_BIT		0x0100
#define FILE_NO_DEBUG		0x0200
#define OPTIONAL_HEADER_PE32	0x010B
#define EFI_APPLICATION		10
#define DATA_DIRECTORIES	6	// up to the base relocations; signing fills in the fifth
#define CODE_EXECUTE_READ	0x60000020
#define DATA_READ_WRITE		0xC0000040
#define NOP_ARMV6K		0xE320F000

.macro section_header name, start, memory_size, file_size, characteristics
	.ascii	"\name\()\0\0\0"		// Name
	.word	\memory_size			// VirtualSize
	.word	\start				// VirtualAddress
	.word	\file_size			// SizeOfRawData
	.word	\start				// PointerToRawData
	.word	0, 0				// PointerToRelocations, PointerToLinenumbers
	.short	0, 0				// NumberOfRelocations, NumberOfLinenumbers
	.word	\characteristics
.endm

	.section .header.pe, "a", %progbits
	.global	pe_header
pe_header:
	.ascii	"PE\0\0"
	.short	MACHINE_ARM_THUMB_MIXED		// Machine
	.short	2				// NumberOfSections
	.word	0				// TimeDateStamp
	.word	0, 0				// PointerToSymbolTable, NumberOfSymbols
	.short	.Lsections - .Loptional_header	// SizeOfOptionalHeader
	.short	FILE_EXECUTABLE | FILE_NO_LINE_NUMBERS | FILE_32_BIT | FILE_NO_DEBUG

.Loptional_header:
	.short	OPTIONAL_HEADER_PE32		// Magic
	.byte	2, 20				// MajorLinkerVersion, MinorLinkerVersion
	.word	pe_text_size			// SizeOfCode
	.word	pe_data_memory_size		// SizeOfInitializedData
	.word	0				// SizeOfUninitializedData
	.word	pe_entry_point			// AddressOfEntryPoint
	.word	PE_SECTION_ALIGNMENT		// BaseOfCode
	.word	pe_data_start			// BaseOfData
	.word	0				// ImageBase
	.word	PE_SECTION_ALIGNMENT		// SectionAlignment
	.word	PE_FILE_ALIGNMENT		// FileAlignment
	.short	0, 0				// Major and MinorOperatingSystemVersion
	.short	1, 0				// Major and MinorImageVersion
	.short	0, 0				// Major and MinorSubsystemVersion
	.word	0				// Win32VersionValue
	.word	pe_image_size			// SizeOfImage
	.word	PE_SECTION_ALIGNMENT		// SizeOfHeaders
	.word	0				// CheckSum
	.short	EFI_APPLICATION			// Subsystem
	.short	0				// DllCharacteristics
	.word	0, 0, 0, 0			// SizeOfStack and SizeOfHeap, Reserve and Commit
	.word	0				// LoaderFlags
	.word	DATA_DIRECTORIES		// NumberOfRvaAndSizes
	.space	DATA_DIRECTORIES * 8

.Lsections:
	section_header .text, PE_SECTION_ALIGNMENT, pe_text_size, pe_text_size, CODE_EXECUTE_READ
	section_header .data, pe_data_start, pe_data_memory_size, STORED_DATA_SIZE, DATA_READ_WRITE

	.word	NOP_ARMV6K, NOP_ARMV6K		// filler, never run
