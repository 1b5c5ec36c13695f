/*
 * Lets the player repeat finished missions of nine types from their outcome notices. Poll
 * snapshots the teams of the side's running missions, then scans the message map: an outcome
 * notice yields a plan kept as an offer under the notice's id. Request turns an offer into an
 * order through Launch, or queues the plan in waiting_ while its characters are busy, and Poll
 * launches it later. Whether a queued repeat went out is told in the arrival notices (Notice20) of
 * its characters, through status_ and delivered_. An order the player gives to any of those
 * characters cancels their plans; offers and waiting plans are saved and loaded.
 */
#include "ui/player/mission_repeater.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "core/base/check_result.h"
#include "core/base/save_stream.h"
#include "core/objects/child_iterator.h"
#include "core/objects/game_obj.h"
#include "core/objects/typed_lookup.h"
#include "missions/mission.h"
#include "core/objects/host_hooks.h"
#include "sim/order_base.h"
#include "sim/orders/mission_order.h"
#include "ui/player/character_notices.h"
#include "ui/player/human_player.h"
#include "ui/player/mission_notices.h"
#include "ui/player/notice_map.h"
#include "world/character.h"
#include "world/role.h"
#include "world/system.h"

namespace qor::player {

namespace {

// What a repeat aims at: 0 the objective again, 1 an enemy object of the objective's type, 2 a free enemy
// character, 3 a captured own character, each in the target system. The flag lets a kind-0 mission whose
// task ended in status 3 be repeated.
struct RepeatKind {
  // Compared with the type code in the mission's key.
  uint32_t type;
  int32_t target;
  // Read by BuildPlan only together with target 0; for the other targets it changes nothing.
  int32_t flag;
};
// A mission type missing from this table is neither snapshotted nor offered. 0x52 and 0x54 have
// target 0 and flag 0, so they are refused at task status 3, while 0x55 and 0x58 are still offered
// then.
constexpr RepeatKind kRepeatKinds[] = {
    {0x52, 0, 0}, {0x54, 0, 0}, {0x55, 0, 1}, {0x58, 0, 1}, {0x61, 3, 1},
    {0x62, 2, 1}, {0x63, 2, 1}, {0x69, 1, 1}, {0x6A, 1, 1},
};
// Launch asks MakeOrder for this type and casts the result to MissionOrder240. The two must agree,
// or the cast gives null and nothing is launched.
constexpr int32_t kMissionOrderType = 0x240;
// The completion status at which BuildPlan makes no offer, whatever the mission type.
constexpr int32_t kConcludedUnrepeatable = 8;
constexpr char kLineBreak = '\n';

// Null means that the mission's type cannot be repeated; callers use this as their filter.
const RepeatKind* KindOf(ObjectKey mission) {
  for (const RepeatKind& kind : kRepeatKinds) {
    if (kind.type == mission.GetTypeCode()) return &kind;
  }
  return nullptr;
}

// A null object has no flags, so callers can pass lookup results straight in.
bool Has(const GameObj* object, uint32_t mask) { return object != nullptr && object->TestStateFlag(mask) != 0; }

bool IsPerson(ObjectKey key) { return type_range::kPersons.Contains(key.GetTypeCode()); }

// The type is tested before the cast, so a key outside the persons range answers false rather than
// being read as a Role.
bool IsCaptured(const GameObj* object) {
  return object != nullptr && IsPerson(object->GetKey()) && static_cast<const Role*>(object)->IsCaptured() != 0;
}

int32_t Other(int32_t side) { return side == 1 ? 2 : side == 2 ? 1 : 0; }

// The first system on the object's parent chain, the object included.
const GameObj* SystemAbove(const GameObj* object) {
  for (; object != nullptr; object = object->GetParent()) {
    if (type_range::kSystems.Contains(object->GetTypeCode())) return object;
  }
  return nullptr;
}

// The first fleet or system above the member; null when there is none or something on the way there
// (the member included) is en route.
const GameObj* RestingPlace(const GameObj* member) {
  for (const GameObj* at = member; at != nullptr; at = at->GetParent()) {
    // This test comes before the type test, so a fleet that is itself en route gives null rather
    // than counting as a place. Nothing above the fleet or system found is looked at: a member in
    // a resting fleet gets that fleet, not the system around it.
    if (Has(at, GameObjStateFlags::Enroute)) return nullptr;
    if (at != member && (type_range::kFleets.Contains(at->GetTypeCode()) ||
                         type_range::kSystems.Contains(at->GetTypeCode()))) {
      return at;
    }
  }
  return nullptr;
}

std::vector<ObjectKey> KeysOf(const ObjectKeyValueSet& set) {
  std::vector<ObjectKey> keys;
  keys.reserve(set.Size());
  for (const auto& [key, node] : set.GetItems()) keys.push_back(key);
  return keys;
}

bool Contains(const std::vector<ObjectKey>& keys, ObjectKey key) {
  return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// It is enough to look up b's members in a, since sharing works both ways. A character that is on
// the team of one plan and a decoy in the other counts as shared.
bool Shares(const MissionRepeatPlan& a, const MissionRepeatPlan& b) {
  for (const auto* list : {&b.team, &b.decoys}) {
    for (ObjectKey key : *list) {
      if (a.Involves(key)) return true;
    }
  }
  return false;
}

// The cast gives null both for a missing notice and for one without body text, so either is left
// alone and callers need not check.
void AppendText(UiNotice* notice, const std::string& text) {
  if (auto* report = dynamic_cast<UiTextNotice*>(notice)) report->BodyText() += text;
}

bool PassesCandidateTest(int32_t side, const GameObj* object, const GameObj* system, const RepeatKind& kind,
                         uint32_t objective_type) {
  if (object == nullptr || Has(object, GameObjStateFlags::Destroyed) || Has(object, GameObjStateFlags::Enroute)) {
    return false;
  }
  // Compares pointers, so object and system must both come from the same side's view.
  if (SystemAbove(object) != system) return false;
  switch (kind.target) {
    case 1: return object->GetControlKind() == Other(side) && object->GetTypeCode() == objective_type;
    case 2: return IsPerson(object->GetKey()) && object->GetControlKind() == Other(side) && !IsCaptured(object);
    case 3: return IsPerson(object->GetKey()) && object->GetControlKind() == side && IsCaptured(object);
    // Target 0 ends here. RepeatCandidates answers that kind itself before it uses this test.
    default: return false;
  }
}

void CollectInside(int32_t side, const GameObj* parent, const GameObj* system, const RepeatKind& kind,
                   const MissionRepeatPlan& plan, std::vector<ObjectKey>* out) {
  // The walk goes down through the children of each child, also below one that is not usable, so a
  // usable object deeper down is still found. The plan's objective is skipped because
  // RepeatCandidates has already tested it and put it first; without that it would be listed
  // twice.
  for (const GameObj* child : ChildIterator::AnyState(parent, TypeCodeRange{0x08, 0x40})) {
    if (Has(child, GameObjStateFlags::Usable) && child->GetKey() != plan.objective &&
        PassesCandidateTest(side, child, system, kind, plan.objective.GetTypeCode())) {
      out->push_back(child->GetKey());
    }
    CollectInside(side, child, system, kind, plan, out);
  }
}

// Four key words, then team and decoys each as a count and its keys, then the name. ReadPlan reads
// the same order, so the two must change together.
void WritePlan(io::ostream& out, const MissionRepeatPlan& plan) {
  WriteInt32(out, plan.mission.Value());
  WriteInt32(out, plan.mission_type.Value());
  WriteInt32(out, plan.objective.Value());
  WriteInt32(out, plan.target_location.Value());
  for (const auto* list : {&plan.team, &plan.decoys}) {
    WriteInt32(out, static_cast<int32_t>(list->size()));
    for (ObjectKey key : *list) WriteInt32(out, key.Value());
  }
  WriteString(out, plan.name);
}

bool ReadKeys(io::istream& in, std::vector<ObjectKey>* keys, int32_t least) {
  int32_t count = 0;
  ReadInt32(in, count);
  // The count is checked before the loop, so a damaged count cannot start a huge read.
  if (!in.good() || count < least || count > MissionRepeater::kMaxSavedKeys) return false;
  keys->clear();
  for (int32_t i = 0; i < count; ++i) {
    uint32_t value = 0;
    ReadInt32(in, value);
    keys->push_back(ObjectKey(value));
  }
  return in.good();
}

bool ReadPlan(io::istream& in, MissionRepeatPlan* plan) {
  uint32_t words[4] = {};
  for (uint32_t& word : words) ReadInt32(in, word);
  plan->mission = ObjectKey(words[0]);
  plan->mission_type = TypeKey(words[1]);
  plan->objective = ObjectKey(words[2]);
  plan->target_location = ObjectKey(words[3]);
  // A plan needs at least one team key, while decoys may be absent. The first team key is what
  // delivered_ knows a waiting plan by.
  if (!in.good() || !ReadKeys(in, &plan->team, 1) || !ReadKeys(in, &plan->decoys, 0)) return false;
  ReadString(in, plan->name);
  return in.good();
}

}  // namespace

bool MissionRepeatPlan::Involves(ObjectKey key) const { return Contains(team, key) || Contains(decoys, key); }

// Judged by the side's own view: the character must be visible there, not destroyed, under the
// side's control and not captured. Being en route or on a mission does not count against it;
// RepeatTeamStatus tests that.
bool IsAvailableMember(int32_t side, ObjectKey key) {
  if (!type_range::kCharacters.Contains(key.GetTypeCode())) return false;
  const GameObj* view = FindGameObjView(side, key);
  return view != nullptr && !Has(view, GameObjStateFlags::Destroyed) && view->GetControlKind() == side &&
         !IsCaptured(view);
}

// The order matters: Launch tries the candidates from the front and falls back to the first. The
// old objective leads if it still qualifies, followed by the others in the order of the walk
// through the system. The list is empty when the target system is unknown or destroyed, even for
// kinds that aim only at the objective.
std::vector<ObjectKey> RepeatCandidates(int32_t side, const MissionRepeatPlan& plan) {
  std::vector<ObjectKey> candidates;
  const RepeatKind* kind = KindOf(plan.mission);
  const GameObj* system = FindSystemView(side, plan.target_location);
  if (kind == nullptr || system == nullptr || Has(system, GameObjStateFlags::Destroyed)) return candidates;
  const GameObj* objective = FindGameObjView(side, plan.objective);
  if (kind->target == 0) {
    // For this kind the objective need only be visible and not destroyed; where it is now is not
    // checked.
    if (objective != nullptr && !Has(objective, GameObjStateFlags::Destroyed)) candidates.push_back(plan.objective);
    return candidates;
  }
  if (PassesCandidateTest(side, objective, system, *kind, plan.objective.GetTypeCode())) {
    candidates.push_back(plan.objective);
  }
  CollectInside(side, system, system, *kind, plan, &candidates);
  return candidates;
}

// Answers 0 to wait, 1 when ready and 2 when no team member is left. Members no longer available
// are passed over, so a lost character does not hold up the rest. Decoys can delay a repeat but
// not carry one: with two idle decoys and no available team member the answer is 2.
int32_t RepeatTeamStatus(int32_t side, const MissionRepeatPlan& plan) {
  bool any_team = false;
  // Busy means assigned to a mission, or without a resting place: en route, or with no fleet or
  // system above.
  const auto busy = [side](ObjectKey key) {
    const Role* role = FindRoleView<Role>(side, key);
    if (role != nullptr && role->GetMissionKey().IsValid()) return true;
    return RestingPlace(FindGameObjView(side, key)) == nullptr;
  };
  for (ObjectKey key : plan.team) {
    if (!IsAvailableMember(side, key)) continue;
    any_team = true;
    if (busy(key)) return 0;
  }
  for (ObjectKey key : plan.decoys) {
    if (IsAvailableMember(side, key) && busy(key)) return 0;
  }
  return any_team ? 1 : 2;
}

// ---------------------------------------------------------------------------------------------

void MissionRepeater::Clear() {
  offers_.clear();
  waiting_.clear();
}

// The pointer leads into offers_ and must not be kept across a Poll, Request or OnPlayerOrder,
// which may erase the offer. Null when the notice offers nothing.
const MissionRepeatPlan* MissionRepeater::FindOffer(int32_t notice_id) const {
  const auto it = offers_.find(static_cast<uint32_t>(notice_id));
  return it != offers_.end() ? &it->second : nullptr;
}

// Marks the messages now in the store as seen, so the next scan builds no offers from them and
// adds no arrival text to them.
void MissionRepeater::ResetSeen(HumanPlayer& player) {
  seen_.clear();
  if (const NoticeMap* messages = player.MessageStore()) {
    for (const auto& [id, node] : messages->GetItems()) seen_.insert(id);
  }
}

// The order of steps matters. Snapshots come before the scan, because BuildPlan takes the team
// from them. The scan comes before TryWaiting, so an arrival notice finds its plan still waiting
// and marks it delivered before the launch removes it.
void MissionRepeater::Poll(HumanPlayer& player) {
  const int32_t now = GetStepCount();
  if (now != last_tick_) {
    RebuildSnapshots(player.GetSide());
    last_tick_ = now;
    std::erase_if(status_, [now](const StatusEntry& entry) {
      // Widened to 64 bits so the subtraction cannot overflow. An entry exactly kStatusLifetime
      // steps old is still kept.
      return int64_t{now} - entry.tick > kStatusLifetime;
    });
  }
  ScanMessages(player);
  if (!waiting_.empty()) TryWaiting(player);
}

void MissionRepeater::RebuildSnapshots(int32_t side) {
  // Built apart and swapped in at the end, so missions no longer in the side's view drop out while
  // the old teams can still be looked up.
  std::map<ObjectKey, Snapshot> rebuilt;
  for (const GameObj* object = SideFirstInTypeRange(side, type_range::kMissions, 1); object != nullptr;
       object = NextObjectInTypeRange(object, type_range::kMissions, 1)) {
    if (KindOf(object->GetKey()) == nullptr || object->GetControlKind() != side) continue;
    const auto* mission = dynamic_cast<const Mission*>(object);
    if (mission == nullptr) continue;
    Snapshot snapshot{KeysOf(mission->Team()), KeysOf(mission->Decoys())};
    // A mission already empty when first seen gets no snapshot, and BuildPlan then refuses it.
    if (snapshot.team.empty() && snapshot.decoys.empty()) {
      // A finished mission's lists are emptied: it keeps the team it was last seen with.
      const auto old = snapshots_.find(object->GetKey());
      if (old != snapshots_.end()) rebuilt.emplace(old->first, std::move(old->second));
      continue;
    }
    rebuilt.emplace(object->GetKey(), std::move(snapshot));
  }
  snapshots_ = std::move(rebuilt);
}

void MissionRepeater::ScanMessages(HumanPlayer& player) {
  const NoticeMap* messages = player.MessageStore();
  if (messages == nullptr) return;
  const auto& items = messages->GetItems();
  // New notices take ids above every earlier one: with as many messages as seen ones and the same last id,
  // nothing came or went.
  if (items.size() == seen_.size() && (items.empty() || items.rbegin()->first == *seen_.rbegin())) return;
  bool unseen = false;
  for (const auto& [id, node] : items) {
    if (seen_.count(id) != 0) continue;
    unseen = true;
    auto* notice = static_cast<UiNotice*>(node.get());
    if (const auto* report = dynamic_cast<const MissionOutcomeNotice*>(notice)) {
      MissionRepeatPlan plan;
      if (BuildPlan(player.GetSide(), report->GetMissionKey(), &plan)) offers_[id] = std::move(plan);
    } else if (dynamic_cast<const Notice20*>(notice) != nullptr) {
      AttachArrivalText(player, *notice);
    }
  }
  if (!unseen && items.size() == seen_.size()) return;
  seen_.clear();
  // The map gives its ids in ascending order, so the end is the right hint for each insert.
  for (const auto& [id, node] : items) seen_.insert(seen_.end(), id);
  // An offer lives no longer than its notice.
  std::erase_if(offers_, [this](const auto& offer) { return seen_.count(offer.first) == 0; });
}

// Fills the plan before the last test, so its contents count only when the answer is true. The
// team comes from the snapshot because the finished mission's own lists may already be empty. At
// least one team member must be available and one target left; whether the members are free is not
// asked until Request.
bool MissionRepeater::BuildPlan(int32_t side, ObjectKey mission_key, MissionRepeatPlan* plan) const {
  const RepeatKind* kind = KindOf(mission_key);
  const auto snapshot = snapshots_.find(mission_key);
  if (kind == nullptr || snapshot == snapshots_.end()) return false;
  const Mission* mission = FindMissionView(side, mission_key);
  if (mission == nullptr || mission->GetControlKind() != side) return false;
  if (mission->GetCompletionStatus() == kConcludedUnrepeatable) return false;
  if (kind->target == 0 && kind->flag == 0 && mission->GetTaskStatus() == 3) return false;
  plan->mission = mission_key;
  plan->mission_type = mission->GetTypeKey();
  plan->objective = mission->GetObjectiveKey();
  plan->target_location = mission->GetTargetLocationKey();
  plan->team = snapshot->second.team;
  plan->decoys = snapshot->second.decoys;
  plan->name = mission->GetName();
  const bool has_member =
      std::any_of(plan->team.begin(), plan->team.end(), [side](ObjectKey key) { return IsAvailableMember(side, key); });
  return has_member && !RepeatCandidates(side, *plan).empty();
}

std::string MissionRepeater::Label(int32_t side, const MissionRepeatPlan& plan) const {
  const GameObj* system = FindSystemView(side, plan.target_location);
  return plan.name + " mission to " + (system != nullptr ? system->GetName() : std::string());
}

std::string MissionRepeater::NowRepeatingText(int32_t side, const MissionRepeatPlan& plan) const {
  return std::string(1, kLineBreak) + "Now repeating the " + Label(side, plan) + ".";
}

std::string MissionRepeater::CannotText(int32_t side, const MissionRepeatPlan& plan) const {
  return std::string(1, kLineBreak) + "The " + Label(side, plan) + " cannot be repeated.";
}

// Returns 1 only when some target passed validation. Without a usable candidate, an available team
// member or the right order class, it returns 0 and submits nothing; past that point the order is
// submitted even if no target was accepted, and the answer is still 0.
int32_t MissionRepeater::Launch(HumanPlayer& player, const MissionRepeatPlan& plan) {
  const int32_t side = player.GetSide();
  const std::vector<ObjectKey> candidates = RepeatCandidates(side, plan);
  ObjectKeyValueSet members;
  for (ObjectKey key : plan.team) {
    if (IsAvailableMember(side, key)) members.InsertValue(key, 0);
  }
  if (candidates.empty() || members.Empty()) return 0;
  std::unique_ptr<OrderBase> made = player.MakeOrder(kMissionOrderType, members, candidates.front());
  // Points into the object that made owns, so it must not be used after made is moved into
  // SubmitOrder.
  auto* order = dynamic_cast<MissionOrder240*>(made.get());
  if (order == nullptr) return 0;
  order->SetMissionTypeKey(plan.mission_type);
  const OrderOrigin origin = order->MakeOrigin();
  const GameObj* place = nullptr;
  const auto qualifies = [&](ObjectKey key, int32_t decoy) {
    if (!IsAvailableMember(side, key)) return false;
    const Role* role = FindRoleView<Role>(side, key);
    if (role == nullptr) return false;
    const auto* person = IsPerson(key) ? dynamic_cast<const Character*>(role) : nullptr;
    if (person != nullptr && person->GetCommandKind() != 0) return false;
    CheckResult verdict;
    if (role->CheckMission(origin, decoy, &verdict) == 0 || !verdict.IsAccepted()) return false;
    const GameObj* at = RestingPlace(role);
    if (at == nullptr) return false;
    // The first member to pass the other tests fixes the gathering place, and later ones elsewhere
    // are left out. With members resting in A, B and A, the first and third go. The decoys, tested
    // afterwards, are held to the same place.
    if (place == nullptr) place = at;
    return at == place;
  };
  ObjectKeyValueSet team;
  ObjectKeyValueSet decoys;
  for (const auto& [key, node] : members.GetItems()) {
    if (qualifies(key, 0)) team.InsertValue(key, 0);
  }
  // Decoys go only where the team gathers.
  if (!team.Empty()) {
    for (ObjectKey key : plan.decoys) {
      if (qualifies(key, 1)) decoys.InsertValue(key, 0);
    }
  }
  int32_t accepted = 0;
  if (!team.Empty()) {
    order->CopyObjects(team);
    // Cleared first so that the order holds just the decoys chosen here.
    order->CoLocated().Clear();
    for (const auto& [key, node] : decoys.GetItems()) order->CoLocated().InsertValue(key, 0);
    for (ObjectKey candidate : candidates) {
      order->SetTarget(candidate);
      CheckResult result;
      result.Clear();
      if (order->ValidateForExecution(&result) != 0 && result.IsAccepted()) {
        accepted = 1;
        break;
      }
    }
    if (accepted == 0) order->SetTarget(candidates.front());
  }
  // Makes OnPlayerOrder return at once, so the repeater's own order does not cancel other offers,
  // waiting plans or status texts with the same characters.
  launching_ = true;
  player.SubmitOrder(std::move(made), 0);
  launching_ = false;
  return accepted;
}

void MissionRepeater::DropWaitingSharing(const MissionRepeatPlan& plan) {
  std::erase_if(waiting_, [&](const MissionRepeatPlan& waiting) {
    if (!Shares(waiting, plan)) return false;
    // The delivered mark goes with its plan. Left behind, it would suppress the status text of a
    // later plan with the same first team member.
    if (!waiting.team.empty()) delivered_.erase(waiting.team.front().Value());
    return true;
  });
}

void MissionRepeater::TryWaiting(HumanPlayer& player) {
  const int32_t side = player.GetSide();
  for (std::size_t i = 0; i < waiting_.size();) {
    const int32_t status = RepeatTeamStatus(side, waiting_[i]);
    if (status == 0) {
      ++i;
      continue;
    }
    // Moved out and erased before the launch, so the list is settled while the order is submitted.
    // The index stays, since the next plan has slid into this place.
    MissionRepeatPlan plan = std::move(waiting_[i]);
    waiting_.erase(waiting_.begin() + static_cast<std::ptrdiff_t>(i));
    // Status 2, no team member left, is not launched and leads straight to the refusal text.
    const bool sent = status == 1 && Launch(player, plan) == 1;
    const std::string text = sent ? NowRepeatingText(side, plan) : CannotText(side, plan);
    const uint32_t first = plan.team.empty() ? 0 : plan.team.front().Value();
    // If an arrival notice already carried the text, the mark is used up and no entry is stored;
    // otherwise the characters would be told twice.
    if (delivered_.erase(first) != 0) continue;
    StatusEntry entry{plan.team, text, GetStepCount()};
    entry.keys.insert(entry.keys.end(), plan.decoys.begin(), plan.decoys.end());
    status_.push_back(std::move(entry));
  }
}

// Handles either order of events. If the plan is still waiting, the text is worked out now and the
// plan marked delivered; if it has already left the queue, the text stored by TryWaiting is used,
// once, and its entry removed.
void MissionRepeater::AttachArrivalText(HumanPlayer& player, UiNotice& report) {
  const ObjectKey character = static_cast<const Notice20&>(report).GetCharacterKey();
  const int32_t side = player.GetSide();
  const auto plan = std::find_if(waiting_.begin(), waiting_.end(),
                                 [character](const MissionRepeatPlan& waiting) { return waiting.Involves(character); });
  if (plan == waiting_.end()) {
    const auto entry = std::find_if(status_.begin(), status_.end(),
                                    [character](const StatusEntry& status) { return Contains(status.keys, character); });
    if (entry == status_.end()) return;
    AppendText(&report, entry->text);
    status_.erase(entry);
    return;
  }
  if (!plan->team.empty()) delivered_.insert(plan->team.front().Value());
  const bool has_member =
      std::any_of(plan->team.begin(), plan->team.end(), [side](ObjectKey key) { return IsAvailableMember(side, key); });
  const bool can = has_member && !RepeatCandidates(side, *plan).empty();
  AppendText(&report, can ? NowRepeatingText(side, *plan) : CannotText(side, *plan));
}

int32_t MissionRepeater::Request(HumanPlayer& player, int32_t notice_id) {
  const auto offer = offers_.find(static_cast<uint32_t>(notice_id));
  if (offer == offers_.end()) return kCannotRepeat;
  // Copied, because the next line erases the offer it comes from.
  const MissionRepeatPlan plan = offer->second;
  // Several notices may offer the same mission; all those offers go, so it cannot be requested
  // twice.
  std::erase_if(offers_, [&](const auto& other) { return other.second.mission == plan.mission; });
  // A new request replaces waiting plans that share a character with it. Plans queued here
  // therefore have no members in common, and the first team key is enough to tell them apart.
  DropWaitingSharing(plan);
  int32_t answer = kCannotRepeat;
  if (RepeatTeamStatus(player.GetSide(), plan) == 0) {
    waiting_.push_back(plan);
    answer = kRepeatQueued;
  } else {
    // Status 2 also comes here: Launch finds no members and answers 0.
    answer = Launch(player, plan);
  }
  if (NoticeMap* messages = player.MessageStore()) {
    static constexpr const char* kTexts[] = {"The mission can no longer be repeated.", "The mission is being repeated.",
                                             "The mission will be repeated as soon as the team is back."};
    // The answer is the index into kTexts, so the codes must stay 0 for refused, 1 for launched
    // and 2 for queued, in step with what Launch returns.
    AppendText(messages->FindNotice(static_cast<uint32_t>(notice_id)), std::string(1, kLineBreak) + kTexts[answer]);
  }
  return answer;
}

// The player's own order wins over a repeat: offers, waiting plans and status texts are dropped if
// they involve any character in the order, its decoys included when it is a mission order.
void MissionRepeater::OnPlayerOrder(const OrderBase* order) {
  if (launching_ || order == nullptr || (offers_.empty() && waiting_.empty() && status_.empty())) return;
  std::vector<ObjectKey> keys = KeysOf(order->Objects());
  if (const auto* mission = dynamic_cast<const MissionOrder*>(order)) {
    const std::vector<ObjectKey> decoys = KeysOf(mission->CoLocated());
    keys.insert(keys.end(), decoys.begin(), decoys.end());
  }
  const auto touches = [&keys](const MissionRepeatPlan& plan) {
    return std::any_of(keys.begin(), keys.end(), [&plan](ObjectKey key) { return plan.Involves(key); });
  };
  std::erase_if(offers_, [&](const auto& offer) { return touches(offer.second); });
  std::erase_if(waiting_, [&](const MissionRepeatPlan& plan) {
    if (!touches(plan)) return false;
    if (!plan.team.empty()) delivered_.erase(plan.team.front().Value());
    return true;
  });
  std::erase_if(status_, [&keys](const StatusEntry& entry) {
    return std::any_of(keys.begin(), keys.end(), [&entry](ObjectKey key) { return Contains(entry.keys, key); });
  });
}

// ---------------------------------------------------------------------------------------------
// The saved block

int32_t MissionRepeater::Save(io::ostream& out) const {
  // A loaded message map numbers its notices 1, 2, ... in saved order: an offer goes under its report's
  // place there, and an offer whose report is gone is left out.
  std::vector<std::pair<uint32_t, const MissionRepeatPlan*>> offers;
  const NoticeMap* messages = player_ != nullptr ? player_->MessageStore() : nullptr;
  if (messages != nullptr) {
    uint32_t position = 0;
    for (const auto& [id, node] : messages->GetItems()) {
      // Counts every message, not just those with offers: with ids 4, 9 and 12 and an offer on 9,
      // the offer is saved under 2.
      ++position;
      const auto offer = offers_.find(id);
      if (offer != offers_.end()) offers.emplace_back(position, &offer->second);
    }
  } else {
    // A store of no player (one a block was read into) has no messages to renumber: its ids stay.
    for (const auto& [id, plan] : offers_) offers.emplace_back(id, &plan);
  }
  // Checked before anything is written. Load refuses counts above the limit, so such a block could
  // not be read back.
  if (offers.size() > kMaxSavedPlans || waiting_.size() > kMaxSavedPlans) {
    out.setstate(io::ios::failbit);
    return 0;
  }
  WriteInt32(out, static_cast<int32_t>(offers.size()));
  for (const auto& [position, plan] : offers) {
    WriteInt32(out, position);
    WritePlan(out, *plan);
  }
  WriteInt32(out, static_cast<int32_t>(waiting_.size()));
  for (const MissionRepeatPlan& plan : waiting_) WritePlan(out, plan);
  return io::IsStreamGood(out);
}

// Adds to what is already held, so an empty start needs Clear first. The first bad count or plan
// ends the load with 0, and the entries read up to then stay.
int32_t MissionRepeater::Load(io::istream& in) {
  int32_t count = 0;
  ReadInt32(in, count);
  if (!in.good() || count < 0 || count > kMaxSavedPlans) return 0;
  for (int32_t i = 0; i < count; ++i) {
    uint32_t id = 0;
    ReadInt32(in, id);
    MissionRepeatPlan plan;
    if (!in.good() || !ReadPlan(in, &plan)) return 0;
    offers_[id] = std::move(plan);
  }
  ReadInt32(in, count);
  if (!in.good() || count < 0 || count > kMaxSavedPlans) return 0;
  for (int32_t i = 0; i < count; ++i) {
    MissionRepeatPlan plan;
    if (!ReadPlan(in, &plan)) return 0;
    waiting_.push_back(std::move(plan));
  }
  return 1;
}

}  // namespace qor::player
