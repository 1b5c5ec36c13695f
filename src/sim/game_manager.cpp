// The game manager: members, the step and its queues, ticks and days, checksums, notification numbering
// and delivery, battles, the saved form, the facade of the running game and the game loop's services.
#include "sim/game_manager.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <utility>

#include "core/base/campaign.h"
#include "sim/campaign_game.h"
#include "core/objects/campaign_objects.h"
#include "core/base/check_result.h"
#include "core/base/crc32.h"
#include "core/objects/host_hooks.h"
#include "core/base/object_key.h"
#include "core/base/object_key_set.h"
#include "core/base/order_origin.h"
#include "core/base/save_stream.h"
#include "core/base/sim_log.h"
#include "core/objects/game_obj.h"
#include "core/objects/game_root.h"
#include "core/objects/notif_payload.h"
#include "core/objects/object_registry.h"
#include "core/objects/object_type_db.h"
#include "data/rules/victory.h"
#include "data/rules/victory_battle.h"
#include "core/tables/g_data_tables.h"
#include "sim/event_execution.h"
#include "sim/game_session.h"
#include "sim/message_factory.h"
#include "sim/order_base.h"
#include "core/posting/event_base.h"
#include "sim/setup_stages.h"
#include "world/side.h"

namespace qor {

namespace {

// Instance numbers of the two Side objects, for view index 1 and otherwise.
constexpr uint32_t kSideOneInstance = 15;
constexpr uint32_t kSideTwoInstance = 16;
// The payload code of the announcement that AllocateSequence files in the second outgoing queue
// for each new number it draws.
constexpr int32_t kAnnouncementCode = 2;
// The legacy text tables older saved games hold after the object tree.
constexpr int32_t kLegacyTextTableCount = 6;

// Save writes these out until LoadTail has read other values over them. Their count is part of the
// saved form, so adding or dropping one shifts what follows in the stream.
constexpr std::array<int32_t, LegacyBlocks::kIntCount> kLegacyIntDefaults = {0, 0, 1, 0,  0,  0,   0, 0, 1, 1,
                                                                             0, 0, 0, 10, 10, 120, 0, 0, 0, 0};

// Asks twice: whether the allocation gave an object at all, and whether that object reports a
// usable status of its own.
template <class Member>
int32_t Exists(const std::unique_ptr<Member>& member) {
  return member != nullptr && member->GetStatus() != 0 ? 1 : 0;
}

// Reads and discards one legacy text table: count, width, a word, a presence flag, then, when present,
// count x width bytes.
int32_t SkipLegacyTextTable(io::istream& in) {
  int32_t count = 0;
  int32_t width = 0;
  int32_t word = 0;
  int32_t present = 0;
  ReadInt32(in, count);
  ReadInt32(in, width);
  ReadInt32(in, word);
  ReadInt32(in, present);
  if (!io::IsStreamGood(in)) return 0;
  // Each factor is tested on its own, because two negative ones would give a product that looks
  // valid: -2 x -3 is 6.
  if (count < 0 || width < 0) {
    in.setstate(io::ios::failbit);
    return 0;
  }
  if (present == 0) return 1;
  // Read in pieces: a damaged size ends at the stream's end instead of in one huge allocation.
  int64_t left = int64_t{count} * width;
  // A table of 100 x 100 is 10000 bytes and goes through this buffer in three reads of 4096, 4096
  // and 1808. The product is taken in 64 bits, since 70000 x 70000 no longer fits in 32.
  char piece[4096];
  while (left > 0 && io::IsStreamGood(in)) {
    const int n = static_cast<int>(std::min<int64_t>(left, sizeof(piece)));
    in.read(piece, n);
    left -= n;
  }
  return io::IsStreamGood(in);
}

// Keeps the first reason told, so an outer caller can add a general text without covering a more
// exact one. Its 0 lets a caller report and fail in one return statement.
int32_t Fail(std::string* failure, const char* why) {
  if (failure != nullptr && failure->empty()) *failure = why;
  return 0;
}

}  // namespace

// This order is the saved form: Save writes the values in it and LoadHead reads them back through
// the same pointers. The first kChecksummed of them also enter the state checksum, so moving a
// field across that boundary changes what the two sides compare.
std::array<int32_t*, GameCounters::kCount> GameCounters::Fields() {
  return {&status,
          &version,
          &step,
          &day,
          &request_serial,
          &cause_serial,
          &ticks_per_day,
          &tick_within_day,
          &day_complete,
          &battle_step,
          &notifications_enabled,
          &sync_lost,
          &sync_lost_acknowledged,
          &initial_data_mismatch,
          &initial_data_mismatch_acknowledged,
          &data_mismatch,
          &data_mismatch_acknowledged,
          &first_checksum_step,
          &compared};
}

std::array<int32_t, GameCounters::kCount> GameCounters::Values() const {
  std::array<int32_t, kCount> values{};
  // Fields hands out writable pointers and so is not const; the cast is harmless because they are
  // only read here.
  const auto fields = const_cast<GameCounters*>(this)->Fields();
  for (size_t i = 0; i < fields.size(); ++i) values[i] = *fields[i];
  return values;
}

// Judges counters read from a saved game before LoadHead takes them over. Both bounds are
// inclusive; the step and the day start at 1, while the other counters tested may be 0. The
// status, the version and the flags are not judged.
bool GameCounters::InPlayableRange() const {
  const auto within = [](int32_t value, int32_t least, int32_t most) { return value >= least && value <= most; };
  return within(step, 1, kMaxCount) && within(day, 1, kMaxDay) && within(request_serial, 0, kMaxCount) &&
         within(cause_serial, 0, kMaxCount) && within(ticks_per_day, 0, kMaxCount) &&
         within(tick_within_day, 0, kMaxCount) && within(battle_step, 0, kMaxCount) &&
         within(first_checksum_step, 0, kMaxCount);
}

LegacyBlocks::LegacyBlocks() : ints(kLegacyIntDefaults) {
  for (auto& record : records) record.fill(-1);
}

// Leaves the legacy integers and records as they are; only the texts and their word go.
void LegacyBlocks::ClearTexts() {
  text_word = 0;
  texts.clear();
}

// ---------------------------------------------------------------------------------------------------------
// Members

GameManager::GameManager() { Init(); }

// Goes through Release because members left to themselves would be destroyed in reverse order of
// declaration, which need not be the order the events and the root require.
GameManager::~GameManager() { Release(); }

// Can be called again: it drops what is held and starts from fresh counters. No root is made here;
// NewGame, SetRoot or Load brings one. The answer is the status, 0 when a part is missing, and
// Load refuses to read into such a manager.
int32_t GameManager::Init() {
  Release();
  counters_ = GameCounters();
  // The nothrow form turns a failed allocation of the object into a null pointer, which the test
  // below turns into status 0.
  pending_.reset(new (std::nothrow) MessageStore());
  timer_queue_.reset(new (std::nothrow) TimerQueue());
  command_queue_.reset(new (std::nothrow) CommandQueue());
  type_queue_.reset(new (std::nothrow) TypeQueue());
  outgoing_queue_1_.reset(new (std::nothrow) NotificationQueue());
  outgoing_queue_2_.reset(new (std::nothrow) NotificationQueue());
  tick_table_.reset(new (std::nothrow) TickTable());
  if (pending_ == nullptr || !Exists(timer_queue_) || !Exists(command_queue_) || !Exists(type_queue_) ||
      !Exists(outgoing_queue_1_) || !Exists(outgoing_queue_2_) || !Exists(tick_table_)) {
    counters_.status = 0;
  }
  return counters_.status;
}

// Leaves the released members null. Until Init builds them again, Step answers 1 as if there were
// nothing to do, and Save answers 0.
void GameManager::Release() {
  // The events and messages go before the root whose objects they name.
  pending_.reset();
  timer_queue_.reset();
  command_queue_.reset();
  type_queue_.reset();
  outgoing_queue_1_.reset();
  outgoing_queue_2_.reset();
  tick_table_.reset();
  root_.reset();
  // With these pointers empty, the next StaticDataChecksumRegister sums the static data afresh.
  static_checksum_type_db_.reset();
  static_checksum_tables_.reset();
}

void GameManager::SetRoot(std::unique_ptr<GameRoot> root) { root_ = std::move(root); }

// The root is null afterwards, so the manager answers as one without a game: no battle, not
// decided, and Save refuses.
std::unique_ptr<GameRoot> GameManager::TakeRoot() { return std::move(root_); }

int32_t GameManager::NewGame(const GameSettings& settings) {
  legacy_.ClearTexts();
  // Stays off during the setup; RunSetupStages turns it on when the stages report that they have
  // finished.
  counters_.notifications_enabled = 0;
  // The old tree is gone before the new one is built, so the two never stand side by side.
  root_.reset();
  root_ = std::make_unique<GameRoot>();
  // The settings go in before BeginNewGame, so that they are in place when it runs.
  root_->CopySettingsIn(settings);
  root_->BeginNewGame();
  return 1;
}

// Gives two answers: the returned one says whether the setup has finished, while `result` receives
// the outcome, preset to 1. A caller that does not need the outcome may pass null. Without a root
// or without installed stages both are 0.
int32_t GameManager::RunSetupStages(int32_t* result) {
  int32_t ignored = 0;
  int32_t* out = result != nullptr ? result : &ignored;
  *out = 1;
  const SetupStages* stages = GameOf(CurrentCampaign()).setup_stages;
  if (root_ == nullptr || stages == nullptr) {
    *out = 0;
    return 0;
  }
  const int32_t finished = stages->RunStage(*root_, out);
  if (finished) counters_.notifications_enabled = 1;
  return finished;
}

int32_t GameManager::GetSettings(GameSettings* out) const {
  if (out != nullptr) *out = CopySettingsOut(root_.get());
  return 1;
}

// Counts up before it answers, so a counter at 0 gives 1 first. The serial is shared:
// AllocateSequence draws the notification numbers from it too, so those may have gaps.
int32_t GameManager::NextRequestSerial() { return ++counters_.request_serial; }

int32_t GameManager::NextCauseSerial() { return ++counters_.cause_serial; }

// ---------------------------------------------------------------------------------------------------------
// The step

EventQueue* GameManager::DueQueue() const {
  if (timer_queue_ == nullptr || command_queue_ == nullptr || type_queue_ == nullptr) return nullptr;
  // The order of this list is the order of precedence: plain events, then due timers, then
  // commands. Step asks anew for each event it runs, so a plain event filed by a command runs
  // before the next command. A timer that is not due yet does not hold the commands back.
  for (EventQueue* queue : {static_cast<EventQueue*>(type_queue_.get()), static_cast<EventQueue*>(timer_queue_.get()),
                            static_cast<EventQueue*>(command_queue_.get())}) {
    if (queue->PeekDue() != nullptr) return queue;
  }
  return nullptr;
}

// Runs at most one event or message. Mind the sense of the answer: 0 means something ran and there
// may be more, 1 means there was nothing left to run.
int32_t GameManager::Step() {
  // Answering 1 here is what lets DrainQueues end on a manager without queues.
  if (pending_ == nullptr || timer_queue_ == nullptr || command_queue_ == nullptr || type_queue_ == nullptr) {
    return 1;
  }
  int32_t ran = 0;
  if (EventQueue* queue = DueQueue(); queue != nullptr) ran = queue->PopIfDue();
  // A message gets its turn only when no queue had a due event, so what one message sets off is
  // worked through before the next message is taken.
  if (ran == 0 && !pending_->Empty()) {
    // Taken out of the store before it runs, so it can post further messages while it executes. It
    // is deleted at the end of this block.
    std::unique_ptr<SidedMessage> message = pending_->TakeFirst();
    CheckResult result;
    result.SetAccepted();
    // The guard's answer is not looked at: a message that failed counts as run all the same, since
    // it has already left the store.
    RunGuarded("message", message->TypeId(), [&] { return message->Execute(&result); });
    ran = 1;
  }
  // Notices go out after each step, even one that ran nothing. The second outgoing queue is left
  // alone here; its announcements wait for CompareChecksums.
  Deliver(outgoing_queue_1_.get());
  return ran != 0 ? 0 : 1;
}

// Ends with the first step that finds nothing to run, so it also works off whatever the events and
// messages post on the way. An event that stayed due and was filed again each time would keep it
// here.
int32_t GameManager::DrainQueues() {
  while (Step() == 0) {
  }
  return 1;
}

int32_t GameManager::AdvanceTick() {
  // The clock stands still once the game is decided, yet the answer remains 1, so this is no
  // failure to the caller.
  if (IsGameDecided()) return 1;
  ++counters_.step;
  // The day changes on the tick after the one that completed it. With ticks_per_day 2 and tick 0,
  // the next two calls give ticks 1 and 2, and tick 2 completes the day; the third call sets tick
  // 0 and raises the day. A day thus spans the ticks 0, 1 and 2.
  if (counters_.day_complete != 0) {
    counters_.tick_within_day = 0;
    counters_.day_complete = 0;
    ++counters_.day;
  } else {
    ++counters_.tick_within_day;
  }
  const auto* side_1 = dynamic_cast<const Side*>(GetSide(1));
  const auto* side_2 = dynamic_cast<const Side*>(GetSide(2));
  // If either side is absent or of another class, the pace of the last tick is kept.
  if (side_1 != nullptr && side_2 != nullptr) {
    // The larger number of ticks wins, which is the slower pace: 5 and 8 give 8. The comparison is
    // unsigned, so a negative pace would count as a very large one rather than lose.
    counters_.ticks_per_day = static_cast<int32_t>(
        std::max(static_cast<uint32_t>(side_1->GetTickPace()), static_cast<uint32_t>(side_2->GetTickPace())));
  }
  // Tests for at least, not for equality, because the pace may drop in the middle of a day: at
  // tick 6 with a pace that is now 4, the day completes at once. With a pace of 0 each tick
  // completes a day.
  counters_.day_complete =
      static_cast<uint32_t>(counters_.tick_within_day) >= static_cast<uint32_t>(counters_.ticks_per_day) ? 1 : 0;
  return 1;
}

// ---------------------------------------------------------------------------------------------------------
// Checksums

#ifndef NDEBUG
namespace {

// A checked build sums the tree whole beside the kept runs every few checksums and stops at once when they
// differ: a write that did not mark its copy would otherwise show only as a lost sync much later (or when a
// loaded game, which keeps no runs, is compared with the running one). A stale run stays stale until its
// copy is written again, so a check now and then finds it as surely as one every time. The kept sum is the
// checksum's own: the whole one starts from a copy of the register it started from, so the two end alike
// exactly when the tree's bytes were the same.
int32_t AddCheckedCampaignTreeToCrc(const GameRoot& root, Crc32& crc) {
  // The copy has to be taken before the next line moves the register on; otherwise the two sums
  // would start from different values and never agree.
  Crc32 whole(crc);
  const int32_t ok = AddCampaignTreeToCrc(root, crc);
  AddCampaignTreeToCrc(root, whole, CampaignTreeSum::kWhole);
  if (crc.GetRegister() == whole.GetRegister()) return ok;
  const GameObj* stale = FindStaleCampaignRun(root);
  // Zeros and a view of -1 are printed when no stale copy was found although the sums differ.
  std::fprintf(stderr, "state checksum: a kept run is stale (copy %08x, view %d, parent %08x)\n",
               stale != nullptr ? static_cast<unsigned>(stale->GetKey().Value()) : 0u,
               stale != nullptr ? stale->GetViewIndex() : -1,
               stale != nullptr && stale->GetParent() != nullptr ? static_cast<unsigned>(stale->GetParent()->GetKey().Value()) : 0u);
  std::abort();
}

}  // namespace
#endif

namespace {

// The counters, the three queues and the tree; `checked` sums the tree whole beside its kept runs as well.
int32_t AddStateToCrc(const GameCounters& counters, const TimerQueue* timers, const CommandQueue* commands,
                      const TypeQueue* types, const GameRoot* root, Crc32& crc, [[maybe_unused]] bool checked) {
  const auto values = counters.Values();
  // Counters beyond kChecksummed are left out, so they may differ between the two sides without
  // counting as a lost sync.
  for (int32_t i = 0; i < GameCounters::kChecksummed; ++i) crc.AddUInt32(static_cast<uint32_t>(values[i]));
  // The order of the parts is fixed, since a checksum depends on the order of its input. A missing
  // queue adds nothing, while an empty one still adds its count of 0.
  if (timers != nullptr) timers->Checksum(crc);
  if (commands != nullptr) commands->Checksum(crc);
  if (types != nullptr) types->Checksum(crc);
  if (root == nullptr) return 1;
#ifndef NDEBUG
  if (checked) return AddCheckedCampaignTreeToCrc(*root, crc);
#endif
  return AddCampaignTreeToCrc(*root, crc);
}

}  // namespace

// Adds to the register the caller brings and leaves the manager as it was: the kept runs are not
// checked here, and the sum is not counted toward the next such check.
int32_t GameManager::StateChecksum(Crc32& crc) const {
  return AddStateToCrc(counters_, timer_queue_.get(), command_queue_.get(), type_queue_.get(), root_.get(), crc,
                       false);
}

uint32_t GameManager::StaticDataChecksumRegister() {
  Campaign& campaign = CurrentCampaign();
  const std::shared_ptr<ObjectTypeDb>& type_db = HeldTypeDb(campaign);
  const std::shared_ptr<GDataTables>& tables = HeldDataTables(campaign);
  // The kept register holds as long as both tables are the very objects it was summed from. The
  // null tests matter: an expired pointer locks to null, and null would otherwise equal an absent
  // table. As only the identity is compared, a change made inside a table does not cause a new
  // sum.
  const bool kept = type_db != nullptr && tables != nullptr && static_checksum_type_db_.lock() == type_db &&
                    static_checksum_tables_.lock() == tables;
  if (!kept) {
    Crc32 crc;
    AddObjectTypeDbToCrc(crc);
    AddGDataTablesToCrc(crc);
    static_checksum_register_ = crc.GetRegister();
    // Held weakly, so the manager does not keep old tables alive, and a new table at the same
    // address is not mistaken for the old one.
    static_checksum_type_db_ = type_db;
    static_checksum_tables_ = tables;
  }
  return static_checksum_register_;
}

int32_t GameManager::RecomputeChecksum() {
  const int32_t step = counters_.step;
  // Set even on a step whose sum is skipped. The record then shows the current step here, while
  // its checksum step and both sums stay those of the last step that was summed.
  own_checksum_.SetStepWord(step);
  const bool multiple = static_cast<uint32_t>(step) % kChecksumSkipPeriod == 0;
  // Skips the costly sum on each kChecksumSkipPeriod-th step, unless something calls for it: a
  // battle in progress, the step right after the battle step, or no sum made yet. With battle_step
  // 40, step 41 is summed even when it is a multiple of the period.
  if (BattleState() == 0 && multiple && step != counters_.battle_step + 1 && counters_.first_checksum_step != 0) {
    return 1;
  }
  own_checksum_.SetChecksumStep(step);
  own_checksum_.SetVersion(counters_.version);
  Crc32 state;
  // The step's own sums are the ones checked, on the same steps whatever else sums the state between them
  // (a test's sums after each day would take every fourth check off the steps and onto state that the
  // step's sum had just summed). Not the first sum of a game: a new or loaded tree keeps no runs yet, so
  // there the two sums are one.
  bool checked = false;
#ifndef NDEBUG
  checked = ++checksums_summed_ % kKeptRunCheckPeriod == 0;
#endif
  AddStateToCrc(counters_, timer_queue_.get(), command_queue_.get(), type_queue_.get(), root_.get(), state, checked);
  own_checksum_.StateChecksum().SetRegister(state.GetRegister());
  own_checksum_.StaticChecksum().SetRegister(StaticDataChecksumRegister());
  // Opens the comparison: while this is 0, CompareChecksums judges nothing, and RecomputeChecksum
  // does not skip a step.
  if (counters_.first_checksum_step == 0) counters_.first_checksum_step = step;
  return 1;
}

// Judges the two records filed by StorePeerChecksum, not the manager's own one, so both have to be
// filed for the step beforehand. It closes the step as well: the victory pass, the deliveries and
// the clearing of the number table happen even when nothing is compared.
int32_t GameManager::CompareChecksums() {
  if (counters_.first_checksum_step != 0) {
    const StateChecksumRecord& side_1 = side_checksums_[0];
    const StateChecksumRecord& side_2 = side_checksums_[1];
    // The step words must agree too, so equal sums taken at different steps still count as a lost
    // sync.
    const bool same = side_1.StateChecksum().Value() == side_2.StateChecksum().Value() &&
                      side_1.GetStepWord() == side_2.GetStepWord();
    // Written anew at each comparison, so a later match takes the flag back. The acknowledgement
    // is a counter of its own and is not touched here.
    counters_.sync_lost = same ? 0 : 1;
    const int32_t differs = side_1.StaticChecksum().Value() != side_2.StaticChecksum().Value() ? 1 : 0;
    // The first comparison alone fills the initial flag, which tells data that differed from the
    // start from data that came to differ later. From then on the initial flag keeps its value
    // until ResetSyncState.
    if (counters_.compared == 0) {
      counters_.initial_data_mismatch = differs;
    } else {
      counters_.data_mismatch = differs;
    }
    counters_.compared = 1;
  }
  // A failed victory pass still delivers: the step's notice groups complete only with their
  // announcements.
  UpdateVictoryConditions();
  Deliver(outgoing_queue_1_.get());
  // Ends the life of the shared numbers: a payload posted after this with the same cause draws a
  // new one.
  if (tick_table_ != nullptr) tick_table_->Clear();
  // Comes after the first queue, so the announcements of numbers follow the notices that carry
  // them.
  Deliver(outgoing_queue_2_.get());
  return 1;
}

const StateChecksumRecord* GameManager::SideChecksum(int32_t side) const {
  return side == 1 || side == 2 ? &side_checksums_[side - 1] : nullptr;
}

// Sides 1 and 2 go to the entries 0 and 1; any other side is refused and changes nothing.
int32_t GameManager::StorePeerChecksum(const StateChecksumRecord& record, int32_t side) {
  if (side != 1 && side != 2) return 0;
  side_checksums_[side - 1] = record;
  return 1;
}

// Takes the comparison back to the state before a first sum: with first_checksum_step at 0 the
// next RecomputeChecksum cannot skip, and CompareChecksums judges nothing until it has run. The
// records are blanked too, so sums of an earlier game are not compared with those of this one.
void GameManager::ResetSyncState() {
  counters_.sync_lost = 0;
  counters_.sync_lost_acknowledged = 0;
  counters_.initial_data_mismatch = 0;
  counters_.initial_data_mismatch_acknowledged = 0;
  counters_.data_mismatch = 0;
  counters_.data_mismatch_acknowledged = 0;
  counters_.first_checksum_step = 0;
  counters_.compared = 0;
  own_checksum_ = StateChecksumRecord();
  side_checksums_ = {};
}

// ---------------------------------------------------------------------------------------------------------
// Battles

int32_t GameManager::SelectNextBattle() {
  const int32_t selected = root_ != nullptr ? SelectNextBattleSystem(*root_) : 0;
  // Noted even when no battle was selected. RecomputeChecksum reads it to make sure that the
  // following step is summed.
  counters_.battle_step = counters_.step;
  return selected;
}

// Settles in two passes and drains the queues after each, so that ownership is judged on the state
// the events of the control pass have left, and the checksums are compared with the queues run
// dry. The ownership pass runs even when the control pass failed; the answer is 1 only if both
// succeeded.
int32_t GameManager::SettleBattle() {
  if (root_ == nullptr) return 0;
  const int32_t control = SettleBattleControl(*root_);
  DrainQueues();
  const int32_t ownership = SettleBattleOwnership(*root_);
  DrainQueues();
  CompareChecksums();
  return control != 0 && ownership != 0 ? 1 : 0;
}

int32_t GameManager::IsGameDecided() const {
  return root_ != nullptr && (root_->GetVictoryWord() & kGameDecidedBit) != 0 ? 1 : 0;
}

int32_t GameManager::BattleState() const { return root_ != nullptr ? root_->GetBattleInProgress() : 0; }

int32_t GameManager::CurrentBattleKey(ObjectKey* out) const {
  if (root_ == nullptr || out == nullptr) return 0;
  return GetBattleSystemKey(*root_, out);
}

int32_t GameManager::BattleSideStatus(int32_t side, int32_t* enemy_word55, int32_t* can_leave,
                                      int32_t* has_destination, int32_t* days) const {
  // The four results are not written in this case; CurrentBattleSideStatus sets them to 0 before
  // it calls.
  if (root_ == nullptr) return 0;
  return AssessWithdrawal(*root_, side, enemy_word55, can_leave, has_destination, days);
}

// ---------------------------------------------------------------------------------------------------------
// The orders open to a selection

int32_t GameManager::CollectObjectOrders(int32_t side, const ObjectKeyValueSet& objects,
                                         ObjectOrderTable* out) const {
  // Works in two passes: first the command codes that all the objects accept are found, then an
  // order is built for each code and asked whether it is valid and whether it is done. On a 0 from
  // either pass the table is left empty.
  if (out == nullptr) return 0;
  out->clear();
  CommandCodeMap working;
  bool first = true;
  for (const auto& [key, node] : objects.GetItems()) {
    const GameObj* object = FindObject(key);
    // One object that cannot be found fails the whole selection rather than being passed over.
    if (object == nullptr) return 0;
    // The value an object was selected with is its selection mode; only a system reads it.
    const auto* valued = dynamic_cast<const ObjectKeyValueNode*>(node.get());
    CommandCodeMap accepted;
    if (object->GetAllowedCommands(valued != nullptr ? valued->GetValue() : 0, &accepted) == 0) return 0;
    // The flag tells the first object from an intersection that has already become empty. Testing
    // `working` for emptiness instead would let a later object fill it again.
    if (first) {
      working = std::move(accepted);
      first = false;
    } else {
      // Keeps the codes this object accepts as well: {A, B, C} followed by an object with {B, C,
      // D} leaves {B, C}.
      std::erase_if(working, [&accepted](const auto& code) { return !accepted.contains(code.first); });
    }
  }

  const bool decided = IsGameDecided() != 0;
  for (const auto& [type_id, ignored] : working) {
    std::unique_ptr<MessageBase> message = CreatePlayerMessage(type_id);
    auto* order = dynamic_cast<OrderBase*>(message.get());
    if (order == nullptr) {
      out->clear();
      return 0;
    }
    // The order has to know its side and its objects before it is validated. The target is null,
    // as none has been chosen yet, so the question is whether the order is open at all.
    order->SetSide(side);
    order->CopyObjects(objects);
    order->SetTarget(ObjectKey::Null());
    // The kinds that are not sided are given in other ways than from this list.
    if (order->IsSided() == 0) continue;
    CheckResult result;
    ObjectOrderEntry entry;
    // In a decided game the orders stay listed but none is valid. Only the answer of Validate is
    // used; the reason it leaves in the result is dropped.
    entry.valid = decided ? 0 : order->Validate(&result);
    entry.done = order->IsDone();
    (*out)[type_id] = entry;
  }

  // Two entries go in beside the orders. One system alone gives 1 and 0, one object of another
  // kind gives 1 and 1, and two or more objects give 0 and 0. The first key is read only when
  // there is exactly one object, so an empty selection does not reach it.
  const bool single = objects.Size() == 1;
  const bool single_system = single && type_range::kSystems.Contains(objects.GetItems().begin()->first);
  const ObjectOrderEntry single_line{single ? 1 : 0, 0};
  const ObjectOrderEntry non_system_line{single && !single_system ? 1 : 0, 0};
  // An emplace fails when a code is already taken, so an order listed under one of these two codes
  // makes the whole answer 0.
  const bool one = out->emplace(kSingleObjectEntry, single_line).second;
  const bool two = out->emplace(kSingleNonSystemEntry, non_system_line).second;
  return one && two ? 1 : 0;
}

// ---------------------------------------------------------------------------------------------------------
// Posting

void GameManager::PostMessage(std::unique_ptr<SidedMessage> message) {
  if (pending_ != nullptr && message != nullptr) pending_->FileMessage(std::move(message));
}

void GameManager::ScheduleTimer(std::unique_ptr<EventBase> event, int32_t delay_days) {
  // Anything but a timed event is dropped and deleted on return, as is a timer when there is no
  // queue.
  auto* timed = event != nullptr ? event->AsTimed() : nullptr;
  if (timed == nullptr || timer_queue_ == nullptr) return;
  // A due day the calendar cannot hold drops the timer rather than wrap it into the past.
  const int64_t due = int64_t{delay_days} + counters_.day;
  if (due < INT32_MIN || due > INT32_MAX) return;
  // Must come before Add, because the queue takes its key once, at filing. On day 120 a delay of
  // 30 gives 150; a delay of 0 gives 120, which is due at once.
  timed->SetDueDay(static_cast<int32_t>(due));
  timer_queue_->Add(std::move(event));
}

void GameManager::PostCommand(std::unique_ptr<EventBase> event) {
  // The command queue refuses anything that is not a command, and Add deletes what is refused; the
  // caller hears of neither.
  if (command_queue_ != nullptr) command_queue_->Add(std::move(event));
}

void GameManager::PostTypeEvent(std::unique_ptr<EventBase> event) {
  if (type_queue_ != nullptr) type_queue_->Add(std::move(event));
}

// ---------------------------------------------------------------------------------------------------------
// Notification numbering and delivery

int32_t GameManager::PostNotification(std::unique_ptr<NotifPayload>& payload) {
  // Checked first so that a payload that cannot be queued draws no number and no announcement.
  if (payload == nullptr || outgoing_queue_1_ == nullptr) return 0;
  // Wherever this method answers 0, the payload is still the caller's; it is moved away only when
  // it is queued.
  auto* keyed = payload->AsKeyed();
  if (keyed == nullptr) return 0;
  // Kind 1 carries no number and gets 0, the kinds 2 to 4 draw one, and any other kind is refused.
  switch (payload->GetSequenceKind()) {
    case 1:
      keyed->SetSequenceNumber(0);
      break;
    case 2:
    case 3:
    case 4:
      if (NumberNotification(*keyed) == 0) return 0;
      break;
    default:
      return 0;
  }
  payload->ResolveKeys();
  outgoing_queue_1_->PushBack(std::move(payload));
  return 1;
}

int32_t GameManager::NumberNotification(KeyedNotifPayload& payload) {
  const int32_t kind = payload.GetSequenceKind();
  if (kind < 2 || kind > 4) return 0;
  SeedKey key;
  // These five words decide which payloads share a number. Kind 4 puts 0 in place of the code, so
  // codes 10 and 11 with the same view and cause get one number, while under kind 3 they get two.
  // Kind 2 builds the key like kind 3, but AllocateSequence does not look up a number for it.
  key.words = {uint32_t(kind), kind == 4 ? 0u : uint32_t(payload.GetCode()), uint32_t(payload.GetViewIndex()),
               uint32_t(payload.GetCauseSerial()), uint32_t(payload.GetCauseCode())};
  int32_t number = 0;
  if (AllocateSequence(key, &number) == 0) return 0;
  payload.SetSequenceNumber(number);
  return 1;
}

int32_t GameManager::AllocateSequence(const SeedKey& key, int32_t* number) {
  *number = 0;
  if (tick_table_ == nullptr) return 0;
  // Kind 2 takes a new number each time. The kinds 3 and 4 reuse the one their key drew since the
  // table was last cleared, and a reused number is not announced again.
  if (key.words[0] != 2) {
    if (const SeedKeyCountNode* found = tick_table_->Find(key); found != nullptr) {
      *number = found->GetCount();
      return 1;
    }
  }
  // The announcement is made before anything changes, so a failure leaves no number behind that a
  // later payload of the same cause would reuse unannounced.
  if (outgoing_queue_2_ == nullptr) return 0;
  std::unique_ptr<NotifPayload> announcement = CreateNotifPayload(kAnnouncementCode);
  auto* keyed = announcement != nullptr ? announcement->AsKeyed() : nullptr;
  if (keyed == nullptr) return 0;
  SeedKeyCountNode* node = tick_table_->Replace(key);
  if (node == nullptr) return 0;
  // Drawn only after the last check that can fail, so no serial is used up by a payload that is
  // then refused.
  node->SetCount(NextRequestSerial());

  const int32_t view_index = int32_t(key.words[2]);
  keyed->SetViewIndex(view_index);
  keyed->SetSequenceNumber(node->GetCount());
  // The announcement carries the cause's code but 0 as its serial.
  keyed->SetCause(0, int32_t(key.words[4]));
  keyed->SetObjectKey(
      ObjectKey::Make(type_code::kSide, view_index == 1 ? kSideOneInstance : kSideTwoInstance));
  announcement->ResolveKeys();
  // Waits here until CompareChecksums delivers it; Step empties the first queue only.
  outgoing_queue_2_->PushBack(std::move(announcement));
  *number = node->GetCount();
  return 1;
}

// Each payload leaves the queue before it is handed on, so one that is added to this queue during
// a delivery still goes out in the same loop.
void GameManager::Deliver(NotificationQueue* queue) {
  if (queue == nullptr) return;
  while (std::unique_ptr<NotifPayload> payload = queue->PopFront()) DeliverNotification(std::move(payload));
}

// ---------------------------------------------------------------------------------------------------------
// The saved form

int32_t GameManager::Save(io::ostream& out) const {
  // Asked before the first byte is written, so a manager with a part missing leaves the stream as
  // it was.
  if (pending_ == nullptr || timer_queue_ == nullptr || command_queue_ == nullptr || type_queue_ == nullptr ||
      outgoing_queue_1_ == nullptr || outgoing_queue_2_ == nullptr || tick_table_ == nullptr || root_ == nullptr) {
    return 0;
  }
  // LoadHead looks for a marker at each of these places. The markers and parts must be written in
  // the order in which they are read there.
  WritePositionMarker(out);
  if (WriteCount(out, legacy_.texts.size()) == 0) return 0;
  WriteInt32(out, legacy_.text_word);
  for (const std::string& text : legacy_.texts) {
    if (WriteString(out, text) == 0) return 0;
  }
  for (int32_t value : counters_.Values()) WriteInt32(out, value);
  own_checksum_.Write(out);
  for (const StateChecksumRecord& record : side_checksums_) record.Write(out);
  WritePositionMarker(out);
  if (pending_->SaveMessages(out) == 0) return 0;
  // Saved in the order timers, commands, plain events. This differs from the order in which
  // DueQueue asks them, and LoadHead relies on it.
  for (const EventQueue* queue : {static_cast<const EventQueue*>(timer_queue_.get()),
                                  static_cast<const EventQueue*>(command_queue_.get()),
                                  static_cast<const EventQueue*>(type_queue_.get())}) {
    WritePositionMarker(out);
    if (queue->Save(out) == 0) return 0;
  }
  for (const NotificationQueue* queue : {outgoing_queue_1_.get(), outgoing_queue_2_.get()}) {
    WritePositionMarker(out);
    if (queue->Save(out) == 0) return 0;
  }
  WritePositionMarker(out);
  if (tick_table_->Save(out) == 0) return 0;
  WritePositionMarker(out);
  if (SaveCampaignTree(*root_, out) == 0) return 0;
  // The flag LoadTail reads first: a nonzero value says that no legacy text tables follow.
  WriteInt32(out, 1);
  for (int32_t value : legacy_.ints) WriteInt32(out, value);
  for (const auto& record : legacy_.records) {
    for (int32_t value : record) WriteInt32(out, value);
  }
  // The single integers are written without a check, so a failure among them shows here.
  return io::IsStreamGood(out);
}

int32_t GameManager::LoadHead(io::istream& in, std::string* why) {
  if (!ReadPositionMarker(in)) return Fail(why, "the saved game manager is damaged at its start");
  int32_t count = 0;
  ReadInt32(in, count);
  ReadInt32(in, legacy_.text_word);
  if (!io::IsStreamGood(in)) return Fail(why, "the saved game manager is truncated");
  // The count is limited before the vector is sized, so a damaged one cannot ask for a huge
  // allocation.
  if (count < 0 || count > LegacyBlocks::kMaxTexts) {
    in.setstate(io::ios::failbit);
    return Fail(why, "the saved game manager holds too many legacy texts");
  }
  legacy_.texts.assign(static_cast<size_t>(count), std::string());
  for (std::string& text : legacy_.texts) {
    if (!ReadString(in, text)) return Fail(why, "the saved game manager is truncated");
  }
  // Read into a local copy, which replaces the manager's counters only after the stream and the
  // range have been checked.
  GameCounters counters;
  for (int32_t* field : counters.Fields()) ReadInt32(in, field);
  own_checksum_.Read(in);
  for (StateChecksumRecord& record : side_checksums_) record.Read(in);
  if (!io::IsStreamGood(in)) return Fail(why, "the saved game manager's counters are truncated");
  if (!counters.InPlayableRange()) {
    in.setstate(io::ios::failbit);
    return Fail(why, "the saved game manager's counters lie outside the range a game reaches");
  }
  counters_ = counters;
  if (!ReadPositionMarker(in)) return Fail(why, "the saved pending messages are damaged");
  std::string pending_why;
  if (!pending_->LoadMessages(in, &pending_why)) {
    const std::string text = "the saved pending messages are damaged" + (pending_why.empty() ? "" : ": " + pending_why);
    return Fail(why, text.c_str());
  }
  // Each queue files its events anew while loading, and with that takes their keys again. A
  // queue's own reason is preferred to the general text.
  for (EventQueue* queue : {static_cast<EventQueue*>(timer_queue_.get()), static_cast<EventQueue*>(command_queue_.get()),
                            static_cast<EventQueue*>(type_queue_.get())}) {
    std::string queue_why;
    if (!ReadPositionMarker(in) || !queue->Load(in, &queue_why)) {
      return Fail(why, queue_why.empty() ? "a saved event queue is damaged" : queue_why.c_str());
    }
  }
  // A timer long overdue would fire again and again in the next step until it caught up with the day.
  const EventBase* head = timer_queue_->First();
  const TimedEvent* first = head != nullptr ? head->AsTimed() : nullptr;
  if (first != nullptr && first->GetDueDay() < counters_.day - GameCounters::kMaxTimerLagDays) {
    in.setstate(io::ios::failbit);
    return Fail(why, "a saved timer was due long before the saved day");
  }
  for (NotificationQueue* queue : {outgoing_queue_1_.get(), outgoing_queue_2_.get()}) {
    if (!ReadPositionMarker(in) || !queue->Load(in)) return Fail(why, "a saved notification queue is damaged");
  }
  if (!ReadPositionMarker(in) || !tick_table_->Load(in)) return Fail(why, "the saved tick table is damaged");
  // The last marker of the head; Load goes on with the object tree from exactly this place.
  if (!ReadPositionMarker(in)) return Fail(why, "the saved game manager is damaged before its object tree");
  return 1;
}

// Reads what follows the tree, in two forms. A flag of 0 marks the older one, where six text
// tables and a marker come before the legacy blocks; they are skipped, and from there both forms
// are read alike.
int32_t GameManager::LoadTail(io::istream& in) {
  int32_t flag = 0;
  ReadInt32(in, flag);
  if (!io::IsStreamGood(in)) return 0;
  if (flag == 0) {
    for (int32_t i = 0; i < kLegacyTextTableCount; ++i) {
      if (!SkipLegacyTextTable(in)) return 0;
    }
    if (!ReadPositionMarker(in)) return 0;
  }
  // Read into a copy so that a short read leaves the held blocks alone. The texts were already
  // read by LoadHead and have to be carried over, or the assignment below would lose them.
  LegacyBlocks read;
  read.texts = legacy_.texts;
  read.text_word = legacy_.text_word;
  for (int32_t& value : read.ints) ReadInt32(in, value);
  for (auto& record : read.records) {
    for (int32_t& value : record) ReadInt32(in, value);
  }
  if (!io::IsStreamGood(in)) return 0;
  legacy_ = read;
  return 1;
}

// Reads everything into a fresh manager and exchanges the members only once the whole stream has
// been accepted. On failure the running game goes on unchanged, and `failure`, if given, holds the
// reason.
int32_t GameManager::Load(io::istream& in, std::string* failure,
                          const std::function<int32_t(io::istream&)>& read_after) {
  std::string why;
  auto fresh = std::make_unique<GameManager>();
  int32_t ok = fresh->GetStatus() != 0 ? 1 : Fail(&why, "the game manager could not be created");
  ok = ok && fresh->LoadHead(in, &why);
  std::unique_ptr<GameRoot> root;
  if (ok) {
    std::string tree_why;
    // The tree's loader is handed the reading of what follows it, first LoadTail and then the
    // caller's own part. A failure in either therefore fails the load before anything is
    // exchanged.
    ok = LoadCampaignTree(in, &root, &tree_why, [&fresh, &read_after](io::istream& rest) {
      if (fresh->LoadTail(rest) == 0) return 0;
      return read_after ? read_after(rest) : 1;
    });
    if (!ok) Fail(&why, tree_why.empty() ? "the saved game is damaged after its object tree" : tree_why.c_str());
  }
  if (ok) {
    // The root has to be in the fresh manager before the exchange, which moves it over with the
    // queues whose events name its objects.
    fresh->root_ = std::move(root);
    // The game that ran before goes with the fresh manager's old members.
    SwapWith(*fresh);
    // The loaded tree keeps no runs: the checked sums count from here, as for a new game.
    checksums_summed_ = 0;
    // No comparison until this computer has a checksum of the loaded game.
    ResetSyncState();
  } else if (failure != nullptr) {
    *failure = why;
  }
  return ok;
}

// A new member that belongs to the game has to be added here, or a loaded game would run on with
// the old game's value. The count of checked sums is left out, as Load sets it to 0 itself.
void GameManager::SwapWith(GameManager& other) {
  std::swap(counters_, other.counters_);
  std::swap(own_checksum_, other.own_checksum_);
  std::swap(side_checksums_, other.side_checksums_);
  std::swap(pending_, other.pending_);
  std::swap(timer_queue_, other.timer_queue_);
  std::swap(command_queue_, other.command_queue_);
  std::swap(type_queue_, other.type_queue_);
  std::swap(outgoing_queue_1_, other.outgoing_queue_1_);
  std::swap(outgoing_queue_2_, other.outgoing_queue_2_);
  std::swap(tick_table_, other.tick_table_);
  std::swap(root_, other.root_);
  std::swap(legacy_, other.legacy_);
  std::swap(static_checksum_type_db_, other.static_checksum_type_db_);
  std::swap(static_checksum_tables_, other.static_checksum_tables_);
  std::swap(static_checksum_register_, other.static_checksum_register_);
}

// ---------------------------------------------------------------------------------------------------------
// The running game

GameManager* CurrentGameManager() { return GameOf(CurrentCampaign()).GetGameManager(); }

// The flag `true` hands the ownership to the campaign; the returned pointer is only borrowed.
GameManager* InstallGameManager(Campaign& campaign, std::unique_ptr<GameManager> manager) {
  GameManager* raw = manager.release();
  GameOf(campaign).SetGameManager(raw, true);
  return raw;
}

// Gives back only a manager the campaign owned. One that was merely lent through
// SetCurrentGameManager answers null, so that it is not deleted by two owners.
std::unique_ptr<GameManager> TakeGameManager(Campaign& campaign) {
  bool owned = false;
  GameManager* manager = GameOf(campaign).ReleaseGameManager(&owned);
  return owned ? std::unique_ptr<GameManager>(manager) : nullptr;
}

void SetCurrentGameManager(GameManager* manager) { GameOf(CurrentCampaign()).SetGameManager(manager, false); }

int32_t CurrentGameTick() {
  const GameManager* manager = CurrentGameManager();
  return manager != nullptr ? manager->Counters().step : 0;
}

int32_t CurrentGameDay() {
  const GameManager* manager = CurrentGameManager();
  return manager != nullptr ? manager->Counters().day : 0;
}

int32_t CopyCurrentGameSettings(GameSettings* out) {
  const GameManager* manager = CurrentGameManager();
  if (manager != nullptr) return manager->GetSettings(out);
  if (out != nullptr) *out = GameSettings();
  return 1;
}

int32_t CurrentBattleSideStatus(int32_t side, int32_t* enemy_word55, int32_t* can_leave, int32_t* has_destination,
                                int32_t* days) {
  // All four results are required. They are set to 0 first, so a caller without a running game
  // reads zeros together with the answer 1.
  for (int32_t* out : {enemy_word55, can_leave, has_destination, days}) {
    if (out == nullptr) return 0;
    *out = 0;
  }
  const GameManager* manager = CurrentGameManager();
  if (manager == nullptr) return 1;
  // A side other than 1 or 2 is passed on as 0.
  return manager->BattleSideStatus(side == 1 || side == 2 ? side : 0, enemy_word55, can_leave, has_destination,
                                   days);
}

void CopyOwnStateChecksum(StateChecksumRecord* out) {
  const GameManager* manager = CurrentGameManager();
  if (manager != nullptr && out != nullptr) *out = manager->OwnChecksum();
}

// Without a game the record is dropped and the answer is 1, so only a wrong side counts as a
// failure.
int32_t StorePeerStateChecksum(const StateChecksumRecord& record, int32_t side) {
  GameManager* manager = CurrentGameManager();
  return manager != nullptr ? manager->StorePeerChecksum(record, side) : 1;
}

int32_t CollectObjectOrders(int32_t side, const ObjectKeyValueSet& objects, ObjectOrderTable* out) {
  const GameManager* manager = CurrentGameManager();
  if (manager != nullptr) return manager->CollectObjectOrders(side, objects, out);
  if (out != nullptr) out->clear();
  return 0;
}

int32_t PostMessageToGame(std::unique_ptr<SidedMessage> message) {
  if (GameManager* manager = CurrentGameManager(); manager != nullptr) manager->PostMessage(std::move(message));
  return 1;
}

namespace {

// Takes the counter as a pointer to member, so the flags below share one null test and read 0
// without a game.
int32_t ReadCounter(int32_t GameCounters::*field) {
  const GameManager* manager = CurrentGameManager();
  return manager != nullptr ? manager->Counters().*field : 0;
}

void WriteCounter(int32_t GameCounters::*field, int32_t value) {
  if (GameManager* manager = CurrentGameManager(); manager != nullptr) manager->MutableCounters().*field = value;
}

}  // namespace

int32_t SyncLostFlag() { return ReadCounter(&GameCounters::sync_lost); }
int32_t SyncLostAcknowledged() { return ReadCounter(&GameCounters::sync_lost_acknowledged); }
// Stores the caller's value beside the flag and leaves the flag alone, so a lost sync can be known
// and acknowledged at once.
void AcknowledgeSyncLost(int32_t value) { WriteCounter(&GameCounters::sync_lost_acknowledged, value); }
int32_t InitialDataMismatchFlag() { return ReadCounter(&GameCounters::initial_data_mismatch); }
int32_t InitialDataMismatchAcknowledged() { return ReadCounter(&GameCounters::initial_data_mismatch_acknowledged); }
void AcknowledgeInitialDataMismatch(int32_t value) {
  WriteCounter(&GameCounters::initial_data_mismatch_acknowledged, value);
}
int32_t DataMismatchFlag() { return ReadCounter(&GameCounters::data_mismatch); }
int32_t DataMismatchAcknowledged() { return ReadCounter(&GameCounters::data_mismatch_acknowledged); }
void AcknowledgeDataMismatch(int32_t value) { WriteCounter(&GameCounters::data_mismatch_acknowledged, value); }

// ---------------------------------------------------------------------------------------------------------
// The game loop's services

int32_t GameManagerServices::NotificationsEnabled() { return ReadCounter(&GameCounters::notifications_enabled); }

// A payload the manager refuses is freed here when the argument goes out of scope.
int32_t GameManagerServices::PostNotification(std::unique_ptr<NotifPayload> payload) {
  GameManager* manager = CurrentGameManager();
  // Without a game the payload is dropped, yet the answer is 1, as for a posted one.
  if (manager == nullptr) return 1;
  return manager->PostNotification(payload);
}

int32_t GameManagerServices::NextCauseSerial() {
  GameManager* manager = CurrentGameManager();
  return manager != nullptr ? manager->NextCauseSerial() : 0;
}

int32_t GameManagerServices::NextRequestSerial() {
  GameManager* manager = CurrentGameManager();
  return manager != nullptr ? manager->NextRequestSerial() : 0;
}

int32_t GameManagerServices::GetStepCount() { return CurrentGameTick(); }

int32_t GameManagerServices::GetGameDay() { return CurrentGameDay(); }

void GameManagerServices::ScheduleTimerEvent(std::unique_ptr<EventBase> event, int32_t delay_days) {
  if (GameManager* manager = CurrentGameManager(); manager != nullptr) {
    manager->ScheduleTimer(std::move(event), delay_days);
  }
}

void GameManagerServices::PostCommandEvent(std::unique_ptr<EventBase> event) {
  if (GameManager* manager = CurrentGameManager(); manager != nullptr) manager->PostCommand(std::move(event));
}

void GameManagerServices::PostTypeQueueEvent(std::unique_ptr<EventBase> event) {
  if (GameManager* manager = CurrentGameManager(); manager != nullptr) manager->PostTypeEvent(std::move(event));
}

void GameManagerServices::DeliverNotification(std::unique_ptr<NotifPayload> payload) {
  // Without a session the payload is freed on return and nobody is told.
  if (session_ != nullptr) session_->DeliverNotification(std::move(payload));
}

void GameManagerServices::SessionSendReadyForDelete(int32_t view_index, ObjectKey key) {
  if (session_ != nullptr) session_->SendReadyForDelete(view_index, key);
}

}  // namespace qor
