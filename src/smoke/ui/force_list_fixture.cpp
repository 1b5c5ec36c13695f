#include "smoke/ui/force_list_fixture.h"

#include "ui/toolkit/qor_app.h"
#include "ui/toolkit/qor_strobe_button.h"

namespace qor::smoke {

namespace {

constexpr int32_t kArtSlot = 7;
constexpr int32_t kTabsSize = 10;

}  // namespace

ForceControls::ForceControls(ui::QorWindow& owner, const ui::DibBitmap* model, const ForceListSpec& spec) {
  const ui::HMODULE art = ui::QorApp::ResourceModuleIfRunning(kArtSlot);
  list_ = std::make_unique<ui::QorDragList>(art, 0, 0, spec.width, spec.height, &owner, model, spec.list_id,
                                            spec.cell_width, spec.cell_height, 0, 1, nullptr);
  tabs_.Reset(std::make_unique<ui::QorTabControl>(art, 0, 0, kTabsSize, kTabsSize, spec.tabs_id, &owner, nullptr));
  // The tab control tells its tabs apart by their handles as well as their ids.
  tabs_->Create(false);
  for (const int32_t id : spec.buttons) {
    auto button = std::make_unique<ui::QorStrobeButton>(art, 0, 0, 1, 1, tabs_.get(), id, 0, 0, nullptr, 0, true);
    button->Create(false);
    if (tabs_->AddTab(button.get(), false, false) != nullptr) {
      button.release();
    } else {
      button->DestroyHandle();
    }
  }
}

ForceControls::~ForceControls() {
  // The buttons' handles go with their tab control's.
  tabs_.Destroy();
  list_.reset();
}

}  // namespace qor::smoke
