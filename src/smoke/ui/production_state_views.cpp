/*
 * Drives one real build queue through idle, waiting and processing facility states and checks what
 * the strategy screens show for it. A queue and a product are chosen first; then the old values
 * are saved and a restore is registered before anything is written. States go into the master
 * objects and reach the views by synchronisation, and the estimate is read from a system window
 * that is only created later, when its row label is checked. The steps share one queue and one
 * window, so each check relies on values left by earlier ones.
 */
#include "smoke/ui/production_state_views.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/qorvessan_application.h"
#include "core/base/check_result.h"
#include "core/objects/child_iterator.h"
#include "core/objects/host_hooks.h"
#include "core/objects/typed_lookup.h"
#include "core/tables/dat_record.h"
#include "minwin/window.h"
#include "minwin/window_lifetime.h"
#include "minwin/window_paint.h"
#include "smoke/review/screen_capture.h"
#include "smoke/ui/native_ui_smoke.h"
#include "smoke/ui/smoke_check.h"
#include "ui/map/galaxy_window.h"
#include "ui/map/system_window.h"
#include "ui/toolkit/dib_bitmap.h"
#include "ui/toolkit/qor_strobe_button.h"
#include "ui/toolkit/qor_tab_control.h"
#include "world/manu_mgr.h"
#include "world/proc_facility.h"
#include "world/system.h"

namespace qor::smoke {

namespace {

// The system window's rows in the order they are tried: the row, the manager's kind, its products.
struct ManagerRow {
  int32_t row;
  int32_t kind;
  TypeCodeRange products;
};
// The first row that fits wins, so the order decides which queue is tested. Row and kind are
// separate numbers: row 2 asks for kind 2, but row 3 asks for kind 1.
constexpr ManagerRow kManagerRows[] = {
    {1, 0, {0x14, 0x1C}},
    {2, 2, {0x20, 0x22}},
    {3, 1, {0x22, 0x30}},
};

constexpr int32_t kFacilityTabs[] = {map::kShipyardsTab, map::kTrainingTab, map::kConstructionTab,
                                     map::kProduction2DTab, map::kProduction2CTab};
constexpr int32_t kFirstFacilityTabArtwork = 10320;
constexpr int32_t kLastFacilityTabArtwork = 10334;

struct Choice {
  System* system = nullptr;
  ManuMgr* manager = nullptr;
  GameObj* product = nullptr;
  int32_t row = 0;
};

// Takes the first system, in lookup order, with a manager that the side controls, that has a
// facility and for which an object of the row's product range is found. When none fits, the
// returned choice has a null manager, which is what the caller tests.
Choice ChooseManager(int32_t side) {
  for (auto* system = SideFirstInTypeRange<System>(side, lookup_range::kSystem, 1); system != nullptr;
       system = NextObjectInTypeRange<System>(system, lookup_range::kSystem, 1)) {
    for (const ManagerRow& row : kManagerRows) {
      ManuMgr* manager = system->FindManuMgr(row.kind);
      if (manager == nullptr || manager->GetControlKind() != side || manager->HasFacility(0) == 0) continue;
      // An existing object serves as the product, since its type key, object key and cost are all
      // needed for the queue. The record's type is tested here so that the caller can read the
      // cost without testing again.
      GameObj* product = SideFirstInTypeRange(side, row.products, 1);
      // Every product class's record carries its point cost.
      if (product == nullptr || dynamic_cast<const SdRecord*>(product->GetTypeRecord()) == nullptr) continue;
      return Choice{system, manager, product, row.row};
    }
  }
  return Choice{};
}

// A serving facility's master, the side's view of it and the master's state as found.
struct ProductionState {
  ProcFacil* master;
  ProcFacil* view;
  int32_t saved;
};

std::vector<ProductionState> CollectStates(const System& system, const ManuMgr& manager) {
  std::vector<ProductionState> states;
  for (GameObj* facility : ManufacturingFacilityIterator::Usable(&system)) {
    if (manager.FacilityServes(*facility) == 0) continue;
    // The iterator yields the system's objects, while the state to change sits in the master,
    // found by the same key. A facility lacking either half of the pair is left out, so later code
    // can use both pointers unchecked.
    ProcFacil* master = FindProcFacil(facility->GetKey());
    auto* view = dynamic_cast<ProcFacil*>(facility);
    if (master == nullptr || view == nullptr) continue;
    states.push_back(ProductionState{master, view, master->GetProcFacilState()});
  }
  return states;
}

// The state is written into each master as it stands, without the setter's hooks, and only the
// synchronisation carries it to the view: that path is the one checked.
void PutState(const ProductionState& entry, int32_t state) {
  ProcFacil::ProcFacilStateProperty().store(*entry.master, state);
  entry.view->SyncProcFacilState(NotifyContext());
}

// Each state is written even after a view has failed to follow, because the write stands apart
// from the short-circuited comparison. An empty list returns true.
bool SetEveryState(const std::vector<ProductionState>& states, int32_t state) {
  bool reached = true;
  for (const ProductionState& entry : states) {
    PutState(entry, state);
    reached = reached && entry.view->GetProcFacilState() == state;
  }
  return reached;
}

// The manager words the group writes, as found.
struct ManagerWords {
  // The order of these fields matters: both SaveWords and the literal in RunProductionStateViews
  // fill them by position.
  int32_t remaining;
  int32_t completed;
  int32_t overflow;
  TypeKey seed;
  int32_t required;
  ObjectKey product;
};

ManagerWords SaveWords(const ManuMgr& manager) {
  return ManagerWords{manager.GetRemainingGameObjCount(), manager.GetCompletedPointCount(),
                      manager.GetOverflowPointCount(),    manager.GetSeedKey(),
                      manager.GetRequiredPointCount(),    manager.GetProductKey()};
}

// Written as they stand: the setters' hooks would pick the product again and move the facilities.
void PutWords(ManuMgr& manager, const ManagerWords& words) {
  ManuMgr::RemainingGameObjCountProperty().store(manager, words.remaining);
  ManuMgr::CompletedPointCountProperty().store(manager, words.completed);
  ManuMgr::OverflowPointCountProperty().store(manager, words.overflow);
  manager.*(ManuMgr::SeedKeyProperty().member) = words.seed;
  ManuMgr::RequiredPointCountProperty().store(manager, words.required);
  manager.*(ManuMgr::ProductKeyProperty().member) = words.product;
  manager.MarkChanged();
}

// The window appends to the text it is given, so starting from an empty string leaves the estimate
// alone, including its leading space, as in " (ETA 120)".
std::string EstimateText(const map::SystemWindow& window, const ManuMgr& manager) {
  std::string text;
  window.AppendManufacturingEta(text, manager);
  return text;
}

bool EndsWith(const char* text, const std::string& tail) {
  const std::string whole = text != nullptr ? text : "";
  // The length test must come first: with a text of 3 characters and a tail of 10 the unsigned
  // subtraction would wrap round to a huge offset.
  return whole.size() >= tail.size() && whole.compare(whole.size() - tail.size(), tail.size(), tail) == 0;
}

// Destroys the group's window, on every way out, before the records are written back.
struct WindowGuard {
  // A reference to the owner's pointer, so the guard must be declared after it and is then
  // destroyed before it. The window may have been made but never created, in which case there is
  // no handle to destroy.
  std::unique_ptr<map::SystemWindow>& window;
  ~WindowGuard() {
    if (window == nullptr) return;
    if (window->Handle() != 0) minwin::DestroyWindow(window->Handle());
    window.reset();
  }
};

std::filesystem::path Utf8Path(const char* text) {
  const std::string bytes(text);
  // Going through char8_t makes the path read the bytes as UTF-8; a plain char string would be
  // read in the platform's narrow encoding.
  return std::filesystem::path(std::u8string(bytes.begin(), bytes.end()));
}

bool HasHdPixels(const ui::DibBitmap* bitmap) { return bitmap != nullptr && !bitmap->HighResPixels().empty(); }

void ReviewFacilityTabs(map::SystemWindow& window, map::GalaxyWindow& galaxy, const std::filesystem::path& folder,
                        ObjectKey system) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) throw std::filesystem::filesystem_error("create_directories", folder, error);
  window.Show(minwin::SW_SHOW);
  ui::QorTabControl* tabs = window.Tabs();
  RequireSmokeCheck(tabs != nullptr, "facility tab normal, pressed and selected artwork loads HD pixels");
  ScreenCapture capture;
  for (const int32_t tab : kFacilityTabs) {
    tabs->SelectTab(tab, true);
    minwin::UpdateWindow(galaxy.Handle());
    // The facility tabs are the buttons whose artwork has those ids (the buttons' own ids are the tabs').
    tabs->Children().ForEach([](ui::QorWindow& child) {
      auto* button = dynamic_cast<ui::QorStrobeButton*>(&child);
      if (button == nullptr) return;
      const int32_t artwork = button->StateImageId(ui::kFaceNormal);
      if (artwork < kFirstFacilityTabArtwork || artwork > kLastFacilityTabArtwork) return;
      RequireSmokeCheck(HasHdPixels(button->StateBitmap(ui::kFaceNormal)) &&
                            HasHdPixels(button->StateBitmap(ui::kFacePressed)) &&
                            HasHdPixels(button->StateBitmap(ui::kFaceLatched)),
                        "facility tab normal, pressed and selected artwork loads HD pixels");
    });
    RepaintWindowTree(window);
    // UpdateWindow paints only when something is invalid, so each window is invalidated first. The
    // painting must finish before the capture is written, and the children come after the tab
    // control that holds them.
    minwin::InvalidateRect(tabs->Handle(), nullptr, 1);
    minwin::UpdateWindow(tabs->Handle());
    tabs->Children().ForEach([](ui::QorWindow& child) {
      minwin::InvalidateRect(child.Handle(), nullptr, 1);
      minwin::UpdateWindow(child.Handle());
    });
    capture.Write(folder / ("system-" + std::to_string(system.GetInstance()) + "-facility-" + std::to_string(tab) +
                            ".bmp"));
  }
}

}  // namespace

void RunProductionStateViews(UiSmokeRun& run) {
  const int32_t side = run.Side();
  const Choice choice = ChooseManager(side);
  if (choice.manager == nullptr) return;
  ManuMgr& manager = *choice.manager;
  const ManagerWords saved = SaveWords(manager);
  const std::vector<ProductionState> states = CollectStates(*choice.system, manager);
  // Registered before the first write, so a failed check further down still finds the old values.
  // Both saved sets are copied into the closure because the locals are gone when it runs; the
  // manager is held by reference and must still exist then.
  run.Restore([&manager, saved, states] {
    for (const ProductionState& entry : states) PutState(entry, entry.saved);
    PutWords(manager, saved);
  });

  const auto* record = dynamic_cast<const SdRecord*>(choice.product->GetTypeRecord());
  // A queue of one object with no points done: remaining 1, completed 0, overflow 0, and the
  // product's own cost as the points required. The record cannot be null, since ChooseManager
  // accepted only products with one.
  PutWords(manager, ManagerWords{1, 0, 0, choice.product->GetTypeKey(), record->GetPointCost(),
                                 choice.product->GetKey()});

  const char* folder_value = std::getenv("QOR_FACILITY_REVIEW_DIR");
  const bool review = folder_value != nullptr && folder_value[0] != '\0';
  map::GalaxyWindow& galaxy = *run.Galaxy();
  // The estimate text is the system window's; the window is made (not yet created) to ask it.
  auto window = std::make_unique<map::SystemWindow>(run.Application().Module(), review ? 100 : 0, review ? 70 : 0,
                                                    235, 331, &galaxy, kProductionSmokeWindowId, choice.system);
  WindowGuard guard{window};

  RequireSmokeCheck(SetEveryState(states, kProcFacilIdle), "idle production state reaches its UI view");
  CheckResult result{1, CheckResult::kNoObjection};
  int32_t days = 0;
  const int32_t estimated = manager.EstimateNewBuildDays(manager.GetSeedKey(), 1, result, days);
  RequireSmokeCheck(estimated != 0 && result.reason == CheckResult::kNoObjection && days >= 0,
                    "idle compatible facilities estimate a fresh build");
  RequireSmokeCheck(SetEveryState(states, kProcFacilWaiting), "material wait reaches its UI view");
  RequireSmokeCheck(EstimateText(*window, manager) == " (Waiting for materials)",
                    "active manufacturing reports material shortage");
  RequireSmokeCheck(SetEveryState(states, kProcFacilProcessing), "resumed production reaches its UI view");
  const std::string resumed = EstimateText(*window, manager);
  RequireSmokeCheck(resumed.size() >= 6 && resumed.compare(0, 6, " (ETA ") == 0,
                    "manufacturing ETA resumes when facilities can process");
  const std::string next = EstimateText(*window, manager);
  RequireSmokeCheck(!next.empty(), "real facility estimates next manufactured product");
  // The queue grows from 1 to 6 objects while the estimate must stay the same, because it is for
  // the next object only.
  ManuMgr::RemainingGameObjCountProperty().store(manager, manager.GetRemainingGameObjCount() + 5);
  RequireSmokeCheck(EstimateText(*window, manager) == next,
                    "manufacturing ETA is next product, independent of queue length");

  RequireSmokeCheck(window->Create(false), "manufacturing panel created");
  if (review) ReviewFacilityTabs(*window, galaxy, Utf8Path(folder_value), choice.system->GetKey());
  const ui::TextLabel* label = window->Row(choice.row).status.get();
  RequireSmokeCheck(label != nullptr && label->FontSlot() == 8, "manufacturing ETA uses small text");
  RequireSmokeCheck(EndsWith(label->Text(), next), "production quantity displays next completion day");
  const int32_t required = manager.GetRequiredPointCount();
  // With all points done, for example 40 of 40, nothing is left to wait for, and the estimate must
  // be the current game day: on day 120 the label ends in " (ETA 120)".
  ManuMgr::CompletedPointCountProperty().store(manager, required);
  ManuMgr::OverflowPointCountProperty().store(manager, 0);
  window->UpdateManufacturingRow(choice.row, manager, required, required);
  RequireSmokeCheck(EndsWith(label->Text(), " (ETA " + std::to_string(GetGameDay()) + ")"),
                    "manufacturing progress refreshes ETA");
  ManuMgr::RemainingGameObjCountProperty().store(manager, 0);
  window->UpdateManufacturingRow(choice.row, manager, 0, required);
  const char* cleared = label->Text();
  RequireSmokeCheck(cleared == nullptr || cleared[0] == '\0', "idle manufacturing clears quantity and ETA");
}

}  // namespace qor::smoke
