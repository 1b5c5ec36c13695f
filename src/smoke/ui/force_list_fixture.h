// The force list and side buttons that the battle and report groups of the interface self-test give a
// dialog that is never created: a vertical drag list over the dialog's items, made like the strategy
// template, and a tab control of 1 x 1 side buttons. The dialog goes before the controls it lists through,
// on the normal path and while a failed check's error leaves the group. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "smoke/ui/owned_window.h"
#include "ui/toolkit/qor_drag_list.h"
#include "ui/toolkit/qor_tab_control.h"

namespace qor::smoke {

struct ForceListSpec {
  int32_t list_id = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t cell_width = 0;
  int32_t cell_height = 0;
  int32_t tabs_id = 0;
  std::vector<int32_t> buttons;
};

class ForceControls {
 public:
  // The first button is selected; a button the tab control refuses is left out.
  ForceControls(ui::QorWindow& owner, const ui::DibBitmap* model, const ForceListSpec& spec);
  ~ForceControls();
  ForceControls(const ForceControls&) = delete;
  ForceControls& operator=(const ForceControls&) = delete;

  ui::QorDragList* List() const { return list_.get(); }
  ui::QorTabControl* Tabs() const { return tabs_.get(); }

 private:
  std::unique_ptr<ui::QorDragList> list_;
  OwnedWindow<ui::QorTabControl> tabs_;
};

// The dialog listing through its fixture's controls.
template <class Dialog>
class ForceListDialog {
 public:
  ForceListDialog(std::unique_ptr<Dialog> dialog, const ui::DibBitmap* model, const ForceListSpec& spec)
      : controls_(*dialog, model, spec), dialog_(std::move(dialog)) {
    dialog_->UseForceControls(controls_.List(), controls_.Tabs());
  }

  Dialog& operator*() const { return *dialog_; }
  Dialog* operator->() const { return dialog_.get(); }
  const ForceControls& Controls() const { return controls_; }

 private:
  // Declared first, so destroyed after the dialog.
  ForceControls controls_;
  std::unique_ptr<Dialog> dialog_;
};

}  // namespace qor::smoke
