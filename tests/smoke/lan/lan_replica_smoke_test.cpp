// The LAN replica self-test on new games of the invented install, run by the headless runner as the
// program runs it.
#include "smoke/lan/lan_replica_smoke.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/qorvessan_application.h"
#include "core/base/campaign.h"
#include "core/base/save_stream.h"
#include "core/objects/game_root.h"
#include "net/message_codec.h"
#include "net/world_replica.h"
#include "sim/game_manager.h"
#include "sim/game_step_driver.h"
#include "sim/message_factory.h"
#include "sim/message_lockstep.h"
#include "support/factory_table_scope.h"
#include "support/self_test_probe.h"
#include "ui/map/galaxy_window.h"

namespace qor::smoke {
namespace {

// Drives the replica self-test and its helper checks inside games started by the headless runner,
// and compares captures of the world taken before and after. ReplicaRun installs a case's lambda
// as the probe; Run starts the game, and the lambda works on it through CurrentGameManager.
// Results go into locals of the case, which are compared once Run has returned, and a thrown
// failure waits in the run's failure text. Equal captures mean that the self-test restored
// everything the capture covers. The codec case needs no game and calls its helper directly.
net::Bytes CaptureNow() {
  net::Bytes bytes;
  std::string error;
  EXPECT_TRUE(net::CaptureWorldReplica(*CurrentGameManager(), bytes, error)) << error;
  return bytes;
}

// The runner's game with QOR_LAN_REPLICA_SMOKE set and the system's temporary folder inside the fixture;
// `check` runs in the self-test's place, a thrown failure kept in `failure`.
struct ReplicaRun : test::ProbedSimRun {
  // The probe keeps a copy of check but only a pointer to this object, so a ReplicaRun must stay
  // where it was built until Run is over.
  explicit ReplicaRun(std::function<void(app::QorvessanApplication&)> check) {
    probe.lan_replica = [this, check](app::QorvessanApplication& application) {
      CampaignScope scope(application.GetCampaign());
      // Only runtime_error is turned into text; an exception of another type passes on to the
      // caller. A failed ASSERT inside check merely returns from it, so the case still goes on
      // after Run.
      try {
        check(application);
      } catch (const std::runtime_error& error) {
        failure = error.what();
      }
    };
  }
  int32_t Run() {
    temporary = fixture.Path("tmp");
    std::filesystem::create_directories(temporary);
    const char* old = std::getenv("TMPDIR");
    // Copied because the setenv below may invalidate the pointer getenv returned. From here on,
    // old is only compared with null.
    const std::string kept = old != nullptr ? old : "";
    setenv("TMPDIR", temporary.c_str(), 1);
    const int32_t code = ProbedSimRun::Run("QOR_LAN_REPLICA_SMOKE");
    // An unset TMPDIR is unset again rather than set to an empty string, which would be a
    // different environment for later cases.
    if (old != nullptr) {
      setenv("TMPDIR", kept.c_str(), 1);
    } else {
      unsetenv("TMPDIR");
    }
    return code;
  }
  // Meaningful only after Run, which fills in temporary and creates the folder; is_empty throws on
  // a path that does not exist.
  bool TemporaryFolderEmpty() const { return std::filesystem::is_empty(temporary); }

  // Stays empty when check returns without throwing, so comparing it with "" is the test for
  // success.
  std::string failure;
  std::string temporary;
};

// The size of the running game's full save.
size_t FullSaveSize() {
  io::MemoryWriter memory(0x10000000);
  // Save signals success with a non-zero value. The byte count is the number the first case
  // expects to find in the self-test's output.
  EXPECT_NE(CurrentStepDriver()->Save(memory), 0);
  return memory.GetBytes().size();
}

TEST(LanReplicaSmoke, PassesOnTheFixtureCampaignAndLeavesItAsItFoundIt) {
  net::Bytes before;
  net::Bytes after;
  size_t save_size = 0;
  ReplicaRun run([&](app::QorvessanApplication& application) {
    before = CaptureNow();
    // Measured before the self-test runs, so the expected number comes from the untouched game and
    // not from the self-test's own result.
    save_size = FullSaveSize();
    RunLanReplicaSmoke(application);
    // Skipped when the self-test throws: after then stays empty and the comparison fails along
    // with the failure text.
    after = CaptureNow();
  });
  ASSERT_TRUE(run.fixture.ok()) << run.fixture.failure();
  EXPECT_EQ(run.Run(), 0) << run.fixture.error_output;
  EXPECT_EQ(run.failure, "");
  // The fixture's first leaf is a fleet in a system, and the galaxy has more systems of its type.
  EXPECT_EQ(run.fixture.error_output,
            "LAN full-save byte parity passed: " + std::to_string(save_size) +
                " bytes\n"
                "LAN replica smoke passed: updates, identity, malformed packets, creation, deletion, reparent\n");
  // Without this check, two captures that both came out empty would pass as equal.
  EXPECT_FALSE(before.empty());
  EXPECT_EQ(after, before);
  // Run pointed TMPDIR here, so a file the self-test wrote to the temporary folder and did not
  // remove would show up.
  EXPECT_TRUE(run.TemporaryFolderEmpty());
}

TEST(LanReplicaSmoke, ALeafWhoseParentIsAloneOfItsTypeSkipsTheChangeOfParent) {
  net::Bytes before;
  net::Bytes after;
  ReplicaRun run([&](app::QorvessanApplication& application) {
    // The first leaf moved under the game root, the only object of its type: it is then the walk's first
    // leaf, as the root's children lead with the fleets' low keys.
    GameRoot* root = CurrentGameManager()->GetRoot();
    ThreeViewLeaf leaf;
    ASSERT_TRUE(FindThreeViewLeaf(*root, leaf));
    // Each view's copy goes under the root of the same view, so the three trees still agree on
    // where the leaf belongs.
    for (int32_t i = 0; i < 3; ++i) ASSERT_NE(root->GetView(i)->AttachChild(leaf.copies[i], nullptr), 0);
    ThreeViewLeaf moved;
    ASSERT_TRUE(FindThreeViewLeaf(*root, moved));
    // A second search proves that the moved leaf is now the one the self-test will pick. Otherwise
    // the run could take another leaf and never meet the missing parent.
    ASSERT_EQ(moved.parents[0], root);
    // Taken after the move, so the self-test has to restore the rearranged world and not the
    // fixture's first one.
    before = CaptureNow();
    RunLanReplicaSmoke(application);
    after = CaptureNow();
  });
  ASSERT_TRUE(run.fixture.ok()) << run.fixture.failure();
  run.Run();
  EXPECT_EQ(run.failure, "");
  // Searched for within the output, as the self-test prints its line on save parity as well. The
  // ending in brackets replaces the word "reparent" of the full run.
  EXPECT_NE(run.fixture.error_output.find("LAN replica smoke passed: updates, identity, malformed packets, "
                                          "creation, deletion (no second compatible parent)\n"),
            std::string::npos)
      << run.fixture.error_output;
  EXPECT_EQ(after, before);
}

TEST(LanReplicaSmoke, FilesTheSampleMessagesFactoryWhenTheTableLacksIt) {
  ReplicaRun run([](app::QorvessanApplication& application) {
    // The table starts empty, so the lookup after the self-test can succeed only if the factory
    // was filed during it. The lookup stays inside the scope, while this table is in use.
    test::FactoryTableScope<MessageFactoryTable> scope(MessageFactories(), test::TableStart::kEmpty);
    RunLanReplicaSmoke(application);
    EXPECT_NE(FindMessageFactory(NetMsg4::kTypeId), nullptr);
  });
  ASSERT_TRUE(run.fixture.ok()) << run.fixture.failure();
  run.Run();
  EXPECT_EQ(run.failure, "");
}

TEST(LanReplicaSmoke, TheRetiredCloneStaysAtItsAddressInAnOpenStatusWindow) {
  net::Bytes before;
  net::Bytes after;
  ReplicaRun run(
      [&](app::QorvessanApplication& application) {
        // The cast gives null for a window of another class, which the next line turns into a
        // plain failure. The window opens before the first capture, so whatever opening it changes
        // is in both captures.
        auto* galaxy = dynamic_cast<map::GalaxyWindow*>(application.ShowGalaxyWindow());
        ASSERT_NE(galaxy, nullptr);
        // A side's galaxy screen: the self-test opens its status window on the clone.
        ASSERT_TRUE(galaxy->Side() == 1 || galaxy->Side() == 2) << galaxy->Side();
        before = CaptureNow();
        RunLanReplicaSmoke(application);
        after = CaptureNow();
      });
  ASSERT_TRUE(run.fixture.ok()) << run.fixture.failure();
  EXPECT_EQ(run.Run(), 0) << run.fixture.error_output;
  EXPECT_EQ(run.failure, "");
  // Only the start of the line is matched, so the case passes with or without a second compatible
  // parent.
  EXPECT_NE(run.fixture.error_output.find("LAN replica smoke passed: "), std::string::npos)
      << run.fixture.error_output;
  EXPECT_EQ(after, before);
}

TEST(LanReplicaSmoke, APacketTheReplicaTakesFailsTheMalformedPacketCheck) {
  ReplicaRun run([](app::QorvessanApplication&) {
    const net::Bytes baseline = CaptureNow();
    std::unique_ptr<net::WorldReplicaState> state = net::CreateWorldReplicaState();
    // The untouched capture stands in for the malformed packet too. The replica accepts it, so the
    // helper has to throw, which shows that it can detect an accepted packet.
    ExpectMalformedPacketRejected(*state, *CurrentGameManager(), baseline, baseline);
  });
  ASSERT_TRUE(run.fixture.ok()) << run.fixture.failure();
  run.Run();
  EXPECT_EQ(run.failure, "LAN replica smoke: malformed packet was accepted");
}

TEST(LanReplicaSmoke, ACodecThatTakesATrailingOrAMissingByteFailsWithItsOwnWording) {
  NetMsg4 sample;
  sample.SetTick(729);
  sample.SetChoice(3);
  sample.SetWeight(431.0f);
  sample.SetBattleKey(ObjectKey::Make(0x90, 17));
  net::MessageCodec codec;
  ASSERT_TRUE(codec.Encode(&sample));
  // Copied out of the codec because real loads other bytes into the same codec later on.
  const std::vector<uint8_t> encoded(codec.data(), codec.data() + codec.size());
  const size_t size = encoded.size();
  const MessageBytesDecoder real = [&codec](std::span<const uint8_t> bytes) {
    codec.SetBytes(bytes.data(), bytes.size());
    std::unique_ptr<MessageBase> taken;
    // A decode that reports failure but leaves an object behind still counts as taken; a refusal
    // must return false and leave taken null.
    return codec.Decode(&taken) || taken != nullptr;
  };
  // Without this, a codec that refused everything would pass the first row below.
  ASSERT_TRUE(real(encoded)) << "the whole message decodes";
  struct Case {
    const char* codec;
    MessageBytesDecoder decodes;
    const char* failure;
  };
  const Case cases[] = {
      {"the message codec", real, ""},
      {"one that takes a longer buffer", [size](std::span<const uint8_t> bytes) { return bytes.size() >= size; },
       "LAN replica smoke: message accepted trailing bytes"},
      {"one that takes a shorter buffer", [size](std::span<const uint8_t> bytes) { return bytes.size() <= size; },
       "LAN replica smoke: message accepted truncated bytes"},
  };
  for (const Case& c : cases) {
    // Fresh for each row; it stays empty when nothing is thrown, which is what the real codec's
    // row expects.
    std::string failure;
    try {
      ExpectPartialMessagesRefused(encoded, c.decodes);
    } catch (const std::runtime_error& error) {
      failure = error.what();
    }
    EXPECT_EQ(failure, c.failure) << c.codec;
  }
}

TEST(LanReplicaSmoke, TheLeafAndTheCompatibleParentAreFoundInTreeOrder) {
  ReplicaRun run([](app::QorvessanApplication&) {
    GameRoot* root = CurrentGameManager()->GetRoot();
    ThreeViewLeaf leaf;
    ASSERT_TRUE(FindThreeViewLeaf(*root, leaf));
    EXPECT_NE(leaf.copies[0], nullptr);
    // The three entries are the same object in three views: one shared key, and each copy below
    // the parent recorded at the same index.
    for (int32_t i = 0; i < 3; ++i) {
      EXPECT_EQ(leaf.copies[i]->GetParent(), leaf.parents[i]);
      EXPECT_EQ(leaf.copies[i]->GetKey(), leaf.key);
    }
    // Only one GameRoot exists: excluding it leaves no object of its type.
    EXPECT_EQ(FindCompatibleParent(*root, root, root->GetTypeCode()), nullptr);
    // The second argument is the object to leave out. With nothing left out the search returns the
    // root itself, so the starting object is searched too.
    EXPECT_EQ(FindCompatibleParent(*root, nullptr, root->GetTypeCode()), root);
  });
  ASSERT_TRUE(run.fixture.ok()) << run.fixture.failure();
  run.Run();
  EXPECT_EQ(run.failure, "");
}

TEST(LanReplicaSmoke, ALeafThatASideKeepsUnderItsRootIsPassedOver) {
  ReplicaRun run([](app::QorvessanApplication&) {
    GameRoot* root = CurrentGameManager()->GetRoot();
    ThreeViewLeaf first;
    ASSERT_TRUE(FindThreeViewLeaf(*root, first));
    // The Alliance's copy of the first leaf goes where the Alliance keeps what it does not see.
    GameObj* unseen = GetSideRoot() != nullptr ? GetSideRoot()->GetView(1) : nullptr;
    ASSERT_NE(unseen, nullptr);
    // Only the copy in view 1 moves; views 0 and 2 keep theirs in place. One hidden copy is enough
    // to disqualify the leaf.
    ASSERT_NE(unseen->AttachChild(first.copies[1], nullptr), 0);
    ASSERT_NE(first.copies[1]->IsUnderSideRoot(), 0);
    ThreeViewLeaf next;
    ASSERT_TRUE(FindThreeViewLeaf(*root, next));
    EXPECT_NE(next.key, first.key);
    for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(next.copies[i]->IsUnderSideRoot(), 0);
    // parents[1] was recorded before the move, so the copy returns to its old place. Finding the
    // same leaf again shows that its position alone had ruled it out.
    ASSERT_NE(first.parents[1]->AttachChild(first.copies[1], nullptr), 0);
    ThreeViewLeaf again;
    ASSERT_TRUE(FindThreeViewLeaf(*root, again));
    EXPECT_EQ(again.key, first.key);
  });
  ASSERT_TRUE(run.fixture.ok()) << run.fixture.failure();
  run.Run();
  EXPECT_EQ(run.failure, "");
}

}  // namespace
}  // namespace qor::smoke
