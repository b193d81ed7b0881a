/*
 * The boot image. It is linked at 0 and is its own memory image, so an address here is both an
 * offset in the file and a distance from the load address.
 *
 * scripts/internal/link-image supplies payload.xz, given_unpacked_size and given_kernel_bss_size.
 */
#include "arch/registers.h"
#include "boot/layout.h"

ENTRY(image_prologue)
EXTERN(pe_header stub_entry)

SECTIONS
{
  .header 0 : {
    KEEP(*(.header.boot))
    KEEP(*(.header.pe))
  }

  .text PE_SECTION_ALIGNMENT : {
    /* A move leaves this behind. */
    KEEP(*(.startup.startup_entry))

    /* Without a move, the kernel may overwrite everything up to the end of these. */
    KEEP(*(.startup.check_image_placement))
    KEEP(*(.startup.move_image_above_kernel))

    /*
     * The UEFI road cleans from here to handoff_code_end. The copy of a move may overwrite all
     * that lies behind mover_code_end.
     */
    KEEP(*(.startup.fix_addresses_and_clear_bss))
    KEEP(*(.startup.unpack_and_start_kernel))
    KEEP(*(.startup.startup_link_words))
    KEEP(*(.startup.hyp_trap_vector_table))
    KEEP(*(.startup.prepare_hyp_mode .startup.hyp_call_dispatch .startup.hvc_*))
    KEEP(*(.startup.run_cache_routine_for_cpu))
    KEEP(*(.startup.cpu_cache_routine_table))
    KEEP(*(.startup.disable_caches*))
    KEEP(*(.startup.clean_caches_*))
    mover_code_end = .;
    KEEP(*(.startup.handoff_hyp_vectors))
    KEEP(*(.startup.jump_to_kernel))
    KEEP(*(.startup.hyp_mmu_off_and_jump))
    KEEP(*(.startup.enter_from_efi_stub))
    handoff_code_end = .;

    KEEP(*(.startup.enable_caches* .startup.build_flat_section_map .startup.load_ttb_*))
    *(.text .text.*)
    . = ALIGN(4);
    code_end = .;
  }

  .extension_table : { KEEP(*(.extension_table)) }
  .rodata : { *(.rodata .rodata.*) }

  .payload : {
    payload_start = .;
    KEEP(*payload.xz(.data))
    unpacked_size_word = .;
    LONG(given_unpacked_size)
    payload_end = .;
  }

  .data ALIGN(PE_SECTION_ALIGNMENT) : {
    KEEP(*(.global_offset_table))
    global_offset_table_end = .;
    *(.data .data.*)
    . = ALIGN(STORED_DATA_SIZE);
    image_end = .;
  }

  .bss (NOLOAD) : {
    bss_start = .;
    *(.bss.heap_end)
    *(.bss.heap_start)
    *(.bss.output_start)
    *(.bss.boot_machine_number)
    *(.bss.crc32_table)
    *(.bss.heap_live_count)
    *(.bss.heap_next)
    *(.bss .bss.* COMMON)
    bss_end = .;
  }
  stack_top = bss_end + STACK_SIZE;

  /* These must stay empty. */
  .unplaced_startup : { KEEP(*(.startup.*)) }
  .offset_table : { *(.got .got.*) }
  .constructors : { KEEP(*(.init_array* .preinit_array* .ctors*)) }

  /DISCARD/ : { *(.ARM.exidx* .ARM.extab* .comment) }
}

/* The firmware allocates SizeOfImage bytes, so the heap is the image's own on the UEFI road. */
pe_entry_point = stub_entry;
pe_data_start = ADDR(.data);
pe_text_size = ADDR(.data) - ADDR(.text);
pe_image_size = ALIGN(stack_top + HEAP_SIZE, PE_SECTION_ALIGNMENT);
pe_data_memory_size = ABSOLUTE(pe_image_size) - ABSOLUTE(pe_data_start);

/* scripts/build-image reads this, to warn of a kernel that the stub will refuse. */
uefi_kernel_room = UEFI_KERNEL_ROOM;

#define MESSAGE(words) #words

ASSERT(pe_header == PE_HEADER_OFFSET,
       "the boot header no longer points at the PE header")
ASSERT(startup_entry == ADDR(.text),
       "startup_entry must be the first code: the section map covers the code from there")
ASSERT(SIZEOF(.unplaced_startup) == 0,
       "a start-up routine has no place in image.ld: a move or the kernel could destroy it before it runs")

ASSERT(mover_code_end <= fix_addresses_and_clear_bss + (MOVE_GAP - MOVE_ALIGNMENT),
       "the code that finishes a move ends too far behind fix_addresses_and_clear_bss: the copy could overwrite it while it runs")
#define SURVIVES_THE_COPY(symbol) \
  ASSERT(symbol < mover_code_end, \
         MESSAGE(symbol runs after a move but lies where the copy could overwrite it))
SURVIVES_THE_COPY(move_image_above_kernel)
SURVIVES_THE_COPY(startup_link_words)
SURVIVES_THE_COPY(run_cache_routine_for_cpu)
SURVIVES_THE_COPY(cpu_cache_routine_table)
SURVIVES_THE_COPY(clean_caches_range)

ASSERT(check_image_placement < fix_addresses_and_clear_bss,
       "a move copies from check_image_placement on, and would leave fix_addresses_and_clear_bss behind")
#define SURVIVES_THE_KERNEL(symbol) \
  ASSERT(symbol > fix_addresses_and_clear_bss, \
         MESSAGE(symbol is still needed but lies where the kernel could overwrite it))
SURVIVES_THE_KERNEL(unpack_and_start_kernel)
SURVIVES_THE_KERNEL(startup_link_words)
SURVIVES_THE_KERNEL(hyp_trap_vector_table)
SURVIVES_THE_KERNEL(hyp_call_dispatch)
SURVIVES_THE_KERNEL(hvc_set_vector_base)
SURVIVES_THE_KERNEL(run_cache_routine_for_cpu)
SURVIVES_THE_KERNEL(cpu_cache_routine_table)
SURVIVES_THE_KERNEL(enable_caches)
SURVIVES_THE_KERNEL(disable_caches)
SURVIVES_THE_KERNEL(clean_caches_range)
SURVIVES_THE_KERNEL(handoff_hyp_vectors)
SURVIVES_THE_KERNEL(jump_to_kernel)
SURVIVES_THE_KERNEL(hyp_mmu_off_and_jump)
SURVIVES_THE_KERNEL(unpack_payload)

ASSERT(hyp_trap_vector_table % HVBAR_ALIGNMENT == 0 && handoff_hyp_vectors % HVBAR_ALIGNMENT == 0,
       "HVBAR can only point at a table on a 32-byte boundary")
ASSERT(extension_table == code_end && code_end <= payload_start && code_end - startup_entry <= SECTION_SIZE,
       "all code must lie ahead of the payload and within 1 MiB: the section map makes no more executable")

ASSERT(SIZEOF(.offset_table) == 0,
       "the compiler made an offset table, which nothing relocates: a symbol is not hidden")
ASSERT(SIZEOF(.constructors) == 0,
       "nothing runs static constructors")
ASSERT(global_offset_table == ADDR(.data) && global_offset_table_end - global_offset_table == ADDRESS_TABLE_SLOTS * 4,
       "global_offset_table must be the first ten words of .data")
ASSERT(SIZEOF(.data) == STORED_DATA_SIZE,
       "the stored .data must be 0x200 bytes, as the PE header says")
ASSERT(bss_start == image_end && SIZEOF(.bss) == BSS_SIZE,
       "bss must be the 0x418 bytes that boot loaders leave free; the UEFI stub runs before it is cleared and keeps its variables in .data")
