// The six posture kinds: what each requires of its record's force, which assignments it gives its
// fleets, how it lands troops, where an idle fleet goes, how it marks its record and which query tables
// choose its planners' targets.
#pragma once

#include <cstdint>
#include <span>

#include "ai/ai_posture.h"
#include "core/base/object_key_set.h"

namespace qor {

// Holds a sector: two-stage defence, bombardment of enemy-held systems; a lone fleet visits the non-own
// system left longest without a mission.
class AiPostureKind1 final : public AiPosture {
 public:
  using AiPosture::AiPosture;
  int32_t Kind() const override { return 1; }
  int32_t AssignDefence() override;
  int32_t AssignBombardment() override;
  void ComputeRequirements() override;
  ObjectKey ChooseFleetDestination() override;

 protected:
  bool MarksBit17(AiSectorEval& sector, uint64_t flags) override;
  std::span<const AiPostureQuery> AbductionRows() const override;
  std::span<const AiPostureQuery> SabotageRows() const override;
  std::span<const AiPostureQuery> EspionageRows() const override;
};

// Contests a sector: two-stage defence remembering the defended systems; a lone strong fleet visits the
// enemy-held systems it has not been sent to.
class AiPostureKind2 final : public AiPosture {
 public:
  using AiPosture::AiPosture;
  ~AiPostureKind2() override { systems_.Clear(); }
  int32_t Kind() const override { return 2; }
  int32_t AssignDefence() override;
  void ComputeRequirements() override;
  ObjectKey ChooseFleetDestination() override;
  const ObjectKeySet& Systems() const { return systems_; }

 protected:
  bool MarksBit17(AiSectorEval& sector, uint64_t flags) override;
  std::span<const AiPostureQuery> AbductionRows() const override;
  std::span<const AiPostureQuery> SabotageRows() const override;
  std::span<const AiPostureQuery> EspionageRows() const override;
  int32_t LoadOwn(io::istream& in) override { return systems_.Read(in) == 1 && io::IsStreamGood(in) ? 1 : 0; }
  void SaveOwn(io::ostream& out) const override { systems_.Write(out); }

 private:
  // The first system of the list, read in the selector's order, not yet in the set; null when none.
  ObjectKey FirstUnvisited(std::unique_ptr<AiRankedList> list);
  ObjectKeySet systems_;
};

// Guards a sector: defence and bombardment of enemy-held systems.
class AiPostureKind3 final : public AiPosture {
 public:
  using AiPosture::AiPosture;
  int32_t Kind() const override { return 3; }
  int32_t AssignDefence() override { return SearchDefence(); }
  int32_t AssignBombardment() override { return SearchBombardment(0x4, 16); }
  void ComputeRequirements() override;
  ObjectKey ChooseFleetDestination() override;

 protected:
  bool MarksBit17(AiSectorEval& sector, uint64_t flags) override;
  std::span<const AiPostureQuery> AbductionRows() const override;
  std::span<const AiPostureQuery> SabotageRows() const override;
};

// Attacks one system of the sector: its attack target, chosen anew at every requirement computation.
class AiPostureKind4 final : public AiPosture {
 public:
  using AiPosture::AiPosture;
  int32_t Kind() const override { return 4; }
  int32_t ReinforcementNeed() override;
  bool KeepsAKind4Agent() const override { return true; }
  void ChooseAbductionTarget(ObjectKey* system, ObjectKey* character) override;
  int32_t ChooseBase() override { return ChooseBaseWithMarks(0x10000, ~0x50000u, ~0u, 0x50000); }
  std::unique_ptr<OrderBase> TroopOrder() override { return EmbarkTroops(nullptr); }
  int32_t AssignDefence() override;
  int32_t AssignAssault() override;
  void ComputeRequirements() override;
  ObjectKey ChooseFleetDestination() override;
  // Picks the attack target among the sector's systems held by a side other than the AI's.
  void ChooseAttackTarget();
  ObjectKey GetAttackTarget() const { return attack_target_; }

 protected:
  bool MarksBit17(AiSectorEval& sector, uint64_t flags) override;
  std::span<const AiPostureQuery> AbductionRows() const override;
  std::span<const AiPostureQuery> SabotageRows() const override;
  int32_t LoadOwn(io::istream& in) override {
    attack_target_.Read(in);
    return io::IsStreamGood(in) ? 1 : 0;
  }
  void SaveOwn(io::ostream& out) const override { attack_target_.Write(out); }

 private:
  AiSystemEval* TargetRecord() const;
  ObjectKey attack_target_;
};

// Expands into a sector: defence, occupation of unheld systems, bombardment.
class AiPostureKind5 final : public AiPosture {
 public:
  using AiPosture::AiPosture;
  int32_t Kind() const override { return 5; }
  int32_t ReinforcementNeed() override;
  int32_t ChooseBase() override { return ChooseBaseWithMarks(0x20000, ~0x70000u, ~0x10000u, 0x60000); }
  std::unique_ptr<OrderBase> TroopOrder() override;
  int32_t AssignDefence() override { return SearchDefence(); }
  int32_t AssignBombardment() override { return SearchBombardment(0x4 | 0x20, 33); }
  int32_t AssignOccupation() override { return SearchOccupation(); }
  void ComputeRequirements() override;
  ObjectKey ChooseFleetDestination() override;

 protected:
  bool MarksBit17(AiSectorEval& sector, uint64_t flags) override;
  std::span<const AiPostureQuery> AbductionRows() const override;
  std::span<const AiPostureQuery> SabotageRows() const override;
};

// Invades a sector: defence, assault, bombardment, with carriers.
class AiPostureKind6 final : public AiPosture {
 public:
  using AiPosture::AiPosture;
  int32_t Kind() const override { return 6; }
  int32_t ReinforcementNeed() override;
  bool KeepsAKind4Agent() const override { return true; }
  int32_t ChooseBase() override { return ChooseBaseWithMarks(0x10000, ~0x70000u, ~0x20000u, 0x50000); }
  std::unique_ptr<OrderBase> TroopOrder() override { return EmbarkTroops(nullptr); }
  int32_t AssignDefence() override { return SearchDefence(); }
  int32_t AssignAssault() override;
  int32_t AssignBombardment() override { return SearchBombardment(0x4 | 0x20, 33); }
  void ComputeRequirements() override;
  ObjectKey ChooseFleetDestination() override;

 protected:
  bool MarksBit17(AiSectorEval& sector, uint64_t flags) override;
  std::span<const AiPostureQuery> AbductionRows() const override;
  std::span<const AiPostureQuery> SabotageRows() const override;
};

}  // namespace qor
