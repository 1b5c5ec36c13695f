/*
 * Builds the panel's picture once, in CreateControls, and persists nothing but the window id. The
 * line from PanelText is drawn into a copy of the picture, and that copy becomes the background,
 * so the class needs no Paint of its own. SaveState and ReadSavedId must agree on the record, a
 * single int32, or whatever is read after it in a saved game would be out of step.
 */
#include "ui/dialogs/battle_in_progress_window.h"

#include <memory>
#include <string>
#include <utility>

#include "app/text_library_version.h"
#include "core/base/save_stream.h"
#include "minwin/device_context.h"
#include "minwin/gdi_object.h"
#include "minwin/palette.h"
#include "minwin/text_draw.h"
#include "minwin/window_paint.h"
#include "ui/map/galaxy_window.h"
#include "ui/toolkit/qor_app.h"
#include "ui/toolkit/resource_slots.h"
#include "ui/toolkit/startup_asset_store.h"
#include "ui/toolkit/text_ref_loader.h"
#include "ui/toolkit/toolkit_state.h"

namespace qor::dialogs {

namespace {

// Child, clip siblings, clip children; not yet visible.
constexpr uint16_t kPicture = 10769;
constexpr TextRef kPanelTextRef = 0x21A00;
constexpr int32_t kFont = 11;
constexpr uint32_t kSideOneColour = 0x000000FF;
constexpr uint32_t kSideTwoColour = 0x0000FF00;
constexpr int32_t kBackgroundId = 1;

}  // namespace

BattleInProgressWindow::BattleInProgressWindow(ui::HMODULE module, map::GalaxyWindow* galaxy, int32_t id)
    : QorGameWindow(module, 0, 0, kWidth, kHeight, galaxy, 0, ui::kStrategyScreenSlot, 0, id,
                    minwin::WS_CHILD | minwin::WS_CLIPSIBLINGS | minwin::WS_CLIPCHILDREN, ui::kDialogModal, 0, 0),
      galaxy_(galaxy) {}

BattleInProgressWindow::~BattleInProgressWindow() = default;

void BattleInProgressWindow::SaveState(io::ostream& out) { WriteInt32(out, Id()); }

// The id is set even when the read fails, so the result alone tells a short record; LoadState then
// leaves the window's id as it was.
bool BattleInProgressWindow::ReadSavedId(io::istream& in, int32_t* id) {
  int32_t saved = 0;
  ReadInt32(in, saved);
  *id = kBattleInProgressId;
  return static_cast<bool>(in);
}

bool BattleInProgressWindow::LoadState(io::istream& in) {
  int32_t id = 0;
  if (!ReadSavedId(in, &id)) return false;
  SetId(id);
  return true;
}

std::string BattleInProgressWindow::PanelText() {
  if (app::UsesBuiltInTexts() != 0) return ui::StartupText(ui::StartupAssetId::kBattleInProgressText);
  return LoadTextRef(kPanelTextRef);
}

void BattleInProgressWindow::CreateControls() {
  const auto picture = ui::DibBitmap::ConstructFromResourceId(ui::StrategyScreenLibrary(), kPicture,
                                                              ui::kBitmapFromResource | ui::kBitmapCallerFlag);
  if (picture != nullptr && picture->IsLoaded()) {
    // The window's DC serves as the model for the memory DC and goes back at once.
    const ui::HDC window_dc = minwin::GetDC(Handle());
    const ui::HDC dc = minwin::CreateCompatibleDC(window_dc);
    minwin::ReleaseDC(Handle(), window_dc);
    auto background = ui::DibBitmap::ConstructDibSectionLike(picture->Width(), picture->AbsHeight(), picture.get(), dc);
    if (background != nullptr && background->IsLoaded()) {
      ui::DibBitmap::CopyTo(picture.get(), background.get(), 0, 0, 0, 0, 0, 0);
      const std::string text = PanelText();
      ui::TextLabel label(text.c_str(), 0, 14, kWidth, 0, minwin::DT_CENTER, ui::kLabelFixedWidth);
      label.SetFont(kFont);
      // Without a galaxy window the text takes side two's colour.
      label.SetColour(galaxy_ != nullptr && galaxy_->Side() == 1 ? kSideOneColour : kSideTwoColour, 0);
      const minwin::HGDIOBJ previous = minwin::SelectObject(dc, background->DibSectionHandle());
      const minwin::HPALETTE previous_palette = minwin::SelectPalette(dc, ui::Toolkit().game_palette, 0);
      label.Draw(dc);
      // The previous palette and bitmap go back before the background is handed over and the DC
      // deleted, because GDI lets a bitmap be selected into one DC at a time.
      minwin::SelectPalette(dc, previous_palette, 0);
      minwin::SelectObject(dc, previous);
      ShowBackgroundBitmap(std::move(background), kBackgroundId);
    }
    minwin::DeleteDC(dc);
  }
  // Without a galaxy window the panel stays at (0, 0), where the constructor put it.
  if (galaxy_ != nullptr) {
    const ui::RECT& area = galaxy_->MapRect();
    CenterIn(area.left, area.top, area.right, area.bottom);
  }
}

}  // namespace qor::dialogs
