// The host window: creation from the settings, geometry and wide layout, host cursors, clipboard, message
// box, fullscreen and the takeover by a native client.
#include "minwin/host_window.h"

#include <SDL3/SDL_clipboard.h>
#include <SDL3/SDL_init.h>
#include <SDL3/SDL_keyboard.h>
#include <SDL3/SDL_messagebox.h>
#include <SDL3/SDL_properties.h>
#include <SDL3/SDL_timer.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "minwin/config_store.h"
#include "minwin/hit_test.h"
#include "minwin/input_state.h"
#include "minwin/message_queue.h"
#include "minwin/screen_surface.h"
#include "minwin/user_services.h"
#include "minwin/win32_messages.h"
#include "minwin/window_focus.h"
#include "minwin/window_manager.h"
#include "minwin/window_paint.h"
#include "minwin/window_position.h"

namespace qor::minwin {
namespace {

// Creates one SDL window with its renderer and keeps both in step with the emulated 480-row
// screen. The shared record lives in the current window manager, so the functions fetch it first
// and do nothing or return a default without one. EnsureHostWindow comes before other use: it
// starts SDL and builds the window from environment variables and stored settings. Sizes then flow
// from the renderer's output to present_rect, and from there to the cursor scale. Between
// BeginTakeover and EndTakeover a client draws on the window, after which geometry, cursor and
// picture are restored for the emulated windows.
constexpr int32_t kLogicalHeight = mwgdi::ScreenSurface::kHeight;
constexpr WPARAM kScClose = 0xF060;

// Text that does not start with a number reads as 0, not as the fallback.
int32_t SettingInt(const char* key, const char* fallback) { return std::atoi(HostSetting(key, fallback).c_str()); }

// A variable set to empty text counts as unset, which leaves the choice to the stored setting.
bool EnvSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

void InvalidateEveryVisibleWindow() {
  ForEachVisibleWindowBottomUp([](Window* window) { InvalidateWindowRect(window, nullptr, false); });
}

// Takes the pointer by reference and nulls it, so a repeated release does nothing.
void DestroyTexture(SDL_Texture*& texture) {
  if (texture != nullptr) SDL_DestroyTexture(texture);
  texture = nullptr;
}

// The order matters: SDL frees a renderer's textures together with it, so the textures go first,
// then the renderer, then its window. The sizes and validity flags are reset too, or a window
// created later would take the old frame for its own. The failed flag and the wide request are
// left as they are.
void ReleaseHostResources(HostWindow& host) {
  DestroyTexture(host.frame_texture);
  DestroyTexture(host.sharp_texture);
  DestroyTexture(host.logical_texture);
  for (auto& [key, cursor] : host.cursors) {
    if (cursor != nullptr) SDL_DestroyCursor(cursor);
  }
  host.cursors.clear();
  if (host.renderer != nullptr) SDL_DestroyRenderer(host.renderer);
  if (host.window != nullptr) SDL_DestroyWindow(host.window);
  host.renderer = nullptr;
  host.window = nullptr;
  host.output_width = host.output_height = 0;
  host.present_rect = {};
  host.frame_texture_width = host.frame_texture_height = 0;
  host.sharp_width = host.sharp_height = 0;
  host.logical_texture_width = host.logical_texture_height = 0;
  host.screenshot_path.clear();
  host.frame_valid = false;
  host.texture_valid = false;
  host.texture_mode = -1;
  host.drawn_rect = {};
  host.sharp.clear();
  // clear() alone keeps the capacity; this asks for the memory itself to be given back.
  host.sharp.shrink_to_fit();
  host.mouse_captured = false;
}

}  // namespace

HostWindow::~HostWindow() { ReleaseHostResources(*this); }

std::string HostSetting(const char* key, const char* fallback) {
  const ConfigStore* store = GetConfigStore();
  return store != nullptr ? store->Get(key, fallback) : std::string(fallback);
}

int32_t LogicalScreenWidth() {
  const int32_t width = mwgdi::GetScreenSurface().width;
  return width > 0 ? width : mwgdi::ScreenSurface::kMinWidth;
}

HostWindow* CurrentHostWindow() {
  WindowManager* manager = CurrentWindowManager();
  return manager != nullptr ? &manager->host : nullptr;
}

// The environment wins over the configuration, and both over the display. Environment text is
// clamped to 1..8, so "0" or a word gives 1. From the display, the smaller whole quotient counts:
// usable 1920 x 1040 gives 1920 / 640 = 3 and (1040 - 48) / 480 = 2, so the scale is 2. A display
// too small for one full step still gets 1.
int32_t ChooseWindowScale(const char* env_scale, int32_t config_scale, int32_t usable_width, int32_t usable_height) {
  if (env_scale != nullptr && *env_scale != '\0') return std::clamp(std::atoi(env_scale), 1, 8);
  if (config_scale > 0) return std::min(config_scale, 8);
  if (usable_width <= 0 || usable_height <= 0) return 1;
  const int32_t scale = std::min(usable_width / 640, (usable_height - 48) / 480);
  return scale <= 0 ? 1 : std::min(scale, 8);
}

// Keeps the output's aspect ratio at 480 rows: 1920 x 1080 gives 1920 * 480 / 1080 = 853, while
// 800 x 600 gives exactly 640. The product is formed in 64 bits so that it cannot overflow before
// the division.
int32_t WideWidthForOutput(int32_t output_width, int32_t output_height) {
  if (output_width <= 0 || output_height <= 0) return mwgdi::ScreenSurface::kMinWidth;
  const int64_t width = int64_t{output_width} * kLogicalHeight / output_height;
  return static_cast<int32_t>(std::clamp<int64_t>(width, mwgdi::ScreenSurface::kMinWidth, mwgdi::ScreenSurface::kMaxWidth));
}

// Needs SDL's video part already started. On failure it may leave a window without a renderer in
// the record; EnsureHostWindow clears that away.
bool CreateHostWindow() {
  HostWindow* host = CurrentHostWindow();
  if (host == nullptr) return false;
  const ConfigStore* store = GetConfigStore();
  int32_t usable_width = 0;
  int32_t usable_height = 0;
  SDL_Rect bounds{};
  // If the bounds cannot be read, both sizes stay 0 and ChooseWindowScale treats the display as
  // unknown.
  if (SDL_GetDisplayUsableBounds(SDL_GetPrimaryDisplay(), &bounds)) {
    usable_width = bounds.w;
    usable_height = bounds.h;
  }
  const int32_t scale = ChooseWindowScale(std::getenv("QOR_MINWIN_SCALE"), store != nullptr ? store->GetWindowScale() : 0,
                                          usable_width, usable_height);
  const char* hidden_text = std::getenv("QOR_MINWIN_HIDDEN");
  const bool hidden = hidden_text != nullptr && std::atoi(hidden_text) != 0;
  // A set variable replaces the stored setting in both directions: "0" forces a normal window even
  // when the setting asks for fullscreen.
  const int32_t fullscreen = EnvSet("QOR_MINWIN_FULLSCREEN") ? std::atoi(std::getenv("QOR_MINWIN_FULLSCREEN"))
                                                             : SettingInt("fullscreen", "0");
  host->window_scale = scale;

  const SDL_PropertiesID props = SDL_CreateProperties();
  SDL_SetStringProperty(props, SDL_PROP_WINDOW_CREATE_TITLE_STRING, "Kelvorath: Qorvessan");
  SDL_SetNumberProperty(props, SDL_PROP_WINDOW_CREATE_WIDTH_NUMBER, 640 * scale);
  SDL_SetNumberProperty(props, SDL_PROP_WINDOW_CREATE_HEIGHT_NUMBER, 480 * scale);
  SDL_SetBooleanProperty(props, SDL_PROP_WINDOW_CREATE_RESIZABLE_BOOLEAN, true);
  // With this the renderer's output can have more pixels than the window has units, which is why
  // the density is read below.
  SDL_SetBooleanProperty(props, SDL_PROP_WINDOW_CREATE_HIGH_PIXEL_DENSITY_BOOLEAN, true);
  SDL_SetBooleanProperty(props, SDL_PROP_WINDOW_CREATE_FULLSCREEN_BOOLEAN, fullscreen != 0 && !hidden);
  SDL_SetBooleanProperty(props, SDL_PROP_WINDOW_CREATE_HIDDEN_BOOLEAN, hidden);
  SDL_SetNumberProperty(props, SDL_PROP_WINDOW_CREATE_X_NUMBER, SDL_WINDOWPOS_CENTERED);
  SDL_SetNumberProperty(props, SDL_PROP_WINDOW_CREATE_Y_NUMBER, SDL_WINDOWPOS_CENTERED);
  host->window = SDL_CreateWindowWithProperties(props);
  SDL_DestroyProperties(props);
  if (host->window == nullptr) return false;

  SDL_SetWindowMinimumSize(host->window, 640, 480);
  const std::string renderer_name = HostSetting("renderer", "");
  // A null name lets SDL pick the renderer. If the chosen one cannot be created, the software
  // renderer is tried before giving up.
  host->renderer = SDL_CreateRenderer(host->window, renderer_name.empty() ? nullptr : renderer_name.c_str());
  if (host->renderer == nullptr) host->renderer = SDL_CreateRenderer(host->window, "software");
  if (host->renderer == nullptr) return false;
  SDL_SetRenderVSync(host->renderer, SettingInt("vsync", "0") != 0 ? 1 : 0);

  // Must run before the cursor scale is worked out, which divides present_rect's width.
  ComputePresentRect();
  const float density = SDL_GetWindowPixelDensity(host->window);
  host->density = density > 0 ? density : 1.0f;
  host->cursor_density = host->density;
  // Cursor sizes are in window units, so the density is divided out and the result rounded to a
  // whole factor of at least 1. A picture 1920 pixels wide for a 640 surface at density 2 gives
  // 1.5, which becomes 2.
  host->cursor_scale =
      std::max(1, static_cast<int32_t>(std::floor(host->present_rect.w / LogicalScreenWidth() / host->density + 0.5f)));
  if (std::getenv("QOR_MINWIN_TRACE") != nullptr) {
    std::fprintf(stderr, "minwin: window scale %d, cursor scale %d, renderer %s\n", scale, host->cursor_scale,
                 SDL_GetRendererName(host->renderer));
  }
  return true;
}

// Can be called repeatedly: a finished window returns at once, and a failed attempt is remembered
// so that later calls do not retry it.
bool EnsureHostWindow() {
  HostWindow* host = CurrentHostWindow();
  if (host == nullptr) return false;
  if (host->window != nullptr && host->renderer != nullptr) return true;
  if (host->failed) return false;
  if (!SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS)) {
    std::fprintf(stderr, "minwin: SDL_Init failed: %s\n", SDL_GetError());
    host->failed = true;
    return false;
  }
  if (!CreateHostWindow()) {
    // The error text is read before the cleanup, whose own SDL calls could replace it.
    std::fprintf(stderr, "minwin: cannot create the window: %s\n", SDL_GetError());
    DestroyHostWindow();
    host->failed = true;
    return false;
  }
  // SDL 3 sends text events for a window only after this call.
  SDL_StartTextInput(host->window);
  const char* trace = std::getenv("QOR_MINWIN_TRACE");
  // The trace variable is searched for words, so "outlines,mouse" switches on both.
  host->trace_outlines = trace != nullptr && std::strstr(trace, "outlines") != nullptr;
  host->trace_pointer = trace != nullptr && std::strstr(trace, "mouse") != nullptr;
  ResetKeyboardState();
  return true;
}

void DestroyHostWindow() {
  if (HostWindow* host = CurrentHostWindow()) ReleaseHostResources(*host);
}

// An unchanged request ends here, which spares the windows a new layout and a repaint.
void SetWideLayoutRequested(bool requested) {
  HostWindow* host = CurrentHostWindow();
  if (host == nullptr || host->wide_requested == requested) return;
  host->wide_requested = requested;
  ApplyScreenLayout();
}

bool IsWideLayoutRequested() {
  const HostWindow* host = CurrentHostWindow();
  return host != nullptr && host->wide_requested;
}

// Before a renderer exists this gives the minimum width, so a wide layout applied that early stays
// narrow until it is applied again.
int32_t WideScreenWidth() {
  const HostWindow* host = CurrentHostWindow();
  int w = 0;
  int h = 0;
  if (host == nullptr || host->renderer == nullptr || !SDL_GetRenderOutputSize(host->renderer, &w, &h)) {
    return mwgdi::ScreenSurface::kMinWidth;
  }
  return WideWidthForOutput(w, h);
}

void ApplyScreenLayout() {
  HostWindow* host = CurrentHostWindow();
  if (host == nullptr) return;
  // Only the exact text "0" forbids the wide layout.
  const bool allowed = HostSetting("widescreen", "1") != "0";
  const int32_t width = allowed && host->wide_requested ? WideScreenWidth() : mwgdi::ScreenSurface::kMinWidth;
  // When the surface reports no change, the geometry and the windows are left alone.
  if (!mwgdi::SetScreenWidth(width, kLogicalHeight)) return;
  RefreshPresentGeometry();
  // Only marks that the main window has to follow the surface; ResizeMainWindow is not called from
  // here.
  host->main_resize = true;
  host->dirty = true;
  InvalidateEveryVisibleWindow();
}

void ResizeMainWindow() {
  Window* main = nullptr;
  for (Window* window = GetFirstTopLevel(); window != nullptr; window = window->next_sibling) {
    if (window->owner == nullptr) {
      main = window;
      break;
    }
  }
  if (main == nullptr) return;
  // Outer minus client size is the frame, which is kept: with an outer width of 646, a client
  // width of 640 and a surface of 853, the new outer width is 646 + 853 - 640 = 859.
  const int32_t width = main->width + LogicalScreenWidth() - main->client_width;
  const int32_t height = main->height + kLogicalHeight - main->client_height;
  if (width == main->width && height == main->height) return;
  SetWindowPos(main->handle, 0, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Centres the surface in the output at the largest factor that fits. For 640 x 480 in 1920 x 1080
// the factor is min(3, 2.25) = 2.25, giving 1440 x 1080 at x 240. The "integer" filter floors it
// to 2, giving 1280 x 960 at (320, 60). Without a usable output size the previous rectangle stays.
void ComputePresentRect() {
  HostWindow* host = CurrentHostWindow();
  int w = 0;
  int h = 0;
  if (host == nullptr || host->renderer == nullptr || !SDL_GetRenderOutputSize(host->renderer, &w, &h) || w <= 0 ||
      h <= 0) {
    return;
  }
  host->output_width = w;
  host->output_height = h;
  const float surface_w = static_cast<float>(LogicalScreenWidth());
  const float surface_h = static_cast<float>(kLogicalHeight);
  float k = std::min(static_cast<float>(w) / surface_w, static_cast<float>(h) / surface_h);
  // The factor does not go below 1 here, so an output 600 wide for a 640 surface gives x = -20 and
  // the edges fall outside.
  if (HostSetting("upscale_filter", "sharp") == "integer") k = std::max(1.0f, std::floor(k));
  host->present_rect = {(static_cast<float>(w) - k * surface_w) / 2, (static_cast<float>(h) - k * surface_h) / 2,
                        k * surface_w, k * surface_h};
}

void UpdateCursorScale() {
  HostWindow* host = CurrentHostWindow();
  if (host == nullptr) return;
  int32_t scale = 1;
  float density = host->density;
  if (host->window != nullptr && host->renderer != nullptr) {
    ComputePresentRect();
    density = SDL_GetWindowPixelDensity(host->window);
    // SDL returns 0 on failure; the negated test also catches a NaN.
    if (!(density > 0)) density = 1.0f;
    scale = std::max(1, static_cast<int32_t>(std::floor(host->present_rect.w / LogicalScreenWidth() / density + 0.5f)));
  }
  host->density = density;
  // The cursor is built anew only when one of these differs. The density counts as well, because
  // it decides whether a cursor gets a denser second image.
  if (scale == host->cursor_scale && density == host->cursor_density) return;
  host->cursor_scale = scale;
  host->cursor_density = density;
  ApplyCursor();
}

void RefreshPresentGeometry() {
  ComputePresentRect();
  UpdateCursorScale();
}

bool IsWindowGeometryEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_EVENT_WINDOW_RESIZED:
    case SDL_EVENT_WINDOW_PIXEL_SIZE_CHANGED:
    case SDL_EVENT_WINDOW_DISPLAY_CHANGED:
    case SDL_EVENT_WINDOW_DISPLAY_SCALE_CHANGED:
    case SDL_EVENT_WINDOW_ENTER_FULLSCREEN:
    case SDL_EVENT_WINDOW_LEAVE_FULLSCREEN:
      return true;
    default:
      return false;
  }
}

// Refreshes the geometry itself but leaves the redraw to the caller, who learns of it from the
// result.
bool HandleHostWindowEvent(const SDL_Event& event) {
  if (IsWindowGeometryEvent(event)) {
    RefreshPresentGeometry();
    return true;
  }
  return event.type == SDL_EVENT_WINDOW_EXPOSED || event.type == SDL_EVENT_WINDOW_RESTORED;
}

int32_t GetCursorScale() {
  const HostWindow* host = CurrentHostWindow();
  return host != nullptr ? host->cursor_scale : 1;
}

namespace {

// Repeats each source pixel factor times both ways by integer division: at factor 3, column 7
// reads source column 2. The caller owns the returned surface.
SDL_Surface* EnlargedCursorImage(const uint32_t* pixels, int32_t width, int32_t height, int32_t factor) {
  SDL_Surface* surface = SDL_CreateSurface(width * factor, height * factor, SDL_PIXELFORMAT_ABGR8888);
  if (surface == nullptr) return nullptr;
  for (int32_t y = 0; y < height * factor; ++y) {
    // Rows are found through the pitch, since SDL may pad them beyond width * factor pixels.
    auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(surface->pixels) + static_cast<ptrdiff_t>(y) * surface->pitch);
    for (int32_t x = 0; x < width * factor; ++x) row[x] = pixels[(y / factor) * width + x / factor];
  }
  return surface;
}

}  // namespace

// The base image is enlarged by the cursor scale only, and the hot spot with it. At density 2 or
// more a second image goes along: a 32 x 32 cursor at scale 2 and density 2 gets a 64 x 64 base
// and a 128 x 128 alternate. Null comes back for missing pixels, a side outside 1..1024 or an SDL
// failure.
SDL_Cursor* CreateHostCursor(const uint32_t* pixels, int32_t width, int32_t height, int32_t hot_x, int32_t hot_y) {
  const HostWindow* host = CurrentHostWindow();
  if (pixels == nullptr || width <= 0 || height <= 0 || width > 1024 || height > 1024) return nullptr;
  const int32_t scale = GetCursorScale();
  const int32_t density = host != nullptr ? static_cast<int32_t>(std::floor(host->density + 0.5f)) : 1;
  SDL_Surface* surface = EnlargedCursorImage(pixels, width, height, scale);
  if (surface == nullptr) return nullptr;
  if (density >= 2) {
    if (SDL_Surface* dense = EnlargedCursorImage(pixels, width, height, scale * density)) {
      // The surface takes its own reference to the alternate, so ours is given up right after. If
      // the dense image could not be made, the base serves alone.
      SDL_AddSurfaceAlternateImage(surface, dense);
      SDL_DestroySurface(dense);
    }
  }
  SDL_Cursor* cursor = SDL_CreateColorCursor(surface, hot_x * scale, hot_y * scale);
  SDL_DestroySurface(surface);
  return cursor;
}

void SetHostMouseCapture(bool capture) {
  HostWindow* host = CurrentHostWindow();
  if (host == nullptr || host->mouse_captured == capture) return;
  host->mouse_captured = capture;
  SDL_CaptureMouse(capture);
}

// Reads the present state from SDL instead of a flag of its own. The geometry is not touched here;
// it follows when the resulting window events reach HandleHostWindowEvent.
void ToggleFullscreen() {
  const HostWindow* host = CurrentHostWindow();
  if (host == nullptr || host->window == nullptr) return;
  const bool fullscreen = (SDL_GetWindowFlags(host->window) & SDL_WINDOW_FULLSCREEN) != 0;
  SDL_SetWindowFullscreen(host->window, !fullscreen);
}

void WaitForHostWindowEvents(uint32_t milliseconds) {
  if (milliseconds == 0) return;
  const HostWindow* host = CurrentHostWindow();
  if (host != nullptr && host->window != nullptr) {
    // With a null event SDL only waits and leaves the event queued for the pump. The cap keeps the
    // cast from turning a huge wait negative: 0xFFFFFFFF would become -1, which SDL takes as no
    // time limit.
    SDL_WaitEventTimeout(nullptr, static_cast<Sint32>(std::min<uint32_t>(milliseconds, INT32_MAX)));
  } else {
    // Without a window there are no events to wake for, so the clock sleeps the whole time. The
    // 64-bit product is needed, as 5000 ms is already 5,000,000,000 ns.
    CurrentHostClock().SleepNanoseconds(uint64_t{milliseconds} * 1000000);
  }
}

// SDL's clipboard needs the video part running, so before that the call reports failure. Null is
// stored as empty text.
bool SetClipboardString(const char* text) {
  if ((SDL_WasInit(SDL_INIT_VIDEO) & SDL_INIT_VIDEO) == 0) return false;
  return SDL_SetClipboardText(text != nullptr ? text : "");
}

std::string GetClipboardString() {
  if ((SDL_WasInit(SDL_INIT_VIDEO) & SDL_INIT_VIDEO) == 0) return {};
  // SDL allocates this text, so it is copied and then given back with SDL_free.
  char* text = SDL_GetClipboardText();
  if (text == nullptr) return {};
  std::string copy(text);
  SDL_free(text);
  return copy;
}

int32_t ShowHostMessageBox(const char* text, const char* caption, UINT flags) {
  WindowManager* manager = CurrentWindowManager();
  // An installed replacement takes the message instead of SDL, and no host dialog opens.
  if (manager != nullptr && manager->message_box != nullptr) {
    manager->message_box->Show(text != nullptr ? text : "", caption != nullptr ? caption : "", flags);
    return IDOK;
  }
  SDL_Window* parent = manager != nullptr ? manager->host.window : nullptr;
  // Without a parent window SDL may not have been started yet. A failure here is ignored and the
  // box is still tried.
  if (parent == nullptr) SDL_Init(SDL_INIT_VIDEO);
  const SDL_MessageBoxFlags kind = (flags & MB_ICONHAND) != 0       ? SDL_MESSAGEBOX_ERROR
                                   : (flags & MB_ICONQUESTION) != 0 ? SDL_MESSAGEBOX_WARNING
                                                                    : SDL_MESSAGEBOX_INFORMATION;
  SDL_ShowSimpleMessageBox(kind, caption != nullptr ? caption : "", text != nullptr ? text : "", parent);
  return IDOK;
}

void PostCloseCommand() {
  Window* target = GetActiveWindowRecord();
  if (target == nullptr) target = GetFirstTopLevel();
  // Posted, not called directly, so the window handles the close when it reads its queue. With no
  // window at all the request is dropped.
  if (target != nullptr) AppendPostedMessage(target, WM_SYSCOMMAND, kScClose, 0);
}

// The client is kept as a plain pointer, so it must stay alive until EndTakeover. Returns false,
// with nothing changed for the client, when no host window can be had.
bool BeginTakeover(takeover::Client* client) {
  if (!EnsureHostWindow()) return false;
  HostWindow* host = CurrentHostWindow();
  host->close_requested = false;
  // Held keys and buttons are released before the client is set. Otherwise the emulated side would
  // go on seeing them as down while the events go elsewhere.
  ReleaseHeldInput();
  SetHostMouseCapture(false);
  host->client = client;
  SDL_SetCursor(SDL_GetDefaultCursor());
  SDL_ShowCursor();
  return true;
}

// Without a client this does nothing, so a second call is harmless.
void EndTakeover() {
  HostWindow* host = CurrentHostWindow();
  if (host == nullptr || host->client == nullptr) return;
  host->client = nullptr;
  // Called directly because the client may have captured the mouse itself; SetHostMouseCapture
  // would skip the call while its flag already says false.
  SDL_CaptureMouse(false);
  host->mouse_captured = false;
  RefreshPresentGeometry();
  ApplyCursor();
  InvalidateEveryVisibleWindow();
  host->dirty = true;
  // A close asked for during the takeover is passed on only now, when the emulated windows have
  // the host window back.
  if (host->close_requested) {
    host->close_requested = false;
    PostCloseCommand();
  }
}

// Does not create the window; null until EnsureHostWindow has succeeded.
SDL_Window* GetHostWindow() {
  const HostWindow* host = CurrentHostWindow();
  return host != nullptr ? host->window : nullptr;
}

SDL_Renderer* GetHostRenderer() {
  const HostWindow* host = CurrentHostWindow();
  return host != nullptr ? host->renderer : nullptr;
}

void PumpHostEventsForClient() { PumpHostEvents(); }

}  // namespace qor::minwin
