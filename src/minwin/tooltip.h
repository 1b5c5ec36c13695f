// The common-control tooltip the game's windows create (class "tooltips_class32"): a list of tools per
// tooltip window, the hover timing with its three timers, placement near the pointer and its own painting.
// UI thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "minwin/win32_types.h"

namespace qor::minwin {

inline constexpr UINT TTM_ACTIVATE = 0x0401;
inline constexpr UINT TTM_SETDELAYTIME = 0x0403;
inline constexpr UINT TTM_ADDTOOLA = 0x0404;
inline constexpr UINT TTM_DELTOOLA = 0x0405;
inline constexpr UINT TTM_RELAYEVENT = 0x0407;
inline constexpr UINT TTM_UPDATETIPTEXTA = 0x040C;
inline constexpr WPARAM TTDT_AUTOMATIC = 0;
inline constexpr WPARAM TTDT_RESHOW = 1;
inline constexpr WPARAM TTDT_AUTOPOP = 2;
inline constexpr WPARAM TTDT_INITIAL = 3;
inline constexpr UINT TTF_IDISHWND = 0x0001;
inline constexpr LPARAM NF_QUERY = 3;
// The text pointer that asks the owner for the text; taken as no text.
inline const char* const LPSTR_TEXTCALLBACKA = reinterpret_cast<const char*>(~uintptr_t{0});

struct TOOLINFOA {
  UINT cbSize;
  UINT uFlags;
  HWND hwnd;
  UINT_PTR uId;
  RECT rect;
  HINSTANCE hinst;
  const char* lpszText;
  LPARAM lParam;
  void* lpReserved;
};
static_assert(sizeof(TOOLINFOA) == 72);

struct TooltipTool {
  HWND owner = 0;
  UINT flags = 0;
  UINT_PTR id = 0;
  RECT rect{};  // the owner's client coordinates
  std::string text;
};

struct Tooltip {
  // The timers a tooltip sets on its own window.
  static constexpr UINT_PTR kShowTimer = 1;
  static constexpr UINT_PTR kAutopopTimer = 2;
  static constexpr UINT_PTR kTrackTimer = 3;
  static constexpr UINT kTrackMs = 100;

  HWND hwnd = 0;
  bool active = true;
  int32_t initial_delay = 500;
  int32_t reshow_delay = 100;
  int32_t autopop_delay = 5000;
  std::vector<TooltipTool> tools;
  int32_t current = -1;
  int32_t shown = -1;
  std::string shown_text;
  uint64_t font = 0;

  // The first tool under the pointer, or -1.
  int32_t HitTest() const;
};

// The tooltip records of a window manager, looked up by window handle.
class TooltipRegistry {
 public:
  Tooltip* Create(HWND hwnd);
  Tooltip* Find(HWND hwnd) const;
  void Remove(HWND hwnd);

 private:
  std::vector<std::unique_ptr<Tooltip>> tooltips_;
};

}  // namespace qor::minwin
