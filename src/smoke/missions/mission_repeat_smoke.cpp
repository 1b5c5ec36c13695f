/*
 * Plays a sabotage mission in a loaded game from the order to the offer to repeat it. It ranks
 * pairs of idle agents and enemy systems, submits the first order that passes validation, and
 * hands the scenario state to the checks of the offer, of the queued repeat and of the dropping of
 * an offer. Game time moves only through the hooks, which wrap the application's self-test
 * callbacks. Failed requirements travel as exceptions up to the entry function, which turns them
 * into an error text and false. The campaign scope and the text templates must be in place before
 * the scenario starts.
 */
#include "smoke/missions/mission_repeat_smoke.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

#include "app/native_settings.h"
#include "app/qorvessan_application.h"
#include "app/shell_extensions.h"
#include "core/base/campaign.h"
#include "core/base/check_result.h"
#include "core/base/id_map.h"
#include "core/objects/child_iterator.h"
#include "core/objects/game_obj.h"
#include "core/objects/object_type_db.h"
#include "core/objects/typed_lookup.h"
#include "data/rules/rules_mgr.h"
#include "sim/game_session.h"
#include "sim/game_step_driver.h"
#include "sim/orders/mission_order.h"
#include "smoke/missions/repeat_checks.h"
#include "smoke/missions/repeat_dropping.h"
#include "ui/player/human_player.h"
#include "ui/player/mission_notices.h"
#include "ui/player/notice_map.h"
#include "ui/player/player_functions.h"
#include "ui/toolkit/installation_folders.h"
#include "ui/toolkit/qor_app.h"
#include "ui/toolkit/text_template_engine.h"
#include "world/character.h"

namespace qor::smoke {

namespace {

// Candidates with a decoy go first when they are at most this many days further than the nearest one.
constexpr int32_t kDecoyDayAllowance = 10;
constexpr TypeCodeRange kTroops{0x10, 0x11};
// The strategy texts' library and its template markers.
constexpr int32_t kTextSlot = 2;
constexpr uint16_t kTemplateEnd = 3001;
constexpr uint16_t kTemplateEscape = 3000;

// The last two tests want the character directly under a system, not inside something else there.
// The null test matters on its own: without it a character with no parent would pass whenever no
// system was found above it either.
bool IsIdle(const Character& character, int32_t side) {
  return character.GetControlKind() == side && !HasState(&character, GameObjStateFlags::Destroyed) &&
         character.IsCaptured() == 0 && !character.GetMissionKey().IsValid() && character.GetInjury() == 0 &&
         character.GetCommandKind() == 0 && !HasState(&character, GameObjStateFlags::Enroute) &&
         character.GetParent() != nullptr && SystemAbove(&character) == character.GetParent();
}

// The first kind of the order's list that is a sabotage; unset when there is none.
std::optional<TypeKey> SabotageKind(MissionOrder& order) {
  StatusIdMap kinds;
  order.ListTargets(&kinds);
  for (const auto& [id, node] : kinds.GetItems()) {
    const auto* entry = dynamic_cast<const ObjectNameNode*>(node.get());
    // Only the type code is compared, but the whole key is returned, since ChooseSabotage sets it
    // as the mission's type.
    if (entry != nullptr && entry->GetTypeKey().GetTypeCode() == kSabotageType) return entry->GetTypeKey();
  }
  return std::nullopt;
}

// The sabotage order of the first candidate the mission manager accepts, with its candidate.
std::unique_ptr<OrderBase> ChooseSabotage(const std::vector<SabotageScenario>& candidates, SabotageScenario* chosen) {
  // The candidates are tried in the order given, so their ranking decides which one is used. Each
  // gets a fresh order, and a refused order is destroyed at the end of its round.
  for (const SabotageScenario& candidate : candidates) {
    player::HumanPlayer& human = RequireHumanPlayer();
    ObjectKeyValueSet objects;
    objects.InsertValue(candidate.agent, 0);
    std::unique_ptr<OrderBase> order = human.MakeOrder(kMissionOrderType, objects, candidate.troop);
    // A second view of the same object: ownership stays with `order`, which is what gets returned.
    auto* mission = dynamic_cast<MissionOrder240*>(order.get());
    RequireRepeatCheck(mission != nullptr, "a mission order can be created");
    // The decoy joins before the kinds are listed and the order is validated, so both see the team
    // that will really go.
    if (candidate.HasDecoy()) mission->CoLocated().InsertValue(candidate.decoy, 0);
    const std::optional<TypeKey> kind = SabotageKind(*mission);
    if (!kind.has_value()) continue;
    mission->SetMissionTypeKey(*kind);
    CheckResult result;
    result.Clear();
    // Both are required: a nonzero return and a result that counts as accepted. `chosen` is
    // written only after that, so it is left alone when every candidate is refused.
    if (order->ValidateForExecution(&result) != 0 && result.IsAccepted()) {
      *chosen = candidate;
      return order;
    }
  }
  throw std::runtime_error("no idle agent can sabotage an enemy troop regiment");
}

// Starts the sabotage of the chosen candidate; the scenario's first phase.
SabotageScenario StartSabotage(const MissionRepeatSmokeHooks& hooks, int32_t side) {
  // Searched afresh on each try, because agents that were sent out or wounded since the last one
  // are no longer idle.
  const std::vector<SabotageScenario> candidates = FindSabotageScenarios(side, RulesTravelDays());
  const auto decoys = std::count_if(candidates.begin(), candidates.end(),
                                    [](const SabotageScenario& candidate) { return candidate.HasDecoy(); });
  hooks.log("scenarios: " + std::to_string(candidates.size()) + ", with a decoy: " + std::to_string(decoys));
  SabotageScenario chosen;
  std::unique_ptr<OrderBase> order = ChooseSabotage(candidates, &chosen);
  hooks.log("sabotage: agent " + KeyText(chosen.agent) + " decoy " + KeyText(chosen.decoy) + " troop " +
            KeyText(chosen.troop) + " at " + KeyText(chosen.system) + ", " + std::to_string(chosen.days) +
            " days away");
  // Ownership of the order passes to the call; the scenario keeps only the keys in `chosen`.
  RequireHumanPlayer().SubmitOrder(std::move(order), 0);
  return chosen;
}

// Installs the strategy texts' templates for the run when nothing had; takes them away again after.
class TemplateEngineForRun {
 public:
  TemplateEngineForRun() {
    // Templates that someone else installed are left alone, and since `installed_` stays false the
    // destructor does not remove them either.
    if (ui::TextTemplateModuleInstalled()) return;
    const std::optional<std::string> folder = ui::ReadDllLocation();
    // When no folder can be read, null is passed as the folder and opening the library is left to
    // OpenResourceModule.
    ui::SetTextTemplateModule(
        kTemplateEnd, kTemplateEscape,
        ui::OpenResourceModule(folder.has_value() ? folder->c_str() : nullptr, "orbword.dll", kTextSlot));
    installed_ = true;
  }
  // Runs on every way out of the scope, including a failed scenario, so templates installed for
  // the run do not outlast it.
  ~TemplateEngineForRun() {
    if (installed_) ui::SetTextTemplateModule(kTemplateEnd, kTemplateEscape, nullptr);
  }
  // A copy would carry the flag along and remove the templates while the first object still counts
  // on them.
  TemplateEngineForRun(const TemplateEngineForRun&) = delete;
  TemplateEngineForRun& operator=(const TemplateEngineForRun&) = delete;

 private:
  bool installed_ = false;
};

}  // namespace

MissionRepeatSmokeHooks MissionRepeatHooksOf(const app::SelfTestCallbacks& callbacks) {
  MissionRepeatSmokeHooks hooks;
  hooks.advance = callbacks.run_ticks;
  hooks.save_and_reload = callbacks.save_and_reload;
  // Adapts the string the checks pass to the C string the callback takes. The callback is copied
  // into the closure, so the hook does not refer back to `callbacks`. The pointer it hands over is
  // good only for the length of the call.
  hooks.log = [log = callbacks.log](const std::string& line) { log(line.c_str()); };
  return hooks;
}

// The rules are looked up at each call instead of being captured, so the query holds no pointer
// that a reload could leave stale. Without rules it answers 0, which FindSabotageScenarios takes
// as no usable journey.
TravelDaysQuery RulesTravelDays() {
  return [](const GameObj& agent, ObjectKey from, ObjectKey to, int32_t* days) {
    const RulesMgr* rules = FindRulesMgr();
    return rules != nullptr ? rules->GetTravelDays(agent, from, to, days) : 0;
  };
}

player::HumanPlayer& RequireHumanPlayer() {
  player::HumanPlayer* human = player::CurrentHumanPlayer();
  // RequireRepeatCheck must not return when its condition is false, because the pointer is
  // dereferenced right after it.
  RequireRepeatCheck(human != nullptr, "the loaded game has a human player");
  return *human;
}

// Gives keys, not pointers, so the result stays usable as a list of names even when the objects
// behind it change.
std::vector<ObjectKey> IdleAgents(int32_t side) {
  std::vector<ObjectKey> agents;
  for (const Character* character = SideFirstInTypeRange<Character>(side, lookup_range::kCharacter, 0);
       character != nullptr; character = NextObjectInTypeRange<Character>(character, lookup_range::kCharacter, 0)) {
    if (IsIdle(*character, side)) agents.push_back(character->GetKey());
  }
  return agents;
}

// Builds at most one candidate for each pair of idle agent and suitable system, so 3 agents and 2
// systems give up to 6. The target is the first enemy troop found there, and the decoy is
// optional.
std::vector<SabotageScenario> FindSabotageScenarios(int32_t side, const TravelDaysQuery& travel_days) {
  const int32_t enemy = side == 1 ? 2 : 1;
  const std::vector<ObjectKey> agents = IdleAgents(side);
  std::vector<SabotageScenario> candidates;
  for (const GameObj* system = SideFirstInTypeRange(side, lookup_range::kSystem, 1); system != nullptr;
       system = NextObjectInTypeRange(system, lookup_range::kSystem, 1)) {
    std::vector<ObjectKey> troops;
    for (const GameObj* troop : ChildIterator::Usable(system, kTroops)) {
      if (troop->GetControlKind() == enemy) troops.push_back(troop->GetKey());
    }
    // The system must belong to the enemy and hold at least two enemy troop regiments, so that one
    // remains when the other is destroyed. This also guarantees that troops.front() below exists.
    if (system->GetControlKind() != enemy || troops.size() < 2) continue;
    for (ObjectKey agent : agents) {
      const GameObj* view = FindCharacterView(side, agent);
      SabotageScenario record{agent, ObjectKey::Null(), system->GetKey(), troops.front(), 0};
      // The query fills in the record's days; a 0 return drops the pair.
      if (travel_days(*view, view->GetParent()->GetKey(), system->GetKey(), &record.days) == 0) continue;
      for (ObjectKey other : agents) {
        // A decoy has to start from the same place as the agent. The first other idle agent there
        // is taken, and without one the decoy key stays null.
        if (other != agent && FindCharacterView(side, other)->GetParent() == view->GetParent()) {
          record.decoy = other;
          break;
        }
      }
      candidates.push_back(record);
    }
  }
  // A stable sort keeps candidates with equal days in the order they were found, so the choice is
  // repeatable.
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const SabotageScenario& a, const SabotageScenario& b) { return a.days < b.days; });
  if (!candidates.empty()) {
    const int64_t nearest = candidates.front().days;
    // Moves near candidates with a decoy to the front while keeping the order by days within both
    // groups. With the nearest at 4 days the limit is 14: 4 without a decoy, then 9, 14 and 15
    // with one, become 9, 14, 4, 15. The 64-bit sum cannot overflow.
    std::stable_partition(candidates.begin(), candidates.end(), [nearest](const SabotageScenario& candidate) {
      return candidate.HasDecoy() && candidate.days <= nearest + kDecoyDayAllowance;
    });
  }
  return candidates;
}

// The condition is tested before any time passes, so one that already holds costs no steps, and
// once more when the limit is reached. If the stride were 10 and the limit 100, it would be tested
// at 0, 10 and so on up to 100, eleven times with ten advances.
void WaitFor(const MissionRepeatSmokeHooks& hooks, const std::string& name, const std::function<bool()>& condition) {
  for (uint32_t steps = 0;; steps += kWaitStride) {
    if (condition()) return;
    if (steps >= kWaitStepLimit) throw std::runtime_error("timed out waiting for " + name);
    if (!hooks.advance(kWaitStride)) throw std::runtime_error("the game advances while waiting for " + name);
  }
}

// Searches the whole store for a Notice22 of the mission before it looks for a Notice23, so the
// first kind wins even when the other stands earlier in the store. Null means there is no store or
// no such report yet. The store's node keeps ownership, so the pointer lasts no longer than that
// node.
player::MissionOutcomeNotice* FindMissionReport(player::HumanPlayer& human, ObjectKey mission) {
  const NoticeMap* messages = human.MessageStore();
  if (messages == nullptr) return nullptr;
  const auto find = [&]<class Kind>() -> player::MissionOutcomeNotice* {
    for (const auto& [id, node] : messages->GetItems()) {
      auto* report = dynamic_cast<Kind*>(node.get());
      if (report != nullptr && report->GetMissionKey() == mission) return report;
    }
    return nullptr;
  };
  // The lambda takes no arguments from which the kind could be deduced, so it has to be named
  // through this explicit call.
  player::MissionOutcomeNotice* report = find.template operator()<player::Notice22>();
  return report != nullptr ? report : find.template operator()<player::Notice23>();
}

void PlayMissionRepeatScenario(app::QorvessanApplication& application, const MissionRepeatSmokeHooks& hooks) {
  MissionRepeatState state;
  state.side = RequireHumanPlayer().GetSide();
  // A sabotage found out can send its agent home wounded: the queued repeat is given up on arrival, as the
  // game must, and the scenario sends another agent, the wounded one no longer idle.
  for (int32_t tried = 1;; ++tried) {
    // Only later tries wait; the first expects an idle agent at once and fails if there is none.
    if (tried > 1) {
      WaitFor(hooks, "an agent fit to sabotage again",
              [&] { return !FindSabotageScenarios(state.side, RulesTravelDays()).empty(); });
    }
    state.scenario = StartSabotage(hooks, state.side);
    // A false answer ends the scenario without an error, so the run still counts as passed, but
    // the queued repeat and the dropping are not checked.
    if (!CheckRepeatOffer(application, hooks, state)) return;
    if (CheckQueuedRepeat(hooks, state)) break;
    // Reached only when the queued repeat did not go out. Earlier tries loop again; the one
    // numbered kSabotageTries fails here.
    RequireRepeatCheck(tried < kSabotageTries, "a queued repeat goes out once its team is back");
  }
  // Works on the offer of the try whose repeat did go out, so it has to follow the loop.
  CheckRepeatDropping(state.offer);
}

bool RunMissionRepeatSmoke(app::QorvessanApplication& application, const MissionRepeatSmokeHooks& hooks,
                           std::string& error) {
  // Declared first and so destroyed last: the lookups below and the removal of the templates both
  // happen while the campaign's scope is still open.
  CampaignScope scope(application.GetCampaign());
  error.clear();
  // Repeat offers belong to the enhancements: the message index shows them only while those are on.
  app::OverrideEnhancements(true);
  // Tested ahead of the scenario, so that this case returns its error before any templates are
  // installed.
  if (player::CurrentHumanPlayer() == nullptr) {
    error = "the loaded game has no human player";
    return false;
  }
  // Report texts are built from the templates.
  TemplateEngineForRun templates;
  try {
    PlayMissionRepeatScenario(application, hooks);
  } catch (const std::exception& failure) {
    // The exception's text becomes the caller's error. RequireRepeatCheck, WaitFor and
    // ChooseSabotage therefore word theirs to be read on their own.
    error = failure.what();
    return false;
  }
  return true;
}

}  // namespace qor::smoke
