// LAN checkpoints: F8 on either computer, the queue while a step or battle runs, the host's leave, the copy
// on the guest's computer, and the automatic checkpoints that count only time both players could play.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/base/campaign.h"
#include "flow/battle_flow.h"
#include "lan_campaign_fixture.h"
#include "net/checkpoint_file.h"
#include "net/lan_checkpoints.h"
#include "net/lan_game.h"
#include "net/lan_game_identity.h"
#include "sim/game_manager.h"
#include "sim/game_step_driver.h"
#include "support/flow_game.h"

namespace qor::net {
namespace {

using test::LanCampaignPair;
using test::LanComputer;

// The test clock, the notice times and the autosave counter are all in nanoseconds, so 2 * kSecond
// is the checkpoint retry time and 300 * kSecond the five-minute autosave interval.
constexpr int64_t kSecond = 1000000000;

// Lists the folder afresh on each call, from whatever saveFolder holds at that moment. A test that
// redirects saveFolder therefore changes what this and CountOf see, and a list kept across a save
// is out of date.
std::vector<CheckpointListEntry> FilesOf(LanComputer& computer) { return ListCheckpointFiles(computer.state().saveFolder); }

size_t CountOf(LanComputer& computer, uint8_t automatic) {
  size_t count = 0;
  for (const CheckpointListEntry& entry : FilesOf(computer)) count += entry.automatic == automatic ? 1 : 0;
  return count;
}

// Both computers live in this one process with a campaign each, so the helpers here enter the
// computer's own CampaignScope before they touch its driver, flow or game.
int32_t DayOf(LanComputer& computer) {
  CampaignScope scope(computer.app->campaign());
  return computer.app->driver()->GetGameManager()->Counters().day;
}

// Steps the computer's flow until its driver stands between two steps.
void StepToBoundary(LanComputer& computer) {
  CampaignScope scope(computer.app->campaign());
  // Only this computer's flow is stepped; the other computer gets no frame. The limit of 1000
  // turns a step that never ends into a failed assertion instead of a hang.
  for (int i = 0; i < 1000 && computer.app->LanStepInProgress(); ++i) computer.app->flow->Step(nullptr);
  ASSERT_FALSE(computer.app->LanStepInProgress());
}

// The opposite of StepToBoundary: stops as soon as the driver is inside a step, the state in which
// an F8 request has to wait but a host that leaves still saves.
void StepIntoAStep(LanComputer& computer) {
  CampaignScope scope(computer.app->campaign());
  for (int i = 0; i < 1000 && !computer.app->LanStepInProgress(); ++i) computer.app->flow->Step(nullptr);
  ASSERT_TRUE(computer.app->LanStepInProgress());
}

// Presses F8 in effect. True means that the request was accepted, not that a file exists: during a
// battle it returns true and only queues, and on a guest it returns true once the host has been
// asked.
bool SaveNow(LanComputer& computer, bool automatic = false) {
  CampaignScope scope(computer.app->campaign());
  return computer.game->SaveCheckpointNow(*computer.app, automatic);
}

// The save made on leaving either happens inside this call or not at all; it is never queued. It
// returns false for a guest and for a host in a battle.
bool SaveOnLeave(LanComputer& computer) {
  CampaignScope scope(computer.app->campaign());
  return computer.game->SaveCheckpointOnLeave(*computer.app);
}

// A bad file is reported with its path and the reader's error but does not stop the test; the
// caller then compares fields of the invalid record, which gives further failures.
CheckpointRecord Read(const std::string& path) {
  CheckpointRecord record;
  std::string error;
  ReadCheckpointFile(path, record, &error);
  EXPECT_TRUE(record.valid) << path << ": " << error;
  return record;
}

// A folder no checkpoint can be written to: it would lie under a plain file.
std::string UnwritableFolder(test::GameDataInstall& install) {
  // The temporary stream is destroyed at the end of the statement, so the file is on disk before
  // the path is used. A path below a plain file cannot become a folder whatever rights the user
  // has, which makes the failure certain where a read-only folder would not be.
  std::ofstream(install.dir.path() / "plain-file") << "x";
  return (install.dir.path() / "plain-file" / "saves").string();
}

// One second of the clock, and frames until both computers have heard from each other in it (each sends
// its keepalive once a second), so the link stays usable however the sockets are scheduled.
bool PlaySecond(LanCampaignPair& pair) {
  // The clock has to move first. It then stands still while frames run, so lastReceive can equal
  // Now() only if something arrived after the move.
  pair.clock.Advance(kSecond);
  return pair.Until([&] {
    return pair.host.state().lastReceive == pair.clock.Now() && pair.guest.state().lastReceive == pair.clock.Now();
  });
}

// A running campaign whose start checkpoint has been written, the clock past its first retry time.
bool StartPastFirstCheckpoint(LanCampaignPair& pair) {
  // The clock must move because the start only requests its automatic checkpoint. The wait is for
  // the host's file and the cleared request; the guest's copy may still be on its way, so a test
  // that depends on it waits for it separately.
  if (!pair.StartCampaign()) return false;
  pair.clock.Advance(2 * kSecond);
  return pair.Until([&] { return CountOf(pair.host, 1) == 1 && !pair.host.state().checkpointRequested; });
}

// ---------------------------------------------------------------------------------------------
// F8

TEST(LanCheckpointTest, F8OnTheHostBetweenStepsSavesAManualCheckpointThatTheGuestKeepsACopyOf) {
  LanCampaignPair pair;
  ASSERT_TRUE(pair.StartCampaign());
  // Inside a step the save would be queued, and the file and notice checked below would not be
  // there yet.
  StepToBoundary(pair.host);
  ASSERT_TRUE(SaveNow(pair.host));
  // What the host had when it saved.
  const Bytes snapshot = [&] {
    // Taken straight after the save, before another frame runs. The later wait for the guest moves
    // the host's driver on, so a snapshot or tick read after it would no longer match the file.
    CampaignScope scope(pair.host.app->campaign());
    return SaveDriver(pair.host.app->driver());
  }();
  const uint32_t tick = pair.host.app->driver()->CurrentStep();
  EXPECT_EQ(pair.host.game->GetNoticeText(), "Saved checkpoint at day " + std::to_string(DayOf(pair.host)) + ".");
  // It also answers the start's request.
  EXPECT_FALSE(pair.host.state().checkpointRequested);
  const std::vector<CheckpointListEntry> host_files = FilesOf(pair.host);
  // One file, not two: the start's automatic request was still open, and the manual save settled
  // it.
  ASSERT_EQ(host_files.size(), 1u);
  EXPECT_EQ(host_files[0].automatic, 0);
  // rfind with position 0 is a test for a prefix. The number in the file name is the creation
  // time, the same 1800000001 that the metadata holds.
  EXPECT_EQ(std::filesystem::path(host_files[0].path).filename().string().rfind("manual-1800000001-", 0), 0u);

  ASSERT_TRUE(pair.Until([&] { return pair.guest.game->GetNoticeText() == "Checkpoint copied to this computer."; }));
  const std::vector<CheckpointListEntry> guest_files = FilesOf(pair.guest);
  ASSERT_EQ(guest_files.size(), 1u);
  const CheckpointRecord on_host = Read(host_files[0].path);
  const CheckpointRecord on_guest = Read(guest_files[0].path);
  // The guest stores the host's record unchanged. Side and creation time come from the host's
  // metadata and are not filled in again from the guest's own state or clock.
  EXPECT_EQ(on_guest.payload, on_host.payload);
  EXPECT_EQ(on_guest.metadata, on_host.metadata);
  EXPECT_EQ(on_guest.automatic, 0);

  const CheckpointMetadata& metadata = on_host.metadata;
  const LanGameState& host = pair.host.state();
  EXPECT_EQ(metadata.campaignId, host.campaignId);
  EXPECT_EQ(metadata.sessionId, host.sessionId);
  EXPECT_EQ(metadata.side, host.settings.side);
  EXPECT_EQ(metadata.campaignName, "Pair");
  EXPECT_EQ(metadata.gameTick, tick);
  EXPECT_EQ(metadata.createdAt, 1800000001u);
  EXPECT_EQ(metadata.payloadKind, 1u);
  EXPECT_EQ(metadata.payloadVersion, 1u);
  const std::optional<LanCheckpointPayload> payload = DecodeLanCheckpointPayload(on_host.payload);
  ASSERT_TRUE(payload.has_value());
  EXPECT_EQ(payload->buildId, LanBuildId());
  EXPECT_EQ(payload->fingerprint, host.gameDataFingerprint);
  // The payload is the plain driver snapshot with the build id and the game data fingerprint
  // beside it, so the bytes must equal what SaveDriver gave above.
  EXPECT_EQ(Bytes(payload->snapshot.begin(), payload->snapshot.end()), snapshot);
  // The options screen's row of it: "Save: ", the campaign's name and its tick.
  const std::vector<app::LanCheckpointRow> rows = pair.host.game->CheckpointRows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].name, "Pair");
  EXPECT_EQ(rows[0].tick, tick);
  EXPECT_FALSE(rows[0].automatic);
}

// Holds the host in a battle whose type the guest has yet to choose, presses F8, shows that
// nothing is written while the choice is open, then lets the guest decide and waits for the file.
TEST(LanCheckpointTest, F8DuringABattleIsQueuedAndWrittenOnceTheFlowIsBackInStrategicPlay) {
  LanCampaignPair pair;
  pair.guest.app->shell.choose_answer = 0;
  ASSERT_TRUE(pair.StartCampaign());
  ASSERT_TRUE(test::PlaceBattleIn(pair.host.app->campaign(), 1, nullptr));
  ASSERT_TRUE(pair.Until([&] { return pair.host.app->flow->GetState() == kFlowWaitForTypeChoice; }));
  EXPECT_TRUE(SaveNow(pair.host));
  EXPECT_EQ(pair.host.game->GetNoticeText(), "Checkpoint queued until the current step or battle finishes.");
  EXPECT_TRUE(pair.host.state().checkpointRequested);
  // The start's automatic request was still pending. The manual request takes over its kind, which
  // is why the single file written at the end counts as manual.
  EXPECT_FALSE(pair.host.state().checkpointAutomatic);
  // Goes past the retry time, so that during the next 30 frames only the battle can be what holds
  // the file back, not the retry clock.
  pair.clock.Advance(2 * kSecond);
  for (int i = 0; i < 30; ++i) pair.Frames();
  EXPECT_TRUE(FilesOf(pair.host).empty());
  {
    // The choice belongs to the guest's player, so it is made in the guest's campaign scope and
    // reaches the host through the frames that follow.
    CampaignScope scope(pair.guest.app->campaign());
    pair.guest.app->human()->Decide(PlayerController::kChoiceResolve, 0.0f);
  }
  ASSERT_TRUE(pair.Until([&] { return !FilesOf(pair.host).empty(); }));
  // Until stops at the first round in which the file exists, so these two checks see the host
  // about as it was when it wrote: back in strategic play and between two steps.
  EXPECT_EQ(pair.host.app->flow->GetState(), kFlowStrat);
  EXPECT_FALSE(pair.host.app->LanStepInProgress());
  EXPECT_EQ(CountOf(pair.host, 0), 1u);
  EXPECT_FALSE(pair.host.state().checkpointRequested);
}

// A guest writes no checkpoint of its own. F8 there sends a request, the host saves a manual
// checkpoint, and the guest gets it by the same copy that follows the host's own saves.
TEST(LanCheckpointTest, F8OnTheGuestAsksTheHostWhoseManualCheckpointComesBackAsACopy) {
  LanCampaignPair pair;
  ASSERT_TRUE(StartPastFirstCheckpoint(pair));
  // The start's automatic copy shows the same notice as the manual one. Waiting for it here makes
  // sure that the notice checked further down comes from the copy the guest asked for.
  ASSERT_TRUE(pair.Until([&] { return CountOf(pair.guest, 1) == 1; }));
  EXPECT_TRUE(SaveNow(pair.guest));
  EXPECT_EQ(pair.guest.game->GetNoticeText(), "Checkpoint requested from host...");
  // Carries the clock past the host's retry time, so a request that finds the host inside a step
  // can be written once the step ends.
  pair.clock.Advance(2 * kSecond);
  ASSERT_TRUE(pair.Until([&] { return CountOf(pair.guest, 0) == 1; }));
  EXPECT_EQ(pair.guest.game->GetNoticeText(), "Checkpoint copied to this computer.");
  EXPECT_EQ(CountOf(pair.host, 0), 1u);

  // Without the link the request is not lost in silence.
  pair.guest.game->RetryConnection();
  // No frame runs after RetryConnection, so the link is down on the guest when F8 is pressed. The
  // call returns false and the notice tells the player that nothing was sent.
  EXPECT_FALSE(SaveNow(pair.guest));
  EXPECT_EQ(pair.guest.game->GetNoticeText(), "Checkpoint request not sent. Wait for the connection to return.");
  // Outside a campaign nothing happens.
  LanCampaignPair lobby;
  // Connect links the two computers without starting a campaign. F8 is then refused on both, with
  // no notice on the guest and no file on the host.
  ASSERT_TRUE(lobby.Connect());
  EXPECT_FALSE(SaveNow(lobby.guest));
  EXPECT_FALSE(SaveNow(lobby.host));
  EXPECT_EQ(lobby.guest.game->GetNoticeText(), "");
  EXPECT_TRUE(FilesOf(lobby.host).empty());
}

// ---------------------------------------------------------------------------------------------
// Leaving

TEST(LanCheckpointTest, TheHostLeavingInStrategicPlaySavesAtOnceMidStepAndDuringABattleOnlySaysWhyNot) {
  LanCampaignPair pair;
  pair.guest.app->shell.choose_answer = 0;
  ASSERT_TRUE(pair.StartCampaign());
  // Chosen on purpose: here F8 would only queue, while leaving must write the file within the
  // call.
  StepIntoAStep(pair.host);
  EXPECT_TRUE(SaveOnLeave(pair.host));
  EXPECT_EQ(CountOf(pair.host, 0), 1u);
  EXPECT_EQ(pair.host.game->GetNoticeText(), "Saved checkpoint at day " + std::to_string(DayOf(pair.host)) + ".");
  // Only the host owns the campaign's checkpoints, so a guest that leaves saves nothing.
  EXPECT_FALSE(SaveOnLeave(pair.guest));

  ASSERT_TRUE(test::PlaceBattleIn(pair.host.app->campaign(), 1, nullptr));
  ASSERT_TRUE(pair.Until([&] { return pair.host.app->flow->GetState() == kFlowWaitForTypeChoice; }));
  // Read before the clock moves. A notice stamped anew would carry a time one second later, so the
  // equality below shows that the text was replaced while the notice time was left alone.
  const int64_t notice_time = pair.host.state().noticeTime;
  pair.clock.Advance(kSecond);
  EXPECT_FALSE(SaveOnLeave(pair.host));
  EXPECT_EQ(pair.host.game->GetNoticeText(), "A battle is in progress; the last completed checkpoint remains available.");
  EXPECT_EQ(pair.host.state().noticeTime, notice_time);
  // The file from the first leave is still the only one. It is the completed checkpoint that the
  // notice speaks of.
  EXPECT_EQ(FilesOf(pair.host).size(), 1u);
}

// ---------------------------------------------------------------------------------------------
// The copy on the guest's computer

TEST(LanCheckpointCopyTest, ACopyOfAnotherCampaignSessionOrSideIsRefusedUnwrittenAndAFailedStoreIsShown) {
  LanCampaignPair pair;
  ASSERT_TRUE(pair.StartCampaign());
  LanGameState& guest = pair.guest.state();
  // Not a decodable LAN checkpoint payload. The guest stores the bytes as they came without
  // looking into them, so three arbitrary bytes are enough here.
  const Bytes payload = {1, 2, 3};
  LanCheckpointCopy copy;
  copy.campaignId = guest.campaignId;
  copy.sessionId = guest.sessionId;
  copy.campaignName = "Copied";
  copy.gameTick = 77;
  copy.side = guest.settings.side;
  copy.createdAt = 1700000123;
  copy.automatic = 1;
  copy.payload = payload;
  // A refused copy leaves the guest's game failed. Both flags are set back to those of a working
  // link before each frame, so every delivery is judged by itself and not by the one before.
  auto deliver = [&](const LanCheckpointCopy& c) {
    guest.failed = false;
    guest.handshakeDone = true;
    test::Deliver(pair.guest, LanFrameType::CheckpointCopy, *EncodeCheckpointCopy(c));
  };
  const struct {
    const char* name;
    // A pointer to the member lets the loop spoil one field at a time while the rest of the copy
    // still matches, so each refusal has a single cause.
    std::string LanCheckpointCopy::*field;
  } texts[] = {{"campaign", &LanCheckpointCopy::campaignId}, {"session", &LanCheckpointCopy::sessionId}};
  for (const auto& t : texts) {
    LanCheckpointCopy other = copy;
    other.*t.field = "another";
    deliver(other);
    EXPECT_EQ(guest.status, "Invalid checkpoint transfer.") << t.name;
  }
  LanCheckpointCopy other_side = copy;
  // Sides are 1 and 2, so 3 - side gives the other one: 1 becomes 2 and 2 becomes 1. The value is
  // a valid side and is refused only because it is not this session's.
  other_side.side = 3 - copy.side;
  deliver(other_side);
  EXPECT_EQ(guest.status, "Invalid checkpoint transfer.");
  // None of the three refused copies left a file. The clock has not moved since the start, so no
  // automatic checkpoint can be in the folder either.
  EXPECT_TRUE(FilesOf(pair.guest).empty());

  deliver(copy);
  EXPECT_FALSE(guest.failed) << guest.status;
  EXPECT_EQ(pair.guest.game->GetNoticeText(), "Checkpoint copied to this computer.");
  const std::vector<CheckpointListEntry> files = FilesOf(pair.guest);
  ASSERT_EQ(files.size(), 1u);
  const CheckpointRecord record = Read(files[0].path);
  EXPECT_EQ(record.payload, payload);
  EXPECT_EQ(record.automatic, 1);
  EXPECT_EQ(record.metadata.campaignName, "Copied");
  EXPECT_EQ(record.metadata.gameTick, 77u);
  EXPECT_EQ(record.metadata.createdAt, 1700000123u);
  EXPECT_EQ(record.metadata.side, copy.side);

  guest.saveFolder = UnwritableFolder(pair.install);
  CheckpointMetadata metadata = record.metadata;
  // Makes the same write that the guest will try, to learn the exact error text for this system
  // instead of fixing it in the test.
  const std::string reason = WriteCheckpointFile(guest.saveFolder, metadata, payload, true, 10).error;
  ASSERT_FALSE(reason.empty());
  deliver(copy);
  // A full or missing folder on the guest is a local matter: the player is told, but the link and
  // the game go on, unlike after a copy that does not belong to the session.
  EXPECT_FALSE(guest.failed);
  EXPECT_EQ(pair.guest.game->GetNoticeText(), "Backup save failed: " + reason);
}

// Puts two foreign files in the guest's folder, then delivers 13 manual and 13 automatic copies.
// Each kind is trimmed to ten by itself, and neither foreign file counts towards the limit.
TEST(LanCheckpointCopyTest, AGuestKeepsTheNewestTenCopiesOfEachKindOfTheHostsSessionAndNothingElseGoes) {
  LanCampaignPair pair;
  ASSERT_TRUE(pair.StartCampaign());
  LanGameState& guest = pair.guest.state();
  // Another session's manual checkpoint of the campaign (one this computer hosted) and another campaign's.
  CheckpointMetadata own;
  own.campaignId = guest.campaignId;
  own.sessionId = "0123456789abcdef0123456789abcdef";
  own.side = 1;
  // Older than every copy delivered below. If pruning looked beyond its own campaign and session,
  // these two files would be the first to go.
  own.createdAt = 1600000000;
  own.payloadKind = own.payloadVersion = 1;
  ASSERT_TRUE(WriteCheckpointFile(guest.saveFolder, own, Bytes{9}, false, 10).ok());
  CheckpointMetadata other = own;
  other.campaignId = "fedcba9876543210fedcba9876543210";
  other.sessionId = guest.sessionId;
  ASSERT_TRUE(WriteCheckpointFile(guest.saveFolder, other, Bytes{8}, false, 10).ok());
  for (uint32_t automatic : {0u, 1u}) {
    for (uint32_t i = 0; i < 13; ++i) {
      LanCheckpointCopy copy;
      copy.campaignId = guest.campaignId;
      copy.sessionId = guest.sessionId;
      // The tick tells the kinds apart in the result: manual copies get 0 to 12 and automatic ones
      // 100 to 112.
      copy.gameTick = 100 * automatic + i;
      copy.side = guest.settings.side;
      // Creation times rise with i, so the order of delivery is also the order of age, and the
      // copies with i of 0, 1 and 2 are the ones to be dropped.
      copy.createdAt = 2000000000 + i;
      copy.automatic = automatic;
      const Bytes payload(4, static_cast<uint8_t>(i));
      copy.payload = payload;
      guest.failed = false;
      test::Deliver(pair.guest, LanFrameType::CheckpointCopy, *EncodeCheckpointCopy(copy));
      ASSERT_EQ(pair.guest.game->GetNoticeText(), "Checkpoint copied to this computer.") << automatic << " " << i;
    }
  }
  std::vector<uint32_t> manual_ticks, automatic_ticks;
  int kept_others = 0;
  for (const CheckpointListEntry& entry : FilesOf(pair.guest)) {
    if (entry.metadata.sessionId != guest.sessionId || entry.metadata.campaignId != guest.campaignId) {
      ++kept_others;
    } else {
      (entry.automatic != 0 ? automatic_ticks : manual_ticks).push_back(entry.metadata.gameTick);
    }
  }
  // The list comes newest first, hence the falling order: of ticks 0 to 12 the ten newest, 12 down
  // to 3, are left. The automatic ones run from 112 down to 103 in the same way.
  EXPECT_EQ(manual_ticks, (std::vector<uint32_t>{12, 11, 10, 9, 8, 7, 6, 5, 4, 3}));
  EXPECT_EQ(automatic_ticks, (std::vector<uint32_t>{112, 111, 110, 109, 108, 107, 106, 105, 104, 103}));
  EXPECT_EQ(kept_others, 2);
}

// ---------------------------------------------------------------------------------------------
// Automatic checkpoints

TEST(LanAutosaveTest, ANewCampaignIsSavedAtOnceAndAFailingCheckpointIsTriedAgainEveryTwoSeconds) {
  LanCampaignPair pair;
  ASSERT_TRUE(pair.StartCampaign());
  LanGameState& host = pair.host.state();
  EXPECT_TRUE(host.checkpointRequested);
  EXPECT_TRUE(host.checkpointAutomatic);
  const std::string folder = host.saveFolder;
  // Redirected before the clock has moved, so the very first attempt already fails.
  host.saveFolder = UnwritableFolder(pair.install);
  CheckpointMetadata metadata;
  metadata.campaignId = metadata.sessionId = "x";
  metadata.side = 1;
  metadata.payloadKind = metadata.payloadVersion = 1;
  const std::string reason = WriteCheckpointFile(host.saveFolder, metadata, {}, true, 10).error;
  // Paused between two steps, so that only the retry clock decides.
  pair.host.game->TogglePause();
  // Waits for a step boundary as well as for the pause. With a step open the attempt would be held
  // back, and the exact times below would depend on the step.
  ASSERT_TRUE(pair.Until([&] { return pair.guest.game->IsPaused() && !pair.host.app->LanStepInProgress(); }));
  // No notice so far, which shows that no attempt was made before the clock moved.
  EXPECT_EQ(host.noticeTime, 0);

  pair.clock.Advance(2 * kSecond);
  pair.Frames();
  EXPECT_EQ(pair.host.game->GetNoticeText(), "Checkpoint failed: " + reason);
  EXPECT_TRUE(host.checkpointRequested);
  // The notice time marks each attempt. With the first failure at T, the frame at T + 1 s leaves
  // it alone and the frame at T + 2 s sets it to T + 2 s.
  const int64_t first = host.noticeTime;
  pair.clock.Advance(kSecond);
  pair.Frames();
  EXPECT_EQ(host.noticeTime, first);
  pair.clock.Advance(kSecond);
  pair.Frames();
  EXPECT_EQ(host.noticeTime, first + 2 * kSecond);
  EXPECT_EQ(pair.host.game->GetNoticeText(), "Checkpoint failed: " + reason);

  host.saveFolder = folder;
  // The request has outlived the failures, so a usable folder and one more retry interval are
  // enough; nobody has to ask again. It is still written as an automatic checkpoint.
  pair.clock.Advance(2 * kSecond);
  pair.Frames();
  EXPECT_EQ(pair.host.game->GetNoticeText(), "Saved checkpoint at day " + std::to_string(DayOf(pair.host)) + ".");
  EXPECT_FALSE(host.checkpointRequested);
  EXPECT_EQ(CountOf(pair.host, 1), 1u);
}

// Each case switches one condition on, lets one second pass on the host and compares the autosave
// counter. The case "playing" changes nothing and is the control that shows the second does count
// otherwise.
TEST(LanAutosaveTest, APauseTheHaltFlagAHoldStepAnUnusableLinkAnOutstandingAcknowledgementAndAnotherScreenCountNoTime) {
  LanCampaignPair pair;
  ASSERT_TRUE(StartPastFirstCheckpoint(pair));
  LanGameState& host = pair.host.state();
  GameStepDriver* driver = pair.host.app->driver();
  struct Case {
    const char* name;
    void (*apply)(LanGameState&, GameStepDriver&, test::CampaignLanApplication&, bool on);
  };
  const Case cases[] = {
      {"playing", [](LanGameState&, GameStepDriver&, test::CampaignLanApplication&, bool) {}},
      {"paused", [](LanGameState& s, GameStepDriver&, test::CampaignLanApplication&, bool on) { s.paused = on; }},
      {"halt flag", [](LanGameState&, GameStepDriver& d, test::CampaignLanApplication&, bool on) { d.SetHalt(on ? 1 : 0); }},
      {"hold step", [](LanGameState&, GameStepDriver& d, test::CampaignLanApplication&, bool on) { d.SetHoldStep(on ? 9 : 0); }},
      {"acknowledgement due",
       [](LanGameState& s, GameStepDriver&, test::CampaignLanApplication&, bool on) { s.awaitingSnapshotAck = on; }},
      {"another screen",
       [](LanGameState&, GameStepDriver&, test::CampaignLanApplication& a, bool on) { a.ui_phase = on ? 9 : 8; }},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(pair.Until([&] { return pair.host.game->IsLinkUp(); })) << c.name;
    // The driver may already be halted when a case begins. Then even "playing" must count nothing,
    // and the flag has to be put back after the "halt flag" case has cleared it.
    const bool halted = driver->GetHalt() != 0;
    c.apply(host, *driver, *pair.host.app, true);
    const int64_t before = host.autosave.accumulated();
    pair.clock.Advance(kSecond);
    {
      CampaignScope scope(pair.host.app->campaign());
      // Polls the host's game alone instead of running a whole frame, so the flow does not step
      // between setting the condition and counting the second.
      pair.host.game->PollFrame(*pair.host.app);
    }
    const int64_t counted = host.autosave.accumulated() - before;
    c.apply(host, *driver, *pair.host.app, false);
    if (halted) driver->SetHalt(1);
    EXPECT_EQ(counted, std::string(c.name) == "playing" && !halted ? kSecond : 0) << c.name;
    // The guest was not heard from in the second just measured. This brings both sides up to date,
    // so that the next case starts with a usable link and tests only its own condition.
    ASSERT_TRUE(PlaySecond(pair)) << c.name;
  }
  // A guest gone: the link is not usable.
  pair.guest.game->RetryConnection();
  // Only the host runs frames here, until it notices by itself that the guest has gone.
  ASSERT_TRUE(test::PollUntil([&] { pair.host.Frame(); }, [&] { return !pair.host.game->IsLinkUp(); }));
  const int64_t before = host.autosave.accumulated();
  pair.clock.Advance(kSecond);
  pair.host.Frame();
  EXPECT_EQ(host.autosave.accumulated(), before);
}

TEST(LanAutosaveTest, TenMinutesPausedThenFivePlayedWriteTheNextAutomaticCheckpointAfterThoseFive) {
  LanCampaignPair pair;
  ASSERT_TRUE(StartPastFirstCheckpoint(pair));
  EXPECT_EQ(pair.host.state().autosave.interval(), 300 * kSecond);
  pair.host.game->TogglePause();
  ASSERT_TRUE(pair.Until([&] { return pair.guest.game->IsPaused(); }));
  // Plays the pause second by second. One jump of ten minutes would leave the link silent for all
  // of it, and then the link and not the pause could explain why nothing was counted.
  for (int second = 0; second < 600; ++second) ASSERT_TRUE(PlaySecond(pair)) << second;
  EXPECT_EQ(pair.host.state().autosave.accumulated(), 0);
  EXPECT_EQ(CountOf(pair.host, 1), 1u);
  ASSERT_TRUE(pair.host.game->IsLinkUp());
  pair.host.game->TogglePause();
  // The five minutes are counted to the second; the checkpoint follows at the first step boundary.
  // A request made at a step boundary is written in the same frame, so the second of the request is the
  // one that leaves it pending or the checkpoint written, whichever the frames of that second reached.
  int played = 0;
  int requested_at = -1;
  int64_t counted_before = -1;
  // Twice the interval is the upper limit, so a checkpoint that never comes ends in a failed check
  // below and not in an endless loop.
  for (; played < 600 && CountOf(pair.host, 1) < 2; ++played) {
    // Sampled before the second is played. After it the counter may already have started again for
    // the next interval, and the 299 seconds could no longer be seen.
    const int64_t counted = pair.host.state().autosave.accumulated();
    ASSERT_TRUE(PlaySecond(pair)) << played;
    if (requested_at < 0 && (pair.host.state().checkpointRequested || CountOf(pair.host, 1) == 2)) {
      // The variable played counts from 0, so the request raised in the round with played == 299
      // belongs to second 300.
      requested_at = played + 1;
      counted_before = counted;
    }
  }
  EXPECT_EQ(CountOf(pair.host, 1), 2u);
  EXPECT_EQ(requested_at, 300);
  EXPECT_EQ(counted_before, 299 * kSecond);
  // If the request is written in its own second, the loop ends with played == 300. If a step was
  // open it ends later, so only a lower bound holds.
  EXPECT_GE(played, requested_at);
  EXPECT_FALSE(pair.host.state().checkpointRequested);
  EXPECT_FALSE(pair.host.state().failed);
  EXPECT_FALSE(pair.guest.state().failed);
}

}  // namespace
}  // namespace qor::net
