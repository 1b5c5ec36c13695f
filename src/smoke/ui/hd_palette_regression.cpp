/*
 * Checks that a picture's high-resolution detail is drawn with the picture's own colour table. A
 * picture of two white pixels gets detail whose first pixel is red, is drawn with the screen scale
 * at 4, and both the logical and the scaled surface are read back through the system palette. The
 * group's entry first installs a text engine and loads the template picture, which it shares
 * through the run until the run ends.
 */
#include "smoke/ui/hd_palette_regression.h"

#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "minwin/bitmap_blit.h"
#include "minwin/palette.h"
#include "minwin/screen_surface.h"
#include "minwin/window_paint.h"
#include "smoke/review/native_hd_review.h"
#include "smoke/ui/screen_pixels.h"
#include "smoke/ui/smoke_check.h"
#include "ui/toolkit/dib_bitmap.h"
#include "ui/toolkit/installation_folders.h"
#include "ui/toolkit/qor_app.h"
#include "ui/toolkit/text_template_engine.h"
#include "ui/toolkit/toolkit_state.h"

namespace qor::smoke {

namespace {

constexpr std::string_view kPalettePrefix = "Native UI smoke: HD palette regression: ";
constexpr const char* kNoTemplate = "Native UI smoke: fleet-row visibility regression";
constexpr int32_t kTextSlot = 2;
constexpr int32_t kArtSlot = 7;
constexpr uint16_t kTextEnd = 3001;
constexpr uint16_t kTextEscape = 3000;
constexpr int32_t kDetailScale = 4;
constexpr int32_t kDrawAt = 10;
constexpr uint8_t kWhiteIndex = 1;
constexpr uint8_t kRedIndex = 2;
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kRed = 0xFF0000;

void RequirePalette(bool condition, std::string_view label) { RequireCheck(condition, kPalettePrefix, label); }

// Entries 1 and 2 of the picture's colour table, white and red, and both pixels at white.
void PaintTestPicture(ui::DibBitmap& picture) {
  // The colour table lies in the bitmap's own packed header, right behind the info header.
  auto* table = reinterpret_cast<uint8_t*>(const_cast<minwin::BITMAPINFOHEADER*>(picture.Header())) +
                picture.HeaderSize();
  // Table entries are stored blue, green, red, reserved, so these bytes read back as 0xFFFFFF and
  // 0xFF0000. Entry 1 starts at byte 4 and entry 2 at byte 8, which is why the caller asks for at
  // least three colours first.
  const uint8_t white[4] = {0xFF, 0xFF, 0xFF, 0x00};
  const uint8_t red[4] = {0x00, 0x00, 0xFF, 0x00};
  std::memcpy(table + 4 * kWhiteIndex, white, 4);
  std::memcpy(table + 4 * kRedIndex, red, 4);
  uint8_t* row = picture.Pixels() + static_cast<size_t>(picture.StorageRow(0)) * picture.RowStride();
  row[0] = kWhiteIndex;
  row[1] = kWhiteIndex;
}

}  // namespace

// A picture of 2 x 1 at scale 4 has 8 x 4 detail pixels, so 2 * 4 * 4 = 32 bytes; only the first
// one is red.
std::vector<uint8_t> StandardPaletteDetail() {
  std::vector<uint8_t> detail(static_cast<size_t>(2 * kDetailScale * kDetailScale), kWhiteIndex);
  detail[0] = kRedIndex;
  return detail;
}

void RunHdPaletteRegression(const ui::DibBitmap& model, std::vector<uint8_t> detail) {
  const std::unique_ptr<ui::DibBitmap> picture = ui::DibBitmap::ConstructBlankLike(2, 1, &model);
  RequirePalette(picture->IsLoaded() && picture->ColourCount() >= 3, "indexed bitmap created");
  PaintTestPicture(*picture);
  RequirePalette(picture->SetHighResPixels(kDetailScale, std::move(detail), 0), "detail assigned");

  const int32_t saved_scale = minwin::mwgdi::GetScreenScale();
  minwin::mwgdi::SetScreenScale(kDetailScale);
  const minwin::HDC dc = minwin::GetDC(0);
  RequirePalette(dc != 0, "screen DC created");
  const minwin::UINT saved_use = minwin::SetSystemPaletteUse(dc, minwin::SYSPAL_STATIC);
  RequirePalette(ui::DibBitmap::DrawToDc(picture.get(), dc, ui::kDrawThroughMemoryDc, minwin::SRCCOPY, kDrawAt,
                                         kDrawAt, 0, 0, 2, 1) != 0,
                 "indexed detail drawn");
  // The surfaces hold palette indices, not colours, so the checks compare through the palette as
  // it stands after drawing; the mask drops the top byte.
  uint32_t palette[256] = {};
  minwin::mwgdi::GetSystemPalette(palette, nullptr);
  const auto colour = [&palette](uint8_t index) { return palette[index] & 0xFFFFFF; };
  // The logical surface must show the base pixel, white, and not the detail's red.
  RequirePalette(colour(SurfaceIndex(minwin::mwgdi::GetScreenSurface(), kDrawAt, kDrawAt)) == kWhite,
                 "logical pixel uses source palette");
  // The scale is already 4; the call is repeated for the surface it returns.
  const minwin::mwgdi::Surface scaled = minwin::mwgdi::SetScreenScale(kDetailScale);
  // Logical 10 is device 40: (40, 40) takes the first detail byte, red, and (41, 40) the second,
  // white.
  const int32_t device = kDrawAt * kDetailScale;
  RequirePalette(colour(SurfaceIndex(scaled, device, device)) == kRed, "detail pixel uses source palette");
  RequirePalette(colour(SurfaceIndex(scaled, device + 1, device)) == kWhite, "adjacent detail pixel remains white");
  minwin::SetSystemPaletteUse(dc, saved_use);
  minwin::ReleaseDC(0, dc);
  minwin::mwgdi::SetScreenScale(saved_scale);
}

void RunHdPaletteGroup(UiSmokeRun& run) {
  const std::optional<std::string> location = ui::ReadDllLocation();
  const char* folder = location ? location->c_str() : nullptr;
  const minwin::HMODULE texts = ui::OpenResourceModule(folder, "orbword.dll", kTextSlot);
  // The earlier engine is parked in a shared holder, since a callback owning a unique_ptr could
  // not be copied, and moves back at the run's end.
  auto previous = std::make_shared<std::unique_ptr<ui::TextTemplateEngine>>(std::move(ui::Toolkit().text_templates));
  ui::Toolkit().text_templates = std::make_unique<ui::TextTemplateEngine>(kTextEnd, kTextEscape, texts);
  run.KeepUntilEnd([previous] { ui::Toolkit().text_templates = std::move(*previous); });

  const minwin::HMODULE art = ui::OpenResourceModule(folder, "orbview.dll", kArtSlot);
  std::shared_ptr<ui::DibBitmap> model =
      ui::DibBitmap::ConstructFromResourceId(art, kStrategyTemplateBitmap, ui::kBitmapFromResource);
  if (!model->IsLoaded()) throw std::runtime_error(kNoTemplate);
  // RunFleetRowVisibility takes its template from the run and fails when there is none, so the
  // picture stays set until the end.
  run.SetStrategyTemplate(model);
  run.KeepUntilEnd([&run] { run.SetStrategyTemplate(nullptr); });

  RunNativeHdReview(location, *model);
  RunHdPaletteRegression(*model, StandardPaletteDetail());
}

}  // namespace qor::smoke
