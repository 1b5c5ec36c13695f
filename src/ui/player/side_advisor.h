// The local human's side advisor: it speaks the topics that refused orders, notices, victory and the passing
// of time raise, through the animation scripts of its script file; it runs the actions a finished script asks
// for on the galaxy window; it serves its three tasks for the player over its own light model of the galaxy;
// and it holds the side's tips and releases them as tip notices over time. The two sides' advisors differ
// only in their numbers (AdvisorVoice). Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "ai/advisor_services.h"
#include "ai/tasks/advisor_tasks.h"
#include "ai/advisor_world_model.h"
#include "core/base/id_map.h"
#include "ui/player/advisor_base.h"
#include "ui/player/speech_hooks.h"

namespace qor {
class GameObj;
}  // namespace qor

namespace qor::player {

// What a finished script's action does on the galaxy window.
struct AdvisorAction {
  enum Kind : int32_t {
    kNothing,
    kMapCommand,             // command
    kHighlightSystem,        // command, subject = the system's instance number, text
    kHighlightFacility,      // command, subject = the facility's key, text; else map command 128
    kHighlightCharacter,     // command, subject = the character's key, text
    kMapCommandAndClearFlag, // command, then the driver's flag is cleared
    kInstallHooks,
    kCloseIntroduction,
  };
  Kind kind = kNothing;
  int32_t command = 0;
  uint32_t subject = 0;
  int32_t text = 0;
};

// A topic raised with its lifetime; topic 0 raises nothing.
struct AdvisorRaise {
  int32_t topic = 0;
  int32_t lifetime = 0;
};

// Everything in which the Alliance's advisor differs from the Empire's.
struct AdvisorVoice {
  static constexpr int32_t kNoticeEventCount = 48;
  static constexpr int32_t kActionCount = 21;

  int32_t side = 0;
  int32_t topic_count = 0;
  // Pending from the start of a game (deadline tick 40000).
  int32_t opening_topic = 0;
  // The state step's cases (bits 27, 26, 13, 0, 4, 5, 8, 9, 24), topic 0 for none.
  AdvisorRaise woken, put_to_sleep, interrupted, suggestion_taken, task21_on, task20_on, task21_off, task20_off,
      busy;
  bool waking_resets_pokes = false;
  // Pokes walk first_greeting..last_greeting: counter + poke_offset, at least the first.
  int32_t poke_offset = 0, first_greeting = 0, last_greeting = 0;
  int32_t first_chatter = 0, chatter_lifetime = 0;
  // Refusals: the second and third identical one, the generic pair's first, the table's side numbers.
  int32_t second_refusal = 0, third_refusal = 0, first_generic = 0;
  std::array<int32_t, 4> system_refusals{};  // domain 0x90, reasons 1-4 (0: generic)
  int32_t queue_refusal = 0;                 // domain 0xa0, reason 3
  int32_t general20_refusal = 0;             // domain 1, reason 0x20
  int32_t other_target_refusal = 0;          // the target rules' fallback
  int32_t team_refusal = 0;                  // the mission rule
  std::array<AdvisorRaise, kNoticeEventCount> notice_events{};
  int32_t first_event42 = 0, first_event43 = 0;
  int32_t victory_topic = 0, defeat_topic = 0;
  // The tracks of moods 1, 2, 4, 16, 32 and 64.
  std::array<int32_t, 6> mood_tracks{};
  std::array<AdvisorAction, kActionCount> actions{};
  // Whether each refusal is described on standard error when QOR_DEBUG_OUTPUT is set.
  bool traces_refusals = false;
};

const AdvisorVoice& AllianceVoice();
const AdvisorVoice& EmpireVoice();

// The object key the object's link field holds (a build-queue manager's destination), copied to `out`.
ObjectKey CopyLinkKey(const GameObj& object, ObjectKey* out);

class SideAdvisor : public AdvisorBase, public AdvisorServices {
 public:
  // Set-up and step phases.
  enum Phase : int32_t {
    kLoadScripts = 1,
    kModelSetUp = 2,
    kCreateTasks = 3,
    kRunTasks = 4,
    kModelRefresh = 5,
    kTaskRefresh = 6,
  };
  // State word bits beyond the base's.
  static constexpr uint32_t kSuggestionTaken = 1u << 0;
  static constexpr uint32_t kTask21On = 1u << 4;
  static constexpr uint32_t kTask20On = 1u << 5;
  static constexpr uint32_t kTask21Off = 1u << 8;
  static constexpr uint32_t kTask20Off = 1u << 9;
  static constexpr uint32_t kManyTasks = 1u << 24;
  static constexpr uint32_t kPoked = 1u << 25;
  static constexpr uint32_t kDeactivate = 1u << 26;
  static constexpr uint32_t kActivate = 1u << 27;
  static constexpr uint32_t kSuggestionBuilt = 1u << 28;
  static constexpr uint32_t kChatter = 1u << 31;
  // Tip topics: bit 28 once the tips were collected.
  static constexpr uint32_t kTipsCollected = 1u << 28;
  static constexpr int32_t kTipInterval = 300;
  static constexpr int32_t kCooldown = 60;
  static constexpr int32_t kLongLifetime = 40000;
  static constexpr int32_t kIdleChatterGap = 50;
  static constexpr uint32_t kMaxSavedTips = 0xFFFF;
  // The executable's texts whose concatenation names the script file in the data location: the folder part,
  // then the Alliance's or the Empire's name.
  static constexpr uint16_t kScriptFolderText = 1560;
  static constexpr uint16_t kAllianceScriptText = 1563;
  static constexpr uint16_t kEmpireScriptText = 1564;
  // The victory word: decided, won, lost.
  static constexpr uint32_t kDecided = 1u << 28;
  static constexpr uint32_t kWon = 1u << 20;
  static constexpr uint32_t kLost = 1u << 24;

  SideAdvisor(const AdvisorVoice& voice, HumanPlayer& owner);
  ~SideAdvisor() override;

  // ---- the step cycle ----
  int32_t SetUpStep() override;
  int32_t Step() override;
  // The speech step: a pending action, else the first due topic, else the state step.
  void Tick() override;
  void EndStep() override;

  // ---- what the player tells it ----
  void NoteObject(ObjectKey key) override;
  void OnOrderRefused(const OrderBase& order, const CheckResult& result) override;
  void ForgetLastRefusal() override;
  void OnOrderSubmitted(const OrderBase* order) override;
  void NoteResourceTotal(const int32_t* values) override;
  void NoteResourceValue(int32_t value) override;
  void OnVictory(int32_t word) override;
  void OnNoticeEvent(int32_t code) override;
  AdvisorWorldModel* WorldModel() override { return &model_; }

  // ---- the player's commands and menus ----
  void SetSuggestionMode(int32_t command) override;
  void ToggleTask(int32_t command) override;
  void ToggleOption(int32_t command) override;
  int32_t IsSuggestionTaskIdle() override;
  int32_t IsTaskOn(int32_t command) override;
  int32_t ChooseMusicTrack() override;
  void RaiseTipTopic(int32_t bits) override;
  void Poke() override;
  void SetPendingAction(int32_t kind, int32_t argument) override;

  // ---- links and record ----
  void LinkNoticeQueue(NoticeQueue* queue) override { queue_ = queue; }
  int32_t Save(io::ostream& out) const override;
  // A topic count other than the side's fails the load: topics are raised by fixed numbers.
  int32_t Load(io::istream& in, HumanPlayer& player) override;

  // ---- AdvisorServices: what its tasks ask ----
  std::unique_ptr<OrderBase> SubmitOrder(std::unique_ptr<OrderBase> order, CheckResult* result) override;
  void ReportRefusal(const OrderBase* order, const CheckResult& result) override;
  void OpenManufactureOrderWindow(OrderBase& order, int32_t family) override;
  void HoldPreparedOrder(std::unique_ptr<OrderBase> order) override;
  uint32_t GetFlagWord(int32_t index) const override;
  void SetFlagBits(int32_t index, uint32_t bits) override;

  // ---- the rest ----
  // Raises the topic: due until now + lifetime. Numbers outside the topics raise nothing.
  void RaiseTopic(int32_t topic, int32_t lifetime);
  int32_t MoodMusicTrack();
  int32_t LoadScripts();
  void RunAction(int32_t action);
  void ReleaseNextTip();
  void CollectTips();
  // The idle animation's start: the advisor may speak; chatter when it has been silent for a while.
  // Answers the tick from which it chatters.
  int32_t SpeechChance() override;
  void SetResetFlag() override { reset_flag_ = 1; }
  // The speech hooks' state: speaking from their installation until the speech ends or they go; a vote
  // notice held back meanwhile is shown then.
  int32_t IsSpeaking() const override { return hooks_.Speaking(); }
  void SetNoticePending(int32_t pending) override { hooks_.SetNoticePending(pending); }
  int32_t GetNoticePending() const { return hooks_.NoticePending(); }
  SpeechHooks* Hooks() override { return &hooks_; }

  const AdvisorVoice& Voice() const { return *voice_; }
  int32_t GetPhase() const { return phase_; }
  void SetPhase(int32_t phase) { phase_ = phase; }
  int32_t GetSide() const { return side_; }
  int32_t GetDeadline(int32_t topic) const;
  int32_t GetSpeakReady() const { return speak_ready_; }
  // The opening topic is still to be spoken, or its introduction still plays.
  bool IntroductionToCome() const override;
  void SetSpeakReady(int32_t ready) { speak_ready_ = ready; }
  int32_t GetPokeCounter() const { return poke_counter_; }
  int32_t GetRepeatFlag() const { return repeat_flag_; }
  int32_t GetLastTipRelease() const { return last_tip_release_; }
  uint32_t GetTipTopics() const { return tip_topics_; }
  std::map<int32_t, int32_t>& HeldTips() { return held_tips_; }
  IdMap& Scripts() { return scripts_; }
  AdvisorTaskSet& Tasks() { return tasks_; }
  int32_t GetEnabledTaskCount() const { return enabled_tasks_; }
  const std::set<int32_t>& Highlight() const { return highlight_; }

 private:
  int32_t Now() const;
  void SpeakTopic(int32_t topic);
  void StateStep();
  int32_t RefusalTopic(const OrderBase& order, const CheckResult& result);
  int32_t Generic();
  // Posts the held tip and removes it.
  void PostTip(std::map<int32_t, int32_t>::iterator tip);
  void HighlightAndSend(int32_t command, int32_t text);
  // The instance number of the first system on the side's view's parent chain; 0 when there is none.
  int32_t SystemOf(ObjectKey key) const;
  void LinkSuggestionTask();

  const AdvisorVoice* voice_;
  HumanPlayer* owner_;
  NoticeQueue* queue_ = nullptr;
  int32_t first_reserved_ = 1;
  int32_t phase_ = kLoadScripts;
  int32_t side_;
  AdvisorTaskSet tasks_;
  int32_t second_reserved_ = 0;
  AdvisorWorldModel model_;
  IdMap scripts_;
  int32_t last_tip_release_ = 0;
  int32_t third_reserved_ = 8;
  uint32_t tip_topics_ = 0;
  std::map<int32_t, int32_t> held_tips_;
  int32_t enabled_tasks_ = 0;
  std::vector<int32_t> deadlines_;
  std::vector<int32_t> cooldowns_;
  CheckResult last_refusal_;
  int32_t repeat_flag_ = 0;
  // A copy of the order the suggestion task prepared: the dialog owns the order itself.
  std::unique_ptr<OrderBase> suggestion_;
  int32_t order_budget_ = 0;
  int32_t music_countdown_ = 0;
  // The shared words.
  int32_t reset_flag_ = 0;
  int32_t speak_ready_ = 0;
  int32_t poke_counter_ = 0;
  int32_t pending_kind_ = 0;
  int32_t pending_argument_ = 0;
  int32_t last_speech_ = 0;
  // From the opening topic's speech until the advisor idles again (not saved: a game loaded while it spoke
  // has its halt released by the load).
  bool introduction_playing_ = false;
  SpeechHooks hooks_;
  std::set<int32_t> highlight_;
};

class AllianceAdvisor final : public SideAdvisor {
 public:
  explicit AllianceAdvisor(HumanPlayer& owner) : SideAdvisor(AllianceVoice(), owner) {}
};

class EmpireAdvisor final : public SideAdvisor {
 public:
  explicit EmpireAdvisor(HumanPlayer& owner) : SideAdvisor(EmpireVoice(), owner) {}
};

// The side's advisor (1 Alliance, 2 Empire); null for another side.
std::unique_ptr<SideAdvisor> MakeSideAdvisor(int32_t side, HumanPlayer& owner);

}  // namespace qor::player
