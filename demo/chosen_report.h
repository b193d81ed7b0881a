#pragma once

// Prints the tree's model and "/chosen" and, on the UEFI road, what "/chosen" leads to.
void print_chosen(const void* tree);
