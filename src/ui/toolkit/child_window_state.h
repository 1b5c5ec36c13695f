// The saved placement of one window over the strategic screen: its kind (the low 6 bits of its id), its
// position and outer size and whether it was shown. A saved game holds one record per open child window,
// each followed by that window's own state.
#pragma once

#include <cstdint>

#include "core/base/save_stream.h"

namespace qor::ui {

class QorGameWindow;

class ChildWindowState {
 public:
  ChildWindowState() = default;
  virtual ~ChildWindowState() = default;

  // A null window gives a record that is not valid.
  static ChildWindowState ConstructFromWindow(const QorGameWindow* window);
  // Six little-endian words: id, x, y, width, height, shown. Nothing for a record that is not valid.
  void Write(io::ostream& out) const;
  // The six words back; valid is left as it was.
  void Read(io::istream& in);

  int32_t id = 0;
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t shown = 0;
  int32_t valid = 0;
};

}  // namespace qor::ui
