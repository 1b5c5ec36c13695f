/*
 * Applies world replicas taken from a host game to a guest game and checks the guest's object
 * tree, registry, baseline, owned objects and notifications afterwards. The usual path is Capture
 * of the host, Parts to split the bytes into records that can be edited, JoinReplica to put them
 * together again, then ApplyOk or ApplyError. Guest, state and recorder come from the shared
 * fixture, so a test sets recorder_.side before the apply whose calls it wants to see. Where a
 * test applies twice, the first apply leaves the baseline against which the second is compared.
 */
#include "net/world_replica_reconciliation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/world_replica_fixture.h"
#include "support/player_test_host.h"

namespace qor::test {
namespace {

using net::ReplicaObjectRecord;

class WorldReplicaReconciliationTest : public WorldReplicaGames {
 protected:
  // Gives a key number the same text form that the recorded calls use, so expected call strings
  // can be built by hand.
  std::string Key(uint32_t key) const { return RecordingReplicaNotifications::Hex(ObjectKey(key)); }
  // Applies and expects success.
  void ApplyOk(const Bytes& replica) {
    // Starts non-empty so that the check for "" below shows that a successful apply clears the
    // error and does not just leave it alone.
    std::string error = "unset";
    // A failed ASSERT returns from this helper but not from the test that called it, so the caller
    // goes on with its next line.
    ASSERT_TRUE(Apply(replica, error)) << error;
    EXPECT_EQ(error, "");
  }
};

TEST_F(WorldReplicaReconciliationTest, TheHostsReplicaMakesTheGuestEqualAndASecondApplyChangesNothing) {
  for (int i = 0; i < 40; ++i) host_->StepOnce();
  const Bytes replica = Capture(*host_);
  // Without a difference here the equality after the apply would hold even if the apply did
  // nothing.
  ASSERT_NE(replica, Capture(*guest_)) << "forty days change the host's game";
  recorder_.side = 1;
  ApplyOk(replica);
  EXPECT_EQ(Capture(*guest_), replica);
  EXPECT_FALSE(recorder_.calls.empty());
  {
    CampaignScope scope(guest_->campaign());
    EXPECT_EQ(net::ReadReplicaClockWords(guest_->manager()), Parts(replica).clock);
  }

  // Applied again: nothing is read, so a local change the replica does not know of stays.
  recorder_.calls.clear();
  const size_t owned = state_->GetOwnedObjects().size();
  GameObj* view = GuestRoot(1);
  const int32_t mode = view->GetVisibilityMode();
  // Picks a value that surely differs from the current one: 3 becomes 2, anything else becomes 3.
  view->SetVisibilityMode(mode == 3 ? 2 : 3);
  ApplyOk(replica);
  EXPECT_NE(view->GetVisibilityMode(), mode);
  EXPECT_TRUE(recorder_.calls.empty());
  EXPECT_EQ(state_->GetOwnedObjects().size(), owned);
  // With the mode put back, the last capture can match again, which shows that this edit was the
  // only difference.
  view->SetVisibilityMode(mode);
  EXPECT_EQ(Capture(*guest_), replica);
}

TEST_F(WorldReplicaReconciliationTest, AChangedPayloadIsReadIntoTheSameCopyKeepingItsParentAndEntry) {
  ReplicaParts parts = Parts(Capture(*host_));
  const uint32_t leaf = LeafKey(parts, 0x10);
  ASSERT_NE(leaf, 0u);
  // Copy, parent and entry are noted before the apply, so the checks below can tell a read in
  // place from a copy that was deleted and made anew.
  GameObj* copy = GuestCopy(leaf, 1);
  ASSERT_NE(copy, nullptr);
  GameObj* parent = copy->GetParent();
  ObjectEntry* entry = copy->GetEntry();
  const int32_t mode = copy->GetVisibilityMode();
  ReplicaObjectRecord& record = *parts.Find(leaf, 1);
  // Replaces the low four bits with the new mode and keeps the high four, where the view is held;
  // a payload that names another view would be refused. With mode 3, a byte of 0x13 becomes 0x12.
  record.payload[4] = static_cast<uint8_t>((record.payload[4] & 0xF0) | (mode == 3 ? 2 : 3));
  recorder_.side = 1;
  ApplyOk(JoinReplica(parts));
  EXPECT_EQ(GuestCopy(leaf, 1), copy);
  EXPECT_EQ(copy->GetVisibilityMode(), mode == 3 ? 2 : 3);
  EXPECT_EQ(copy->GetParent(), parent);
  EXPECT_EQ(parent->GetChildSet()->Find(ObjectKey(leaf)), copy);
  EXPECT_EQ(copy->GetEntry(), entry);
  // The parent did not change, so the copy is reported as a plain refresh; the new and the moved
  // object in the tests below are reported as changed.
  EXPECT_EQ(recorder_.calls, std::vector<std::string>{"refresh " + Key(leaf)});
  // The baseline holds what was applied.
  EXPECT_EQ(state_->GetBaseline().at({leaf, 1}), record.payload);
}

TEST_F(WorldReplicaReconciliationTest, ANewObjectIsCreatedFiledAndPlacedUnderItsParent) {
  ReplicaParts parts = Parts(Capture(*host_));
  const uint32_t leaf = LeafKey(parts, 0x10);
  ASSERT_NE(leaf, 0u);
  // The top byte of a key is its type code and the low 24 bits its instance, so this is another
  // instance of the leaf's type: 0x10000005 gives 0x100ABCDE. The next check makes sure the guest
  // has no such object yet.
  const uint32_t made = (leaf & 0xFF000000u) | 0xABCDEu;
  ASSERT_EQ(GuestCopy(made, 0), nullptr);
  // The new key needs a record in all three views, because validation refuses a replica that omits
  // a view of an object.
  for (uint32_t view = 0; view < 3; ++view) {
    // Copied by value, because an edit through the pointer from Find would change the leaf's own
    // record.
    ReplicaObjectRecord copy = *parts.Find(leaf, view);
    RenumberReplicaRecord(copy, made);
    parts.records.push_back(copy);
  }
  const Bytes replica = JoinReplica(parts);
  recorder_.side = 2;
  ApplyOk(replica);
  for (uint32_t view = 0; view < 3; ++view) {
    GameObj* copy = GuestCopy(made, view);
    ASSERT_NE(copy, nullptr) << view;
    EXPECT_EQ(copy->GetParent(), GuestCopy(parts.Find(leaf, view)->parentKey, view)) << view;
    EXPECT_EQ(copy->GetParent()->GetChildSet()->Find(ObjectKey(made)), copy) << view;
  }
  // In the tree now, so no longer the state's.
  EXPECT_TRUE(state_->GetOwnedObjects().empty());
  // Three copies were made, but the recorder listens for side 2, so one call for the view 2 copy
  // is expected.
  EXPECT_EQ(recorder_.calls, std::vector<std::string>{"changed " + Key(made)});
  EXPECT_EQ(recorder_.copies, std::vector<GameObj*>{GuestCopy(made, 2)});
  // The new records were appended at the end, while a capture lists them in tree order, so the
  // content is compared and not the raw bytes.
  EXPECT_EQ(Content(Capture(*guest_)), Content(replica));
}

TEST_F(WorldReplicaReconciliationTest, ATypeCodeWithoutAFactoryFailsWithTheCopiesMadeBeforeItOwnedByTheState) {
  ReplicaParts parts = Parts(Capture(*host_));
  const uint32_t leaf = LeafKey(parts, 0x10);
  ASSERT_NE(leaf, 0u);
  const uint32_t made = (leaf & 0xFF000000u) | 0xABCDEu;
  // A key whose type code is the one that cannot be created here, with instance 1.
  const uint32_t unknown = (kTestUnitCode << 24) | 1;
  for (uint32_t view = 0; view < 3; ++view) {
    ReplicaObjectRecord copy = *parts.Find(leaf, view);
    RenumberReplicaRecord(copy, made);
    parts.records.push_back(copy);
    ReplicaObjectRecord odd = *parts.Find(leaf, view);
    odd.key = unknown;
    RenumberReplicaRecord(odd, 1);
    parts.records.push_back(odd);
  }
  std::vector<uint32_t> clock_before;
  {
    CampaignScope scope(guest_->campaign());
    for (uint32_t word : net::ReadReplicaClockWords(guest_->manager())) clock_before.push_back(word);
  }
  // Moves the clock so that the words would differ afterwards if the failed apply had written
  // them.
  parts.clock[0] += 1000;
  EXPECT_EQ(ApplyError(JoinReplica(parts)), "Failed to create a world replica object");
  // Made, filed and not yet in the tree: the state owns them.
  ASSERT_EQ(state_->GetOwnedObjects().size(), 3u);
  // The view serves as the index into the owned objects, so this also checks that the copies of
  // one key were made in view order.
  for (uint32_t view = 0; view < 3; ++view) {
    GameObj* copy = GuestCopy(made, view);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy, state_->GetOwnedObjects()[view].get());
    // No parent yet: copies are created first and linked into the tree in a later step, which this
    // apply did not reach.
    EXPECT_EQ(copy->GetParent(), nullptr);
  }
  EXPECT_EQ(GuestCopy(unknown, 0), nullptr);
  // Neither the words nor the baseline were committed: the baseline is the guest's own game.
  {
    CampaignScope scope(guest_->campaign());
    std::vector<uint32_t> clock_after;
    for (uint32_t word : net::ReadReplicaClockWords(guest_->manager())) clock_after.push_back(word);
    EXPECT_EQ(clock_after, clock_before);
  }
  EXPECT_EQ(state_->GetBaseline().count({made, 0}), 0u);
  // A reset deletes them and takes them out of the registry.
  {
    CampaignScope scope(guest_->campaign());
    net::ResetWorldReplicaState(*state_);
  }
  EXPECT_TRUE(state_->GetOwnedObjects().empty());
  EXPECT_TRUE(state_->GetBaseline().empty());
  for (uint32_t view = 0; view < 3; ++view) EXPECT_EQ(GuestCopy(made, view), nullptr);
}

TEST_F(WorldReplicaReconciliationTest, AMovedCopyIsReportedWithItsOldParentThenAsChanged) {
  ReplicaParts parts = Parts(Capture(*host_));
  const uint32_t leaf = LeafKey(parts, 0x10);
  ASSERT_NE(leaf, 0u);
  const uint32_t old_parent = parts.Find(leaf, 0)->parentKey;
  // Another system that holds children in every view.
  uint32_t new_parent = 0;
  for (const ReplicaObjectRecord& record : parts.records) {
    // Skips the other views, the present parent and keys of another type code, so the new parent
    // is of the same type as the old one.
    if (record.view != 0 || record.key == old_parent || (record.key >> 24) != (old_parent >> 24)) continue;
    // The flag must be set in all three views, because a record whose parent lacks it is refused
    // as having a missing parent.
    if (parts.Find(record.key, 1)->hasChildren == 1 && parts.Find(record.key, 2)->hasChildren == 1 &&
        record.hasChildren == 1) {
      new_parent = record.key;
      break;
    }
  }
  ASSERT_NE(new_parent, 0u);
  // The leaf moves in all the views at once; its payload is left as it was, so the changed parent
  // alone must make the apply act.
  for (uint32_t view = 0; view < 3; ++view) parts.Find(leaf, view)->parentKey = new_parent;
  const Bytes replica = JoinReplica(parts);
  recorder_.side = 1;
  GameObj* copy = GuestCopy(leaf, 1);
  ApplyOk(replica);
  EXPECT_EQ(GuestCopy(leaf, 1), copy);
  EXPECT_EQ(copy->GetParent(), GuestCopy(new_parent, 1));
  EXPECT_EQ(GuestCopy(old_parent, 1)->GetChildSet()->Find(ObjectKey(leaf)), nullptr);
  // The move is reported before the change, while it can still name the old parent, and the next
  // check shows that both calls carry the same copy.
  EXPECT_EQ(recorder_.calls,
            (std::vector<std::string>{"moved " + Key(leaf) + " copy " + Key(old_parent) + " none", "changed " + Key(leaf)}));
  EXPECT_EQ(recorder_.copies, (std::vector<GameObj*>{copy, copy}));
  // The leaf's records keep their old place in the replica, but a capture lists them under the new
  // parent, so raw bytes would differ.
  EXPECT_EQ(Content(Capture(*guest_)), Content(replica));
}

TEST_F(WorldReplicaReconciliationTest, ChangedCopiesAreReportedInKeyOrderForTheLocalSideOnly) {
  ReplicaParts parts = Parts(Capture(*host_));
  std::vector<uint32_t> keys;
  for (const ReplicaObjectRecord& record : parts.records) {
    // Takes the first two keys of type 0x10 in capture order, which lists the children of one
    // parent by ascending key. The expected calls below rely on keys[0] being the lower one.
    if (record.view == 0 && (record.key >> 24) == 0x10 && keys.size() < 2) keys.push_back(record.key);
  }
  ASSERT_EQ(keys.size(), 2u);
  // Changed in the reverse of key order, in every view.
  for (auto it = keys.rbegin(); it != keys.rend(); ++it) {
    // Flips the lowest bit of the byte, for example 0x13 to 0x12, and leaves the view bits alone
    // so that the payload still names its own view.
    for (uint32_t view = 0; view < 3; ++view) parts.Find(*it, view)->payload[4] ^= 0x01;
  }
  const Bytes replica = JoinReplica(parts);
  struct Case {
    int32_t side;
    std::vector<std::string> calls;
  };
  // Side 0 expects silence although its view changed too; side 2 hears of its own view and not of
  // the other two.
  const Case cases[] = {
      {0, {}},
      {2, {"refresh " + Key(keys[0]), "refresh " + Key(keys[1])}},
  };
  for (const Case& c : cases) {
    // A fresh guest each time.
    TearDown();
    SetUp();
    recorder_ = RecordingReplicaNotifications();
    recorder_.side = c.side;
    ApplyOk(replica);
    EXPECT_EQ(recorder_.calls, c.calls) << "side " << c.side;
    // The edit changed payload bytes and not the order of the records, so here the raw bytes can
    // be compared.
    EXPECT_EQ(Capture(*guest_), replica) << "side " << c.side;
  }
}

// Covers objects that the baseline has and the new replica lacks. Such a copy leaves the registry
// and its parent's child set but is kept alive by the state, so the tests can still read it
// through pointers taken before the apply.
class WorldReplicaRetireTest : public WorldReplicaReconciliationTest {
 protected:
  // The flags and links a retired copy must show.
  void ExpectRetired(GameObj* copy, uint32_t key, uint32_t view, GameObj* parent) {
    EXPECT_EQ(GuestCopy(key, view), nullptr);
    EXPECT_EQ(copy->GetEntry(), nullptr);
    // The link is one-way after retirement: the copy still points at its parent, while the
    // parent's set no longer holds the copy.
    EXPECT_EQ(copy->GetParent(), parent);
    // A parent may lose its whole set together with its last child, and no set at all also means
    // that the copy is not held.
    if (parent->GetChildSet() != nullptr) {
      EXPECT_EQ(parent->GetChildSet()->Find(ObjectKey(key)), nullptr);
    }
    EXPECT_EQ(copy->TestStateFlag(GameObjStateFlags::Destroyed), 1);
    EXPECT_EQ(copy->TestStateFlag(GameObjStateFlags::Usable), 0);
    EXPECT_EQ(copy->TestStateFlag(GameObjStateFlags::Existing), 0);
    bool owned = false;
    // Searched by pointer, because other retired copies can be in the list as well.
    for (const auto& held : state_->GetOwnedObjects()) owned = owned || held.get() == copy;
    EXPECT_TRUE(owned);
  }
};

TEST_F(WorldReplicaRetireTest, AParentAndItsOnlyChildGoChildFirstWhicheverComesFirstInKeyOrder) {
  struct Case {
    const char* name;
    uint32_t parent;
    uint32_t child;
  };
  // The two cases swap the key order, so a pass that simply walked the keys would fail one of
  // them: 0xB0000001 sorts before 0xB0000002, and 0xB2000001 after it.
  const Case cases[] = {
      {"parent first in key order", 0xB0000001u, 0xB0000002u},
      {"child first in key order", 0xB2000001u, 0xB0000002u},
  };
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    recorder_ = RecordingReplicaNotifications();
    recorder_.side = 1;
    // Indexed by view; slot 0 stays null because the local copies are added to views 1 and 2
    // alone.
    GameObj* parents[3] = {};
    GameObj* children[3] = {};
    for (int32_t view = 1; view <= 2; ++view) {
      parents[view] = AddViewCopy(GuestRoot(view), c.parent, view);
      children[view] = AddViewCopy(parents[view], c.child, view);
    }
    // The guest's own game is the baseline; the host's replica has neither.
    ApplyOk(Capture(*host_));
    for (int32_t view = 1; view <= 2; ++view) {
      ExpectRetired(children[view], c.child, static_cast<uint32_t>(view), parents[view]);
      ExpectRetired(parents[view], c.parent, static_cast<uint32_t>(view), GuestRoot(view));
    }
    const std::string root = Key(guest_->root()->GetKey().Value());
    // With side 1, the pair in view 1 is reported and the one in view 2 is not. A retired copy is
    // recorded as moved, with none where a live move has copy, and then refreshed; the child's two
    // calls come before the parent's.
    EXPECT_EQ(recorder_.calls,
              (std::vector<std::string>{"moved " + Key(c.child) + " none " + Key(c.parent) + " " + Key(c.parent),
                                        "refresh " + Key(c.child),
                                        "moved " + Key(c.parent) + " none " + root + " " + root,
                                        "refresh " + Key(c.parent)}))
        << c.name;
    EXPECT_EQ(Capture(*guest_), Capture(*host_)) << c.name;
  }
}

TEST_F(WorldReplicaRetireTest, ARetiredParentThatStillHoldsALocalChildFails) {
  const Bytes first = Capture(*host_);
  ReplicaParts parts = Parts(first);
  const uint32_t leaf = LeafKey(parts, 0x10);
  ASSERT_NE(leaf, 0u);
  // Makes the first replica the baseline, so that the leaf counts as dropped when the next one
  // lacks it.
  ApplyOk(first);
  // A child of the guest's own, unknown to the baseline, under the object the next replica drops.
  GameObj* leaf_view = GuestCopy(leaf, 1);
  AddViewCopy(leaf_view, 0xB0000009u, 1);
  // Removing the leaf from all views keeps the replica valid, so the failure comes from the retire
  // step and not from validation.
  std::erase_if(parts.records, [&](const ReplicaObjectRecord& r) { return r.key == leaf; });
  EXPECT_EQ(ApplyError(JoinReplica(parts)), "World replica contains an obsolete parent with live children");
  EXPECT_EQ(GuestCopy(leaf, 1), leaf_view);
  // The baseline is still the first replica's.
  EXPECT_EQ(state_->GetBaseline().count({leaf, 1}), 1u);
}

// The guest's own game is the first replica's baseline in every view, the galaxy's own included: an object
// the host no longer has goes from all three.
TEST_F(WorldReplicaRetireTest, TheFirstReplicaRetiresAnObjectTheHostNoLongerHasFromEveryViewTheGalaxysOwnToo) {
  ReplicaParts parts = Parts(Capture(*host_));
  const uint32_t leaf = LeafKey(parts, 0x10);
  ASSERT_NE(leaf, 0u);
  // Checked beforehand, since a missing copy afterwards would prove nothing for a key that was
  // never there.
  for (uint32_t view = 0; view < 3; ++view) ASSERT_NE(GuestCopy(leaf, view), nullptr) << "view " << view;
  std::erase_if(parts.records, [&](const ReplicaObjectRecord& r) { return r.key == leaf; });
  const Bytes replica = JoinReplica(parts);
  ApplyOk(replica);
  for (uint32_t view = 0; view < 3; ++view) EXPECT_EQ(GuestCopy(leaf, view), nullptr) << "view " << view;
  // Taking out a leaf keeps the other records in capture order, so the bytes can match. They do so
  // only if the old parent's child set also ends up with the version in its record.
  EXPECT_EQ(Capture(*guest_), replica);
}

// The baseline is the guest's game as captured: a copy that cannot be captured fails the first replica
// with the capture's message and leaves no baseline behind.
TEST_F(WorldReplicaRetireTest, AGuestCopyThatCannotBeCapturedFailsTheFirstReplicaAndLeavesNoBaseline) {
  PaddedTestObj* copy = AddViewCopy(GuestRoot(1), 0xB0000003u, 1);
  // The key is in both views, but just the view 1 copy is made to write nothing.
  AddViewCopy(GuestRoot(2), 0xB0000003u, 2);
  copy->writes_nothing = true;
  EXPECT_EQ(ApplyError(Capture(*host_)), "Failed to serialize a world replica object");
  EXPECT_TRUE(state_->GetBaseline().empty());
  EXPECT_EQ(GuestCopy(0xB0000003u, 1), copy);
}

TEST_F(WorldReplicaRetireTest, TheSameReplicaAgainRetiresNothingMore) {
  GameObj* copy = AddViewCopy(GuestRoot(1), 0xB0000001u, 1);
  AddViewCopy(GuestRoot(2), 0xB0000001u, 2);
  const Bytes replica = Capture(*host_);
  ApplyOk(replica);
  ExpectRetired(copy, 0xB0000001u, 1, GuestRoot(1));
  // Counted after the first apply, so the copies retired by it are already included.
  const size_t owned = state_->GetOwnedObjects().size();
  recorder_.side = 1;
  ApplyOk(replica);
  EXPECT_EQ(state_->GetOwnedObjects().size(), owned);
  EXPECT_TRUE(recorder_.calls.empty());
}

TEST_F(WorldReplicaReconciliationTest, ChildSetsFollowTheRecordsHasChildrenAndVersion) {
  const Bytes first = Capture(*host_);
  ReplicaParts parts = Parts(first);
  const uint32_t leaf = LeafKey(parts, 0x10);
  ASSERT_NE(leaf, 0u);
  ApplyOk(first);
  // One reference serves all three edits; it stays valid because no record is added or removed in
  // between.
  ReplicaObjectRecord& record = *parts.Find(leaf, 1);
  // The flag asks for a child set even though no record names this leaf as its parent.
  record.hasChildren = 1;
  record.childSetVersion = 9;
  ApplyOk(JoinReplica(parts));
  ASSERT_NE(GuestCopy(leaf, 1)->GetChildSet(), nullptr);
  EXPECT_EQ(GuestCopy(leaf, 1)->GetChildSet()->GetVersion(), 9);

  // Without the flag an empty set goes.
  record.hasChildren = 0;
  record.childSetVersion = 0;
  ApplyOk(JoinReplica(parts));
  EXPECT_EQ(GuestCopy(leaf, 1)->GetChildSet(), nullptr);
  EXPECT_EQ(Capture(*guest_), JoinReplica(parts));

  // A set that holds a local child stays, with the record's version.
  AddViewCopy(GuestCopy(leaf, 1), 0xB0000009u, 1);
  // The flag is still 0, so the local child is what keeps the set. The new version also makes the
  // record differ from the baseline; an unchanged record would not be read at all.
  record.childSetVersion = 5;
  ApplyOk(JoinReplica(parts));
  ASSERT_NE(GuestCopy(leaf, 1)->GetChildSet(), nullptr);
  EXPECT_EQ(GuestCopy(leaf, 1)->GetChildSet()->GetVersion(), 5);
  EXPECT_EQ(GuestCopy(leaf, 1)->GetChildSet()->Size(), 1u);
}

TEST_F(WorldReplicaRetireTest, WithoutAnInterfaceOfItsOwnTheApplicationsSideAndGalaxyWindowAreTold) {
  // Both views get the object, but with the side set to 2 below, the window should hear of this
  // copy alone.
  GameObj* copy = AddViewCopy(GuestRoot(2), 0xB0000001u, 2);
  AddViewCopy(GuestRoot(1), 0xB0000001u, 1);
  const Bytes replica = Capture(*host_);
  // The apply is called directly here and not through the fixture's helper, so the test itself
  // puts the guest's campaign in scope.
  CampaignScope scope(guest_->campaign());
  PlayerTestHost application;
  RecordingGalaxyWindow window;
  application.window = &window;
  application.player_side = 2;
  std::string error;
  // No recorder is passed, so the side and the window must come from the application set up above.
  ASSERT_TRUE(net::ApplyWorldReplica(*state_, guest_->manager(), replica, error)) << error;
  const std::string root = Key(guest_->root()->GetKey().Value());
  EXPECT_EQ(window.log(), (std::vector<std::string>{"Moved B0000001 " + root, "Refresh B0000001"}));
  EXPECT_EQ(copy->GetParent(), GuestRoot(2));
}

}  // namespace
}  // namespace qor::test
