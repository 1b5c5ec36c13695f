// The text battle snapshot: a battle's whole description as versioned, line-oriented key=value text,
// written when a battle is set up and read back into an identical description (the flow's save, the
// battle corpus, staging a battle from a file).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "battle/battle_setup.h"

namespace qor::battle {

// The version every snapshot is written in; a reader takes 1 to this.
inline constexpr int kSnapshotVersion = 4;

// A snapshot text that breaks the format or describes no valid battle. The reason is for diagnostics
// only: callers decide by the failure, never by its words.
class ParseError : public std::runtime_error {
 public:
  explicit ParseError(const std::string& reason) : std::runtime_error(reason) {}
};

// One parsed line: its kind word, its keys (unique) and the version of the file it came from.
struct SnapshotLine {
  std::string kind;
  std::map<std::string, std::string, std::less<>> values;
  int version = kSnapshotVersion;

  // Removes the key and answers its value (unquoted); ParseError when it is absent.
  std::string Take(std::string_view key);
  // The typed takers: the whole value must have the form, else ParseError.
  uint32_t TakeUnsigned(std::string_view key);
  int32_t TakeSigned(std::string_view key);
  uint32_t TakeHex(std::string_view key);
  uint8_t TakeFlag(std::string_view key);
  uint8_t TakeSide(std::string_view key);
  uint8_t TakeWeapon(std::string_view key);
  ArcTriple TakeTriple(std::string_view key);
  float TakeFloat(std::string_view key);
  // Fails unless every key was taken.
  void ExpectEmpty() const;
};

// The kind word and keys of one line (no line feed); ParseError on a malformed line.
SnapshotLine ParseSnapshotLine(std::string_view line);

// The snapshot text of a setup, newest version, every line ended by a line feed. Expects the invariants
// of a valid description: every unit with a payload, every defense weapon 0..2.
std::string WriteBattleSnapshot(const BattleSetup& setup);

// The setup a snapshot text describes; ParseError on any violation of the format or of the description's
// references (a carrier or ship index that names no unit of the right kind, a squadron size out of range).
BattleSetup ReadBattleSnapshot(std::string_view text);

// As ReadBattleSnapshot, with the failure as an empty answer and its reason in *error (when given).
std::optional<BattleSetup> TryReadBattleSnapshot(std::string_view text, std::string* error = nullptr);

}  // namespace qor::battle
