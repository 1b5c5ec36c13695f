// Group 19 of the interface self-test: the report dialog takes a report's notice, texts and participant
// rows; an assault report whose target is gone composes nothing stale; the story message about the hero's
// training picks its portrait from his story flag; and an assault result's title and body reach the
// dialog's picture in both sides' skins, each rendered on a temporary galaxy screen. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

namespace qor {
class UiNotice;
}

namespace qor::app {
class QorvessanApplication;
}

namespace qor::ui {
class DibBitmap;
}

namespace qor::smoke {

class UiSmokeRun;

inline constexpr int32_t kReportRenderingGroup = 19;

// The report dialog's background bitmap: its size and its palette indices, rows from the top.
struct ReportRender {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> pixels;
};

// A report dialog for the notice, never created, listing the characters' page (156) of the first side
// button: it must hold the notice, show its title and body and list 3 rows. Fails with the whole text
// "Native UI smoke: battle UI regression".
void CheckReportWindow(app::QorvessanApplication& application, const ui::DibBitmap* model, UiNotice& notice);

// The notice in the report dialog of a temporary galaxy screen of the side. The galaxy window global, the
// accelerator table, the display-ready word, the libraries of slots 7 and 9 and the sprite library's side
// are as before when it returns or throws. Throws "Native UI smoke: report host window creation failed"
// when its host window cannot be made, else the battle UI text when the dialog or a background of at
// least 26 x 226 cannot.
ReportRender RenderReportInSkin(app::QorvessanApplication& application, UiNotice& notice, int32_t side);

// The group; the hero's story flag word is written back when it ends, also on failure.
void RunReportRendering(UiSmokeRun& run);

}  // namespace qor::smoke
