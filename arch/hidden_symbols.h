// Included ahead of every C and C++ file built for ARM.
//
// -fvisibility=hidden covers definitions only. A declaration with default visibility makes the
// compiler reach the symbol through an offset table of absolute addresses, which nothing here
// would relocate.
#pragma once

#pragma GCC visibility push(hidden)
