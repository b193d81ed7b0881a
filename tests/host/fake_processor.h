// Stands in for the assembly routines and linker symbols that the portable code relies on.
//
// A routine that never returns throws instead. The code under test is built without exceptions,
// so it runs no destructor on the way out, just as on the target.
#pragma once

#include <cstdint>
#include <string>

struct fake_processor {
  std::string board_output;
};

inline fake_processor processor;

struct halted {
  std::string message;
};
