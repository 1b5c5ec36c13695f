/*
 * Keeps the services that windows share through the application: fonts, resource libraries, the
 * palette and the timer period. The constructor starts the timer period and registers the object
 * in the toolkit state; the destructor undoes both. Font and library lookups begin at that
 * registered application and give null or 0 without one. Both live in the AppResources object,
 * which the application points to but does not delete.
 */
#include "ui/toolkit/qor_app.h"

#include <algorithm>
#include <cstring>

#include "minwin/direct_draw.h"
#include "minwin/font_face.h"
#include "minwin/gdi_object.h"
#include "minwin/input_state.h"
#include "minwin/module_cache.h"
#include "minwin/palette.h"
#include "minwin/process_services.h"
#include "minwin/win32_messages.h"
#include "minwin/window.h"
#include "minwin/window_class.h"
#include "minwin/window_paint.h"
#include "ui/toolkit/toolkit_state.h"

namespace qor::ui {

namespace {

struct FontSpec {
  int32_t height;
  int32_t weight;
};

// Indexed by font slot: slot 13 is 12 high with weight 900. Slots 0 and 4 have equal values but
// still become separate fonts. A positive height asks GDI for the height of the character cell.
constexpr FontSpec kFontSpecs[AppFontTable::kSlots] = {
    {16, 400}, {16, 700}, {14, 700}, {8, 400},  {16, 400}, {16, 700}, {18, 400}, {18, 700},
    {12, 400}, {12, 400}, {14, 400}, {24, 400}, {30, 400}, {12, 900}, {10, 400},
};

constexpr uint8_t kProofQuality = 2;
constexpr int32_t kClassNameBuffer = 255;

// Folds only the letters A to Z. The loop stops at the shorter string, and the last comparison
// then rejects a mere prefix such as "edit" against "edit2".
bool EqualsIgnoringCase(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b) {
    const char ca = (*a >= 'A' && *a <= 'Z') ? static_cast<char>(*a - 'A' + 'a') : *a;
    const char cb = (*b >= 'A' && *b <= 'Z') ? static_cast<char>(*b - 'A' + 'a') : *b;
    if (ca != cb) return false;
  }
  return *a == *b;
}

}  // namespace

// ---- ResourceDll ----

ResourceDll::ResourceDll(const std::string& path) : module_(minwin::LoadLibraryA(path.c_str())) {}

ResourceDll::~ResourceDll() {
  if (module_ != nullptr) minwin::FreeLibrary(module_);
}

// ---- AppFontTable ----

AppFontTable::AppFontTable(const char* face) {
  // Copies at most 103 characters; the array starts zeroed, so the last byte stays as the
  // terminator.
  if (face != nullptr) std::strncpy(face_name, face, sizeof face_name - 1);
}

AppFontTable::~AppFontTable() { Clear(); }

void AppFontTable::Clear() {
  for (int32_t slot = 0; slot < kSlots; ++slot) {
    if (fonts[slot] != 0) minwin::DeleteObject(fonts[slot]);
    fonts[slot] = 0;
    // Resetting the flag makes GetFont create the font anew at the next request. Handles given out
    // earlier are dead from here on.
    made[slot] = false;
  }
}

// ---- QorApp ----

QorApp::QorApp(HMODULE module, const char* class_name, uint32_t style, int32_t x, int32_t y, int32_t width,
               int32_t height, const char* title, HBRUSH background, HICON icon, HCURSOR cursor, HMENU menu,
               uint32_t window_flags, AppResources* resources)
    : QorWindow(module, class_name, style, x, y, width, height, nullptr, title, background, icon, cursor, menu,
                window_flags),
      resources_(resources),
      application_name_(class_name != nullptr ? class_name : "") {
  BeginTimerResolution(10);
  Toolkit().application = this;
}

QorApp::~QorApp() {
  ToolkitState& state = Toolkit();
  if (state.game_palette != 0) {
    minwin::DeleteObject(state.game_palette);
    state.game_palette = 0;
  }
  // A later application object may have registered itself since; its entry must stay.
  if (state.application == this) state.application = nullptr;
  EndTimerResolution();
}

int32_t QorApp::PreTranslateMessage(minwin::MSG* message) {
  if (message == nullptr || message->message != minwin::WM_KEYDOWN || message->wParam != minwin::VK_RETURN) return 1;
  char class_name[kClassNameBuffer] = {};
  minwin::GetClassNameA(message->hwnd, class_name, kClassNameBuffer);
  if (!EqualsIgnoringCase(class_name, "edit")) return 1;
  const HWND edit = message->hwnd;
  const HWND parent = minwin::GetParent(edit);
  QorWindow* edit_object = nullptr;
  // When the parent is not a toolkit window, or does not know the field, the object stays null and
  // the message carries id 0.
  if (QorWindow* parent_object = QorWindow::FromHandle(parent); parent_object != nullptr) {
    edit_object = parent_object->Children().FindByHandle(edit);
  }
  // Rewritten in place and still dispatched, now to the parent, so the edit control no longer gets
  // this key press. The parent finds the field's id in wParam and its object in lParam.
  message->message = kEditEnterMessage;
  message->hwnd = parent;
  message->lParam = reinterpret_cast<LPARAM>(edit_object);
  // Going through uint32_t prevents sign extension: id -1 arrives as 0xFFFFFFFF even where WPARAM
  // has 64 bits.
  message->wParam = edit_object != nullptr ? static_cast<WPARAM>(static_cast<uint32_t>(edit_object->Id())) : 0;
  return 1;
}

QorApp* QorApp::Current() {
  const ToolkitState* state = CurrentToolkitState();
  return state != nullptr ? state->application : nullptr;
}

int32_t QorApp::DefaultFontSlot() {
  const QorApp* app = Current();
  return app != nullptr ? app->default_font_slot_ : 0;
}

HFONT QorApp::GetFont(int32_t slot) {
  QorApp* app = Current();
  if (app == nullptr || app->resources_ == nullptr || slot < 0 || slot >= AppFontTable::kSlots) return 0;
  AppFontTable& table = app->resources_->fonts;
  // The flag, not the handle, tells whether creation was tried, so a failed font keeps answering 0
  // until the table is cleared.
  if (table.made[slot]) return table.fonts[slot];
  minwin::LOGFONTA font{};
  font.lfHeight = kFontSpecs[slot].height;
  font.lfWeight = kFontSpecs[slot].weight;
  font.lfQuality = kProofQuality;
  // The face name field holds 32 characters; the zeroed structure supplies the terminator after
  // 31.
  std::strncpy(font.lfFaceName, table.face_name, 31);
  table.fonts[slot] = minwin::CreateFontIndirectA(&font);
  table.made[slot] = true;
  return table.fonts[slot];
}

HMODULE QorApp::GetResourceModule(int32_t slot) { return FindResourceModule(slot); }

HMODULE QorApp::ResourceModuleIfRunning(int32_t slot) {
  return Current() == nullptr ? nullptr : FindResourceModule(slot);
}

HMODULE QorApp::LoadResourceModule(const char* folder, const char* file_name, int32_t slot) {
  return OpenResourceModule(folder, file_name, slot);
}

void QorApp::LoadResourceModuleIfRunning(const char* folder, const char* file_name, int32_t slot) {
  if (Current() != nullptr) OpenResourceModule(folder, file_name, slot);
}

void QorApp::UnloadResourceModule(int32_t slot) {
  IdMap* map = GetResourceDllMap();
  if (map == nullptr) return;
  // Remove only takes the entry out of the map; deleting it runs the destructor that frees the
  // library.
  delete map->Remove(static_cast<uint32_t>(slot));
}

void QorApp::UnloadResourceModuleIfRunning(int32_t slot) {
  if (Current() != nullptr) UnloadResourceModule(slot);
}

int32_t QorApp::RealizePalette() {
  const HDC dc = minwin::GetDC(Handle());
  minwin::SelectPalette(dc, Toolkit().game_palette, 0);
  const int32_t count = static_cast<int32_t>(minwin::RealizePalette(dc));
  minwin::ReleaseDC(Handle(), dc);
  return count;
}

// ---- Resource libraries ----

IdMap* GetResourceDllMap() {
  QorApp* app = QorApp::Current();
  if (app == nullptr || app->Resources() == nullptr) return nullptr;
  return &app->Resources()->libraries;
}

HMODULE FindResourceModule(int32_t slot) {
  IdMap* map = GetResourceDllMap();
  if (map == nullptr) return nullptr;
  const auto* library = map->FindAs<ResourceDll>(static_cast<uint32_t>(slot));
  return library != nullptr ? library->Module() : nullptr;
}

int32_t FindResourceSlot(HMODULE module) {
  IdMap* map = GetResourceDllMap();
  if (map == nullptr) return 0;
  for (const auto& [id, node] : map->GetItems()) {
    if (static_cast<const ResourceDll*>(node.get())->Module() == module) return static_cast<int32_t>(id);
  }
  // 0 can mean none because OpenResourceModule puts nothing into slot 0.
  return 0;
}

HMODULE OpenResourceModule(const char* folder, const char* file_name, int32_t slot) {
  IdMap* map = GetResourceDllMap();
  if (map == nullptr || file_name == nullptr) return nullptr;
  // The slot decides, not the file name: asking for another file in a slot already taken gives the
  // library held there.
  if (const auto* held = map->FindAs<ResourceDll>(static_cast<uint32_t>(slot)); held != nullptr) {
    return held->Module();
  }
  auto* library = new ResourceDll(file_name);
  if (library->Module() == nullptr && folder != nullptr) {
    delete library;
    library = new ResourceDll(std::string(folder) + "\\" + file_name);
  }
  // The id is the map key, so it has to be set before the insert. A library that failed to load
  // under both names is inserted too, and later calls for its slot then answer null without trying
  // again until the slot is unloaded.
  library->SetId(slot);
  if (slot == 0 || map->Insert(library) == 0) {
    delete library;
    return nullptr;
  }
  return library->Module();
}

// ---- Timer period ----

bool BeginTimerResolution(uint32_t milliseconds) {
  ToolkitState& state = Toolkit();
  if (state.timer_period_active) return false;
  minwin::TIMECAPS caps{};
  if (minwin::timeGetDevCaps(&caps, sizeof caps) != 0) return false;
  // Clamped to the range the device supports. A request above the maximum is lowered and used, but
  // one below the minimum is refused: 5 with a minimum of 10 gives 10, and the function answers
  // false without starting a period.
  const uint32_t resolution = std::min(std::max(milliseconds, caps.wPeriodMin), caps.wPeriodMax);
  state.timer_resolution = resolution;
  if (milliseconds < resolution) return false;
  minwin::timeBeginPeriod(resolution);
  state.timer_period_active = true;
  return true;
}

bool EndTimerResolution() {
  ToolkitState& state = Toolkit();
  if (!state.timer_period_active) return false;
  // Windows expects the same value that began the period, which is why the clamped one is stored.
  minwin::timeEndPeriod(state.timer_resolution);
  state.timer_period_active = false;
  return true;
}

}  // namespace qor::ui
