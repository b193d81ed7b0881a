#include "decompress/driver.h"

#include "decompress/address_table.h"
#include "decompress/board_output.h"
#include "decompress/halt.h"
#include "decompress/xz_adaptor.h"
#include "runtime/address.h"
#include "runtime/unaligned.h"

int unpack_payload(uint32_t kernel_dest, uint32_t heap_start, uint32_t heap_end,
                   uint32_t machine_number) {
  const address_table& table = global_offset_table;
  *table.output_start = kernel_dest;
  *table.heap_start = heap_start;
  *table.heap_end = heap_end;
  *table.boot_machine_number = machine_number;

  // The start-up made room for the recorded size and no more, whatever the stream holds.
  const uint32_t unpacked_size = load_le32(table.payload_end - sizeof(uint32_t));
  const auto payload_size = static_cast<uint32_t>(table.payload_end - table.payload_start);

  board_puts("Uncompressing Kovra...");
  if (run_xz_decoder(table.payload_start, payload_size, pointer_at<uint8_t>(kernel_dest),
                     unpacked_size, table.halt_with_error) != 0) {
    halt_with_error("decompressor returned an error");
  }
  board_puts(" done, booting the kernel.\n");
  return 0;
}
