#include "boot/tree_check.h"

#include <libfdt.h>

#include "runtime/address.h"

bool is_safe_to_walk(const void* tree) {
  if ((address_of(tree) | fdt_off_dt_struct(tree)) % FDT_TAGSIZE != 0) {
    return false;
  }
  for (int offset = 0, next = 0;; offset = next) {
    const uint32_t tag = fdt_next_tag(tree, offset, &next);
    if (tag == FDT_END) {
      return true;  // or libfdt has seen damage, and will stop here too
    }
    if (tag == FDT_PROP && next < offset + int{sizeof(struct fdt_property)}) {
      return false;
    }
  }
}
