// The stub's settings, and the command-line options that change them. docs/options.md lists them.
#pragma once

#include "efistub/uefi/types.h"

extern bool efi_nokaslr;  // the kernel is never placed at random, so nothing reads this
extern bool efi_nochunk;  // files are never read in chunks, so nothing reads this
extern bool efi_noinitrd;
extern bool efi_novamap;
extern bool efi_disable_pci_dma;
extern bool efi_cleared_flag;  // cleared by every "efi" option

bool efi_cleared_flag_is_clear();

// Applies the options in `cmdline`, which may be null and is left unchanged. Fails only when there
// is no memory for a working copy.
EFI_STATUS parse_stub_options(const char* cmdline);
