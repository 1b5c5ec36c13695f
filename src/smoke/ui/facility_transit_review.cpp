/*
 * Compares the stationary and en-route pictures of one facility and of one unit in each of two
 * type ranges, saves each pair side by side, and captures a system window open at the facility's
 * page. Live objects are given forced state bits under a StateWordRecord, so each drawing has to
 * happen while that record is in scope. RequireOpaqueForegroundPreserved does the pixel comparison
 * for facilities and units alike, in HD coordinates at the transit picture's scale.
 */
#include "smoke/ui/facility_transit_review.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/objects/child_iterator.h"
#include "app/qorvessan_application.h"
#include "core/objects/game_obj.h"
#include "minwin/palette.h"
#include "minwin/window.h"
#include "minwin/window_lifetime.h"
#include "minwin/window_paint.h"
#include "smoke/review/screen_capture.h"
#include "smoke/ui/review_picture.h"
#include "smoke/ui/smoke_check.h"
#include "ui/map/galaxy_window.h"
#include "ui/map/object_list_item_builder.h"
#include "ui/map/system_window.h"
#include "ui/toolkit/dib_bitmap.h"
#include "ui/toolkit/qor_tab_control.h"

namespace qor::smoke {

namespace {

using Picture = std::unique_ptr<ui::DibBitmap>;

// The lower bound also picks the image's file name in CheckUnitTransitPictures.
constexpr TypeCodeRange kDefenseRange{0x20, 0x22};
constexpr TypeCodeRange kShieldRange{0x22, 0x28};
constexpr int32_t kTransitWindowId = 0xFFF3;

bool HasHd(const ui::DibBitmap* picture) { return picture != nullptr && !picture->HighResPixels().empty(); }

bool SameSize(const ui::DibBitmap& a, const ui::DibBitmap& b) {
  return a.Width() == b.Width() && a.AbsHeight() == b.AbsHeight();
}

// Usable, Completed, Destroyed and Enroute: the bits a facility's transit pictures set; a unit's clear
// Damaged too.
constexpr uint32_t kTransitStateBits = kPictureStateBits & ~kDamagedBit;

// The object's picture as a usable, completed one, then en route; its state bits are put back after.
struct StatePictures {
  // Either picture may be null when drawing fails; callers check.
  Picture stationary;
  Picture transit;
};

// The callable must build a new picture on each call, because the object's bits change between the
// two. The pictures own their pixels and outlive the forced state.
template <class Draw>
StatePictures DrawStationaryAndTransit(GameObj& object, uint32_t mask, Draw draw) {
  const StateWordRecord record(object);
  StatePictures pictures;
  SetStateBits(object, kUsableCompleted, mask);
  pictures.stationary = draw();
  // Only the en-route bit differs from the first drawing, so a difference between the pictures
  // comes from it.
  SetStateBits(object, kUsableCompleted | kEnrouteBit, mask);
  pictures.transit = draw();
  return pictures;
}

// The first usable manufacturing facility, systems in key order, whose system picture as a usable and
// completed facility has HD pixels.
GameObj* FindHdFacility(int32_t side) {
  for (GameObj* system = SideFirstInTypeRange<GameObj>(side, lookup_range::kSystem, 1); system != nullptr;
       system = NextObjectInTypeRange<GameObj>(system, lookup_range::kSystem, 1)) {
    ChildIterator facilities = ChildIterator::Usable(system, lookup_range::kManufacturingFacility);
    for (facilities.First(); facilities.GetCurrent() != nullptr; facilities.Next()) {
      GameObj& facility = *facilities.GetCurrent();
      // Ends with each pass of the loop and also on return, so the caller receives the facility
      // with its own bits and must set the wanted ones again.
      const StateWordRecord record(facility);
      SetStateBits(facility, kUsableCompleted, kTransitStateBits);
      const Picture picture = map::SystemFacilityPicture(facility);
      if (picture != nullptr && picture->IsLoaded() && HasHd(picture.get())) return &facility;
    }
  }
  return nullptr;
}

void RequireLoaded(const Picture& picture, std::string_view label) {
  RequireSmokeCheck(picture != nullptr && picture->IsLoaded(), label);
}

// Shows the facility's system in a temporary window and captures the screen while it is up. The
// facility must already be en route, since the page draws its present state.
void CaptureFacilityPage(UiSmokeRun& run, GameObj& facility, int32_t page, const std::filesystem::path& folder) {
  map::GalaxyWindow& galaxy = *run.Galaxy();
  auto window = std::make_unique<map::SystemWindow>(run.Application().Module(), 100, 70, 235, 331, &galaxy,
                                                    kTransitWindowId, facility.GetParent());
  // Declared after the window pointer and so destroyed before it: the native window goes while its
  // object still exists, also when a check throws.
  struct WindowGuard {
    std::unique_ptr<map::SystemWindow>& window;
    ~WindowGuard() {
      if (window != nullptr && window->Handle() != 0) minwin::DestroyWindow(window->Handle());
    }
  } guard{window};
  RequireSmokeCheck(window->Create(false), "transit facilities window created");
  ui::QorTabControl* tabs = window->Tabs();
  // Tabs may be null; the check that follows turns that into a failure before the pointer is used
  // again.
  if (tabs != nullptr) tabs->SelectTab(page, true);
  RequireSmokeCheck(tabs != nullptr && window->CurrentTab() == page, "transit facilities page selected");
  window->Show(minwin::SW_SHOW);
  // Painting is forced step by step, the galaxy window first and the new window over it, because
  // the capture takes whatever is on the screen at that moment.
  minwin::UpdateWindow(galaxy.Handle());
  RepaintWindowTree(*window);
  minwin::InvalidateRect(tabs->Handle(), nullptr, 1);
  minwin::UpdateWindow(tabs->Handle());
  // The page's child windows are painted after the tab control, so its repaint does not end up on
  // top of them.
  tabs->Children().ForEach([](ui::QorWindow& child) {
    minwin::InvalidateRect(child.Handle(), nullptr, 1);
    minwin::UpdateWindow(child.Handle());
  });
  // Has to come before the function returns, when the guard removes the window.
  WriteScreenCapture(folder / "facility-window-transit.bmp");
}

}  // namespace

// Types outside the five cases give no page: 0x2A gives the construction tab, but 0x2B gives
// nullopt.
std::optional<int32_t> FacilityPageOfType(uint32_t type_code) {
  switch (type_code) {
    case 0x28: return map::kShipyardsTab;
    case 0x29: return map::kTrainingTab;
    case 0x2A: return map::kConstructionTab;
    case 0x2C: return map::kProduction2CTab;
    case 0x2D: return map::kProduction2DTab;
    default: return std::nullopt;
  }
}

// Passes when each opaque foreground pixel is found unchanged in the transit picture and at least
// one pixel behind the foreground differs from the stationary picture. A failure of either rule
// carries the caller's label.
void RequireOpaqueForegroundPreserved(const ui::DibBitmap& stationary, const ui::DibBitmap& transit,
                                      const ui::DibBitmap& foreground, std::string_view label) {
  RequireSmokeCheck(SameSize(stationary, transit), "stationary and en-route transit pictures have matching dimensions");
  RequireSmokeCheck(SameSize(foreground, transit), "foreground and en-route transit pictures have matching dimensions");
  const int32_t scale = transit.HighResScale();
  RequireSmokeCheck(scale > 1 && HasHd(&transit), "transit composite has HD pixels");
  // A foreground or stationary picture without HD pixels is accepted; only one that has them must
  // share the scale.
  RequireSmokeCheck(!HasHd(&foreground) || foreground.HighResScale() == scale,
                    "opaque foreground and transit composite use matching HD scales");
  RequireSmokeCheck(!HasHd(&stationary) || stationary.HighResScale() == scale,
                    "stationary and transit composites use matching HD scales");
  // Loops over HD positions: a picture 40 wide at scale 2 is read as 80 columns.
  const int32_t width = transit.Width() * scale;
  const int32_t height = transit.AbsHeight() * scale;
  // Without this, two identical pictures would pass, although no backdrop was drawn.
  bool backdrop_shows = false;
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      const uint8_t t = HdIndexAt(transit, scale, x, y);
      const uint8_t g = HdIndexAt(foreground, scale, x, y);
      // With a key index of 0, foreground 5 against transit 9 fails. Foreground 0 with stationary
      // 0 and transit 9 counts as backdrop.
      if (g != foreground.KeyIndex()) {
        RequireSmokeCheck(t == g, label);
      } else if (HdIndexAt(stationary, scale, x, y) != t) {
        backdrop_shows = true;
      }
    }
  }
  RequireSmokeCheck(backdrop_shows, label);
}

// Puts the stationary picture in the left half and the transit picture in the right, both at the
// transit picture's scale.
void WriteTransitReviewImage(const std::filesystem::path& path, const ui::DibBitmap& stationary,
                             const ui::DibBitmap& transit) {
  const int32_t scale = transit.HighResScale();
  RequireSmokeCheck(scale > 1 && HasHd(&transit), "transit review image has HD pixels");
  const int32_t width = stationary.Width() * scale;
  const int32_t height = stationary.AbsHeight() * scale;
  // The stationary size sets the size of each half, so a larger transit picture is cropped and a
  // smaller one leaves zero pixels around it.
  const int32_t transit_width = std::min(width, transit.Width() * scale);
  const int32_t transit_height = std::min(height, transit.AbsHeight() * scale);
  uint32_t palette[256] = {};
  minwin::mwgdi::GetSystemPalette(palette, nullptr);
  // For a 40 by 30 picture at scale 2 each half is 80 by 60, so the frame has 2 * 80 * 60 = 9600
  // entries. The cast comes first to keep the product in size_t.
  std::vector<uint32_t> frame(static_cast<size_t>(2) * width * height, 0);
  for (int32_t y = 0; y < height; ++y) {
    uint32_t* row = frame.data() + static_cast<size_t>(y) * 2 * width;
    for (int32_t x = 0; x < width; ++x) {
      row[x] = ReviewColour(stationary, palette, HdIndexAt(stationary, scale, x, y));
      if (x < transit_width && y < transit_height) {
        // The right half starts one picture width in: at a width of 80, transit column 5 lands in
        // frame column 85.
        row[width + x] = ReviewColour(transit, palette, HdIndexAt(transit, scale, x, y));
      }
    }
  }
  SaveReviewFrame(path, frame, 2 * width, height, "transit review composite image saved");
}

// Uses the first object of the range that yields all three pictures, and fails with the caller's
// label when none does.
void CheckUnitTransitPictures(int32_t side, TypeCodeRange range, const std::filesystem::path& folder,
                              std::string_view label) {
  const ui::HMODULE library = map::UnitPictureLibrary();
  Picture foreground;
  StatePictures kept;
  for (GameObj* object = SideFirstInTypeRange<GameObj>(side, range, 1); object != nullptr;
       object = NextObjectInTypeRange<GameObj>(object, range, 1)) {
    if (object->GetTypeRecord() == nullptr || object->GetNameTextId() == 0) continue;
    // The foreground is drawn with a last argument of 0 and the state pictures with 1, and it is
    // drawn before any bits are forced.
    Picture plain = map::BuildObjectListItem(library, object->GetKey(), object, 0, 0);
    if (plain == nullptr) continue;
    StatePictures pictures = DrawStationaryAndTransit(*object, kPictureStateBits, [&] {
      return map::BuildObjectListItem(library, object->GetKey(), object, 0, 1);
    });
    // The foreground is kept only together with its pair, so a null foreground after the loop
    // means that no object qualified.
    if (pictures.stationary != nullptr && pictures.transit != nullptr && HasHd(pictures.transit.get())) {
      foreground = std::move(plain);
      kept = std::move(pictures);
      break;
    }
  }
  RequireSmokeCheck(foreground != nullptr, label);
  RequireSmokeCheck(kept.stationary != nullptr, "stationary transit comparison picture exists");
  RequireSmokeCheck(kept.transit != nullptr, "en-route transit comparison picture exists");
  RequireSmokeCheck(foreground != nullptr, "undecorated transit foreground picture exists");
  RequireSmokeCheck(HasHd(kept.transit.get()), "en-route transit picture has HD detail");
  RequireSmokeCheck(SameSize(*kept.stationary, *kept.transit), "stationary and en-route transit pictures share dimensions");
  RequireOpaqueForegroundPreserved(*kept.stationary, *kept.transit, *foreground, label);
  WriteTransitReviewImage(folder / (range.lo == kDefenseRange.lo ? "defense-transit.bmp" : "shield-transit.bmp"),
                          *kept.stationary, *kept.transit);
}

void RunFacilityTransitReview(UiSmokeRun& run) {
  const char* value = std::getenv("QOR_FACILITY_TRANSIT_REVIEW_DIR");
  if (value == nullptr || value[0] == '\0') return;
  const std::string bytes(value);
  // The bytes of the variable are taken as UTF-8, so a folder name outside ASCII does not depend
  // on the active code page.
  const std::filesystem::path folder(std::u8string(bytes.begin(), bytes.end()));
  GameObj* found = FindHdFacility(run.Side());
  RequireSmokeCheck(found != nullptr, "completed usable system facility has an HD picture");
  GameObj& facility = *found;
  // This record spans the rest of the function. DrawStationaryAndTransit puts the bits back when
  // it returns, so they are set again below and stay until this record ends.
  const StateWordRecord record(facility);
  StatePictures pictures = DrawStationaryAndTransit(facility, kTransitStateBits, [&] { return map::SystemFacilityPicture(facility); });
  // The facility stays en route for its page of the system window.
  SetStateBits(facility, kUsableCompleted | kEnrouteBit, kTransitStateBits);
  RequireLoaded(pictures.stationary, "system facility stationary picture loads");
  RequireLoaded(pictures.transit, "system facility transit picture loads");
  RequireSmokeCheck(HasHd(pictures.stationary.get()) && HasHd(pictures.transit.get()),
                    "system facility stationary and transit pictures have HD detail");
  // Compares the whole buffers, so one differing HD pixel is enough.
  RequireSmokeCheck(pictures.stationary->HighResPixels() != pictures.transit->HighResPixels(),
                    "system facility en-route state adds the shared transit backdrop");
  // The stationary picture doubles as the foreground here: its opaque pixels must survive, and the
  // backdrop may show only where it has the key colour.
  RequireOpaqueForegroundPreserved(*pictures.stationary, *pictures.transit, *pictures.stationary,
                                   "facility transit preserves opaque HD foreground pixels");
  WriteTransitReviewImage(folder / "facility-transit.bmp", *pictures.stationary, *pictures.transit);
  // The search accepts any manufacturing facility with an HD picture, so a type without a page is
  // caught here.
  const std::optional<int32_t> page = FacilityPageOfType(facility.GetTypeKey().GetTypeCode());
  RequireSmokeCheck(page.has_value(), "transit facility belongs to a facilities page");
  CaptureFacilityPage(run, facility, *page, folder);
  CheckUnitTransitPictures(run.Side(), kDefenseRange, folder, "defense transit preserves opaque foreground pixels");
  CheckUnitTransitPictures(run.Side(), kShieldRange, folder, "shield transit preserves opaque foreground pixels");
}

}  // namespace qor::smoke
