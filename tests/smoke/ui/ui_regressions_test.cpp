// The quillit delta detail and galaxy resize regressions on a live strategic screen of the invented
// installation: their passing runs for both sides and from a wide start, what they leave behind, and the
// exact text of each planted fault.
#include "smoke/ui/ui_regressions.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/qorvessan_application.h"
#include "app/side_controller_menu.h"
#include "core/base/campaign.h"
#include "minwin/message_hook.h"
#include "minwin/message_queue.h"
#include "minwin/screen_surface.h"
#include "minwin/win32_messages.h"
#include "minwin/window.h"
#include "support/ui_smoke_fixture.h"
#include "ui/map/galaxy_window.h"
#include "ui/map/sector_window.h"
#include "ui/toolkit/qor_game_window.h"
#include "ui/toolkit/qor_window.h"
#include "world/sector.h"

namespace qor::smoke {
namespace {

using install::QuillitArt;
using test::UiSmokeArt;
using test::UiSmokeFixture;

// The error text of a run, or "" when it passed.
std::string RunTextRegressions(UiRegressions& regressions, app::QorvessanApplication& application) {
  return test::ThrownText([&] { regressions.Run(application); });
}

std::string Quillit(const char* label) { return std::string(kQuillitPrefix) + label; }
std::string Galaxy(const char* label) { return std::string(kGalaxyResizePrefix) + label; }

std::vector<map::SectorWindow*> SectorWindows(map::GalaxyWindow& galaxy) {
  std::vector<map::SectorWindow*> windows;
  galaxy.Children().ForEach([&](ui::QorWindow& child) {
    if (auto* sector = dynamic_cast<map::SectorWindow*>(&child); sector != nullptr && sector->Handle() != 0) {
      windows.push_back(sector);
    }
  });
  return windows;
}

bool HasSelectedMarker(const map::SectorWindow& sector) {
  for (const ui::QorListItem* item : sector.IndicatorItems().AllItems()) {
    if ((static_cast<const map::SectorIndicatorItem*>(item)->state & map::kIndicatorSelected) != 0) return true;
  }
  return false;
}

// The open sector windows after a passing run: the first sector's in the right slot with a selected
// marker, another sector's in the left slot.
void ExpectTwoSectorWindows(map::GalaxyWindow& galaxy) {
  const std::vector<map::SectorWindow*> windows = SectorWindows(galaxy);
  ASSERT_EQ(windows.size(), 2u);
  const ObjectKey first_key = galaxy.SectorItems().begin()->second->key;
  const map::SectorWindow* first = nullptr;
  const map::SectorWindow* second = nullptr;
  for (const map::SectorWindow* window : windows) {
    (window->SectorView()->GetKey() == first_key ? first : second) = window;
  }
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(ui::PositionInParent(*first).x, galaxy.DialogColumnX(1));
  EXPECT_TRUE(HasSelectedMarker(*first));
  EXPECT_EQ(ui::PositionInParent(*second).x, galaxy.DialogColumnX(0));
}

TEST(UiRegressions, PassForEitherSideAndPutTheViewItsTitlesAndTheWidthBack) {
  for (int32_t side : {1, 2}) {
    SCOPED_TRACE(side);
    UiSmokeFixture fixture;
    ASSERT_TRUE(fixture.ok()) << fixture.failure();
    ASSERT_TRUE(fixture.StartGame(side));
    map::GalaxyWindow& galaxy = *fixture.Galaxy();
    const std::set<uint32_t> marked{galaxy.SystemItems().empty() ? 1u : galaxy.SystemItems().begin()->first + 0u};
    galaxy.StoreMapValue(0x20010);
    galaxy.SelectView(146, &marked, 0);
    galaxy.StoreMapValue(0x20011);
    const int32_t width = minwin::mwgdi::GetScreenSurface().width;

    UiRegressions regressions;
    EXPECT_EQ(RunTextRegressions(regressions, fixture.application()), "");
    EXPECT_EQ(galaxy.ViewCode(), 146);
    EXPECT_EQ(galaxy.MarkedSystems(), marked);
    EXPECT_EQ(galaxy.LastTitle(), 0x20010u);
    EXPECT_EQ(galaxy.TitleOverride(), 0x20011u);
    EXPECT_EQ(minwin::mwgdi::GetScreenSurface().width, width);
    EXPECT_EQ(galaxy.LaidOutWidth(), width);
    EXPECT_EQ(regressions.InputClock(), UiRegressions::kInputClockStart + 1000);
    ExpectTwoSectorWindows(galaxy);
  }
}

// A wide layout's width, as a 1708 x 960 output gives it, and the screen laid out for it in the game's
// campaign, or, with `in_campaign` false, outside any campaign, which leaves it without sector items.
void WidenTo854(app::QorvessanApplication& application, bool in_campaign = true) {
  ASSERT_TRUE(minwin::mwgdi::SetScreenWidth(854, 480));
  if (!in_campaign) {
    application.WindowProc(minwin::WM_SIZE, 0, 480 << 16 | 854);
    return;
  }
  CampaignScope scope(application.GetCampaign());
  application.WindowProc(minwin::WM_SIZE, 0, 480 << 16 | 854);
}

TEST(UiRegressions, AScreenAlreadyWideAtTheStartPassesAndStaysAsWide) {
  UiSmokeFixture fixture;
  ASSERT_TRUE(fixture.ok()) << fixture.failure();
  ASSERT_TRUE(fixture.StartGame(1));
  // A wide layout's width, as a 1708 x 960 output gives it.
  WidenTo854(fixture.application());
  map::GalaxyWindow& galaxy = *fixture.Galaxy();
  ASSERT_EQ(galaxy.LaidOutWidth(), 854);
  ASSERT_FALSE(galaxy.SectorItems().empty());

  UiRegressions regressions;
  EXPECT_EQ(RunTextRegressions(regressions, fixture.application()), "");
  EXPECT_EQ(minwin::mwgdi::GetScreenSurface().width, 854);
  EXPECT_EQ(galaxy.LaidOutWidth(), 854);
  ExpectTwoSectorWindows(galaxy);
}

// The queued presses and releases the message loop retrieved, each with its window's top-left corner on the
// screen at that moment.
struct RetrievedClick {
  minwin::HWND window;
  uint32_t message;
  int32_t left;
  int32_t top;
};
std::vector<RetrievedClick> g_retrieved_clicks;

minwin::LRESULT RecordClick(minwin::INT, minwin::WPARAM, minwin::LPARAM lParam) {
  const auto* message = reinterpret_cast<const minwin::MSG*>(lParam);
  if (message->message == minwin::WM_LBUTTONDOWN || message->message == minwin::WM_LBUTTONUP) {
    minwin::RECT rect{};
    minwin::GetWindowRect(message->hwnd, &rect);
    g_retrieved_clicks.push_back({message->hwnd, message->message, rect.left, rect.top});
  }
  return 0;
}

TEST(UiRegressions, TheQueuedTitleDragMovesTheSectorWindowThirtyPixelsRight) {
  UiSmokeFixture fixture;
  ASSERT_TRUE(fixture.ok()) << fixture.failure();
  ASSERT_TRUE(fixture.StartGame(1));
  g_retrieved_clicks.clear();
  const minwin::HHOOK hook = minwin::SetWindowsHookExA(minwin::WH_GETMESSAGE, &RecordClick, nullptr, 0);
  UiRegressions regressions;
  const std::string text = RunTextRegressions(regressions, fixture.application());
  minwin::UnhookWindowsHookEx(hook);
  ASSERT_EQ(text, "");
  // The run's one queued press (its others are sent straight to the window) and the release after it, between
  // which the pointer moved.
  const RetrievedClick* down = nullptr;
  const RetrievedClick* up = nullptr;
  for (const RetrievedClick& click : g_retrieved_clicks) {
    if (click.message == minwin::WM_LBUTTONDOWN && down == nullptr) down = &click;
    if (click.message == minwin::WM_LBUTTONUP && down != nullptr && up == nullptr) up = &click;
  }
  ASSERT_NE(down, nullptr);
  ASSERT_NE(up, nullptr);
  EXPECT_EQ(up->window, down->window) << "the dragged window holds the capture";
  EXPECT_EQ(up->left - down->left, 30);
  EXPECT_EQ(up->top, down->top);
}

struct PlantedFault {
  const char* name;
  std::function<void(UiSmokeArt&)> art;
  std::function<void(app::QorvessanApplication&)> before;
  std::string text;
};

TEST(UiRegressions, EachPlantedFaultEndsTheRunWithItsPrefixAndLabelAlone) {
  const auto no_change = [](UiSmokeArt& art) {
    for (auto& row : art.quillit[0].delta_rows) row = {4, 4, 0, 0, 0, 0};
  };
  // One visible pixel, which the delta turns into the key: the frame changes but shows nothing.
  const auto all_key = [](UiSmokeArt& art) {
    QuillitArt& quillit = art.quillit[0];
    quillit.base.assign(quillit.base.size(), 0);
    // Rows 3 and 4 of 8: the same pixels whichever way the rows are stored.
    for (int32_t row : {3, 4}) quillit.base[static_cast<size_t>(row * quillit.width + 5)] = 7;
    // Each code skips to its row's end, where the decoding of the row stops.
    quillit.delta_rows.assign(static_cast<size_t>(quillit.height), {0, 1, 0, 12});
    quillit.delta_rows[3] = quillit.delta_rows[4] = {5, 1, 249, 12};
  };
  const PlantedFault faults[] = {
      {"no finished galaxy window", nullptr,
       [](app::QorvessanApplication& application) {
         application.DestroyGalaxyWindow();
         app::UnloadSideResourceLibrary();
       },
       Galaxy("created strategic window")},
      {"the other side's sprites in slot 9", nullptr,
       [](app::QorvessanApplication&) { app::LoadSideResourceLibraries(2, 1); },
       Quillit("current faction sprite module loaded")},
      {"a delta of another width", [](UiSmokeArt& art) { art.quillit[0].delta_width = 13; }, nullptr,
       Quillit("first delta applied")},
      {"a delta that changes nothing", no_change, nullptr, Quillit("real delta changes a visible keyed frame")},
      {"a frame of key pixels only", all_key, nullptr, Quillit("real delta changes a visible keyed frame")},
      {"no sector items, at 854 already", nullptr,
       [](app::QorvessanApplication& application) { WidenTo854(application, false); },
       Galaxy("sector item available")},
      {"no string 5655", [](UiSmokeArt& art) { art.pending_title = false; }, nullptr,
       Galaxy("GID title resources available")},
      // Its title drag then leaves the window where the pointer let it go, below the panel's top row.
      {"a sector window that ignores the panel's limits", nullptr,
       [](app::QorvessanApplication& application) {
         WidenTo854(application);
         CampaignScope scope(application.GetCampaign());
         auto* galaxy = dynamic_cast<map::GalaxyWindow*>(application.GalaxyScreen());
         ASSERT_FALSE(galaxy->SectorItems().empty());
         ui::QorGameWindow* sector = galaxy->OpenObjectWindow(galaxy->SectorItems().begin()->second->key);
         ASSERT_NE(sector, nullptr);
         sector->SetDragArea(minwin::RECT{}, 0);
       },
       Galaxy("title drag respects panel limits")},
  };
  for (const PlantedFault& fault : faults) {
    SCOPED_TRACE(fault.name);
    UiSmokeArt art;
    if (fault.art != nullptr) fault.art(art);
    UiSmokeFixture fixture(art);
    ASSERT_TRUE(fixture.ok()) << fixture.failure();
    ASSERT_TRUE(fixture.StartGame(1));
    if (fault.before != nullptr) fault.before(fixture.application());
    UiRegressions regressions;
    EXPECT_EQ(RunTextRegressions(regressions, fixture.application()), fault.text);
  }
}

}  // namespace
}  // namespace qor::smoke
