// A row of picture buttons that act as tabs (QorTabControl): exactly one tab is latched at a time, and the
// owner learns the chosen tab from one WM_COMMAND whose wParam is (tab id << 16) | control id. The control
// itself paints only its copy of the parent's background behind the tabs. Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "ui/toolkit/dib_bitmap.h"
#include "ui/toolkit/qor_strobe_button.h"
#include "ui/toolkit/qor_window.h"

namespace qor::ui {

class QorTabControl : public QorWindow {
 public:
  // The background copy is the width x height piece of `background` at (x, y); a null source leaves it
  // empty.
  QorTabControl(HMODULE module, int32_t x, int32_t y, int32_t width, int32_t height, int32_t id, QorWindow* parent,
                const DibBitmap* background);
  ~QorTabControl() override;

  LRESULT WindowProc(uint32_t message, WPARAM wParam, LPARAM lParam) override;

  // Takes the button as a tab (the control owns it from then on) and answers it; null, with nothing
  // changed and the caller still owning it, when the button is already a tab or its id is taken. The first
  // tab is selected whatever `select` says.
  QorStrobeButton* AddTab(QorStrobeButton* button, bool select, bool notify);
  // Latches the tab; with `notify` sends the owner the command at once and answers its result. An unknown
  // id does nothing (0).
  LRESULT SelectTab(int32_t tab_id, bool notify);
  // Each tab's latched face becomes its pressed face again (after the faces were swapped for another side).
  void ResetLatchedImages();
  // The copy becomes the whole of `source` shifted by (x, y); every tab composes over it from its origin.
  void SetBackground(const DibBitmap* source, int32_t x, int32_t y);

  QorStrobeButton* SelectedTab() const { return selected_; }
  QorStrobeButton* Tab(int32_t tab_id);
  DibBitmap* BackgroundCopy() const { return background_.get(); }

 private:
  // The owner's command for a tab.
  WPARAM TabCommand(int32_t tab_id) const;

  QorStrobeButton* selected_ = nullptr;
  std::unique_ptr<DibBitmap> background_;
};

}  // namespace qor::ui
