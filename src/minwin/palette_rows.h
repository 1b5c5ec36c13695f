// Rows of 8-bit screen pixels turned into 32-bit words through a 256-colour table, as a present does for every changed
// row; where the processor has 64-byte byte shuffles, 64 pixels at a time.
#pragma once

#include <cstdint>

namespace qor::minwin {

class PaletteRows {
 public:
  enum class Kernel {
    kBest,      // the widest this processor runs
    kPortable,  // plain word lookups, on any processor
  };
  // `colors` holds 256 words, copied: each pixel becomes its word as it is.
  explicit PaletteRows(const uint32_t* colors, Kernel kernel = Kernel::kBest);

  // out[x] = colors[source[x]] for x < count; `keep`, when given, receives the source bytes too, read once
  // for both.
  void Convert(const uint8_t* source, int32_t count, uint32_t* out, uint8_t* keep = nullptr) const;
  // The same with each pixel `factor` (1..4) times across: count x factor words.
  void Enlarge(const uint8_t* source, int32_t count, int32_t factor, uint32_t* out, uint8_t* keep = nullptr) const;
  // True when the 64-pixel kernel is in use.
  bool wide() const { return wide_; }

 private:
  uint32_t colors_[256];
  // Byte b of every colour, for the shuffles.
  alignas(64) uint8_t planes_[4][256];
  bool same_top_ = true;  // every colour's top byte the same
  bool wide_ = false;
};

}  // namespace qor::minwin
