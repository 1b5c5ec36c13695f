// References to texts held in the application's resource modules, and their loading through the platform.
#pragma once

#include <cstdint>
#include <string>

namespace qor {

// Low 16 bits: the string id; high 16 bits: the index of the resource module that holds it.
using TextRef = uint32_t;

// The text of the reference as the current campaign's platform loads it over the application's resource
// modules (PlatformServices::LoadText), at most 255 characters: empty for 0 (the platform is not asked)
// and when the platform answers 0. The headless platform leaves the zeroed buffer, which gives the empty
// text.
std::string LoadTextRef(TextRef ref);

}  // namespace qor
