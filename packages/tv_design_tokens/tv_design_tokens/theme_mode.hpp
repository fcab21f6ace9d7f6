#pragma once

// The learner's choice of look: follow the desktop, or always light or dark. The
// settings store keeps it as "system", "light" or "dark".

namespace tarvello::tokens {

enum class ThemeMode { system, light, dark };

}  // namespace tarvello::tokens
