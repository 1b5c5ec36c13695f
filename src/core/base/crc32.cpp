// The CRC-32 tables and register steps.
#include "core/base/crc32.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#endif

namespace qor {
namespace {

// kTables[0] is the classic byte table; kTables[k][i] is the register change of byte i followed by k zero
// bytes, so sixteen bytes can be folded in with sixteen independent look-ups instead of a chain of
// sixteen dependent ones. The state checksum runs over the whole campaign every step; on processors with
// carry-less multiplication long runs go faster still (FoldBlocks).
constexpr int kSlices = 16;
using Tables = std::array<std::array<uint32_t, 256>, kSlices>;

constexpr Tables MakeTables() {
  Tables tables{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t r = i << 24;
    for (int step = 0; step < 8; ++step) r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : r << 1;
    tables[0][i] = r;
  }
  for (int k = 1; k < kSlices; ++k) {
    for (uint32_t i = 0; i < 256; ++i) {
      const uint32_t previous = tables[k - 1][i];
      tables[k][i] = (previous << 8) ^ tables[0][previous >> 24];
    }
  }
  return tables;
}

// Built at compile time, so there is nothing to initialise lazily.
constexpr Tables kTables = MakeTables();
static_assert(kTables[0][1] == 0x04C11DB7u && kTables[0][255] == 0xB1F740B4u);

inline uint32_t ByteSwap(uint32_t v) {
  return (v << 24) | ((v << 8) & 0x00FF0000u) | ((v >> 8) & 0x0000FF00u) | (v >> 24);
}

// Four bytes in stream order as one word, the first byte highest (the register's own order).
inline uint32_t BigEndianWord(const uint8_t* p) {
  uint32_t word;
  std::memcpy(&word, p, sizeof(word));
  if constexpr (std::endian::native == std::endian::little) word = ByteSwap(word);
  return word;
}

// The register after four bytes whose stream-order word (first byte highest) XORed into it is `x`.
constexpr uint32_t FoldWord(uint32_t x, int slice) {
  return kTables[slice + 3][x >> 24] ^ kTables[slice + 2][(x >> 16) & 0xFF] ^ kTables[slice + 1][(x >> 8) & 0xFF] ^
         kTables[slice][x & 0xFF];
}

// x^n mod P, the remainders the carry-less folding multiplies by.
constexpr uint32_t PowerOfXModP(int n) {
  uint32_t r = 1;
  for (int i = 0; i < n; ++i) r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : r << 1;
  return r;
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define QOR_CRC32_FOLDING 1

constexpr uint64_t kXPow576 = PowerOfXModP(576);
constexpr uint64_t kXPow512 = PowerOfXModP(512);
constexpr uint64_t kXPow192 = PowerOfXModP(192);
constexpr uint64_t kXPow128 = PowerOfXModP(128);
constexpr uint64_t kXPow96 = PowerOfXModP(96);
constexpr uint64_t kXPow64 = PowerOfXModP(64);

// Long runs are folded sixteen bytes at a time by carry-less multiplication: a block read as a 128-bit
// polynomial (first byte highest) times x^128 is congruent, modulo P, to its high half times x^192 mod P
// plus its low half times x^128 mod P, which is short enough to add onto the next block. The folded value
// is congruent to the whole run; the register is that value times x^32, reduced. The result is the same
// polynomial arithmetic as the tables', so every path gives the same register.
// Sixteen bytes as one 128-bit polynomial, the first byte highest.
__attribute__((target("ssse3"))) inline __m128i LoadBlock(const uint8_t* at) {
  const __m128i reverse = _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)), reverse);
}

// The first block with the register added onto its first four bytes.
__attribute__((target("pclmul,ssse3,sse4.1"))) inline __m128i StartFolding(uint32_t r, const uint8_t* p) {
  return _mm_xor_si128(LoadBlock(p), _mm_set_epi32(static_cast<int32_t>(r), 0, 0, 0));
}

// The remainder after one more block is folded on.
__attribute__((target("pclmul,ssse3,sse4.1"))) inline __m128i FoldStep(__m128i acc, __m128i fold, const uint8_t* p) {
  const __m128i high = _mm_clmulepi64_si128(acc, fold, 0x11);
  const __m128i low = _mm_clmulepi64_si128(acc, fold, 0x00);
  return _mm_xor_si128(_mm_xor_si128(high, low), LoadBlock(p));
}

// The value times x^128 (congruent, not reduced), with nothing added.
__attribute__((target("pclmul,ssse3,sse4.1"))) inline __m128i Shift(__m128i acc, __m128i fold) {
  return _mm_xor_si128(_mm_clmulepi64_si128(acc, fold, 0x11), _mm_clmulepi64_si128(acc, fold, 0x00));
}

// The remainder after the next `blocks` blocks are folded on. One remainder is one chain of dependent
// multiplications, each waiting for the one before; a long run is folded as four interleaved lanes instead,
// each block onto the lane four blocks back (times x^512), and the lanes are joined at the end. The value
// is congruent to the single chain's, so the register comes out the same.
__attribute__((target("pclmul,ssse3,sse4.1"))) inline __m128i FoldOnto(__m128i acc, const uint8_t* p,
                                                                      size_t blocks) {
  const __m128i fold = _mm_set_epi64x(static_cast<int64_t>(kXPow192), static_cast<int64_t>(kXPow128));
  const uint8_t* const end = p + 16 * blocks;
  if (blocks >= 8) {
    const __m128i fold4 = _mm_set_epi64x(static_cast<int64_t>(kXPow576), static_cast<int64_t>(kXPow512));
    // The run so far is lane0 * x^384 + lane1 * x^256 + lane2 * x^128 + lane3.
    __m128i lane0 = FoldStep(acc, fold, p);
    __m128i lane1 = LoadBlock(p + 16);
    __m128i lane2 = LoadBlock(p + 32);
    __m128i lane3 = LoadBlock(p + 48);
    for (p += 64; end - p >= 64; p += 64) {
      lane0 = FoldStep(lane0, fold4, p);
      lane1 = FoldStep(lane1, fold4, p + 16);
      lane2 = FoldStep(lane2, fold4, p + 32);
      lane3 = FoldStep(lane3, fold4, p + 48);
    }
    acc = _mm_xor_si128(Shift(lane0, fold), lane1);
    acc = _mm_xor_si128(Shift(acc, fold), lane2);
    acc = _mm_xor_si128(Shift(acc, fold), lane3);
  }
  for (; p != end; p += 16) acc = FoldStep(acc, fold, p);
  return acc;
}

// The register of a remainder: the remainder times x^32, reduced.
__attribute__((target("pclmul,ssse3,sse4.1"))) inline uint32_t Reduce(__m128i acc) {
  // acc * x^32 = hi * x^96 + lo * x^32: below 2^96 once hi * x^96 is replaced by hi * (x^96 mod P).
  const uint64_t lo = static_cast<uint64_t>(_mm_cvtsi128_si64(acc));
  const uint64_t hi = static_cast<uint64_t>(_mm_extract_epi64(acc, 1));
  __m128i t = _mm_clmulepi64_si128(_mm_set_epi64x(0, static_cast<int64_t>(hi)),
                                   _mm_set_epi64x(0, static_cast<int64_t>(kXPow96)), 0x00);
  t = _mm_xor_si128(t, _mm_set_epi64x(static_cast<int64_t>(lo >> 32), static_cast<int64_t>(lo << 32)));
  // t = th * x^64 + tl with th below 2^32: th * (x^64 mod P) + tl is below 2^64.
  const uint64_t tl = static_cast<uint64_t>(_mm_cvtsi128_si64(t));
  const uint64_t th = static_cast<uint64_t>(_mm_extract_epi64(t, 1));
  const __m128i v = _mm_clmulepi64_si128(_mm_set_epi64x(0, static_cast<int64_t>(th)),
                                         _mm_set_epi64x(0, static_cast<int64_t>(kXPow64)), 0x00);
  const uint64_t u = static_cast<uint64_t>(_mm_cvtsi128_si64(v)) ^ tl;
  // u = uh * x^32 + ul; uh * x^32 mod P is the table step of four zero bytes.
  return FoldWord(static_cast<uint32_t>(u >> 32), 0) ^ static_cast<uint32_t>(u);
}

__attribute__((target("pclmul,ssse3,sse4.1"))) uint32_t FoldBlocks(uint32_t r, const uint8_t* p, size_t blocks) {
  return Reduce(FoldOnto(StartFolding(r, p), p + 16, blocks - 1));
}

// Folds whole 64-byte groups onto the four kept lanes, each block onto its lane's value four blocks back
// (times x^512); without kept lanes, the first group starts them with the register added on.
__attribute__((target("pclmul,ssse3,sse4.1"))) void FoldGroupsOntoLanes(uint64_t* lanes, bool* kept, uint32_t r,
                                                                       const uint8_t* p, size_t groups) {
  auto* kept_lanes = reinterpret_cast<__m128i*>(lanes);
  __m128i lane0, lane1, lane2, lane3;
  if (*kept) {
    lane0 = _mm_load_si128(kept_lanes);
    lane1 = _mm_load_si128(kept_lanes + 1);
    lane2 = _mm_load_si128(kept_lanes + 2);
    lane3 = _mm_load_si128(kept_lanes + 3);
  } else {
    lane0 = StartFolding(r, p);
    lane1 = LoadBlock(p + 16);
    lane2 = LoadBlock(p + 32);
    lane3 = LoadBlock(p + 48);
    p += 64;
    --groups;
  }
  const __m128i fold4 = _mm_set_epi64x(static_cast<int64_t>(kXPow576), static_cast<int64_t>(kXPow512));
  for (const uint8_t* const end = p + 64 * groups; p != end; p += 64) {
    lane0 = FoldStep(lane0, fold4, p);
    lane1 = FoldStep(lane1, fold4, p + 16);
    lane2 = FoldStep(lane2, fold4, p + 32);
    lane3 = FoldStep(lane3, fold4, p + 48);
  }
  _mm_store_si128(kept_lanes, lane0);
  _mm_store_si128(kept_lanes + 1, lane1);
  _mm_store_si128(kept_lanes + 2, lane2);
  _mm_store_si128(kept_lanes + 3, lane3);
  *kept = true;
}

// The register of the kept lanes joined, with the next `blocks` blocks folded on after them.
__attribute__((target("pclmul,ssse3,sse4.1"))) uint32_t ReduceLanes(const uint64_t* lanes, const uint8_t* p,
                                                                    size_t blocks) {
  const auto* kept_lanes = reinterpret_cast<const __m128i*>(lanes);
  const __m128i fold = _mm_set_epi64x(static_cast<int64_t>(kXPow192), static_cast<int64_t>(kXPow128));
  __m128i acc = _mm_xor_si128(Shift(_mm_load_si128(kept_lanes), fold), _mm_load_si128(kept_lanes + 1));
  acc = _mm_xor_si128(Shift(acc, fold), _mm_load_si128(kept_lanes + 2));
  acc = _mm_xor_si128(Shift(acc, fold), _mm_load_si128(kept_lanes + 3));
  for (const uint8_t* const end = p + 16 * blocks; p != end; p += 16) acc = FoldStep(acc, fold, p);
  return Reduce(acc);
}

bool CanFold() {
  // It may be asked before the runtime's own start-up code has looked at the processor.
  __builtin_cpu_init();
  return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("ssse3") && __builtin_cpu_supports("sse4.1");
}

// What the processor can do does not change while the program runs: asked once.
const bool kCanFold = CanFold();
#endif

// a * b mod P. The product of two remainders has at most 63 bits: its high word times x^32 is the table
// step of four zero bytes.
uint32_t MultiplyModP(uint32_t a, uint32_t b);

#ifdef QOR_CRC32_FOLDING
__attribute__((target("pclmul,sse4.1"))) uint32_t MultiplyByFolding(uint32_t a, uint32_t b) {
  const __m128i product = _mm_clmulepi64_si128(_mm_cvtsi32_si128(static_cast<int32_t>(a)),
                                               _mm_cvtsi32_si128(static_cast<int32_t>(b)), 0x00);
  const auto u = static_cast<uint64_t>(_mm_cvtsi128_si64(product));
  return FoldWord(static_cast<uint32_t>(u >> 32), 0) ^ static_cast<uint32_t>(u);
}
#endif

constexpr uint32_t MultiplyBitwise(uint32_t a, uint32_t b) {
  uint64_t product = 0;
  for (int bit = 0; bit < 32; ++bit) {
    if ((b >> bit) & 1u) product ^= static_cast<uint64_t>(a) << bit;
  }
  return FoldWord(static_cast<uint32_t>(product >> 32), 0) ^ static_cast<uint32_t>(product);
}

uint32_t MultiplyModP(uint32_t a, uint32_t b) {
#ifdef QOR_CRC32_FOLDING
  if (kCanFold) return MultiplyByFolding(a, b);
#endif
  return MultiplyBitwise(a, b);
}

// x^(8 * 2^k) mod P for every bit k of a length: a length's power is the product of those of its bits.
constexpr std::array<uint32_t, 64> MakeByteShifts() {
  std::array<uint32_t, 64> shifts{};
  uint32_t square = 0x100u;  // x^8: one byte
  for (uint32_t& shift : shifts) {
    shift = square;
    square = MultiplyBitwise(square, square);
  }
  return shifts;
}
constexpr std::array<uint32_t, 64> kByteShifts = MakeByteShifts();

// The powers of the lengths below this, looked up: nearly every run a checksum keeps is one copy's,
// a few hundred bytes, and a run's power is asked each time it is made.
constexpr uint64_t kTabledShifts = 1024;
constexpr std::array<uint32_t, kTabledShifts> MakeTabledShifts() {
  std::array<uint32_t, kTabledShifts> powers{};
  powers[0] = 1;
  // The power of a length is that of the length without its lowest bit times that bit's.
  for (uint64_t length = 1; length < kTabledShifts; ++length) {
    powers[length] = MultiplyBitwise(powers[length & (length - 1)], kByteShifts[std::countr_zero(length)]);
  }
  return powers;
}
constexpr std::array<uint32_t, kTabledShifts> kTabledShiftPowers = MakeTabledShifts();

// Runs shorter than this go through the tables: the folding's set-up and final reduction cost more.
constexpr int kFoldingMinimum = 64;

// The register after the run of bytes.
uint32_t FoldRun(uint32_t r, const uint8_t* p, int left) {
#ifdef QOR_CRC32_FOLDING
  if (left >= kFoldingMinimum && kCanFold) {
    const int blocks = left / 16;
    r = FoldBlocks(r, p, static_cast<size_t>(blocks));
    p += blocks * 16;
    left -= blocks * 16;
  }
#endif
  while (left >= kSlices) {
    const uint32_t x0 = r ^ BigEndianWord(p);
    r = FoldWord(x0, 12) ^ FoldWord(BigEndianWord(p + 4), 8) ^ FoldWord(BigEndianWord(p + 8), 4) ^
        FoldWord(BigEndianWord(p + 12), 0);
    p += kSlices;
    left -= kSlices;
  }
  while (left >= 4) {
    r = FoldWord(r ^ BigEndianWord(p), 0);
    p += 4;
    left -= 4;
  }
  for (; left > 0; --left) r = (r << 8) ^ kTables[0][(r >> 24) ^ *p++];
  return r;
}

}  // namespace

void Crc32::AddBytes(const void* bytes, int length) {
  // The gathered words came first.
  if (next_ != words_ || folding_) Flush();
  register_ = FoldRun(register_, static_cast<const uint8_t*>(bytes), length);
  length_ += static_cast<uint64_t>(length);
}

void Crc32::AddRun(const Crc32Run& run) {
  if (next_ != words_ || folding_) Flush();
  register_ = MultiplyModP(register_, run.shift) ^ run.value;
  length_ += run.length;
}

Crc32Run Crc32::AsRun() const {
  const uint64_t length = Length();
  return {GetRegister(), ShiftFor(length), length};
}

uint32_t Crc32::ShiftFor(uint64_t length) {
  if (length < kTabledShifts) return kTabledShiftPowers[length];
  uint32_t power = 1;
  for (; length != 0; length &= length - 1) power = MultiplyModP(power, kByteShifts[std::countr_zero(length)]);
  return power;
}

void Crc32::FoldWholeBlocks() const {
  const auto count = static_cast<int>(next_ - words_);
  const int whole = count - count % 16;
  const auto* bytes = reinterpret_cast<const uint8_t*>(words_);
#ifdef QOR_CRC32_FOLDING
  if (whole > 0 && kCanFold) {
    FoldGroupsOntoLanes(lanes_, &folding_, register_, bytes, static_cast<size_t>(whole / 16));
  } else {
    register_ = FoldRun(register_, bytes, whole * 4);
  }
#else
  register_ = FoldRun(register_, bytes, whole * 4);
#endif
  length_ += static_cast<uint64_t>(whole) * 4;
  const int rest = count - whole;
  for (int i = 0; i < rest; ++i) words_[i] = words_[whole + i];
  next_ = words_ + rest;
}

void Crc32::Flush() const {
  FoldWholeBlocks();
  const auto* bytes = reinterpret_cast<const uint8_t*>(words_);
  int count = static_cast<int>(next_ - words_);
#ifdef QOR_CRC32_FOLDING
  if (folding_) {
    // The whole blocks left go onto the joined lanes before the reduction, the rest through the tables.
    const int blocks = count / 4;
    register_ = ReduceLanes(lanes_, bytes, static_cast<size_t>(blocks));
    folding_ = false;
    bytes += blocks * 16;
    count -= blocks * 4;
  }
#endif
  register_ = FoldRun(register_, bytes, count * 4);
  length_ += static_cast<uint64_t>(next_ - words_) * 4;
  next_ = words_;
}

void Crc32::CopyFrom(const Crc32& other) {
  register_ = other.register_;
  folding_ = other.folding_;
  length_ = other.length_;
  std::memcpy(lanes_, other.lanes_, sizeof(lanes_));
  const std::ptrdiff_t count = other.next_ - other.words_;
  std::memcpy(words_, other.words_, static_cast<size_t>(count) * sizeof(uint32_t));
  next_ = words_ + count;
}

void Crc32::AddUInt16(uint16_t value) {
  const uint8_t bytes[2] = {uint8_t(value), uint8_t(value >> 8)};
  AddBytes(bytes, 2);
}

}  // namespace qor
