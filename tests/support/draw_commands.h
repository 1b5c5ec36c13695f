// Picks the battle screen's draw commands of one kind out of a canvas, in recording order.
#pragma once

#include <variant>
#include <vector>

#include "battle_ui/canvas.h"

namespace qor::test {

template <typename T>
std::vector<const T*> CommandsOf(const battle_ui::Canvas& canvas) {
  std::vector<const T*> out;
  for (const battle_ui::DrawCommand& command : canvas.Commands()) {
    if (const T* c = std::get_if<T>(&command)) out.push_back(c);
  }
  return out;
}

}  // namespace qor::test
