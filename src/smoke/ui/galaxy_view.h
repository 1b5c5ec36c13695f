// The galaxy screen's display mode, its pending and active titles and its marked systems as a group of the
// interface self-test found them, and their write-back once the group has switched modes for its checks.
#pragma once

#include <cstdint>
#include <set>

#include "core/base/text_ref.h"

namespace qor::map {
class GalaxyWindow;
}

namespace qor::smoke {

struct SavedGalaxyView {
  int32_t view = 0;
  std::set<uint32_t> marked;
  TextRef pending = 0;
  TextRef active = 0;

  static SavedGalaxyView Of(const map::GalaxyWindow& galaxy);
  // The saved mode selected again with the saved active title taking it, then the pending title and the
  // marked systems as they were.
  void WriteBack(map::GalaxyWindow& galaxy) const;
};

}  // namespace qor::smoke
