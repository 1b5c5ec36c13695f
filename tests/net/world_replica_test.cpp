/*
 * Captures games into replica bytes and checks their order, fields and limits, then hands damaged
 * replicas to the validation and checks that they are refused. The capture tests put unusual
 * objects into the guest's tree and read the result back through Parts; the validation tests
 * mostly edit the host's records and rejoin them with JoinReplica. Refused replicas go through the
 * whole apply where the guest must be shown to stay unchanged, and straight to
 * ValidateWorldReplica where the verdict alone matters. Direct calls into the net code are made
 * with the campaign of the game concerned in scope.
 */
#include "net/world_replica.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "net/world_replica_fixture.h"

namespace qor::test {
namespace {

using net::ReplicaObjectRecord;

class WorldReplicaCaptureTest : public WorldReplicaGames {
 protected:
  // Captures the guest over stale bytes in `out` (whose room is kept); the error when it failed.
  std::string CaptureError(Bytes& out) {
    CampaignScope scope(guest_->campaign());
    // The stale bytes give the tests' empty-output checks their meaning: a failed capture has to
    // clear them.
    out.assign(3, 0xEE);
    // Returned only on failure, so a capture that fails without setting a message shows up as
    // "stale".
    std::string error = "stale";
    if (net::CaptureWorldReplica(guest_->manager(), out, error)) return {};
    return error;
  }
};

TEST_F(WorldReplicaCaptureTest, AnUnchangedGameCapturesToTheSameBytesTreeByTreeDepthFirstChildrenByKey) {
  const Bytes first = Capture(*host_);
  EXPECT_EQ(first, Capture(*host_));
  // The guest loaded from the host's saved game holds the same campaign.
  EXPECT_EQ(first, Capture(*guest_));

  ReplicaParts parts = Parts(first);
  EXPECT_TRUE(parts.trailing.empty());
  {
    CampaignScope scope(host_->campaign());
    EXPECT_EQ(parts.clock, net::ReadReplicaClockWords(host_->manager()));
  }
  const uint32_t root_key = host_->root()->GetKey().Value();
  // Per view a walk that keeps the path from the root: each record is a child of a record on the path,
  // and the children of one parent come in ascending key order.
  struct OnPath {
    uint32_t key;
    uint32_t last_child;
  };
  // Example: for the root, A under the root, B under A and then C under the root, the path grows
  // to root, A, B. At C, B and A are popped until the root is last, and C must have a higher key
  // than A, the root's last child so far.
  std::vector<OnPath> path;
  uint32_t view = 0;
  for (size_t i = 0; i < parts.records.size(); ++i) {
    const ReplicaObjectRecord& record = parts.records[i];
    // The view may not go down, so the trees come as blocks in view order.
    ASSERT_GE(record.view, view) << i;
    // Record 0 needs its own condition, because view starts at 0 and would otherwise match without
    // a path having been set up.
    if (i == 0 || record.view != view) {
      view = record.view;
      ASSERT_EQ(record.key, root_key) << "each view's tree starts at the root, record " << i;
      ASSERT_EQ(record.parentKey, 0u);
      // A last_child of 0 lies below any valid key, so the first child passes the strict
      // comparison.
      path.assign(1, {record.key, 0});
      continue;
    }
    while (!path.empty() && path.back().key != record.parentKey) path.pop_back();
    // The path runs empty when the parent has already been left or has not come yet, which is what
    // depth-first order rules out.
    ASSERT_FALSE(path.empty()) << "record " << i << " does not follow its parent";
    // Strictly less, so the same child twice under one parent fails as well.
    ASSERT_LT(path.back().last_child, record.key) << "record " << i;
    path.back().last_child = record.key;
    path.push_back({record.key, 0});
  }
  // Ends at 2 only if a tree for view 2 was written at all.
  EXPECT_EQ(view, 2u);
}

TEST_F(WorldReplicaCaptureTest, AChildSetIsCapturedWithItsVersionEvenWhenEmpty) {
  GameObj* root_view = GuestRoot(1);
  PaddedTestObj* with_set = AddViewCopy(root_view, 0xB0000001u, 1);
  PaddedTestObj* without = AddViewCopy(root_view, 0xB0000002u, 1);
  AddViewCopy(GuestRoot(2), 0xB0000001u, 2);
  AddViewCopy(GuestRoot(2), 0xB0000002u, 2);
  // Attaching null adds no child but leaves the object with an empty set, whose version the next
  // line can then set.
  with_set->AttachChild(nullptr, nullptr);
  with_set->GetChildSet()->SetVersion(7);
  ASSERT_EQ(without->GetChildSet(), nullptr);

  Bytes out;
  ASSERT_EQ(CaptureError(out), "");
  ReplicaParts parts = Parts(out);
  const ReplicaObjectRecord* a = parts.Find(0xB0000001u, 1);
  const ReplicaObjectRecord* b = parts.Find(0xB0000002u, 1);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  // The flag tells that a set exists, not that it has members: it is 1 here without a single
  // child.
  EXPECT_EQ(a->hasChildren, 1u);
  EXPECT_EQ(a->childSetVersion, 7u);
  // Without a set both fields are written as 0.
  EXPECT_EQ(b->hasChildren, 0u);
  EXPECT_EQ(b->childSetVersion, 0u);
  EXPECT_EQ(a->parentKey, guest_->root()->GetKey().Value());
}

TEST_F(WorldReplicaCaptureTest, ARootWithoutOneOfItsViewsCapturesNothing) {
  CampaignScope scope(guest_->campaign());
  GameObj* view = GuestRoot(2);
  // The root's view 2 copy stays alive and is only taken out of the registry, so it can be
  // registered again below.
  ASSERT_EQ(UnregisterObject(view), 1);
  Bytes out;
  EXPECT_EQ(CaptureError(out), "World replica requires a complete game root");
  EXPECT_TRUE(out.empty());
  // With the copy back, the same capture succeeds, so the missing view alone caused the failure.
  ASSERT_EQ(RegisterObject(view), 1);
  EXPECT_EQ(CaptureError(out), "");
}

TEST_F(WorldReplicaCaptureTest, ACopyThatWritesNothingOrMoreThanOneMebibyteFailsTheCapture) {
  struct Case {
    const char* name;
    bool writes_nothing;
    size_t padding;
    bool fails;
  };
  // kTestCopyFormSize is what the test object writes before its padding, so the padding in the
  // second case brings the payload to exactly 0x100000 bytes, and the third adds one more.
  const Case cases[] = {
      {"nothing written", true, 0, true},
      {"exactly the limit", false, net::kMaxReplicaPayload - kTestCopyFormSize, false},
      {"one byte over the limit", false, net::kMaxReplicaPayload - kTestCopyFormSize + 1, true},
  };
  PaddedTestObj* copy = AddViewCopy(GuestRoot(1), 0xB0000003u, 1);
  AddViewCopy(GuestRoot(2), 0xB0000003u, 2);
  for (const Case& c : cases) {
    // One copy serves all the cases, so both settings are written on each turn and nothing carries
    // over from the previous case.
    copy->writes_nothing = c.writes_nothing;
    copy->padding = c.padding;
    Bytes out;
    const std::string error = CaptureError(out);
    EXPECT_EQ(error, c.fails ? "Failed to serialize a world replica object" : "") << c.name;
    // The output is empty exactly when the capture fails.
    EXPECT_EQ(out.empty(), c.fails) << c.name;
    if (!c.fails) {
      ReplicaParts parts = Parts(out);
      ASSERT_NE(parts.Find(0xB0000003u, 1), nullptr);
      EXPECT_EQ(parts.Find(0xB0000003u, 1)->payload.size(), net::kMaxReplicaPayload) << c.name;
    }
  }
}

TEST_F(WorldReplicaCaptureTest, ACopyWhoseViewBitsDifferFromItsTreeFailsTheCapture) {
  PaddedTestObj* copy = AddViewCopy(GuestRoot(1), 0xB0000004u, 1);
  // The copy still hangs in the tree of view 1 but now says view 2.
  copy->SetViewIndex(2);
  Bytes out;
  EXPECT_EQ(CaptureError(out), "Failed to serialize a world replica object");
  EXPECT_TRUE(out.empty());
  // Set back so that the copy matches its tree again before the fixture takes the guest down.
  copy->SetViewIndex(1);
}

TEST_F(WorldReplicaCaptureTest, TheFiveHundredThousandAndFirstRecordFailsTheCapture) {
  // The game's own records count towards the limit, so just the rest is added: with 300 of them,
  // 499,700 more.
  const size_t game_records = Parts(Capture(*guest_)).records.size();
  ASSERT_LT(game_records, net::kMaxWorldReplicaRecords);
  // Filed nowhere: the capture walks the tree only.
  GameObj* root_view = GuestRoot(1);
  // Lives outside the lambda and is captured by reference, so the second call goes on with unused
  // instance numbers.
  uint32_t instance = 1;
  auto add = [&](size_t count) {
    for (size_t i = 0; i < count; ++i, ++instance) {
      auto made = std::make_unique<TestGameObj>(kTestUnitCode);
      made->SetId(static_cast<int32_t>(instance));
      made->SetViewIndex(1);
      // release() gives up the pointer's claim, so the object outlives this turn of the loop and
      // stays in the tree.
      ASSERT_EQ(root_view->AttachChild(made.release(), nullptr), 1);
    }
  };
  add(net::kMaxWorldReplicaRecords - game_records);
  // Room for the whole replica at once: grown from nothing, its tens of megabytes were copied block after
  // block, each a fresh one to fault in.
  Bytes out;
  out.reserve(net::kMaxWorldReplicaSize);
  EXPECT_EQ(CaptureError(out), "");
  EXPECT_EQ(ReplicaRecordCount(out), net::kMaxWorldReplicaRecords);
  // One object more makes 500,001 records, and the capture that has just succeeded must now fail.
  add(1);
  EXPECT_EQ(CaptureError(out), "World replica object count exceeds limit");
  EXPECT_TRUE(out.empty());
}

TEST_F(WorldReplicaCaptureTest, AReplicaPastSixtyFourMebibytesIsRefusedWithAnEmptyOutput) {
  // Header, clock and the game's own records take up part of the limit before any padded object is
  // added.
  const size_t base = Capture(*guest_).size();
  // Each record: 24 header bytes and a payload of 1 MiB.
  const size_t record = net::kReplicaObjectHeaderSize + net::kMaxReplicaPayload;
  // Integer division rounds down to the number that still fits. A record takes 1,048,600 bytes, so
  // with a base of 100,000 the rest of the 67,108,864 bytes holds 63.
  const size_t fitting = (net::kMaxWorldReplicaSize - base) / record;
  const size_t padding = net::kMaxReplicaPayload - kTestCopyFormSize;
  for (uint32_t i = 0; i < fitting; ++i) AddViewCopy(GuestRoot(1), 0xB0000100u + i, 1)->padding = padding;
  Bytes out;
  // Has room for one record past the limit, so the buffer need not grow even if that record is
  // written before the size is checked.
  out.reserve(net::kMaxWorldReplicaSize + record);
  EXPECT_EQ(CaptureError(out), "");
  EXPECT_LE(out.size(), net::kMaxWorldReplicaSize);
  AddViewCopy(GuestRoot(1), 0xB0000100u + static_cast<uint32_t>(fitting), 1)->padding = padding;
  EXPECT_EQ(CaptureError(out), "World replica exceeds size limit");
  EXPECT_TRUE(out.empty());
}

// ---- validation ----

class WorldReplicaValidationTest : public WorldReplicaGames {};

TEST_F(WorldReplicaValidationTest, EveryRefusedReplicaLeavesTheGameAsItWasWithItsOwnMessage) {
  const Bytes good = Capture(*host_);
  const ReplicaParts base = Parts(good);
  const uint32_t root = host_->root()->GetKey().Value();
  // A copy to search in, so that base stays untouched as the source for the cases.
  ReplicaParts probe = base;
  const uint32_t leaf = LeafKey(probe, 0x10);
  ASSERT_NE(leaf, 0u);
  const uint32_t leaf_parent = probe.Find(leaf, 0)->parentKey;
  // A second leaf for the cycle.
  uint32_t other = 0;
  for (const ReplicaObjectRecord& record : base.records) {
    // Any second key of this type will do for the cycle, and the last one found is kept.
    if (record.view == 0 && record.key != leaf && (record.key >> 24) == 0x10) other = record.key;
  }
  ASSERT_NE(other, 0u);

  using Edit = std::function<void(ReplicaParts&)>;
  // Each case edits a fresh copy of the base records, so no damage carries over to another case.
  auto edited = [&](const Edit& edit) {
    ReplicaParts parts = base;
    edit(parts);
    return JoinReplica(parts);
  };
  auto record = [](ReplicaParts& parts, uint32_t key, uint32_t view) -> ReplicaObjectRecord& {
    ReplicaObjectRecord* found = parts.Find(key, view);
    // EXPECT and not ASSERT, because a failed ASSERT returns without a value and this lambda has
    // to return a reference.
    EXPECT_NE(found, nullptr);
    return *found;
  };
  struct Case {
    const char* name;
    Bytes replica;
    const char* error;
  };
  Bytes cut = good;
  cut.pop_back();
  // Filled with zeros, it has no valid header either, so the size message shows that the size is
  // checked first.
  Bytes oversized(net::kMaxWorldReplicaSize + 1, 0);
  // The messages tell the checks apart, so a case should break one rule and leave those checked
  // earlier intact. The replicas are all built here, before the first apply.
  const Case cases[] = {
      {"more than 64 MiB", oversized, "World replica exceeds size limit"},
      {"43 bytes", Bytes(good.begin(), good.begin() + 43), "Invalid world replica header"},
      {"another magic", edited([](ReplicaParts& p) { p.magic[3] = '2'; }), "Invalid world replica header"},
      {"version 2", edited([](ReplicaParts& p) { p.version = 2; }), "Invalid world replica header"},
      {"a count of 2", edited([](ReplicaParts& p) { p.count = 2; }), "Invalid world replica header"},
      {"a count of 500001", edited([](ReplicaParts& p) { p.count = 500001; }), "Invalid world replica header"},
      {"view 3", edited([&](ReplicaParts& p) { record(p, leaf, 2).view = 3; }), "Invalid world replica object header"},
      {"type code 0", edited([&](ReplicaParts& p) { record(p, leaf, 1).key &= 0xFFFFFFu; }),
       "Invalid world replica object header"},
      {"instance 0", edited([&](ReplicaParts& p) { record(p, leaf, 1).key &= 0xFF000000u; }),
       "Invalid world replica object header"},
      {"has-children 2", edited([&](ReplicaParts& p) { record(p, leaf, 0).hasChildren = 2; }),
       "Invalid world replica object header"},
      {"payload of 7 bytes", edited([&](ReplicaParts& p) { record(p, leaf, 0).payload.resize(7); }),
       "Invalid world replica object header"},
      {"payload of 0x100001 bytes",
       edited([&](ReplicaParts& p) { record(p, leaf, 0).payload.resize(net::kMaxReplicaPayload + 1); }),
       "Invalid world replica object header"},
      {"the last payload cut short", cut, "Invalid world replica object header"},
      {"the payload names another instance", edited([&](ReplicaParts& p) { record(p, leaf, 1).payload[0] ^= 1; }),
       "World replica object identity differs from serialized fields"},
      {"the payload names another view", edited([&](ReplicaParts& p) { record(p, leaf, 1).payload[4] ^= 0x30; }),
       "World replica object identity differs from serialized fields"},
      {"a (key, view) twice", edited([&](ReplicaParts& p) { p.records.push_back(record(p, leaf, 1)); }),
       "Duplicate world replica object"},
      {"a duplicate before a bad record", edited([&](ReplicaParts& p) {
         // The duplicate stands before the record with the bad view, and its message is the one
         // expected: records are checked in the order they are read, and the first fault ends the
         // check.
         p.records.push_back(record(p, leaf, 1));
         p.records.push_back(record(p, leaf, 2));
         p.records.back().view = 3;
       }),
       "Duplicate world replica object"},
      {"one trailing byte", edited([](ReplicaParts& p) { p.trailing.push_back(0); }), "Trailing bytes in world replica"},
      {"its own parent", edited([&](ReplicaParts& p) { record(p, leaf, 2).parentKey = leaf; }),
       "World replica contains a parent cycle"},
      {"a cycle of two", edited([&](ReplicaParts& p) {
         for (uint32_t key : {leaf, other}) {
           // Both objects get the flag, since a parent without it would be refused as missing and
           // would hide the cycle.
           record(p, key, 1).hasChildren = 1;
           record(p, key, 1).parentKey = key == leaf ? other : leaf;
         }
       }),
       "World replica contains a parent cycle"},
      {"a key without its Empire view", edited([&](ReplicaParts& p) {
         // Views 0 and 1 keep their records, so the key is still known but incomplete.
         std::erase_if(p.records, [&](const ReplicaObjectRecord& r) { return r.key == leaf && r.view == 2; });
       }),
       "World replica omits an object view"},
      {"a parent that is not there", edited([&](ReplicaParts& p) { record(p, leaf, 0).parentKey = 0x08FFFFFFu; }),
       "World replica references a missing parent"},
      {"a parent without has-children", edited([&](ReplicaParts& p) {
         // The children still name this parent, so clearing its flag is enough for their records
         // to be refused.
         record(p, leaf_parent, 0).hasChildren = 0;
         record(p, leaf_parent, 0).childSetVersion = 0;
       }),
       "World replica references a missing parent"},
      {"a root with a parent", edited([&](ReplicaParts& p) {
         for (uint32_t view = 0; view < 3; ++view) {
           // The fields are key, view, parent, has-children, child set version and payload. The
           // flag is 1 so that the root's new parent is not refused as a missing one.
           ReplicaObjectRecord top{0x21000001u, view, 0, 1, 1, MinimalReplicaPayload(0x21000001u, view)};
           p.records.push_back(top);
         }
         record(p, root, 1).parentKey = 0x21000001u;
       }),
       "World replica root does not match local game"},
      {"a live object without a parent", edited([&](ReplicaParts& p) { record(p, leaf, 1).parentKey = 0; }),
       "World replica contains a detached live object"},
      {"a chain 33 levels below the root", edited([&](ReplicaParts& p) {
         for (uint32_t view = 0; view < 3; ++view) {
           uint32_t parent = root;
           // One level more than the 32 that the next test shows to be accepted.
           for (uint32_t level = 1; level <= 33; ++level) {
             const uint32_t key = 0x21000000u | level;
             // A level that is the parent of the next needs the flag; level 33 has nothing below
             // it and gets 0.
             p.records.push_back({key, view, parent, level < 33 ? 1u : 0u, level < 33 ? 1u : 0u,
                                  MinimalReplicaPayload(key, view)});
             parent = key;
           }
         }
       }),
       "World replica object tree is too deep"},
  };
  for (const Case& c : cases) {
    const Bytes before = Capture(*guest_);
    EXPECT_EQ(ApplyError(c.replica), c.error) << c.name;
    EXPECT_EQ(Capture(*guest_), before) << c.name;
    // Still empty, so validation runs before the guest's own game is captured as the first
    // baseline. A failure while creating objects comes later and does leave a baseline.
    EXPECT_TRUE(state_->GetBaseline().empty()) << c.name;
    EXPECT_TRUE(state_->GetOwnedObjects().empty()) << c.name;
  }
  EXPECT_TRUE(recorder_.calls.empty());
}

TEST_F(WorldReplicaValidationTest, AChainThirtyTwoLevelsBelowTheRootPassesValidation) {
  ReplicaParts parts = Parts(Capture(*host_));
  const uint32_t root = host_->root()->GetKey().Value();
  for (uint32_t view = 0; view < 3; ++view) {
    uint32_t parent = root;
    for (uint32_t level = 1; level <= 32; ++level) {
      const uint32_t key = 0x21000000u | level;
      // The last level has the flag too although nothing follows it, and that is accepted.
      parts.records.push_back({key, view, parent, 1, 1, MinimalReplicaPayload(key, view)});
      parent = key;
    }
  }
  CampaignScope scope(guest_->campaign());
  net::IncomingReplica incoming;
  // Only the validation runs, so the objects of type 0x21 never have to be created.
  EXPECT_EQ(net::ValidateWorldReplica(guest_->manager(), JoinReplica(parts), incoming), "");
  // An accepted replica hands over its records, the added ones included, for the steps that
  // follow.
  EXPECT_EQ(incoming.records.size(), parts.records.size());
}

TEST_F(WorldReplicaValidationTest, AGameWithoutARootRefusesEveryReplica) {
  const Bytes replica = Capture(*host_);
  ManagedGame empty(SharedSyntheticStaticData());
  CampaignScope scope(empty.campaign());
  std::string error;
  // The state comes from the fixture but the manager from the empty game, so the missing root is
  // what the apply runs into.
  EXPECT_FALSE(net::ApplyWorldReplica(*state_, empty.manager(), replica, error, recorder_));
  EXPECT_EQ(error, "World replica requires an initialized local game");
}

TEST_F(WorldReplicaValidationTest, OneParentChainPerViewOfAllRecordsIsValidatedInOnePassPerChain) {
  // 3 x 166,666 records below the root: each walk from a record would climb the whole chain.
  ReplicaParts parts;
  const uint32_t root = host_->root()->GetKey().Value();
  {
    ReplicaParts host = Parts(Capture(*host_));
    // The three roots come first, so index 3 is later the first chained record of view 0.
    for (uint32_t view = 0; view < 3; ++view) parts.records.push_back(*host.Find(root, view));
  }
  // Rounds down so that the total stays within the limit: (500,000 - 3) / 3 is 166,665, and three
  // such chains plus the roots make 499,998 records.
  const uint32_t per_view = (net::kMaxWorldReplicaRecords - 3) / 3;
  for (uint32_t view = 0; view < 3; ++view) {
    uint32_t parent = root;
    for (uint32_t i = 1; i <= per_view; ++i) {
      // The count stays far below 2^24, so the number never runs into the type code in the top
      // byte.
      const uint32_t key = 0x21000000u | i;
      parts.records.push_back({key, view, parent, 1, 1, MinimalReplicaPayload(key, view)});
      parent = key;
    }
  }
  CampaignScope scope(guest_->campaign());
  net::IncomingReplica incoming;
  // The chain is valid in every respect but its depth.
  EXPECT_EQ(net::ValidateWorldReplica(guest_->manager(), JoinReplica(parts), incoming),
            "World replica object tree is too deep");
  // A cycle closed at the far end of one chain is found all the same.
  parts.records[3].parentKey = 0x21000000u | per_view;
  EXPECT_EQ(net::ValidateWorldReplica(guest_->manager(), JoinReplica(parts), incoming),
            "World replica contains a parent cycle");
}

}  // namespace
}  // namespace qor::test
