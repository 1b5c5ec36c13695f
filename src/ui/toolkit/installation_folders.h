// The classic installation's folder values in the emulated registry, each under the name a start-up value
// holds.
#pragma once

#include <optional>
#include <string>

#include "minwin/emulated_registry.h"

namespace qor::ui {


// The value as text (up to its first NUL), absent when the key or value is missing or empty.
std::optional<std::string> ReadDllLocation();
std::optional<std::string> ReadDataLocation();
std::optional<std::string> ReadTooBigLocation();
std::optional<std::string> ReadInstalledLocation();

}  // namespace qor::ui
