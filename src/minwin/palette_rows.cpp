// Palette rows: word lookups everywhere, byte shuffles over 64 pixels where AVX-512 VBMI runs.
#include "minwin/palette_rows.h"

#include <array>
#include <cstddef>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define QOR_PALETTE_ROWS_WIDE 1
#endif

namespace qor::minwin {

namespace {

template <int32_t F>
void EnlargePortable(const uint32_t* colors, const uint8_t* source, int32_t count, uint32_t* out) {
  int32_t x = 0;
  // Eight pixels read at once: a byte load per pixel is what bounds the plain loop.
  for (; x + 8 <= count; x += 8) {
    uint64_t eight = 0;
    std::memcpy(&eight, source + x, sizeof eight);
    for (int32_t i = 0; i < 8; ++i) {
      const uint32_t color = colors[(eight >> (8 * i)) & 0xFF];
      for (int32_t j = 0; j < F; ++j) out[(x + i) * F + j] = color;
    }
  }
  for (; x < count; ++x) {
    for (int32_t j = 0; j < F; ++j) out[x * F + j] = colors[source[x]];
  }
}

#ifdef QOR_PALETTE_ROWS_WIDE

// The unpacking below interleaves within 128-bit lanes: word j of lane L of the k-th result holds pixel 16 L + 4 k + j
// of the block. Fetching index 16 k + 4 L + j into that place instead makes the four results the block's pixels in
// order. Each pattern also enlarges: block r of a row enlarged F times starts at source pixel 64 r / F.
using Pattern = std::array<uint8_t, 64>;

constexpr Pattern MakePattern(int32_t factor, int32_t block) {
  Pattern pattern{};
  for (int32_t at = 0; at < 64; ++at) {
    const int32_t lane = at / 16;
    const int32_t part = (at / 4) % 4;
    const int32_t pixel = part * 16 + lane * 4 + at % 4;
    pattern[static_cast<size_t>(at)] = static_cast<uint8_t>((64 * block + pixel) / factor);
  }
  return pattern;
}

alignas(64) constexpr Pattern kPatterns[4][4] = {
    {MakePattern(1, 0), {}, {}, {}},
    {MakePattern(2, 0), MakePattern(2, 1), {}, {}},
    {MakePattern(3, 0), MakePattern(3, 1), MakePattern(3, 2), {}},
    {MakePattern(4, 0), MakePattern(4, 1), MakePattern(4, 2), MakePattern(4, 3)},
};

bool CanShuffleBytes() {
  // It may be asked before the runtime's own start-up code has looked at the processor.
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
         __builtin_cpu_supports("avx512vbmi");
}

// What the processor can do does not change while the program runs: asked once.
const bool kCanShuffleBytes = CanShuffleBytes();

struct Planes {
  __m512i low[4];  // colours 0..127 of each byte, as two registers' worth
  __m512i low2[4];
  __m512i high[4];  // colours 128..255
  __m512i high2[4];
};

__attribute__((target("avx512f,avx512bw,avx512vbmi"))) inline void LoadPlanes(const uint8_t (*planes)[256],
                                                                              Planes& into) {
  for (int b = 0; b < 4; ++b) {
    into.low[b] = _mm512_load_si512(planes[b]);
    into.low2[b] = _mm512_load_si512(planes[b] + 64);
    into.high[b] = _mm512_load_si512(planes[b] + 128);
    into.high2[b] = _mm512_load_si512(planes[b] + 192);
  }
}

// 64 words from 64 indexes already placed by a pattern. The top byte of every colour is most often the same (opaque):
// with `kSameTop` it is taken from the first colour, not looked up.
template <bool kSameTop>
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) inline void ConvertBlock(const Planes& planes, __m512i index,
                                                                                uint32_t* out) {
  const __mmask64 high = _mm512_movepi8_mask(index);
  __m512i bytes[4];
  constexpr int kLookedUp = kSameTop ? 3 : 4;
  if constexpr (kSameTop) bytes[3] = planes.low[3];
  for (int b = 0; b < kLookedUp; ++b) {
    const __m512i low = _mm512_permutex2var_epi8(planes.low[b], index, planes.low2[b]);
    const __m512i upper = _mm512_permutex2var_epi8(planes.high[b], index, planes.high2[b]);
    bytes[b] = _mm512_mask_blend_epi8(high, low, upper);
  }
  const __m512i bg_low = _mm512_unpacklo_epi8(bytes[0], bytes[1]);
  const __m512i bg_high = _mm512_unpackhi_epi8(bytes[0], bytes[1]);
  const __m512i ra_low = _mm512_unpacklo_epi8(bytes[2], bytes[3]);
  const __m512i ra_high = _mm512_unpackhi_epi8(bytes[2], bytes[3]);
  _mm512_storeu_si512(out, _mm512_unpacklo_epi16(bg_low, ra_low));
  _mm512_storeu_si512(out + 16, _mm512_unpackhi_epi16(bg_low, ra_low));
  _mm512_storeu_si512(out + 32, _mm512_unpacklo_epi16(bg_high, ra_high));
  _mm512_storeu_si512(out + 48, _mm512_unpackhi_epi16(bg_high, ra_high));
}

// The whole blocks of 64 source pixels; returns how many pixels were done.
template <bool kSameTop, int32_t kFactor, bool kKeep>
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) int32_t EnlargeWide(const uint8_t (*planes)[256],
                                                                           const uint8_t* source, int32_t count,
                                                                           uint32_t* out, uint8_t* keep) {
  Planes loaded;
  LoadPlanes(planes, loaded);
  int32_t x = 0;
  for (; x + 64 <= count; x += 64) {
    const __m512i block = _mm512_loadu_si512(source + x);
    if constexpr (kKeep) _mm512_storeu_si512(keep + x, block);
    for (int32_t r = 0; r < kFactor; ++r) {
      const __m512i pattern = _mm512_load_si512(kPatterns[kFactor - 1][static_cast<size_t>(r)].data());
      // The masked form: the plain one leaves GCC warning of an unset pass-through register.
      ConvertBlock<kSameTop>(loaded, _mm512_maskz_permutexvar_epi8(~__mmask64{0}, pattern, block),
                             out + x * kFactor + 64 * r);
    }
  }
  return x;
}

template <bool kSameTop, bool kKeep>
int32_t EnlargeWide(const uint8_t (*planes)[256], const uint8_t* source, int32_t count, int32_t factor,
                    uint32_t* out, uint8_t* keep) {
  switch (factor) {
    case 1: return EnlargeWide<kSameTop, 1, kKeep>(planes, source, count, out, keep);
    case 2: return EnlargeWide<kSameTop, 2, kKeep>(planes, source, count, out, keep);
    case 3: return EnlargeWide<kSameTop, 3, kKeep>(planes, source, count, out, keep);
    default: return EnlargeWide<kSameTop, 4, kKeep>(planes, source, count, out, keep);
  }
}

#endif

}  // namespace

PaletteRows::PaletteRows(const uint32_t* colors, Kernel kernel) {
  std::memcpy(colors_, colors, sizeof colors_);
  for (int32_t i = 0; i < 256; ++i) {
    for (int32_t b = 0; b < 4; ++b) planes_[b][i] = static_cast<uint8_t>(colors[i] >> (8 * b));
    same_top_ = same_top_ && planes_[3][i] == planes_[3][0];
  }
#ifdef QOR_PALETTE_ROWS_WIDE
  wide_ = kernel == Kernel::kBest && kCanShuffleBytes;
#else
  (void)kernel;
#endif
}

void PaletteRows::Convert(const uint8_t* source, int32_t count, uint32_t* out, uint8_t* keep) const {
  Enlarge(source, count, 1, out, keep);
}

void PaletteRows::Enlarge(const uint8_t* source, int32_t count, int32_t factor, uint32_t* out,
                          uint8_t* keep) const {
  if (count <= 0 || factor < 1 || factor > 4) return;
  int32_t done = 0;
#ifdef QOR_PALETTE_ROWS_WIDE
  if (wide_ && keep != nullptr) {
    done = same_top_ ? EnlargeWide<true, true>(planes_, source, count, factor, out, keep)
                     : EnlargeWide<false, true>(planes_, source, count, factor, out, keep);
  } else if (wide_) {
    done = same_top_ ? EnlargeWide<true, false>(planes_, source, count, factor, out, keep)
                     : EnlargeWide<false, false>(planes_, source, count, factor, out, keep);
  }
#endif
  source += done;
  count -= done;
  out += static_cast<ptrdiff_t>(done) * factor;
  if (keep != nullptr) std::memcpy(keep + done, source, static_cast<size_t>(count));
  switch (factor) {
    case 1: EnlargePortable<1>(colors_, source, count, out); break;
    case 2: EnlargePortable<2>(colors_, source, count, out); break;
    case 3: EnlargePortable<3>(colors_, source, count, out); break;
    default: EnlargePortable<4>(colors_, source, count, out); break;
  }
}

}  // namespace qor::minwin
