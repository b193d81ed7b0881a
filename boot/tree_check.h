#pragma once

// Whether libfdt can be trusted to walk this device tree, which has the right magic number.
//
// libfdt copes with most damage itself, but not with two kinds: it reads a structure block at an
// odd address by words, which faults while the MMU is off, and a property whose length is negative
// makes it read beyond the tree or step backwards forever.
bool is_safe_to_walk(const void* tree);
