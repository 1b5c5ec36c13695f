// The SideRoot: its fixed identity, its place under the GameRoot copies, its saved form and its factory.
#include "core/objects/side_root.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/base/crc32.h"
#include "core/objects/game_root.h"
#include "core/objects/object_factory.h"
#include "core/objects/object_registry.h"
#include "core/base/save_stream.h"
#include "support/test_game_obj.h"

namespace qor {
namespace {

TEST(SideRootTest, FixedIdentity) {
  const SideRoot side_root;
  EXPECT_EQ(side_root.GetKey(), ObjectKey(0xF2000003u));
  EXPECT_EQ(kSideRootKey, side_root.GetKey());
  EXPECT_EQ(side_root.IsPermanent(), 1);
  EXPECT_EQ(side_root.IsDeletedWhenDestroyed(), 0);
  // The object New returns is freed at the end of this statement, so just its key is compared; it
  // has to carry the fixed key without any SetId call.
  EXPECT_EQ(side_root.New()->GetKey(), side_root.GetKey());

  RegisterGameObjFactory(type_code::kSideRoot, &MakeGameObj<SideRoot>);
  const std::unique_ptr<GameObj> made = CreateGameObj(type_code::kSideRoot);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetKey(), ObjectKey(0xF2000003u));
}

// A registry holding a GameRoot with its two views, as new-game set-up makes it.
class SideRootWorldTest : public ::testing::Test {
 protected:
  // The registry and the deleted-key store exist before the root is initialised. A failed ASSERT
  // here keeps gtest from running the test body.
  void SetUp() override {
    CreateObjectRegistry();
    CreateDeletedObjectKeys();
    ASSERT_EQ(root_.InitializeBase(3, ctx_), 1);
    ASSERT_EQ(root_.AdoptViews(), 1);
  }
  // root_ is a fixture member, so its destructor runs after this, when the registry is already
  // gone.
  void TearDown() override {
    DestroyObjectRegistry();
    DestroyDeletedObjectKeys();
  }

  // The SideRoot initialised for all sides; its copies are owned by the root's copies.
  SideRoot* PlaceSideRoot() {
    auto owned = std::make_unique<SideRoot>();
    // Until this check passes, the unique_ptr owns the object and frees it on the early return.
    // Releasing it is right only once a parent has taken it over, or nothing would delete it.
    if (!owned->Initialize(3, ctx_) || owned->GetParent() == nullptr) return nullptr;
    return owned.release();
  }

  NotifyContext ctx_;
  GameRoot root_;
};

TEST_F(SideRootWorldTest, EachCopyHangsUnderTheSameCopyOfTheGameRoot) {
  SideRoot* side_root = PlaceSideRoot();
  ASSERT_NE(side_root, nullptr);
  EXPECT_EQ(side_root->GetParent(), &root_);
  EXPECT_EQ(side_root->GetControlKind(), 3);
  for (int32_t side = kAllianceView; side <= kEmpireView; ++side) {
    GameObj* view = side_root->GetView(side);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetKey(), kSideRootKey);
    // The expected parent is the root's copy for the same side; a view hung under the master root
    // would fail.
    EXPECT_EQ(view->GetParent(), root_.GetOwnedView(side));
  }
  EXPECT_EQ(side_root->IsFullyRegistered(), 1);

  // Objects made afterwards are parked under it, copy by copy.
  GameObj* parked = nullptr;
  {
    // No SetParent call follows, so Initialize alone has to find the SideRoot, which must be
    // placed before this block.
    auto owned = std::make_unique<test::TestGameObj>(test::kTestUnitCode);
    owned->SetId(1300);
    ASSERT_EQ(owned->Initialize(1, ctx_), 1);
    parked = owned.release();
  }
  EXPECT_EQ(parked->GetParent(), side_root);
  EXPECT_EQ(parked->IsUnderSideRoot(), 1);
  EXPECT_EQ(parked->GetView(kEmpireView)->GetParent(), side_root->GetView(kEmpireView));
}

TEST_F(SideRootWorldTest, SavedFormAndChecksumAreTheGameObjPartAlone) {
  SideRoot* side_root = PlaceSideRoot();
  ASSERT_NE(side_root, nullptr);
  for (int32_t view_index = kMasterView; view_index <= kEmpireView; ++view_index) {
    const GameObj* copy = view_index == kMasterView ? side_root : side_root->GetView(view_index);
    io::MemoryWriter own(1 << 16);
    io::MemoryWriter base(1 << 16);
    ASSERT_EQ(copy->Write(own.Stream()), 1);
    ASSERT_EQ(copy->WriteBase(base.Stream()), 1);
    // With both end iterators given, std::equal also fails on unequal lengths, so a field written
    // after the base part is caught too.
    EXPECT_TRUE(std::equal(own.GetBytes().begin(), own.GetBytes().end(), base.GetBytes().begin(),
                           base.GetBytes().end()));
    Crc32 a;
    Crc32 b;
    EXPECT_EQ(copy->AddToCrc(a), 1);
    copy->AddToCrcBase(b);
    EXPECT_EQ(a.Value(), b.Value());
  }

  // Read back into a registry of its own, the master keeps its key and is filed again.
  io::MemoryWriter writer(1 << 16);
  ASSERT_EQ(side_root->Write(writer.Stream()), 1);
  const std::vector<uint8_t> bytes(writer.GetBytes().begin(), writer.GetBytes().end());
  // The first registry still has side_root under this key. Starting an empty one means that
  // FindObject can only answer with the object read back.
  DestroyObjectRegistry();
  CreateObjectRegistry();
  SideRoot read;
  io::MemoryReader reader(bytes.data(), bytes.size());
  EXPECT_EQ(read.Read(reader.Stream()), 1);
  EXPECT_EQ(read.GetKey(), kSideRootKey);
  EXPECT_EQ(FindObject(kSideRootKey), &read);
  // The registry points at the local object, so it is dropped before that object goes out of
  // scope. The new one leaves TearDown a registry to destroy.
  DestroyObjectRegistry();
  CreateObjectRegistry();
}

TEST_F(SideRootWorldTest, ViewsSyncOnlyTheGameObjPart) {
  SideRoot* side_root = PlaceSideRoot();
  ASSERT_NE(side_root, nullptr);
  EXPECT_EQ(side_root->SyncView(ctx_), 0);  // the master
  // The same call succeeds on a side copy, so the 0 above comes from being the master, not from a
  // failed set-up.
  EXPECT_EQ(side_root->GetView(kAllianceView)->SyncView(ctx_), 1);
}

}  // namespace
}  // namespace qor
