#pragma once

#include <cstdint>

enum class secure_boot_state : uint32_t { not_determined = 1, disabled = 2, enabled = 3 };

// Reads the firmware's variables, and says so unless the answer is `disabled`.
secure_boot_state get_secure_boot_state();
