// The strategy of a system record for its sector: a posture chooses the record's base and rally systems,
// lands troops and fighters, gives each free fleet an assignment in the sector (defence, assault,
// bombardment, occupation), moves the fleets and acts with them at their targets, one order per step of
// its machine; it also sets the force the record must hold and advises it on its planners and agents.
// The six kinds (ai_posture_kinds.h) supply what differs.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>

#include "ai/ai_ranked_list.h"
#include "ai/ai_world_model.h"
#include "core/base/object_key.h"
#include "core/base/save_stream.h"

namespace qor {

class AiFleetEval;
class AiSectorEval;
class AiSystemEval;
class AiSystemRecord;
class AiWorldModel;
class ObjectKeySet;
class ObjectKeyValueSet;
class OrderBase;

// One row of a query table: how the sector's systems are ranked (0 by a column, 1 by the days since the
// last mission, any other value at random), the six masks, the column and order, and for abduction and
// sabotage the category and character bits handed on with the system found.
struct AiPostureQuery {
  int32_t method = 0;
  AiEvalFilter masks;
  int32_t column = 0;
  int32_t order = 1;
  uint32_t category = 0;
  uint32_t character = 0;
};

class AiPosture {
 public:
  // Fleet flags: en route, and the four assignments (the assigned system is the fleet record's target).
  static constexpr uint32_t kFleetOwn = 0x1;
  static constexpr uint32_t kFleetEnroute = 0x2;
  static constexpr uint32_t kDefence = 1u << 28;
  static constexpr uint32_t kAssault = 1u << 29;
  static constexpr uint32_t kBombardment = 1u << 30;
  static constexpr uint32_t kOccupation = 1u << 31;
  static constexpr uint32_t kAssignments = 0xF0000000u;
  // Control-word marks on the systems: the assignments heading there, and the base marks.
  static constexpr uint32_t kDefenceHeading = 1u << 20;
  static constexpr uint32_t kAssaultHeading = 1u << 21;
  static constexpr uint32_t kBombardmentHeading = 1u << 22;
  static constexpr uint32_t kOccupationHeading = 1u << 24;
  static constexpr uint32_t kHeadings = 0x1F00000u;
  static constexpr uint32_t kBaseMarks = 0x70000u;
  // The steps of the machine.
  static constexpr int32_t kActStep = 14;
  static constexpr int32_t kRequirementCount = 10;

  AiPosture(int32_t side, AiWorldModel* model, AiSystemRecord* record);
  virtual ~AiPosture();
  AiPosture(const AiPosture&) = delete;
  AiPosture& operator=(const AiPosture&) = delete;

  // side; step; flag word; selector; current fleet, fleet cursor, action cursor; r0..r9; then the kind's
  // own fields. A load refuses a side other than 1 and 2 and a step outside the machine. 1 when the
  // stream is still good.
  virtual int32_t Load(io::istream& in);
  virtual int32_t Save(io::ostream& out) const;
  // What an AI task sends to the record's base when positive.
  virtual int32_t ReinforcementNeed() { return 0; }
  virtual void ChooseRallySystem(ObjectKey* rally);
  virtual int32_t Kind() const = 0;
  // The mission type and variant of one system planner to add and one to drop (0 for none).
  void WantedMissions(int32_t* add_type, int32_t* add_variant, int32_t* drop_type, int32_t* drop_variant) const;
  // The targeted agent kind the record should get (0 for none); answers the sector record. A kind that
  // keeps an agent of kind 4 asks for one first.
  AiSectorEval* WantedAgentKind(int32_t* kind) const;
  virtual bool KeepsAKind4Agent() const { return false; }
  // 1 when the record should release the agent.
  int32_t ShouldReleaseAgent(int32_t agent_id) const;
  // Sets the record's marks: bit 26 always; with a sector record bit 27, and bit 17 when the kind says.
  void MarkRecord(uint64_t* flags);
  // The targets of the record's system planners; both outputs null when none is found.
  virtual void ChooseAbductionTarget(ObjectKey* system, ObjectKey* character);
  void ChooseEspionageTarget(ObjectKey* system, ObjectKey* object);
  ObjectKey ChooseReconTarget(ObjectKey* system, ObjectKey* object);
  void ChooseSabotageTarget(ObjectKey* system, ObjectKey* object);
  // 1 when the record has a base afterwards.
  virtual int32_t ChooseBase();
  virtual std::unique_ptr<OrderBase> TroopOrder();
  // 1 when the current fleet was assigned.
  virtual int32_t AssignDefence() { return 0; }
  virtual int32_t AssignAssault() { return 0; }
  virtual int32_t AssignBombardment() { return 0; }
  virtual int32_t AssignOccupation() { return 0; }
  // 1 when the record holds more agents of kind 4 than the posture keeps.
  int32_t Kind4AgentSurplus() const;
  virtual void ComputeRequirements() = 0;
  virtual ObjectKey ChooseFleetDestination() = 0;

  // The requirements computed and taken off the balance.
  void ApplyRequirements(std::array<int32_t, kRequirementCount>& balance);
  // One state of the machine; the order (the caller's) or null. `done` is written 0 on entry and 1 when
  // a pass has ended.
  std::unique_ptr<OrderBase> Step(int32_t* done);

  int32_t GetSide() const { return side_; }
  int32_t GetStep() const { return step_; }
  ObjectKey GetCurrentFleet() const { return current_fleet_; }
  int32_t GetRequirement(int32_t index) const { return requirements_.at(size_t(index)); }
  AiRankedSelector& Selector() { return selector_; }

 protected:
  // Whether the record's flag word gets bit 17 (the kind may mark the sector too).
  virtual bool MarksBit17(AiSectorEval& sector, uint64_t flags) = 0;
  // The tables the kind's choosers run.
  virtual std::span<const AiPostureQuery> AbductionRows() const = 0;
  virtual std::span<const AiPostureQuery> SabotageRows() const = 0;
  virtual std::span<const AiPostureQuery> EspionageRows() const;
  virtual int32_t LoadOwn(io::istream&) { return 1; }
  virtual void SaveOwn(io::ostream&) const {}

  AiSectorEval* SectorRecord() const;
  AiSystemEval* SystemRecordOf(ObjectKey system) const;
  AiFleetEval* CurrentFleetRecord() const;
  AiSystemEval* BaseRecord() const;
  // A lone fleet is the record's only one and has neither flag 0x200 nor 0x800; a strong one has counters
  // 2 and 3 at least the catalogue's best armed and best secondary ships.
  bool IsLone(const AiFleetEval& fleet) const;
  bool IsStrong(const AiFleetEval& fleet) const;
  int32_t BestSecondaryShip() const;

  // The ranked list of a table row over the record's sector.
  std::unique_ptr<AiRankedList> RunQuery(const AiPostureQuery& row) const;
  // Each query through the selector alone, in turn: the first system picked; null when none.
  ObjectKey FirstFound(std::initializer_list<AiPostureQuery> queries);
  // The rows in order, each alone: the first system found and the row that found it.
  ObjectKey RunRows(std::span<const AiPostureQuery> rows, const AiPostureQuery** found);
  // The lists together; the first pick in order whose check answers nonzero for the current fleet is
  // assigned.
  using Check = int32_t (AiPosture::*)(const AiFleetEval&, const AiSystemEval&) const;
  int32_t Search(std::initializer_list<AiPostureQuery> lists, Check check, uint32_t fleet_bit, uint32_t control_bit);
  void Assign(AiFleetEval& fleet, ObjectKey system, uint32_t fleet_bit, uint32_t control_bit);

  int32_t CanDefend(const AiFleetEval& fleet, const AiSystemEval& system) const;
  int32_t CanAssault(const AiFleetEval& fleet, const AiSystemEval& system) const;
  // The order type (0x220 or 0x222) a bombardment of the system takes; 0 for none.
  int32_t BombardKind(const AiFleetEval& fleet, const AiSystemEval& system) const;
  int32_t CanOccupy(const AiFleetEval& fleet, const AiSystemEval& system) const;
  int32_t SearchDefence();
  int32_t SecondDefenceSearch();
  int32_t SearchBombardment(uint32_t control, int32_t column);
  int32_t SearchOccupation();
  int32_t ChooseBaseWithMarks(uint32_t keep, uint32_t drop_mask, uint32_t keep_mask, uint32_t mark);
  std::unique_ptr<OrderBase> LandTroops();
  std::unique_ptr<OrderBase> EmbarkTroops(const AiSectorEval* sector);
  ObjectKey DefaultFleetDestination(const AiFleetEval& fleet, ObjectKey destination);
  // A move of the current fleet towards the base-like systems of kind 4's own search.
  ObjectKey SearchFleetDestination(const AiFleetEval& fleet, uint32_t excluded_condition);

  std::unique_ptr<OrderBase> MakeFleetOrder(int32_t type_id, const AiFleetEval& fleet) const;
  std::unique_ptr<OrderBase> MoveOf(ObjectKey object, ObjectKey target) const;
  void PickTargetCharacter(ObjectKey system, ObjectKey* character, uint32_t category, uint32_t bits);

  int32_t side_ = 0;
  int32_t step_ = 0;
  AiWorldModel* model_ = nullptr;
  AiSystemRecord* record_ = nullptr;
  FlagWord flags_;
  AiRankedSelector selector_;
  ObjectKey current_fleet_;
  ObjectKey fleet_cursor_;
  ObjectKey action_cursor_;
  std::array<int32_t, kRequirementCount> requirements_{};

 private:
  void MarkFleetHeadings();
  std::unique_ptr<OrderBase> EmbarkFighters();
  // The record's best own fleet, by the counter, that stands at the base; null when none.
  const AiFleetEval* CarrierAtBase(const AiSystemEval& base, int32_t counter) const;
  int32_t NextFleet();
  std::unique_ptr<OrderBase> HandleFleet(bool* handled);
  std::unique_ptr<OrderBase> JoinOrMoveOn();
  std::unique_ptr<OrderBase> MoveToTarget();
  std::unique_ptr<OrderBase> ActAtTargets(bool* finished);
  std::unique_ptr<OrderBase> ActWith(AiFleetEval& fleet);
  std::unique_ptr<OrderBase> LandOneTroop(const AiFleetEval& fleet);
  void PickSabotageObject(ObjectKey system, ObjectKey* object, uint32_t category);
};

// The posture of the kind (1 to 6) for the record; null for any other kind.
std::unique_ptr<AiPosture> MakePosture(int32_t kind, int32_t side, AiWorldModel* model, AiSystemRecord* record);

}  // namespace qor
