/*
 * Copies a window's placement into a plain record and moves that record to and from a save stream,
 * with the same word order in both directions.
 */
#include "ui/toolkit/child_window_state.h"

#include "ui/toolkit/qor_game_window.h"

namespace qor::ui {

ChildWindowState ChildWindowState::ConstructFromWindow(const QorGameWindow* window) {
  ChildWindowState state;
  if (window == nullptr) return state;
  // For example, id 0x45 is stored as 5.
  state.id = window->Id() & 0x3f;
  state.x = window->X();
  state.y = window->Y();
  state.width = window->Width();
  state.height = window->Height();
  state.shown = window->Shown();
  state.valid = 1;
  return state;
}

void ChildWindowState::Write(io::ostream& out) const {
  // Nothing marks the omission in the stream, so a reader must know that no record follows.
  if (valid == 0) return;
  for (const int32_t word : {id, x, y, width, height, shown}) WriteInt32(out, word);
}

void ChildWindowState::Read(io::istream& in) {
  for (int32_t* word : {&id, &x, &y, &width, &height, &shown}) ReadInt32(in, word);
}

}  // namespace qor::ui
