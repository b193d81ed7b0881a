// Publishing and withdrawing the record that describes the screen.
#pragma once

#include "efistub/services/screen_info_record.h"

// Returns a record that is published but not yet filled, or null.
screen_info_record* alloc_screen_info();

// Withdraws and frees the record. Does nothing for null.
void free_screen_info(screen_info_record* record);
