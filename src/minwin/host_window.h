// The one real window of the host that shows the emulated screen: its creation and settings, the geometry
// that fits the surface into it, the wide layout, host cursors, the clipboard, the host message box, the
// fullscreen toggle, and the takeover of the window by a native client. The record belongs to the window
// manager. UI thread only.
#pragma once

#include <SDL3/SDL_events.h>
#include <SDL3/SDL_mouse.h>
#include <SDL3/SDL_rect.h>
#include <SDL3/SDL_render.h>
#include <SDL3/SDL_video.h>

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "minwin/win32_types.h"

namespace qor::minwin {

struct CursorImage;

namespace takeover {

// A native presentation that draws on the host window itself for a while; it gets the host events meanwhile.
class Client {
 public:
  virtual ~Client() = default;
  // Called synchronously from the host pump; the event must not be kept after returning.
  virtual void OnPlatformEvent(const SDL_Event& event) = 0;
};

}  // namespace takeover

// What shows a message box to the user; replaceable so that nothing blocks under test.
class HostMessageBox {
 public:
  virtual ~HostMessageBox() = default;
  virtual void Show(const char* text, const char* caption, UINT flags) = 0;
};

// One host cursor per (emulated cursor, cursor scale); kept while the host window lives.
using CursorCache = std::map<std::pair<const CursorImage*, int32_t>, SDL_Cursor*>;

struct HostWindow {
  HostWindow() = default;
  // Gives back every host resource still held.
  ~HostWindow();
  HostWindow(const HostWindow&) = delete;
  HostWindow& operator=(const HostWindow&) = delete;

  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  bool failed = false;  // creation failed once: no further attempt
  int32_t window_scale = 1;
  int32_t output_width = 0;
  int32_t output_height = 0;
  SDL_FRect present_rect{};
  float density = 1.0f;
  float cursor_density = 1.0f;
  int32_t cursor_scale = 1;
  takeover::Client* client = nullptr;
  bool close_requested = false;  // during a takeover
  bool dirty = false;
  bool main_resize = false;
  uint64_t last_present_ms = 0;
  bool app_focused = false;
  bool wide_requested = false;
  bool mouse_captured = false;
  bool trace_outlines = false;
  bool trace_pointer = false;
  CursorCache cursors;

  // --- Presentation ---
  std::array<uint32_t, 256> palette{};
  int32_t palette_generation = -1;
  int32_t effective_scale = 1;
  std::vector<uint32_t> frame;
  SDL_Texture* frame_texture = nullptr;
  int32_t frame_texture_width = 0;
  int32_t frame_texture_height = 0;
  // At a render scale above 1 drawn at a whole multiple, the rows without detail are kept at the logical
  // size here and enlarged by the renderer; the frame texture keeps the rows with detail.
  SDL_Texture* logical_texture = nullptr;
  int32_t logical_texture_width = 0;
  int32_t logical_texture_height = 0;
  SDL_Texture* sharp_texture = nullptr;
  int32_t sharp_width = 0;
  int32_t sharp_height = 0;
  std::vector<uint32_t> sharp;
  std::string screenshot_path;  // empty: none pending
  // What the last present left, so that an unchanged part is neither converted nor uploaded again and an
  // unchanged frame is not drawn again: the source bytes the frame was converted from (the scaled rows of a
  // row holding detail, else its logical row, as row_detail says), the caret area inverted in it, whether
  // outlines were drawn, and what the texture drawn last holds.
  std::vector<uint8_t> source_copy;
  std::vector<uint8_t> logical_copy;
  std::vector<uint8_t> row_detail;
  int32_t source_width = 0;
  int32_t source_height = 0;
  bool frame_valid = false;
  std::vector<RECT> caret_area;
  bool outlines_drawn = false;
  // The software renderer draws into the window's own surface: a frame that covers its pixels whole is
  // converted straight into it. False keeps every frame in the textures, as other renderers need.
  bool draw_direct = true;
  bool texture_valid = false;
  // 0: the frame texture, k: the sharp texture at factor k, 16: logical and frame, 17: the window itself
  int32_t texture_mode = -1;
  SDL_FRect drawn_rect{};
  bool must_draw = false;  // the window lost its picture (exposed, resized, given back): draw even if unchanged
};

// The manager's host record; null without an installed manager.
HostWindow* CurrentHostWindow();
// A setting of the installed configuration store, the default without one.
std::string HostSetting(const char* key, const char* fallback);
// The logical screen surface's width (640 without a GDI).
int32_t LogicalScreenWidth();

// Window scale from the environment's text (null or empty: unset), the configuration's window_scale and the
// display's usable size (not positive: unknown).
int32_t ChooseWindowScale(const char* env_scale, int32_t config_scale, int32_t usable_width, int32_t usable_height);
// Surface width of the wide layout for an output size: W x 480 / H within 640..1280 (640 when unknown).
int32_t WideWidthForOutput(int32_t output_width, int32_t output_height);

bool EnsureHostWindow();
bool CreateHostWindow();
void DestroyHostWindow();
void SetWideLayoutRequested(bool requested);
bool IsWideLayoutRequested();
void ApplyScreenLayout();
int32_t WideScreenWidth();
void ComputePresentRect();
void UpdateCursorScale();
void RefreshPresentGeometry();
// True for the window events that change the window's size, display or scale, and so the present geometry.
bool IsWindowGeometryEvent(const SDL_Event& event);
// True when the event changed what is shown (redraw) or the geometry.
bool HandleHostWindowEvent(const SDL_Event& event);
// Gives the top-most owner-less top-level window the outer size whose client area is the surface.
void ResizeMainWindow();
int32_t GetCursorScale();
// Pixels are width x height words, red in the low byte and alpha in the high one.
SDL_Cursor* CreateHostCursor(const uint32_t* pixels, int32_t width, int32_t height, int32_t hot_x, int32_t hot_y);
void SetHostMouseCapture(bool capture);
void ToggleFullscreen();
void WaitForHostWindowEvents(uint32_t milliseconds);
bool SetClipboardString(const char* text);
std::string GetClipboardString();
// Always IDOK (1).
int32_t ShowHostMessageBox(const char* text, const char* caption, UINT flags);
// WM_SYSCOMMAND SC_CLOSE to the active window, else the top-most top-level one.
void PostCloseCommand();

bool BeginTakeover(takeover::Client* client);
void EndTakeover();
SDL_Window* GetHostWindow();
SDL_Renderer* GetHostRenderer();
void PumpHostEventsForClient();

}  // namespace qor::minwin
