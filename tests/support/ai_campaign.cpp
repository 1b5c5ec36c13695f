// Two computers playing one campaign of two classic AI sides in lockstep.
#include "support/ai_campaign.h"

#include <algorithm>
#include <map>
#include <utility>

#include "ai/ai_kinds.h"
#include "core/base/campaign.h"
#include "core/base/crc32.h"
#include "core/objects/game_obj.h"
#include "core/objects/game_root.h"
#include "core/objects/master_walk.h"
#include "core/objects/typed_lookup.h"
#include "sim/game_manager.h"
#include "sim/game_session.h"
#include "sim/game_step_driver.h"
#include "support/crc_writer.h"
#include "support/synthetic_campaign.h"

namespace qor::test {

namespace {

// More battles than this in one step means the selection never runs dry.
constexpr int32_t kMaxBattlesInAStep = 1000;

// The computers play side 1 and side 2: the AI's own side is the computer's number plus one.
std::unique_ptr<TestShell> ShellOf(int32_t computer, int32_t kind, LoopbackPipe& pipe) {
  auto shell = std::make_unique<AiPeerShell>(computer + 1, kind);
  shell->link_end = {&pipe, computer};
  shell->game_mode = 2;
  return shell;
}

}  // namespace

// Loads the invented data once for each system count and hands every later caller the same object.
// A failed load is kept as well, so asking again repeats its pointer and reason without a second
// try.
std::shared_ptr<const StaticData> AiCampaignStaticData(int32_t system_count, std::string* failure) {
  struct Loaded {
    std::shared_ptr<const StaticData> data;
    std::string why;
  };
  static std::map<int32_t, Loaded> loaded;
  auto at = loaded.find(system_count);
  if (at == loaded.end()) {
    Loaded made;
    made.data = LoadSyntheticStaticData(install::AiCampaignData(system_count), &made.why);
    at = loaded.emplace(system_count, std::move(made)).first;
  }
  if (failure != nullptr) *failure = at->second.why;
  return at->second.data;
}

AiSidesShell::AiSidesShell(int32_t side1_kind, int32_t side2_kind) {
  side1_ai = side1_kind;
  side2_ai = side2_kind;
}

// Each computer runs just its own side's AI and takes the other side as remote: with own_side 2
// and own_kind 4, side1_ai is kRemoteKind and side2_ai is 4.
AiPeerShell::AiPeerShell(int32_t own_side, int32_t own_kind) {
  side1_ai = own_side == 1 ? own_kind : PlayerController::kRemoteKind;
  side2_ai = own_side == 2 ? own_kind : PlayerController::kRemoteKind;
}

std::unique_ptr<PlayerController> AiSidesShell::CreateController(int32_t kind, int32_t side) {
  std::unique_ptr<PlayerController> ai = CreateAiPlayer(kind, side);
  if (ai == nullptr) return TestShell::CreateController(kind, side);
  // The caller owns the player; `made` keeps a bare pointer that is good only while that
  // controller lives.
  made.push_back(ai.get());
  return ai;
}

AiPeerPair::AiPeerPair(const std::shared_ptr<const StaticData>& data, int32_t side1_kind, int32_t side2_kind) {
  const int32_t kinds[2] = {side1_kind, side2_kind};
  for (int32_t computer = 0; computer < 2; ++computer) {
    // Both games share the static data and the one pipe, whose two ends ShellOf gives out by
    // computer number.
    computers_[computer] = std::make_unique<DriverGame>(data, ShellOf(computer, kinds[computer], pipe_));
  }
}

int32_t AiPeerPair::NewGame(const GameSettings& settings) {
  // The local game kind with no local human: both players come from the shell's configured kinds.
  for (auto& computer : computers_) {
    if (computer->NewGame(kLocalGameKind, 0, settings) != 1) return 0;
  }
  // Both games must exist before the traffic can settle, since each computer has to be cycled to
  // take in what the other sent.
  return SettleTraffic();
}

namespace {

// The travel kind carries characters from place to place; it is no mission a side plans.
constexpr uint32_t kTravelMission = 0x41;

// The side (1 or 2) a master object of a playing side belongs to; 0 for any other.
int32_t PlayingSide(const GameObj* object) {
  const int32_t side = object->GetControlKind();
  return side == 1 || side == 2 ? side : 0;
}

}  // namespace

namespace {

// The position of a range here is also its index in `known_` and in the `counts` of NoteDay, so a
// change of order has to be made there too.
constexpr std::array<TypeCodeRange, 2> kDeedRanges{type_range::kCapitalShips, type_range::kRegiments};

// Adds the range's masters whose keys `known` lacks to it, calling `fresh` for each of them.
template <class Fresh>
void NoteNewKeys(TypeCodeRange range, std::vector<uint32_t>& known, Fresh fresh) {
  // New keys are gathered apart because `keys` and `count` describe `known` as it stood before the
  // walk; growing it meanwhile could move its storage. With known {10, 30} and masters 10, 20, 30,
  // only 20 lands here and `known` ends as {10, 20, 30}.
  std::vector<uint32_t> added;
  // The walk is in key order, as the list is: each key's place lies past the last one's, so one pass
  // over both finds them all (a key out of order would only start the search over).
  const uint32_t* const keys = known.data();
  const size_t count = known.size();
  size_t at = 0;
  ForEachMasterInTypeRange(range, [&](GameObj& object) {
    const uint32_t key = object.GetKey().Value();
    if (at > 0 && keys[at - 1] >= key) at = 0;
    while (at < count && keys[at] < key) ++at;
    if (at < count && keys[at] == key) {
      ++at;
      return;
    }
    added.push_back(key);
    fresh(object);
  });
  if (added.empty()) return;
  // std::merge needs both lists sorted, and the next call's search relies on the merged order.
  // Keys whose objects have gone stay in the list, so they are not counted as new again.
  std::sort(added.begin(), added.end());
  std::vector<uint32_t> merged(known.size() + added.size());
  std::merge(known.begin(), known.end(), added.begin(), added.end(), merged.begin());
  known.swap(merged);
}

}  // namespace

// Takes what exists now as the baseline: the empty callback files the keys without counting them,
// so the first NoteDay counts only what came later. The tallies are not reset here.
void CampaignDeeds::Start() {
  for (size_t at = 0; at < kDeedRanges.size(); ++at) {
    known_[at].clear();
    NoteNewKeys(kDeedRanges[at], known_[at], [](const GameObj&) {});
  }
  last_holder_.clear();
  NoteHolders(false);
}

void CampaignDeeds::NoteHolders(bool count) {
  ForEachMasterInTypeRange(type_range::kSystems, [&](GameObj& system) {
    const int32_t side = system.GetDestroyed() ? 0 : PlayingSide(&system);
    // A destroyed system or one of neither side keeps its last holder. Side 1, then nobody, then
    // side 2 counts as one taking by side 2; side 1, then nobody, then side 1 again counts as
    // none.
    if (side == 0) return;
    int32_t& last = last_holder_[system.GetKey().Value()];
    // A system seen held for the first time has 0 as its last holder, so winning one that no side
    // held before is not a taking.
    if (count && last != 0 && last != side) ++systems_taken[size_t(side - 1)];
    last = side;
  });
}

// Compares the campaign with the previous call, so it sees only what stands at that moment: a ship
// built and lost between two calls goes uncounted, and a system that changed hands twice shows
// just its final holder.
void CampaignDeeds::NoteDay() {
  std::array<int32_t, 2>* const counts[2] = {&capital_ships_built, &regiments_trained};
  for (size_t at = 0; at < kDeedRanges.size(); ++at) {
    NoteNewKeys(kDeedRanges[at], known_[at], [&](const GameObj& object) {
      if (const int32_t side = PlayingSide(&object); side != 0) ++(*counts[at])[size_t(side - 1)];
    });
  }
  ForEachMasterInTypeRange(type_range::kMissions, [this](GameObj& mission) {
    const int32_t side = PlayingSide(&mission);
    if (side != 0 && mission.GetTypeCode() != kTravelMission) {
      mission_kinds[size_t(side - 1)].insert(mission.GetTypeCode());
    }
  });
  NoteHolders(true);
}

// Settles battles one after another until none is selected, the key is null or the limit is
// reached, then resumes the driver, even if there was nothing to settle. Without a manager or a
// session it returns 0 and does not resume.
int32_t SettlePendingBattles(DriverGame& game) {
  CampaignScope scope(game.campaign());
  GameManager* manager = game.driver().GetGameManager();
  GameSession* session = game.driver().GetSession();
  if (manager == nullptr || session == nullptr) return 0;
  int32_t settled = 0;
  for (int32_t i = 0; i < kMaxBattlesInAStep; ++i) {
    ObjectKey key;
    if (manager->SelectNextBattle() == 0 || manager->CurrentBattleKey(&key) == 0 || key == ObjectKey::Null()) break;
    // Read before the battle is settled, so that the choice and the done message carry the same
    // step number.
    const int32_t tick = manager->Counters().step;
    session->AskBattleChoice(tick, key, 0);
    manager->SettleBattle();
    session->AskBattleDone(tick, key, 0);
    ++settled;
  }
  game.driver().Resume();
  return settled;
}

// A step is over when the driver has left the tick gate and come back to it. Calls that find it
// still at the gate before it has left do not count, and 0 means kMaxCalls ran out first.
int32_t RunStepSettlingBattles(DriverGame& game, int32_t* battles) {
  bool left = false;
  for (int32_t call = 0; call < DriverGame::kMaxCalls; ++call) {
    GameStepDriver& driver = game.driver();
    const int32_t pending = driver.CycleStep(nullptr);
    if (driver.GetCycleState() != GameStepDriver::kTickGate) {
      left = true;
    } else if (left) {
      const int32_t settled = pending != 0 ? SettlePendingBattles(game) : 0;
      if (battles != nullptr) *battles += settled;
      return 1;
    }
  }
  return 0;
}

void AiPeerPair::SettleBattles(int32_t computer) { battles_[computer] += SettlePendingBattles(*computers_[computer]); }

// Cycles the two computers in turn, as each may be waiting for the other's messages, until both
// have left the tick gate and returned. The result is 1 only if the remaining traffic settles as
// well.
int32_t AiPeerPair::RunStep() {
  bool left[2] = {false, false};
  bool done[2] = {false, false};
  for (int32_t call = 0; call < kMaxCalls; ++call) {
    for (int32_t i = 0; i < 2; ++i) {
      GameStepDriver& driver = computers_[i]->driver();
      const int32_t battles = driver.CycleStep(nullptr);
      // A computer that has finished its step keeps polling, its gate shut, for the other's sake.
      if (done[i]) continue;
      if (driver.GetCycleState() != GameStepDriver::kTickGate) {
        left[i] = true;
      } else if (left[i]) {
        done[i] = true;
        // Shuts this computer's gate so that its further polling cannot begin another step;
        // SettleTraffic opens both gates again at the end.
        computers_[i]->shell().timer_due = 0;
        if (battles != 0) SettleBattles(i);
      }
    }
    if (done[0] && done[1]) return SettleTraffic();
  }
  return 0;
}

// Stops at a new day, a decided game or the step limit. A result of 1 therefore says that no step
// failed, not that the day changed; a game already decided runs no step at all.
int32_t AiPeerPair::RunDay() {
  const int32_t day = Day();
  for (int32_t step = 0; step < kMaxCalls && Day() == day && Decided() == 0; ++step) {
    if (RunStep() != 1) return 0;
  }
  return 1;
}

// Cycles both computers with their gates shut, so messages move but no step starts. Both need a
// session by now. The gates are opened again even when the traffic did not settle.
int32_t AiPeerPair::SettleTraffic() {
  for (auto& computer : computers_) computer->shell().timer_due = 0;
  int32_t settled = 0;
  for (int32_t call = 0; call < kMaxCalls && settled == 0; ++call) {
    for (auto& computer : computers_) computer->driver().CycleStep(nullptr);
    settled = pipe_.frames[0].empty() && pipe_.frames[1].empty() ? 1 : 0;
    for (auto& computer : computers_) {
      // An empty pipe is not enough: a message may have left it and still be held by a session.
      if (computer->driver().GetSession()->HeldMessageCount() != 0) settled = 0;
    }
  }
  for (auto& computer : computers_) computer->shell().timer_due = 1;
  return settled;
}

std::array<std::vector<uint8_t>, 2> AiPeerPair::Save() {
  return {computers_[0]->Save(), computers_[1]->Save()};
}

// Takes the saves in the order Save gives them. If the second fails, the first computer has
// already been loaded.
int32_t AiPeerPair::Load(const std::array<std::vector<uint8_t>, 2>& bytes) {
  for (int32_t i = 0; i < 2; ++i) {
    if (computers_[i]->Load(bytes[i]) != 1) return 0;
  }
  return 1;
}

// Computer 0 speaks for both, since RunStep brings them through each step together.
int32_t AiPeerPair::Day() const {
  const GameManager* manager = computers_[0]->driver().GetGameManager();
  return manager != nullptr ? manager->Counters().day : 0;
}

int32_t AiPeerPair::Decided() const {
  const GameManager* manager = computers_[0]->driver().GetGameManager();
  return manager != nullptr ? manager->IsGameDecided() : 0;
}

// Asks both computers, as either one may be the one that noticed the loss.
int32_t AiPeerPair::SyncLost() const {
  for (const auto& computer : computers_) {
    const GameManager* manager = computer->driver().GetGameManager();
    if (manager != nullptr && manager->Counters().sync_lost != 0) return 1;
  }
  return 0;
}

AiPlayer* AiPeerPair::Ai(int32_t computer) const {
  GameSession* session = computers_[computer]->driver().GetSession();
  return session != nullptr ? dynamic_cast<AiPlayer*>(session->GetController(computer + 1)) : nullptr;
}

CampaignDigest AiPeerPair::Digest(int32_t computer) { return Digest(computer, StateChecksum(computer)); }

// Without a game root only the checksum and the day are filled in. A part whose save fails keeps
// its default value, so two digests can agree on a part that neither wrote.
CampaignDigest AiPeerPair::Digest(int32_t computer, uint32_t state_checksum) {
  CampaignDigest digest;
  DriverGame& game = *computers_[computer];
  digest.state_checksum = state_checksum;
  CampaignScope scope(game.campaign());
  digest.day = Day();
  const GameRoot* root = game.root();
  if (root == nullptr) return digest;
  digest.victory_word = root->GetVictoryWord();
  CrcWriter tree;
  if (SaveCampaignTree(*root, tree.Stream()) == 1) {
    digest.tree_bytes = static_cast<size_t>(tree.Length());
    digest.tree_stream_crc = tree.Value();
  }
  // The same tree is summed a second way, straight into a Crc32 and not through the save stream,
  // and kept as a separate value.
  Crc32 crc;
  if (AddCampaignTreeToCrc(*root, crc) == 1) digest.tree_crc = crc.Value();
  if (const AiPlayer* ai = Ai(computer)) {
    CrcWriter player;
    if (ai->Save(player.Stream()) == 1) digest.ai_crc = player.Value();
  }
  return digest;
}

}  // namespace qor::test
