// The battle-in-progress panel over the real window layer: where it stands and what it shows for each
// side, its place in a saved game (back as child 7, which the battle result closes), and the built-in text.
#include "ui/dialogs/battle_in_progress_window.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/base/save_stream.h"
#include "core/base/text_ref.h"
#include "minwin/window.h"
#include "minwin/window_position.h"
#include "support/finder_fixture.h"
#include "support/game_window_fixture.h"
#include "support/noting_galaxy_window.h"
#include "support/picture_file.h"
#include "support/startup_asset_builder.h"
#include "support/test_platform.h"
#include "ui/toolkit/startup_asset_store.h"
#include "ui/toolkit/text_ref_loader.h"
#include "ui/toolkit/toolkit_state.h"

namespace qor::dialogs {
namespace {

class BattleInProgressTest : public ::testing::Test {
 protected:
  // As the vote window opens it after the player's choice.
  BattleInProgressWindow& Open() {
    auto& panel = test::ShowScreenDialog(f_.screen(), new BattleInProgressWindow(nullptr, &f_.screen(), 7));
    f_.Pump();
    return panel;
  }
  BattleInProgressWindow* Panel() { return dynamic_cast<BattleInProgressWindow*>(f_.Child(kBattleInProgressId)); }

  test::FinderFixture f_;
};

TEST_F(BattleInProgressTest, ThePanelStandsModalAndCentredOverTheMapAtAnyScreenWidth) {
  for (const int32_t width : {640, 800, 1024}) {
    SCOPED_TRACE(width);
    f_.ReopenScreen(1, width);
    BattleInProgressWindow& panel = Open();
    const ui::RECT& map = f_.screen().MapRect();
    EXPECT_EQ(panel.X(), map.left + (map.right - map.left - BattleInProgressWindow::kWidth) / 2);
    EXPECT_EQ(panel.Y(), map.top + (map.bottom - map.top - BattleInProgressWindow::kHeight) / 2);
    EXPECT_NE(panel.DialogFlags() & ui::kDialogModal, 0u);
    EXPECT_NE(panel.FindBackgroundBitmap(1), nullptr);
  }
}

// (The grey test palette shows both sides' colours as the same grey.)
TEST_F(BattleInProgressTest, ThePanelIsACommittedPicture) {
  EXPECT_TRUE(f_.LooksAsCommitted(Open(), "battle_in_progress"));
}

TEST_F(BattleInProgressTest, ASavedPanelComesBackAsChild7AndTheBattleResultClosesIt) {
  Open();
  io::MemoryWriter writer(io::MemoryWriter::kMaxLimit);
  f_.screen().SaveScreenState(writer);
  WriteInt32(writer, 0x5eed);
  const std::vector<uint8_t> bytes(writer.GetBytes().begin(), writer.GetBytes().end());

  f_.ReopenScreen(1);
  ASSERT_EQ(Panel(), nullptr);
  io::MemoryReader reader(bytes);
  f_.screen().LoadScreenState(reader);
  int32_t after = 0;
  ReadInt32(reader, after);
  EXPECT_EQ(after, 0x5eed) << "the panel read exactly its own state";
  f_.Pump();
  BattleInProgressWindow* panel = Panel();
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->Id(), 7);
  EXPECT_NE(minwin::IsWindowVisible(panel->Handle()), 0);
  EXPECT_EQ(f_.screen().OpenDialogIds().count(7), 0u) << "not one of the dialogs the player cycles through";

  f_.screen().OpenBattleWindow(nullptr);
  f_.Pump();
  EXPECT_EQ(Panel(), nullptr);
}

// The panel is modal and only the battle result, which closes child 7, ends it: whatever id a damaged save
// holds (another kind, or 71, whose kind is the panel's), it comes back as child 7.
TEST_F(BattleInProgressTest, ASavedIdOtherThanSevenStillLoadsAsThePanelsOwnId) {
  for (const int32_t saved : {7, 13, 0, 71, -1}) {
    SCOPED_TRACE(saved);
    BattleInProgressWindow panel(nullptr, &f_.screen(), 0);
    io::MemoryWriter writer(io::MemoryWriter::kMaxLimit);
    WriteInt32(writer, saved);
    const std::vector<uint8_t> bytes(writer.GetBytes().begin(), writer.GetBytes().end());
    io::MemoryReader reader(bytes);
    EXPECT_TRUE(panel.LoadState(reader));
    EXPECT_EQ(panel.Id(), 7);
  }
  const std::vector<uint8_t> short_record = {7, 0};
  io::MemoryReader reader(short_record);
  BattleInProgressWindow panel(nullptr, &f_.screen(), 0);
  EXPECT_FALSE(panel.LoadState(reader)) << "a record cut short";
}

TEST_F(BattleInProgressTest, WithBuiltInTextsThePanelShowsTheStartUpTextInsteadOfTheStrategyText) {
  EXPECT_EQ(BattleInProgressWindow::PanelText(), "A battle is being fought");
  ui::StartupAssetStore store;
  install::StartupValues values = install::FullStartupValues();
  values["battle-in-progress-text"] = "Battle under way";
  const ui::StartupAssetStore* previous = ui::Toolkit().startup_assets;
  test::InstallStartupValues(store, values);
  ui::Toolkit().uses_built_in_texts = 1;
  EXPECT_EQ(BattleInProgressWindow::PanelText(), "Battle under way");
  ui::Toolkit().uses_built_in_texts = 0;
  ui::Toolkit().startup_assets = previous;
}

// With built-in texts the strategy text (slot 2, string 6656) is never asked for, so a release without it
// shows the panel whole; without them opening the panel reads it.
TEST_F(BattleInProgressTest, WithBuiltInTextsOpeningThePanelNeverReadsTheStrategyText) {
  constexpr TextRef kStrategyText = 0x20000 | 6656;
  int32_t reads = 0;
  test::TestPlatform platform;
  platform.load_text = [&reads](TextRef ref, int size, char* buffer) {
    if (ref == kStrategyText) ++reads;
    return ui::TextRefLoaderCallback(ref, size, buffer);
  };
  Open();
  EXPECT_EQ(reads, 1) << "the strategy text without built-in texts";
  f_.ReopenScreen(1);

  ui::StartupAssetStore store;
  const ui::StartupAssetStore* previous = ui::Toolkit().startup_assets;
  test::InstallStartupValues(store, install::FullStartupValues());
  ui::Toolkit().uses_built_in_texts = 1;
  reads = 0;
  Open();
  EXPECT_EQ(reads, 0);
  ui::Toolkit().uses_built_in_texts = 0;
  ui::Toolkit().startup_assets = previous;
}

}  // namespace
}  // namespace qor::dialogs
