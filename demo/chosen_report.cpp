/*
 * Prints a device tree's model, then the properties of "/chosen" one by one, then what can be
 * worked out from them. number_in turns a property into a number, for the single lines as well as
 * for the initrd's size and the addresses that lead to the UEFI system table and memory map. A
 * tree without "/chosen" ends the report after the model.
 */
#include "demo/chosen_report.h"

#include <libfdt.h>

#include <cstring>

#include "demo/semihosting.h"
#include "demo/tables_report.h"
#include "efistub/text/parameters.h"
#include "runtime/address.h"

namespace {

// The low half of a property of one or two cells; 0 if there is none.
uint32_t number_in(const void* tree, int node, const char* name) {
  int length = 0;
  const auto* cells = static_cast<const fdt32_t*>(fdt_getprop(tree, node, name, &length));
  // A property of 8 bytes gives cells[1], one of 4 bytes cells[0], both stored big-endian. Any
  // other length counts as absent.
  return cells != nullptr && (length == 4 || length == 8) ? fdt32_ld(&cells[length / 4 - 1]) : 0;
}

// Only values of known meaning are shown: loaders also put random seeds here.
void print_property(const void* tree, int node, int property) {
  const char* name = nullptr;
  int length = 0;
  const void* value = fdt_getprop_by_offset(tree, property, &name, &length);
  if (strcmp(name, "bootargs") == 0 || strcmp(name, "stdout-path") == 0) {
    // The length bounds the text, so a value without a final zero can't run on.
    print("    %s = \"%.*s\"\n", name, length, value);
  } else if (has_prefix(name, "kovra,")) {
    print("    %s = 0x%x\n", name, number_in(tree, node, name));
  } else {
    print("    %s: %d bytes\n", name, length);
  }
}

}  // namespace

void print_chosen(const void* tree) {
  int length = 0;
  if (const void* model = fdt_getprop(tree, 0, "model", &length); model != nullptr) {
    print("  model = \"%.*s\"\n", length, model);
  }
  const int chosen = fdt_path_offset(tree, "/chosen");
  if (chosen < 0) {
    return;
  }
  print("  /chosen\n");
  int property = 0;
  fdt_for_each_property_offset(property, tree, chosen) { print_property(tree, chosen, property); }

  const auto number = [&](const char* name) { return number_in(tree, chosen, name); };
  // Low halves are enough for a difference: 0x48100000 less 0x48000000 gives 0x100000, and two
  // absent properties give 0.
  if (const uint32_t size = number("kovra,initrd-end") - number("kovra,initrd-start"); size != 0) {
    print("  initrd of %u bytes\n", size);
  }
  if (const uint32_t table = number("kovra,uefi-system-table"); table != 0) {
    print_configuration_tables(
        *pointer_at<const EFI_SYSTEM_TABLE>(table),
        memory_map(pointer_at<EFI_MEMORY_DESCRIPTOR>(number("kovra,uefi-mmap-start")),
                   number("kovra,uefi-mmap-size"), number("kovra,uefi-mmap-desc-size")));
  }
}
