// The ship naming task: which records wait for a name, the side's lists in their order, ten ships a turn
// and where the next turn resumes, the turn that goes on after a refusal, and the saved form.
#include "ai/tasks/ai_naming_task.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "ai/ai_evaluation_set.h"
#include "ai/ai_ship_record.h"
#include "ai/ai_world_model.h"
#include "core/base/save_stream.h"
#include "core/objects/game_obj.h"
#include "core/objects/typed_lookup.h"
#include "sim/orders/object_orders.h"
#include "support/ai_model_game.h"
#include "support/test_platform.h"

namespace qor {
namespace {

// The name strings of module 2, "name <id>", for the ids of both sides' lists.
int NameTable(TextRef ref, int size, char* buffer) {
  const uint32_t id = ref & 0xFFFFu;
  if ((ref >> 16) != AiTask14::kNameModule || id < 20736 || id > 21199 || size <= 0) return 0;
  const std::string text = "name " + std::to_string(id);
  std::snprintf(buffer, size_t(size), "%s", text.c_str());
  return int(text.size());
}
std::string NameOf(uint32_t id) { return "name " + std::to_string(id); }

// What one call gave: a rename's ship and text, or nothing.
struct GivenNamingTask {
  bool rename = false;
  ObjectKey ship;
  std::string name;
};

class AiNamingTaskTest : public test::AiModelGame {
 protected:
  void SetUp() override {
    AiModelGame::SetUp();
    if (HasFatalFailure()) return;
    platform_ = std::make_unique<test::TestPlatform>();
    platform_->load_text = &NameTable;
    task_.AttachModel(model_.get());
    model_->SetSummary(AiTask14::kShipsIndex, 1);
    task_.Refresh();
  }
  void TearDown() override {
    platform_.reset();
    AiModelGame::TearDown();
  }
  // A record of the ship key with the flags, filed in the model's ship records.
  void AddRecord(ObjectKey key, uint32_t flags) {
    auto record = std::make_unique<AiShipRecord>();
    record->SetKey(key);
    record->SetFlags(flags);
    ASSERT_NE(model_->ShipRecords().Insert(record.get()), 0u);
    record.release();
  }
  static ObjectKey ShipKey(uint32_t instance) { return ObjectKey::Make(0x14, instance); }
  GivenNamingTask Call() {
    GivenNamingTask given;
    std::unique_ptr<OrderBase> order = task_.NextOrder();
    if (auto* rename = dynamic_cast<RenameOrder*>(order.get())) {
      given.rename = true;
      given.name = rename->GetText();
      EXPECT_EQ(rename->GetSide(), task_.GetSide());
      EXPECT_EQ(rename->Objects().Size(), 1u);
      if (rename->Objects().Size() == 1) given.ship = rename->Objects().GetItems().begin()->first;
    } else {
      EXPECT_EQ(order, nullptr);
    }
    return given;
  }
  // One turn from a fresh refresh: the renames it gave, in order.
  std::vector<GivenNamingTask> Turn() {
    task_.SetState(AiTaskBase::kIdle);
    task_.Refresh();
    std::vector<GivenNamingTask> renames;
    for (int32_t call = 0; call < 1000 && task_.IsDone() == 0; ++call) {
      GivenNamingTask given = Call();
      if (given.rename) renames.push_back(given);
    }
    EXPECT_EQ(task_.IsDone(), 1);
    return renames;
  }

  std::unique_ptr<test::TestPlatform> platform_;
  AiTask14 task_{1};
};

TEST_F(AiNamingTaskTest, AnAllianceShipWithBitSixTakesListCThenBThenAThenKeepsItsOwnNameAsRenamed) {
  BuildEvaluations(false);
  // One own ship of the side, seen under its own name: it keeps waiting, since no rename is carried out.
  ObjectKey ship;
  for (const auto& [key, node] : model_->ShipRecords().GetItems()) {
    const GameObj* view = FindCapShipView<GameObj>(1, key);
    if (view != nullptr && !view->GetName().empty()) ship = key;
  }
  ASSERT_TRUE(ship.IsValid());
  const std::string own_name = FindCapShipView<GameObj>(1, ship)->GetName();
  for (const auto& [key, node] : model_->ShipRecords().GetItems()) {
    static_cast<AiShipRecord&>(*node).SetFlags(key == ship ? AiShipRecord::kOwnSide | AiTask14::kListsCBA : 0);
  }
  std::vector<std::string> names;
  for (int32_t turn = 0; turn < 16 + 35 + 20; ++turn) {
    const std::vector<GivenNamingTask> renames = Turn();
    ASSERT_EQ(renames.size(), 1u) << turn;
    EXPECT_EQ(renames[0].ship, ship);
    names.push_back(renames[0].name);
  }
  std::vector<std::string> expected;
  for (uint32_t n = 0; n < 16; ++n) expected.push_back(NameOf(21184 + n));
  for (uint32_t n = 0; n < 35; ++n) expected.push_back(NameOf(21088 + n));
  for (uint32_t n = 0; n < 20; ++n) expected.push_back(NameOf(20992 + n));
  EXPECT_EQ(names, expected);
  // With every list used up the ship would keep its own name: no rename goes out, the record counts as
  // renamed and no later turn offers it again.
  const auto* record = model_->ShipRecords().FindRecord(ship);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->GetFlags() & AiShipRecord::kRenamed, 0u);
  EXPECT_TRUE(Turn().empty());
  EXPECT_NE(record->GetFlags() & AiShipRecord::kRenamed, 0u);
  EXPECT_TRUE(Turn().empty());
  EXPECT_EQ(FindCapShipView<GameObj>(1, ship)->GetName(), own_name);
  EXPECT_EQ(task_.GetListUsed(0), 20);
  EXPECT_EQ(task_.GetListUsed(1), 35);
  EXPECT_EQ(task_.GetListUsed(2), 16);
}

TEST_F(AiNamingTaskTest, TheRecordsFlagsChooseTheListsAndEachSideHasItsOwn) {
  struct Case {
    const char* what;
    int32_t side;
    uint32_t flags;
    std::vector<int32_t> lists;  // 0 A, 1 B, 2 C, in the order they are used up
  };
  const Case cases[] = {
      {"Alliance, bit 4: list A only", 1, 0x10 | 0x20 | 0x40, {0}},
      {"Alliance, bit 5: B, then A", 1, 0x20 | 0x40, {1, 0}},
      {"Empire, bit 6: C, B, A", 2, 0x40, {2, 1, 0}},
      {"Empire, bit 5: B, then A", 2, 0x20, {1, 0}},
      {"no list bit: its own name", 1, 0, {}},
  };
  for (const Case& c : cases) {
    AiTask14 task(c.side);
    task.AttachModel(model_.get());
    model_->ShipRecords().Clear();
    AddRecord(ShipKey(7), AiShipRecord::kOwnSide | c.flags);
    std::vector<std::string> expected;
    for (int32_t list : c.lists) {
      const AiTask14::NameList names = AiTask14::ListOf(c.side, list);
      for (uint32_t n = 0; n < names.length; ++n) expected.push_back(NameOf(names.first + n));
    }
    // Past the lists the ship, which the side does not see, has no name of its own to keep.
    expected.push_back("");
    std::vector<std::string> names;
    for (std::size_t turn = 0; turn < expected.size(); ++turn) {
      task.SetState(AiTaskBase::kIdle);
      task.Refresh();
      for (int32_t call = 0; call < 10 && task.IsDone() == 0; ++call) {
        std::unique_ptr<OrderBase> order = task.NextOrder();
        if (auto* rename = dynamic_cast<RenameOrder*>(order.get())) names.push_back(rename->GetText());
      }
    }
    EXPECT_EQ(names, expected) << c.what;
  }
}

TEST_F(AiNamingTaskTest, OnlyOwnShipsWaitingForANameAreRenamedTenATurnAndTheNextTurnResumes) {
  // Ships 1-14 wait; the others are not own, en route, not completed or named already.
  for (uint32_t n = 1; n <= 14; ++n) AddRecord(ShipKey(n), AiShipRecord::kOwnSide | AiTask14::kListsA);
  const uint32_t not_waiting[] = {0, AiShipRecord::kNoCharacters, AiShipRecord::kNotCompleted, AiShipRecord::kRenamed};
  for (uint32_t i = 0; i < 4; ++i) {
    AddRecord(ShipKey(20 + i), (i == 0 ? 0 : AiShipRecord::kOwnSide) | not_waiting[i] | AiTask14::kListsA);
  }
  // A battle station waits too; a fleet's key in the set is never a ship's.
  AddRecord(ObjectKey::Make(0x18, 3), AiShipRecord::kOwnSide);
  const std::vector<GivenNamingTask> first = Turn();
  ASSERT_EQ(first.size(), 10u);
  for (uint32_t n = 0; n < 10; ++n) {
    EXPECT_EQ(first[n].ship, ShipKey(n + 1));
    EXPECT_EQ(first[n].name, NameOf(20992 + n));
  }
  EXPECT_EQ(task_.GetResumeKey(), ShipKey(11));
  EXPECT_EQ(task_.GetRenamesThisTurn(), 0);
  const std::vector<GivenNamingTask> second = Turn();
  ASSERT_EQ(second.size(), 5u);
  EXPECT_EQ(second.front().ship, ShipKey(11));
  EXPECT_EQ(second.back().ship, ObjectKey::Make(0x18, 3));
  EXPECT_FALSE(task_.GetResumeKey().IsValid());
  // A resume key whose record is gone starts the walk from the first record.
  Turn();
  model_->ShipRecords().Erase(task_.GetResumeKey());
  EXPECT_EQ(Turn().front().ship, ShipKey(1));
}

TEST_F(AiNamingTaskTest, ARefusedRenameDoesNotEndTheTurn) {
  for (uint32_t n = 1; n <= 3; ++n) AddRecord(ShipKey(n), AiShipRecord::kOwnSide);
  ASSERT_FALSE(Call().rename);
  std::unique_ptr<OrderBase> order = task_.NextOrder();
  ASSERT_NE(order, nullptr);
  task_.SetPriority(3);
  task_.OnOrderRefused(nullptr, std::move(order));
  EXPECT_EQ(task_.IsDone(), 0);
  EXPECT_EQ(task_.GetPriority(), 0u);
  EXPECT_EQ(task_.GetState(), AiTaskBase::kReady);
  const GivenNamingTask next = Call();
  EXPECT_TRUE(next.rename);
  EXPECT_EQ(next.ship, ShipKey(2));
}

TEST_F(AiNamingTaskTest, WithSummaryFiftySixAtZeroTheTaskIsNeverReady) {
  AddRecord(ShipKey(1), AiShipRecord::kOwnSide);
  task_.SetState(AiTaskBase::kIdle);
  for (int32_t value : {0, -3}) {
    model_->SetSummary(AiTask14::kShipsIndex, value);
    task_.SetDone(1);
    task_.Refresh();
    EXPECT_EQ(task_.GetState(), AiTaskBase::kIdle) << value;
    EXPECT_EQ(task_.IsDone(), 1);
    // Asked anyway, it gives nothing and its turn is over.
    task_.SetDone(0);
    EXPECT_FALSE(Call().rename);
    EXPECT_EQ(task_.IsDone(), 1);
  }
  // An off task stays off whatever the summary says.
  model_->SetSummary(AiTask14::kShipsIndex, 5);
  task_.SetState(AiTaskBase::kOff);
  task_.Refresh();
  EXPECT_EQ(task_.GetState(), AiTaskBase::kOff);
  // And with no records at all, a ready task's turn ends at its first call.
  model_->ShipRecords().Clear();
  task_.SetState(AiTaskBase::kReady);
  task_.SetDone(0);
  EXPECT_FALSE(Call().rename);
  EXPECT_EQ(task_.IsDone(), 1);
}

TEST_F(AiNamingTaskTest, TheTaskReadsBackItsCountsAndRefusesADamagedForm) {
  for (uint32_t n = 1; n <= 12; ++n) AddRecord(ShipKey(n), AiShipRecord::kOwnSide | AiTask14::kListsBA);
  Turn();
  for (int32_t call = 0; call < 4; ++call) Call();
  io::MemoryWriter writer(1 << 10);
  ASSERT_EQ(task_.Save(writer), 1);
  const auto span = writer.GetBytes();
  const std::vector<uint8_t> bytes(span.begin(), span.end());
  AiTask14 copy;
  {
    io::MemoryReader reader(bytes);
    ASSERT_EQ(copy.Load(reader), 1);
  }
  EXPECT_EQ(copy.GetRenamesThisTurn(), task_.GetRenamesThisTurn());
  EXPECT_EQ(copy.GetResumeKey(), task_.GetResumeKey());
  EXPECT_EQ(copy.GetListUsed(1), task_.GetListUsed(1));
  io::MemoryWriter again(1 << 10);
  ASSERT_EQ(copy.Save(again), 1);
  const auto again_span = again.GetBytes();
  EXPECT_EQ(std::vector<uint8_t>(again_span.begin(), again_span.end()), bytes);

  // After the base form (seven words): renames, resume key, then the three 16-bit counts.
  constexpr std::size_t kRenamesAt = 4 * 7;
  constexpr std::size_t kUsedAt = kRenamesAt + 8;
  struct Case {
    const char* what;
    std::size_t at;
    uint32_t value;
    std::size_t width;
  };
  const Case cases[] = {{"renames beyond ten", kRenamesAt, 11, 4},
                        {"negative renames", kRenamesAt, 0xFFFFFFFFu, 4},
                        {"list A used beyond its twenty", kUsedAt, 21, 2},
                        {"list C used beyond its sixteen", kUsedAt + 4, 17, 2}};
  for (const Case& c : cases) {
    std::vector<uint8_t> bad = bytes;
    for (std::size_t b = 0; b < c.width; ++b) bad[c.at + b] = uint8_t(c.value >> (8 * b));
    AiTask14 damaged;
    io::MemoryReader reader(bad);
    EXPECT_EQ(damaged.Load(reader), 0) << c.what;
  }
  const std::vector<uint8_t> cut(bytes.begin(), bytes.end() - 1);
  AiTask14 short_one;
  io::MemoryReader cut_reader(cut);
  EXPECT_EQ(short_one.Load(cut_reader), 0);
}

}  // namespace
}  // namespace qor
