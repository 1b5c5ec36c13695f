// References to texts held in the application's resource modules, and their loading hook.
#pragma once

#include <cstdint>
#include <string>

namespace qor {

// Low 16 bits: the string id; high 16 bits: the index of the resource module that holds it.
using TextRef = uint32_t;

// Fills the buffer (of the given size) with the text of the reference; answers 0 when it has none.
using TextRefLoader = int (*)(TextRef ref, int size, char* buffer);

// The application installs a loader over its resource modules; null removes it.
void SetTextRefLoader(TextRefLoader loader);

// The text of the reference, at most 255 characters: empty for 0 (the loader is not asked) and when the
// loader answers 0. Without a loader the zeroed buffer gives the empty text.
std::string LoadTextRef(TextRef ref);

}  // namespace qor
