// The system finder (SystemFinderWindow): the star systems of the local side's view under five filters
// (all, side 1, side 2, explored neutral, unexplored), a snapshot taken at each tab change, with
// type-ahead; it opens the sector window of the chosen system. Main thread only.
#pragma once

#include <cstdint>

#include "ui/dialogs/finder_window.h"
#include "ui/toolkit/qor_list_item_list.h"

namespace qor::dialogs {

class SystemFinderWindow : public FinderWindow {
 public:
  SystemFinderWindow(ui::HMODULE module, int32_t x, int32_t y, int32_t width, int32_t height,
                     map::GalaxyWindow* galaxy, int32_t window_id);
  ~SystemFinderWindow() override;

  void CreateControls() override;
  // Its list is a snapshot: watched changes do nothing.
  void OnObjectMoved(ObjectKey, GameObj*, ObjectKey, ObjectKey) override {}
  void OnObjectChanged(ObjectKey, GameObj*) override {}

  // Rebuilds the list for a filter tab 1-5; nothing when that filter is shown.
  void Fill(int32_t filter);
  ui::QorListItemList& Items() { return items_; }

 private:
  // Opens the sector window of the selected system, when the side still sees it, and closes.
  void ShowSystem();
  void FillForTab(int32_t tab) override { Fill(tab); }
  void OnGoToButton() override;
  void OnFieldEnter() override;
  void OnRowActivated() override { ShowSystem(); }

  ui::QorListItemList items_{ui::kSortByName};
};

}  // namespace qor::dialogs
