/*
 * Exercises a live strategic window from inside the process and throws at the first check that
 * fails. The sprite part decodes a delta onto a private copy of a frame and compares the enlarged
 * pixels with the small ones. The window part then walks one galaxy window through three widths,
 * keeping the background pointer and the first sector window's id from step to step. Sector
 * windows are opened after the first width, so the later widths also test windows that are already
 * open. Saved view state is written back last, after the original width has returned.
 */
#include "smoke/ui/ui_regressions.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/qorvessan_application.h"
#include "app/side_controller_menu.h"
#include "core/base/campaign.h"
#include "core/base/text_ref.h"
#include "minwin/input_state.h"
#include "minwin/message_delivery.h"
#include "minwin/screen_surface.h"
#include "minwin/win32_messages.h"
#include "minwin/window.h"
#include "minwin/window_focus.h"
#include "minwin/window_paint.h"
#include "smoke/ui/galaxy_view.h"
#include "smoke/ui/smoke_check.h"
#include "smoke/ui/window_pump.h"
#include "ui/map/galaxy_window.h"
#include "ui/map/sector_window.h"
#include "ui/player/delta_frame.h"
#include "ui/player/sprite_stage.h"
#include "ui/toolkit/dib_bitmap.h"
#include "ui/toolkit/hd_artwork.h"
#include "ui/toolkit/installation_folders.h"
#include "ui/toolkit/qor_app.h"
#include "ui/toolkit/qor_strobe_button.h"
#include "ui/toolkit/text_ref_loader.h"

namespace qor::smoke {

namespace {

constexpr int32_t kSpriteSlot = 9;
constexpr int32_t kStrategyTextSlot = 2;
constexpr uint16_t kQuillitBaseFrame = 2001;
constexpr int32_t kQuillitDelta = 2002;
constexpr int32_t kDetailScale = 4;
// Both references have 2 in their high half, the same number as kStrategyTextSlot, the slot the
// text module is opened in before either is read.
constexpr TextRef kCustomTitle = 0x21616;
constexpr TextRef kPendingTitle = 0x21617;
constexpr int32_t kNoView = map::kNoView;
constexpr int32_t kTitledView = 17;
constexpr int32_t kNextView = 18;
constexpr int32_t kLogicalHeight = 480;
constexpr int32_t kClassicWidth = 640;
// The order matters: sector windows are driven at 854, so 1280 tests growing with them open and
// 640 tests shrinking.
constexpr int32_t kWidths[3] = {854, 1280, 640};
constexpr uint16_t kFirstSystemMarker = 10771;
constexpr uint16_t kLastSystemMarker = 10790;
constexpr uint32_t kPressToRelease = 50;

void Quillit(bool condition, std::string_view label) { RequireCheck(condition, kQuillitPrefix, label); }
void Galaxy(bool condition, std::string_view label) { RequireCheck(condition, kGalaxyResizePrefix, label); }

// Packs x into the low word and y into the high word. Masking first keeps a negative x out of the
// y half: Point(-1, 5) gives 0x0005FFFF.
minwin::LPARAM Point(int32_t x, int32_t y) {
  return static_cast<minwin::LPARAM>((static_cast<uint32_t>(y) & 0xFFFF) << 16 | (static_cast<uint32_t>(x) & 0xFFFF));
}

// Marks the whole client area as dirty without an erase, then has it painted before returning, so
// a fault in painting shows up at the step that caused it.
void Repaint(minwin::HWND window) {
  minwin::InvalidateRect(window, nullptr, 0);
  minwin::UpdateWindow(window);
}

// The window's width as its handle has it now: the toolkit object keeps the width it was created with.
int32_t WindowWidth(const ui::QorWindow& window) {
  minwin::RECT rect{};
  minwin::GetWindowRect(window.Handle(), &rect);
  return rect.right - rect.left;
}

int32_t LeftOf(const ui::QorWindow& window) { return ui::PositionInParent(window).x; }
int32_t TopOf(const ui::QorWindow& window) { return ui::PositionInParent(window).y; }

// The base frame's pixels, rows from the top.
std::vector<uint8_t> TopDownPixels(const ui::DibBitmap& bitmap) {
  const int32_t width = bitmap.Width();
  const int32_t height = bitmap.AbsHeight();
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* row = bitmap.Pixels() + static_cast<size_t>(bitmap.StorageRow(y)) * bitmap.RowStride();
    std::copy(row, row + width, pixels.begin() + static_cast<size_t>(y) * width);
  }
  return pixels;
}

// Enlarges a frame, applies a delta to it, enlarges it again and compares the two sizes pixel by
// pixel. The delta goes onto a copy, so the loaded base frame stays unchanged.
void RunQuillitDeltaRegression() {
  const ui::HMODULE sprites = ui::QorApp::ResourceModuleIfRunning(kSpriteSlot);
  std::unique_ptr<ui::DibBitmap> base =
      ui::DibBitmap::ConstructFromResourceId(sprites, kQuillitBaseFrame, ui::kBitmapFromResource);
  Quillit(base->IsLoaded() && base->BitCount() == 8 && base->Compression() == 0, "base frame loaded");
  const int32_t width = base->Width();
  const int32_t height = base->AbsHeight();
  std::unique_ptr<ui::DibBitmap> copy = ui::DibBitmap::ConstructBlankLike(width, height, base.get());
  Quillit(copy->IsLoaded() && ui::DibBitmap::CopyTo(base.get(), copy.get(), 0, 0, 0, 0, width, height) != 0,
          "base frame copied");
  // The key is taken before the first enlargement, and the pixels are saved before the delta,
  // because the closing check needs the old frame to show that something changed.
  copy->TakeKeyFromFirstPixel();
  const std::vector<uint8_t> old_frame = TopDownPixels(*copy);
  // The sprite stage's own workspace is as large: kept off the stack.
  auto workspace = std::make_unique<ui::InversePaletteCube>();
  Quillit(ui::DibBitmap::UpscalePixelArt4x(*workspace, copy.get()) != 0 && copy->HighResScale() == kDetailScale,
          "base detail generated");
  const player::DeltaFrame delta(sprites, kQuillitDelta);
  Quillit(delta.Height() > 0 && delta.DataSize() > 0, "first delta loaded");
  Quillit(delta.ApplyTo(copy.get()) != 0, "first delta applied");
  // Detail made from the old pixels must be gone at this point; if it stayed, the enlarged picture
  // would still show the frame before the delta.
  Quillit(copy->HighResPixels().empty(), "delta invalidated old detail");
  Quillit(ui::DibBitmap::UpscalePixelArt4x(*workspace, copy.get()) != 0 && copy->HighResScale() == kDetailScale,
          "changed frame detail regenerated");

  const uint8_t key = copy->KeyIndex();
  // Bound after the second enlargement, so the comparison reads the regenerated detail. Nothing
  // below changes the copy, which keeps the reference valid.
  const std::vector<uint8_t>& detail = copy->HighResPixels();
  const size_t detail_width = static_cast<size_t>(width) * kDetailScale;
  const std::vector<uint8_t> frame = TopDownPixels(*copy);
  bool changed = false;
  bool keyed = false;
  bool visible = false;
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      const size_t at = static_cast<size_t>(y) * width + x;
      const bool is_key = frame[at] == key;
      changed = changed || frame[at] != old_frame[at];
      keyed = keyed || is_key;
      visible = visible || !is_key;
      // A detail buffer that is too small starts as a mismatch, and the loop below tests matches
      // first, so it is not read out of bounds.
      bool matches = detail.size() >= detail_width * static_cast<size_t>(height) * kDetailScale;
      for (int32_t dy = 0; matches && dy < kDetailScale; ++dy) {
        for (int32_t dx = 0; dx < kDetailScale; ++dx) {
          // Index of one enlarged pixel. With width 100, pixel (3, 2) at dx 2, dy 1 gives (2 * 4 +
          // 1) * 400 + 3 * 4 + 2 = 3614.
          const size_t hd = (static_cast<size_t>(y) * kDetailScale + dy) * detail_width +
                            static_cast<size_t>(x) * kDetailScale + dx;
          // Compares key membership, not colour: a keyed pixel needs all 16 of its detail pixels
          // keyed, and a visible one needs none of them keyed.
          if ((detail[hd] == key) != is_key) {
            matches = false;
            break;
          }
        }
      }
      Quillit(matches, "detail keeps decoded key mask");
    }
  }
  // Keeps the mask comparison from passing on an empty case, such as a delta that alters nothing
  // or a frame that is entirely key or entirely visible.
  Quillit(changed && keyed && visible, "real delta changes a visible keyed frame");
}

// Both ends are included, so 20 bitmap ids count, 10771 to 10790.
bool IsSystemMarker(const ui::QorListItem& item) {
  return item.normal_bitmap_id >= kFirstSystemMarker && item.normal_bitmap_id <= kLastSystemMarker;
}

bool HasGeometricDetail(const ui::DibBitmap* bitmap) {
  return bitmap != nullptr && bitmap->HighResScale() == kDetailScale && bitmap->OwnKey() != 0;
}

// The cast is unchecked, so the item must come from a sector window's indicator list.
bool Selected(const ui::QorListItem* item) {
  return (static_cast<const map::SectorIndicatorItem*>(item)->state & map::kIndicatorSelected) != 0;
}

bool HasSelectedMarker(const map::SectorWindow& sector) {
  const auto& items = sector.IndicatorItems().AllItems();
  return std::any_of(items.begin(), items.end(), [](const ui::QorListItem* item) { return Selected(item); });
}

// Null when nothing was opened or when the window opened for the key is of another type; callers
// check before using it.
map::SectorWindow* OpenSectorWindow(map::GalaxyWindow& galaxy, ObjectKey key) {
  return dynamic_cast<map::SectorWindow*>(galaxy.OpenObjectWindow(key));
}

// Id 0 stands for no window opened yet and skips the lookup. Searching by id on each call avoids
// holding a window pointer across resizes.
map::SectorWindow* FindSectorWindow(map::GalaxyWindow& galaxy, int32_t id) {
  return id != 0 ? dynamic_cast<map::SectorWindow*>(galaxy.Children().Find(id)) : nullptr;
}

// One pass over the galaxy window. It holds references, so the application, the window and the
// clock must outlive it; initial_ and first_sector_id_ carry what one step learned to the next.
class GalaxyResize {
 public:
  GalaxyResize(app::QorvessanApplication& application, map::GalaxyWindow& galaxy, uint32_t& input_clock)
      : application_(application), galaxy_(galaxy), input_clock_(input_clock) {}

  void Run() {
    // Kept for its address as well as its pixels: later checks require the window and its buttons
    // to still point at this same bitmap.
    initial_ = galaxy_.Background();
    Galaxy(initial_ != nullptr && initial_->IsLoaded(), "initial background");
    // Taken before the first view change, since the steps below overwrite the view and its titles.
    const SavedGalaxyView saved = SavedGalaxyView::Of(galaxy_);
    const std::optional<std::string> folder = ui::ReadDllLocation();
    Galaxy(ui::OpenResourceModule(folder.has_value() ? folder->c_str() : nullptr, "orbword.dll", kStrategyTextSlot) !=
               nullptr,
           "GID string module loaded");
    ui::InstallTextRefLoader();
    // The title checks compare references, so they would pass even with no text behind them; this
    // makes sure both resolve to real strings.
    Galaxy(!LoadTextRef(kCustomTitle).empty() && !LoadTextRef(kPendingTitle).empty(), "GID title resources available");
    galaxy_.SelectView(kNoView, nullptr, 0);
    // A stored value waits until the next SelectView takes it as the title. The custom title is
    // therefore stored before view 17 is selected.
    galaxy_.StoreMapValue(static_cast<int32_t>(kCustomTitle));
    galaxy_.SelectView(kTitledView, nullptr, 0);
    Galaxy(galaxy_.ViewCode() == kTitledView && galaxy_.LastTitle() == kCustomTitle, "custom GID title activated");
    // Stored after view 17 is active, so it has to stay pending through all three widths until
    // view 18 takes it.
    galaxy_.StoreMapValue(static_cast<int32_t>(kPendingTitle));

    const int32_t starting_width = minwin::mwgdi::GetScreenSurface().width;
    for (const int32_t width : kWidths) {
      // A screen already this wide is resized as asked: a wide start must not fail a valid layout.
      Galaxy(minwin::mwgdi::SetScreenWidth(width, kLogicalHeight) || minwin::mwgdi::GetScreenSurface().width == width,
             "logical screen resized");
      CheckWidth(width);
      // Runs after the first CheckWidth, so that call sees no sector window while the two later
      // calls find the first one and test its slot.
      if (width == kWidths[0]) DriveSectorWindows();
    }
    // Selecting another view must use up the pending title. Its low half is 0x1617, so an override
    // left in place would fail the zero test.
    galaxy_.SelectView(kNextView, nullptr, 0);
    Galaxy(galaxy_.LastTitle() == kPendingTitle && (galaxy_.TitleOverride() & 0xFFFF) == 0,
           "next GID mode consumes pending title");
    // The session keeps its own width: the next caller and the frames after start where this one did.
    if (starting_width != minwin::mwgdi::GetScreenSurface().width &&
        minwin::mwgdi::SetScreenWidth(starting_width, kLogicalHeight)) {
      // Sent only if the surface really changed. A start at 1280 leaves the loop at 640 and needs
      // this message; a start at 640 needs none.
      SendSize(starting_width);
    }
    // Comes last because the view selection and the resize above could disturb what it restores.
    saved.WriteBack(galaxy_);
  }

 private:
  // Calls the window procedure directly, so the layout is finished on return. The logical surface
  // must already have the new width.
  void SendSize(int32_t width) {
    application_.WindowProc(minwin::WM_SIZE, 0, Point(width, kLogicalHeight));
  }

  // Resizes to a width the surface already has, then checks the window, its bitmaps, its titles
  // and its buttons in that order.
  void CheckWidth(int32_t width) {
    SendSize(width);
    Galaxy(WindowWidth(galaxy_) == width && galaxy_.LaidOutWidth() == width, "galaxy client resized");
    // The pointer must be unchanged and the width new: a replaced bitmap would leave the buttons
    // that borrow it pointing at the old one.
    Galaxy(galaxy_.Background() == initial_ && initial_->IsLoaded() && initial_->Width() == width,
           "borrowed background resized in place");
    const ui::DibBitmap* offscreen = galaxy_.OffscreenBitmap();
    Galaxy(offscreen != nullptr && offscreen->Width() == width, "offscreen rebuilt");
    Galaxy(galaxy_.ViewCode() == kTitledView && galaxy_.LastTitle() == kCustomTitle,
           "active GID title survives resize");
    Galaxy(galaxy_.TitleOverride() == kPendingTitle, "pending GID title survives resize");
    // DriveSectorWindows leaves the first sector in column 1, whose x depends on the width. A
    // window lost in the resize gives null and fails the check.
    if (map::SectorWindow* first = FindSectorWindow(galaxy_, first_sector_id_); first_sector_id_ != 0) {
      Galaxy(first != nullptr && LeftOf(*first) == galaxy_.DialogColumnX(1),
             "existing sector follows right slot on resize");
    }
    if (width > kClassicWidth) {
      bool artwork = false;
      const int32_t rows = std::min(initial_->AbsHeight(), kLogicalHeight);
      // Looks for one nonzero pixel from column 640 on and stops at the first. At 854 that covers
      // columns 640 to 853; at 640 there is nothing to search.
      for (int32_t y = 0; y < rows && !artwork; ++y) {
        for (int32_t x = kClassicWidth; x < width && !artwork; ++x) artwork = initial_->PixelAt(x, y) != 0;
      }
      Galaxy(artwork, "new logical canvas contains artwork beyond 640");
    }
    Repaint(galaxy_.Handle());
    for (int32_t i = 0; i < 7; ++i) CheckBackdrop(galaxy_.ViewButton(i), "console button backdrop");
    for (int32_t i = 0; i < 9; ++i) CheckBackdrop(galaxy_.MessageButton(i), "message button backdrop");
  }

  // Checks that the button shares the background, then paints it so that the resized bitmap is
  // actually used. A null button fails before its handle is read.
  void CheckBackdrop(ui::QorStrobeButton* button, std::string_view label) {
    Galaxy(button != nullptr && button->Background() == initial_, label);
    Repaint(button->Handle());
  }

  // Coordinates are relative to the sector's client area. The message is handled before the call
  // returns, so the state can be checked on the next line.
  void Send(map::SectorWindow& sector, uint32_t message, minwin::WPARAM wParam, int32_t x, int32_t y) {
    minwin::SendMessageA(sector.Handle(), message, wParam, Point(x, y));
  }

  // Drags the first sector by sent messages and then by queued input, and moves it between
  // columns. It ends with that window on the right and a second one on the left.
  void DriveSectorWindows() {
    const auto& items = galaxy_.SectorItems();
    const map::SectorItem* first_item = items.empty() ? nullptr : items.begin()->second.get();
    Galaxy(first_item != nullptr && first_item->key.IsValid(), "sector item available");
    const ObjectKey first_key = first_item->key;
    map::SectorWindow* sector = OpenSectorWindow(galaxy_, first_key);
    Galaxy(sector != nullptr && sector->Handle() != 0, "sector window created");
    first_sector_id_ = sector->Id();

    // The point must miss the markers, otherwise the press below would test marker selection
    // instead of the empty body.
    Galaxy(map::FindIndicatorItemAt(sector->IndicatorItems(), 1, 30) == nullptr, "empty sector body point");
    Send(*sector, minwin::WM_LBUTTONDOWN, minwin::MK_LBUTTON, 1, 30);
    Galaxy(!sector->Dragging(), "empty body does not start window drag");
    Send(*sector, minwin::WM_LBUTTONUP, 0, 1, 30);
    int32_t before = LeftOf(*sector);
    // The pointer goes from (10, 5) to (40, 25), 30 right and 20 down. The later check asks only
    // that the left edge grew, not by how much.
    Send(*sector, minwin::WM_LBUTTONDOWN, minwin::MK_LBUTTON, 10, 5);
    Galaxy(sector->Dragging() && minwin::GetCapture() == sector->Handle(), "title drag captured");
    Send(*sector, minwin::WM_MOUSEMOVE, minwin::MK_LBUTTON, 40, 25);
    Send(*sector, minwin::WM_LBUTTONUP, 0, 40, 25);
    Galaxy(!sector->Dragging() && minwin::GetCapture() != sector->Handle(), "title drag released capture");
    Galaxy(LeftOf(*sector) > before, "title drag moves sector window");
    const ui::RECT& panel = galaxy_.MapRect();
    const int32_t x = LeftOf(*sector);
    const int32_t y = TopOf(*sector);
    // A window taller than the panel may only sit at its top edge: with top 20, bottom 400 and
    // height 420, the limit is max(-20, 20) = 20.
    Galaxy(x >= panel.left && y >= panel.top && x + sector->Width() <= panel.right &&
               y <= std::max(static_cast<int32_t>(panel.bottom) - sector->Height(), static_cast<int32_t>(panel.top)),
           "title drag respects panel limits");

    const ui::QorListItemList& markers = sector->IndicatorItems();
    for (const ui::QorListItem* marker : markers.AllItems()) {
      if (!IsSystemMarker(*marker)) continue;
      Galaxy(HasGeometricDetail(marker->NormalBitmap()), "sector marker has geometric detail");
      Galaxy(HasGeometricDetail(marker->SelectedBitmap()), "selected sector marker has geometric detail");
    }
    for (const ui::QorListItem* item : markers.AllItems()) {
      const auto* marker = static_cast<const map::SectorIndicatorItem*>(item);
      const int32_t px = marker->rect.left + 1;
      const int32_t py = marker->rect.top + 1;
      // Markers can overlap, so a marker is used only if the hit test at this point returns that
      // same marker. The first one that passes is clicked and the loop ends.
      if (map::FindIndicatorItemAt(markers, px, py) != marker) continue;
      Send(*sector, minwin::WM_LBUTTONDOWN, minwin::MK_LBUTTON, px, py);
      Galaxy(Selected(marker) && !sector->Dragging(), "marker press retains marker selection path");
      Send(*sector, minwin::WM_LBUTTONUP, 0, px, py);
      break;
    }
    // The loop above can finish without clicking anything; this check then fails unless a marker
    // is selected.
    Galaxy(HasSelectedMarker(*sector), "hittable sector marker available");

    minwin::POINT title{10, 5};
    // Injected pointer events take screen coordinates, and the window has moved since it was
    // opened, so the point is converted now.
    minwin::ClientToScreen(sector->Handle(), &title);
    // Advances the counter of the owning UiRegressions. From 1000000 the press is stamped 1001000
    // and the release 1001050.
    input_clock_ += 1000;
    minwin::PostPointerMove(title.x, title.y);
    // Each injected event is pumped separately, so the drag state can be checked between press,
    // motion and release.
    PumpQueuedMessages();
    before = LeftOf(*sector);
    minwin::PostPointerButton(1, true, input_clock_, title.x, title.y);
    PumpQueuedMessages();
    Galaxy(sector->Dragging(), "queued title press starts drag");
    minwin::PostPointerMove(title.x + 30, title.y);
    PumpQueuedMessages();
    minwin::PostPointerButton(1, false, input_clock_ + kPressToRelease, title.x + 30, title.y);
    PumpQueuedMessages();
    Galaxy(!sector->Dragging() && LeftOf(*sector) > before, "queued held-button motion moves sector window");

    // The command switches columns: a window dragged out of both goes to the left, and a second
    // command sends it right, which frees the left column for the window opened below.
    Send(*sector, minwin::WM_COMMAND, map::kSectorColumnCommand, 0, 0);
    Galaxy(LeftOf(*sector) == galaxy_.DialogColumnX(0), "side button returns dragged sector to left slot");
    Send(*sector, minwin::WM_COMMAND, map::kSectorColumnCommand, 0, 0);
    Galaxy(LeftOf(*sector) == galaxy_.DialogColumnX(1), "side button moves sector to wide right slot");

    const map::SectorItem* other = nullptr;
    for (const auto& [id, item] : items) {
      // Sectors are told apart by the low 24 bits alone: 0x01000005 and 0x02000005 count as the
      // same one.
      if ((item->key.Value() & 0xFFFFFF) != (first_key.Value() & 0xFFFFFF)) {
        other = item.get();
        break;
      }
    }
    Galaxy(other != nullptr, "second sector available for slot check");
    map::SectorWindow* second = OpenSectorWindow(galaxy_, other->key);
    Galaxy(second != nullptr && LeftOf(*second) == galaxy_.DialogColumnX(0), "new sector uses free wide left slot");
  }

  app::QorvessanApplication& application_;
  map::GalaxyWindow& galaxy_;
  uint32_t& input_clock_;
  const ui::DibBitmap* initial_ = nullptr;
  // The first sector window's child id once it is open (0 before).
  int32_t first_sector_id_ = 0;
};

}  // namespace

void UiRegressions::Run(app::QorvessanApplication& application) {
  CampaignScope scope(application.GetCampaign());
  auto* galaxy = dynamic_cast<map::GalaxyWindow*>(application.GalaxyScreen());
  // Must come first, because the checks after it read through the pointer, which is null when the
  // screen is not a galaxy window.
  Galaxy(galaxy != nullptr && galaxy->Handle() != 0 && galaxy->Created(), "created strategic window");
  Quillit(galaxy->AdvisorStage() != nullptr && galaxy->SecondStage() != nullptr, "gameplay quillit stages created");
  // The delta test reads its frames from this module, so it must be loaded and belong to the side
  // now being played.
  Quillit(ui::QorApp::ResourceModuleIfRunning(kSpriteSlot) != nullptr && app::LoadedSpriteSide() == galaxy->Side(),
          "current faction sprite module loaded");
  RunQuillitDeltaRegression();
  GalaxyResize(application, *galaxy, input_clock_ms_).Run();
}

}  // namespace qor::smoke
