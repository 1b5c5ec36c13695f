// The human player: orders, commands, notifications, battle answers, speed and the saved record.
#include "ui/player/human_player.h"

#include <utility>

#include "ai/advisor_world_model.h"
#include "core/base/save_stream.h"
#include "core/objects/game_obj.h"
#include "core/objects/game_root.h"
#include "core/objects/typed_lookup.h"
#include "sim/game_manager.h"
#include "sim/game_step_driver.h"
#include "sim/message_factory.h"
#include "sim/message_lockstep.h"
#include "sim/order_base.h"
#include "sim/orders/mission_order.h"
#include "sim/session_facade.h"
#include "world/role.h"
#include "world/side.h"
#include "world/story_character.h"
#include "world/system.h"
#include "ui/player/classic_resources.h"
#include "ui/player/galaxy_calls.h"
#include "ui/player/player_host.h"
#include "ui/player/voice_lines.h"

namespace qor::player {

namespace {

// Stands between the game and the person playing: menu commands become orders or screen calls, and
// reports from the game become window refreshes and input for the advisor. DoCommand builds an
// order with MakeOrder and gives it to the window for targeting or to ConfirmOrSubmit or
// SubmitOrder, which validate it, may hold it as a confirmation notice, and otherwise send it.
// Poll feeds waiting notice groups to the notice queue and shows the next notice. LinkParts joins
// queue, mission repeats and advisor and must run again when the advisor is replaced. A player may
// have no advisor, so its users test for null.
constexpr TypeCodeRange kCharacterRoles{0x30, 0x40};
constexpr TypeCodeRange kSystems{0x90, 0x98};
// A target key at or below this names no object yet (the player has still to pick one).
constexpr uint32_t kNoTargetYet = 0xFFFFFF;
// Sounds of the strategy screens' library for a bombardment and an assault.
constexpr int32_t kBombardmentSound = 621;
constexpr int32_t kAssaultSound = 620;
// The bit of the victory word that the advisor speaks about.
constexpr uint32_t kVictoryBit = 0x10000000u;
// The categories of the options commands 369 to 377.
constexpr int32_t kCommandCategories[9] = {1, 128, 16, 4, 8, 64, 256, 512, 32};

// The upper end is exclusive: kSystems takes the type codes 0x90 to 0x97 but not 0x98.
bool InRange(ObjectKey key, TypeCodeRange range) {
  return key.GetTypeCode() >= range.lo && key.GetTypeCode() < range.hi;
}

bool IsChat(const MessageBase& message) { return message.TypeId() == MpChatMsg::kTypeId; }

// The null key stands for an empty set, so callers can pass the result straight to a lookup. With
// several objects it is the first in the set's own order.
ObjectKey FirstObject(const ObjectKeyValueSet& objects) {
  return objects.Empty() ? ObjectKey::Null() : objects.GetItems().begin()->first;
}

// An id that is already in the map keeps its state, since try_emplace does not overwrite.
void InsertItem(MenuItemStates* states, int32_t id, int32_t enabled) {
  states->try_emplace(id, MenuItemState{enabled, 0});
}

// This sets a check mark but does not remove one. Indexing would create a missing entry, so
// InsertItem has to run for the id first.
void CheckItem(MenuItemStates* states, int32_t id, bool checked) {
  if (checked) (*states)[id].checked = 1;
}

}  // namespace

// Copies by saving the message to memory and loading the bytes into a new message of the same
// type, so the copy holds what Save writes and Load reads. Null when the type cannot be created or
// either half fails.
std::unique_ptr<MessageBase> CopyPlayerMessage(const MessageBase& message) {
  std::unique_ptr<MessageBase> copy = CreatePlayerMessage(message.TypeId());
  if (copy == nullptr) return nullptr;
  io::MemoryWriter writer(io::MemoryWriter::kMaxLimit);
  if (message.Save(writer) == 0) return nullptr;
  io::MemoryReader reader(writer.GetBytes());
  if (copy->Load(reader) == 0) return nullptr;
  return copy;
}

HumanPlayer::HumanPlayer(int32_t side, HumanPlayerParts& parts)
    : NoticeGroupController(side, false),
      parts_(&parts),
      queue_(parts.MakeNoticeQueue()),
      repeats_(parts.MakeMissionRepeats()) {
  // Made in the body, when the queue and the repeats already exist, because the advisor is handed
  // this player.
  if (side == 1 || side == 2) advisor_ = parts.MakeAdvisor(side, *this);
  LinkParts();
}

// The player for a saved game: side 0 and no advisor until Load has read the real side and can
// make the matching one.
HumanPlayer::HumanPlayer(HumanPlayerParts& parts)
    : NoticeGroupController(0, false),
      parts_(&parts),
      queue_(parts.MakeNoticeQueue()),
      repeats_(parts.MakeMissionRepeats()) {
  LinkParts();
}

HumanPlayer::~HumanPlayer() {
  // The advisor and the desk point at each other: both links go before either does.
  if (advisor_ != nullptr) advisor_->LinkNoticeQueue(nullptr);
  queue_->LinkAdvisor(nullptr);
  repeats_->LinkPlayer(nullptr);
  // Reset here and not left to member destruction, so the advisor goes while the queue and the
  // repeats still exist.
  advisor_.reset();
}

// Runs in both constructors and again in Load, after the side or the advisor has changed. With no
// advisor the queue is linked to null.
void HumanPlayer::LinkParts() {
  queue_->SetSide(GetSide());
  queue_->LinkAdvisor(advisor_.get());
  repeats_->LinkPlayer(this);
  if (advisor_ != nullptr) advisor_->LinkNoticeQueue(queue_.get());
}

// Side 0 gives the player that Load completes, 1 and 2 a ready one, and other sides null.
std::unique_ptr<PlayerController> MakeHumanPlayer(int32_t side, HumanPlayerParts& parts) {
  if (side == 0) return std::make_unique<HumanPlayer>(parts);
  if (side != 1 && side != 2) return nullptr;
  return std::make_unique<HumanPlayer>(side, parts);
}

// ---------------------------------------------------------------------------------------------
// The saved record

int32_t HumanPlayer::Save(io::ostream& out) const {
  // The order of the parts is the record's format and must match Load: base, reserved word, speed
  // level, notice groups, queue, advisor. The level remembered by SuspendSpeed is not written.
  if (PlayerController::Save(out) == 0) return 0;
  WriteInt32(out, reserved_word_);
  WriteInt32(out, speed_level_);
  if (Notices().SaveNoticeGroups(out) == 0) return 0;
  if (queue_->Save(out) == 0) return 0;
  if (advisor_ != nullptr && advisor_->Save(out) == 0) return 0;
  return io::IsStreamGood(out);
}

int32_t HumanPlayer::Load(io::istream& in) {
  // The base part must come first: the side checked further down comes from it, and the side
  // decides which advisor is made.
  if (PlayerController::Load(in) == 0) return 0;
  ReadInt32(in, &reserved_word_);
  ReadInt32(in, &speed_level_);
  if (!in.good() || Notices().LoadNoticeGroups(in) == 0) return 0;
  if (queue_->Load(in) == 0) return 0;
  // Only sides 1 and 2 have an advisor: any other side is a damaged record.
  const int32_t side = GetSide();
  if (side != 1 && side != 2) {
    in.setstate(io::ios::failbit);
    return 0;
  }
  // The old advisor lets go of the queue before the assignment deletes it; LinkParts then joins
  // the new one to the same queue.
  if (advisor_ != nullptr) advisor_->LinkNoticeQueue(nullptr);
  advisor_ = parts_->MakeAdvisor(side, *this);
  LinkParts();
  // Not part of the record: a suspension from before the load is forgotten, so a later
  // SuspendSpeed(0) sends nothing.
  remembered_speed_level_ = 0;
  if (advisor_ == nullptr || advisor_->Load(in, *this) == 0) return 0;
  return io::IsStreamGood(in);
}

// ---------------------------------------------------------------------------------------------
// The step cycle

int32_t HumanPlayer::SetUp() {
  // A failing advisor ends the set-up before the notices are cleared or a speed is sent.
  if (advisor_ != nullptr && advisor_->SetUpStep() == 0) return 0;
  queue_->ClearNotices();
  SendSpeed(kStartSpeedLevel);
  return 1;
}

int32_t HumanPlayer::AdvisorSetUpStep() { return advisor_ != nullptr ? advisor_->SetUpStep() : 1; }

void HumanPlayer::Enqueue(std::unique_ptr<MessageBase> message) {
  if (message == nullptr) return;
  // Chat goes to the notice queue and stays out of the base class's message queue. A line from
  // this player's own side is dropped here.
  if (IsChat(*message)) {
    const auto& chat = static_cast<const MpChatMsg&>(*message);
    if (chat.GetSide() != GetSide()) queue_->PostChat(chat);
    return;
  }
  PlayerQueue::Enqueue(std::move(message));
}

int32_t HumanPlayer::ObserveMessage(SidedMessage& message) {
  // The same rule as in Enqueue for messages that are merely observed: only the other side's chat
  // is shown. The answer is 1 whatever the message is.
  if (IsChat(message) && message.GetSide() != GetSide()) queue_->PostChat(static_cast<const MpChatMsg&>(message));
  return 1;
}

int32_t HumanPlayer::Step() { return advisor_ != nullptr ? advisor_->Step() : 1; }

void HumanPlayer::Poll() {
  // The advisor ticks only while no notice group is waiting, so the groups already there are taken
  // up first.
  if (advisor_ != nullptr && Notices().Empty()) advisor_->Tick();
  // At most one group moves per poll; a longer backlog takes several polls.
  if (std::unique_ptr<AiNoticeGroup> group = Notices().PopNoticeGroup()) queue_->TakeGroup(*group);
  repeats_->Poll(*this);
  // Nothing new is shown while either this player or the step driver is at a hold.
  if (GetHoldValue() == 0 && DriverAtHold() == 0) queue_->ShowNext();
}

void HumanPlayer::EndStep() {
  GalaxyRefreshObjectWindows();
  int32_t shown = speed_level_;
  if (LanGame* lan = CurrentLanGame()) {
    // A running LAN campaign that is paused or has lost its link shows speed 0. Just the display
    // changes; speed_level_ keeps the chosen level.
    if (lan->IsCampaignRunning() != 0 && (lan->IsPaused() != 0 || lan->IsLinkUp() == 0)) shown = 0;
  }
  GalaxySetDayAndSpeed(CurrentGameDay(), shown);
  if (advisor_ != nullptr) advisor_->EndStep();
}

void HumanPlayer::ReleaseHold(int32_t side) {
  // A release meant for the other side leaves this player's hold in place.
  if (side == GetSide()) SetHoldValue(0);
}

void HumanPlayer::CountStep() {
  PlayerController::CountStep();
  std::unique_ptr<MessageBase> message = CreatePlayerMessage(NetMsg5::kTypeId);
  // The raw pointer is used to set the side, while the unique_ptr keeps ownership until the send.
  // A message that is not sided is deleted unsent.
  if (auto* sided = dynamic_cast<SidedMessage*>(message.get())) {
    sided->SetSide(GetSide());
    SendMessage(std::move(message));
  }
}

void HumanPlayer::OnNewDay() {
  if (advisor_ == nullptr) return;
  advisor_->SetOrdersToday(0);
  // The calm mood is the starting point; the branches below replace it only when the numbers are
  // clear enough, and it stays when there is no model.
  advisor_->SetMood(AdvisorBase::kCalmMood);
  const AdvisorWorldModel* model = advisor_->WorldModel();
  if (model == nullptr) return;
  // Widened before the subtraction, which therefore runs in 64 bits. A difference other than 0
  // settles the mood by itself, and the ratio below counts only on a tie.
  const int64_t d = int64_t{model->GetWord(2)} - model->GetWord(3);
  if (d > 1) {
    advisor_->SetMood(1);
  } else if (d == 1) {
    advisor_->SetMood(2);
  } else if (d == -1) {
    advisor_->SetMood(32);
  } else if (d < -1) {
    advisor_->SetMood(64);
  } else {
    const int64_t c6 = model->GetWord(6);
    const int64_t c7 = model->GetWord(7);
    // Word 6 as a percentage of word 7: 30 against 12 gives 250 and mood 4. When word 7 is 0 the
    // division is avoided by taking ten times word 6, so 30 gives 300 and mood 2, and 5 gives 50
    // and mood 16.
    const int64_t r = c7 != 0 ? c6 * 100 / c7 : c6 * 10;
    if (r >= 300) {
      advisor_->SetMood(2);
    } else if (r >= 200) {
      // Results from 51 to 199 match no branch and keep the calm mood.
      advisor_->SetMood(4);
    } else if (r <= 50) {
      advisor_->SetMood(16);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Battles

void HumanPlayer::AskBattleChoice(int32_t tick, ObjectKey battle_key, int32_t /*value*/) {
  if (GameStepDriver* driver = CurrentStepDriver()) driver->GetShell().CloseWaitDialog();
  // The answer to the previous battle is wiped before the new request is stored, so it cannot be
  // taken for an answer to this one.
  SetChoice(kNoChoice, 0.0f);
  SetBattleRequest(tick, battle_key);
  int32_t blocked = 0;
  int32_t can_leave = 0;
  int32_t has_destination = 0;
  int32_t days = 0;
  // The call fills the four values through pointers; they start at 0. The days are not used for
  // the permit.
  const int32_t answered = CurrentBattleSideStatus(GetSide(), &blocked, &can_leave, &has_destination, &days);
  queue_->PostBattleQuestion(battle_key, RetreatPermit(answered, blocked, can_leave, has_destination));
  queue_->SetBattleWindowReady(1);
}

// Each condition has to hold: the status was answered, the side can leave, it has a destination
// and it is not blocked. Answers of 1, 0, 1, 1 in parameter order give 1; with blocked at 1 the
// result is 0.
int32_t HumanPlayer::RetreatPermit(int32_t answered, int32_t blocked, int32_t can_leave, int32_t has_destination) {
  return answered != 0 && can_leave != 0 && has_destination != 0 && blocked == 0 ? 1 : 0;
}

void HumanPlayer::NoteOpponentChoice(int32_t, ObjectKey, int32_t choice, float) {
  // In a LAN game the vote window has no close button and its take-command button stays off, so
  // disabling resolve and retreat there would leave the player no way out.
  if (choice == kChoiceTakeCommand && CurrentLanGame() == nullptr) GalaxyUpdateVoteWindow(0, 1);
}

// Unlike AskBattleChoice this posts no question. It resets the choice and notes the request, and
// ConfirmBattleDone later supplies the answer.
void HumanPlayer::AskBattleDone(int32_t tick, ObjectKey battle_key, int32_t /*value*/) {
  queue_->SetBattleWindowReady(1);
  SetChoice(kNoChoice, 0.0f);
  SetBattleRequest(tick, battle_key);
}

void HumanPlayer::ChooseBattleType(int32_t resolve, int32_t heavy, UiNotice* question) {
  if (resolve != 0) {
    // The heavy flag counts only together with resolve, where it becomes the retreat weight; with
    // take command it is ignored.
    SetChoice(kChoiceResolve, heavy != 0 ? kRetreatWeight : 0.0f);
  } else {
    SetChoice(kChoiceTakeCommand, 0.0f);
  }
  queue_->OnAnswered(question);
  // Comes after SetChoice because SendBattleDecision takes no arguments: the choice has to be in
  // place by then.
  TellLanOfBattleAnswer();
}

void HumanPlayer::ConfirmBattleDone(UiNotice* result) {
  queue_->OnAnswered(result);
  // The current weight is passed back in, so only the choice changes.
  SetChoice(kChoiceDone, GetChoiceWeight());
  TellLanOfBattleAnswer();
}

void HumanPlayer::TellLanOfBattleAnswer() {
  if (LanGame* lan = CurrentLanGame()) lan->SendBattleDecision();
}

// ---------------------------------------------------------------------------------------------
// Speed

void HumanPlayer::SendSpeed(int32_t level) {
  // A remembered level outside 1-4 comes only from a damaged save: the start level is the safe one.
  if (level < 1 || level > 4) level = kStartSpeedLevel;
  // Stored before the message is built, so EndStep shows the new level even if no speed message
  // can be made.
  speed_level_ = level;
  std::unique_ptr<MessageBase> message = CreatePlayerMessage(NetMsg280::kTypeId);
  auto* speed = dynamic_cast<NetMsg280*>(message.get());
  if (speed == nullptr) return;
  speed->SetSide(GetSide());
  // Levels count from 1 and the table from 0: level 4 reads kSpeedValues[3]. The range check above
  // keeps the index within 0 to 3.
  speed->SetDayLength(kSpeedValues[level - 1]);
  SubmitOrder(std::move(message), 0);
}

void HumanPlayer::SuspendSpeed(int32_t suspend) {
  if (suspend != 0) {
    // A remembered level of 0 means not suspended. A second suspend must stop here, or it would
    // remember the slow level 1 in place of the player's own. From level 3, suspending stores 3
    // and sends 1, and resuming sends 3 again.
    if (remembered_speed_level_ != 0) return;
    remembered_speed_level_ = speed_level_;
    SendSpeed(1);
    return;
  }
  if (remembered_speed_level_ == 0) return;
  const int32_t level = remembered_speed_level_;
  remembered_speed_level_ = 0;
  SendSpeed(level);
}

// ---------------------------------------------------------------------------------------------
// Orders

std::unique_ptr<OrderBase> HumanPlayer::MakeOrder(int32_t type_id, const ObjectKeyValueSet& objects,
                                                  ObjectKey target) {
  std::unique_ptr<MessageBase> message = CreatePlayerMessage(type_id);
  auto* order = dynamic_cast<OrderBase*>(message.get());
  if (order == nullptr) return nullptr;
  // Ownership moves from the message pointer to the order pointer. The release comes after the
  // cast has succeeded, so a message that is no order is still deleted on the early return.
  message.release();
  std::unique_ptr<OrderBase> owned(order);
  owned->SetSide(GetSide());
  owned->CopyObjects(objects);
  owned->SetTarget(target);
  return owned;
}

int32_t HumanPlayer::NeedsConfirmation(MessageBase& message) {
  auto* sided = dynamic_cast<SidedMessage*>(&message);
  if (sided == nullptr) return 0;
  CheckResult result;
  // An order that fails validation is not worth a question; SubmitOrder runs the same check and
  // reports the refusal.
  if (sided->ValidateForExecution(&result) == 0) return 0;
  switch (message.TypeId()) {
    case kScrapOrder:
    case kConfirmedMoveOrder:
    case kCancelBuildOrder:
    case kOrder242:
    case kOrder250:
      return 1;
    case kMoveOrder: {
      const auto* order = dynamic_cast<const OrderBase*>(&message);
      if (order == nullptr) return 0;
      // Only the first object of the order is looked at; the others do not change the answer.
      const GameObj* object = FindGameObjView(GetSide(), FirstObject(order->Objects()));
      if (object == nullptr) return 0;
      const auto* system = dynamic_cast<const System*>(object->GetParent());
      if (system == nullptr || !InRange(system->GetKey(), kSystems)) return 0;
      // Asks when the object sits directly in a blockaded system that has the same control kind as
      // itself. An object whose parent is something other than a system moves without a question.
      return system->GetControlKind() == object->GetControlKind() && system->GetBlockade() != 0 ? 1 : 0;
    }
    default:
      return 0;
  }
}

void HumanPlayer::SubmitOrder(std::unique_ptr<MessageBase> message, int32_t no_confirmation) {
  if (message == nullptr) return;
  auto* sided = dynamic_cast<SidedMessage*>(message.get());
  if (sided == nullptr) return;
  // Points to the same object as message and owns nothing. It is null for sided messages that are
  // not orders, and each later use allows for that.
  auto* order = dynamic_cast<OrderBase*>(message.get());
  CheckResult result;
  result.Clear();
  if (sided->ValidateForExecution(&result) == 0) {
    // Refusals of messages that are not orders, such as a speed change, end without a word from
    // the advisor.
    if (order != nullptr && advisor_ != nullptr) advisor_->OnOrderRefused(*order, result);
    return;
  }
  // Told before the confirmation test, so the repeats hear of an order that is then held back as a
  // notice. They get null for a message that is no order.
  repeats_->OnPlayerOrder(order);
  if (no_confirmation == 0 && order != nullptr && NeedsConfirmation(*message) != 0) {
    // The same object changes owner: message gives it up and the notice queue receives it as an
    // OrderBase. From here on message is null.
    message.release();
    queue_->PostOrderNotice(std::unique_ptr<OrderBase>(order));
    return;
  }
  // Reached only when the order is really going out; one held for confirmation stays silent for
  // now.
  if (order != nullptr) VoiceOrderComment(*order);
  LanGame* lan = CurrentLanGame();
  if (lan != nullptr && lan->IsGuest() != 0) {
    if (advisor_ != nullptr) {
      // On a guest the advisor is told before the send, while the order still belongs to this
      // method, so no copy is needed.
      advisor_->ForgetLastRefusal();
      advisor_->OnOrderSubmitted(order);
    }
    SendMessage(std::move(message));
    return;
  }
  // Once sent the message belongs to the session, which may pass it on and delete it: the advisor is
  // told of a copy.
  std::unique_ptr<MessageBase> copy =
      advisor_ != nullptr && order != nullptr ? CopyPlayerMessage(*message) : nullptr;
  SendMessage(std::move(message));
  if (advisor_ != nullptr) {
    advisor_->ForgetLastRefusal();
    // The cast turns a missing copy into null, so the advisor hears of the submission even when
    // the message was no order or could not be copied.
    advisor_->OnOrderSubmitted(dynamic_cast<const OrderBase*>(copy.get()));
  }
}

void HumanPlayer::ConfirmOrSubmit(std::unique_ptr<OrderBase> order, int32_t no_confirmation) {
  if (order == nullptr) return;
  // This test does not look at no_confirmation. The flag is merely passed on, where it spares
  // SubmitOrder the same test a second time.
  if (NeedsConfirmation(*order) != 0) {
    queue_->PostOrderNotice(std::move(order));
    return;
  }
  SubmitOrder(std::move(order), no_confirmation);
}

void HumanPlayer::VoiceOrderComment(const OrderBase& order) {
  const int32_t type = order.TypeId();
  ObjectKey character;
  if (type == kMoveOrder || type == kMissionOrder) {
    // A character speaks only when sent alone; a group gets no comment.
    if (order.Objects().Size() != 1) return;
    character = FirstObject(order.Objects());
  } else if (type == kOrder250) {
    // For this order type the first object is a mission, so the speaker is the mission's leader.
    const GameObj* mission = FindMissionView<GameObj>(GetSide(), FirstObject(order.Objects()));
    if (mission == nullptr) return;
    character = mission->GetMissionLeaderKey();
  } else {
    return;
  }
  // Narrower than kCharacterRoles: the codes 0x38 to 0x3F get no voice line.
  if (character.GetTypeCode() < 0x30 || character.GetTypeCode() > 0x37) return;
  // Collected for whichever character was found, although OrderVoiceTable uses it for instance 578
  // alone. When the view is missing, present stays unset and that character says nothing on a move
  // or mission order.
  HeroState hero;
  if (const StoryCharacter* view = FindTarvoView<StoryCharacter>(GetSide())) {
    hero.present = true;
    hero.trained = (view->GetHeroFlags() & HeroFlags::ZelvothCompleted) != 0;
    if (view->GetParent() != nullptr) hero.parent = view->GetParent()->GetKey();
  }
  const int32_t line = PickOrderVoiceLine(OrderVoiceTable(type, character.GetInstance(), hero));
  if (line != 0) PlayVoiceLine(line);
}

// Picks a table by the character's instance number: the second number of a pair answers kOrder250,
// the first the move and mission orders. Instance 576 gives 245 or 241. A result of 0 means no
// line.
int32_t HumanPlayer::OrderVoiceTable(int32_t type, uint32_t instance, const HeroState& hero) {
  const bool follow_up = type == kOrder250;
  if (!follow_up && type != kMoveOrder && type != kMissionOrder) return 0;
  switch (instance) {
    case 576: return follow_up ? 245 : 241;
    case 577: return follow_up ? 225 : 221;
    case 579: return follow_up ? 235 : 231;
    case 640: return follow_up ? 265 : 261;
    case 641: return follow_up ? 255 : 251;
    case 578:
      if (follow_up) return 205;
      // The mask in the test below clears bits 24 to 26 of the parent key, so top bytes 0x90 to
      // 0x97 compare alike: 0x930000F9 becomes 0x900000F9 and matches.
      if (!hero.present) return 0;
      // The hero's own lines before the Zelvoth training, while he is at its system.
      return !hero.trained && (hero.parent.Value() & 0xF8FFFFFFu) == 0x900000F9u ? 305 : 201;
    default: return 0;
  }
}

int32_t HumanPlayer::PickOrderVoiceLine(int32_t table) {
  if (table == 0) return 0;
  const int32_t line = PickVoiceLine(table);
  // Table 305 may have no line to offer; the character's ordinary table 201 then steps in. For
  // other tables 0 stays 0.
  return line == 0 && table == 305 ? PickVoiceLine(201) : line;
}

void HumanPlayer::DoCommand(int32_t command, const ObjectKeyValueSet& objects, ObjectKey key, const char* text) {
  const int32_t side = GetSide();
  // The two speed ranges and the category commands are settled before the switch, so they cannot
  // fall into its default branch and be built as orders. Commands 35 and 40 both mean level 3.
  if (command >= 33 && command <= 36) {
    SendSpeed(command - 32);
    return;
  }
  if (command >= 38 && command <= 41) {
    SendSpeed(command - 37);
    return;
  }
  if (const int32_t category = CategoryOfCommand(command); category != 0) {
    ToggleCategory(category);
    return;
  }
  switch (command) {
    case 5: {
      std::unique_ptr<MessageBase> message = CreatePlayerMessage(NetMsg5::kTypeId);
      if (auto* sided = dynamic_cast<SidedMessage*>(message.get())) {
        sided->SetSide(side);
        SendMessage(std::move(message));
      }
      return;
    }
    case 32:
    case 37: {
      LanGame* lan = CurrentLanGame();
      // A running LAN campaign is paused for real; otherwise the command goes to the session as a
      // vote.
      if (lan != nullptr && lan->IsCampaignRunning() != 0) {
        lan->TogglePause();
      } else {
        SessionStartVote(0);
      }
      return;
    }
    case 256:
      if (!objects.Empty()) GalaxyOpenEncyclopedia(FirstObject(objects), TypeKey());
      return;
    case 259:
      if (!objects.Empty()) GalaxyPostKeyNotice(FirstObject(objects));
      return;
    case 272:
    case 273:
    case 274:
      if (advisor_ != nullptr) advisor_->SetSuggestionMode(command);
      // A null order starts targeting without one: the mode just given to the advisor is what the
      // pick is for.
      GalaxyBeginOrderTargeting(nullptr);
      return;
    case 275:
      if (FindGameRootView(side) != nullptr) GalaxyPostKeyNotice(lookup_key::kGameRoot);
      return;
    case 276:
      GalaxyPostKeyNotice(ObjectKey::Null());
      return;
    case 277:
    case 278:
    case 279:
    case 280:
      if (advisor_ != nullptr) advisor_->ToggleTask(command);
      return;
    case 281:
    case 282:
    case 283:
    case 286:
      if (advisor_ != nullptr) advisor_->ToggleOption(command);
      return;
    case 284:
      GalaxyPostStatusEvent(1, 121);
      return;
    case 368:
      // Listed so that 368 does nothing; without this case the default branch would try to build
      // an order from it.
      return;
    case kMoveOrder:
    case kConfirmedMoveOrder: {
      std::unique_ptr<OrderBase> order = MakeOrder(command, objects, key);
      if (order == nullptr) return;
      // Without a usable target the order goes to the window, where the player picks one. With a
      // target it is submitted here, after a question if one is needed.
      if (key.Value() <= kNoTargetYet) {
        GalaxyBeginOrderTargeting(std::move(order));
      } else {
        ConfirmOrSubmit(std::move(order), 0);
      }
      return;
    }
    case kRenameOrder:
    case kManagerRenameOrder: {
      std::unique_ptr<OrderBase> order = MakeOrder(command, objects, key);
      if (order == nullptr) return;
      // With the new name at hand the order is filled in and submitted; without it the unfinished
      // order goes to the window.
      if (text != nullptr) {
        if (auto* named = dynamic_cast<TextMessage*>(order.get())) named->SetText(text);
        SubmitOrder(std::move(order), 0);
      } else {
        GalaxyOrderIssued(std::move(order));
      }
      return;
    }
    case kManufactureOrder210:
    case kManufactureOrder211:
    case kManufactureOrder212: {
      std::unique_ptr<OrderBase> order = MakeOrder(command, objects, key);
      if (order != nullptr) OpenManufactureOrderWindow(std::move(order));
      return;
    }
    case kDestinationOrder: {
      std::unique_ptr<OrderBase> order = MakeOrder(command, objects, key);
      if (order == nullptr) return;
      // The same split as for a move, except that a targeted order goes straight to SubmitOrder,
      // which makes the confirmation test itself.
      if (key.Value() > kNoTargetYet) {
        SubmitOrder(std::move(order), 0);
      } else {
        GalaxyBeginOrderTargeting(std::move(order));
      }
      return;
    }
    case kMissionOrder: {
      std::unique_ptr<OrderBase> order = MakeOrder(command, objects, key);
      // Targeting starts even when a key was given.
      if (order != nullptr) GalaxyBeginOrderTargeting(std::move(order));
      return;
    }
    case 0xF300: {
      // The command number is not an order type, so the order is built as kMissionOrder.
      std::unique_ptr<OrderBase> order = MakeOrder(kMissionOrder, objects, key);
      auto* mission = dynamic_cast<MissionOrder*>(order.get());
      // The objects are collected before the order is handed over, because mission merely points
      // into it. When nothing is collected the order is deleted at the end of the case.
      if (mission != nullptr && mission->CollectCoLocated() != 0) GalaxyBeginOrderTargeting(std::move(order));
      return;
    }
    case kCarrierMoveOrder: {
      // The key passed in is not used: the target is the system the first object is in, found by
      // walking up its parents. Without such a system nothing is sent.
      const GameObj* object = objects.Empty() ? nullptr : FindGameObjView(side, FirstObject(objects));
      while (object != nullptr && !InRange(object->GetKey(), kSystems)) object = object->GetParent();
      if (object == nullptr) return;
      std::unique_ptr<OrderBase> order = MakeOrder(command, objects, object->GetKey());
      if (order != nullptr) SubmitOrder(std::move(order), 0);
      return;
    }
    default: {
      std::unique_ptr<OrderBase> order = MakeOrder(command, objects, key);
      // The remaining commands are taken as order type ids; a number that makes no order ends as
      // null and does nothing. The flag of 1 is enough because ConfirmOrSubmit has just made the
      // confirmation test.
      if (order != nullptr) ConfirmOrSubmit(std::move(order), 1);
      return;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Notifications

void HumanPlayer::Note(ObjectKey key) {
  if (advisor_ == nullptr) return;
  if (AdvisorWorldModel* model = advisor_->WorldModel()) model->NoteObjectLocation(key);
}

void HumanPlayer::RefreshAndNote(ObjectKey key) {
  GalaxyRefreshObject(key);
  Note(key);
}

void HumanPlayer::MaintenanceCounter() {
  const int32_t side = AppGetPlayerSide();
  const Side* view = FindSideView(side, side);
  if (view == nullptr) {
    GalaxySetMaintenanceCounter(0, 0);
    return;
  }
  const MaintPair state = view->GetMaintState();
  // Shows what is free, not what is used: capacity 100 with 130 allocated gives -30 of 100.
  GalaxySetMaintenanceCounter(state.capacity - state.allocated, state.capacity);
}

void HumanPlayer::OnUiNotif121(int32_t value) { GalaxySetRawCounter(value, 1000); }

void HumanPlayer::OnUiNotif122(int32_t value) { GalaxySetRefinedCounter(value, 1000); }

void HumanPlayer::OnUiNotif600(int32_t capacity, int32_t allocated) {
  // The counter reads its numbers from the side's view; the two values passed in go to the advisor
  // alone.
  MaintenanceCounter();
  const int32_t values[2] = {capacity, allocated};
  if (advisor_ != nullptr) advisor_->NoteResourceTotal(values);
}

void HumanPlayer::OnUiNotif120(int32_t value) {
  MaintenanceCounter();
  if (advisor_ != nullptr) advisor_->NoteResourceValue(value);
}

void HumanPlayer::OnUiNotif128(int32_t word) {
  if ((static_cast<uint32_t>(word) & kVictoryBit) != 0 && advisor_ != nullptr) advisor_->OnVictory(word);
}

void HumanPlayer::OnUiNotif140(ObjectKey key, int32_t value) {
  // The maximum of 0 leaves the bar's range as it is, so only the value moves.
  GalaxySectorSystemProgress(key, value, 0);
  RefreshAndNote(key);
}

void HumanPlayer::OnUiNotif141(ObjectKey key, int32_t value) {
  // The negative value leaves the bar's value alone and sets just the maximum; OnUiNotif142 does
  // the reverse.
  GalaxySectorSystemStatus(key, -1, value);
  Note(key);
}

void HumanPlayer::OnUiNotif142(ObjectKey key, int32_t value) {
  GalaxySectorSystemStatus(key, value, -1);
  Note(key);
}

void HumanPlayer::OnUiNotif14f(ObjectKey key, int32_t value) {
  RefreshAndNote(key);
  // The refresh happens for 0 as well; only a nonzero value is heard.
  if (value != 0) CurrentPlayerHost().PlaySound(kStrategyScreenSlot, kBombardmentSound);
}

void HumanPlayer::OnUiNotif150(ObjectKey key, int32_t value) {
  RefreshAndNote(key);
  if (value != 0) CurrentPlayerHost().PlaySound(kStrategyScreenSlot, kAssaultSound);
}

void HumanPlayer::OnUiNotif160(ObjectKey key, int32_t value) {
  GalaxyProductionChanged(key, value);
  Note(key);
}

void HumanPlayer::OnUiNotif161(ObjectKey key, int32_t value) { GalaxySetProductionProgress(key, value); }

void HumanPlayer::OnUiNotif321(ObjectKey key, ObjectKey deployment) { GalaxySetProductionItem(key, deployment); }

void HumanPlayer::OnUiNotif520(ObjectKey key, const std::string& name) { GalaxySetProductionText(key, name); }

void HumanPlayer::OnUiNotif1e2(ObjectKey key, int32_t) { GalaxyRefreshObject(key); }

void HumanPlayer::OnUiNotif500(ObjectKey key) { GalaxyRefreshObject(key); }

void HumanPlayer::OnUiNotif380(ObjectKey character, ObjectKey old_mission, ObjectKey new_mission) {
  const int32_t side = GetSide();
  // A mission this side cannot see counts as no mission. Moving between two unseen missions
  // therefore gives null on both sides, and the screen is left alone.
  const ObjectKey seen_old = FindMissionView<GameObj>(side, old_mission) != nullptr ? old_mission : ObjectKey::Null();
  const ObjectKey seen_new = FindMissionView<GameObj>(side, new_mission) != nullptr ? new_mission : ObjectKey::Null();
  if (seen_old != seen_new) {
    if (seen_old.IsValid()) GalaxyObjectMoved(character, nullptr, seen_old);
    const GameObj* view = FindGameObjView(side, character);
    ObjectKey from = seen_old;
    // Once the character itself is visible, its parent replaces the old mission as the second
    // place to take it from; a character without a parent gives the null key.
    if (view != nullptr) from = view->GetParent() != nullptr ? view->GetParent()->GetKey() : ObjectKey::Null();
    GalaxyObjectMoved(character, nullptr, from);
    GalaxyObjectChanged(character);
  }
  Note(character);
}

void HumanPlayer::OnUiNotif102(ObjectKey key) {
  GalaxyObjectChanged(key);
  Note(key);
}

void HumanPlayer::OnUiNotif300(ObjectKey key, ObjectKey old_parent, ObjectKey new_parent) {
  if (InRange(key, kCharacterRoles)) {
    const Role* role = FindRoleView<Role>(GetSide(), key);
    // A character on a mission that is not hidden may also be listed there, so it is taken from
    // the mission first and from its old parent after that.
    if (role != nullptr && role->GetMissionKey().IsValid() && role->GetOnHiddenMission() == 0) {
      GalaxyObjectMoved(key, nullptr, role->GetMissionKey());
    }
  }
  GalaxyObjectMoved(key, nullptr, old_parent);
  GalaxyObjectChanged(key);
  if (advisor_ == nullptr) return;
  // The model gets both parents, while the screen calls above need only the old one.
  if (AdvisorWorldModel* model = advisor_->WorldModel()) model->NoteParentChanged(key, old_parent, new_parent);
}

void HumanPlayer::OnUiNotif302(ObjectKey key, ObjectKey parent) {
  GalaxyObjectMoved(key, nullptr, parent);
  Note(key);
  Note(parent);
}

// ---------------------------------------------------------------------------------------------
// The desk, the advisor and the menus

int32_t HumanPlayer::QueueIsIdle() { return queue_->IsIdle(); }
// Takes the queue's path for answered notices, the same call that the battle answers make.
void HumanPlayer::QueueNotice(UiNotice* notice) { queue_->OnAnswered(notice); }
NoticeMap* HumanPlayer::MessageStore() { return queue_->MessageStore(); }
void HumanPlayer::DeleteMessage(int32_t notice_id) { queue_->DeleteMessage(notice_id); }
void HumanPlayer::SetQueueHold(int32_t on) { queue_->SetHold(on); }
void HumanPlayer::SetCategoryBits(int32_t category, int32_t bits) { queue_->SetCategoryBits(category, bits); }
int32_t HumanPlayer::GetCategoryBits(int32_t category) { return queue_->GetCategoryBits(category); }
int32_t HumanPlayer::DefaultCategoryBits() { return queue_->DefaultCategoryBits(); }
void HumanPlayer::ResetCategories(int32_t bits) { queue_->ResetCategories(bits); }
void HumanPlayer::ClearUnread(int32_t mask) { queue_->ClearUnread(mask); }
void HumanPlayer::SendChat(const char* text) { queue_->SendChat(text); }

void HumanPlayer::ToggleCategory(int32_t category) {
  // The exclusive or flips the hidden bit alone, so the category's other bits survive and a second
  // call restores the first state.
  queue_->SetCategoryBits(category, queue_->GetCategoryBits(category) ^ NoticeQueue::kHiddenBit);
}

int32_t HumanPlayer::CategoryOfCommand(int32_t command) {
  // Command 371 reads entry 2 and gives category 16. The 0 for other numbers tells DoCommand to go
  // on to its switch.
  return command >= 369 && command <= 377 ? kCommandCategories[command - 369] : 0;
}

int32_t HumanPlayer::ChooseMusicTrack() { return advisor_ != nullptr ? advisor_->ChooseMusicTrack() : 0; }

void HumanPlayer::AdvisorNote(ObjectKey key) {
  if (advisor_ != nullptr) advisor_->NoteObject(key);
}

void HumanPlayer::RaiseAdvisorTopic(int32_t bits) {
  if (advisor_ != nullptr) advisor_->RaiseTipTopic(bits);
}

void HumanPlayer::SetAdvisorMute(int32_t on) {
  if (advisor_ == nullptr) return;
  const uint32_t word = advisor_->GetStateWord();
  // Sets or clears the one bit and writes the rest of the state word back unchanged.
  advisor_->SetStateWord(on != 0 ? word | AdvisorBase::kMuted : word & ~AdvisorBase::kMuted);
}

void HumanPlayer::SetAdvisorValues(int32_t kind, int32_t argument) {
  if (advisor_ != nullptr) advisor_->SetPendingAction(kind, argument);
}

void HumanPlayer::PokeAdvisor() {
  if (advisor_ != nullptr) advisor_->Poke();
}

void HumanPlayer::UpdateAdvisorMenu(MenuItemStates* states) {
  if (advisor_ == nullptr || states == nullptr) return;
  const int32_t active = advisor_->GetActive() != 0 ? 1 : 0;
  // The suggestion items need two things: an active advisor and no suggestion task under way. The
  // other items below ask for less.
  const int32_t suggest = active != 0 && advisor_->IsSuggestionTaskIdle() != 0 ? 1 : 0;
  for (int32_t id : {272, 273, 274}) InsertItem(states, id, suggest);
  for (int32_t id : {277, 278, 283, 286}) InsertItem(states, id, active);
  for (int32_t id : {275, 276}) InsertItem(states, id, 1);
  const uint32_t word = advisor_->GetStateWord();
  CheckItem(states, 283, (word & AdvisorBase::kVerbose) != 0);
  // Item 286 is ticked while the bit is clear, the reverse of item 283.
  CheckItem(states, 286, (word & AdvisorBase::kSwitchedOff) == 0);
  for (int32_t id : {277, 278}) CheckItem(states, id, advisor_->IsTaskOn(id) != 0);
}

void HumanPlayer::UpdateOptionsMenu(MenuItemStates* states) {
  if (advisor_ == nullptr || states == nullptr) return;
  InsertItem(states, 284, 1);
  for (int32_t id = 369; id <= 377; ++id) {
    InsertItem(states, id, 1);
    // A tick means the category is shown, so it appears when the hidden bit is clear.
    // ToggleCategory flips that same bit when the item is chosen.
    CheckItem(states, id, (queue_->GetCategoryBits(CategoryOfCommand(id)) & NoticeQueue::kHiddenBit) == 0);
  }
}

}  // namespace qor::player
