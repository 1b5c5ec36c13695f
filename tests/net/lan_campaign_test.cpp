// LAN campaigns between two sessions over loopback, each computer in its own campaign: the lobby's
// settings, the start and the snapshot, the resume of a checkpoint, the campaign updates, the guest's
// orders and the notifications for its side, and one campaign from its start to its outcome.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/base/campaign.h"
#include "core/base/fnv1a64.h"
#include "core/base/save_stream.h"
#include "core/objects/game_root.h"
#include "core/objects/notif_payload.h"
#include "lan_campaign_fixture.h"
#include "net/byte_codec.h"
#include "net/checkpoint_file.h"
#include "net/lan_game.h"
#include "net/lan_game_identity.h"
#include "net/world_replica.h"
#include "net/world_replica_reconciliation.h"
#include "sim/game_manager.h"
#include "sim/message_lockstep.h"
#include "world/side.h"

namespace qor::net {
namespace {

using test::Deliver;
using test::LanCampaignPair;
using test::LanComputer;
using test::Notification;
using test::TickOf;

// 200 ms in nanoseconds, the least time between two campaign updates. Tests pass it to
// pair.clock.Advance to make the next update due, and leave the clock alone where no update may go
// out.
constexpr int64_t kUpdateGap = 200000000;

// Both computers live in one process, so the scope has to select this computer's campaign before
// its world is read. A failed capture is recorded by EXPECT and does not stop the caller, which
// then gets whatever bytes were written.
Bytes CaptureOf(LanComputer& computer) {
  CampaignScope scope(computer.app->campaign());
  Bytes out;
  std::string error;
  EXPECT_TRUE(CaptureWorldReplica(*computer.app->driver()->GetGameManager(), out, error)) << error;
  return out;
}

// Saves the whole driver, the form a checkpoint payload carries and a resume restores. CaptureOf
// gives the replica instead, the form that campaign updates carry, so the two results are not
// interchangeable.
Bytes SnapshotOf(LanComputer& computer) {
  CampaignScope scope(computer.app->campaign());
  return SaveDriver(computer.app->driver());
}

// Frames of both until the guest has applied `count` more updates than it had.
bool AwaitUpdates(LanCampaignPair& pair, int count) {
  // The target is fixed on entry, so updates applied earlier do not count: with 3 applied and a
  // count of 1 it waits for 4. More than the target also passes, so a test that needs exactly one
  // update has to compare the counter afterwards.
  const int target = pair.guest.app->updates_applied + count;
  return pair.Until([&] { return pair.guest.app->updates_applied >= target; });
}

// ---------------------------------------------------------------------------------------------
// The lobby

TEST(LanCampaignLobbyTest, OnlyTheHostChangesSettingsInTheLobbyWithinRangeAndEachChangeNeedsBothReadyAgain) {
  LanCampaignPair pair;
  ASSERT_TRUE(pair.Connect());
  ASSERT_TRUE(pair.ReadyBoth());
  const LanCampaignSettings before = pair.host.game->GetSettings();
  // Each row has a single value out of range, so only that value can cause the refusal: side 0 or
  // 3 outside 1 to 2, size 0 or 4 outside 1 to 3, victory 0 or 3 outside 1 to 2.
  const struct {
    uint32_t side, size, victory;
  } refused[] = {{0, 1, 1}, {3, 1, 1}, {1, 0, 1}, {1, 4, 1}, {1, 1, 0}, {1, 1, 3}};
  for (const auto& r : refused) {
    pair.host.game->SetCampaignSettings(LanCampaignSettings{r.side, r.size, r.victory, 5});
    EXPECT_EQ(pair.host.game->GetSettings(), before) << r.side << r.size << r.victory;
  }
  // These values are all within range, so the guest is refused for its role alone.
  pair.guest.game->SetCampaignSettings(LanCampaignSettings{2, 2, 2, 5});
  EXPECT_EQ(pair.guest.game->GetSettings(), before);
  // A refused change must not cost the players their readiness; only an accepted one clears it, as
  // the next part shows.
  EXPECT_TRUE(pair.host.game->IsLocallyReady());

  // A seed of 0 asks the host to pick one. The picked seed must lie in 1 to 0x7FFFFFFF, so it is
  // never 0 again and stays positive as a signed 32-bit number.
  pair.host.game->SetCampaignSettings(LanCampaignSettings{2, 3, 2, 0});
  const LanCampaignSettings& now = pair.host.game->GetSettings();
  EXPECT_EQ(now.side, 2u);
  EXPECT_EQ(now.galaxySize, 3u);
  EXPECT_NE(now.seed, 0u);
  EXPECT_LE(now.seed, 0x7FFFFFFFu);
  EXPECT_FALSE(pair.host.game->IsLocallyReady());
  EXPECT_FALSE(pair.host.game->IsPeerReady());
  // The new settings have to reach the guest before its flags are checked, because it is their
  // arrival that clears readiness there.
  ASSERT_TRUE(pair.Until([&] { return pair.guest.game->GetSettings() == now; }));
  EXPECT_FALSE(pair.guest.game->IsLocallyReady());
  EXPECT_FALSE(pair.guest.game->IsPeerReady());
  // The guest answered with ReadyState 0: the host stays unready from its side too.
  pair.host.game->SetReady(true);
  // The guest seeing the host's Ready proves that frames have passed in between, so the host's
  // view of the guest as unready on the next line is not merely a message still on its way.
  ASSERT_TRUE(pair.Until([&] { return pair.guest.game->IsPeerReady(); }));
  EXPECT_FALSE(pair.host.game->IsPeerReady());

  // During a start and in a campaign the settings stay.
  ASSERT_TRUE(pair.ReadyBoth());
  ASSERT_TRUE(pair.host.game->StartCampaign(*pair.host.app));
  // Copied once the start has begun, then compared twice: while the start is still pending and
  // again when the campaign runs.
  const LanCampaignSettings started = pair.host.game->GetSettings();
  pair.host.game->SetCampaignSettings(LanCampaignSettings{1, 1, 1, 9});
  EXPECT_EQ(pair.host.game->GetSettings(), started);
  ASSERT_TRUE(pair.Until([&] { return pair.host.game->IsCampaignRunning(); }));
  pair.host.game->SetCampaignSettings(LanCampaignSettings{1, 1, 1, 9});
  EXPECT_EQ(pair.host.game->GetSettings(), started);
}

// ---------------------------------------------------------------------------------------------
// The start

TEST(LanCampaignStartTest, WithoutBothReadyTheStartOnlySaysSo) {
  LanCampaignPair pair;
  ASSERT_TRUE(pair.Connect());
  pair.host.game->SetReady(true);
  // A refused start may leave no trace: no side started in the app, no start pending and no
  // failure, so the players can still select Ready and try again.
  EXPECT_FALSE(pair.host.game->StartCampaign(*pair.host.app));
  EXPECT_EQ(pair.host.game->GetStatusText(), "Connect both players and select Ready before starting.");
  EXPECT_TRUE(pair.host.app->started_sides.empty());
  EXPECT_FALSE(pair.host.state().startPending);
  EXPECT_FALSE(pair.host.state().failed);
  EXPECT_FALSE(pair.guest.game->StartCampaign(*pair.guest.app));
  EXPECT_TRUE(pair.guest.app->started_sides.empty());
}

TEST(LanCampaignStartTest, TheHostCreatesTheGalaxyThenWaitsUnsteppedUntilTheGuestLoadedItsSnapshot) {
  LanCampaignPair pair;
  ASSERT_TRUE(pair.Connect());
  // With the host on side 2 the guest has to get side 1, the reverse of what pair.StartCampaign
  // gives in the tests further down.
  pair.host.game->SetCampaignSettings(LanCampaignSettings{2, 1, 1, 77});
  ASSERT_TRUE(pair.Until([&] { return pair.guest.game->GetSettings() == pair.host.game->GetSettings(); }));
  ASSERT_TRUE(pair.ReadyBoth());
  ASSERT_TRUE(pair.host.game->StartCampaign(*pair.host.app));
  EXPECT_EQ(pair.host.game->GetStatusText(), "Creating the galaxy...");
  EXPECT_EQ(pair.host.app->started_sides, std::vector<int32_t>{2});
  EXPECT_FALSE(pair.host.state().link->Advertising());
  // The host alone, until its campaign runs: the snapshot goes out and no step follows.
  ASSERT_TRUE(test::PollUntil([&] { pair.host.Frame(); }, [&] { return pair.host.game->IsCampaignRunning(); }));
  EXPECT_EQ(pair.host.game->GetStatusText(), "Sending campaign to the other player...");
  EXPECT_TRUE(pair.host.state().awaitingSnapshotAck);
  // The start itself asks for an automatic checkpoint. The request is still open here because the
  // host takes no step while it waits.
  EXPECT_TRUE(pair.host.state().checkpointRequested && pair.host.state().checkpointAutomatic);
  EXPECT_EQ(pair.host.app->ui_starts.size(), 1u);
  const uint32_t tick = TickOf(pair.host);
  // A step now would move the host away from the tick the guest is about to acknowledge, and the
  // acknowledgement would then count as a different campaign state.
  for (int i = 0; i < 50; ++i) EXPECT_FALSE(pair.host.Frame());
  EXPECT_EQ(TickOf(pair.host), tick);

  ASSERT_TRUE(pair.Until([&] { return !pair.host.state().awaitingSnapshotAck; }));
  EXPECT_EQ(pair.host.game->GetStatusText(), "Both players connected.");
  EXPECT_TRUE(pair.guest.game->IsCampaignRunning());
  EXPECT_EQ(pair.guest.game->GetStatusText(), "Connected to host.");
  EXPECT_EQ(pair.guest.state().campaignId, pair.host.state().campaignId);
  // The guest's tick can be compared with the one read before the wait because the host did not
  // step until the acknowledgement came.
  EXPECT_EQ(pair.guest.game->ReplicaTick(), tick);
  // The guest plays side 1 with its human; the host's side is the guest's LAN player.
  GameSession* guest = pair.guest.app->session();
  ASSERT_NE(guest, nullptr);
  EXPECT_EQ(guest->LocalHumanSide(), 1);
  EXPECT_EQ(guest->GetController(2)->Kind(), PlayerController::kLanKind);
  EXPECT_EQ(guest->GetGameKind(), kLanGameKind);
  EXPECT_EQ(pair.guest.app->ui_starts.size(), 1u);
  EXPECT_EQ(pair.guest.app->ui_starts[0].side, 1);
  EXPECT_EQ(pair.host.app->session()->LocalHumanSide(), 2);
  EXPECT_EQ(pair.host.app->session()->GetController(1)->Kind(), PlayerController::kLanKind);
  // Now the host steps again.
  ASSERT_TRUE(pair.Until([&] { return TickOf(pair.host) > tick; }));
}

// ---------------------------------------------------------------------------------------------
// The snapshot's checks

Bytes LoadedPayload(uint32_t tick, uint64_t hash) {
  // The body of a SnapshotLoaded frame: the 32-bit tick first, then the 64-bit hash. Writing it by
  // hand lets a test acknowledge values that a guest would not send after loading the snapshot.
  LanPayloadWriter writer;
  writer.U32(tick);
  writer.U64(hash);
  return writer.bytes();
}

TEST(LanCampaignSnapshotTest, AnAcknowledgementOfAnotherTickOrHashEndsTheConnection) {
  // The changes are added to the host's own snapshotTick and snapshotHash, so 0 and 0 is the right
  // answer. The last row acknowledges the right values too, but the host has left the snapshot's
  // tick by then, which must count as a mismatch as well.
  const struct {
    const char* name;
    int32_t tick_change;
    uint64_t hash_change;
    bool host_stepped;
    const char* text;
  } cases[] = {{"matching", 0, 0, false, "Both players connected."},
               {"another tick", 1, 0, false, "The other player loaded a different campaign state."},
               {"another hash", 0, 1, false, "The other player loaded a different campaign state."},
               {"the host's tick moved", 0, 0, true, "The other player loaded a different campaign state."}};
  // Every case needs a fresh pair, since a mismatch ends the connection.
  for (const auto& c : cases) {
    LanCampaignPair pair;
    ASSERT_TRUE(pair.Connect());
    ASSERT_TRUE(pair.ReadyBoth());
    ASSERT_TRUE(pair.host.game->StartCampaign(*pair.host.app));
    // The guest runs no frames, so its real acknowledgement cannot arrive before the one delivered
    // below.
    ASSERT_TRUE(test::PollUntil([&] { pair.host.Frame(); }, [&] { return pair.host.game->IsCampaignRunning(); }));
    const LanGameState& s = pair.host.state();
    if (c.host_stepped) {
      CampaignScope scope(pair.host.app->campaign());
      // Stepping the flow directly goes around the hold that Frame keeps while an acknowledgement
      // is due. One call need not finish a tick, so the loop runs until the tick differs from the
      // snapshot's; the bound only keeps a stuck flow from hanging the test.
      for (int i = 0; i < 100000 && GameStepDriverCurrentTick() == s.snapshotTick; ++i) pair.host.app->flow->Step(nullptr);
      ASSERT_NE(GameStepDriverCurrentTick(), s.snapshotTick);
    }
    Deliver(pair.host, LanFrameType::SnapshotLoaded,
            LoadedPayload(s.snapshotTick + c.tick_change, s.snapshotHash + c.hash_change));
    EXPECT_EQ(s.status, c.text) << c.name;
    // The wait ends whether the acknowledgement matched or not, so a rejected one cannot leave the
    // host held forever.
    EXPECT_EQ(s.awaitingSnapshotAck, false) << c.name;
  }
}

TEST(LanCampaignSnapshotTest, ARejoinDuringAStepGetsTheSnapshotOnceTheStepEnds) {
  LanCampaignPair pair;
  ASSERT_TRUE(pair.StartCampaign());
  pair.guest.game->RetryConnection();
  // The host must have noticed the loss first. Otherwise the waits below could be met by the old
  // connection rather than by the rejoin.
  ASSERT_TRUE(pair.Until([&] { return pair.host.state().link->State() != LanLinkState::Connected; }));
  // The host in the middle of a step, the rejoin arriving meanwhile.
  {
    CampaignScope scope(pair.host.app->campaign());
    // Each call does only part of a campaign step, so the loop stops at the first point where a
    // step has begun and not ended.
    for (int i = 0; i < 1000 && !pair.host.app->LanStepInProgress(); ++i) pair.host.app->flow->Step(nullptr);
  }
  ASSERT_TRUE(pair.host.app->LanStepInProgress());
  // The handshake completes at once, but the snapshot stays pending because the campaign is in the
  // middle of a step.
  ASSERT_TRUE(pair.Until([&] { return pair.host.state().snapshotPending && pair.guest.state().handshakeDone; }));
  EXPECT_EQ(pair.host.game->GetStatusText(), "Waiting for the current campaign step before synchronizing...");
  EXPECT_EQ(pair.guest.game->GetStatusText(), "Receiving the current campaign...");
  // Stepping has to stay allowed here. If the pending snapshot blocked it, the step could never
  // end and the snapshot would never be sent.
  EXPECT_TRUE(pair.host.game->CanStepGame());
  ASSERT_TRUE(pair.Until([&] { return !pair.guest.state().awaitingCampaign && !pair.host.state().awaitingSnapshotAck; }));
  EXPECT_FALSE(pair.host.state().snapshotPending);
  // One interface start for the original snapshot and one for the snapshot loaded after the
  // rejoin.
  EXPECT_EQ(pair.guest.app->ui_starts.size(), 2u);
  EXPECT_EQ(pair.guest.game->ReplicaTick(), pair.host.state().snapshotTick);
  EXPECT_EQ(pair.guest.game->GetStatusText(), "Connected to host.");
}

TEST(LanCampaignSnapshotTest, ASecondHelloOnTheSameConnectionIsRefusedWithoutAnotherSnapshot) {
  LanCampaignPair pair;
  ASSERT_TRUE(pair.StartCampaign());
  const LanGameState& s = pair.host.state();
  ASSERT_FALSE(s.awaitingSnapshotAck);
  // The hello carries the right build, fingerprint and session, so the only thing left to refuse
  // is that this connection has already had one.
  LanHello hello;
  hello.buildId = LanBuildId();
  hello.fingerprint = s.gameDataFingerprint;
  hello.sessionId = s.sessionId;
  const uint64_t queued = s.link->QueuedOutBytes();
  Deliver(pair.host, LanFrameType::Hello, *EncodeHello(hello));
  EXPECT_EQ(s.status, "Invalid network message.");
  EXPECT_FALSE(s.awaitingSnapshotAck);
  EXPECT_FALSE(s.snapshotPending);
  // The 64 bytes leave room for a short refusal frame but not for a campaign snapshot, so this
  // shows that none was queued.
  EXPECT_LE(s.link->QueuedOutBytes(), queued + 64);
}

// ---------------------------------------------------------------------------------------------
// The resume

// A checkpoint file of the payload: the host's side 2, written by the checkpoint writer.
std::string WriteCheckpoint(const std::string& folder, const Bytes& payload, uint32_t payload_kind = 1) {
  CheckpointMetadata metadata;
  metadata.campaignId = "0123456789abcdef0123456789abcdef";
  metadata.sessionId = "fedcba9876543210fedcba9876543210";
  // The tick is fixed at 5 whatever the snapshot holds. The resume test expects the snapshot's own
  // tick, so the restored tick comes from the payload and not from this field.
  metadata.gameTick = 5;
  metadata.side = 2;
  metadata.campaignName = "The long war";
  metadata.createdAt = 1700000000;
  metadata.payloadKind = payload_kind;
  metadata.payloadVersion = 1;
  const CheckpointWriteResult written = WriteCheckpointFile(folder, metadata, payload, false, 10);
  EXPECT_TRUE(written.ok()) << written.error;
  return written.path;
}

// The payload's order is build id, data fingerprint, then the saved driver as one bounded string.
// Each part is a parameter so that a test can spoil one and keep the others right.
Bytes CheckpointPayload(const std::string& build_id, uint64_t fingerprint, const Bytes& snapshot) {
  LanPayloadWriter writer;
  writer.String(build_id, kMaxLanText);
  writer.U64(fingerprint);
  writer.String(std::string_view(reinterpret_cast<const char*>(snapshot.data()), snapshot.size()), kMaxLanBlob);
  return writer.bytes();
}

TEST(LanCampaignResumeTest, ACheckpointOfAnotherBuildOnTheSameDataResumesWithItsCampaign) {
  LanCampaignPair pair;
  ASSERT_TRUE(pair.StartCampaign());
  const Bytes snapshot = SnapshotOf(pair.host);
  const uint64_t fingerprint = pair.host.state().gameDataFingerprint;
  // The build id matches no real build, while the fingerprint is the host's own. The resume must
  // therefore depend on the game data and not on the build.
  const std::string path = WriteCheckpoint((pair.install.dir.path() / "checkpoints").string(),
                                           CheckpointPayload("ffffffffffff", fingerprint, snapshot));
  // No frame runs between taking the snapshot and this read, so the tick belongs to the snapshot
  // and can be compared after the resume.
  const uint32_t tick = TickOf(pair.host);

  // Connecting again leaves the players unready, so the first attempt to resume is refused and the
  // same path works once both are ready.
  ASSERT_TRUE(pair.Connect());
  EXPECT_FALSE(pair.host.game->ResumeCampaign(*pair.host.app, path));
  EXPECT_EQ(pair.host.game->GetStatusText(), "Connect both players and select Ready before resuming.");
  ASSERT_TRUE(pair.ReadyBoth());
  ASSERT_TRUE(pair.host.game->ResumeCampaign(*pair.host.app, path));
  const LanGameState& host = pair.host.state();
  EXPECT_EQ(host.campaignId, "0123456789abcdef0123456789abcdef");
  EXPECT_EQ(host.campaignName, "The long war");
  // The side comes from the checkpoint's metadata. The campaign that made the snapshot had the
  // host on side 1, so the resume swaps the players: the host now plays 2 and the guest 1.
  EXPECT_EQ(host.settings.side, 2u);
  EXPECT_EQ(host.settings.galaxySize, 1u);
  EXPECT_EQ(host.settings.resume, 0u);
  EXPECT_TRUE(host.campaignRunning);
  EXPECT_FALSE(host.link->Advertising());
  EXPECT_EQ(TickOf(pair.host), tick);
  EXPECT_EQ(pair.host.app->session()->LocalHumanSide(), 2);
  ASSERT_TRUE(pair.Until([&] { return pair.guest.game->IsCampaignRunning() && !host.awaitingSnapshotAck; }));
  EXPECT_EQ(pair.guest.state().campaignId, host.campaignId);
  EXPECT_EQ(pair.guest.state().campaignName, "The long war");
  EXPECT_EQ(pair.guest.app->session()->LocalHumanSide(), 1);
}

TEST(LanCampaignResumeTest, ACheckpointThatCannotBeReadOrRestoredIsRefusedWithItsReason) {
  LanCampaignPair pair;
  ASSERT_TRUE(pair.StartCampaign());
  const Bytes snapshot = SnapshotOf(pair.host);
  const uint64_t fingerprint = pair.host.state().gameDataFingerprint;
  const std::string folder = (pair.install.dir.path() / "checkpoints").string();
  const std::string missing = folder + "/gone.qcp";
  CheckpointRecord record;
  std::string reader_error;
  // The file does not exist, so this read is made for its error text. The first case expects the
  // same text behind a prefix, which keeps the reader's wording out of this test.
  ReadCheckpointFile(missing, record, &reader_error);
  ASSERT_FALSE(reader_error.empty());
  // A null text stands for the reader's own error. The last field tells whether the refusal also
  // ends the link: only the snapshot that passes the payload checks and then fails to load does
  // that.
  const struct {
    const char* name;
    std::string path;
    const char* text;
    bool ends;
  } cases[] = {
      {"missing", missing, nullptr, false},
      {"another fingerprint", WriteCheckpoint(folder, CheckpointPayload(LanBuildId(), fingerprint + 1, snapshot)),
       "This checkpoint needs matching game data and a supported save format.", false},
      {"no build id", WriteCheckpoint(folder, CheckpointPayload("", fingerprint, snapshot)),
       "This checkpoint needs matching game data and a supported save format.", false},
      {"a trailing byte",
       WriteCheckpoint(folder, [&] { Bytes b = CheckpointPayload(LanBuildId(), fingerprint, snapshot); b.push_back(0); return b; }()),
       "This checkpoint needs matching game data and a supported save format.", false},
      {"a snapshot that does not load", WriteCheckpoint(folder, CheckpointPayload(LanBuildId(), fingerprint, Bytes{1, 2, 3})),
       "Could not restore this campaign.", true},
  };
  for (const auto& c : cases) {
    // Each refusal marks the host as failed and the last one drops the link, so every case
    // connects and readies both players again.
    ASSERT_TRUE(pair.Connect()) << c.name;
    ASSERT_TRUE(pair.ReadyBoth()) << c.name;
    EXPECT_FALSE(pair.host.game->ResumeCampaign(*pair.host.app, c.path)) << c.name;
    const std::string text = c.text != nullptr ? c.text : "Cannot load checkpoint: " + reader_error;
    EXPECT_EQ(pair.host.game->GetStatusText(), text) << c.name;
    EXPECT_TRUE(pair.host.state().failed) << c.name;
    EXPECT_FALSE(pair.host.game->IsCampaignRunning()) << c.name;
    EXPECT_EQ(pair.host.state().link->State() == LanLinkState::Connected, !c.ends) << c.name;
  }
}

// ---------------------------------------------------------------------------------------------
// Campaign updates

TEST(LanCampaignUpdateTest, UpdatesGoAtMostEvery200MsOnlyWhenSomethingChangedAndLeaveTheGuestEqualToTheHost) {
  LanCampaignPair pair;
  ASSERT_TRUE(pair.StartCampaign());
  // The first update after the snapshot goes whatever changed, 200 ms after the last.
  pair.clock.Advance(kUpdateGap);
  // This uses up the update that goes out unconditionally, so that from here on each further
  // update needs both a change and the 200 ms.
  ASSERT_TRUE(AwaitUpdates(pair, 1));

  // Many steps within 200 ms: no update until the 200 ms have passed, then exactly one.
  const int before = pair.guest.app->updates_applied;
  const uint32_t tick = TickOf(pair.host);
  // Two ticks have passed on the host, so there is certainly something to send. The clock has not
  // been advanced, so only the time limit holds the update back during the frames that follow.
  ASSERT_TRUE(pair.Until([&] { return TickOf(pair.host) >= tick + 2; }));
  for (int i = 0; i < 50; ++i) pair.Frames();
  EXPECT_EQ(pair.guest.app->updates_applied, before);
  pair.clock.Advance(kUpdateGap);
  ASSERT_TRUE(AwaitUpdates(pair, 1));
  // The campaign keeps stepping through these frames, but the clock is not advanced again, so the
  // count must stay at one more than before.
  for (int i = 0; i < 200; ++i) pair.Frames();
  EXPECT_EQ(pair.guest.app->updates_applied, before + 1);

  // Paused: the pause itself is one update, then nothing changes and none is sent.
  pair.host.game->TogglePause();
  // The step in progress must end as well. Otherwise the host's world could still change after the
  // update that is meant to be the last.
  ASSERT_TRUE(pair.Until([&] { return pair.guest.game->IsPaused() && !pair.host.app->LanStepInProgress(); }));
  pair.clock.Advance(kUpdateGap);
  ASSERT_TRUE(AwaitUpdates(pair, 1));
  const int paused = pair.guest.app->updates_applied;
  // The 200 ms pass in every round, so an update would be allowed five times over; only the
  // unchanged world keeps it from going.
  for (int round = 0; round < 5; ++round) {
    pair.clock.Advance(kUpdateGap);
    for (int i = 0; i < 50; ++i) pair.Frames();
  }
  EXPECT_EQ(pair.guest.app->updates_applied, paused);
  // With nothing left to send, both worlds must give the same bytes. This would expose a change
  // that an update left out.
  EXPECT_EQ(CaptureOf(pair.guest), CaptureOf(pair.host));
  EXPECT_EQ(pair.guest.game->ReplicaTick(), pair.host.game->ReplicaTick());
  EXPECT_EQ(pair.guest.game->ReplicaTick(), TickOf(pair.host));
}

TEST(LanCampaignUpdateTest, NoUpdateGoesWhileASnapshotAcknowledgementIsDue) {
  LanCampaignPair pair;
  ASSERT_TRUE(pair.StartCampaign());
  // Set by hand to hold the host in the waiting state after the real acknowledgement has come. The
  // update is due throughout, and it goes once the flag is cleared without the clock moving again.
  pair.host.state().awaitingSnapshotAck = true;
  pair.clock.Advance(kUpdateGap);
  for (int i = 0; i < 100; ++i) pair.Frames();
  EXPECT_EQ(pair.guest.app->updates_applied, 0);
  pair.host.state().awaitingSnapshotAck = false;
  ASSERT_TRUE(AwaitUpdates(pair, 1));
}

TEST(LanCampaignUpdateTest, NoUpdateGoesWhileBytesWaitToGoOut) {
  LanCampaignPair pair;
  ASSERT_TRUE(pair.StartCampaign());
  pair.clock.Advance(kUpdateGap);
  ASSERT_TRUE(AwaitUpdates(pair, 1));
  // A step the guest has not seen yet, ended within the 200 ms, so that the next update is due.
  const uint32_t tick = TickOf(pair.host);
  ASSERT_TRUE(pair.Until([&] { return TickOf(pair.host) > tick && !pair.host.app->LanStepInProgress(); }));
  // The host's record of its last update shows directly whether EndFrame sent one, without waiting
  // for the guest to apply anything.
  const int64_t last = pair.host.state().lastUpdate;
  const int before = pair.guest.app->updates_applied;
  pair.clock.Advance(kUpdateGap);

  // Sent outside a frame, so the bytes are still in the queue when EndFrame is called below.
  ASSERT_TRUE(pair.host.state().link->SendFrame(static_cast<uint32_t>(LanFrameType::KeepAlive), {}));
  ASSERT_NE(pair.host.state().link->QueuedOutBytes(), 0u);
  {
    CampaignScope scope(pair.host.app->campaign());
    // EndFrame is called alone and not through Frame, which could drain the queue first. The scope
    // above stands in for the one a whole frame would need around the host's campaign.
    pair.host.game->EndFrame(*pair.host.app);
  }
  EXPECT_EQ(pair.host.state().lastUpdate, last);

  // Once the queue has drained, the update goes.
  ASSERT_TRUE(AwaitUpdates(pair, 1));
  EXPECT_EQ(pair.guest.app->updates_applied, before + 1);
  EXPECT_NE(pair.host.state().lastUpdate, last);
}

TEST(LanCampaignUpdateTest, AReplicaTheGuestCannotApplyEndsTheConnectionWithTheReadersReason) {
  LanCampaignPair pair;
  ASSERT_TRUE(pair.StartCampaign());
  Bytes replica = CaptureOf(pair.host);
  // Half a replica breaks off in the middle of its data, so the reader must fail with a reason of
  // its own.
  replica.resize(replica.size() / 2);
  std::string reason;
  {
    CampaignScope scope(pair.guest.app->campaign());
    WorldReplicaState scratch;
    test::RecordingReplicaNotifications ignored;
    // The same bytes are first applied with a scratch state and a separate notification sink, only
    // to learn the reason. The guest's status must then repeat it behind the prefix.
    ASSERT_FALSE(ApplyWorldReplica(scratch, *pair.guest.app->driver()->GetGameManager(), replica, reason, ignored));
  }
  Deliver(pair.guest, LanFrameType::CampaignUpdate, replica);
  EXPECT_EQ(pair.guest.game->GetStatusText(), "Could not apply campaign update: " + reason);
  EXPECT_TRUE(pair.guest.state().failed);
}

// ---------------------------------------------------------------------------------------------
// Orders

// A guest order of the speed kind: the side's day length, checked again on the host.
std::unique_ptr<MessageBase> SpeedOrder(int32_t side, int32_t day_length) {
  // Nothing is checked while the order is built, so a test can also send a value that the host
  // refuses: 60 is accepted below and 7 is not.
  auto order = std::make_unique<NetMsg280>();
  order->SetSide(side);
  order->SetDayLength(day_length);
  return order;
}

// A sided message with an id outside the orders.
class Message641 final : public SidedValueMessage {
 public:
  // The checks all answer 1, so the id is the only reason left for the guest to drop this message.
  int32_t TypeId() const override { return 641; }
  int32_t Validate(CheckResult*) override { return 1; }
  int32_t ValidateForExecution(CheckResult*) override { return 1; }
  int32_t Execute(CheckResult*) override { return 1; }
};

// Gives -1 when the side has no Side object, a value that cannot be taken for the day length of 60
// the tests wait for.
int32_t DayLengthOf(LanComputer& computer, int32_t side) {
  CampaignScope scope(computer.app->campaign());
  auto* view = dynamic_cast<Side*>(GetSide(side));
  return view != nullptr ? view->GetTickPace() : -1;
}

TEST(LanCampaignOrderTest, AnAcceptedOrderTakesTheGuestControllersNextIdAndShowsInTheNextUpdate) {
  LanCampaignPair pair;
  ASSERT_TRUE(pair.StartCampaign());
  // Paused, the host's LAN player numbers no tick markers meanwhile.
  pair.host.game->TogglePause();
  ASSERT_TRUE(pair.Until([&] { return pair.guest.game->IsPaused() && !pair.host.app->LanStepInProgress(); }));
  PlayerController* lan_player = pair.host.app->session()->GetController(2);
  const uint32_t next_id = lan_player->GetNextId();
  // The day length must not be 60 already, or reading 60 later would prove nothing about the
  // order.
  ASSERT_NE(DayLengthOf(pair.host, 2), 60);
  {
    CampaignScope scope(pair.guest.app->campaign());
    // Delivered through the guest's session, as an order given in its game would be, so the route
    // from the session to the link is tested too.
    pair.guest.app->session()->DeliverMessage(SpeedOrder(2, 60), 2);
  }
  EXPECT_EQ(pair.guest.state().lastSentOrderSerial, 1u);
  ASSERT_TRUE(pair.Until([&] { return pair.host.game->AcceptedOrderCount() == 1; }));
  EXPECT_EQ(pair.host.state().lastAcceptedOrderSerial, 1u);
  // The order takes exactly one id. This can be counted because the paused game uses up none in
  // the meantime.
  EXPECT_EQ(lan_player->GetNextId(), next_id + 1);
  // The host has to run again to carry out the order, and the clock has to pass the gap before the
  // changed day length can travel to the guest.
  pair.host.game->TogglePause();
  pair.clock.Advance(kUpdateGap);
  ASSERT_TRUE(pair.Until([&] { return DayLengthOf(pair.guest, 2) == 60; }));
  EXPECT_EQ(DayLengthOf(pair.host, 2), 60);
}

TEST(LanCampaignOrderTest, AnOrderThatFailsItsCheckOnTheHostGivesOneNoticeAndKeepsTheLink) {
  LanCampaignPair pair;
  ASSERT_TRUE(pair.StartCampaign());
  {
    CampaignScope scope(pair.guest.app->campaign());
    pair.guest.app->session()->DeliverMessage(SpeedOrder(2, 7), 2);
  }
  const std::string notice = "An order could not be applied because the game state changed. Try it again.";
  ASSERT_TRUE(pair.Until([&] { return pair.guest.state().remoteNotice == notice; }));
  EXPECT_EQ(pair.guest.game->GetStatusText(), notice);
  // The notice lasts 6 seconds, given in nanoseconds and counted from its arrival.
  EXPECT_EQ(pair.guest.state().remoteNoticeExpiry, pair.clock.Now() + 6000000000);
  EXPECT_EQ(pair.host.game->AcceptedOrderCount(), 0u);
  // The serial is used up even though the order was refused and not counted as accepted. The
  // guest's next order carries 2, so without this the host would take it for one that skips ahead.
  EXPECT_EQ(pair.host.state().lastAcceptedOrderSerial, 1u);
  for (int i = 0; i < 50; ++i) pair.Frames();
  EXPECT_TRUE(pair.host.game->IsLinkUp());
  EXPECT_TRUE(pair.guest.game->IsLinkUp());
  EXPECT_FALSE(pair.host.state().failed);
}

TEST(LanCampaignOrderTest, TheGuestSendsOnlyItsOwnSidesOrdersAndNoneWithoutTheLink) {
  LanCampaignPair pair;
  ASSERT_TRUE(pair.StartCampaign());
  LanGame& guest = *pair.guest.game;
  const std::string status = guest.GetStatusText();
  // The guest plays side 2. The message's own side and the side given to Submit are separate
  // columns, because the guest has to drop an order when either of them is not its own.
  const struct {
    const char* name;
    int32_t type_id;
    int32_t message_side;
    int32_t side;
  } dropped[] = {{"id 641", 641, 2, 2}, {"the host's side", NetMsg280::kTypeId, 1, 1},
                 {"given for another side", NetMsg280::kTypeId, 2, 1}};
  for (const auto& c : dropped) {
    std::unique_ptr<MessageBase> message = SpeedOrder(c.message_side, 60);
    if (c.type_id == 641) {
      auto other = std::make_unique<Message641>();
      other->SetSide(c.message_side);
      message = std::move(other);
    }
    // True means that Submit took the message, not that it was sent. A dropped order is consumed
    // as well, so the caller's pointer is null, while status and serial stay as they were.
    EXPECT_TRUE(guest.Submit(message, c.side)) << c.name;
    EXPECT_EQ(message, nullptr) << c.name;
    EXPECT_EQ(guest.GetStatusText(), status) << c.name;
    EXPECT_EQ(pair.guest.state().lastSentOrderSerial, 0u) << c.name;
  }
  // Not the guest's to take: on the host, a null message, while a snapshot loads.
  std::unique_ptr<MessageBase> order = SpeedOrder(1, 60);
  // False leaves the order with the caller, who still owns it and may handle it in another way.
  EXPECT_FALSE(pair.host.game->Submit(order, 1));
  EXPECT_NE(order, nullptr);
  std::unique_ptr<MessageBase> none;
  EXPECT_FALSE(guest.Submit(none, 2));
  // Set by hand to put the guest in the state of applying the host's data, during which it must
  // not take orders.
  pair.guest.state().applyingRemote = true;
  order = SpeedOrder(2, 60);
  EXPECT_FALSE(guest.Submit(order, 2));
  pair.guest.state().applyingRemote = false;

  guest.RetryConnection();
  // The order refused just before is still owned here and is given again. Without a link it is
  // taken and lost with a status text, but no serial is used, so the numbering has no gap after
  // the reconnection.
  EXPECT_TRUE(guest.Submit(order, 2));
  EXPECT_EQ(guest.GetStatusText(), "Order not sent. Wait for the connection to return.");
  EXPECT_EQ(pair.guest.state().lastSentOrderSerial, 0u);
}

// The body of a PlayerOrder frame: the 64-bit serial, then the order as one bounded string. Tests
// choose the serial freely, which the guest's own sending does not allow.
Bytes OrderPayload(uint64_t serial, const Bytes& body) {
  LanPayloadWriter writer;
  writer.U64(serial);
  writer.String(std::string_view(reinterpret_cast<const char*>(body.data()), body.size()), kMaxLanBody);
  return writer.bytes();
}

// The type id is written apart from the message, so a body can claim an id that its content does
// not have.
Bytes OrderBody(const MessageBase& message, int32_t type_id) {
  io::MemoryWriter writer(kMaxLanBody);
  WriteInt32(writer.Stream(), type_id);
  message.Save(writer.Stream());
  return writer.TakeBytes();
}

TEST(LanCampaignOrderTest, TheHostRefusesOrdersThatRepeatASerialDoNotReadOrAreNotTheGuestSides) {
  const std::unique_ptr<MessageBase> guest_order = SpeedOrder(2, 60);
  const std::unique_ptr<MessageBase> host_order = SpeedOrder(1, 60);
  const Bytes good = OrderBody(*guest_order, NetMsg280::kTypeId);
  // A new host has accepted nothing and expects serial 1, so 0 repeats and 2 skips ahead. The
  // remaining rows use serial 1 and go wrong in one place each: the id, one byte too many, one
  // byte too few, or the side.
  const struct {
    const char* name;
    uint64_t serial;
    Bytes body;
    const char* text;
  } cases[] = {
      {"a repeated serial", 0, good, "Invalid player order."},
      {"a serial ahead", 2, good, "Invalid player order."},
      {"id 641", 1, OrderBody(*guest_order, 641), "Unsupported player order."},
      {"id 511", 1, OrderBody(*guest_order, 511), "Unsupported player order."},
      {"a trailing byte", 1, [&] { Bytes b = good; b.push_back(0); return b; }(), "Could not read player order."},
      {"a short body", 1, Bytes(good.begin(), good.end() - 1), "Could not read player order."},
      {"the host's side", 1, OrderBody(*host_order, NetMsg280::kTypeId), "Player order belongs to the wrong faction."},
  };
  for (const auto& c : cases) {
    LanCampaignPair pair;
    ASSERT_TRUE(pair.StartCampaign());
    // Delivered straight to the host, because the guest's own Submit would already have dropped
    // several of these orders. The host has to check them without relying on the guest.
    Deliver(pair.host, LanFrameType::PlayerOrder, OrderPayload(c.serial, c.body));
    EXPECT_EQ(pair.host.game->GetStatusText(), c.text) << c.name;
    EXPECT_EQ(pair.host.game->AcceptedOrderCount(), 0u) << c.name;
    // The refusal ends the connection and its reason travels along, so the guest fails with the
    // same text as the host.
    ASSERT_TRUE(pair.Until([&] { return pair.guest.state().failed; })) << c.name;
    EXPECT_EQ(pair.guest.game->GetStatusText(), c.text) << c.name;
  }
}

// ---------------------------------------------------------------------------------------------
// Notifications

Bytes NotificationPayload(const NotifPayload& notification) {
  // The body is written first into a buffer of its own, since the frame carries the notification's
  // code ahead of the body as one bounded string.
  io::MemoryWriter body(kMaxLanBody);
  notification.Write(body.Stream());
  const Bytes bytes = body.TakeBytes();
  LanPayloadWriter writer;
  writer.U32(static_cast<uint32_t>(notification.GetCode()));
  writer.String(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), kMaxLanBody);
  return writer.bytes();
}

// A notification whose body is longer than a frame takes.
class OversizedNotification final : public NotifPayload {
 public:
  int32_t Read(io::istream&) override { return 1; }
  int32_t Write(io::ostream& out) const override {
    // One byte over the limit, the smallest body that must be turned away.
    const std::vector<uint8_t> bytes(kMaxLanBody + 1, 1);
    out.write(bytes.data(), static_cast<int>(bytes.size()));
    return 1;
  }
  int32_t GetCode() const override { return 0x100; }
  void Dispatch(UiNotifHandlers&) const override {}
  void DispatchGeneric(UiNotice*) const override {}
};

TEST(LanCampaignNotificationTest, TheGuestSidesNotificationsFollowTheUpdateOfTheirStepToTheGuestsHuman) {
  LanCampaignPair pair;
  ASSERT_TRUE(pair.StartCampaign());
  ASSERT_NE(Notification(2), nullptr);
  auto* guest_human = dynamic_cast<test::TestHuman*>(pair.guest.app->session()->GetLocalHuman());
  ASSERT_NE(guest_human, nullptr);
  {
    CampaignScope scope(pair.host.app->campaign());
    // Given to the host's controller for side 2, which stands for the guest, so it must go into
    // the queue for the network and not to a human on the host.
    pair.host.app->session()->GetController(2)->ReceiveNotification(Notification(2, 41));
  }
  EXPECT_EQ(pair.host.state().notificationQueue.size(), 1u);
  for (int i = 0; i < 100; ++i) pair.Frames();
  // The notification waits for the next update and does not run ahead of it. Otherwise the guest
  // would be told of something its own world does not show yet.
  EXPECT_TRUE(guest_human->received.empty());
  const int updates = pair.guest.app->updates_applied;
  pair.clock.Advance(kUpdateGap);
  ASSERT_TRUE(pair.Until([&] { return !guest_human->received.empty(); }));
  // Exactly one update was applied by the time the notification arrived, so the two came together
  // and in that order.
  EXPECT_EQ(pair.guest.app->updates_applied, updates + 1);
  EXPECT_TRUE(pair.host.state().notificationQueue.empty());
  auto* received = dynamic_cast<IntPairPayload*>(guest_human->received[0].get());
  ASSERT_NE(received, nullptr);
  EXPECT_EQ(received->GetOldValue(), 41);
}

TEST(LanCampaignNotificationTest, TheHostQueuesAtMost4096NotificationsOfAtMost256KiB) {
  LanCampaignPair pair;
  ASSERT_TRUE(pair.StartCampaign());
  LanGame& host = *pair.host.game;
  // One more than the queue holds. The last notification is still taken from the caller, but it is
  // dropped and the size stays at 4096.
  for (int i = 0; i < 4097; ++i) {
    std::unique_ptr<NotifPayload> payload = Notification(2, i);
    EXPECT_TRUE(host.ForwardNotification(payload));
    EXPECT_EQ(payload, nullptr);
  }
  EXPECT_EQ(pair.host.state().notificationQueue.size(), 4096u);
  // Emptied first, so that the oversized notification is dropped for its length and not because
  // the queue is full.
  pair.host.state().notificationQueue.clear();
  std::unique_ptr<NotifPayload> oversized = std::make_unique<OversizedNotification>();
  EXPECT_TRUE(host.ForwardNotification(oversized));
  EXPECT_TRUE(pair.host.state().notificationQueue.empty());
  // Not the host's to take: on the guest, and a null payload.
  std::unique_ptr<NotifPayload> payload = Notification(1);
  EXPECT_FALSE(pair.guest.game->ForwardNotification(payload));
  EXPECT_NE(payload, nullptr);
  std::unique_ptr<NotifPayload> none;
  EXPECT_FALSE(host.ForwardNotification(none));
}

TEST(LanCampaignNotificationTest, ANotificationOfTheOtherSideOrWithoutALocalHumanIsRefused) {
  LanCampaignPair pair;
  ASSERT_TRUE(pair.StartCampaign());
  // The guest plays side 2, so a notification for side 1 is not meant for it and must be refused
  // even though its data can be read.
  Deliver(pair.guest, LanFrameType::PlayerNotification, NotificationPayload(*Notification(1)));
  EXPECT_EQ(pair.guest.game->GetStatusText(), "Invalid campaign notification data.");

  // A guest in the lobby has no game to give it to.
  LanCampaignPair lobby;
  ASSERT_TRUE(lobby.Connect());
  Deliver(lobby.guest, LanFrameType::PlayerNotification, NotificationPayload(*Notification(2)));
  EXPECT_EQ(lobby.guest.game->GetStatusText(), "Invalid campaign notification data.");
  EXPECT_TRUE(lobby.guest.state().failed);
}

TEST(LanCampaignOutcomeTest, TheHostsEndPhaseReachesTheGuestMirrored) {
  LanCampaignPair pair;
  ASSERT_TRUE(pair.StartCampaign());
  // Phase 15 is not an end of the campaign and must not be sent. The guest's list below holds a
  // single entry, which shows that only the second call went out.
  pair.host.game->SendCampaignOutcome(15);
  pair.host.game->SendCampaignOutcome(kPhaseAllianceDefeat);
  ASSERT_TRUE(pair.Until([&] { return !pair.guest.app->phases.empty(); }));
  EXPECT_EQ(pair.guest.app->phases, std::vector<int32_t>{kPhaseEmpireVictory});
  // A guest sends none: the host, which would refuse one, goes on as it was.
  const std::string host_status = pair.host.game->GetStatusText();
  pair.guest.game->SendCampaignOutcome(kPhaseAllianceDefeat);
  // These frames give a wrongly sent outcome time to reach the host before its absence is checked.
  for (int i = 0; i < 20; ++i) pair.Frames();
  EXPECT_TRUE(pair.host.app->phases.empty());
  EXPECT_FALSE(pair.host.state().failed);
  EXPECT_EQ(pair.host.game->GetStatusText(), host_status);
}

// ---------------------------------------------------------------------------------------------
// A whole campaign

size_t CheckpointsOf(LanComputer& computer, uint8_t automatic) {
  // Counts the files in the computer's save folder whose automatic flag equals the argument: 1 for
  // automatic checkpoints, 0 for manual ones. It reads the disk, so it also shows that the guest's
  // copy has really been written.
  size_t count = 0;
  for (const CheckpointListEntry& entry : ListCheckpointFiles(computer.state().saveFolder)) {
    count += entry.automatic == automatic ? 1 : 0;
  }
  return count;
}

TEST(LanCampaignEndToEndTest, ABattleTheGuestDecidesCheckpointsALostLinkAResumeElsewhereAndTheOutcome) {
  LanCampaignPair pair;
  pair.guest.app->shell.choose_answer = 0;
  ASSERT_TRUE(pair.StartCampaign());
  // The start's automatic checkpoint, on both computers.
  pair.clock.Advance(2000000000);
  ASSERT_TRUE(pair.Until([&] { return CheckpointsOf(pair.host, 1) == 1 && CheckpointsOf(pair.guest, 1) == 1; }));

  // A battle: the guest chooses how to fight; its side's LAN player carries the choice on the host.
  ASSERT_TRUE(test::PlaceBattleIn(pair.host.app->campaign(), 1, nullptr));
  ASSERT_TRUE(pair.Until([&] { return pair.guest.state().battleRequestSeen; }));
  // The two sides are 1 and 2, so 3 minus the host's side gives the guest's: 1 gives 2 and 2 gives
  // 1.
  PlayerController* guest_side = pair.host.app->session()->GetController(3 - pair.host.game->GetSettings().side);
  {
    CampaignScope scope(pair.guest.app->campaign());
    // The choice is made by the human in the guest's campaign and must then appear on the host's
    // controller for that side, where the battle is waiting for it.
    pair.guest.app->human()->Decide(PlayerController::kChoiceTakeCommand, 1.0f);
  }
  ASSERT_TRUE(pair.Until([&] { return guest_side->GetChoiceCode() == PlayerController::kChoiceTakeCommand; }));
  // The flow being back in its strategic state means that the battle is over, so the steps that
  // follow start from a normal campaign.
  ASSERT_TRUE(pair.Until([&] { return pair.host.app->flow->GetState() == kFlowStrat; }));
  EXPECT_EQ(pair.guest.app->human()->asked, (std::vector<int32_t>{0, 1}));

  // F8 on the host: a manual checkpoint at the next step boundary, copied to the guest.
  {
    CampaignScope scope(pair.host.app->campaign());
    EXPECT_TRUE(pair.host.game->SaveCheckpointNow(*pair.host.app, false));
  }
  pair.clock.Advance(2000000000);
  ASSERT_TRUE(pair.Until([&] { return CheckpointsOf(pair.host, 0) == 1 && CheckpointsOf(pair.guest, 0) == 1; }));

  // The link goes and comes back: the guest gets the campaign as it is now.
  pair.guest.game->RetryConnection();
  ASSERT_TRUE(pair.Until([&] { return pair.host.state().link->State() != LanLinkState::Connected; }));
  // All three conditions are needed: the new handshake is complete, the guest has loaded the
  // campaign, and the host has its acknowledgement. The handshake alone comes before the snapshot
  // is loaded.
  ASSERT_TRUE(pair.Until([&] {
    return pair.guest.state().handshakeDone && !pair.guest.state().awaitingCampaign && !pair.host.state().awaitingSnapshotAck;
  }));
  EXPECT_EQ(pair.guest.game->ReplicaTick(), pair.host.state().snapshotTick);
  EXPECT_FALSE(pair.host.state().failed);
  EXPECT_FALSE(pair.guest.state().failed);

  // A new hosting resumes the host's manual checkpoint.
  std::string manual;
  for (const CheckpointListEntry& entry : ListCheckpointFiles(pair.host.state().saveFolder)) {
    // The loop keeps the last match, but the count above found exactly one manual checkpoint on
    // the host, so there is no choice to make.
    if (entry.automatic == 0) manual = entry.path;
  }
  CheckpointRecord saved;
  ReadCheckpointFile(manual, saved);
  ASSERT_TRUE(saved.valid);
  // A second pair with sessions of its own takes over the file, so whatever the resume knows about
  // the campaign has to come from the checkpoint.
  LanCampaignPair later;
  ASSERT_TRUE(later.Connect());
  ASSERT_TRUE(later.ReadyBoth());
  ASSERT_TRUE(later.host.game->ResumeCampaign(*later.host.app, manual));
  // This file was written by the running host, so the tick in its metadata must be the one the
  // restored driver stands at.
  EXPECT_EQ(later.host.app->driver()->CurrentStep(), saved.metadata.gameTick);
  ASSERT_TRUE(later.Until([&] { return later.guest.state().campaignRunning && !later.host.state().awaitingSnapshotAck; }));
  EXPECT_EQ(later.host.state().campaignId, pair.host.state().campaignId);
  EXPECT_EQ(later.guest.state().campaignId, pair.host.state().campaignId);
  // The campaign id travels with the checkpoint and stays the same on both computers, while each
  // new hosting gets a session id of its own.
  EXPECT_NE(later.host.state().sessionId, pair.host.state().sessionId);

  // The host's campaign ends in the Alliance's defeat: the guest's in the Empire's victory.
  later.host.game->SendCampaignOutcome(kPhaseAllianceDefeat);
  ASSERT_TRUE(later.Until([&] { return !later.guest.app->phases.empty(); }));
  EXPECT_EQ(later.guest.app->phases, std::vector<int32_t>{kPhaseEmpireVictory});
}

}  // namespace
}  // namespace qor::net
