// Screen presentation: palette conversion, render scale, sharp enlargement, overlays and screenshots.
#include "minwin/screen_presentation.h"

#include <SDL3/SDL_filesystem.h>
#include <SDL3/SDL_iostream.h>
#include <SDL3/SDL_surface.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "minwin/hit_test.h"
#include "minwin/host_window.h"
#include "minwin/palette.h"
#include "minwin/screen_surface.h"
#include "minwin/user_services.h"
#include "minwin/window_manager.h"
#include "minwin/window_paint.h"
#include "os/whole_file.h"

namespace qor::minwin {

namespace {

constexpr int32_t kLogicalHeight = mwgdi::ScreenSurface::kHeight;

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

// A new texture holds nothing yet: `valid` is cleared so the whole frame is uploaded.
bool EnsureTexture(SDL_Renderer* renderer, SDL_Texture*& texture, int32_t& tex_w, int32_t& tex_h, int32_t w,
                   int32_t h, bool& valid) {
  if (texture != nullptr && tex_w == w && tex_h == h) return true;
  valid = false;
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
  const std::string text = HostSetting("render_scale", "0");
  if (!text.empty()) {
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (errno == 0 && end != nullptr && *end == '\0' && value >= 1 && value <= 4) return static_cast<int32_t>(value);
  }
  int w = 0;
  int h = 0;
  if (!SDL_GetRenderOutputSize(host->renderer, &w, &h) || w <= 0 || h <= 0) return 1;
  return std::clamp(std::min(CeilDiv(w, LogicalScreenWidth()), CeilDiv(h, kLogicalHeight)), 1, 4);
}

void PresentScreen() {
  WindowManager* manager = CurrentWindowManager();
  if (manager == nullptr) return;
  HostWindow& host = manager->host;
  if (host.window == nullptr || host.renderer == nullptr || host.client != nullptr) return;

  int32_t generation = 0;
  uint32_t colors[256];
  mwgdi::GetSystemPalette(colors, &generation);
  bool full = false;
  if (generation != host.palette_generation) {
    std::copy(std::begin(colors), std::end(colors), host.palette.begin());
    host.palette_generation = generation;
    full = true;
  }
  const mwgdi::Surface surface = mwgdi::SetScreenScale(GetRenderScale());
  if (surface.pixels == nullptr || surface.width <= 0 || surface.height <= 0) return;
  const int32_t scale = std::max(1, surface.width / LogicalScreenWidth());
  if (scale != host.effective_scale) {
    host.effective_scale = scale;
    ForEachVisibleWindowBottomUp([](Window* window) { InvalidateWindowRect(window, nullptr, false); });
  }
  const int32_t w = surface.width;
  const int32_t h = surface.height;
  const size_t count = static_cast<size_t>(w) * static_cast<size_t>(h);
  if (!host.frame_valid || host.source_width != w || host.source_height != h || host.trace_outlines ||
      host.outlines_drawn) {
    full = true;
  }
  host.frame.resize(count);
  host.source_copy.resize(count);
  host.source_width = w;
  host.source_height = h;
  uint32_t palette[256];
  for (size_t i = 0; i < 256; ++i) palette[i] = host.palette[i] | 0xFF000000;
  std::vector<uint8_t> dirty(static_cast<size_t>(h), 0);
  auto convert = [&](int32_t y) {
    const uint8_t* source = surface.pixels + static_cast<ptrdiff_t>(y) * surface.pitch;
    uint32_t* out = host.frame.data() + static_cast<size_t>(y) * static_cast<size_t>(w);
    for (int32_t x = 0; x < w; ++x) out[x] = palette[source[x]];
    std::memcpy(host.source_copy.data() + static_cast<size_t>(y) * static_cast<size_t>(w), source, static_cast<size_t>(w));
    dirty[static_cast<size_t>(y)] = 1;
  };
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* source = surface.pixels + static_cast<ptrdiff_t>(y) * surface.pitch;
    if (full || std::memcmp(source, host.source_copy.data() + static_cast<size_t>(y) * static_cast<size_t>(w),
                            static_cast<size_t>(w)) != 0) {
      convert(y);
    }
  }
  // The caret is inverted over fresh rows only: when it moved, blinked or its rows changed, all the rows it
  // covered before or covers now are converted again.
  std::vector<RECT> caret = CaretDrawArea();
  bool caret_rows_dirty = caret != host.caret_area;
  for (const std::vector<RECT>* area : {&host.caret_area, &caret}) {
    for (const RECT& part : *area) {
      for (int32_t y = part.top * scale; y < std::min(h, part.bottom * scale); ++y) {
        caret_rows_dirty = caret_rows_dirty || dirty[static_cast<size_t>(y)] != 0;
      }
    }
  }
  if (caret_rows_dirty) {
    for (const std::vector<RECT>* area : {&host.caret_area, &caret}) {
      for (const RECT& part : *area) {
        for (int32_t y = part.top * scale; y < std::min(h, part.bottom * scale); ++y) {
          if (dirty[static_cast<size_t>(y)] == 0) convert(y);
        }
      }
    }
    InvertCaretArea(caret, host.frame.data(), w, scale);
  }
  host.caret_area = std::move(caret);
  if (host.trace_outlines) DrawOutlines(host.frame, w, scale);
  host.outlines_drawn = host.trace_outlines;
  host.frame_valid = true;
  int32_t first = h;
  int32_t end = 0;
  for (int32_t y = 0; y < h; ++y) {
    if (dirty[static_cast<size_t>(y)] == 0) continue;
    first = std::min(first, y);
    end = y + 1;
  }
  PresentFrameRows(host.frame.data(), w, h, first, end);
}

void PresentFrame(const uint32_t* pixels, int32_t a, int32_t b) {
  HostWindow* host = CurrentHostWindow();
  if (host == nullptr) return;
  // Another frame replaces what the textures held of the emulated screen.
  host->frame_valid = false;
  host->texture_valid = false;
  PresentFrameRows(pixels, a, b, 0, b);
}

void PresentFrameRows(const uint32_t* pixels, int32_t a, int32_t b, int32_t first, int32_t end) {
  HostWindow* host = CurrentHostWindow();
  if (pixels == nullptr || host == nullptr || host->window == nullptr || host->renderer == nullptr) return;
  const int32_t w = LogicalScreenWidth();
  if (a < w || a % w != 0 || b != (a / w) * kLogicalHeight) return;
  if ((SDL_GetWindowFlags(host->window) & SDL_WINDOW_MINIMIZED) != 0) {
    host->texture_valid = false;
    return;
  }
  ComputePresentRect();
  const std::string filter = HostSetting("upscale_filter", "sharp");
  bool sharp = filter == "sharp" && a == w && host->present_rect.w > static_cast<float>(w);
  const int32_t k =
      sharp ? std::clamp(static_cast<int32_t>(std::ceil(host->present_rect.w / static_cast<float>(w))), 1, 8) : 0;
  // The sharp picture at exactly k times the frame is the frame enlarged by the nearest pixel: the renderer
  // makes the same pixels from the frame itself, and nothing is enlarged here.
  const bool whole_multiple = sharp && host->present_rect.w == static_cast<float>(a * k) &&
                              host->present_rect.h == static_cast<float>(b * k);
  if (whole_multiple) sharp = false;
  if (!EnsureTexture(host->renderer, host->frame_texture, host->frame_texture_width, host->frame_texture_height, a, b,
                     host->texture_valid)) {
    return;
  }
  const bool nearest = filter == "nearest" || filter == "integer" || whole_multiple;
  SDL_SetTextureScaleMode(host->frame_texture, nearest ? SDL_SCALEMODE_NEAREST : SDL_SCALEMODE_LINEAR);
  if (sharp && !EnsureTexture(host->renderer, host->sharp_texture, host->sharp_width, host->sharp_height, a * k, b * k,
                              host->texture_valid)) {
    return;
  }
  const int32_t mode = sharp ? k : 0;
  const bool whole_texture = !host->texture_valid || host->texture_mode != mode;
  if (whole_texture) {
    first = 0;
    end = b;
  }
  const SDL_FRect& rect = host->present_rect;
  const bool same_place = rect.x == host->drawn_rect.x && rect.y == host->drawn_rect.y &&
                          rect.w == host->drawn_rect.w && rect.h == host->drawn_rect.h;
  // Nothing new to show: the window still holds this very picture.
  if (first >= end && same_place && !host->must_draw && host->screenshot_path.empty()) return;
  // The software renderer draws into the window's own surface, which keeps the last picture: only the
  // changed rows need drawing again, when each texture row covers a whole number of output rows.
  const int32_t texture_width = sharp ? a * k : a;
  const int32_t texture_height = sharp ? b * k : b;
  const float times = rect.h / static_cast<float>(texture_height);
  const bool rows_only = !whole_texture && same_place && !host->must_draw && host->screenshot_path.empty() &&
                         first < end && SDL_strcmp(SDL_GetRendererName(host->renderer), "software") == 0 &&
                         times >= 1.0f && times == std::floor(times) && rect.x == std::floor(rect.x) &&
                         rect.y == std::floor(rect.y) && rect.w == times * static_cast<float>(texture_width) &&
                         (nearest || times == 1.0f);
  host->must_draw = false;
  SDL_Texture* texture = host->frame_texture;
  if (first < end) {
    if (sharp) {
      const int32_t sw = a * k;
      host->sharp.resize(static_cast<size_t>(sw) * static_cast<size_t>(b * k));
      for (int32_t y = first * k; y < end * k; ++y) {
        uint32_t* out = host->sharp.data() + static_cast<size_t>(y) * static_cast<size_t>(sw);
        if (y % k != 0) {
          std::copy(out - sw, out, out);
          continue;
        }
        const uint32_t* source = pixels + static_cast<size_t>(y / k) * static_cast<size_t>(a);
        for (int32_t x = 0; x < a; ++x) std::fill(out + x * k, out + (x + 1) * k, source[x]);
      }
      SDL_SetTextureScaleMode(host->sharp_texture, SDL_SCALEMODE_LINEAR);
      const SDL_Rect band{0, first * k, sw, (end - first) * k};
      SDL_UpdateTexture(host->sharp_texture, &band, host->sharp.data() + static_cast<size_t>(first * k) * sw, sw * 4);
    } else {
      const SDL_Rect band{0, first, a, end - first};
      SDL_UpdateTexture(host->frame_texture, &band, pixels + static_cast<size_t>(first) * a, a * 4);
    }
    host->texture_valid = true;
    host->texture_mode = mode;
  }
  if (sharp) texture = host->sharp_texture;
  if (rows_only) {
    const int32_t row_factor = sharp ? k : 1;
    const SDL_FRect from{0.0f, static_cast<float>(first * row_factor), static_cast<float>(texture_width),
                         static_cast<float>((end - first) * row_factor)};
    const SDL_FRect to{rect.x, rect.y + from.y * times, rect.w, from.h * times};
    SDL_RenderTexture(host->renderer, texture, &from, &to);
    SDL_RenderPresent(host->renderer);
    return;
  }
  // A picture that covers the whole output leaves nothing for the clear to show.
  if (rect.x != 0 || rect.y != 0 || rect.w != static_cast<float>(host->output_width) ||
      rect.h != static_cast<float>(host->output_height)) {
    SDL_RenderClear(host->renderer);
  }
  SDL_RenderTexture(host->renderer, texture, nullptr, &rect);
  host->drawn_rect = rect;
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

// The BMP is built in memory and written whole, so a reader never sees half a file and a failed write
// keeps the old one.
bool SaveSurfaceBmp(SDL_Surface* surface, const char* path) {
  SDL_IOStream* memory = SDL_IOFromDynamicMem();
  if (memory == nullptr) return false;
  // One allocation for the whole file: grown row by row, a large picture is copied over and over.
  const Sint64 bound = static_cast<Sint64>(surface->w) * surface->h * 4 + 1024;
  SDL_SetNumberProperty(SDL_GetIOProperties(memory), SDL_PROP_IOSTREAM_DYNAMIC_CHUNKSIZE_NUMBER, bound);
  bool saved = SDL_SaveBMP_IO(surface, memory, false);
  if (saved) {
    const Sint64 size = SDL_GetIOSize(memory);
    const auto* bytes = static_cast<const char*>(
        SDL_GetPointerProperty(SDL_GetIOProperties(memory), SDL_PROP_IOSTREAM_DYNAMIC_MEMORY_POINTER, nullptr));
    saved = size > 0 && bytes != nullptr &&
            os::WriteWholeFile(path, std::string_view(bytes, static_cast<size_t>(size)));
    if (!saved) SDL_SetError("cannot write the picture to %s", path);
  }
  SDL_CloseIO(memory);
  return saved;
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
      SDL_CreateSurfaceFrom(width, height, SDL_PIXELFORMAT_XRGB8888, const_cast<uint32_t*>(pixels), width * 4);
  if (surface == nullptr) return false;
  const bool saved = SaveSurfaceBmp(surface, path);
  SDL_DestroySurface(surface);
  return saved;
}

}  // namespace qor::minwin
