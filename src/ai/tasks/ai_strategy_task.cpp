// The strategy task: the plan choice, the evaluator's cycle and the headquarters' move.
#include "ai/tasks/ai_strategy_task.h"

#include "ai/ai_sector_eval.h"
#include "ai/ai_system_eval.h"
#include "ai/ai_world_model.h"
#include "ai/tasks/ai_build_routines.h"
#include "core/base/save_stream.h"
#include "core/objects/child_iterator.h"
#include "core/objects/game_obj.h"
#include "core/objects/typed_lookup.h"
#include "sim/game_manager.h"
#include "sim/orders/move_order.h"
#include "sim/orders/object_orders.h"

namespace qor {

using ai_build::IsSectorKey;
using ai_build::IsSystemKey;

namespace {

constexpr uint32_t Bit(int32_t bit) { return 1u << bit; }

// Model flag word: the plan was chosen anew while the side is weaker (23) or well-held (22).
constexpr uint32_t kPlanChosenWeak = Bit(23);
constexpr uint32_t kPlanChosenHeld = Bit(22);
// Role bits of the headquarters' sector and system, and of a new site.
constexpr uint32_t kHeadquartersRole = Bit(31);
constexpr uint32_t kThreatened = Bit(18);
constexpr uint32_t kOwnSectorRole = Bit(2);
constexpr uint32_t kOwnSystem = Bit(0);
constexpr uint32_t kNoNewSite = Bit(9);
// The facility is already on its way.
constexpr uint32_t kEnroute = 0x10;
// Facility types cleared from a full site, after the refinery and the mine, in this order.
constexpr uint32_t kRoomTypes[] = {0x22, 0x23, 0x25, 0x24, 0x29, 0x28, 0x2a};

AiEvalFilter Filter(uint64_t required_flags, uint32_t required_role, uint64_t excluded_flags = 0,
                     uint32_t excluded_role = 0) {
  return AiEvalFilter{required_flags, required_role, excluded_flags, excluded_role};
}

// The first usable facility of the type at the system; 1 when one was added.
int32_t AddFirstOfType(const GameObj& system, uint32_t type, ObjectKeyValueSet* objects) {
  ChildIterator facilities = ChildIterator::Usable(&system, TypeCodeRange{type, type + 1});
  return AiBuildContext::AddFirstOf(facilities, objects);
}

}  // namespace

AiTask13::AiTask13(int32_t side) : AiStagedTask(kKindNumber, side, 0) {}
AiTask13::~AiTask13() = default;

void AiTask13::AttachModel(AiWorldModel* model) {
  AiStagedTask::AttachModel(model);
  if (evaluator_ != nullptr) evaluator_->AttachModel(model);
}

std::unique_ptr<OrderBase> AiTask13::NextOrder() {
  if (StopUnlessReady()) return nullptr;
  switch (GetActivity()) {
    case kPlanActivity:
      if (GetStage() == 1) {
        ChoosePlan();
        SetStage(2);
      } else if (GetStage() == 2) {
        if (evaluator_ == nullptr || evaluator_->Step() == 1) SetActivity(kHeadquartersActivity);
      } else {
        SetStage(1);
      }
      return nullptr;
    case kHeadquartersActivity:
      // Only the Alliance moves its headquarters.
      if (GetSide() != 1) return Leave(0);
      switch (GetStage()) {
        case 3:
          if (!ChooseNewSite()) return Leave(0);
          SetStage(4);
          return nullptr;
        case 4: {
          std::unique_ptr<OrderBase> room = MakeRoomAtNewSite();
          SetStage(5);
          return Counted(std::move(room));
        }
        case 5:
          return Leave(0, MakeMoveOrder());
        default:
          SetStage(3);
          return nullptr;
      }
    default:
      SetActivity(kPlanActivity);
      return nullptr;
  }
}

// ---- the plan ----

namespace {

// The summary's figures the plan choice reads. The sums and the sums compared with them are worked in 64
// bits: a summary word may stand at the edge of the int range (a saved evaluation of 0x7fffffff summed
// there), where one more or one less would wrap; within the range they are the plain int figures.
struct PlanSituation {
  float x = 0;
  int64_t e = 0;
  int64_t f = 0;
  int64_t c = 0;
  int64_t d = 0;
  bool stronger = false;
  bool well_held = false;
  bool focus = false;
  int32_t s17 = 0;
};

PlanSituation ReadSituation(const AiWorldModel& model) {
  auto s = [&](int32_t index) { return model.GetSummary(index); };
  PlanSituation p;
  const int32_t divisor = s(65) > 0 ? s(65) : 1;
  p.x = float(s(53)) / float(divisor);
  p.e = int64_t{s(54)} + s(31) - s(30);
  p.f = s(10);
  p.c = s(25);
  p.d = s(26);
  p.stronger = s(35) < p.e;
  p.well_held = p.f / 2 < p.c && p.f / 4 < p.d;
  p.focus = model.GetPendingFocus() != 0;
  p.s17 = s(17);
  return p;
}

}  // namespace

bool AiTask13::KeepsPlan(int32_t plan) const {
  const PlanSituation p = ReadSituation(*Model());
  const bool ahead = p.x >= 1.5f;
  switch (plan) {
    case 2: return (p.c < p.f + 1 || p.f / 2 >= p.d) && (!ahead || !p.stronger) && !p.focus && p.s17 != 0;
    case 3: return !ahead && !p.focus && p.e > 0 && p.well_held;
    case 4: return p.focus;
    case 5: return ahead && !p.focus && !p.stronger && p.well_held;
    case 6: return ahead && !p.focus && p.e > 0;
    case 7:
      return !((p.c >= p.f + 1 && p.f / 2 < p.d) || p.e <= 0 || (ahead && p.stronger) || p.focus || p.s17 == 0);
    default: return false;
  }
}

int32_t AiTask13::RechoosePlan(uint32_t* flag_bits) const {
  const PlanSituation p = ReadSituation(*Model());
  *flag_bits = 0;
  if (p.x < 1.5f) {
    *flag_bits |= kPlanChosenWeak;
    if (p.focus) return 4;
    if (p.well_held || p.s17 < 1) return p.stronger ? 3 : 1;
    return p.stronger ? 7 : 2;
  }
  if (p.focus) {
    *flag_bits |= kPlanChosenWeak;
    return 4;
  }
  if (p.stronger) return 6;
  if (p.well_held || p.s17 < 1) {
    *flag_bits |= kPlanChosenHeld;
    return 5;
  }
  return 2;
}

void AiTask13::ChoosePlan() {
  AiWorldModel* model = Model();
  if (model == nullptr) return;
  if (!KeepsPlan(plan_)) {
    uint32_t bits = 0;
    model->ClearFlagBits(kPlanChosenWeak | kPlanChosenHeld);
    plan_ = RechoosePlan(&bits);
    model->SetFlagBits(bits);
  }
  if (evaluator_ != nullptr && evaluator_->PlanNumber() != plan_) {
    evaluator_->ReleaseMarks();
    evaluator_.reset();
  }
  if (evaluator_ == nullptr) {
    evaluator_ = MakePlanEvaluator(plan_, GetSide(), model);
    if (evaluator_ == nullptr) return;
    evaluator_->AttachTargets(&targets_);
    // The new plan looks for its targets at once.
    model->SetFlagBits(AiWorldModel::kStrategicChange);
  }
}

void AiTask13::AnswerBattleChoice(ObjectKey battle_key, int32_t, float* weight) {
  if (evaluator_ != nullptr && weight != nullptr) evaluator_->BattleChoiceAnswer(battle_key, weight);
}

// ---- the headquarters ----

bool AiTask13::ChooseNewSite() {
  AiWorldModel* model = Model();
  if (model == nullptr) return false;
  const GameObj* headquarters = FindAllFacilityView<GameObj>(GetSide(), ObjectKey(kHeadquartersKey));
  if (headquarters == nullptr || (headquarters->GetStateFlags() & kEnroute) != 0) return false;
  const ObjectKey sector =
      ai_build::PickOf(selector_, model->RankSectors(Filter(0, kHeadquartersRole), 3, 1));
  const ObjectKey system = ai_build::PickOf(
      selector_, model->RankSectorSystems(sector, Filter(0, kHeadquartersRole, 2), 0, 1));
  if (!IsSectorKey(sector) || !IsSystemKey(system)) return false;
  new_site_ = ObjectKey::Null();
  const AiSectorEval* home = model->FindSectorEval(sector);
  if (home == nullptr) return false;
  // A threatened headquarters moves at once; otherwise at most once a period.
  if ((home->GetRole() & kThreatened) == 0 && CurrentGameDay() < next_move_day_) return false;
  ObjectKey target = ai_build::PickOf(
      selector_, model->RankSectors(Filter(0, kOwnSectorRole, 0, kThreatened), 4, 2));
  if (!IsSectorKey(target)) {
    target = ai_build::PickOf(selector_, model->RankSectors(Filter(0, kOwnSectorRole), 4, 2));
  }
  if (!IsSectorKey(target)) return false;
  // The system the headquarters stands in is no new site: a move there would do nothing, and the room made
  // for it would cost a facility for nothing.
  auto pick_system = [&](uint64_t required_flags) {
    const AiEvalFilter filter{required_flags, kOwnSystem, 0, kNoNewSite};
    selector_.Clear();
    selector_.AddList(model->RankSectorSystemsAtRandom(target, filter, 1));
    ObjectKey found;
    for (ObjectKey key = selector_.PickBest(); IsSystemKey(key); key = selector_.PickBest()) {
      if (key != system) {
        found = key;
        break;
      }
    }
    selector_.Clear();
    return found;
  };
  ObjectKey site = pick_system(0x20);
  if (!IsSystemKey(site)) site = pick_system(0);
  if (!IsSystemKey(site)) return false;
  new_site_ = site;
  return true;
}

std::unique_ptr<OrderBase> AiTask13::MakeRoomAtNewSite() {
  AiWorldModel* model = Model();
  if (model == nullptr || !IsSystemKey(new_site_)) return nullptr;
  const AiSystemEval* site = model->FindSystemEval(new_site_);
  const GameObj* view = FindSystemView<GameObj>(GetSide(), new_site_);
  if (site == nullptr || view == nullptr || site->GetColumn(15) != 0) return nullptr;
  ObjectKeyValueSet objects;
  // A refinery or mine gives up its slot to the headquarters only while the side's upkeep is still carried
  // without it: a shortfall scraps the side's units at random, and the other facility types can make the
  // room instead.
  auto add_producer = [&](uint32_t type) {
    ChildIterator facilities = ChildIterator::Usable(view, TypeCodeRange{type, type + 1});
    facilities.First();
    const GameObj* facility = facilities.GetCurrent();
    if (facility == nullptr || !ai_build::CarriesUpkeep(*model, ai_build::UpkeepCapacityOf(*facility), 0)) return 0;
    return objects.InsertValue(facility->GetKey(), 0);
  };
  const bool short_of_refined = model->GetSummary(19) < model->GetSummary(20);
  int32_t found = 0;
  if (short_of_refined || site->GetColumn(2) == 0) found = add_producer(0x2d);
  if (found == 0 && !(short_of_refined && site->GetColumn(3) != 0)) found = add_producer(0x2c);
  for (uint32_t type : kRoomTypes) {
    if (found != 0) break;
    found = AddFirstOfType(*view, type, &objects);
  }
  return found != 0 ? MakeAiOrder(ScrapOrder::kTypeId, GetSide(), objects) : nullptr;
}

std::unique_ptr<OrderBase> AiTask13::MakeMoveOrder() {
  ObjectKeyValueSet objects;
  objects.InsertValue(ObjectKey(kHeadquartersKey), 0);
  next_move_day_ = CurrentGameDay() + kMovePeriod;
  return MakeAiOrder(MoveOrder::kTypeId, GetSide(), objects, new_site_);
}

// ---- saved form ----

int32_t AiTask13::Save(io::ostream& out) const {
  if (AiStagedTask::Save(out) == 0) return 0;
  WriteActivity(out);
  new_site_.Write(out);
  WriteInt32(out, next_move_day_);
  WriteInt32(out, reserved_);
  WriteInt32(out, plan_);
  if (targets_.Save(out) == 0) return 0;
  if (evaluator_ != nullptr && evaluator_->Save(out) == 0) return 0;
  return io::IsStreamGood(out);
}

int32_t AiTask13::Load(io::istream& in) {
  if (AiStagedTask::Load(in) == 0 || ReadActivity(in) == 0) return 0;
  ObjectKey site;
  site.Read(in);
  int32_t words[3] = {};
  for (int32_t& word : words) ReadInt32(in, &word);
  if (!io::IsStreamGood(in)) return 0;
  if (words[2] < 0 || words[2] > 7) {
    in.setstate(io::ios::failbit);
    return 0;
  }
  new_site_ = site;
  next_move_day_ = words[0];
  reserved_ = words[1];
  plan_ = words[2];
  evaluator_.reset();
  if (targets_.Load(in) == 0) return 0;
  if (plan_ == 0) return 1;
  evaluator_ = MakePlanEvaluator(plan_, GetSide(), Model());
  if (evaluator_->Load(in) == 0) {
    evaluator_.reset();
    return 0;
  }
  evaluator_->AttachModel(Model());
  evaluator_->AttachTargets(&targets_);
  return 1;
}

}  // namespace qor
