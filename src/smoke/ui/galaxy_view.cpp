#include "smoke/ui/galaxy_view.h"

#include "ui/map/galaxy_window.h"

namespace qor::smoke {

SavedGalaxyView SavedGalaxyView::Of(const map::GalaxyWindow& galaxy) {
  return SavedGalaxyView{galaxy.ViewCode(), galaxy.MarkedSystems(), galaxy.TitleOverride(), galaxy.LastTitle()};
}

void SavedGalaxyView::WriteBack(map::GalaxyWindow& galaxy) const {
  galaxy.SelectView(map::kNoView, nullptr, 0);
  // The mode selected next takes the pending title as its own.
  galaxy.StoreMapValue(static_cast<int32_t>(active));
  if (view != map::kNoView) galaxy.SelectView(view, &marked, 0);
  galaxy.SetLastTitle(active);
  galaxy.StoreMapValue(static_cast<int32_t>(pending));
  galaxy.SetMarkedSystems(marked);
}

}  // namespace qor::smoke
