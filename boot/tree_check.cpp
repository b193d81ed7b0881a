#include "boot/tree_check.h"

#include <libfdt.h>

#include "runtime/address.h"

bool is_safe_to_walk(const void* tree) {
  if (address_of(tree) % FDT_TAGSIZE != 0 || fdt_off_dt_struct(tree) % FDT_TAGSIZE != 0) {
    return false;
  }
  for (int offset = 0, next = 0;; offset = next) {
    const uint32_t tag = fdt_next_tag(tree, offset, &next);
    if (tag == FDT_END) {
      return true;  // or libfdt has seen damage, and will stop here too
    }
    if (tag == FDT_PROP) {
      const auto* tag_and_length = static_cast<const fdt32_t*>(fdt_offset_ptr(tree, offset, 0));
      if (fdt32_to_cpu(tag_and_length[1]) > INT32_MAX) {
        return false;
      }
    }
  }
}
