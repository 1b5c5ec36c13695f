// The HUD's doctrine vocabulary: the fourteen doctrine settings with their options and texts, how each
// option is stored in the ship and flight doctrine records the battle reads, the field bit a change of one
// setting travels with, the target categories of the priority lists and the four fleet signals.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "battle/battle_records.h"

namespace qor::battle_ui {

// A setting's code: 0-9 ships and task forces, 10-13 squadrons and flights, 4 (Targets) both.
enum class DoctrineSetting : uint8_t {
  kRole = 0,
  kRange = 1,
  kApproach = 2,
  kFacing = 3,
  kTargets = 4,
  kFire = 5,
  kAim = 6,
  kPower = 7,
  kWithdraw = 8,
  kFormation = 9,
  kMission = 10,
  kDogfight = 11,
  kRearm = 12,
  kLaunch = 13,
};
inline constexpr uint8_t kDoctrineSettingCount = 14;

// The doctrine every unit and group carries: one record of each kind.
struct DoctrinePair {
  battle::ShipDoctrine ship;
  battle::FlightDoctrine flight;
  friend bool operator==(const DoctrinePair&, const DoctrinePair&) = default;
};

struct DoctrineTexts {
  std::string_view name;
  std::string_view description;
};

struct OptionTexts {
  std::string_view label;
  std::string_view shortLabel;
  std::string_view description;
};

// Empty texts for a code above 13.
DoctrineTexts DoctrineSettingInfo(uint8_t setting);
// 0 above 13.
int32_t DoctrineOptionCount(uint8_t setting);
// Three empty texts for a code above 13 or an option out of range.
OptionTexts DoctrineOptionInfo(uint8_t setting, int32_t option);
// The setting's field bit in the record of the kind; 0 above 13.
uint32_t DoctrineFieldMask(uint8_t setting, bool squadron);

inline constexpr std::array<uint8_t, 4> kShipCardSettings = {1, 4, 6, 8};
inline constexpr std::array<uint8_t, 2> kSquadronCardSettings = {10, 4};
// The settings shown on the cards and compared for mixed values.
constexpr std::array<uint8_t, 4> ShipCardSettings() { return kShipCardSettings; }
constexpr std::array<uint8_t, 2> SquadronCardSettings() { return kSquadronCardSettings; }

// The option the pair holds for the setting; -1 above 13.
int32_t DoctrineOptionOf(uint8_t setting, bool squadron, const DoctrinePair& pair);
// Stores the option into the pair's field of the setting; other codes change nothing.
void SetDoctrineOption(uint8_t setting, bool squadron, int32_t option, DoctrinePair& pair);
// Targets compare the priority lists in use; every other setting compares its option.
bool DoctrineSettingDiffers(uint8_t setting, bool squadron, const DoctrinePair& a, const DoctrinePair& b);

// Empty texts for a code above 18.
OptionTexts TargetCategoryInfo(uint8_t category);
// Empty texts for a signal above 3.
OptionTexts SignalInfo(uint8_t signal);

// The doctrine the HUD selection shows: its shared values (the first unit's where they differ), the
// bits of the card settings on which the units disagree, and the doctrine of its group.
struct EffectiveDoctrine {
  DoctrinePair doctrine;
  uint32_t overrideMask = 0;
  uint32_t mixedMask = 0;
  DoctrinePair groupDoctrine;
  bool hasGroup = false;
};

}  // namespace qor::battle_ui
