// Screen presentation: palette conversion, render scale, sharp enlargement, overlays and screenshots.
#include "minwin/screen_presentation.h"

#include <SDL3/SDL_filesystem.h>
#include <SDL3/SDL_surface.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "minwin/config_store.h"
#include "minwin/hit_test.h"
#include "minwin/host_window.h"
#include "minwin/palette.h"
#include "minwin/screen_surface.h"
#include "minwin/user_services.h"
#include "minwin/window_manager.h"
#include "minwin/window_paint.h"

namespace qor::minwin {
namespace {

constexpr int32_t kLogicalHeight = mwgdi::ScreenSurface::kHeight;

std::string Setting(const char* key, const char* fallback) {
  const ConfigStore* store = GetConfigStore();
  return store != nullptr ? store->Get(key, fallback) : std::string(fallback);
}

int32_t LogicalWidth() {
  const int32_t width = mwgdi::GetScreenSurface().width;
  return width > 0 ? width : mwgdi::ScreenSurface::kMinWidth;
}

int32_t CeilDiv(int32_t a, int32_t b) { return (a + b - 1) / b; }

// The outline trace: each window's frame one logical pixel wide, coloured by its depth.
void DrawOutlines(std::vector<uint32_t>& frame, int32_t width, int32_t scale) {
  static constexpr uint32_t kColors[6] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00, 0xFFFF00FF, 0xFF00FFFF};
  const int32_t logical_w = width / scale;
  auto plot = [&](int32_t x, int32_t y, uint32_t color) {
    for (int32_t dy = 0; dy < scale; ++dy) {
      uint32_t* row = frame.data() + static_cast<size_t>(y * scale + dy) * static_cast<size_t>(width);
      std::fill(row + x * scale, row + (x + 1) * scale, color);
    }
  };
  ForEachVisibleWindowBottomUp([&](Window* window) {
    int32_t depth = 0;
    for (const Window* up = window->parent; up != nullptr; up = up->parent) ++depth;
    const uint32_t color = kColors[depth % 6];
    const RECT r = GetWindowScreenRect(window);
    const int32_t left = std::max(0, r.left);
    const int32_t top = std::max(0, r.top);
    const int32_t right = std::min(logical_w, r.right);
    const int32_t bottom = std::min(kLogicalHeight, r.bottom);
    if (left >= right || top >= bottom) return;
    for (int32_t x = left; x < right; ++x) {
      plot(x, top, color);
      plot(x, bottom - 1, color);
    }
    for (int32_t y = top; y < bottom; ++y) {
      plot(left, y, color);
      plot(right - 1, y, color);
    }
  });
}

bool EnsureTexture(SDL_Renderer* renderer, SDL_Texture*& texture, int32_t& tex_w, int32_t& tex_h, int32_t w,
                   int32_t h) {
  if (texture != nullptr && tex_w == w && tex_h == h) return true;
  if (texture != nullptr) SDL_DestroyTexture(texture);
  texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
  tex_w = texture != nullptr ? w : 0;
  tex_h = texture != nullptr ? h : 0;
  // The frames carry 0xFF alpha, yet blending would still mix them with what lies beneath.
  if (texture != nullptr) SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
  return texture != nullptr;
}

bool PathExists(const std::string& path) {
  std::error_code error;
  return std::filesystem::exists(path, error) || error;
}

}  // namespace

int32_t GetRenderScale() {
  const HostWindow* host = CurrentHostWindow();
  if (host == nullptr || host->renderer == nullptr) return 1;
  const std::string text = Setting("render_scale", "0");
  if (!text.empty()) {
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (errno == 0 && end != nullptr && *end == '\0' && value >= 1 && value <= 4) return static_cast<int32_t>(value);
  }
  int w = 0;
  int h = 0;
  if (!SDL_GetRenderOutputSize(host->renderer, &w, &h) || w <= 0 || h <= 0) return 1;
  return std::clamp(std::min(CeilDiv(w, LogicalWidth()), CeilDiv(h, kLogicalHeight)), 1, 4);
}

void PresentScreen() {
  WindowManager* manager = CurrentWindowManager();
  if (manager == nullptr) return;
  HostWindow& host = manager->host;
  if (host.window == nullptr || host.renderer == nullptr || host.client != nullptr) return;

  int32_t generation = 0;
  uint32_t colors[256];
  mwgdi::GetSystemPalette(colors, &generation);
  if (generation != host.palette_generation) {
    std::copy(std::begin(colors), std::end(colors), host.palette.begin());
    host.palette_generation = generation;
  }
  const mwgdi::Surface surface = mwgdi::SetScreenScale(GetRenderScale());
  if (surface.pixels == nullptr || surface.width <= 0 || surface.height <= 0) return;
  const int32_t scale = std::max(1, surface.width / LogicalWidth());
  if (scale != host.effective_scale) {
    host.effective_scale = scale;
    ForEachVisibleWindowBottomUp([](Window* window) { InvalidateWindowRect(window, nullptr, false); });
  }
  const size_t count = static_cast<size_t>(surface.width) * static_cast<size_t>(surface.height);
  host.frame.resize(count);
  uint32_t palette[256];
  for (size_t i = 0; i < 256; ++i) palette[i] = host.palette[i] | 0xFF000000;
  for (int32_t y = 0; y < surface.height; ++y) {
    const uint8_t* source = surface.pixels + static_cast<ptrdiff_t>(y) * surface.pitch;
    uint32_t* out = host.frame.data() + static_cast<size_t>(y) * static_cast<size_t>(surface.width);
    for (int32_t x = 0; x < surface.width; ++x) out[x] = palette[source[x]];
  }
  DrawCaret(host.frame.data(), surface.width, scale);
  if (host.trace_outlines) DrawOutlines(host.frame, surface.width, scale);
  PresentFrame(host.frame.data(), surface.width, surface.height);
}

void PresentFrame(const uint32_t* pixels, int32_t a, int32_t b) {
  HostWindow* host = CurrentHostWindow();
  if (pixels == nullptr || host == nullptr || host->window == nullptr || host->renderer == nullptr) return;
  const int32_t w = LogicalWidth();
  if (a < w || a % w != 0 || b != (a / w) * kLogicalHeight) return;
  if ((SDL_GetWindowFlags(host->window) & SDL_WINDOW_MINIMIZED) != 0) return;
  ComputePresentRect();
  if (!EnsureTexture(host->renderer, host->frame_texture, host->frame_texture_width, host->frame_texture_height, a, b)) {
    return;
  }
  const std::string filter = Setting("upscale_filter", "sharp");
  SDL_SetTextureScaleMode(host->frame_texture,
                          filter == "nearest" || filter == "integer" ? SDL_SCALEMODE_NEAREST : SDL_SCALEMODE_LINEAR);
  SDL_Texture* texture = host->frame_texture;
  if (filter == "sharp" && a == w && host->present_rect.w > static_cast<float>(w)) {
    const int32_t k = std::clamp(static_cast<int32_t>(std::ceil(host->present_rect.w / static_cast<float>(w))), 1, 8);
    const int32_t sw = a * k;
    const int32_t sh = b * k;
    if (!EnsureTexture(host->renderer, host->sharp_texture, host->sharp_width, host->sharp_height, sw, sh)) return;
    host->sharp.resize(static_cast<size_t>(sw) * static_cast<size_t>(sh));
    for (int32_t y = 0; y < sh; ++y) {
      const uint32_t* source = pixels + static_cast<size_t>(y / k) * static_cast<size_t>(a);
      uint32_t* out = host->sharp.data() + static_cast<size_t>(y) * static_cast<size_t>(sw);
      if (y % k != 0) {
        std::copy(out - sw, out, out);
        continue;
      }
      for (int32_t x = 0; x < a; ++x) std::fill(out + x * k, out + (x + 1) * k, source[x]);
    }
    SDL_SetTextureScaleMode(host->sharp_texture, SDL_SCALEMODE_LINEAR);
    SDL_UpdateTexture(host->sharp_texture, nullptr, host->sharp.data(), sw * 4);
    texture = host->sharp_texture;
  } else {
    SDL_UpdateTexture(host->frame_texture, nullptr, pixels, a * 4);
  }
  SDL_RenderClear(host->renderer);
  SDL_RenderTexture(host->renderer, texture, nullptr, &host->present_rect);
  if (!host->screenshot_path.empty()) {
    if (SaveRenderTargetBmp(host->screenshot_path.c_str())) {
      std::fprintf(stderr, "minwin: screenshot saved to %s\n", host->screenshot_path.c_str());
    } else {
      std::fprintf(stderr, "minwin: screenshot failed: %s\n", SDL_GetError());
    }
    host->screenshot_path.clear();
  }
  SDL_RenderPresent(host->renderer);
}

std::string NextScreenshotPath(const std::string& folder, const std::string& time_text) {
  // A folder full of one second's names must not keep the search going for ever.
  for (unsigned n = 0; n < 100; ++n) {
    char name[96];
    std::snprintf(name, sizeof name, "screenshot-%s-%02u.bmp", time_text.c_str(), n);
    std::string path = (std::filesystem::path(folder) / name).string();
    if (!PathExists(path)) return path;
  }
  return {};
}

bool RequestScreenshot() {
  HostWindow* host = CurrentHostWindow();
  if (host == nullptr || !host->screenshot_path.empty()) return false;
  const char* fixed = std::getenv("QOR_SCREENSHOT_PATH");
  if (fixed != nullptr && *fixed != '\0') {
    host->screenshot_path = fixed;
    return true;
  }
  char* pref = SDL_GetPrefPath("Qorvessan", "KelvorathQorvessan");
  if (pref == nullptr) return false;
  const std::string folder = (std::filesystem::path(pref) / "screenshots").string();
  SDL_free(pref);
  if (!SDL_CreateDirectory(folder.c_str())) return false;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
#ifdef _WIN32
  if (localtime_s(&local, &now) != 0) return false;
#else
  if (localtime_r(&now, &local) == nullptr) return false;
#endif
  char time_text[32];
  std::strftime(time_text, sizeof time_text, "%Y%m%d-%H%M%S", &local);
  std::string path = NextScreenshotPath(folder, time_text);
  if (path.empty()) return false;
  host->screenshot_path = std::move(path);
  return true;
}

namespace {

// Written beside the target under a temporary name and moved into place, so a reader never sees half a file.
bool SaveSurfaceBmp(SDL_Surface* surface, const char* path) {
  const std::string target(path);
  const std::string temporary = target + ".tmp";
  if (!SDL_SaveBMP(surface, temporary.c_str())) return false;
  std::error_code error;
  std::filesystem::rename(temporary, target, error);
  if (error) {
    std::filesystem::remove(temporary, error);
    SDL_SetError("cannot move the screenshot into place");
    return false;
  }
  return true;
}

}  // namespace

bool SaveRenderTargetBmp(const char* path) {
  const HostWindow* host = CurrentHostWindow();
  if (host == nullptr || host->renderer == nullptr || path == nullptr || *path == '\0') return false;
  SDL_Surface* surface = SDL_RenderReadPixels(host->renderer, nullptr);
  if (surface == nullptr) return false;
  const bool saved = SaveSurfaceBmp(surface, path);
  SDL_DestroySurface(surface);
  return saved;
}

bool SavePixelsBmp(const uint32_t* pixels, int32_t width, int32_t height, const char* path) {
  if (pixels == nullptr || width <= 0 || height <= 0 || width > 16384 || height > 16384 || path == nullptr ||
      *path == '\0') {
    return false;
  }
  SDL_Surface* surface =
      SDL_CreateSurfaceFrom(width, height, SDL_PIXELFORMAT_ARGB8888, const_cast<uint32_t*>(pixels), width * 4);
  if (surface == nullptr) return false;
  const bool saved = SaveSurfaceBmp(surface, path);
  SDL_DestroySurface(surface);
  return saved;
}

}  // namespace qor::minwin
