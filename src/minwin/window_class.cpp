// Window classes: registration, lookup by name or atom, and the registration of the built-in tooltip class.
#include "minwin/window_class.h"

#include <algorithm>
#include <cstring>

#include "minwin/ascii_case.h"
#include "minwin/window_manager.h"

namespace qor::minwin {
namespace {

// Stores window classes, finds them by name or atom, and copies their values out for the Win32
// calls. Register puts each new record at the head of the linked list that Find walks, while the
// vector owns the records. The entry points work on the registry inside the current window manager
// and report failure when there is none. GetClassInfoA has the tooltip class registered before it
// searches.
constexpr size_t kNameCapacity = sizeof(WindowClass{}.name);

// A pointer value up to 0xFFFF carries an atom in place of a name.
bool IsAtomArgument(const char* name_or_atom) { return reinterpret_cast<uintptr_t>(name_or_atom) <= 0xFFFF; }

bool SameNameIgnoringCase(const char* a, const char* b) { return EqualIgnoringAsciiCase(a, b); }

// The name as stored: cut to the record's capacity, NUL-terminated.
void StoreName(char (&out)[kNameCapacity], const char* name) {
  // Leaves one byte for the NUL: of a name of 100 characters, 79 are kept.
  const size_t length = std::min(std::strlen(name), kNameCapacity - 1);
  std::memcpy(out, name, length);
  out[length] = '\0';
}

}  // namespace

ATOM WindowClassRegistry::Register(const WNDCLASSA* window_class) {
  if (window_class == nullptr || IsAtomArgument(window_class->lpszClassName)) return 0;
  char name[kNameCapacity];
  StoreName(name, window_class->lpszClassName);
  // The search uses the name as cut, so two long names that agree in their first 79 characters
  // count as duplicates.
  if (Find(name) != nullptr || next_atom_ == 0) return 0;
  auto record = std::make_unique<WindowClass>();
  std::memcpy(record->name, name, sizeof name);
  record->atom = next_atom_++;
  record->style = window_class->style;
  record->window_proc = window_class->lpfnWndProc;
  record->class_extra = window_class->cbClsExtra;
  record->window_extra = window_class->cbWndExtra;
  record->instance = window_class->hInstance;
  record->cursor = window_class->hCursor;
  record->background = window_class->hbrBackground;
  record->next = head_;
  head_ = record.get();
  // Moving the unique_ptr does not move the record, so head_ and the pointers held by windows stay
  // good when the vector grows.
  classes_.push_back(std::move(record));
  return head_->atom;
}

WindowClass* WindowClassRegistry::Find(const char* name_or_atom) const {
  // A null pointer also lands here, as atom 0, which Register never gives out.
  if (IsAtomArgument(name_or_atom)) {
    const auto atom = static_cast<ATOM>(reinterpret_cast<uintptr_t>(name_or_atom) & 0xFFFF);
    for (WindowClass* c = head_; c != nullptr; c = c->next) {
      if (c->atom == atom) return c;
    }
    return nullptr;
  }
  for (WindowClass* c = head_; c != nullptr; c = c->next) {
    if (SameNameIgnoringCase(c->name, name_or_atom)) return c;
  }
  return nullptr;
}

void WindowClassRegistry::EnsureBuiltInClasses() {
  if (built_in_done_) return;
  built_in_done_ = true;
  if (Find(kTooltipClassName) == nullptr) {
    WNDCLASSA tooltip{};
    tooltip.style = CS_DBLCLKS;
    tooltip.lpfnWndProc = &TooltipWindowProc;
    tooltip.lpszClassName = kTooltipClassName;
    Register(&tooltip);
  }
  // Also marks a class of this name that was registered earlier, which keeps its own procedure and
  // values.
  if (WindowClass* c = Find(kTooltipClassName)) c->built_in = true;
}

WindowClassRegistry* CurrentWindowClasses() {
  WindowManager* manager = CurrentWindowManager();
  return manager != nullptr ? &manager->classes : nullptr;
}

ATOM RegisterClassA(const WNDCLASSA* window_class) {
  WindowClassRegistry* classes = CurrentWindowClasses();
  return classes != nullptr ? classes->Register(window_class) : 0;
}

BOOL GetClassInfoA(HINSTANCE, const char* class_name, WNDCLASSA* out) {
  WindowClassRegistry* classes = CurrentWindowClasses();
  if (classes == nullptr) return FALSE;
  classes->EnsureBuiltInClasses();
  const WindowClass* found = classes->Find(class_name);
  if (found == nullptr || out == nullptr) return FALSE;
  *out = WNDCLASSA{};
  out->style = found->style;
  out->lpfnWndProc = found->window_proc;
  out->cbClsExtra = found->class_extra;
  out->cbWndExtra = found->window_extra;
  out->hInstance = found->instance;
  out->hCursor = found->cursor;
  out->hbrBackground = found->background;
  // Points into the registry's record, not at a copy, so it must not be freed or written to by the
  // caller.
  out->lpszClassName = found->name;
  return TRUE;
}

INT GetClassNameA(HWND hwnd, char* buffer, INT size) {
  const Window* window = LookupWindow(hwnd);
  if (window == nullptr || buffer == nullptr || size <= 0 || window->window_class == nullptr) return 0;
  // The size is known to be at least 1 here, so the subtraction cannot go negative. Size 5 takes 4
  // characters and the NUL.
  const size_t length = std::min(std::strlen(window->window_class->name), static_cast<size_t>(size - 1));
  std::memcpy(buffer, window->window_class->name, length);
  buffer[length] = '\0';
  return static_cast<INT>(length);
}

}  // namespace qor::minwin
