// Palette rows: every kernel gives each pixel its colour word, `factor` times across, for rows of any length, and
// writes nothing past the row.
#include "minwin/palette_rows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace qor::minwin {
namespace {

TEST(PaletteRowsTest, EveryKernelGivesEachPixelItsWordFactorTimesAcrossAndNothingPastTheRow) {
  uint32_t seed = 2463534242u;  // a fixed sequence: every byte of every word
                                // differs between colours
  auto next = [&seed] {
    seed ^= seed << 13;
    seed ^= seed >> 17;
    seed ^= seed << 5;
    return seed;
  };
  constexpr uint32_t kUntouched = 0xDEADBEEF;
  // Opaque colours, whose top byte is not looked up, and colours differing in every byte.
  for (const uint32_t top : {0xFF000000u, 0u}) {
    uint32_t colors[256];
    for (uint32_t& color : colors) color = top != 0 ? (next() & 0xFFFFFF) | top : next();
    for (const PaletteRows::Kernel kernel : {PaletteRows::Kernel::kBest, PaletteRows::Kernel::kPortable}) {
      const PaletteRows rows(colors, kernel);
      for (const int32_t count : {1, 7, 8, 63, 64, 65, 127, 128, 200, 640, 1283}) {
        // Every index, the top ones too, at every place of a block.
        std::vector<uint8_t> source(static_cast<size_t>(count));
        for (uint8_t& pixel : source) pixel = static_cast<uint8_t>(next() >> 24);
        if (count >= 256) {
          for (int32_t i = 0; i < 256; ++i) source[static_cast<size_t>(i)] = static_cast<uint8_t>(255 - i);
        }
        for (int32_t factor = 1; factor <= 4; ++factor) {
          SCOPED_TRACE(std::string(top != 0 ? "opaque, " : "") +
                       (kernel == PaletteRows::Kernel::kBest ? "best" : "portable") + " kernel, " +
                       std::to_string(count) + " pixels " + std::to_string(factor) + " times");
          std::vector<uint32_t> out(static_cast<size_t>(count * factor) + 16, kUntouched);
          // Half the cases keep their source bytes as well.
          const bool keeping = (count + factor) % 2 != 0;
          std::vector<uint8_t> kept(static_cast<size_t>(count) + 16, 0xA5);
          uint8_t* keep = keeping ? kept.data() : nullptr;
          if (factor == 1) {
            rows.Convert(source.data(), count, out.data(), keep);
          } else {
            rows.Enlarge(source.data(), count, factor, out.data(), keep);
          }
          if (keeping) {
            EXPECT_TRUE(std::equal(source.begin(), source.end(), kept.begin())) << "the source bytes kept";
            EXPECT_TRUE(std::all_of(kept.begin() + count, kept.end(), [](uint8_t b) { return b == 0xA5; }))
                << "nothing kept past the row";
          }
          int wrong = 0;
          for (int32_t x = 0; x < count * factor; ++x) {
            if (out[static_cast<size_t>(x)] != colors[source[static_cast<size_t>(x / factor)]]) ++wrong;
          }
          EXPECT_EQ(wrong, 0);
          for (size_t x = static_cast<size_t>(count * factor); x < out.size(); ++x) {
            EXPECT_EQ(out[x], kUntouched) << "word " << x << " past the row";
          }
        }
      }
    }
  }
}

TEST(PaletteRowsTest, OnlyTheBestKernelMayBeWide) {
  const uint32_t colors[256] = {};
  EXPECT_FALSE(PaletteRows(colors, PaletteRows::Kernel::kPortable).wide());
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  __builtin_cpu_init();
  const bool can =
      __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi");
  EXPECT_EQ(PaletteRows(colors).wide(), can);
#endif
}

}  // namespace
}  // namespace qor::minwin
