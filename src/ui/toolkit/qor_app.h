// The application window base (QorApp): the one top-level window of the program and the hub through which
// every window finds the resource libraries of the classic release by slot, the fifteen interface fonts,
// the default font slot and the timer period, with the message loop's pre-translation that turns Enter in
// an edit field into a message for the field's owner. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/base/base_node.h"
#include "core/base/id_map.h"
#include "ui/toolkit/qor_window.h"
#include "ui/toolkit/resource_slots.h"

namespace qor::ui {

// One loaded resource library; its id is its slot.
class ResourceDll : public IdNode {
 public:
  // LoadLibraryA on the path; the module stays null when that fails.
  explicit ResourceDll(const std::string& path);
  ~ResourceDll() override;
  ResourceDll(const ResourceDll&) = delete;
  ResourceDll& operator=(const ResourceDll&) = delete;
  HMODULE Module() const { return module_; }

 private:
  HMODULE module_ = nullptr;
};

// Fifteen fonts of one face, each created on first use and owned here.
struct AppFontTable {
  static constexpr int32_t kSlots = 15;
  explicit AppFontTable(const char* face_name);
  ~AppFontTable();
  AppFontTable(const AppFontTable&) = delete;
  AppFontTable& operator=(const AppFontTable&) = delete;
  // Deletes every font made.
  void Clear();

  std::array<HFONT, kSlots> fonts{};
  std::array<bool, kSlots> made{};
  char face_name[104] = {};
};

// The resource libraries by slot and the font table; the start-up code owns it for the whole run.
struct AppResources {
  explicit AppResources(const char* face_name) : fonts(face_name) {}
  IdMap libraries;
  AppFontTable fonts;
};

class QorApp : public QorWindow {
 public:
  QorApp(HMODULE module, const char* class_name, uint32_t style, int32_t x, int32_t y, int32_t width, int32_t height,
         const char* title, HBRUSH background, HICON icon, HCURSOR cursor, HMENU menu, uint32_t window_flags,
         AppResources* resources);
  ~QorApp() override;

  // Called for every message before translation and dispatch; 0 swallows it. Rewrites Enter in an edit
  // field into the field's message to its parent.
  virtual int32_t PreTranslateMessage(minwin::MSG* message);

  void SetScreenSize(int32_t width, int32_t height) {
    screen_width_ = width;
    screen_height_ = height;
  }
  int32_t ScreenWidth() const { return screen_width_; }
  int32_t ScreenHeight() const { return screen_height_; }
  void SetDefaultFontSlotValue(int32_t slot) { default_font_slot_ = slot; }
  AppResources* Resources() const { return resources_; }
  const std::string& ApplicationName() const { return application_name_; }
  minwin::HACCEL AcceleratorTable() const { return accelerator_table_; }
  void SetAcceleratorTable(minwin::HACCEL table) { accelerator_table_ = table; }
  std::array<int32_t, 3>& ReservedValues() { return reserved_; }

  // The running application, or null.
  static QorApp* Current();
  // The application's default font slot, 0 without an application.
  static int32_t DefaultFontSlot();
  // The font of the slot, made on first use; null without an application or for a slot above 14.
  static HFONT GetFont(int32_t slot);

  static HMODULE GetResourceModule(int32_t slot);
  static HMODULE ResourceModuleIfRunning(int32_t slot);
  static HMODULE LoadResourceModule(const char* folder, const char* file_name, int32_t slot);
  static void LoadResourceModuleIfRunning(const char* folder, const char* file_name, int32_t slot);
  static void UnloadResourceModule(int32_t slot);
  static void UnloadResourceModuleIfRunning(int32_t slot);
  // Selects the game palette into the window's DC and realises it; the count realised.
  int32_t RealizePalette();

 private:
  AppResources* resources_ = nullptr;
  std::string application_name_;
  minwin::HACCEL accelerator_table_ = nullptr;
  std::array<int32_t, 3> reserved_{};
  int32_t screen_width_ = 0;
  int32_t screen_height_ = 0;
  int32_t default_font_slot_ = 0;
};

// The strategy screens' library, null while it is not open.
inline HMODULE StrategyScreenLibrary() { return QorApp::ResourceModuleIfRunning(kStrategyScreenSlot); }

// The resource-library map, null without an application.
IdMap* GetResourceDllMap();
HMODULE FindResourceModule(int32_t slot);
// The lowest slot whose library has the module; 0 when none.
int32_t FindResourceSlot(HMODULE module);
// Opens the library into the slot (bare name first, then folder\name) and answers its module; the slot's
// library when it already holds one; null when the slot holds an entry without a module.
HMODULE OpenResourceModule(const char* folder, const char* file_name, int32_t slot);

// The multimedia timer period: begun once, ended once.
bool BeginTimerResolution(uint32_t milliseconds);
bool EndTimerResolution();

}  // namespace qor::ui
