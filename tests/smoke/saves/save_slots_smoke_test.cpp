// The save-slots self-test on scratch installs: the headless runner's new game, saves in slots 1, 2 and 5,
// and the Saved Games screen driven as a player would.
#include "smoke/saves/save_slots_smoke.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>
#include <functional>
#include <set>
#include <string>

#include "app/qorvessan_application.h"
#include "app/saved_game.h"
#include "core/base/campaign.h"
#include "minwin/message_delivery.h"
#include "minwin/win32_messages.h"
#include "os/file_path.h"
#include "support/save_slot_file.h"
#include "support/scoped_environment.h"
#include "support/self_test_probe.h"
#include "ui/toolkit/qor_window.h"

namespace qor::smoke {
namespace {

// A hidden window that runs the case's action when its message comes through the queue: the change then
// happens while the self-test pumps, after the screen opened and before it is checked.
class QueuedAction : public ui::QorWindow {
 public:
  static constexpr uint32_t kRun = minwin::WM_USER + 77;
  explicit QueuedAction(std::function<void()> action)
      : QorWindow(nullptr, "queued_action", 0, 0, 0, 10, 10, nullptr, nullptr, 0, nullptr, nullptr, 0, 0),
        action_(std::move(action)) {}
  minwin::LRESULT WindowProc(uint32_t message, minwin::WPARAM wParam, minwin::LPARAM lParam) override {
    if (message == kRun) {
      action_();
      return 0;
    }
    return QorWindow::WindowProc(message, wParam, lParam);
  }

 private:
  std::function<void()> action_;
};

// The scratch install, its libraries whole: saves in slots 1, 2 and 5 (none when `fresh`), `arrange` then
// changes it before the self-test runs.
struct SlotsRun : test::ProbedSimRun {
  explicit SlotsRun(std::function<void(app::QorvessanApplication&)> arrange = {}, bool fresh = false) {
    probe.slots = [this, arrange, fresh](app::QorvessanApplication& application, std::string* error) {
      if (!fresh) {
        test::WriteSaveSlotInfo(application, 1, "Alfa", 1, 1);
        test::WriteSaveSlotInfo(application, 2, "Qorvans_plane", 1, 2);
        test::WriteSaveSlotInfo(application, 5, std::string(kDeletedSaveStem) + " run", 1, 1);
      }
      if (arrange) arrange(application);
      const bool passed = RunSaveSlotsSmoke(application, *error);
      pending_save = application.PendingSaveSlot();
      pending_load = application.PendingLoadSlot();
      slot_path = [&application](int32_t slot) { return os::ResolveDataPath(application.SaveSlotPath(slot, 0)); };
      slot5 = slot_path(5);
      slot6 = slot_path(6);
      return passed;
    };
  }
  int32_t Run() { return ProbedSimRun::Run("QOR_SAVE_SLOTS_SMOKE"); }
  std::function<std::string(int32_t)> slot_path;
  std::string slot5;
  std::string slot6;
  int32_t pending_save = -1;
  int32_t pending_load = -1;
};

std::set<std::string> FilesIn(const std::string& folder) {
  std::set<std::string> names;
  if (!std::filesystem::exists(folder)) return names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

TEST(SaveSlotsSmoke, OnTheScratchInstallItDeletesSlotFiveAndSavesSlotSixWithSixReviewPictures) {
  SlotsRun run;
  ASSERT_TRUE(run.fixture.ok()) << run.fixture.failure();
  const std::string review = run.fixture.Path("review");
  test::ScopedEnvironment folder("QOR_SAVE_SLOTS_REVIEW_DIR", review.c_str());
  EXPECT_EQ(run.Run(), 0) << run.fixture.error_output;
  EXPECT_TRUE(run.Logged("Save slots checks passed"));
  EXPECT_FALSE(std::filesystem::exists(run.slot5));
  EXPECT_EQ(app::ReadSavedGameInfoFile(run.slot6).name, "Smoke save");
  // The second save and the load it asks for are only asked: neither is left waiting, and slot 1 is as it was.
  EXPECT_EQ(run.pending_save, 0);
  EXPECT_EQ(run.pending_load, 0);
  EXPECT_EQ(app::ReadSavedGameInfoFile(run.slot_path(1)).name, "Alfa");
  EXPECT_EQ(FilesIn(review), (std::set<std::string>{"screen.bmp", "overwrite.bmp", "load.bmp", "delete.bmp",
                                                     "deleted.bmp", "saved.bmp"}));
}

TEST(SaveSlotsSmoke, WithoutAReviewFolderItChecksTheSameAndWritesNoPicture) {
  SlotsRun run;
  ASSERT_TRUE(run.fixture.ok()) << run.fixture.failure();
  EXPECT_EQ(run.Run(), 0) << run.fixture.error_output;
  EXPECT_TRUE(run.Logged("Save slots checks passed"));
  EXPECT_EQ(app::ReadSavedGameInfoFile(run.slot6).name, "Smoke save");
}

// A fresh installation, as qor_synthetic_install writes one, gets the saves the checks need from the running
// game first; one with a save of a player's in any slot (the last here) gets none, so nothing of theirs is
// written over.
TEST(SaveSlotsSmoke, OnAFreshInstallItSavesTheGameIntoTheSlotsItNeedsAndOnAnyOtherItSavesNothing) {
  SlotsRun fresh({}, true);
  ASSERT_TRUE(fresh.fixture.ok()) << fresh.fixture.failure();
  EXPECT_EQ(fresh.Run(), 0) << fresh.fixture.error_output;
  EXPECT_TRUE(fresh.Logged("Save slots checks passed"));
  EXPECT_EQ(app::ReadSavedGameInfoFile(fresh.slot_path(1)).name, "Alfa");
  EXPECT_EQ(app::ReadSavedGameInfoFile(fresh.slot_path(2)).name, "Qorvans_plane");
  EXPECT_FALSE(std::filesystem::exists(fresh.slot5)) << "the self-test deletes its own slot-5 save";
  EXPECT_EQ(app::ReadSavedGameInfoFile(fresh.slot6).name, "Smoke save");

  SlotsRun players(
      [](app::QorvessanApplication& application) { test::WriteSaveSlotInfo(application, 6, "Mine", 1, 1); }, true);
  ASSERT_TRUE(players.fixture.ok()) << players.fixture.failure();
  EXPECT_EQ(players.Run(), 9);
  EXPECT_TRUE(players.Logged("Save slots smoke failed: the scratch install has saves 1-5 only"));
  for (int32_t slot : {1, 2, 5}) EXPECT_FALSE(std::filesystem::exists(players.slot_path(slot))) << slot;
}

TEST(SaveSlotsSmoke, AnInstallNotAsTheSelfTestNeedsItFailsWithTheCheckThatSawIt) {
  struct Case {
    const char* name;
    std::function<void(app::QorvessanApplication&)> arrange;
    const char* label;
  };
  std::unique_ptr<QueuedAction> action;
  const std::vector<Case> cases = {
      {"slot 6 taken", [](app::QorvessanApplication& application) { test::WriteSaveSlotInfo(application, 6, "Sixth", 1, 1); },
       "the scratch install has saves 1-5 only"},
      // Slot 4's save goes away once the screen has shown its delete button.
      {"slot 4 emptied behind the screen",
       [&action](app::QorvessanApplication& application) {
         test::WriteSaveSlotInfo(application, 4, "Fourth", 1, 1);
         const std::string path = os::ResolveDataPath(application.SaveSlotPath(4, 0));
         action = std::make_unique<QueuedAction>([path] { std::filesystem::remove(path); });
         ASSERT_TRUE(action->Create(false));
         minwin::PostMessageA(action->Handle(), QueuedAction::kRun, 0, 0);
       },
       "a delete button shows exactly on an occupied slot (4)"},
  };
  for (const Case& c : cases) {
    SlotsRun run(c.arrange);
    ASSERT_TRUE(run.fixture.ok()) << run.fixture.failure();
    const std::string review = run.fixture.Path("review");
    test::ScopedEnvironment folder("QOR_SAVE_SLOTS_REVIEW_DIR", review.c_str());
    EXPECT_EQ(run.Run(), 9) << c.name;
    EXPECT_TRUE(run.Logged(std::string("Save slots smoke failed: ") + c.label)) << c.name;
    EXPECT_EQ(run.Log().back(), "QOR_SIM: save slots smoke failed") << c.name;
    EXPECT_TRUE(FilesIn(review).empty()) << c.name;
    EXPECT_TRUE(std::filesystem::exists(run.slot5)) << c.name;
    if (action != nullptr) action->DestroyHandle();
    action.reset();
  }
}

TEST(SaveSlotsSmoke, AReviewFolderThatCannotBeMadeEndsWithTheFileSystemsError) {
  SlotsRun run;
  ASSERT_TRUE(run.fixture.ok()) << run.fixture.failure();
  const std::string blocker = run.fixture.Path("blocker");
  std::ofstream(blocker) << "a file where the folder would go";
  const std::string review = blocker + "/review";
  test::ScopedEnvironment folder("QOR_SAVE_SLOTS_REVIEW_DIR", review.c_str());
  EXPECT_EQ(run.Run(), 9);
  const std::vector<std::string> log = run.Log();
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[log.size() - 2].rfind("Save slots smoke failed: filesystem error: cannot create directories", 0), 0u)
      << log[log.size() - 2];
  EXPECT_TRUE(std::filesystem::exists(run.slot5)) << "no check ran after the first picture failed";
}

}  // namespace
}  // namespace qor::smoke
