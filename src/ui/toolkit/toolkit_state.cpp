/*
 * Keeps the one pointer through which the toolkit reaches its shared state; the state itself
 * belongs to the caller.
 */
#include "ui/toolkit/toolkit_state.h"

#include <cstdio>
#include <cstdlib>

#include "ui/toolkit/popup_menu_window.h"
#include "ui/toolkit/qor_window.h"
#include "ui/toolkit/text_template_engine.h"

namespace qor::ui {

namespace {

ToolkitState* g_installed = nullptr;

}  // namespace

// Defined here, where the types that the header only declares are complete, as the unique_ptr
// members need for deletion.
ToolkitState::ToolkitState() = default;
ToolkitState::~ToolkitState() = default;

ToolkitState* InstallToolkitState(ToolkitState* state) {
  ToolkitState* previous = g_installed;
  g_installed = state;
  return previous;
}

ToolkitState& Toolkit() {
  if (g_installed == nullptr) {
    std::fputs("toolkit: no toolkit state is installed\n", stderr);
    std::abort();
  }
  return *g_installed;
}

ToolkitState* CurrentToolkitState() { return g_installed; }

}  // namespace qor::ui
