// The threats a ship weighs when it chooses its facing: each enemy capital ship within reach, with what
// each of the ship's arcs could do to it.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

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
  ThreatList(const World& world, int32_t unit) : world_(world), unit_(unit) {}

  // Appends `target` unless it is not a capital ship in play or lies beyond the ship's longest reach plus
  // 4500; true when it was appended.
  bool Add(int32_t target, float weight);
  void Clear() { threats_.clear(); }
  const std::vector<Threat>& Threats() const { return threats_; }
  float TotalWeight() const;

 private:
  const World& world_;
  int32_t unit_;
  std::vector<Threat> threats_;
};

}  // namespace qor::battle
