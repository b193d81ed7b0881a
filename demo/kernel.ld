/* The demo kernel: a flat file that runs at any address and never writes to itself. */
ENTRY(kernel_entry)

SECTIONS
{
  .text 0 : {
    KEEP(*(.startup.kernel_entry))
    *(.text .text.*)
    *(.rodata .rodata.*)
  }
  .variables : { *(.data .data.* .got .bss .bss.*) }
  /DISCARD/ : { *(.ARM.exidx* .ARM.extab*) }
}

ASSERT(SIZEOF(.variables) == 0, "nothing relocates or clears variables of the demo kernel")
