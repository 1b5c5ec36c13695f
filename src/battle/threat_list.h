// The threats a ship weighs when it chooses its facing: each enemy capital ship within reach, with what
// each of the ship's arcs could do to it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "battle/unit_class.h"

namespace qor::battle {

struct World;

struct Threat {
  float bearing = 0;
  float weight = 0;
  std::array<float, kArcCount> arcValue{};  // fore, aft, port, starboard
};

class ThreatList {
 public:
  // A ship weighs its own target and at most three more of its task force's.
  static constexpr size_t kCapacity = 4;

  ThreatList(const World& world, int32_t unit) : world_(world), unit_(unit) {}

  // Every arc, for Add.
  static constexpr uint8_t kEveryArc = (1u << kArcCount) - 1;

  // Appends `target` unless the list is full, it is not a capital ship in play or it lies beyond the ship's
  // longest reach plus 4500; true when it was appended. Only the guns of `arcs` (a bit per arc) are counted:
  // the others' values stay 0, for a caller that weighs those arcs alone.
  bool Add(int32_t target, float weight, uint8_t arcs = kEveryArc);
  // The same for a capital ship in play that the caller found within that reach, at `gap` (its distance
  // less its radius, as Add works it out).
  bool AddWithin(int32_t target, float weight, float gap, uint8_t arcs);
  void Clear() { count_ = 0; }
  std::span<const Threat> Threats() const { return {threats_.data(), count_}; }
  float TotalWeight() const;

 private:
  const World& world_;
  int32_t unit_;
  std::array<Threat, kCapacity> threats_{};
  size_t count_ = 0;
};

}  // namespace qor::battle
