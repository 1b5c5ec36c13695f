// The saved battle state ("QSSB"): the fixed binary image of a world's changing fields, bound to the
// setup it was built from, and the command-log blob ("QSSC") that travels beside it. Saves, checkpoints
// and a LAN peer's replica carry them, so the readers trust nothing they read.
//
// Encoding: little-endian fixed widths written field by field, no padding; floats as their IEEE-754
// bits; flags one byte 0 or 1 (any non-zero byte reads as 1); lists and strings a uint32 count and then
// the elements.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "battle/battle_records.h"

namespace qor::battle {

struct World;

// Version 5 is the layout version 4 has always been written in (with the aftermath's end tick after the
// decision byte), under a number of its own; both read alike.
inline constexpr uint32_t kBattleStateVersion = 5;
inline constexpr uint32_t kOldestBattleStateVersion = 1;
inline constexpr uint32_t kCommandLogVersion = 1;

// Appends little-endian fields to a growing byte vector; `version` steers the version-dependent fields.
class StateWriter {
 public:
  StateWriter(std::vector<uint8_t>& out, uint32_t version) : out_(out), version_(version) {}

  uint32_t Version() const { return version_; }
  void U8(uint8_t value) { out_.push_back(value); }
  void U16(uint16_t value) { Bytes(value, 2); }
  void U32(uint32_t value) { Bytes(value, 4); }
  void U64(uint64_t value) { Bytes(value, 8); }
  void F32(float value);
  void Flag(uint8_t value) { U8(value != 0 ? 1 : 0); }
  void Count(size_t count) { U32(static_cast<uint32_t>(count)); }
  void String(const std::string& text);
  void IntList(std::span<const int32_t> values);

 private:
  void Bytes(uint64_t value, int count) {
    for (int i = 0; i < count; ++i) out_.push_back(static_cast<uint8_t>(value >> (8 * i)));
  }

  std::vector<uint8_t>& out_;
  uint32_t version_;
};

// Reads fields from one span. A read that would pass the end fails: the ok flag drops, the field is set
// to zero and the position stays; once the flag is down every later read fails alike, so a damaged
// input is read to the end of its layout without touching memory past it.
class StateReader {
 public:
  StateReader(std::span<const uint8_t> bytes, uint32_t version) : bytes_(bytes), version_(version) {}

  uint32_t Version() const { return version_; }
  void SetVersion(uint32_t version) { version_ = version; }
  bool Ok() const { return ok_; }
  void Fail() { ok_ = false; }
  size_t Position() const { return at_; }
  size_t Remaining() const { return bytes_.size() - at_; }

  uint8_t U8();
  uint16_t U16();
  uint32_t U32();
  uint64_t U64();
  // A float's bits; a NaN or infinity fails the read, since no world holds one and the passes would turn
  // it into undefined conversions.
  float F32();
  // Any non-zero byte is true.
  uint8_t Flag();
  // A list's element count. It fails, giving 0, when it exceeds the bytes left divided by the smallest
  // stored size of one element: an absurd count is refused before anything is reserved.
  uint32_t Count(size_t smallestElement);
  std::string String();
  std::vector<int32_t> IntList();

 private:
  // The next n bytes, or null after failing the read.
  const uint8_t* Take(size_t n);

  std::span<const uint8_t> bytes_;
  size_t at_ = 0;
  bool ok_ = true;
  uint32_t version_;
};

// The word that binds a saved state to its setup: the setup's number of unit records times a fixed odd
// multiplier (modulo 2^32), XOR-ed with the setup's seed.
uint32_t BattleStateCheckWord(const World& world);

// Appends the world's state in the format `version` (1 to 5; callers pass 5): the magic, the version,
// the check word, then the world image in that version's layout.
void WriteWorldState(const World& world, std::vector<uint8_t>& out, uint32_t version = kBattleStateVersion);

// Reads a state into a world freshly built from the same setup and options and not yet stepped. False on
// a short input, a foreign magic or version, a check word of another setup, a damaged count, an index
// out of its list, or a world that breaks its invariants; the world is then to be thrown away and
// nothing is reported consumed. On success `consumed` is the length of the state; bytes after it are the
// caller's concern.
// A counter, countdown, ratio or level outside what the engine produces is refused too. `reason`, when
// given, says why a state was refused.
bool ReadWorldState(World& world, std::span<const uint8_t> bytes, size_t* consumed, std::string* reason = nullptr);

// The command-log blob: the magic "QSSC", the blob version 1, then the command list in the version-4
// command layout.
std::vector<uint8_t> WriteCommandLog(std::span<const BattleCommand> commands);
// The commands of a blob; empty for a foreign magic or version, a command kind above 18, a short input
// or bytes left over.
std::optional<std::vector<BattleCommand>> ReadCommandLog(std::span<const uint8_t> bytes);

}  // namespace qor::battle
