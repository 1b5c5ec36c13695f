/*
 * Runs one side's advisor: what it says, its reactions to refused orders, its script actions, its
 * tasks, its tips and its saved record. Events seldom speak directly: they set bits in the state
 * word, which StateStep turns into topics, or call RaiseTopic, which gives a topic a deadline.
 * Tick then speaks at most one live topic per call, once SpeechChance has marked the advisor
 * ready. Topic and action numbers come from the side's AdvisorVoice, so the logic is shared.
 * SetUpStep must have answered 1 before Step takes over, because both move phase_ and Step would
 * skip the remaining set-up.
 */
#include "ui/player/side_advisor.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "app/app_globals.h"
#include "core/base/save_stream.h"
#include "core/objects/game_obj.h"
#include "core/objects/host_hooks.h"
#include "core/objects/typed_lookup.h"
#include "core/tables/data_table_file.h"
#include "sim/game_step_driver.h"
#include "sim/message_base.h"
#include "sim/order_base.h"
#include "sim/orders/mission_order.h"
#include "sim/session_facade.h"
#include "ui/player/galaxy_calls.h"
#include "ui/player/galaxy_screen.h"
#include "ui/player/human_player.h"
#include "ui/player/notice_queue.h"
#include "ui/player/player_host.h"
#include "ui/player/quillit_script.h"
#include "ui/toolkit/qor_app.h"
#include "ui/toolkit/resource_slots.h"
#include "world/cap_ship.h"
#include "world/side.h"

namespace qor::player {
namespace {

using Action = AdvisorAction;

constexpr int32_t kLong = SideAdvisor::kLongLifetime;
constexpr int32_t kOpeningDeadline = 40000;
constexpr TypeCodeRange kSystems{0x90, 0x98};
constexpr TypeCodeRange kFleets{0x08, 0x10};
constexpr TypeCodeRange kBuildQueues{0xa0, 0xb0};
// The message index's list view on the tips tab.
constexpr int32_t kTipsView = 130;
// Action 13's fallback when the side does not see the facility.
constexpr int32_t kOverviewCommand = 128;

// Tip kinds 2-6 wait for a tip-topic bit; kind 7 is posted when collected.
constexpr int32_t kCollectedKind = 7;
// The kind sits in the low four bits of the tip: 0x37 has kind 7, which CollectTips posts at once.
int32_t TipKind(int32_t tip) { return tip & 0xF; }
// The tip-topic bit a kind waits for, or -1.
int32_t TipBitOfKind(int32_t kind) {
  // The inverse of TipKindOfBit, so the two tables have to change together. ReleaseNextTip reads
  // -1 as a kind that waits for nothing.
  switch (kind) {
    case 6: return 0;
    case 2: return 1;
    case 3: return 2;
    case 5: return 3;
    case 4: return 4;
    default: return -1;
  }
}
int32_t TipKindOfBit(int32_t bit) {
  static constexpr int32_t kKinds[5] = {6, 2, 3, 5, 4};
  return bit >= 0 && bit < 5 ? kKinds[bit] : -1;
}

constexpr Action Map(int32_t command) { return Action{Action::kMapCommand, command, 0, 0}; }
// The subject is the system's instance number itself, ready to go into the highlight set.
constexpr Action HighlightSystem(int32_t command, uint32_t instance, int32_t text) {
  return Action{Action::kHighlightSystem, command, instance, text};
}
// The subject is a full object key, not a system: RunAction looks up the system above that object
// when the action runs.
constexpr Action CharacterSystem(int32_t command, uint32_t key, int32_t text) {
  return Action{Action::kHighlightCharacter, command, key, text};
}
// The actions both sides share: 1, 5, 6, 9-15 and 17.
void CommonActions(std::array<Action, AdvisorVoice::kActionCount>& actions) {
  actions[1] = Map(17);
  actions[5] = Map(32);
  actions[6] = Map(145);
  actions[9] = Map(kOverviewCommand);
  actions[11] = Action{Action::kMapCommandAndClearFlag, 17, 0, 0};
  actions[12] = Action{Action::kInstallHooks, 0, 0, 0};
  actions[13] = Action{Action::kCloseIntroduction, 0, 0, 0};
  actions[14] = Map(19);
  actions[15] = Map(21);
  actions[17] = Map(23);
}

// Codes 1-47 of the notice events as (Alliance, Empire) raises; 42 and 43 are drawn.
struct EventRow {
  int32_t code;
  AdvisorRaise alliance;
  AdvisorRaise empire;
};
// Code 3, for example, raises topic 56 for 5 steps on the Alliance side and topic 52 for 10 on the
// Empire side. An entry of {0, 0} says nothing, because RaiseTopic ignores topic 0.
constexpr EventRow kEvents[] = {
    {1, {52, 10}, {48, 10}},       {2, {53, 10}, {49, 10}},       {3, {56, 5}, {52, 10}},
    {4, {58, 10}, {54, 10}},       {5, {59, 10}, {55, 10}},       {6, {61, 10}, {57, 10}},
    {8, {60, 10}, {56, 10}},       {9, {62, 10}, {58, 10}},       {12, {57, 10}, {53, 10}},
    {13, {65, 10}, {61, 10}},      {14, {67, 10}, {62, 5}},       {20, {42, 10}, {64, 10}},
    {21, {66, 10}, {63, 10}},      {22, {45, kLong}, {64, kLong}}, {23, {43, kLong}, {64, kLong}},
    {24, {44, kLong}, {64, kLong}}, {25, {46, kLong}, {64, kLong}}, {26, {42, kLong}, {34, kLong}},
    {27, {42, kLong}, {33, kLong}}, {28, {55, 10}, {51, kLong}},   {30, {28, kLong}, {42, kLong}},
    {31, {27, kLong}, {41, kLong}}, {32, {29, kLong}, {43, kLong}}, {33, {30, kLong}, {44, kLong}},
    {34, {32, kLong}, {46, kLong}}, {35, {31, kLong}, {45, kLong}}, {36, {51, kLong}, {47, kLong}},
    {37, {48, kLong}, {38, kLong}}, {38, {47, kLong}, {37, kLong}}, {39, {50, kLong}, {40, kLong}},
    {40, {49, kLong}, {39, kLong}}, {41, {68, 50}, {65, 50}},      {44, {75, 10}, {0, 0}},
    {45, {0, 0}, {72, 10}},        {46, {25, 10}, {35, 10}},      {47, {26, 10}, {36, 10}},
};
// Neither this code nor the next has a row in the table; OnNoticeEvent handles both before it
// looks there.
constexpr int32_t kDrawnEvent = 42;
constexpr int32_t kPairEvent = 43;
constexpr int32_t kDrawnEventTopics = 4;

AdvisorVoice MakeAllianceVoice() {
  AdvisorVoice v;
  v.side = 1;
  // Topic numbers index the deadline array, so each one must stay below this count; the highest
  // used here is 87, the victory topic.
  v.topic_count = 88;
  v.opening_topic = 41;
  v.woken = {34, 5};
  v.waking_resets_pokes = true;
  v.put_to_sleep = {33, kLong};
  v.interrupted = {40, kLong};
  v.suggestion_taken = {35, 10};
  v.task21_on = {36, 10};
  v.task20_on = {38, 10};
  v.task21_off = {37, 50};
  v.task20_off = {39, 50};
  v.busy = {79, 5};
  v.poke_offset = 74;
  v.first_greeting = 76;
  v.last_greeting = 78;
  v.first_chatter = 80;
  v.chatter_lifetime = kLong;
  v.second_refusal = 15;
  v.third_refusal = 16;
  v.first_generic = 17;
  v.system_refusals = {11, 12, 0, 21};
  v.queue_refusal = 24;
  v.general20_refusal = 22;
  v.other_target_refusal = 23;
  v.team_refusal = 20;
  for (const EventRow& row : kEvents) v.notice_events[static_cast<size_t>(row.code)] = row.alliance;
  v.first_event42 = 69;
  v.first_event43 = 73;
  v.victory_topic = 87;
  v.defeat_topic = 86;
  v.mood_tracks = {4, 5, 6, 7, 8, 9};
  CommonActions(v.actions);
  v.actions[2] = Map(19);
  v.actions[3] = Action{Action::kHighlightFacility, 147, 0x20000005u, 5667};
  v.actions[4] = HighlightSystem(146, 265, 5668);
  v.actions[7] = CharacterSystem(147, 0x30000240u, 5669);
  // Action 8 just below copies action 4, and so does action 20, so action 4 has to be filled
  // before them.
  v.actions[8] = v.actions[4];
  v.actions[16] = Map(22);
  v.actions[18] = HighlightSystem(147, 289, 5666);
  v.actions[19] = CharacterSystem(147, 0x32000242u, 5670);
  v.actions[20] = v.actions[4];
  return v;
}

AdvisorVoice MakeEmpireVoice() {
  AdvisorVoice v;
  v.side = 2;
  v.topic_count = 86;
  v.opening_topic = 74;
  v.woken = {27, 50};
  v.put_to_sleep = {26, 10};
  v.interrupted = {73, kLong};
  v.suggestion_taken = {28, 10};
  v.task21_on = {29, 10};
  v.task20_on = {31, 10};
  v.task21_off = {30, 50};
  v.task20_off = {32, 50};
  v.poke_offset = 73;
  v.first_greeting = 75;
  v.last_greeting = 77;
  v.first_chatter = 78;
  v.chatter_lifetime = 5;
  v.second_refusal = 16;
  v.third_refusal = 17;
  v.first_generic = 18;
  v.system_refusals = {12, 13, 11, 22};
  v.queue_refusal = 25;
  v.general20_refusal = 23;
  v.other_target_refusal = 24;
  v.team_refusal = 21;
  for (const EventRow& row : kEvents) v.notice_events[static_cast<size_t>(row.code)] = row.empire;
  v.first_event42 = 66;
  v.first_event43 = 70;
  v.victory_topic = 84;
  v.defeat_topic = 85;
  v.mood_tracks = {9, 8, 7, 6, 5, 4};
  CommonActions(v.actions);
  v.actions[2] = HighlightSystem(146, 265, 5668);
  v.actions[3] = HighlightSystem(147, 289, 5666);
  v.actions[4] = Map(23);
  v.actions[7] = CharacterSystem(146, 0x34000280u, 5671);
  // Copies, as are actions 18 and 20 below: the entries they take from must already be set.
  v.actions[8] = v.actions[3];
  v.actions[16] = Map(20);
  v.actions[18] = v.actions[2];
  v.actions[19] = CharacterSystem(146, 0x35000281u, 5672);
  v.actions[20] = v.actions[3];
  v.traces_refusals = true;
  return v;
}

// First in the set's own key order, not the order of selection; an empty set gives the null key.
ObjectKey FirstObject(const ObjectKeyValueSet& objects) {
  return objects.Empty() ? ObjectKey::Null() : objects.GetItems().begin()->first;
}

// Only type, target and objects are compared, so orders that differ in anything else still count
// as the same.
bool SameOrder(const OrderBase& a, const OrderBase& b) {
  return a.TypeId() == b.TypeId() && a.GetTarget() == b.GetTarget() && a.Objects().Equals(b.Objects());
}

}  // namespace

// Built on the first call and kept until the program ends, so SideAdvisor can hold a plain pointer
// to the voice it is given.
const AdvisorVoice& AllianceVoice() {
  static const AdvisorVoice voice = MakeAllianceVoice();
  return voice;
}

const AdvisorVoice& EmpireVoice() {
  static const AdvisorVoice voice = MakeEmpireVoice();
  return voice;
}

// Gives the key both as the result and through the pointer, which may be null.
ObjectKey CopyLinkKey(const GameObj& object, ObjectKey* out) {
  const ObjectKey key = object.GetDeploymentLocationKey();
  if (out != nullptr) *out = key;
  return key;
}

// A side other than 1 or 2 gets no advisor, so the caller has to expect null.
std::unique_ptr<SideAdvisor> MakeSideAdvisor(int32_t side, HumanPlayer& owner) {
  if (side == 1) return std::make_unique<AllianceAdvisor>(owner);
  if (side == 2) return std::make_unique<EmpireAdvisor>(owner);
  return nullptr;
}

// Both arrays have one slot per topic number; slot 0 stays unused, since topic 0 means nothing to
// say. The voice is kept by address and must outlive the advisor.
SideAdvisor::SideAdvisor(const AdvisorVoice& voice, HumanPlayer& owner)
    : voice_(&voice),
      owner_(&owner),
      side_(voice.side),
      deadlines_(static_cast<size_t>(voice.topic_count), 0),
      cooldowns_(static_cast<size_t>(voice.topic_count), 0) {
  SetActive(1);
  tasks_.SetSide(side_);
  model_.SetSide(side_);
  uint32_t word = kVerbose;
  const int32_t kind = app::AppGetKindCode();
  // For kind codes other than 1 and 4 the advisor starts with kSwitchedOff, which stops
  // RaiseTipTopic and EndStep from handing out tips until command 286 flips the bit.
  if (kind != 1 && kind != 4) word |= kSwitchedOff;
  SetStateWord(word);
  // Written directly because this is a step number, not a lifetime: RaiseTopic would add the
  // current step to it.
  deadlines_[static_cast<size_t>(voice.opening_topic)] = kOpeningDeadline;
}

SideAdvisor::~SideAdvisor() = default;

int32_t SideAdvisor::Now() const { return GetStepCount(); }

int32_t SideAdvisor::GetDeadline(int32_t topic) const {
  return topic >= 0 && topic < static_cast<int32_t>(deadlines_.size()) ? deadlines_[static_cast<size_t>(topic)] : 0;
}

// Covers both halves of the introduction: the deadline while it waits, then introduction_playing_,
// because Tick clears the deadline before it speaks the topic.
bool SideAdvisor::IntroductionToCome() const {
  const int32_t deadline = GetDeadline(voice_->opening_topic);
  return introduction_playing_ || (deadline != 0 && deadline >= Now());
}

// A new raise replaces the earlier deadline, even with a shorter one. Raised at step 100 with
// lifetime 10, a topic can still be spoken at step 110 but not at 111. Numbers out of range, 0
// among them, are ignored, and callers rely on that to pass 0 for silence.
void SideAdvisor::RaiseTopic(int32_t topic, int32_t lifetime) {
  if (topic <= 0 || topic >= static_cast<int32_t>(deadlines_.size())) return;
  deadlines_[static_cast<size_t>(topic)] = Now() + lifetime;
}

// ---------------------------------------------------------------------------------------------
// Set-up and the task work

int32_t SideAdvisor::SetUpStep() {
  // Does one phase per call and answers 1 only in the call that creates the tasks, so the caller
  // repeats it until then.
  switch (phase_) {
    case kLoadScripts:
      // The result is not needed: without the script file the set-up goes on, and SpeakTopic finds
      // no script to play.
      LoadScripts();
      phase_ = kModelSetUp;
      return 0;
    case kModelSetUp:
      // A refresh can take many calls; the tasks are created only once the model reports that it
      // is complete.
      if (model_.RefreshStep() != 0) phase_ = kCreateTasks;
      return 0;
    case kCreateTasks:
      // The set must exist before LinkSuggestionTask, which looks up task 23 in it.
      tasks_.SetUp(&model_, this);
      order_budget_ = AdvisorTaskSet::kOrderBudget;
      LinkSuggestionTask();
      phase_ = kModelRefresh;
      return 1;
    default:
      return 0;
  }
}

void SideAdvisor::LinkSuggestionTask() {
  if (AdvisorTask23* task = tasks_.Task23(); task != nullptr) task->SetAdvisor(this);
}

// The task set serves a whole pass in one call, so the refresh phase only leads back to the work.
int32_t SideAdvisor::Step() {
  switch (phase_) {
    case kModelRefresh:
      // Stays in this phase until the model is wholly refreshed, so the tasks do not work on a
      // half-renewed picture.
      if (model_.RefreshStep() != 0) phase_ = kTaskRefresh;
      return 0;
    case kTaskRefresh:
      phase_ = kRunTasks;
      return 0;
    case kRunTasks: {
      // Serve gets a pointer to this copy and may change the count, so it has to be stored back
      // afterwards.
      int32_t today = GetOrdersToday();
      tasks_.Serve(*this, &today);
      SetOrdersToday(today);
      phase_ = kModelRefresh;
      // 1 marks the end of a full pass; the next call starts over with the model.
      return 1;
    }
    default:
      // Reached when phase_ holds none of the working phases, as a value read from a saved game
      // may; the cycle then starts from the model refresh.
      phase_ = kModelRefresh;
      return 0;
  }
}

// The return value tells the outcome: null when the order was sent (or was null), the order itself
// when validation refused it, so that the caller owns it again. The result is written only on
// refusal.
std::unique_ptr<OrderBase> SideAdvisor::SubmitOrder(std::unique_ptr<OrderBase> order, CheckResult* result) {
  if (order == nullptr) return nullptr;
  CheckResult verdict;
  verdict.Clear();
  if (order->ValidateForExecution(&verdict) == 0) {
    if (result != nullptr) *result = verdict;
    return order;
  }
  owner_->SendMessage(std::move(order));
  return nullptr;
}

void SideAdvisor::ReportRefusal(const OrderBase* order, const CheckResult& result) {
  if (order != nullptr) OnOrderRefused(*order, result);
}

// The dialog is opened with the order itself when the task hands it over.
void SideAdvisor::OpenManufactureOrderWindow(OrderBase&, int32_t) {}

void SideAdvisor::HoldPreparedOrder(std::unique_ptr<OrderBase> order) {
  if (order == nullptr) return;
  // The copy stays here for OnOrderSubmitted to compare with what the player finally sends. It has
  // to be made before the original moves to the window.
  std::unique_ptr<MessageBase> copy = CopyPlayerMessage(*order);
  suggestion_.reset(dynamic_cast<OrderBase*>(copy.release()));
  player::OpenManufactureOrderWindow(std::move(order));
}

// Only the fourth word has anything behind it, and its single bit is derived from kSuggestionBuilt
// in the state word; other indexes read as 0.
uint32_t SideAdvisor::GetFlagWord(int32_t index) const {
  if (index != kFourthFlagWord) return 0;
  return (GetStateWord() & kSuggestionBuilt) != 0 ? kManufactureOrderPrepared : 0;
}

// This sets the bit but cannot clear it; OnOrderSubmitted does that at the next submitted order.
void SideAdvisor::SetFlagBits(int32_t index, uint32_t bits) {
  if (index == kFourthFlagWord && (bits & kManufactureOrderPrepared) != 0) {
    SetStateWord(GetStateWord() | kSuggestionBuilt);
  }
}

// ---------------------------------------------------------------------------------------------
// Speech

void SideAdvisor::Tick() {
  const int32_t now = Now();
  // A pending action comes before speech and uses up the whole call. Kinds other than 2 and 3 are
  // dropped without effect.
  if (pending_kind_ != 0) {
    if (pending_kind_ == 2) {
      RunAction(pending_argument_);
    } else if (pending_kind_ == 3) {
      const Side* side = FindSideView(side_, side_);
      GalaxyUpdate(side != nullptr ? side->GetVictoryConditions() : 0);
    }
    pending_kind_ = 0;
    pending_argument_ = 0;
    return;
  }
  // While the advisor is not ready, raised topics stay where they are, but their deadlines keep
  // running out.
  if (speak_ready_ == 0) {
    StateStep();
    return;
  }
  for (size_t t = 1; t < deadlines_.size(); ++t) {
    const int32_t deadline = deadlines_[t];
    // Cleared before the tests, so a topic that is late or cooling down is dropped, not put off.
    // At step 100, with topic 3 due by 95, topic 5 by 110 and topic 9 by 120 and no cooldowns, 3
    // is dropped, 5 is spoken and 9 keeps its deadline for a later call. Lower numbers therefore
    // go first.
    deadlines_[t] = 0;
    if (deadline == 0 || deadline < now) continue;
    if (cooldowns_[t] >= now) continue;
    // The test above includes the last step, so the topic can be spoken again only from the step
    // after this one.
    cooldowns_[t] = now + kCooldown;
    SpeakTopic(static_cast<int32_t>(t));
    last_speech_ = now;
    return;
  }
  StateStep();
}

void SideAdvisor::SpeakTopic(int32_t topic) {
  int32_t played = 0;
  if (auto* script = scripts_.FindAs<QuillitScript>(static_cast<uint32_t>(topic)); script != nullptr) {
    // One masked comparison checks both conditions: kVerbose set and kMuted clear.
    const bool optional_plays = (GetStateWord() & (kVerbose | kMuted)) == kVerbose;
    // NextEntry sets the cursor back to 0 when it runs out, so a script read to its end here
    // starts from the top next time.
    while (std::optional<QuillitScript::Entry> entry = script->NextEntry()) {
      if ((entry->flags & QuillitScript::kOptional) != 0 && !optional_plays) continue;
      GalaxyPlayAdvisorScript(entry->script_id, entry->p1, entry->p2,
                              (entry->flags & QuillitScript::kIntroductionLibrary) != 0 ? 1 : 0);
      ++played;
    }
  }
  if (topic != voice_->opening_topic) return;
  // A new game's tick gate stays shut while the introduction speaks. Its script's own action opens it; so
  // does the advisor's next idle moment, for a script that ends without that action or is cut short, and
  // an introduction with nothing to play (no script, no entry, all of them optional and muted) at once.
  if (played == 0) {
    DriverClearFlag();
  } else {
    // SpeechChance clears this at the advisor's next idle moment.
    introduction_playing_ = true;
  }
}

void SideAdvisor::StateStep() {
  // A snapshot of the requests. The branches below handle at most one request per call, and their
  // order is their priority.
  uint32_t word = GetStateWord();
  const AdvisorVoice& v = *voice_;
  if (GetActive() == 0) {
    if ((word & kActivate) != 0) {
      RaiseTopic(v.woken.topic, v.woken.lifetime);
      if (v.waking_resets_pokes) poke_counter_ = 0;
      SetActive(1);
    }
    // Only these two bits survive while the advisor sleeps, so requests that came in meanwhile are
    // not answered after it wakes.
    SetStateWord(word & (kMuted | kSwitchedOff));
    return;
  }
  // Cleared before any reaction, so a topic raised below waits for the next SpeechChance.
  speak_ready_ = 0;
  // Answers one request: raises its topic and clears its bit. A raise with topic 0 counts as no
  // reaction; the bit is left alone and the next candidate gets its turn.
  auto take = [&](uint32_t bit, const AdvisorRaise& raise) {
    if ((word & bit) == 0 || raise.topic == 0) return false;
    RaiseTopic(raise.topic, raise.lifetime);
    SetStateWord(word & ~bit);
    return true;
  };
  if ((word & kDeactivate) != 0) {
    // The farewell can still be spoken after SetActive(0), because Tick's topic loop does not ask
    // whether the advisor is active.
    RaiseTopic(v.put_to_sleep.topic, v.put_to_sleep.lifetime);
    SetStateWord(word & ~kDeactivate);
    SetActive(0);
    // Every task is turned off with the advisor, and the waking branch above does not turn them on
    // again.
    for (AdvisorTaskBase* task = tasks_.FirstTask(); task != nullptr; task = tasks_.TaskAfter(*task)) {
      task->SetState(AdvisorTaskBase::kOff);
    }
    return;
  }
  if ((word & kInterrupted) != 0) {
    RaiseTopic(v.interrupted.topic, v.interrupted.lifetime);
    hooks_.SpeechEnded(GetGalaxyWindow());
    // Reads the word afresh instead of using the snapshot, so bits set during the hook call are
    // kept.
    SetStateWord(GetStateWord() & ~kInterrupted);
    return;
  }
  // The chain stops at the first request taken; the others keep their bits for later calls.
  if (take(kSuggestionTaken, v.suggestion_taken) || take(kTask21On, v.task21_on) || take(kTask20On, v.task20_on) ||
      take(kTask21Off, v.task21_off) || take(kTask20Off, v.task20_off) || take(kManyTasks, v.busy)) {
    return;
  }
  if ((word & kPoked) != 0) {
    // Alliance numbers: offset 74, greetings 76 to 78. One poke gives 75, raised to 76; two give
    // 76, three 77, four 78; the fifth gives 79, which answers 78 and restarts the count. The sum
    // is 64-bit because the counter may be as high as INT32_MAX.
    int64_t topic = std::max<int64_t>(int64_t{poke_counter_} + v.poke_offset, v.first_greeting);
    if (topic > v.last_greeting) {
      poke_counter_ = 0;
      topic = v.last_greeting;
    }
    RaiseTopic(static_cast<int32_t>(topic), 5);
    SetStateWord(word & ~kPoked);
    return;
  }
  if ((word & kChatter) != 0) {
    const int32_t r = SessionRandom(12);
    // Draws of 6 and above stay silent, so chatter does not follow every request. For the
    // Alliance, draws 0 to 5 give topics 80 to 85.
    if (r < 6) RaiseTopic(v.first_chatter + r, v.chatter_lifetime);
    // Nothing has been played in this step, so the advisor is ready again and the next Tick may
    // speak the topic just raised.
    speak_ready_ = 1;
    SetStateWord(word & ~kChatter);
  }
}

int32_t SideAdvisor::SpeechChance() {
  speak_ready_ = 1;
  if (introduction_playing_) {
    // The advisor idles again: whatever the introduction queued has played.
    introduction_playing_ = false;
    DriverClearFlag();
  }
  // After a silence longer than the gap this asks for chatter; StateStep then decides whether a
  // topic comes of it. The step returned is the end of that gap.
  if (last_speech_ + kIdleChatterGap < Now()) SetStateWord(GetStateWord() | kChatter);
  return last_speech_ + kIdleChatterGap;
}

// ---------------------------------------------------------------------------------------------
// What raises topics

void SideAdvisor::ForgetLastRefusal() {
  // Clearing the domain is enough to keep a later refusal with a nonzero domain from counting as a
  // repeat, since OnOrderRefused compares domain and reason together.
  last_refusal_.domain = 0;
  repeat_flag_ = 0;
  poke_counter_ = 0;
}

// Picks one of two neighbouring topics, 17 or 18 for the Alliance.
int32_t SideAdvisor::Generic() { return voice_->first_generic + SessionRandom(2); }

void SideAdvisor::OnOrderRefused(const OrderBase& order, const CheckResult& result) {
  if (GetActive() == 0) return;
  if (voice_->traces_refusals && std::getenv("QOR_DEBUG_OUTPUT") != nullptr) {
    std::fprintf(stderr, "advisor: order %d refused (domain 0x%x, reason 0x%x)\n", order.TypeId(),
                 static_cast<unsigned>(result.domain), static_cast<unsigned>(result.reason));
  }
  // The same refusal four times in a row gives the Alliance its explanation, then topic 15, then
  // 16, and then, since the third step forgets the refusal, the explanation again.
  if (result.domain == last_refusal_.domain && result.reason == last_refusal_.reason) {
    if (repeat_flag_ == 0) {
      RaiseTopic(voice_->second_refusal, 10);
      repeat_flag_ = 1;
    } else {
      RaiseTopic(voice_->third_refusal, 10);
      repeat_flag_ = 0;
      last_refusal_.domain = 0;
      last_refusal_.reason = 0;
    }
    return;
  }
  last_refusal_ = result;
  repeat_flag_ = 0;
  const int32_t topic = RefusalTopic(order, result);
  // The capital-ship rule speaks at once or not at all.
  const bool ship = result.domain >= 0x14 && result.domain <= 0x1b && topic >= 7 && topic <= 9;
  // Topic 0 is ignored by RaiseTopic, so such a refusal passes in silence. It has been remembered
  // all the same, and an identical one right after it raises the second-refusal topic.
  RaiseTopic(topic, ship ? 5 : 10);
}

int32_t SideAdvisor::RefusalTopic(const OrderBase& order, const CheckResult& result) {
  // The domain is matched first, then the reason within it. The answer 0 means deliberate silence,
  // while pairs without a topic of their own mostly end in Generic.
  const AdvisorVoice& v = *voice_;
  const int32_t domain = result.domain;
  const int32_t reason = result.reason;
  const ObjectKey target = order.GetTarget();
  auto or_generic = [this](int32_t topic) { return topic != 0 ? topic : Generic(); };
  // Reasons 1 to 4 use entries 0 to 3. Reason 3 is 0 for the Alliance and so becomes a generic
  // topic, but gives topic 11 for the Empire.
  if (domain == 0x90) return reason >= 1 && reason <= 4 ? or_generic(v.system_refusals[static_cast<size_t>(reason - 1)]) : Generic();
  if (domain == 0xa0) {
    if (reason == 2) return 2;
    if (reason == 3) return v.queue_refusal;
    return Generic();
  }
  if (domain >= 0x14 && domain <= 0x1b) {
    if (domain != 0x14 || (reason != 1 && reason != 2)) return Generic();
    if (const CapShip* ship = FindCapShipView(side_, target)) {
      // Reason 1 looks at fighter capacity, reason 2 at troop capacity. A ship with none of it
      // gives topic 7, a ship with some gives topic 8.
      const int32_t word = reason == 1 ? ship->GetFighterCapacity() : ship->GetTroopCapacity();
      return word != 0 ? 8 : 7;
    }
    return kFleets.Contains(target) ? 9 : Generic();
  }
  if (domain == 0xf3) return reason == 1 ? 10 : Generic();
  if (domain == CheckResult::kGeneralDomain) {
    switch (reason) {
      case 0x12:
      case 0x16:
      case 0x26:
        return 0;
      case 0x11:
      case 0x21:
        return 1;
      case 0x18:
        return 5;
      case 0x20:
        return v.general20_refusal;
      case 0x22: {
        // Silent unless the order aims at a system; a system seen as destroyed has its own topic,
        // 6.
        if (!target.IsValid() || !kSystems.Contains(target)) return 0;
        const GameObj* system = FindGameObjView(side_, target);
        return system != nullptr && (system->GetStateFlags() & GameObjStateFlags::Destroyed) != 0 ? 6 : Generic();
      }
      case 0x24:
      case 0x28: {
        if (kSystems.Contains(target)) return 2;
        const ObjectKey first = FirstObject(order.Objects());
        if (kBuildQueues.Contains(first)) {
          const GameObj* queue = FindGameObjView(1, first);
          if (queue != nullptr && kSystems.Contains(CopyLinkKey(*queue, nullptr))) return 2;
        }
        return v.other_target_refusal;
      }
      case 0x25:
      case 0x27:
        // These two reasons separate fleets, topic 7, from other targets.
        return target.IsValid() && kFleets.Contains(target) ? 7 : v.other_target_refusal;
      default:
        return Generic();
    }
  }
  if (domain == 0x40) {
    if (reason == 0x92) return target.IsValid() ? 3 : Generic();
    if (reason != 0x91) return Generic();
    const auto* mission = dynamic_cast<const MissionOrder240*>(&order);
    // An empty set and a set whose first key is null both count as having no agent.
    const bool no_agent = order.Objects().Empty() || !FirstObject(order.Objects()).IsValid();
    // The team topic fits only a mission order with a valid target that has no agent of its own
    // but does have co-located members; failing one of these conditions gives a generic topic.
    if (target.IsValid() && mission != nullptr && no_agent && !mission->CoLocated().Empty() &&
        FirstObject(mission->CoLocated()).IsValid()) {
      return v.team_refusal;
    }
    return Generic();
  }
  return Generic();
}

void SideAdvisor::OnOrderSubmitted(const OrderBase* order) {
  const uint32_t word = GetStateWord();
  if ((word & kSuggestionBuilt) == 0) return;
  // The bit goes with whatever order comes first, so only the first order after a suggestion can
  // count as taking it. StateStep later answers kSuggestionTaken.
  uint32_t next = word & ~kSuggestionBuilt;
  if (order != nullptr && suggestion_ != nullptr && SameOrder(*order, *suggestion_)) next |= kSuggestionTaken;
  SetStateWord(next);
}

void SideAdvisor::OnVictory(int32_t word) {
  const auto bits = static_cast<uint32_t>(word);
  // The win is tested first and decides when both bits are set; with neither, nothing is raised
  // and the resume is left alone.
  if ((bits & kWon) != 0) {
    RaiseTopic(voice_->victory_topic, kLong);
  } else if ((bits & kLost) != 0) {
    RaiseTopic(voice_->defeat_topic, kLong);
  } else {
    return;
  }
  GalaxySuppressResume();
}

void SideAdvisor::OnNoticeEvent(int32_t code) {
  if (code <= 0 || code >= AdvisorVoice::kNoticeEventCount) return;
  if (code == kDrawnEvent) {
    for (int32_t i = 0; i < kDrawnEventTopics; ++i) {
      // One of the group still pending is enough: no second one is drawn on top of it. For the
      // Alliance these are topics 69 to 72.
      if (GetDeadline(voice_->first_event42 + i) != 0) return;
    }
    RaiseTopic(voice_->first_event42 + SessionRandom(kDrawnEventTopics), 10);
    return;
  }
  if (code == kPairEvent) {
    // Draws between two neighbouring topics, 73 and 74 for the Alliance, without looking for one
    // still pending.
    RaiseTopic(voice_->first_event43 + SessionRandom(2), 10);
    return;
  }
  const AdvisorRaise& raise = voice_->notice_events[static_cast<size_t>(code)];
  RaiseTopic(raise.topic, raise.lifetime);
}

void SideAdvisor::NoteObject(ObjectKey key) {
  if (AdvisorTask23* task = tasks_.Task23(); task != nullptr) task->SetDestination(key);
}

void SideAdvisor::NoteResourceTotal(const int32_t* values) { model_.SetMaintenanceCapacity(values); }

void SideAdvisor::NoteResourceValue(int32_t value) { model_.SetMaintenanceRequired(value); }

// ---------------------------------------------------------------------------------------------
// Actions

void SideAdvisor::HighlightAndSend(int32_t command, int32_t text) {
  // Packs the text reference with the library slot in the high 16 bits and the text number in the
  // low 16, so text numbers have to stay below 65,536. Callers fill highlight_ first, since its
  // address goes along with the command.
  GalaxySendMapCommandWithSet(command, &highlight_, (ui::kStrategyTextSlot << 16) | text);
}

int32_t SideAdvisor::SystemOf(ObjectKey key) const {
  // Climbs from the object through its parents to the first system and gives that system's
  // instance, so a character aboard a ship resolves to the system the ship is in. 0 when the side
  // does not see the object or no system lies above it.
  for (const GameObj* object = FindGameObjView(side_, key); object != nullptr; object = object->GetParent()) {
    if (kSystems.Contains(object->GetKey())) return static_cast<int32_t>(object->GetKey().GetInstance());
  }
  return 0;
}

void SideAdvisor::RunAction(int32_t number) {
  // The number can come from a saved pending argument, so it is checked before it indexes the
  // action table.
  if (number < 0 || number >= AdvisorVoice::kActionCount) return;
  const AdvisorAction& action = voice_->actions[static_cast<size_t>(number)];
  switch (action.kind) {
    case Action::kNothing:
      return;
    case Action::kMapCommand:
      GalaxySendMapCommand(action.command, 0);
      return;
    case Action::kMapCommandAndClearFlag:
      GalaxySendMapCommand(action.command, 0);
      // This is the scripted way to open the tick gate; SpeechChance opens it when the
      // introduction ends without reaching this action.
      DriverClearFlag();
      return;
    case Action::kHighlightSystem:
      highlight_.clear();
      highlight_.insert(static_cast<int32_t>(action.subject));
      HighlightAndSend(action.command, action.text);
      return;
    case Action::kHighlightFacility: {
      const GameObj* facility = FindGameObjView(side_, ObjectKey(action.subject));
      const GameObj* system = facility != nullptr ? facility->GetParent() : nullptr;
      if (system == nullptr) {
        GalaxySendMapCommand(kOverviewCommand, 0);
        return;
      }
      highlight_.clear();
      highlight_.insert(static_cast<int32_t>(system->GetKey().GetInstance()));
      HighlightAndSend(action.command, action.text);
      return;
    }
    case Action::kHighlightCharacter: {
      highlight_.clear();
      // When no system is found the set stays empty, and the command and its text are still sent.
      if (const int32_t system = SystemOf(ObjectKey(action.subject)); system != 0) highlight_.insert(system);
      HighlightAndSend(action.command, action.text);
      return;
    }
    case Action::kInstallHooks:
      hooks_.Install(GetGalaxyWindow());
      return;
    case Action::kCloseIntroduction:
      ui::QorApp::UnloadResourceModuleIfRunning(ui::kIntroductionSlot);
      // A sleeping advisor posts no tips here, but the hooks come off in either case.
      if (GetActive() != 0) {
        CollectTips();
        GalaxyPostStatusEvent(1, kTipsView);
      }
      hooks_.Remove();
      return;
  }
}

// There is a single slot: a second call before the next Tick replaces the first action.
void SideAdvisor::SetPendingAction(int32_t kind, int32_t argument) {
  pending_kind_ = kind;
  pending_argument_ = argument;
}

// ---------------------------------------------------------------------------------------------
// Tips

void SideAdvisor::PostTip(std::map<int32_t, int32_t>::iterator tip) {
  // Copied first, because the erase below ends the iterator's life. The tip leaves the held map
  // even when there is no queue to post it to.
  const int32_t value = tip->second;
  held_tips_.erase(tip);
  if (queue_ != nullptr) queue_->PostTip(value);
}

void SideAdvisor::CollectTips() {
  // The bit is stored with tip_topics_ in the saved record, so a loaded game does not read the
  // table again and bring back tips already posted. A failed read leaves the bit clear, and the
  // next call tries again.
  if ((tip_topics_ & kTipsCollected) == 0) {
    std::map<uint16_t, int32_t> table;
    if (LoadAdvisorMessageTable(side_, table) != 0) {
      for (const auto& [key, value] : table) held_tips_[key] = value;
      tip_topics_ |= kTipsCollected;
    }
  }
  for (auto it = held_tips_.end(); it != held_tips_.begin();) {
    --it;
    if (TipKind(it->second) != kCollectedKind) continue;
    auto posted = it;
    // Steps past the tip before PostTip erases it. With keys 1, 2 and 3 and key 2 to be posted,
    // the iterator moves to 3, 2 is erased, and the next decrement reaches 1.
    ++it;
    PostTip(posted);
  }
}

void SideAdvisor::ReleaseNextTip() {
  CollectTips();
  for (auto it = held_tips_.begin(); it != held_tips_.end(); ++it) {
    const int32_t bit = TipBitOfKind(TipKind(it->second));
    // The test for a negative bit comes first, which also keeps the shift from getting a negative
    // count.
    if (bit < 0 || (tip_topics_ & (1u << bit)) != 0) {
      PostTip(it);
      break;
    }
  }
  // Set even when no tip was free to go, so the next attempt waits a full interval as well.
  last_tip_release_ = Now();
}

void SideAdvisor::RaiseTipTopic(int32_t bits) {
  if ((GetStateWord() & kSwitchedOff) != 0 || GetActive() == 0) return;
  CollectTips();
  const auto raised = static_cast<uint32_t>(bits);
  // Topics raised before bring nothing new and do not release a second tip.
  if (raised == 0 || (raised & ~tip_topics_) == 0) return;
  tip_topics_ |= raised;
  // Several topics raised together are only recorded; ReleaseNextTip can hand out their tips
  // later. Clearing the lowest bit shows it: 6 & 5 leaves 4, while a single bit such as 4 & 3
  // leaves 0.
  if ((raised & (raised - 1)) != 0) return;
  // Exactly one bit is set at this point, so the search below ends. A raised value of 4 gives bit
  // 2, which stands for tip kind 3.
  int32_t bit = 0;
  while ((raised >> bit) != 1u) ++bit;
  const int32_t kind = TipKindOfBit(bit);
  if (kind < 0) return;
  for (auto it = held_tips_.begin(); it != held_tips_.end(); ++it) {
    if (TipKind(it->second) != kind) continue;
    PostTip(it);
    // Restarts the interval, so EndStep does not release another tip right behind this one.
    last_tip_release_ = Now();
    return;
  }
}

void SideAdvisor::EndStep() {
  if ((GetStateWord() & kSwitchedOff) != 0 || GetActive() == 0) return;
  // Wide: the release tick comes from a saved game.
  if (int64_t{last_tip_release_} + kTipInterval <= Now()) ReleaseNextTip();
}

// ---------------------------------------------------------------------------------------------
// Commands, menus, music

void SideAdvisor::SetSuggestionMode(int32_t command) {
  if (GetActive() == 0) return;
  // Task 23 may be absent before the tasks are created, hence the test.
  AdvisorTask23* task = tasks_.Task23();
  if (task == nullptr) return;
  if (command == 272) task->SetOrderKind(AdvisorTask23::kShips);
  if (command == 273) task->SetOrderKind(AdvisorTask23::kTroops);
  if (command == 274) task->SetOrderKind(AdvisorTask23::kFacilities);
}

void SideAdvisor::ToggleTask(int32_t command) {
  if (GetActive() == 0 || (command != 277 && command != 278)) return;
  // 277 switches task 21 and 278 switches task 20.
  const bool troops = command == 277;
  AdvisorTaskBase* task = tasks_.FindTask(troops ? AdvisorTask21::kKindNumber : AdvisorTask20::kKindNumber);
  if (task == nullptr) return;
  uint32_t word = GetStateWord();
  if (task->GetState() == AdvisorTaskBase::kOff) {
    task->SetState(AdvisorTaskBase::kIdle);
    // The count is read from saved games, so the limits here and below keep it from overflowing.
    if (enabled_tasks_ < INT32_MAX) ++enabled_tasks_;
    // Once the count reaches 4, the request for the busy topic takes the place of the task's own
    // switched-on topic.
    word |= enabled_tasks_ >= 4 ? kManyTasks : (troops ? kTask21On : kTask20On);
  } else {
    task->SetState(AdvisorTaskBase::kOff);
    if (enabled_tasks_ > INT32_MIN) --enabled_tasks_;
    word |= troops ? kTask21Off : kTask20Off;
  }
  SetStateWord(word);
}

void SideAdvisor::ToggleOption(int32_t command) {
  if (command == 283) SetStateWord(GetStateWord() ^ kVerbose);
  if (command == 286) SetStateWord(GetStateWord() ^ kSwitchedOff);
}

// Answers 1 for the state kOff, not for kIdle, and 0 when there is no such task.
int32_t SideAdvisor::IsSuggestionTaskIdle() {
  const AdvisorTask23* task = tasks_.Task23();
  return task != nullptr && task->GetState() == AdvisorTaskBase::kOff ? 1 : 0;
}

int32_t SideAdvisor::IsTaskOn(int32_t command) {
  if (GetActive() == 0 || (command != 277 && command != 278)) return 0;
  const AdvisorTaskBase* task =
      tasks_.FindTask(command == 277 ? AdvisorTask21::kKindNumber : AdvisorTask20::kKindNumber);
  return task != nullptr && task->GetState() != AdvisorTaskBase::kOff ? 1 : 0;
}

void SideAdvisor::Poke() {
  // One bit holds however many pokes arrive before StateStep looks, but the counter keeps their
  // number and moves the answer along.
  SetStateWord(GetStateWord() | kPoked);
  if (poke_counter_ < INT32_MAX) ++poke_counter_;
}

int32_t SideAdvisor::MoodMusicTrack() {
  static constexpr int32_t kMoods[6] = {1, 2, 4, 16, 32, 64};
  for (size_t i = 0; i < 6; ++i) {
    // Moods are single bits, matched by position: mood 4 is the third, giving track 6 for the
    // Alliance and 7 for the Empire. A mood that is not listed draws from the general tracks.
    if (GetMood() == kMoods[i]) return voice_->mood_tracks[i];
  }
  return 1 + SessionRandom(3);
}

int32_t SideAdvisor::ChooseMusicTrack() {
  // A mood track is followed by three general picks, as the countdown runs from 3 to 0, and then
  // by the next mood track.
  if (music_countdown_ > 0) {
    --music_countdown_;
    // Halving the draw turns 0 to 5 into tracks 1 to 3, two draws for each.
    return SessionRandom(6) / 2 + 1;
  }
  music_countdown_ = 3;
  return MoodMusicTrack();
}

int32_t SideAdvisor::LoadScripts() {
  const std::string folder = ReadDataLocation();
  // With no known data folder there is no leading separator, so the path stays relative.
  std::string path = folder.empty() ? std::string() : folder + "\\";
  path += LoadResourceText(kScriptFolderText);
  path += LoadResourceText(side_ == 1 ? kAllianceScriptText : kEmpireScriptText);
  return LoadAdvisorScriptFile(path, scripts_);
}

// ---------------------------------------------------------------------------------------------
// The record

int32_t SideAdvisor::Save(io::ostream& out) const {
  // The order of the writes is the record's format, and Load has to read in the same order.
  // Cooldowns and the step of the last speech are not part of it.
  for (int32_t word : {first_reserved_, GetActive(), side_, phase_, speak_ready_, reset_flag_}) WriteInt32(out, word);
  WriteInt32(out, GetStateWord());
  WriteInt32(out, pending_kind_);
  WriteInt32(out, pending_argument_);
  if (model_.Save(out) == 0) return 0;
  if (scripts_.Save<QuillitScript>(out) == 0) return 0;
  WriteInt32(out, second_reserved_);
  if (tasks_.Save(out) == 0) return 0;
  // The task set serves whole passes: no task is ever current between calls.
  WriteInt32(out, 0);
  WriteByte(out, static_cast<uint8_t>(GetMood()));
  for (int32_t word : {enabled_tasks_, poke_counter_, static_cast<int32_t>(deadlines_.size()), GetOrdersToday(),
                       order_budget_, music_countdown_}) {
    WriteInt32(out, word);
  }
  for (int32_t deadline : deadlines_) WriteInt32(out, deadline);
  WriteInt32(out, last_tip_release_);
  WriteInt32(out, third_reserved_);
  WriteInt32(out, tip_topics_);
  // Much of the record is already written here, so failing the stream is what marks it as
  // unusable.
  if (held_tips_.size() > kMaxSavedTips) {
    out.setstate(io::ios::failbit);
    return 0;
  }
  WriteUInt16(out, static_cast<uint16_t>(held_tips_.size()));
  for (const auto& [key, tip] : held_tips_) {
    WriteInt32(out, key);
    WriteInt32(out, tip);
  }
  return io::IsStreamGood(out);
}

int32_t SideAdvisor::Load(io::istream& in, HumanPlayer& player) {
  // Fields are filled as they are read, so a failed Load leaves the advisor partly changed.
  owner_ = &player;
  int32_t active = 0;
  int32_t side = 0;
  uint32_t word = 0;
  for (int32_t* field : {&first_reserved_, &active, &side}) ReadInt32(in, field);
  for (int32_t* field : {&phase_, &speak_ready_, &reset_flag_}) ReadInt32(in, field);
  ReadInt32(in, &word);
  ReadInt32(in, &pending_kind_);
  ReadInt32(in, &pending_argument_);
  if (!io::IsStreamGood(in)) return 0;
  // The side's numbers (topics, actions) are this advisor's own: a record of the other side is damage.
  if (side != side_) {
    in.setstate(io::ios::failbit);
    return 0;
  }
  SetActive(active);
  SetStateWord(word);
  if (model_.Load(in) == 0) return 0;
  // The saved scripts, with their cursors, replace those that came from the script file.
  scripts_.Clear();
  if (scripts_.Load<QuillitScript>(in) == 0) return 0;
  ReadInt32(in, &second_reserved_);
  if (!io::IsStreamGood(in) || tasks_.Load(in, &model_, this) == 0) return 0;
  int32_t current_task = 0;
  uint8_t mood = 0;
  int32_t count = 0;
  int32_t today = 0;
  // Read only to keep the stream in step with Save; the value is not used.
  ReadInt32(in, &current_task);
  ReadByte(in, &mood);
  ReadInt32(in, &enabled_tasks_);
  ReadInt32(in, &poke_counter_);
  ReadInt32(in, &count);
  if (!io::IsStreamGood(in)) return 0;
  // The deadlines are sized by the voice, so a different count would put every later field out of
  // place.
  if (count != voice_->topic_count) {
    in.setstate(io::ios::failbit);
    return 0;
  }
  SetMood(mood);
  ReadInt32(in, &today);
  ReadInt32(in, &order_budget_);
  ReadInt32(in, &music_countdown_);
  SetOrdersToday(today);
  for (int32_t& deadline : deadlines_) ReadInt32(in, &deadline);
  // Cooldowns are not saved, and steps left from the game played before could silence topics in
  // the loaded one.
  std::fill(cooldowns_.begin(), cooldowns_.end(), 0);
  ReadInt32(in, &last_tip_release_);
  ReadInt32(in, &third_reserved_);
  ReadInt32(in, &tip_topics_);
  uint16_t tips = 0;
  ReadUInt16(in, &tips);
  held_tips_.clear();
  int32_t highest = 0;
  for (uint16_t i = 0; i < tips && io::IsStreamGood(in); ++i) {
    int32_t key = 0;
    int32_t tip = 0;
    ReadInt32(in, &key);
    ReadInt32(in, &tip);
    if (!io::IsStreamGood(in)) break;
    // A tip without a key is numbered after the highest key so far: following keys 3 and 7, it
    // becomes 8.
    if (key == 0) key = highest + 1;
    // Two tips with one key count as damage, because the map could keep only one of them.
    if (!held_tips_.emplace(key, tip).second) {
      in.setstate(io::ios::failbit);
      break;
    }
    highest = std::max(highest, key);
  }
  // The tasks have just been read anew, so task 23 needs its pointer to this advisor again.
  LinkSuggestionTask();
  return io::IsStreamGood(in);
}

}  // namespace qor::player
