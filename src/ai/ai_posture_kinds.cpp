// The six posture kinds: requirements, assignments, destinations, record marks and query tables.
#include "ai/ai_posture_kinds.h"

#include <algorithm>
#include <climits>

#include "ai/ai_evaluation_set.h"
#include "ai/ai_sector_eval.h"
#include "ai/ai_system_eval.h"
#include "ai/ai_system_record.h"
#include "ai/ai_world_model.h"
#include "sim/order_base.h"

namespace qor {

namespace {

// Supplies what differs between the six postures: the force each requires, which systems its
// fleets are assigned or sent to, when its record gets bit 17, and the tables for abduction,
// sabotage and espionage. The requirement methods turn sector columns and catalogue figures into
// r0 to r9, mostly by raising what is already there. The fleet methods work on the current fleet
// and hand their queries to the shared searches of the base class. Kind 4 also needs its
// requirements computed before its other methods, because that is where its attack target is
// chosen.
constexpr uint32_t kHostileFleet = 1u << 9;
// These are the defence, assault and bombardment headings. The occupation heading, bit 24, is not
// among them, so it does not count as a heading in the masks built from this.
constexpr uint32_t kHeadingBits = (1u << 20) | (1u << 21) | (1u << 22);
constexpr uint32_t kFree = 0x1 | kHostileFleet | kHeadingBits;  // own, contested or already a heading

// Abduction rows: column 29, lowest first, unless a row says otherwise.
constexpr AiPostureQuery Abduct(uint32_t opportunity, uint32_t control, uint32_t category, uint32_t character,
                                int32_t method = 0, int32_t order = 2) {
  return AiPostureQuery{method, AiEvalFilter::OfWords(0, opportunity, control, 0, 0, 0), 29, order, category, character};
}
// Sabotage rows: the opportunity bit is the row's category.
constexpr AiPostureQuery Sabotage(uint32_t bit, uint32_t control = 0) {
  // Using one bit for both the query and the category ties the system found to the group
  // PickSabotageObject draws from, so the two cannot drift apart.
  return AiPostureQuery{0, AiEvalFilter::OfWords(0, bit, control, 0, 0, 0), 29, 2, bit, 0};
}

constexpr uint32_t kOpp10 = 1u << 10;
constexpr uint32_t kOpp11 = 1u << 11;
constexpr uint32_t kCtl12 = 1u << 12;
constexpr uint32_t kCommand = 0x7000000;

// In the abduction tables an earlier row wins whenever it finds a system, so order is priority.
// This one has no rows with control bit 12.
constexpr AiPostureQuery kAbduction12[] = {Abduct(kOpp10, 0, 0xC00, 0x4), Abduct(kOpp11, 0, 0x800, 0x4)};
// The rows with control bit 12 come first, and the last two repeat the search without it as a
// fallback. Only the first row here draws its system at random.
constexpr AiPostureQuery kAbduction3[] = {Abduct(kOpp10, kCtl12, 0xC00, 0x4, 2, 1),
                                          Abduct(kOpp11, kCtl12, 0x800, kCommand), Abduct(kOpp10, 0, 0xC00, 0x4),
                                          Abduct(kOpp11, 0, 0x800, 0x4)};
constexpr AiPostureQuery kAbduction4[] = {Abduct(kOpp10, kCtl12, 0xC00, kCommand),
                                          Abduct(kOpp11, kCtl12, 0x800, kCommand), Abduct(kOpp10, 0, 0xC00, 0x4),
                                          Abduct(kOpp11, 0, 0x800, 0x4)};
constexpr AiPostureQuery kAbduction56[] = {Abduct(kOpp10, kCtl12, 0xC00, 0x4), Abduct(kOpp11, kCtl12, 0x800, kCommand),
                                           Abduct(kOpp10, 0, 0xC00, 0x4), Abduct(kOpp11, 0, 0x800, 0x4)};

constexpr AiPostureQuery kSabotage1[] = {
    Sabotage(0x2000000, 1u << 31),     Sabotage(0x20000), Sabotage(0x10000), Sabotage(0x200000),
    Sabotage(0x800000, kHostileFleet), Sabotage(0x400000)};
constexpr AiPostureQuery kSabotage2[] = {Sabotage(0x400000), Sabotage(0x800000, kHostileFleet), Sabotage(0x20000)};
// Bit 0x40000 appears twice: first only for systems with control bit 8, then, after two other
// groups have had their turn, for systems without that condition.
constexpr AiPostureQuery kSabotage3[] = {
    Sabotage(0x40000, 1u << 8), Sabotage(0x80000), Sabotage(0x100000), Sabotage(0x40000),
    Sabotage(0x200000),         Sabotage(0x20000), Sabotage(0x400000), Sabotage(0x800000, kHostileFleet)};
constexpr AiPostureQuery kSabotage45[] = {Sabotage(0x40000, 1u << 8),
                                          Sabotage(0x80000),
                                          Sabotage(0x100000),
                                          Sabotage(0x40000),
                                          Sabotage(0x200000),
                                          Sabotage(0x400000),
                                          Sabotage(0x800000, kHostileFleet)};
constexpr AiPostureQuery kSabotage6[] = {Sabotage(0x40000, 1u << 8), Sabotage(0x2000000, 1u << 31),
                                         Sabotage(0x80000),          Sabotage(0x100000),
                                         Sabotage(0x40000),          Sabotage(0x200000),
                                         Sabotage(0x400000),         Sabotage(0x800000, kHostileFleet)};

constexpr AiPostureQuery kOneRowEspionage[] = {{1, AiEvalFilter::OfWords(0, 1u << 9, 0x4, 0, 0, 0), 0, 1, 0, 0}};

// The requirements are worked in 64 bits and raised at most to the top of the int range: a sector's
// columns may stand at its edge (a damaged save's evaluation summed up to it), where a sum or a share of
// them would wrap. Within the range they are the plain int figures.
int64_t Scaled(int64_t value, int32_t times, int32_t by) { return value * times / by; }

int64_t Both(int32_t a, int32_t b) { return int64_t{a} + b; }

// Only ever raises. If a column falls from 100 to 50, a requirement of 120 stays at 120 and is not
// lowered to 60. The result lies between r and INT32_MAX, so the cast cannot lose bits.
void Raise(int32_t& r, int64_t value) {
  r = static_cast<int32_t>(std::max<int64_t>(r, std::min<int64_t>(value, INT32_MAX)));
}

}  // namespace

// ---- the shared parts of the requirements ----

namespace {

// r4, r6 to r9 as every kind sets them, with r7 the counter-13 total for the kinds that carry troops.
void SetCommonRequirements(std::array<int32_t, 10>& r, const AiWorldModel& model, const AiSectorEval& sector,
                           const AiSystemRecord& record, bool attacking) {
  // For an attacking kind r4 is set but not cleared here, so a 1 stays when the condition no
  // longer holds. The other kinds put it back to 0 on the next line.
  if (attacking && (model.GetFlags() & 0x4) != 0 && sector.GetColumn(75) > 0) r[4] = 1;
  if (!attacking) r[4] = 0;
  // Like r4 for attackers, r6 is only switched on here; a cleared flag leaves the old value
  // standing.
  if ((model.GetFlags() & (1u << 24)) != 0) r[6] = 1;
  r[7] = attacking ? record.GetCounter13Total() : 0;
  r[8] = record.GetCounter10Total();
  r[9] = 1;
}

}  // namespace

// ---- kind 1 ----

bool AiPostureKind1::MarksBit17(AiSectorEval& sector, uint64_t) { return (sector.GetRole() & (1u << 19)) != 0; }

// Both searches assign the same current fleet, so the second may run only when the first assigned
// nothing.
int32_t AiPostureKind1::AssignDefence() { return SearchDefence() == 1 ? 1 : SecondDefenceSearch(); }

int32_t AiPostureKind1::AssignBombardment() {
  const AiFleetEval* fleet = CurrentFleetRecord();
  if (fleet == nullptr || fleet->GetCounter(6) <= 0) return 0;
  // Keeps out systems that already have a heading, so fleets handled one after another spread over
  // different targets.
  const uint32_t busy = kHostileFleet | kHeadingBits;
  // The derived class name is required: the language does not let a derived class form a pointer
  // to a protected base member through the base's own name. The pointer still has the base type
  // that Check expects.
  const Check check = &AiPostureKind1::BombardKind;
  // The three lists share one filter and differ only in column and order. BombardKind answers an
  // order type, not a yes or no, and Search accepts it because it tests for nonzero.
  return Search(
      {AiPostureQuery{0, AiEvalFilter::OfWords(0, 0, 0x4, 0, 0, busy), 8, 2, 0, 0}, AiPostureQuery{0, AiEvalFilter::OfWords(0, 0, 0x4, 0, 0, busy), 33, 1, 0, 0},
       AiPostureQuery{0, AiEvalFilter::OfWords(0, 0, 0x4, 0, 0, busy), 0, 1, 0, 0}},
      check, kBombardment, kBombardmentHeading);
}

void AiPostureKind1::ComputeRequirements() {
  const AiSectorEval* s = SectorRecord();
  // Without a sector record the old requirements stay as they were; nothing is zeroed.
  if (s == nullptr) return;
  const AiUnitClassCatalogue& catalogue = model_->Catalogue();
  auto& r = requirements_;
  Raise(r[0], Scaled(s->GetColumn(72), 12, 10));
  // The catalogue figure is a floor: column 73 at 10 gives 12, but with a best secondary ship of
  // 20 the requirement becomes 20.
  Raise(r[1], std::max<int64_t>(Scaled(s->GetColumn(73), 12, 10), catalogue.GetBestSecondaryShip()));
  r[2] = 0;
  Raise(r[3], Scaled(Both(s->GetColumn(74), s->GetColumn(50)), 12, 10));
  // This is the only kind that raises r5. The availability answer is used as a number, so a 1
  // makes the requirement at least 1 even when column 53 is 0.
  Raise(r[5], std::max<int64_t>(Scaled(s->GetColumn(53), 11, 10), catalogue.IsTractorShipAvailable()));
  SetCommonRequirements(r, *model_, *s, *record_, false);
}

ObjectKey AiPostureKind1::ChooseFleetDestination() {
  const AiFleetEval* fleet = CurrentFleetRecord();
  if (fleet == nullptr) return ObjectKey::Null();
  ObjectKey destination;
  // Only a lone fleet gets a system from this query. For any other the destination stays null and
  // DefaultFleetDestination is left to decide.
  if (IsLone(*fleet)) destination = FirstFound({AiPostureQuery{1, AiEvalFilter::OfWords(0, 0, 0, 0, 0, kFree), 0, 1, 0, 0}});
  return DefaultFleetDestination(*fleet, destination);
}

std::span<const AiPostureQuery> AiPostureKind1::AbductionRows() const { return kAbduction12; }
std::span<const AiPostureQuery> AiPostureKind1::SabotageRows() const { return kSabotage1; }
std::span<const AiPostureQuery> AiPostureKind1::EspionageRows() const { return kOneRowEspionage; }

// ---- kind 2 ----

ObjectKey AiPostureKind2::FirstUnvisited(std::unique_ptr<AiRankedList> list) {
  selector_.AddList(std::move(list));
  ObjectKey found;
  for (ObjectKey key = selector_.PickBest(); key.IsValid(); key = selector_.PickBest()) {
    if (systems_.Find(key) == nullptr) {
      found = key;
      break;
    }
  }
  // The selector is shared with the other searches, and the loop may stop with picks left over,
  // which would mix into the next search.
  selector_.Clear();
  return found;
}

// This test has a side effect: when an unvisited system is found it also sets bit 29 in the
// sector's role. With role bit 18 set it returns before the search, so bit 29 is not touched.
bool AiPostureKind2::MarksBit17(AiSectorEval& sector, uint64_t) {
  if ((sector.GetRole() & (1u << 18)) != 0) return true;
  const AiEvalFilter enemy_held = AiEvalFilter::OfWords(0, 0, 0x20, 0, 0, kFree);
  if (!FirstUnvisited(model_->RankSectorSystemsByAge(record_->GetKey(), enemy_held, 1)).IsValid()) return false;
  sector.SetRole(sector.GetRole() | (1u << 29));
  return true;
}

int32_t AiPostureKind2::AssignDefence() {
  if (SearchDefence() == 0 && SecondDefenceSearch() == 0) return 0;
  // The assignment has just made the defended system the fleet's target. Remembering it keeps
  // FirstUnvisited from offering it to a lone fleet later.
  if (const AiFleetEval* fleet = CurrentFleetRecord()) systems_.InsertKey(fleet->GetTarget());
  return 1;
}

void AiPostureKind2::ComputeRequirements() {
  const AiSectorEval* s = SectorRecord();
  if (s == nullptr) return;
  const AiUnitClassCatalogue& catalogue = model_->Catalogue();
  auto& r = requirements_;
  // The two columns are scaled apart, so each loses its own fraction: 5 and 5 at 3/2 give 7 + 7 =
  // 14. The r3 figure below adds first and would give 15.
  Raise(r[0], std::max<int64_t>(Scaled(s->GetColumn(72), 3, 2), catalogue.GetBestArmedShip()));
  Raise(r[1],
        std::max<int64_t>(Scaled(s->GetColumn(51), 3, 2) + Scaled(s->GetColumn(73), 3, 2),
                          catalogue.GetBestSecondaryShip()));
  r[2] = 0;
  Raise(r[3],
        std::max<int64_t>(Scaled(Both(s->GetColumn(74), s->GetColumn(50)), 3, 2), catalogue.GetBestShipByWord61()));
  SetCommonRequirements(r, *model_, *s, *record_, false);
}

ObjectKey AiPostureKind2::ChooseFleetDestination() {
  const AiFleetEval* fleet = CurrentFleetRecord();
  if (fleet == nullptr) return ObjectKey::Null();
  ObjectKey destination;
  if (IsLone(*fleet) && IsStrong(*fleet)) {
    const AiEvalFilter enemy_held = AiEvalFilter::OfWords(0, 0, 0x20, 0, 0, kFree);
    destination = FirstUnvisited(model_->RankSectorSystemsByAge(record_->GetKey(), enemy_held, 1));
    // Recorded when the fleet is sent, not when it arrives, so the next search already passes over
    // this system.
    if (destination.IsValid()) systems_.InsertKey(destination);
  }
  return DefaultFleetDestination(*fleet, destination);
}

std::span<const AiPostureQuery> AiPostureKind2::AbductionRows() const { return kAbduction12; }
std::span<const AiPostureQuery> AiPostureKind2::SabotageRows() const { return kSabotage2; }
std::span<const AiPostureQuery> AiPostureKind2::EspionageRows() const { return kOneRowEspionage; }

// ---- kind 3 ----

bool AiPostureKind3::MarksBit17(AiSectorEval& sector, uint64_t) { return (sector.GetRole() & 0x4) != 0; }

void AiPostureKind3::ComputeRequirements() {
  const AiSectorEval* s = SectorRecord();
  if (s == nullptr) return;
  const AiUnitClassCatalogue& catalogue = model_->Catalogue();
  auto& r = requirements_;
  Raise(r[0], std::max<int64_t>(Scaled(s->GetColumn(72), 12, 10), catalogue.GetBestArmedShip()));
  Raise(r[1], std::max<int64_t>(Scaled(s->GetColumn(73), 12, 10), catalogue.GetBestSecondaryShip()));
  r[2] = 0;
  Raise(r[3], Scaled(Both(s->GetColumn(50), s->GetColumn(74)), 12, 10));
  SetCommonRequirements(r, *model_, *s, *record_, false);
}

ObjectKey AiPostureKind3::ChooseFleetDestination() {
  const AiFleetEval* fleet = CurrentFleetRecord();
  return fleet != nullptr ? DefaultFleetDestination(*fleet, ObjectKey::Null()) : ObjectKey::Null();
}

std::span<const AiPostureQuery> AiPostureKind3::AbductionRows() const { return kAbduction3; }
std::span<const AiPostureQuery> AiPostureKind3::SabotageRows() const { return kSabotage3; }

// ---- kind 4 ----

AiSystemEval* AiPostureKind4::TargetRecord() const { return SystemRecordOf(attack_target_); }

// Ranks the systems by two columns and keeps the first pick worth at least 1 in the selected
// column. ComputeRequirements calls it, and the assignments, the reinforcement need and the
// abduction choice then read the stored key.
void AiPostureKind4::ChooseAttackTarget() {
  const AiSectorEval* sector = SectorRecord();
  // Leaving here keeps the previous target, since the key is reset only further down.
  if (!type_range::kSectors.Contains(record_->GetKey()) || sector == nullptr) return;
  // The sector's value selects the column the target is ranked and required by.
  const int32_t value = sector->GetPostureValue();
  // Values 1 to 3 select columns 4 to 6, so 2 gives column 5. Any other value falls back to column
  // 0.
  const int32_t column = value >= 1 && value <= 3 ? 3 + value : 0;
  const AiEvalFilter held_by_other = AiEvalFilter::OfWords(0, 0, 0x20, 0, 0, 0x1 | 0x100);
  selector_.AddList(model_->RankSectorSystems(record_->GetKey(), held_by_other, column, 2));
  selector_.AddList(model_->RankSectorSystems(record_->GetKey(), held_by_other, 20, 2));
  attack_target_ = ObjectKey::Null();
  for (ObjectKey key = selector_.PickBest();; key = selector_.PickBest()) {
    if (!type_range::kSystems.Contains(key)) break;
    const AiSystemEval* system = SystemRecordOf(key);
    // Picks that come from the column 20 list are held to the selected column too. If the picks
    // have 0, 0 and 3 there, the third becomes the target.
    if (system != nullptr && system->GetColumn(column) >= 1) {
      attack_target_ = key;
      break;
    }
  }
  selector_.Clear();
}

int32_t AiPostureKind4::ReinforcementNeed() {
  const AiSystemEval* base = BaseRecord();
  const AiSystemEval* target = TargetRecord();
  if (base == nullptr || target == nullptr) return 0;
  // With 6 and 10 in the base's columns 20 and 16 and 8 in the target's column 52, the need is 6 +
  // 8 - 10 = 4. A result of 0 or less sends nothing.
  return base->GetColumn(20) + target->GetColumn(52) - base->GetColumn(16);
}

bool AiPostureKind4::MarksBit17(AiSectorEval&, uint64_t) {
  const AiSystemEval* target = TargetRecord();
  return target != nullptr && (target->GetRole() & 0x1) == 0;
}

void AiPostureKind4::ChooseAbductionTarget(ObjectKey* system, ObjectKey* character) {
  *system = ObjectKey::Null();
  *character = ObjectKey::Null();
  if (!type_range::kSectors.Contains(record_->GetKey())) return;
  const AiSystemEval* target = TargetRecord();
  // The attack target is preferred over the tables as soon as it has either abduction bit, even if
  // no character is then drawn there.
  if (target != nullptr && (target->GetOpportunity() & (kOpp10 | kOpp11)) != 0) {
    *system = attack_target_;
    PickTargetCharacter(*system, character, 0xC00, 0x4);
    return;
  }
  AiPosture::ChooseAbductionTarget(system, character);
}

int32_t AiPostureKind4::AssignDefence() {
  AiFleetEval* fleet = CurrentFleetRecord();
  if (fleet == nullptr || fleet->GetCounter(2) <= 0) return 0;
  const AiSystemEval* target = TargetRecord();
  if (target != nullptr && (target->GetRole() & kHostileFleet) != 0 && CanDefend(*fleet, *target) == 1) {
    Assign(*fleet, attack_target_, kDefence, kDefenceHeading);
    return 1;
  }
  return SearchDefence();
}

// Considers the chosen target alone, with no search for another. The heading bit is not tested
// here, unlike in kind 6, whose mask leaves out systems already headed for.
int32_t AiPostureKind4::AssignAssault() {
  AiFleetEval* fleet = CurrentFleetRecord();
  const AiSystemEval* target = TargetRecord();
  if (fleet == nullptr || target == nullptr || fleet->GetCounter(12) <= 0 || CanAssault(*fleet, *target) == 0) {
    return 0;
  }
  Assign(*fleet, attack_target_, kAssault, kAssaultHeading);
  return 1;
}

void AiPostureKind4::ComputeRequirements() {
  // Must come first: r1 and r2 below are worked from the target's record, and a target from an
  // earlier pass would give figures for the wrong system.
  ChooseAttackTarget();
  const AiSectorEval* s = SectorRecord();
  if (s == nullptr) return;
  const AiUnitClassCatalogue& catalogue = model_->Catalogue();
  const AiSystemEval* g = TargetRecord();
  auto& r = requirements_;
  Raise(r[0], std::max<int64_t>(Scaled(s->GetColumn(72), 3, 2), catalogue.GetBestArmedShip()));
  if (g != nullptr) {
    Raise(r[1],
          std::max<int64_t>(Scaled(s->GetColumn(73), 3, 2) + Scaled(g->GetColumn(27), 3, 2),
                            catalogue.GetBestSecondaryShip()));
    Raise(r[2], g->GetColumn(52));
  } else {
    // Without the target's record its terms are left out.
    Raise(r[1], std::max<int64_t>(Scaled(s->GetColumn(73), 3, 2), catalogue.GetBestSecondaryShip()));
  }
  Raise(r[3],
        std::max<int64_t>(Scaled(Both(s->GetColumn(50), s->GetColumn(74)), 11, 10), catalogue.GetBestShipByWord61()));
  SetCommonRequirements(r, *model_, *s, *record_, true);
}

ObjectKey AiPostureKind4::ChooseFleetDestination() {
  const AiFleetEval* fleet = CurrentFleetRecord();
  if (fleet == nullptr) return ObjectKey::Null();
  // A valid base is the destination for every fleet of this kind, lone or not. Only without one
  // does the kind's own search run.
  if (type_range::kSystems.Contains(record_->GetBase())) return record_->GetBase();
  return SearchFleetDestination(*fleet, 0);
}

std::span<const AiPostureQuery> AiPostureKind4::AbductionRows() const { return kAbduction4; }
std::span<const AiPostureQuery> AiPostureKind4::SabotageRows() const { return kSabotage45; }

// ---- kind 5 ----

int32_t AiPostureKind5::ReinforcementNeed() {
  const AiSystemEval* base = BaseRecord();
  const AiSectorEval* sector = SectorRecord();
  if (base == nullptr || sector == nullptr) return 0;
  // The constant 10 is added to the need: base columns 20 and 16 at 12 and 8 with sector column 2
  // at 5 give 12 - 8 - 5 + 10 = 9.
  return base->GetColumn(20) - base->GetColumn(16) - sector->GetColumn(2) + 10;
}

// False only when role bit 1 is set and bit 3 is clear. A role of 0x2 gives false, while 0xA, 0x8
// and 0 give true.
bool AiPostureKind5::MarksBit17(AiSectorEval& sector, uint64_t) { return (sector.GetRole() & 0xA) != 0x2; }

std::unique_ptr<OrderBase> AiPostureKind5::TroopOrder() {
  const AiSectorEval* sector = SectorRecord();
  return sector != nullptr ? EmbarkTroops(sector) : nullptr;
}

void AiPostureKind5::ComputeRequirements() {
  const AiSectorEval* s = SectorRecord();
  if (s == nullptr) return;
  const AiUnitClassCatalogue& catalogue = model_->Catalogue();
  auto& r = requirements_;
  Raise(r[0], Scaled(s->GetColumn(72), 3, 2));
  const int64_t secondary = Scaled(s->GetColumn(73), 3, 2);
  // The catalogue floor applies only with role bit 3. Without it a column 73 of 0 asks for nothing
  // more.
  Raise(r[1], (s->GetRole() & 0x8) != 0 ? std::max<int64_t>(secondary, catalogue.GetBestSecondaryShip()) : secondary);
  // Keeps a larger r2 and otherwise asks for at least 1, so this kind never ends up without an r2
  // requirement.
  if (r[2] <= 0) r[2] = 1;
  Raise(r[3], Scaled(Both(s->GetColumn(74), s->GetColumn(50)), 12, 10));
  SetCommonRequirements(r, *model_, *s, *record_, true);
}

ObjectKey AiPostureKind5::ChooseFleetDestination() {
  const AiFleetEval* fleet = CurrentFleetRecord();
  if (fleet == nullptr) return ObjectKey::Null();
  ObjectKey destination;
  // The random pick serves only while the record has no base; once it has one, the choice is left
  // to DefaultFleetDestination.
  if (IsLone(*fleet) && !type_range::kSystems.Contains(record_->GetBase())) {
    destination = FirstFound({AiPostureQuery{2, AiEvalFilter::OfWords(0, 0, 0, 0, 1u << 27, kFree), 0, 1, 0, 0}});
  }
  return DefaultFleetDestination(*fleet, destination);
}

std::span<const AiPostureQuery> AiPostureKind5::AbductionRows() const { return kAbduction56; }
std::span<const AiPostureQuery> AiPostureKind5::SabotageRows() const { return kSabotage45; }

// ---- kind 6 ----

int32_t AiPostureKind6::ReinforcementNeed() {
  const AiSystemEval* base = BaseRecord();
  const AiSectorEval* sector = SectorRecord();
  if (base == nullptr || sector == nullptr) return 0;
  return base->GetColumn(20) + sector->GetColumn(12) - base->GetColumn(16);
}

bool AiPostureKind6::MarksBit17(AiSectorEval& sector, uint64_t flags) {
  const uint32_t mask = sector.GetRole();
  // Role bits 3 and 10 must both be set, and then either the record's flag bit 21 or the sector's
  // role bit 22 is enough. This is the only kind that reads the record's flags.
  return (mask & 0x408) == 0x408 && ((flags & (1ull << 21)) != 0 || (mask & (1u << 22)) != 0);
}

int32_t AiPostureKind6::AssignAssault() {
  const AiFleetEval* fleet = CurrentFleetRecord();
  const AiSectorEval* s = SectorRecord();
  if (fleet == nullptr || s == nullptr || fleet->GetCounter(12) <= 0) return 0;
  const Check check = &AiPostureKind6::CanAssault;
  // The bombardment heading, bit 22, is left out, so a system that a bombardment is heading for
  // can still be chosen for an assault.
  const uint32_t busy = kHostileFleet | (1u << 20) | (1u << 21);
  // The column 50 ranking is tried alone first, and only while sector column 75 is above 0. If it
  // assigns nothing, the two wider lists below still get their turn.
  if (s->GetColumn(75) > 0 &&
      Search({AiPostureQuery{0, AiEvalFilter::OfWords(0, 0, 0x4, 0, 0, busy), 50, 1, 0, 0}}, check, kAssault, kAssaultHeading) == 1) {
    return 1;
  }
  return Search({AiPostureQuery{0, AiEvalFilter::OfWords(0, 0, 0x4, 0, 0, busy), 33, 1, 0, 0},
                 AiPostureQuery{0, AiEvalFilter::OfWords(0, 0, 0x4 | 0x20, 0, 0, busy), 20, 2, 0, 0}},
                check, kAssault, kAssaultHeading);
}

void AiPostureKind6::ComputeRequirements() {
  const AiSectorEval* s = SectorRecord();
  if (s == nullptr) return;
  const AiUnitClassCatalogue& catalogue = model_->Catalogue();
  auto& r = requirements_;
  Raise(r[0], std::max<int64_t>(Scaled(s->GetColumn(72), 3, 2), catalogue.GetBestArmedShip()));
  Raise(r[1],
        std::max<int64_t>(Scaled(s->GetColumn(73), 3, 2) + Scaled(s->GetColumn(51), 3, 2),
                          catalogue.GetBestSecondaryShip()));
  // The larger of sector column 49 and the best carrier capacity counts, so r2 covers at least one
  // best carrier even when the column is 0.
  Raise(r[2], std::max(s->GetColumn(49), catalogue.GetBestCarrierCapacity()));
  Raise(r[3],
        std::max<int64_t>(Scaled(Both(s->GetColumn(50), s->GetColumn(74)), 3, 2), catalogue.GetBestShipByWord61()));
  SetCommonRequirements(r, *model_, *s, *record_, true);
}

ObjectKey AiPostureKind6::ChooseFleetDestination() {
  const AiFleetEval* fleet = CurrentFleetRecord();
  if (fleet == nullptr) return ObjectKey::Null();
  ObjectKey destination;
  // Stricter than kind 5: the fleet must also be strong before it is sent to a random system, and
  // again only while there is no base.
  if (IsLone(*fleet) && IsStrong(*fleet) && !type_range::kSystems.Contains(record_->GetBase())) {
    destination = FirstFound({AiPostureQuery{2, AiEvalFilter::OfWords(0, 0, 0, 0, 0, kFree), 0, 1, 0, 0}});
  }
  return DefaultFleetDestination(*fleet, destination);
}

std::span<const AiPostureQuery> AiPostureKind6::AbductionRows() const { return kAbduction56; }
std::span<const AiPostureQuery> AiPostureKind6::SabotageRows() const { return kSabotage6; }

// ---- making ----

std::unique_ptr<AiPosture> MakePosture(int32_t kind, int32_t side, AiWorldModel* model, AiSystemRecord* record) {
  // The caller owns the result and must test it, since a kind outside 1 to 6 gives null. The
  // posture holds the model and the record by plain pointer, so both must outlive it.
  switch (kind) {
    case 1:
      return std::make_unique<AiPostureKind1>(side, model, record);
    case 2:
      return std::make_unique<AiPostureKind2>(side, model, record);
    case 3:
      return std::make_unique<AiPostureKind3>(side, model, record);
    case 4:
      return std::make_unique<AiPostureKind4>(side, model, record);
    case 5:
      return std::make_unique<AiPostureKind5>(side, model, record);
    case 6:
      return std::make_unique<AiPostureKind6>(side, model, record);
    default:
      return nullptr;
  }
}

}  // namespace qor
