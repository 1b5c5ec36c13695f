// What the sound layer asks of the application above it: the start-up asset values read from the
// classic release, the large-data folder and the display option word. The application implements it;
// without one there are no assets, no folder and the word is 256.
#pragma once

#include <cstdint>
#include <string>

namespace qor::media {

class SoundHost {
 public:
  virtual ~SoundHost() = default;
  // The zero-terminated value of the named start-up asset; null when not loaded.
  virtual const char* StartupAssetValue(const char* name) = 0;
  // The large-data folder from the registry; empty when there is none.
  virtual std::string ReadTooBigLocation() = 0;
  virtual uint32_t GetDisplayOptions() = 0;
  // Stores the word and writes it to the registry.
  virtual void SetDisplayOptions(uint32_t word) = 0;
};

}  // namespace qor::media
