// The registry of window classes: RegisterClassA, GetClassInfoA and GetClassNameA, the lookup by name or
// atom that window creation uses, and the platform's own tooltip class. UI thread only.
#pragma once

#include <memory>
#include <vector>

#include "minwin/window.h"

namespace qor::minwin {

// Class styles the platform itself looks at.
inline constexpr UINT CS_DBLCLKS = 0x0008;

// The built-in common-control class that the game's windows create tooltips of.
inline constexpr char kTooltipClassName[] = "tooltips_class32";

// The tooltip control's window procedure, the one every window of the built-in class gets.
LRESULT TooltipWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// The classes of one window manager, newest first. Classes are never unregistered, so a window's class
// pointer stays valid for the manager's life.
class WindowClassRegistry {
 public:
  static constexpr ATOM kFirstAtom = 0xC000;

  // Answers the new class's atom; 0 for a null class, a name given as an atom, a name already registered
  // (ASCII case ignored) or when the atoms run out.
  ATOM Register(const WNDCLASSA* window_class);
  // A value above 0xFFFF is a name, matched with ASCII case ignored; a smaller one is an atom.
  WindowClass* Find(const char* name_or_atom) const;
  // Registers the tooltip class on the first call unless a class of its name exists, and marks the class
  // of that name built-in.
  void EnsureBuiltInClasses();

 private:
  std::vector<std::unique_ptr<WindowClass>> classes_;
  WindowClass* head_ = nullptr;
  // Every registration takes the next one, the built-in class's included; 0 once they have run out.
  ATOM next_atom_ = kFirstAtom;
  bool built_in_done_ = false;
};

// The class registry of the installed window manager, or null.
WindowClassRegistry* CurrentWindowClasses();

// Win32 entry points.
ATOM RegisterClassA(const WNDCLASSA* window_class);
// The instance is not looked at. Fills the class's values; icon and menu name 0, the name pointing at
// the stored name. 1 when found.
BOOL GetClassInfoA(HINSTANCE instance, const char* class_name, WNDCLASSA* out);
// Copies at most size - 1 characters of the class name and a NUL; answers the length copied, 0 for an
// invalid handle or a size below 1.
INT GetClassNameA(HWND hwnd, char* buffer, INT size);

}  // namespace qor::minwin
