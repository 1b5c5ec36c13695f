// A battle source without the battle engine: a small two-sided battle with simple, deterministic rules
// that the screen and the command HUD run on for demonstrations and screen reviews. One seed and one
// command sequence give one battle. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "battle_ui/battle_screen_contracts.h"

namespace qor::battle_ui {

class FakeBattle final : public BattleSource {
 public:
  static constexpr int64_t kLastTick = 18000;  // 900 seconds
  static constexpr int kSignalsPerSide = 2;

  // Builds `copies` copies of the scenario side by side, 9000 units apart; none for 0 or fewer.
  FakeBattle(uint32_t seed, int32_t copies);

  // The Empire's battle station; its main weapon starts fully charged.
  void AddBattleStation(float x, float y);

  bool SubmitCommand(const BattleCommand& command) override;
  void Step() override;
  void SkipAftermath() override {}
  bool IsFinished() const override;
  int64_t CurrentTick() const override { return tick_; }
  void SetAiControl(uint8_t side, bool on) override;
  void Advance(float fraction, ScreenFrame& out) override;
  UnitDetails& QueryUnit(UnitDetails& out, int32_t unit) override;

  float StationCharge() const { return stationCharge_; }
  uint8_t AiControl(uint8_t side) const { return aiControl_[side & 1]; }

 private:
  // Tests set up exact situations through it.
  friend struct FakeBattleProbe;

  struct MoveOrder {
    float x = 0;
    float y = 0;
    float heading = 0;
    uint8_t hasHeading = 0;
    uint8_t active = 0;
  };
  struct Unit {
    int32_t id = 0;
    uint8_t category = 0;  // 0 ship, 1 squadron, 2 battle station
    uint8_t side = 0;
    int32_t classCode = 0;
    int32_t group = -1;
    Point position;
    float heading = 0;
    float size = 0;
    int32_t craft = 0;
    float progress = 0;
    uint32_t status = 0;
    std::string statusText;
    int32_t target = -1;
    uint8_t inRange = 0;
    Point velocity;
    Point previousPosition;
    float previousHeading = 0;
    std::string name;
    std::string className;
    std::array<int32_t, 12> weaponCounts{};
    std::array<int32_t, 3> weaponRanges{};  // Arclance, ion, laser; fired at 100 units a step
    float speed = 0;
    float turnRate = 0;
    float hull = 0;
    float maxHull = 0;
    float shields = 0;
    float maxShields = 0;
    float maxRange = 0;
    float preferredRange = 0;
    float reload = 0;
    float cooldown = 0;
    uint8_t broadside = 0;
    std::vector<int32_t> orderedTargets;
    MoveOrder move;
    uint8_t hold = 0;
    int32_t tractorTarget = -1;
    float spoolTime = 0;
    ShipDoctrine shipDoctrine;
    FlightDoctrine flightDoctrine;
    uint32_t overrideMask = 0;
    int32_t craftAtStart = 0;  // squadrons: the craft they came with, the rows' full count

    bool IsActive() const { return (status & (kStatusWithdrew | kStatusDestroyed)) == 0; }
  };
  struct Group {
    int32_t id = 0;
    uint8_t side = 0;
    uint8_t kind = 0;  // 0 task force, 1 flight
    std::string name;
    std::vector<int32_t> members;
    ShipDoctrine shipDoctrine;
    FlightDoctrine flightDoctrine;
  };
  struct Shot {
    ShotView view;
    int32_t target = -1;
    float damage = 0;
    float flightTime = 0;
    float elapsed = 0;  // negative until fired
  };
  struct Effect {
    MarkerView view;
    float duration = 0;
  };
  struct Zone {
    float x = 0;
    float y = 0;
    float radius = 0;
  };

  // The generator's next value in [0, 1); every draw of the battle comes from here.
  float Draw();
  float Centred(float width) { return (Draw() - 0.5f) * width; }

  void BuildCopy(int32_t copy, float offset);
  // A unit facing the enemy's side of the plane, its previous pose its own.
  Unit& NewUnit(uint8_t category, uint8_t side, int32_t classCode, int32_t group, Point at, std::string name,
                std::string className);
  Unit& AddShip(uint8_t side, int32_t group, int32_t classCode, float x, float y, float size, std::string name,
                std::string className);
  Unit& AddSquadron(uint8_t side, int32_t group, int32_t classCode, int32_t craft, float x, float y, std::string name,
                    std::string className);

  int32_t ChooseTarget(const Unit& unit) const;
  void MoveUnit(Unit& unit, int32_t target);
  void Fire(Unit& shooter, const Unit& target);
  void Damage(Unit& unit, float damage, Point at);
  void UpdateTractors();
  void UpdateWithdrawals();
  void AddEffect(uint8_t kind, Point at, float size, float duration, int32_t unit);
  void Log(uint8_t side, std::string text, int32_t unit);

  bool IsUnit(int32_t id) const { return id >= 0 && id < static_cast<int32_t>(units_.size()); }
  bool IsGroup(int32_t id) const { return id >= 0 && id < static_cast<int32_t>(groups_.size()); }
  // The command's units and the members of its groups that exist; empty when a group or unit is not of
  // the command's side and `strict`.
  bool ExpandUnits(const BattleCommand& command, bool strict, std::vector<int32_t>& out) const;
  bool ApplyUnitOrder(const BattleCommand& command);
  bool AssignGroup(const BattleCommand& command, const std::vector<int32_t>& list);
  bool FireNullbeam(const BattleCommand& command);
  void Deploy(const BattleCommand& command, const std::vector<int32_t>& list);

  std::vector<Unit> units_;
  std::vector<Group> groups_;
  std::vector<Shot> shots_;
  std::vector<Effect> effects_;
  std::vector<EventView> events_;
  std::array<float, 2> initialStrength_{};
  std::array<uint8_t, 2> aiControl_{1, 1};
  std::array<int32_t, 2> signalsLeft_{kSignalsPerSide, kSignalsPerSide};
  float stationCharge_ = -1;
  std::array<Zone, 2> zones_{};
  uint64_t random_ = 0;
  int64_t tick_ = 0;
};

}  // namespace qor::battle_ui
