/* A UEFI application that starts at application_entry and holds no absolute address. */
#include "boot/layout.h"

ENTRY(application_entry)
EXTERN(pe_header)

SECTIONS
{
  .header 0 : {
    SHORT(0x5A4D) /* "MZ" */
    . = PE_HEADER_OFFSET - 4;
    LONG(PE_HEADER_OFFSET)
    KEEP(*(.header.pe))
  }
  .text PE_SECTION_ALIGNMENT : { *(.text .text.* .rodata .rodata.*) }
  .data ALIGN(PE_SECTION_ALIGNMENT) : {
    *(.data .data.* .bss .bss.*)
    . = STORED_DATA_SIZE;
  }
  /DISCARD/ : { *(.ARM.exidx* .ARM.extab*) }
}

pe_entry_point = application_entry;
pe_data_start = ADDR(.data);
pe_text_size = ADDR(.data) - ADDR(.text);
pe_data_memory_size = PE_SECTION_ALIGNMENT;
pe_image_size = ADDR(.data) + PE_SECTION_ALIGNMENT;
