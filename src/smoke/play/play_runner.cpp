/*
 * Plays a script of steps against the interactive program, driven by a hook that runs on each host
 * pump. A step first acts, by queueing SDL input events, picking a system or saving a picture; its
 * events then go out one at a time with pauses, and its condition is tested until it holds or its
 * time runs out. Windows and systems are looked up afresh when a step needs them. A play clock
 * advanced once a pump also times movies and battles, so time limits count play time. The outcome
 * becomes the program's exit code.
 */
#include "smoke/play/play_runner.h"

#include <SDL3/SDL_keyboard.h>
#include <SDL3/SDL_mouse.h>
#include <SDL3/SDL_video.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <utility>

#include "app/app_dialog.h"
#include "app/game_options_window.h"
#include "app/qorvessan_application.h"
#include "core/base/campaign.h"
#include "battle/battle.h"
#include "battle_ui/battle_screen.h"
#include "flow/battle_flow.h"
#include "flow/battle_presentation.h"
#include "flow/live_battle_session.h"
#include "core/objects/child_iterator.h"
#include "core/objects/object_registry.h"
#include "core/objects/typed_lookup.h"
#include "minwin/hit_test.h"
#include "minwin/host_events.h"
#include "minwin/host_window.h"
#include "minwin/direct_draw.h"
#include "minwin/palette.h"
#include "minwin/screen_presentation.h"
#include "minwin/screen_surface.h"
#include "minwin/termination_signal.h"
#include "minwin/window.h"
#include "minwin/window_manager.h"
#include "media/video/smacker_movie.h"
#include "native/space_battle/battle_presentation_host.h"
#include "sim/game_manager.h"
#include "sim/game_session.h"
#include "sim/game_step_driver.h"
#include "sim/player_controller.h"
#include "sim/ui_phases.h"
#include "smoke/battle/live_outro_check.h"
#include "ui/dialogs/battle_in_progress_window.h"
#include "ui/dialogs/battle_window.h"
#include "world/manu_mgr.h"
#include "world/role.h"
#include "world/system.h"
#include "ui/dialogs/manufacture_order_window.h"
#include "ui/dialogs/mission_selection_window.h"
#include "ui/dialogs/report_window.h"
#include "ui/dialogs/vote_window.h"
#include "ui/map/fleet_window.h"
#include "ui/map/galaxy_window.h"
#include "ui/map/sector_window.h"
#include "ui/map/system_forces_window.h"
#include "ui/map/system_missions_window.h"
#include "ui/map/system_window.h"
#include "ui/toolkit/popup_menu_window.h"
#include "ui/toolkit/qor_drag_list.h"
#include "ui/toolkit/qor_list_item_list.h"
#include "ui/toolkit/qor_selection_box.h"
#include "ui/toolkit/qor_window.h"
#include "ui/video/smacker_window.h"
#include "ui/video/video_manager.h"

namespace qor::smoke {

namespace {

// Pumps after each event of an action: the program reads the event, its windows answer it and repaint
// before the next comes, as between a person's presses.
constexpr int32_t kPumpsBetweenEvents = 4;
// Pointer moves of a drag between its press and its release.
constexpr int32_t kDragSteps = 8;

// A name not listed gives the new-game phase.
int32_t PhaseCode(const std::string& name) {
  if (name == "menu") return kPhaseMainMenu;
  if (name == "galaxy") return kPhaseGalaxy;
  if (name == "battle") return kPhaseBattle;
  if (name == "saved") return kPhaseSavedGames;
  if (name == "options") return kPhaseOptions;
  return kPhaseNewGame;
}

// The first cast that fits decides, so a class derived from another one listed here would have to
// be tested before it. Null means a window that scripts have no word for.
const char* KindOf(ui::QorWindow* window) {
  if (window == nullptr) return nullptr;
  if (dynamic_cast<map::SectorWindow*>(window) != nullptr) return "sector";
  if (dynamic_cast<map::SystemWindow*>(window) != nullptr) return "system";
  if (dynamic_cast<map::FleetWindow*>(window) != nullptr) return "fleet";
  if (dynamic_cast<map::SystemForcesWindow*>(window) != nullptr) return "forces";
  if (dynamic_cast<map::SystemMissionsWindow*>(window) != nullptr) return "missions";
  if (dynamic_cast<app::GameOptionsWindow*>(window) != nullptr) return "options";
  if (dynamic_cast<dialogs::VoteWindow*>(window) != nullptr) return "vote";
  if (dynamic_cast<dialogs::BattleInProgressWindow*>(window) != nullptr) return "inprogress";
  if (dynamic_cast<dialogs::BattleWindow*>(window) != nullptr) return "battle";
  if (dynamic_cast<dialogs::ManufactureOrderWindow*>(window) != nullptr) return "build";
  if (dynamic_cast<dialogs::MissionSelectionWindow*>(window) != nullptr) return "mission";
  if (dynamic_cast<ui::PopupMenuWindow*>(window) != nullptr) return "menu";
  if (dynamic_cast<dialogs::ReportWindow*>(window) != nullptr) return "report";
  return nullptr;
}

// Counts at every depth, since windows of interest can be nested in others. A hidden window is
// skipped with everything inside it.
void CountKinds(minwin::HWND window, std::map<std::string, int32_t>& kinds) {
  for (minwin::HWND child = minwin::GetWindow(window, minwin::GW_CHILD); child != 0;
       child = minwin::GetWindow(child, minwin::GW_HWNDNEXT)) {
    if (minwin::IsWindowVisible(child) == 0) continue;
    if (const char* kind = KindOf(ui::QorWindow::FromHandle(child))) ++kinds[kind];
    CountKinds(child, kinds);
  }
}

// The first visible window of the kind in a walk from the top of the z-order down.
ui::QorWindow* TopWindowOfKind(minwin::HWND window, const std::string& kind) {
  // Each child is tested before its own children, and all of those before the next sibling. A
  // match deep inside the topmost window therefore wins over a match lower in the z-order.
  for (minwin::HWND child = minwin::GetWindow(window, minwin::GW_CHILD); child != 0;
       child = minwin::GetWindow(child, minwin::GW_HWNDNEXT)) {
    if (minwin::IsWindowVisible(child) == 0) continue;
    ui::QorWindow* own = ui::QorWindow::FromHandle(child);
    const char* own_kind = KindOf(own);
    if (own_kind != nullptr && kind == own_kind) return own;
    if (ui::QorWindow* found = TopWindowOfKind(child, kind)) return found;
  }
  return nullptr;
}

// A name not listed gives the missions indicator.
uint32_t IndicatorBits(const std::string& name) {
  if (name == "facilities") return map::kFacilitiesIndicator;
  if (name == "forces") return map::kForcesIndicator;
  if (name == "fleets") return map::kFleetsIndicator;
  return map::kMissionsIndicator;
}

// The centre of the entry with the command in the open popup menu, or in a cascade open from it.
bool MenuEntryPlace(const IdMap& entries, ui::QorWindow& popup, int32_t command, minwin::POINT* point) {
  // An entry that opens a submenu is not a match itself, even with the right command. Its cascade
  // is searched only while it is visible, because an entry that is not on the screen cannot be
  // clicked.
  for (const auto& [id, node] : entries.GetItems()) {
    const auto& entry = static_cast<const ui::MenuItem&>(*node);
    if (entry.Command() == command && !entry.HasSubmenu()) {
      const ui::RECT& rect = entry.Rect();
      *point = {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
      // The entry's rectangle is in the client area of the window that holds it, so a cascade's
      // entry is converted with the cascade's handle, passed down as `popup`.
      minwin::ClientToScreen(popup.Handle(), point);
      return true;
    }
    ui::MenuWindowBase* cascade = entry.Submenu();
    if (cascade != nullptr && cascade->Handle() != 0 && minwin::IsWindowVisible(cascade->Handle()) != 0 &&
        MenuEntryPlace(cascade->Entries(), *cascade, command, point)) {
      return true;
    }
  }
  return false;
}

std::string KindsText(const std::map<std::string, int32_t>& kinds) {
  std::string text;
  // The map keeps the kinds in alphabetical order, so two fleet windows and one sector window read
  // "fleet 2, sector 1".
  for (const auto& [kind, count] : kinds) {
    if (!text.empty()) text += ", ";
    text += kind + " " + std::to_string(count);
  }
  return text.empty() ? "none" : text;
}

// The movies' clock while a play runs: the play clock's time since it took over, stepped, so that a movie
// lasts the same number of pumps. It stands at 0 until then: the first movie opens before the first pump.
std::atomic<PlayClock*> g_movie_play_clock{nullptr};
// The play clock's reading when it took over. It is stored before the clock pointer, so
// PlayMovieClock cannot see the clock with an origin not yet set.
std::atomic<uint64_t> g_movie_clock_origin{0};

double PlayMovieClock() {
  PlayClock* clock = g_movie_play_clock.load();
  if (clock == nullptr) return 0.0;
  // Nanoseconds divided by a million: the movie clock counts in milliseconds.
  return static_cast<double>(clock->Nanoseconds() - g_movie_clock_origin.load()) / 1e6;
}

// Null when the campaign has no battle presentation or it is of another kind; callers test for
// that.
native::space_battle::BattlePresentationHost* BattleHost(app::QorvessanApplication& application) {
  return dynamic_cast<native::space_battle::BattlePresentationHost*>(
      application.GetCampaign().Find<BattlePresentation>());
}

// 0 is no valid SDL window id, so callers take it to mean that there is no window to send events
// to.
uint32_t HostWindowId() {
  const minwin::HostWindow* host = minwin::CurrentHostWindow();
  return host != nullptr && host->window != nullptr ? SDL_GetWindowID(host->window) : 0;
}

// The item of the rank (from 1) in the screen's key order; null past the end.
template <class Item>
const Item* RankedItem(const std::map<int32_t, std::unique_ptr<Item>>& items, int32_t rank) {
  // Counts the rank down and stops at 0: rank 2 becomes 1 on the first item and 0 on the second. A
  // rank of 0 or less finds nothing.
  for (const auto& [key, item] : items) {
    if (--rank == 0) return item.get();
  }
  return nullptr;
}

// The game's systems (the masters) in the order of their ids, which is the galaxy screen's order of its
// system icons: a system's rank is its place here, from 1.
std::vector<const GameObj*> SystemsByRank() {
  // The registry is walked in its own order; the map is what sorts the systems by id.
  std::map<int32_t, const GameObj*> systems;
  for (GameObj* system = FirstMasterInTypeRange(lookup_range::kSystem); system != nullptr;
       system = NextObjectInTypeRange(system, lookup_range::kSystem, 1)) {
    systems[system->GetId()] = system;
  }
  std::vector<const GameObj*> ranked;
  for (const auto& [id, system] : systems) ranked.push_back(system);
  return ranked;
}

// The system of the rank; null past them.
const GameObj* SystemOfRank(int32_t rank) {
  const std::vector<const GameObj*> ranked = SystemsByRank();
  // The lower bound is tested before the cast, so a negative rank cannot turn into a huge index.
  // Rank 0, which RankOf gives for a name not picked yet, ends as null.
  return rank >= 1 && static_cast<size_t>(rank) <= ranked.size() ? ranked[static_cast<size_t>(rank) - 1] : nullptr;
}

// What a count row counts at a system of the game (the master's objects), for the side.
int32_t CountAt(PlayVerb verb, const GameObj& system, int32_t side) {
  int32_t count = 0;
  switch (verb) {
    case PlayVerb::kFleets:
      return FleetIterator::Usable(&system).Controlled(side).Count();
    case PlayVerb::kQueue:
      // Adds up what each queue still has to build, not the number of queues.
      for (ManuMgr* queue : ManuMgrIterator::Existing(&system).As<ManuMgr>()) count += queue->GetRemainingGameObjCount();
      return count;
    case PlayVerb::kUnits:
      // Units found at the system and units found in the side's fleets there are added together.
      // With 3 at the system and fleets of 4 and 5, the count is 12.
      for (GameObj* unit : UnitIterator::Usable(&system)) count += unit->GetControlKind() == side ? 1 : 0;
      for (GameObj* fleet : FleetIterator::Usable(&system).Controlled(side)) {
        for (GameObj* unit : UnitIterator::Usable(fleet)) count += unit->GetControlKind() == side ? 1 : 0;
      }
      return count;
    default: {
      // Missions are counted as the missions window shows them: by the side's characters there on one.
      std::set<uint32_t> missions;
      // The set holds mission keys, so two characters on the same mission count once.
      for (Role* role : RoleIterator::Existing(&system).As<Role>()) {
        if (role->GetControlKind() == side && role->GetMissionKey().IsValid()) missions.insert(role->GetMissionKey().Value());
      }
      return static_cast<int32_t>(missions.size());
    }
  }
}

// The place of a system's picture or indicator in its sector window, in the window's client area; false
// with the reason when the window cannot be pointed there.
bool SectorWindowPlace(const map::SectorWindow& sector, ObjectKey key, int32_t rank, const PlayTarget& target,
                       minwin::POINT* point, std::string* why) {
  // The rank serves the messages only; the key is what finds the picture or indicator.
  const std::string system = "system " + std::to_string(rank);
  // Stays null for a picture, and the code below tells the two kinds of target apart by that.
  const map::SectorIndicatorItem* indicator = nullptr;
  if (target.kind == PlayTarget::Kind::kPicture) {
    const auto* picture = static_cast<const map::SectorSystemItem*>(
        sector.SystemItems().FindById(static_cast<int32_t>(key.GetInstance())));
    if (picture == nullptr) {
      *why = "the sector window has no picture of " + system;
      return false;
    }
    *point = {(picture->rect.left + picture->rect.right) / 2, (picture->rect.top + picture->rect.bottom) / 2};
  } else {
    indicator = sector.Indicator(key, IndicatorBits(target.name));
    if (indicator == nullptr || !indicator->IsVisible()) {
      *why = system + " shows no " + target.name + " indicator";
      return false;
    }
    *point = {(indicator->rect.left + indicator->rect.right) / 2, (indicator->rect.top + indicator->rect.bottom) / 2};
  }
  const std::string what = system + "'s " + (indicator == nullptr ? std::string("picture") : target.name);
  ui::RECT inside{};
  minwin::GetClientRect(sector.Handle(), &inside);
  // The right and bottom edges are already outside: in a client area 200 wide, x may be 0 to 199.
  // A click beyond them would land on something else.
  if (point->x < inside.left || point->x >= inside.right || point->y < inside.top || point->y >= inside.bottom) {
    *why = what + " lies outside its sector window (at " + std::to_string(point->x) + ", " + std::to_string(point->y) +
           " of its " + std::to_string(inside.right) + " x " + std::to_string(inside.bottom) + ")";
    return false;
  }
  // The window takes the first indicator in its order that holds the point.
  if (indicator != nullptr && map::FindIndicatorItemAt(sector.IndicatorItems(), point->x, point->y) != indicator) {
    *why = what + " indicator lies under another";
    return false;
  }
  return true;
}

// Whether the system fits a pick row's rule for the side; `picked` the ranks chosen before.
bool FitsPickRule(const std::string& rule, const GameObj& system, int32_t rank, int32_t side,
                  const std::map<std::string, int32_t>& picked) {
  // A leading "no" turns the rest of the rule round, so "noyard" wants a system without one.
  // "nobody" is kept out of this, or it would be read as the opposite of "body".
  if (rule.starts_with("no") && rule != "nobody") return !FitsPickRule(rule.substr(2), system, rank, side, picked);
  if (rule == "own") return system.GetControlKind() == side;
  // The sides are 1 and 2, so 3 - side is the opponent: 2 for side 1 and 1 for side 2.
  if (rule == "enemy") return system.GetControlKind() == 3 - side;
  // Neither side holds the system, whatever other control value it has.
  if (rule == "nobody") return system.GetControlKind() != 1 && system.GetControlKind() != 2;
  if (rule == "fleet") return FleetIterator::Usable(&system).Controlled(side).Count() > 0;
  if (rule == "yard") {
    const auto* held = dynamic_cast<const System*>(&system);
    // An object that is not a System cannot have a yard, so the failed cast simply does not fit.
    return held != nullptr && held->CountManufacturingFacility28(side, kFilterUsable) > 0;
  }
  if (rule == "explored") {
    // As the side's map knows it: its view of the system.
    const auto* seen = dynamic_cast<const System*>(FindObjectView(system.GetKey(), side));
    // Without a view the side knows nothing of the system, which counts as unexplored.
    return seen != nullptr && seen->GetExplored() != 0;
  }
  if (rule == "people") {
    // One usable character of the side that is on no mission is enough.
    for (Role* role : RoleIterator::Usable(&system).As<Role>()) {
      if (role->GetControlKind() == side && !role->GetMissionKey().IsValid()) return true;
    }
    return false;
  }
  // "other"
  for (const auto& [name, chosen] : picked) {
    // Rules not named above end here as well. A name picked a second time still has its old rank
    // in the map, so "other" passes over that system too.
    if (chosen == rank) return false;
  }
  return true;
}

// The centre of the open drop-down list's first row whose caption begins with the text, in screen points.
bool ChoicePlace(minwin::HWND root, const std::string& text, minwin::POINT* point, std::string* why) {
  // Searches the visible windows with a stack of its own and stops at the first drop-down. The
  // children of hidden windows are not visited.
  ui::QorSelectionDropDown* drop_down = nullptr;
  std::vector<minwin::HWND> walk{root};
  while (!walk.empty() && drop_down == nullptr) {
    const minwin::HWND window = walk.back();
    walk.pop_back();
    for (minwin::HWND child = minwin::GetWindow(window, minwin::GW_CHILD); child != 0;
         child = minwin::GetWindow(child, minwin::GW_HWNDNEXT)) {
      if (minwin::IsWindowVisible(child) == 0) continue;
      drop_down = dynamic_cast<ui::QorSelectionDropDown*>(ui::QorWindow::FromHandle(child));
      if (drop_down != nullptr) break;
      walk.push_back(child);
    }
  }
  ui::QorDragList* list = drop_down != nullptr ? drop_down->List() : nullptr;
  if (list == nullptr || list->Handle() == 0 || list->Items() == nullptr) {
    *why = "no drop-down list is open";
    return false;
  }
  const ui::QorListItem* wanted = nullptr;
  std::string captions;
  // The loop goes on after a match so that the captions list every visible row for the message,
  // while the first match stays the one wanted.
  for (const ui::QorListItem* item : list->Items()->AllItems()) {
    if (!item->IsVisible()) continue;
    captions += (captions.empty() ? "" : ", ") + item->name;
    if (wanted == nullptr && item->name.starts_with(text)) wanted = item;
  }
  if (wanted == nullptr) {
    *why = "the open list has no row \"" + text + "\" (its rows are " + (captions.empty() ? "none" : captions) + ")";
    return false;
  }
  // The row is where the list answers it, down its middle: the list lays its cells out itself.
  ui::RECT inside{};
  // A row's height is measured by asking the list about each y of its client area. If the wanted
  // row answers from 30 to 41, the point is at 35. A row scrolled out of view answers nowhere and
  // leaves first at -1.
  minwin::GetClientRect(list->Handle(), &inside);
  const int32_t x = (inside.left + inside.right) / 2;
  int32_t first = -1;
  int32_t last = -1;
  for (int32_t y = inside.top; y < inside.bottom; ++y) {
    // Packs the point the way window messages carry it, y in the high word and x in the low one: x
    // 40 and y 10 give 655400.
    const minwin::LPARAM client = static_cast<minwin::LPARAM>((static_cast<uint32_t>(y) << 16) | static_cast<uint32_t>(x));
    if (list->ItemAtPoint(list->ToContentPoint(client)) != wanted) continue;
    if (first < 0) first = y;
    last = y;
  }
  if (first < 0) {
    *why = "the row \"" + wanted->name + "\" is out of the open list's view";
    return false;
  }
  *point = {x, (first + last) / 2};
  minwin::ClientToScreen(list->Handle(), point);
  // Tested on the screen point, since a click goes to whichever window is on top there.
  if (minwin::WindowFromPoint(*point) != list->Handle()) {
    *why = "the row \"" + wanted->name + "\" lies under another window";
    return false;
  }
  return true;
}

// The screen as it shows now, one pixel of the game surface each, 0x00RRGGBB.
bool WriteScreenPicture(const std::filesystem::path& path) {
  const minwin::mwgdi::Surface view = minwin::mwgdi::GetScreenSurface();
  if (view.pixels == nullptr || view.width <= 0 || view.height <= 0) return false;
  const int32_t width = minwin::LogicalScreenWidth();
  const int32_t height = minwin::mwgdi::ScreenSurface::kHeight;
  // The surface can be larger than the logical screen. At 1280 pixels for a logical width of 640
  // the scale is 2, and the top left pixel of each 2 by 2 block is taken. The lower bound of 1
  // keeps the steps from being 0 on a narrower surface.
  const int32_t scale = std::max(1, view.width / width);
  uint32_t palette[256] = {};
  minwin::mwgdi::GetSystemPalette(palette, nullptr);
  // Starts out as zeros, so whatever the surface does not cover comes out black.
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (int32_t y = 0; y < height && y * scale < view.height; ++y) {
    const uint8_t* row = view.pixels + static_cast<ptrdiff_t>(y) * scale * view.pitch;
    for (int32_t x = 0; x < width && x * scale < view.width; ++x) {
      // The surface holds one palette index a pixel; the mask clears the top byte of the palette's
      // colour.
      pixels[static_cast<size_t>(y) * width + x] = palette[row[x * scale]] & 0xFFFFFFu;
    }
  }
  return minwin::SavePixelsBmp(pixels.data(), width, height, path.string().c_str());
}

}  // namespace

// Nothing is installed here. The clock goes in on the first pump that finds a window manager.
PlayRunner::PlayRunner(app::QorvessanApplication& application, std::vector<PlayStep> steps,
                       std::filesystem::path output)
    : application_(application), steps_(std::move(steps)), output_(std::move(output)) {}

// Takes the play clock out of everything that points at it, and must run before the runner is
// destroyed because the clock is a member of it. The movie clock is reset even when no pump
// installed the rest, since the entry function sets it before the program runs.
void PlayRunner::ReleaseClock() {
  media::SetMovieClock(nullptr);
  g_movie_play_clock = nullptr;
  if (!clock_installed_) return;
  clock_installed_ = false;
  application_.SetClock(nullptr);
  if (auto* battle = BattleHost(application_)) battle->SetClock(&native::space_battle::PresentationClock);
  minwin::WindowManager* manager = minwin::CurrentWindowManager();
  // Cleared only while it is still this runner's clock, so a clock set by someone else stays.
  if (manager != nullptr && manager->host_clock == &clock_) manager->host_clock = nullptr;
}

std::map<std::string, int32_t> PlayRunner::OpenWindowKinds() const {
  std::map<std::string, int32_t> kinds;
  if (application_.Handle() != 0) CountKinds(application_.Handle(), kinds);
  return kinds;
}

// Moves the play on by at most one thing a pump: a pause counted down, an event sent, or the
// step's condition tested. Every branch returns, so the program gets to handle what was sent
// before the next thing follows.
void PlayRunner::OnPump() {
  if (finished_) return;
  if (!clock_installed_) {
    minwin::WindowManager* manager = minwin::CurrentWindowManager();
    // Early pumps can come before there is a window manager. Nothing is marked as installed then,
    // and the next pump tries again.
    if (manager == nullptr) return;
    clock_installed_ = true;
    // The host clock is read before the play clock takes its place in the manager on the next
    // line.
    clock_.Start(minwin::CurrentHostClock().Nanoseconds());
    manager->host_clock = &clock_;
    application_.SetClock([this] { return static_cast<int64_t>(clock_.Nanoseconds()); });
    g_movie_clock_origin = clock_.Nanoseconds();
    g_movie_play_clock = &clock_;
    // The battle screen's frames take their time from the play clock too, so a battle lasts the same pumps.
    if (auto* battle = BattleHost(application_)) {
      battle->SetClock([this] { return static_cast<double>(clock_.Nanoseconds()) / 1e9; });
    }
  }
  // Moves time on before anything reads it, so the movie, the step's start and its time limit all
  // see the same reading in this pump.
  clock_.Pump();
  // A playing movie shows what is due by the new reading before anything else of this pump happens.
  if (ui::VideoManager* videos = ui::CurrentVideoManager(); videos != nullptr && videos->smacker_window() != nullptr) {
    videos->smacker_window()->CatchUp();
  }
  // Reached on the pump after the last step passed, or on the first pump that has a window manager
  // when the script is empty.
  if (current_ >= steps_.size()) {
    std::printf("QOR_PLAY: all %zu steps happened\n", steps_.size());
    End(0);
    return;
  }
  const PlayStep& step = steps_[current_];
  // Held until this pump's work is done, because the steps below read the current game through
  // global functions.
  CampaignScope scope(application_.GetCampaign());
  if (!started_) StartStep(step);
  // Starting a step can already fail it, and a play that has ended must send no more events.
  if (finished_) return;
  // With a pause of 4, the next four pumps only count down and the fifth sends the next event or
  // tests the condition.
  if (pumps_left_ > 0) {
    --pumps_left_;
    return;
  }
  if (!events_.empty()) {
    // Taken by value because the queue's element is removed at once.
    Scheduled next = events_.front();
    events_.pop_front();
    // A zero timestamp lets SDL fill in the time at which the event is pushed.
    next.event.common.timestamp = 0;
    if (!SDL_PushEvent(&next.event)) {
      Fail(step, std::string("SDL did not take the event: ") + SDL_GetError());
      return;
    }
    pumps_left_ = next.pumps_after;
    return;
  }
  std::string why;
  // Comes before the time limit, so a condition that becomes true on the very pump the limit
  // passes still counts. A step that only acts holds as soon as its events and pauses are over.
  if (Holds(step, &why)) {
    Pass(step);
    return;
  }
  // Widened before the multiplication: 5 seconds are 5000000000 ns, more than 32 bits hold. The
  // start is the play clock's reading when the step began, so real time plays no part.
  if (clock_.Nanoseconds() - step_start_ns_ > static_cast<uint64_t>(step.within_seconds) * 1000000000u) {
    Fail(step, "not within " + std::to_string(step.within_seconds) + " s of play (" +
                   std::to_string(clock_.Pumps()) + " pumps): " + why);
  }
}

void PlayRunner::StartStep(const PlayStep& step) {
  // Set before acting, so that a step acts once and later pumps only send its events and test it.
  started_ = true;
  step_start_ns_ = clock_.Nanoseconds();
  // The days and ticks rows count from these two readings, not from the start of the game.
  start_day_ = CurrentGameDay();
  start_tick_ = CurrentGameTick();
  // Has to come before Act, which may fill the queue or set a pause of its own.
  pumps_left_ = 0;
  events_.clear();
  std::string why;
  if (!Act(step, &why)) Fail(step, why);
}

// Does the step's one-time part. False, with the reason, fails the step at once without using up
// its time limit.
bool PlayRunner::Act(const PlayStep& step, std::string* why) {
  switch (step.verb) {
    case PlayVerb::kClick:
    case PlayVerb::kRightClick:
    case PlayVerb::kDoubleClick:
    case PlayVerb::kDrag:
      return QueuePointer(step, why);
    case PlayVerb::kKey:
      QueueKey(step.name, why);
      // QueueKey has no result of its own: it clears the reason on success, so an empty reason
      // means the key was queued.
      return why->empty();
    case PlayVerb::kFrames:
      // The pump that starts the step already counts one down. With 3 the pause is 2, 1 and 0
      // after three pumps, and the step passes on the fourth.
      pumps_left_ = step.number;
      return true;
    case PlayVerb::kPick:
      return Pick(step, why);
    case PlayVerb::kRemember: {
      remembered_day_ = CurrentGameDay();
      remembered_windows_ = OpenWindowKinds();
      // Emptied first, so no count from an earlier remember row can be compared by mistake.
      remembered_counts_.clear();
      int32_t rank = 0;
      for (const GameObj* system : SystemsByRank()) {
        // Ranks are counted from 1 as in SystemOfRank, because Holds looks the counts up by verb
        // and rank.
        ++rank;
        for (PlayVerb verb : {PlayVerb::kFleets, PlayVerb::kQueue, PlayVerb::kUnits, PlayVerb::kMissions}) {
          remembered_counts_[{verb, rank}] = CountAt(verb, *system, application_.GetPlayerSide());
        }
      }
      std::printf("QOR_PLAY: remembered day %d, windows %s\n", remembered_day_, KindsText(remembered_windows_).c_str());
      return true;
    }
    case PlayVerb::kSee: {
      // An error here is not reported by itself; if the folder is unusable, writing the picture
      // fails and gives the reason.
      std::error_code ignored;
      if (!output_.empty()) std::filesystem::create_directories(output_, ignored);
      // The battle screen draws through the renderer, not on the game surface: its last frame is drawn again
      // offscreen, at the window's size.
      auto* battle = BattleHost(application_);
      if (battle != nullptr && battle->IsOpen()) {
        // Without an output folder this is just the file name, which places the picture in the
        // current directory.
        const std::filesystem::path path = output_ / (step.name + ".png");
        const ViewportInfo view = battle->CurrentViewMetrics();
        if (!battle->CaptureDrawListToPng(battle->FrameCanvas(), view.width, view.height, path.string())) {
          *why = "the battle screen could not be written to " + path.string();
          return false;
        }
        return true;
      }
      const std::filesystem::path path = output_ / (step.name + ".bmp");
      if (!WriteScreenPicture(path)) {
        *why = "the screen could not be written to " + path.string();
        return false;
      }
      return true;
    }
    // The remaining verbs only wait for something, so starting them needs no action.
    default:
      return true;
  }
}

// Tests the step's condition without changing the play. The reason is written on each call, also
// when the condition holds, so that a step running out of time reports the state last seen.
bool PlayRunner::Holds(const PlayStep& step, std::string* why) {
  switch (step.verb) {
    case PlayVerb::kPhase:
      *why = "the screen is phase " + std::to_string(application_.UiPhase());
      return application_.UiPhase() == PhaseCode(step.name);
    case PlayVerb::kSide:
      *why = "the local side is " + std::to_string(application_.GetPlayerSide());
      return application_.GetPlayerSide() == step.number;
    case PlayVerb::kDay:
      *why = "the day is " + std::to_string(CurrentGameDay());
      // A day already passed counts too, since the game can move on by more than a day between two
      // tests.
      return CurrentGameDay() >= step.number;
    case PlayVerb::kDays:
      *why = std::to_string(CurrentGameDay() - start_day_) + " days passed (day " + std::to_string(CurrentGameDay()) + ")";
      return CurrentGameDay() - start_day_ >= step.number;
    case PlayVerb::kTicks:
      *why = std::to_string(CurrentGameTick() - start_tick_) + " ticks passed (tick " + std::to_string(CurrentGameTick()) + ")";
      return CurrentGameTick() - start_tick_ >= step.number;
    case PlayVerb::kSpeed: {
      const GameSession* session = CurrentGameSession();
      const HumanSeat* human = session != nullptr ? session->GetLocalSeat() : nullptr;
      // Without a running session or a local human the level reads 0, and the reason says that
      // nobody plays.
      const int32_t level = human != nullptr ? human->GetSpeedLevel() : 0;
      *why = human != nullptr ? "the speed level is " + std::to_string(level) : std::string("no local human plays");
      return level == step.number;
    }
    case PlayVerb::kWindow:
    case PlayVerb::kNoWindow: {
      const std::map<std::string, int32_t> kinds = OpenWindowKinds();
      *why = "the windows open are " + KindsText(kinds);
      // Comparing the two truth values serves both verbs: the window row wants the kind among
      // those open, the no-window row wants it absent.
      return (kinds.count(step.name) != 0) == (step.verb == PlayVerb::kWindow);
    }
    case PlayVerb::kDialog:
    case PlayVerb::kNoDialog: {
      const app::AppDialog* dialog = app::CurrentAppDialog();
      *why = dialog != nullptr ? "\"" + dialog->ShownTitle() + "\" (\"" + dialog->ShownBody() + "\") is open"
                               : std::string("none is open");
      if (dialog != nullptr && !step.name.empty()) {
        return dialog->ShownTitle().find(step.name) != std::string::npos ||
               dialog->ShownBody().find(step.name) != std::string::npos;
      }
      return (dialog != nullptr) == (step.verb == PlayVerb::kDialog);
    }
    case PlayVerb::kFleets:
    case PlayVerb::kQueue:
    case PlayVerb::kUnits:
    case PlayVerb::kMissions: {
      // These rows must come with a target, since the first is read unchecked. Its rank is worked
      // out on every test, so it follows the name's latest pick.
      const GameObj* system = SystemOfRank(RankOf(step.targets.front()));
      if (system == nullptr) {
        *why = "the galaxy screen shows no system " + std::to_string(RankOf(step.targets.front()));
        return false;
      }
      const int32_t count = CountAt(step.verb, *system, application_.GetPlayerSide());
      *why = "the count is " + std::to_string(count);
      // A plain row wants the exact count. The other form compares with the remembered count: with
      // 4 remembered and a number of 2 it holds at exactly 6, not at 7.
      if (!step.more) return count == step.number;
      const auto kept = remembered_counts_.find({step.verb, RankOf(step.targets.front())});
      // Also ends here when the remember row ran while the system's rank did not exist.
      if (kept == remembered_counts_.end()) {
        *why = "no remember row before it kept the count";
        return false;
      }
      *why += ", " + std::to_string(kept->second) + " when remembered";
      return count == kept->second + step.number;
    }
    case PlayVerb::kSame: {
      const std::map<std::string, int32_t> kinds = OpenWindowKinds();
      *why = "day " + std::to_string(CurrentGameDay()) + " with " + KindsText(kinds) + ", not day " +
             std::to_string(remembered_day_) + " with " + KindsText(remembered_windows_);
      // Needs both the same day and the same number of windows of each kind. A negative remembered
      // day stands for nothing remembered and cannot hold.
      return remembered_day_ >= 0 && CurrentGameDay() == remembered_day_ && kinds == remembered_windows_;
    }
    case PlayVerb::kDecided: {
      // Each link may be missing while no battle is shown, so null is passed along and tested once
      // at the end.
      BattleFlow* flow = application_.GetBattleFlow();
      LiveBattleSession* session = flow != nullptr ? flow->GetSession() : nullptr;
      battle_ui::BattleScreen* screen = session != nullptr ? LiveScreenOf(*session) : nullptr;
      if (screen == nullptr) {
        *why = "no battle is on the battle screen";
        return false;
      }
      *why = "the battle stands undecided at tick " + std::to_string(session->GetBattle().CurrentTick());
      return screen->Snapshot().decided != 0;
    }
    // A verb that only acts has nothing to wait for and passes.
    default:
      return true;
  }
}

int32_t PlayRunner::RankOf(const PlayTarget& target) const {
  // Without a pick name the target's x is the rank itself. A name that was never picked gives 0,
  // which SystemOfRank answers with null.
  if (target.pick.empty()) return target.x;
  const auto found = picks_.find(target.pick);
  return found != picks_.end() ? found->second : 0;
}

bool PlayRunner::Pick(const PlayStep& step, std::string* why) {
  // An open sector window narrows the choice to the systems it shows; with none open the whole
  // galaxy is searched. When several are open, the topmost one counts.
  auto* sector = application_.Handle() != 0
                     ? dynamic_cast<map::SectorWindow*>(TopWindowOfKind(application_.Handle(), "sector"))
                     : nullptr;
  const int32_t side = application_.GetPlayerSide();
  int32_t rank = 0;
  for (const GameObj* system : SystemsByRank()) {
    ++rank;
    // Skipped only after the rank was counted, so a rank keeps its place among all systems of the
    // game.
    if (sector != nullptr &&
        sector->SystemItems().FindById(static_cast<int32_t>(system->GetKey().GetInstance())) == nullptr) {
      continue;
    }
    bool fits = true;
    // All rules of the row must hold, and a row without rules takes the first system looked at.
    // Ranks go up from 1, so the lowest that fits is chosen.
    for (const std::string& rule : step.rules) fits = fits && FitsPickRule(rule, *system, rank, side, picks_);
    if (!fits) continue;
    // Picking under a name used before replaces its rank, and later rows with that name aim at the
    // new system.
    picks_[step.name] = rank;
    std::printf("QOR_PLAY: line %d picks system %d as %s\n", step.line, rank, step.name.c_str());
    return true;
  }
  *why = sector != nullptr ? "no system of the open sector window fits" : "no system of the galaxy fits";
  return false;
}

// Turns a target into a point of the game screen. The result is written only on success, and for
// everything but a plain point or a menu entry the window expected there must be the one on top,
// so a click cannot silently reach something else.
bool PlayRunner::PlaceOf(const PlayTarget& target, int32_t* x, int32_t* y, std::string* why) const {
  if (target.kind == PlayTarget::Kind::kPoint) {
    *x = target.x;
    *y = target.y;
    return true;
  }
  minwin::POINT point{};
  if (target.kind == PlayTarget::Kind::kMenuEntry) {
    ui::PopupMenuWindow* popup = ui::PopupMenus().open;
    if (popup == nullptr || popup->Handle() == 0) {
      *why = "no popup menu is open";
      return false;
    }
    if (!MenuEntryPlace(popup->Entries(), *popup, target.x, &point)) {
      // Lists the commands of the popup's own entries for the message; those of open cascades are
      // not included.
      std::string commands;
      for (const auto& [id, node] : popup->Entries().GetItems()) {
        commands += (commands.empty() ? "" : ", ") + std::to_string(static_cast<const ui::MenuItem&>(*node).Command());
      }
      *why = "the open popup menu has no entry of command " + std::to_string(target.x) + " (its entries are " +
             commands + ")";
      return false;
    }
  } else if (target.kind == PlayTarget::Kind::kChoice) {
    if (application_.Handle() == 0) {
      *why = "no drop-down list is open";
      return false;
    }
    if (!ChoicePlace(application_.Handle(), target.name, &point, why)) return false;
  } else if (target.kind == PlayTarget::Kind::kWindowPoint) {
    ui::QorWindow* window = application_.Handle() != 0 ? TopWindowOfKind(application_.Handle(), target.name) : nullptr;
    if (window == nullptr) {
      *why = "no " + target.name + " window is open";
      return false;
    }
    point = {target.x, target.y};
    minwin::ClientToScreen(window->Handle(), &point);
    // Where windows overlap, the point must be on this one (or on one of its controls).
    const minwin::HWND under = minwin::WindowFromPoint(point);
    // A control inside the window is a window of its own, so a descendant found under the point is
    // accepted as well.
    if (under != window->Handle() && minwin::IsChild(window->Handle(), under) == 0) {
      *why = "the place aimed at lies under another window";
      return false;
    }
  } else {
    // Sectors, systems, pictures and indicators all need the galaxy screen.
    auto* galaxy = dynamic_cast<map::GalaxyWindow*>(application_.GalaxyScreen());
    if (galaxy == nullptr || galaxy->Handle() == 0) {
      *why = "no galaxy screen to aim at";
      return false;
    }
    // The window whose client area the point is measured in. It becomes the sector window for
    // pictures and indicators, and both the conversion and the test for overlap below use it.
    minwin::HWND client = galaxy->Handle();
    if (target.kind == PlayTarget::Kind::kSector) {
      const map::SectorItem* item = nullptr;
      if (target.pick.empty()) {
        // A plain target means the sector of that rank. With a pick name it is the sector above
        // the picked system, matched by its key.
        item = RankedItem(galaxy->SectorItems(), target.x);
      } else if (const GameObj* system = SystemOfRank(RankOf(target)); system != nullptr && system->GetParent()) {
        for (const auto& [id, sector] : galaxy->SectorItems()) {
          if (sector->key == system->GetParent()->GetKey()) item = sector.get();
        }
      }
      if (item == nullptr) {
        *why = target.pick.empty() ? "the galaxy screen shows " + std::to_string(galaxy->SectorItems().size()) + " sectors"
                                   : "the galaxy screen shows no sector of " + target.pick;
        return false;
      }
      // A sector whose rectangle is empty is aimed at by its own position instead of by a centre.
      const bool boxed = item->rect.right > item->rect.left && item->rect.bottom > item->rect.top;
      point = boxed ? minwin::POINT{(item->rect.left + item->rect.right) / 2, (item->rect.top + item->rect.bottom) / 2}
                    : minwin::POINT{item->x, item->y};
    } else {
      const int32_t rank = RankOf(target);
      const GameObj* system = SystemOfRank(rank);
      if (system == nullptr) {
        *why = "the game has no system " + std::to_string(rank);
        return false;
      }
      const ObjectKey key = system->GetKey();
      if (target.kind == PlayTarget::Kind::kSystem) {
        const map::SystemItem* item = galaxy->FindSystemItem(key.GetInstance());
        if (item == nullptr) {
          *why = "the galaxy screen shows no icon of system " + std::to_string(rank);
          return false;
        }
        // The item's position is the icon's top left corner, so half the icon size leads to its
        // middle.
        point = {item->x + map::kSystemIconSize / 2, item->y + map::kSystemIconSize / 2};
      } else {
        // The picture and the indicators exist only in a sector window that is already open, so a
        // script has to open it in an earlier step.
        map::SectorWindow* sector = map::SectorWindowOfSystem(*galaxy, key);
        if (sector == nullptr || sector->Handle() == 0) {
          *why = "no sector window shows system " + std::to_string(rank);
          return false;
        }
        client = sector->Handle();
        if (!SectorWindowPlace(*sector, key, rank, target, &point, why)) return false;
      }
    }
    minwin::ClientToScreen(client, &point);
    // What the screen or its sector window draws itself: no other window, nor a control, may lie over it.
    if (minwin::WindowFromPoint(point) != client) {
      *why = "the place aimed at lies under another window";
      return false;
    }
  }
  *x = point.x;
  *y = point.y;
  return true;
}

bool PlayRunner::QueuePointer(const PlayStep& step, std::string* why) {
  // All targets are resolved before any event is queued. If a drag's destination is missing, the
  // step fails with the queue still empty, and no button is left pressed.
  std::vector<std::pair<int32_t, int32_t>> places;
  for (const PlayTarget& target : step.targets) {
    int32_t x = 0;
    int32_t y = 0;
    if (!PlaceOf(target, &x, &y, why)) return false;
    places.emplace_back(x, y);
  }
  const uint32_t window = HostWindowId();
  if (window == 0) {
    *why = "there is no host window to play in";
    return false;
  }
  auto motion = [&](int32_t x, int32_t y, bool held) {
    Scheduled move;
    // SDL's mouse events carry window coordinates, which can differ from those of the game screen,
    // so each point is mapped.
    const SDL_FPoint at = minwin::MapGameToWindow(x, y);
    move.event.type = SDL_EVENT_MOUSE_MOTION;
    move.event.motion.windowID = window;
    move.event.motion.x = at.x;
    move.event.motion.y = at.y;
    // A drag's moves report the left button as held; the move before a press reports none.
    move.event.motion.state = held ? SDL_BUTTON_LMASK : 0;
    move.pumps_after = kPumpsBetweenEvents;
    events_.push_back(move);
  };
  auto button = [&](int32_t x, int32_t y, uint8_t which, bool down, uint8_t clicks) {
    Scheduled press;
    const SDL_FPoint at = minwin::MapGameToWindow(x, y);
    press.event.type = down ? SDL_EVENT_MOUSE_BUTTON_DOWN : SDL_EVENT_MOUSE_BUTTON_UP;
    press.event.button.windowID = window;
    press.event.button.button = which;
    press.event.button.down = down;
    press.event.button.clicks = clicks;
    press.event.button.x = at.x;
    press.event.button.y = at.y;
    press.pumps_after = kPumpsBetweenEvents;
    events_.push_back(press);
  };
  const auto [x, y] = places.front();
  std::printf("QOR_PLAY: line %d aims at %d, %d\n", step.line, x, y);
  // The pointer is moved to the place first, so a press does not arrive from wherever it was
  // before.
  motion(x, y, false);
  switch (step.verb) {
    case PlayVerb::kRightClick:
      button(x, y, SDL_BUTTON_RIGHT, true, 1);
      button(x, y, SDL_BUTTON_RIGHT, false, 1);
      break;
    case PlayVerb::kDoubleClick:
      // The pauses between the four events are cut from 4 pumps to 1 so that the second press
      // follows quickly. The second press and release carry a click count of 2, and the last event
      // keeps the full pause.
      button(x, y, SDL_BUTTON_LEFT, true, 1);
      events_.back().pumps_after = 1;
      button(x, y, SDL_BUTTON_LEFT, false, 1);
      events_.back().pumps_after = 1;
      button(x, y, SDL_BUTTON_LEFT, true, 2);
      events_.back().pumps_after = 1;
      button(x, y, SDL_BUTTON_LEFT, false, 2);
      break;
    case PlayVerb::kDrag: {
      // The last target is where the drag ends; the first is where it begins.
      const auto [to_x, to_y] = places.back();
      button(x, y, SDL_BUTTON_LEFT, true, 1);
      for (int32_t i = 1; i <= kDragSteps; ++i) {
        // Multiplies before dividing, so short distances are not lost: from 100 to 103 the moves
        // go to 100, 100, 101, 101, 101, 102, 102 and 103. The eighth move lands exactly on the
        // destination, where the button is let go.
        motion(x + (to_x - x) * i / kDragSteps, y + (to_y - y) * i / kDragSteps, true);
      }
      button(to_x, to_y, SDL_BUTTON_LEFT, false, 1);
      break;
    }
    default:
      button(x, y, SDL_BUTTON_LEFT, true, 1);
      button(x, y, SDL_BUTTON_LEFT, false, 1);
      break;
  }
  return true;
}

// Queues a press, for letters and digits the text it types, and a release. On failure nothing is
// queued and the reason is left filled, which is how Act tells the two apart.
void PlayRunner::QueueKey(const std::string& name, std::string* why) {
  const SDL_Scancode code = SDL_GetScancodeFromName(name.c_str());
  const uint32_t window = HostWindowId();
  if (code == SDL_SCANCODE_UNKNOWN) {
    *why = "SDL knows no key \"" + name + "\"";
    return;
  }
  if (window == 0) {
    *why = "there is no host window to type in";
    return;
  }
  why->clear();
  // Asked for without modifiers, so a letter key gives its small letter even if the script writes
  // a capital.
  const SDL_Keycode key = SDL_GetKeyFromScancode(code, SDL_KMOD_NONE, false);
  Scheduled down;
  down.event.type = SDL_EVENT_KEY_DOWN;
  down.event.key.windowID = window;
  down.event.key.scancode = code;
  down.event.key.key = key;
  down.event.key.down = true;
  // No pause after the press, so that the text goes out on the very next pump. A key without text
  // gets its pause further down.
  down.pumps_after = 0;
  events_.push_back(down);
  // A printable key's text follows its press, as an X server's keyboard gives it.
  static const std::string kPrintable = "0123456789abcdefghijklmnopqrstuvwxyz";
  if (name.size() == 1 && kPrintable.find(static_cast<char>(key)) != std::string::npos) {
    // SDL's text event holds only a pointer, so the characters must outlive the queue. Each key
    // has a slot of its own, so a later key cannot change a text still waiting, and the second
    // byte stays 0 to end the string.
    static char texts[36][2] = {};
    const size_t index = kPrintable.find(static_cast<char>(key));
    texts[index][0] = kPrintable[index];
    Scheduled text;
    text.event.type = SDL_EVENT_TEXT_INPUT;
    text.event.text.windowID = window;
    text.event.text.text = texts[index];
    text.pumps_after = kPumpsBetweenEvents;
    events_.push_back(text);
  } else {
    // The last event is the press just queued. With no text to follow, the pause goes between
    // press and release.
    events_.back().pumps_after = kPumpsBetweenEvents;
  }
  // Copied from the local press, whose pause is still 0 whatever was changed in the queue, so the
  // pause is set again.
  Scheduled up = down;
  up.event.type = SDL_EVENT_KEY_UP;
  up.event.key.down = false;
  up.pumps_after = kPumpsBetweenEvents;
  events_.push_back(up);
}

void PlayRunner::Pass(const PlayStep& step) {
  std::printf("QOR_PLAY: line %d: %s (day %d, pump %llu)\n", step.line, step.text.c_str(), CurrentGameDay(),
              static_cast<unsigned long long>(clock_.Pumps()));
  std::fflush(stdout);
  // The next step starts on the next pump, not in this one.
  ++current_;
  started_ = false;
}

// Ends the whole play at the first step that fails. The picture is taken before the program is
// asked to end, while its windows are still there.
void PlayRunner::Fail(const PlayStep& step, const std::string& why) {
  std::printf("QOR_PLAY: line %d: \"%s\" did not happen: %s\n", step.line, step.text.c_str(), why.c_str());
  std::fprintf(stderr, "QOR_PLAY: play script failed at line %d\n", step.line);
  // What the screen showed then, for whoever reads the failure.
  std::error_code ignored;
  if (!output_.empty()) std::filesystem::create_directories(output_, ignored);
  WriteScreenPicture(output_ / "failed.bmp");
  End(kPlayFailedExit);
}

void PlayRunner::End(int32_t code) {
  // Makes all later pumps do nothing, since the program may go on pumping while it shuts down.
  finished_ = true;
  exit_code_ = code;
  std::fflush(stdout);
  minwin::RequestProgramEnd(code);
}

int32_t RunInteractiveWithPlayScript(app::QorvessanApplication& application, int32_t show_mode) {
  const char* script_path = std::getenv("QOR_PLAY");
  // Without a script the program runs as usual, with no hook and no play clock.
  if (script_path == nullptr || *script_path == '\0') return application.Run(show_mode);
  std::ifstream file(script_path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  // A file that could not be opened fails here. An empty one marks the string stream as failed and
  // not the file, so it goes on to the parser.
  if (!file) {
    std::fprintf(stderr, "QOR_PLAY: cannot read the play script %s\n", script_path);
    return kPlayScriptRefusedExit;
  }
  std::string error;
  std::optional<std::vector<PlayStep>> steps = ParsePlayScript(text.str(), &error);
  if (!steps.has_value()) {
    std::fprintf(stderr, "QOR_PLAY: %s: %s\n", script_path, error.c_str());
    return kPlayScriptRefusedExit;
  }
  const char* output = std::getenv("QOR_PLAY_OUTPUT");
  // Shared between this function and the hook, so the runner is still there for its exit code once
  // the hook has been taken away.
  auto runner = std::make_shared<PlayRunner>(application, std::move(*steps),
                                             output != nullptr ? std::filesystem::path(output) : std::filesystem::path());
  // The movies wait for the play clock from the start: the first plays before the first pump.
  media::SetMovieClock(&PlayMovieClock, media::MovieClockPace::kStepped);
  minwin::SetHostPumpHook([runner] { runner->OnPump(); });
  const int32_t run_code = application.Run(show_mode);
  // The hook goes first: a later pump of an unfinished play would put the clock back in right
  // after it was released.
  minwin::SetHostPumpHook({});
  runner->ReleaseClock();
  // Closing the program early counts as a failure even when it ended normally: an exit code of 0
  // is replaced, any other is passed on.
  if (!runner->Finished()) {
    std::fprintf(stderr, "QOR_PLAY: the program ended before the play script did\n");
    return run_code != 0 ? run_code : kPlayFailedExit;
  }
  // A failed step's code comes before the program's own. After a complete play, an error from the
  // run itself still shows.
  return runner->ExitCode() != 0 ? runner->ExitCode() : run_code;
}

}  // namespace qor::smoke
