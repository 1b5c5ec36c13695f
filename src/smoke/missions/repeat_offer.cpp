// The sabotage's report and its repeat offer, the Repeat mission button of the message index, the queued
// repeat across saving and loading, and the repeat that goes out once the team is back.
#include <stdexcept>
#include <string>

#include "app/qorvessan_application.h"
#include "core/objects/game_obj.h"
#include "core/objects/typed_lookup.h"
#include "minwin/window.h"
#include "missions/mission.h"
#include "smoke/missions/message_index_review.h"
#include "smoke/missions/mission_repeat_smoke.h"
#include "smoke/missions/repeat_checks.h"
#include "ui/dialogs/message_index_window.h"
#include "ui/map/galaxy_window.h"
#include "ui/player/character_notices.h"
#include "ui/player/human_player.h"
#include "ui/player/mission_notices.h"
#include "ui/player/notice_map.h"
#include "ui/player/player_functions.h"
#include "ui/toolkit/text_scroll_field.h"
#include "world/character.h"

namespace qor::smoke {

namespace {

constexpr uint32_t kTroopType = 0x10;
constexpr int32_t kAllMessagesCategory = 121;
constexpr const char kQueuedText[] = "The mission will be repeated as soon as the team is back.";
// The terminating null that sizeof counts is taken off, which leaves 57.
constexpr size_t kQueuedLength = sizeof kQueuedText - 1;
constexpr const char kRepeatingText[] = "\nNow repeating the ";
// Ten evaluations are 200 steps.
constexpr uint32_t kUnsentEvaluations = 10;

// Looks the human up on each call. A reference obtained before a reload belongs to the earlier
// player and must not be used after it.
player::MissionRepeater& Repeats() { return static_cast<player::MissionRepeater&>(RequireHumanPlayer().Repeats()); }

bool InKeySet(const ObjectKeyValueSet& set, ObjectKey key) { return set.GetItems().count(key) != 0; }

// The galaxy screen the button checks run on; its end closes what it opened and puts the UI phase back,
// on the normal path and while a failure leaves.
class GalaxyVisit {
 public:
  // The phase is read in the initializer list, before the body changes it, so the destructor can
  // put back what was there.
  explicit GalaxyVisit(app::QorvessanApplication& application)
      : application_(application), phase_(application.GetUiPhase()) {
    application_.SetUiPhase(kPhaseGalaxy);
    application_.ShowGalaxyWindow();
  }
  // The index is closed first because it is a child of the galaxy window that goes next. The phase
  // comes last, once both windows are gone.
  ~GalaxyVisit() {
    if (index_ != nullptr) index_->Close();
    application_.DestroyGalaxyWindow();
    application_.SetUiPhase(phase_);
  }
  // A copy would run the destructor's closing and restoring a second time.
  GalaxyVisit(const GalaxyVisit&) = delete;
  GalaxyVisit& operator=(const GalaxyVisit&) = delete;

  map::GalaxyWindow* Galaxy() const { return dynamic_cast<map::GalaxyWindow*>(application_.GalaxyScreen()); }
  dialogs::MessageIndexWindow* OpenIndex() {
    // Galaxy() is dereferenced unchecked, so the caller must have seen it non-null first, as
    // CheckButton does.
    map::GalaxyWindow& galaxy = *Galaxy();
    galaxy.RefreshStatusPanel();
    galaxy.OpenMessageIndex(dialogs::MessageIndexWindow::kListView, kAllMessagesCategory);
    index_ = dynamic_cast<dialogs::MessageIndexWindow*>(galaxy.Children().Find(dialogs::kMessageIndexId));
    return index_;
  }
  void CloseIndex() {
    if (index_ != nullptr) index_->Close();
    index_ = nullptr;
  }

 private:
  app::QorvessanApplication& application_;
  int32_t phase_;
  dialogs::MessageIndexWindow* index_ = nullptr;
};

bool ButtonShown(const ui::QorWindow* window) {
  return window != nullptr && minwin::IsWindowVisible(window->Handle()) != 0;
}

// The first message other than the report that has no offer; 0 when every other one has.
uint32_t MessageWithoutOffer(uint32_t report) {
  // 0 serves as "no such message" here, and CheckButton then leaves out its check of a message
  // without an offer.
  const NoticeMap* messages = RequireHumanPlayer().MessageStore();
  if (messages == nullptr) return 0;
  for (const auto& [id, node] : messages->GetItems()) {
    if (id != report && player::HumanIsMissionRepeating(static_cast<int32_t>(id)) == 0) return id;
  }
  return 0;
}

// Takes the Repeat mission button through its whole life: hidden on a message without an offer,
// shown on the report, hidden once pressed and still hidden when the report is selected again. The
// press uses the offer up and queues the repeat, which CheckQueuedRepeat relies on later.
void CheckButton(app::QorvessanApplication& application, uint32_t report) {
  GalaxyVisit visit(application);
  RequireRepeatCheck(visit.Galaxy() != nullptr, "the galaxy view opens");
  dialogs::MessageIndexWindow* index = visit.OpenIndex();
  RequireRepeatCheck(index != nullptr, "the message index opens");
  const ui::QorWindow* button = index->Children().Find(dialogs::kIndexRepeat);
  RequireRepeatCheck(button != nullptr, "the message index has a Repeat mission button");
  // Selecting another message first also shows that the button appears because of the report and
  // was not simply left visible.
  if (const uint32_t other = MessageWithoutOffer(report); other != 0) {
    SelectIndexMessage(*index, other);
    RequireRepeatCheck(!ButtonShown(button), "messages without an offer show no Repeat mission button");
  }
  SelectIndexMessage(*index, report);
  RequireRepeatCheck(ButtonShown(button), "the report shows the Repeat mission button");
  CaptureRepeatReview(*index, "repeat-offered.bmp");
  // Sends the button's command straight to the index window, with no pointer event involved.
  index->OnCommand(dialogs::kIndexRepeat, 0);
  RequireRepeatCheck(!ButtonShown(button), "the button goes away once pressed");
  const ui::TextScrollField* field = index->TextField();
  RequireRepeatCheck(field != nullptr && SaysRepeatIsQueued(field->text), "the shown report says the repeat is queued");
  CaptureRepeatReview(*index, "repeat-queued.bmp");
  SelectIndexMessage(*index, report);
  RequireRepeatCheck(!ButtonShown(button), "a used offer shows no button when the report is reopened");
}

// The first arrival report of one of the plan's characters, kept once found: its id and its text as last
// seen, since the desk may prune the notice while the wait goes on.
struct Arrival {
  // 0 until an arrival is found. From then on Look no longer searches and only follows this one
  // notice.
  uint32_t id = 0;
  std::string text;

  void Look(const player::MissionRepeatPlan& plan) {
    const NoticeMap* messages = RequireHumanPlayer().MessageStore();
    if (messages == nullptr) return;
    if (id != 0) {
      // When the notice has been pruned, the text read last stays in place.
      if (const UiNotice* kept = messages->FindNotice(id)) text = kept->Text();
      return;
    }
    // Takes the first arrival in the store's order whose character is an agent or decoy the plan
    // involves; arrivals of others are passed over.
    for (const auto& [key, node] : messages->GetItems()) {
      const auto* arrival = dynamic_cast<const player::Notice20*>(node.get());
      if (arrival != nullptr && plan.Involves(arrival->GetCharacterKey())) {
        id = key;
        text = arrival->Text();
        return;
      }
    }
  }
};

// Goes through the side's own view of the agent. Without a view the answer is the null key, the
// same as for having no mission.
ObjectKey AgentMission(int32_t side, ObjectKey agent) {
  const Character* view = FindCharacterView(side, agent);
  return view != nullptr ? view->GetMissionKey() : ObjectKey::Null();
}

// False for a missing view, a destroyed object or a captured character. An object that is not a
// Character counts as surviving as long as it is not destroyed.
bool Survives(const GameObj* view) {
  if (view == nullptr || HasState(view, GameObjStateFlags::Destroyed)) return false;
  const auto* character = dynamic_cast<const Character*>(view);
  return character == nullptr || character->IsCaptured() == 0;
}

}  // namespace

bool SaysRepeatIsQueued(const std::string& text) {
  // The size test means at least 57 characters and runs first, so the subtraction in the
  // comparison cannot wrap below zero on a short text.
  return text.size() > kQueuedLength - 1 && text.compare(text.size() - kQueuedLength, kQueuedLength, kQueuedText) == 0;
}

// Waits for the sabotage and its report, compares the offer field by field with the scenario, then
// has the button pressed. It fills in the state's mission, report and offer, which
// CheckQueuedRepeat needs. After a false answer the offer is not filled in, so that phase must not
// follow.
bool CheckRepeatOffer(app::QorvessanApplication& application, const MissionRepeatSmokeHooks& hooks,
                      MissionRepeatState& state) {
  const SabotageScenario& scenario = state.scenario;
  // The condition also stores the mission key it finds, because the report is looked up by that
  // key after the mission itself may be gone.
  WaitFor(hooks, "the sabotage mission to start", [&] {
    const ObjectKey mission = AgentMission(state.side, scenario.agent);
    if (mission.GetTypeCode() != kSabotageType) return false;
    state.mission = mission;
    return true;
  });
  hooks.log("sabotage mission " + KeyText(state.mission));
  WaitFor(hooks, "the sabotage report",
          [&] { return FindMissionReport(RequireHumanPlayer(), state.mission) != nullptr; });
  const player::MissionOutcomeNotice* report = FindMissionReport(RequireHumanPlayer(), state.mission);
  // The id is kept and not the pointer, since the notice belongs to a player that a reload
  // replaces.
  state.report = report->GetId();
  hooks.log("report " + std::to_string(state.report) + ": " + report->Title() + " | " + report->Text());

  const auto report_id = static_cast<int32_t>(state.report);
  // Without a surviving agent the right result is that no offer exists. That is checked here, and
  // the rest of the scenario has nothing to work on.
  if (!Survives(FindCharacterView(state.side, scenario.agent))) {
    RequireRepeatCheck(Repeats().HasOffer(report_id) == 0, "a team without a surviving agent offers no repeat");
    hooks.log("the agent did not come back, so only the missing offer is checked");
    return false;
  }
  const player::MissionRepeatPlan* offer = Repeats().FindOffer(report_id);
  RequireRepeatCheck(offer != nullptr, "the report of a sabotage whose agent came back offers a repeat");
  RequireRepeatCheck(player::HumanIsMissionRepeating(report_id) != 0, "the message index sees the offer");
  RequireRepeatCheck(offer->mission == state.mission && offer->mission_type.GetTypeCode() == kSabotageType,
                     "the offer repeats the same kind of mission");
  RequireRepeatCheck(offer->objective == scenario.troop && offer->target_location == scenario.system,
                     "the offer remembers the target and its system");
  RequireRepeatCheck(offer->team.size() == 1 && offer->team.front() == scenario.agent,
                     "the offer's agents are the mission's agents");
  if (scenario.HasDecoy()) {
    RequireRepeatCheck(offer->decoys.size() == 1 && offer->decoys.front() == scenario.decoy,
                       "the offer keeps the decoys apart from the agents");
  }
  // Copied before the button is pressed: the press uses the offer up, and the pointer into the
  // store cannot be relied on afterwards.
  state.offer = *offer;

  CheckButton(application, state.report);
  RequireRepeatCheck(Repeats().HasOffer(report_id) == 0, "a requested offer is used up");
  return true;
}

bool AwaitRepeatedMission(const MissionRepeatSmokeHooks& hooks, const MissionRepeatState& state,
                          const std::function<void()>& look) {
  // Evaluations in a row on which the queue stood empty with no new sabotage: a launch that went out
  // starts its mission well within them, so past them the store gave the repeat up.
  uint32_t unsent = 0;
  // Each evaluation first lets the caller look, then tests for a new sabotage, and only then
  // counts an empty queue. Any evaluation with a repeat still waiting sets the count back to 0.
  // The count has to pass 10, so the eleventh empty evaluation in a row ends the wait, 200 steps
  // after the first.
  WaitFor(hooks, "the repeated mission", [&] {
    look();
    const ObjectKey mission = AgentMission(state.side, state.scenario.agent);
    if (mission.GetTypeCode() == kSabotageType && mission != state.mission) return true;
    unsent = Repeats().Waiting().empty() ? unsent + 1 : 0;
    return unsent > kUnsentEvaluations;
  });
  // The wait ends in two ways, and the count tells them apart: it is still 10 or less when a new
  // sabotage was found, because the evaluation that finds one returns before counting.
  if (unsent <= kUnsentEvaluations) return true;
  hooks.log("the repeat was given up: the team came back unable to go again");
  return false;
}

// Needs the state as CheckRepeatOffer left it after answering true, with the repeat already queued
// by the button. It checks the queue before and after a reload, waits for the launch, then
// compares the new mission with the first one.
bool CheckQueuedRepeat(const MissionRepeatSmokeHooks& hooks, const MissionRepeatState& state) {
  const SabotageScenario& scenario = state.scenario;
  // This refers to the copy in the state, outside the game's objects, so it stays usable across
  // the reload below.
  const player::MissionRepeatPlan& plan = state.offer;
  RequireRepeatCheck(Repeats().Waiting().size() == 1, "the repeat waits for the team to come home");
  const player::MissionOutcomeNotice* report = FindMissionReport(RequireHumanPlayer(), state.mission);
  RequireRepeatCheck(report != nullptr && SaysRepeatIsQueued(report->Text()), "the report says the repeat is queued");
  RequireRepeatCheck(hooks.save_and_reload(), "the game saves and reloads with a queued repeat");
  // The game read back has a player of its own: everything is looked up again from here.
  RequireRepeatCheck(Repeats().Waiting().size() == 1, "the queued repeat survives saving and loading");
  // Teams and decoys are compared by their number only; the mission key and the name must be
  // equal.
  const player::MissionRepeatPlan& queued = Repeats().Waiting().front();
  RequireRepeatCheck(queued.mission == plan.mission && queued.team.size() == plan.team.size() &&
                         queued.decoys.size() == plan.decoys.size() && queued.name == plan.name,
                     "the reloaded repeat is the one that was queued");
  RequireRepeatCheck(Repeats().HasOffer(static_cast<int32_t>(state.report)) == 0,
                     "a used offer stays used after loading");

  Arrival arrival;
  // The arrival is sought on every evaluation, since looking only after the wait could miss a
  // notice that was pruned in the meantime.
  if (!AwaitRepeatedMission(hooks, state, [&] { arrival.Look(plan); })) return false;
  RequireRepeatCheck(Repeats().Waiting().empty(), "a sent repeat is no longer queued");
  // Only refreshes the text of one found during the wait.
  if (arrival.id != 0) arrival.Look(plan);
  RequireRepeatCheck(arrival.id != 0, "the team's arrival is reported");
  hooks.log("arrival: " + arrival.text);
  RequireRepeatCheck(arrival.text.find(kRepeatingText) != std::string::npos,
                     "the arrival report says the mission is being repeated");
  const ObjectKey repeated = AgentMission(state.side, scenario.agent);
  const Mission* mission = FindMissionView(state.side, repeated);
  RequireRepeatCheck(mission != nullptr, "the repeated mission exists");
  // The first troop may have been destroyed or have moved to another system by now. Either makes
  // still_there false, and so does a side that no longer has a view of it.
  const GameObj* troop = FindGameObjView(state.side, scenario.troop);
  const bool still_there = troop != nullptr && !HasState(troop, GameObjStateFlags::Destroyed) &&
                           SystemAbove(troop) != nullptr && SystemAbove(troop)->GetKey() == scenario.system;
  hooks.log("repeated mission " + KeyText(repeated) + " against " + KeyText(mission->GetObjectiveKey()) +
            (still_there ? " (the first troop is still there)" : " (the first troop is gone)"));
  RequireRepeatCheck(mission->GetTargetLocationKey() == scenario.system, "the repeat goes to the same system");
  RequireRepeatCheck(mission->GetObjectiveKey().GetTypeCode() == kTroopType,
                     "the repeat sabotages a troop regiment again");
  // Both sides must agree. With the troop gone, a different objective passes as false == false,
  // while the old objective fails as true == false.
  RequireRepeatCheck((mission->GetObjectiveKey() == scenario.troop) == still_there,
                     "the repeat retries the same troop while it is there, otherwise moves on to the next one");
  RequireRepeatCheck(InKeySet(mission->Team(), scenario.agent), "the agent goes again as an agent");
  // A decoy lost or captured on the first sabotage cannot go again, so it is expected only when it
  // survived.
  if (scenario.HasDecoy() && Survives(FindCharacterView(state.side, scenario.decoy))) {
    RequireRepeatCheck(InKeySet(mission->Decoys(), scenario.decoy), "the decoy goes again as a decoy");
  }
  return true;
}

}  // namespace qor::smoke
