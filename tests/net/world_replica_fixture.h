// Two games of the synthetic campaign in one process for the world replica's tests: a host set up afresh
// and a guest loaded from the host's saved game, the guest's replica state, and a recorder of what the
// reconciliation tells the application.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/replica_notifications.h"
#include "core/base/campaign.h"
#include "core/objects/game_obj.h"
#include "core/objects/game_obj_child_set.h"
#include "core/objects/game_root.h"
#include "core/objects/object_registry.h"
#include "core/base/save_stream.h"
#include "net/world_replica.h"
#include "net/world_replica_reconciliation.h"
#include "support/managed_game.h"
#include "support/synthetic_campaign.h"
#include "support/test_game_obj.h"
#include "support/world_replica_bytes.h"

namespace qor::test {

using Bytes = net::Bytes;

// The saved form of a test copy without padding: the base part (44 bytes) and the padding count.
inline constexpr size_t kTestCopyFormSize = 48;

// One call the reconciliation made, as text: "moved <key> <copy?> <from> <from object?>", "changed <key>",
// "refresh <key>".
class RecordingReplicaNotifications : public app::ReplicaNotifications {
 public:
  int32_t PlayerSide() override { return side; }
  void ObjectMoved(ObjectKey key, GameObj* copy, ObjectKey from, GameObj* from_object) override {
    calls.push_back("moved " + Hex(key) + (copy != nullptr ? " copy " : " none ") + Hex(from) +
                    (from_object != nullptr ? " " + Hex(from_object->GetKey()) : " none"));
    copies.push_back(copy);
  }
  void ObjectChanged(ObjectKey key, GameObj* copy) override {
    calls.push_back("changed " + Hex(key));
    copies.push_back(copy);
  }
  void RefreshObject(ObjectKey key, GameObj* copy) override {
    calls.push_back("refresh " + Hex(key));
    copies.push_back(copy);
  }

  static std::string Hex(ObjectKey key) {
    char text[16];
    std::snprintf(text, sizeof text, "%08X", key.Value());
    return text;
  }

  int32_t side = 0;
  std::vector<std::string> calls;
  std::vector<GameObj*> copies;
};

// A view copy with only the GameObj part whose saved form the test chooses: the base part and `padding`
// bytes, or nothing at all.
class PaddedTestObj : public TestGameObj {
 public:
  explicit PaddedTestObj(uint32_t type_code = kTestUnitCode) : TestGameObj(type_code) {}
  int32_t Write(io::ostream& out) const override {
    if (writes_nothing) return 1;
    if (WriteBase(out) == 0) return 0;
    WriteInt32(out, static_cast<int32_t>(padding));
    const std::vector<uint8_t> bytes(padding, 0x5A);
    if (padding > 0) out.write(bytes.data(), static_cast<int>(padding));
    return out.good() ? 1 : 0;
  }
  int32_t Read(io::istream& in) override {
    if (ReadBase(in) == 0) return 0;
    int32_t count = 0;
    ReadInt32(in, &count);
    if (count < 0 || static_cast<uint32_t>(count) > net::kMaxReplicaPayload) return 0;
    std::vector<uint8_t> bytes(static_cast<size_t>(count));
    if (count > 0) in.read(bytes.data(), count);
    padding = static_cast<size_t>(count);
    return in.good() ? 1 : 0;
  }

  size_t padding = 0;
  bool writes_nothing = false;
};

class WorldReplicaGames : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    host_ = NewSetUpGame(&why);
    ASSERT_NE(host_, nullptr) << why;
    const std::vector<uint8_t> saved = host_->Save();
    ASSERT_FALSE(saved.empty());
    guest_ = std::make_unique<ManagedGame>(SharedSyntheticStaticData(&why));
    ASSERT_EQ(guest_->Load(saved, &why), 1) << why;
    state_ = net::CreateWorldReplicaState();
  }
  void TearDown() override {
    if (guest_ != nullptr) {
      CampaignScope scope(guest_->campaign());
      state_.reset();
    }
  }

  static Bytes Capture(ManagedGame& game) {
    CampaignScope scope(game.campaign());
    Bytes out;
    std::string error;
    EXPECT_TRUE(net::CaptureWorldReplica(game.manager(), out, error)) << error;
    return out;
  }
  static ReplicaParts Parts(const Bytes& replica) {
    ReplicaParts parts;
    EXPECT_TRUE(SplitReplica(replica, parts));
    return parts;
  }
  // A replica's clock words and its records in (key, view) order, whatever order it lists them in: an
  // edited replica applied makes a game whose capture holds the same, in the capture's order.
  static std::pair<net::ReplicaClockWords, net::ReplicaRecordList> Content(const Bytes& replica) {
    ReplicaParts parts = Parts(replica);
    std::sort(parts.records.begin(), parts.records.end(), [](const auto& a, const auto& b) {
      return net::ReplicaCopyId{a.key, a.view} < net::ReplicaCopyId{b.key, b.view};
    });
    return {parts.clock, parts.records};
  }
  // The guest's replica state applied to the guest, the calls recorded.
  bool Apply(const Bytes& replica, std::string& error) {
    CampaignScope scope(guest_->campaign());
    return net::ApplyWorldReplica(*state_, guest_->manager(), replica, error, recorder_);
  }
  std::string ApplyError(const Bytes& replica) {
    std::string error;
    EXPECT_FALSE(Apply(replica, error));
    return error;
  }

  // A view copy of a test object (views 1 and 2 only: a master would need its data record) under
  // `parent`, filed in the guest's registry, Usable and Existing.
  PaddedTestObj* AddViewCopy(GameObj* parent, uint32_t key, int32_t view) {
    CampaignScope scope(guest_->campaign());
    auto made = std::make_unique<PaddedTestObj>(key >> 24);
    made->SetId(static_cast<int32_t>(key & 0xFFFFFFu));
    made->SetViewIndex(view);
    (*made).*(GameObj::UsableProperty().word) |= GameObjStateFlags::Usable | GameObjStateFlags::Existing;
    made->MarkChanged();
    EXPECT_EQ(RegisterObject(made.get()), 1);
    PaddedTestObj* placed = made.get();
    EXPECT_EQ(parent->AttachChild(made.release(), nullptr), 1);
    return placed;
  }
  GameObj* GuestCopy(uint32_t key, uint32_t view) const {
    CampaignScope scope(guest_->campaign());
    return FindObjectCopy(ObjectKey(key), static_cast<int32_t>(view));
  }
  GameObj* GuestRoot(int32_t view) const {
    GameRoot* root = guest_->root();
    return view == 0 ? root : root->GetView(view);
  }
  // A key whose records have no children in any view and whose parent has other children: an object that
  // can leave or move without taking others along. 0 when there is none.
  static uint32_t LeafKey(ReplicaParts& parts, uint32_t type_code) {
    for (const net::ReplicaObjectRecord& record : parts.records) {
      if (record.view != 0 || (record.key >> 24) != type_code) continue;
      bool leaf = true;
      for (uint32_t view = 0; view < 3; ++view) {
        const net::ReplicaObjectRecord* copy = parts.Find(record.key, view);
        leaf = leaf && copy != nullptr && copy->hasChildren == 0;
      }
      if (leaf) return record.key;
    }
    return 0;
  }

  std::unique_ptr<ManagedGame> host_;
  std::unique_ptr<ManagedGame> guest_;
  std::unique_ptr<net::WorldReplicaState> state_;
  RecordingReplicaNotifications recorder_;
};

}  // namespace qor::test
