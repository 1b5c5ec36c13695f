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
  void Clear() { count_ = settled_ = 0; }
  // The threats added, in order. The bearings are filled in on the read after an Add, so one thread at a
  // time reads a list.
  std::span<const Threat> Threats() const {
    if (settled_ < count_) SettleBearings();
    return {threats_.data(), count_};
  }
  float TotalWeight() const;

 private:
  // The bearings of the threats added since the list was last read, worked out together: a facing choice
  // adds up to four at once, and the arc tangents of several cost less taken side by side.
  void SettleBearings() const;

  const World& world_;
  int32_t unit_;
  mutable std::array<Threat, kCapacity> threats_{};
  // Threat k's way from the ship (target less ship), whose bearing is its arc tangent; those from
  // `settled_` on wait for theirs.
  alignas(16) std::array<float, kCapacity> wayX_{};
  alignas(16) std::array<float, kCapacity> wayY_{};
  size_t count_ = 0;
  mutable size_t settled_ = 0;
};

}  // namespace qor::battle
