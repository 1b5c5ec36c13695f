// Screen presentation: palette conversion, render scale, sharp enlargement, overlays and screenshots.
#include "minwin/screen_presentation.h"

#include <SDL3/SDL_filesystem.h>
#include <SDL3/SDL_iostream.h>
#include <SDL3/SDL_properties.h>
#include <SDL3/SDL_render.h>
#include <SDL3/SDL_surface.h>
#include <SDL3/SDL_video.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "minwin/gdi_state.h"
#include "minwin/hit_test.h"
#include "minwin/host_window.h"
#include "minwin/palette.h"
#include "minwin/palette_rows.h"
#include "minwin/screen_surface.h"
#include "minwin/user_services.h"
#include "minwin/window_manager.h"
#include "minwin/window_paint.h"
#include "os/whole_file.h"

namespace qor::minwin {

namespace {

constexpr int32_t kLogicalHeight = mwgdi::ScreenSurface::kHeight;
// The texture mode of a frame kept in the logical and the frame texture, above every sharp factor.
constexpr int32_t kSplitMode = 16;
// The mode of a frame converted straight into the window's surface, with no texture.
constexpr int32_t kDirectMode = 17;

int32_t CeilDiv(int32_t a, int32_t b) { return (a + b - 1) / b; }

// The outline trace: each window's frame one logical pixel wide, coloured by its depth, into a whole frame
// of `pitch` pixels a row.
void DrawOutlines(uint32_t* frame, size_t pitch, int32_t width, int32_t scale) {
  static constexpr uint32_t kColors[6] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00, 0xFFFF00FF, 0xFF00FFFF};
  const int32_t logical_w = width / scale;
  auto plot = [&](int32_t x, int32_t y, uint32_t color) {
    for (int32_t dy = 0; dy < scale; ++dy) {
      uint32_t* row = frame + static_cast<size_t>(y * scale + dy) * pitch;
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

// The format the frame textures are made in: the renderer's own first format when it holds the frame's
// words as they are (with the alpha byte or without), so drawing them is a plain copy, else ARGB8888.
SDL_PixelFormat FrameTextureFormat(SDL_Renderer* renderer) {
  const auto* formats = static_cast<const SDL_PixelFormat*>(
      SDL_GetPointerProperty(SDL_GetRendererProperties(renderer), SDL_PROP_RENDERER_TEXTURE_FORMATS_POINTER, nullptr));
  if (formats == nullptr) return SDL_PIXELFORMAT_ARGB8888;
  return formats[0] == SDL_PIXELFORMAT_XRGB8888 ? SDL_PIXELFORMAT_XRGB8888 : SDL_PIXELFORMAT_ARGB8888;
}

// A new texture holds nothing yet: `valid` is cleared so the whole frame is uploaded.
bool EnsureTexture(SDL_Renderer* renderer, SDL_Texture*& texture, int32_t& tex_w, int32_t& tex_h, int32_t w,
                   int32_t h, bool& valid) {
  if (texture != nullptr && tex_w == w && tex_h == h) return true;
  valid = false;
  if (texture != nullptr) SDL_DestroyTexture(texture);
  texture = SDL_CreateTexture(renderer, FrameTextureFormat(renderer), SDL_TEXTUREACCESS_STREAMING, w, h);
  tex_w = texture != nullptr ? w : 0;
  tex_h = texture != nullptr ? h : 0;
  // The frames carry 0xFF alpha, yet blending would still mix them with what lies beneath.
  if (texture != nullptr) SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
  return texture != nullptr;
}

// One row of `count` pixels, each `Pixel`-mapped and `S` times across.
template <int32_t S, typename Source, typename Pixel>
void EnlargeRow(const Source* source, int32_t count, Pixel pixel, uint32_t* out) {
  for (int32_t x = 0; x < count; ++x) {
    const uint32_t color = pixel(source[x]);
    for (int32_t i = 0; i < S; ++i) out[x * S + i] = color;
  }
}

// `factor` rows of `pitch` pixels from one source row, each pixel `factor` times across: the first made,
// the others copied from it.
template <typename Source, typename Pixel>
void EnlargeRows(const Source* source, int32_t count, Pixel pixel, int32_t factor, uint32_t* out, size_t pitch) {
  switch (factor) {
    case 1: EnlargeRow<1>(source, count, pixel, out); break;
    case 2: EnlargeRow<2>(source, count, pixel, out); break;
    case 3: EnlargeRow<3>(source, count, pixel, out); break;
    case 4: EnlargeRow<4>(source, count, pixel, out); break;
    default:
      for (int32_t x = 0; x < count; ++x) std::fill(out + x * factor, out + (x + 1) * factor, pixel(source[x]));
      break;
  }
  const size_t bytes = static_cast<size_t>(count) * static_cast<size_t>(factor) * sizeof(uint32_t);
  for (int32_t dy = 1; dy < factor; ++dy) std::memcpy(out + static_cast<size_t>(dy) * pitch, out, bytes);
}

// One row of `count` palette pixels, each `factor` times across; `keep`, when given, receives the source.
void EnlargePaletteRow(const PaletteRows& rows, const uint8_t* source, int32_t count, int32_t factor, uint32_t* out,
                       uint8_t* keep) {
  if (factor <= 4) {
    rows.Enlarge(source, count, factor, out, keep);
    return;
  }
  // Spread from the right: each colour is read before anything is written over it.
  rows.Convert(source, count, out, keep);
  for (int32_t x = count - 1; x >= 0; --x) std::fill(out + x * factor, out + (x + 1) * factor, out[x]);
}

// How one frame of a x b pixels reaches the window: through the frame texture or the sharp enlargement.
struct FramePlan {
  int32_t a = 0;
  int32_t b = 0;
  bool sharp = false;  // enlarged k times into the sharp texture first
  int32_t k = 0;
  bool nearest = false;
  int32_t mode = 0;
  bool whole_texture = false;  // the texture must be filled whole
  // The rows without detail come from the logical texture, enlarged `scale` times by the renderer.
  bool split = false;
  int32_t scale = 1;
  // Converted straight into this surface, the window's own, each frame pixel `times` across and down.
  SDL_Surface* direct = nullptr;
  int32_t times = 0;
};

// How many output pixels each texture pixel of a w x h texture covers when it is drawn into `rect` pixel
// for pixel (by the nearest pixel, or one to one) at a whole position; 0 when it is not drawn so.
int32_t WholeTimes(const SDL_FRect& rect, int32_t w, int32_t h, bool nearest) {
  const float times = rect.h / static_cast<float>(h);
  const bool whole = times >= 1.0f && times == std::floor(times) && rect.x == std::floor(rect.x) &&
                     rect.y == std::floor(rect.y) && rect.w == times * static_cast<float>(w) &&
                     (nearest || times == 1.0f);
  return whole ? static_cast<int32_t>(times) : 0;
}

// The window's own surface, when the software renderer draws into it and the frame of w x h pixels covers a
// whole number `times` of its pixels each at a whole place inside it; else nothing.
SDL_Surface* DirectTarget(const HostWindow& host, bool nearest, int32_t w, int32_t h, int32_t& times) {
  if (!host.draw_direct || host.trace_outlines || SDL_strcmp(SDL_GetRendererName(host.renderer), "software") != 0) {
    return nullptr;
  }
  const SDL_FRect& rect = host.present_rect;
  times = WholeTimes(rect, w, h, nearest);
  if (times == 0) return nullptr;
  SDL_Surface* surface = SDL_GetWindowSurface(host.window);
  if (surface == nullptr || SDL_MUSTLOCK(surface) ||
      (surface->format != SDL_PIXELFORMAT_XRGB8888 && surface->format != SDL_PIXELFORMAT_ARGB8888) ||
      surface->w != host.output_width || surface->h != host.output_height || rect.x < 0.0f || rect.y < 0.0f ||
      rect.x + rect.w > static_cast<float>(surface->w) || rect.y + rect.h > static_cast<float>(surface->h)) {
    return nullptr;
  }
  return surface;
}

// Checks the frame and the window, lays out the present and makes the textures (none when `may_be_direct`
// and the frame is converted straight into the window). False: nothing is presented.
bool PlanFrame(HostWindow& host, int32_t a, int32_t b, bool may_be_direct, FramePlan& plan) {
  if (host.window == nullptr || host.renderer == nullptr) return false;
  const int32_t w = LogicalScreenWidth();
  if (a < w || a % w != 0 || b != (a / w) * kLogicalHeight) return false;
  if ((SDL_GetWindowFlags(host.window) & SDL_WINDOW_MINIMIZED) != 0) {
    host.texture_valid = false;
    return false;
  }
  ComputePresentRect();
  const std::string filter = HostSetting("upscale_filter", "sharp");
  bool sharp = filter == "sharp" && a == w && host.present_rect.w > static_cast<float>(w);
  const int32_t k =
      sharp ? std::clamp(static_cast<int32_t>(std::ceil(host.present_rect.w / static_cast<float>(w))), 1, 8) : 0;
  // The sharp picture at exactly k times the frame is the frame enlarged by the nearest pixel: the renderer
  // makes the same pixels from the frame itself, and nothing is enlarged here.
  const bool whole_multiple = sharp && host.present_rect.w == static_cast<float>(a * k) &&
                              host.present_rect.h == static_cast<float>(b * k);
  if (whole_multiple) sharp = false;
  const bool nearest = filter == "nearest" || filter == "integer" || whole_multiple;
  if (may_be_direct && !sharp) {
    plan.direct = DirectTarget(host, nearest, a, b, plan.times);
    if (plan.direct != nullptr) {
      plan.a = a;
      plan.b = b;
      plan.nearest = nearest;
      plan.mode = kDirectMode;
      plan.whole_texture = !host.texture_valid || host.texture_mode != plan.mode;
      return true;
    }
  }
  if (!EnsureTexture(host.renderer, host.frame_texture, host.frame_texture_width, host.frame_texture_height, a, b,
                     host.texture_valid)) {
    return false;
  }
  plan.a = a;
  plan.b = b;
  plan.nearest = nearest;
  SDL_SetTextureScaleMode(host.frame_texture, plan.nearest ? SDL_SCALEMODE_NEAREST : SDL_SCALEMODE_LINEAR);
  if (sharp && !EnsureTexture(host.renderer, host.sharp_texture, host.sharp_width, host.sharp_height, a * k, b * k,
                              host.texture_valid)) {
    return false;
  }
  plan.sharp = sharp;
  plan.k = k;
  plan.mode = sharp ? k : 0;
  plan.whole_texture = !host.texture_valid || host.texture_mode != plan.mode;
  return true;
}

// Uploads rows first..end-1 of the frame into the texture the plan draws.
void UploadFrameRows(HostWindow& host, const FramePlan& plan, const uint32_t* pixels, int32_t first, int32_t end) {
  const int32_t a = plan.a;
  if (plan.sharp) {
    const int32_t k = plan.k;
    const int32_t sw = a * k;
    host.sharp.resize(static_cast<size_t>(sw) * static_cast<size_t>(plan.b * k));
    for (int32_t y = first; y < end; ++y) {
      EnlargeRows(pixels + static_cast<size_t>(y) * static_cast<size_t>(a), a, [](uint32_t p) { return p; }, k,
                  host.sharp.data() + static_cast<size_t>(y) * k * static_cast<size_t>(sw), static_cast<size_t>(sw));
    }
    SDL_SetTextureScaleMode(host.sharp_texture, SDL_SCALEMODE_LINEAR);
    const SDL_Rect band{0, first * k, sw, (end - first) * k};
    SDL_UpdateTexture(host.sharp_texture, &band, host.sharp.data() + static_cast<size_t>(first * k) * sw, sw * 4);
  } else {
    const SDL_Rect band{0, first, a, end - first};
    SDL_UpdateTexture(host.frame_texture, &band, pixels + static_cast<size_t>(first) * a, a * 4);
  }
}

// Draws logical rows first..end-1 of a split frame, each run from the texture that holds it.
void DrawSplitRows(const HostWindow& host, const FramePlan& plan, int32_t first, int32_t end) {
  const SDL_FRect& rect = host.present_rect;
  const float out_rows = rect.h / static_cast<float>(kLogicalHeight);
  for (int32_t row = first; row < end;) {
    const uint8_t detail = host.row_detail[static_cast<size_t>(row)];
    int32_t run_end = row + 1;
    while (run_end < end && host.row_detail[static_cast<size_t>(run_end)] == detail) ++run_end;
    const int32_t factor = detail != 0 ? plan.scale : 1;
    const SDL_FRect from{0.0f, static_cast<float>(row * factor),
                         static_cast<float>(detail != 0 ? plan.a : plan.a / plan.scale),
                         static_cast<float>((run_end - row) * factor)};
    const SDL_FRect to{rect.x, rect.y + static_cast<float>(row) * out_rows, rect.w,
                       static_cast<float>(run_end - row) * out_rows};
    SDL_RenderTexture(host.renderer, detail != 0 ? host.frame_texture : host.logical_texture, &from, &to);
    row = run_end;
  }
}

// Writes the picture the renderer holds to the screenshot armed for this present, if any.
void TakePendingScreenshot(HostWindow& host) {
  if (host.screenshot_path.empty()) return;
  if (SaveRenderTargetBmp(host.screenshot_path.c_str())) {
    std::fprintf(stderr, "minwin: screenshot saved to %s\n", host.screenshot_path.c_str());
  } else {
    std::fprintf(stderr, "minwin: screenshot failed: %s\n", SDL_GetError());
  }
  host.screenshot_path.clear();
}

// Draws the planned texture, rows first..end-1 of the frame being new in it, takes a pending screenshot and
// presents; nothing when nothing changed and the window still shows the picture.
void DrawFrame(HostWindow& host, const FramePlan& plan, int32_t first, int32_t end) {
  const SDL_FRect& rect = host.present_rect;
  const bool same_place = rect.x == host.drawn_rect.x && rect.y == host.drawn_rect.y &&
                          rect.w == host.drawn_rect.w && rect.h == host.drawn_rect.h;
  if (first >= end && same_place && !host.must_draw && host.screenshot_path.empty()) return;
  // The software renderer draws into the window's own surface, which keeps the last picture: only the
  // changed rows need drawing again, when each texture row covers a whole number of output rows.
  const int32_t texture_width = plan.sharp ? plan.a * plan.k : plan.a;
  const int32_t texture_height = plan.sharp ? plan.b * plan.k : plan.b;
  const float times = rect.h / static_cast<float>(texture_height);
  const bool rows_only = !plan.whole_texture && same_place && !host.must_draw && host.screenshot_path.empty() &&
                         first < end && SDL_strcmp(SDL_GetRendererName(host.renderer), "software") == 0 &&
                         WholeTimes(rect, texture_width, texture_height, plan.nearest) != 0;
  host.must_draw = false;
  SDL_Texture* texture = plan.sharp ? host.sharp_texture : host.frame_texture;
  if (rows_only && plan.split) {
    DrawSplitRows(host, plan, first / plan.scale, (end + plan.scale - 1) / plan.scale);
    SDL_RenderPresent(host.renderer);
    return;
  }
  if (rows_only) {
    const int32_t row_factor = plan.sharp ? plan.k : 1;
    const SDL_FRect from{0.0f, static_cast<float>(first * row_factor), static_cast<float>(texture_width),
                         static_cast<float>((end - first) * row_factor)};
    const SDL_FRect to{rect.x, rect.y + from.y * times, rect.w, from.h * times};
    SDL_RenderTexture(host.renderer, texture, &from, &to);
    SDL_RenderPresent(host.renderer);
    return;
  }
  // A picture that covers the whole output leaves nothing for the clear to show.
  if (rect.x != 0 || rect.y != 0 || rect.w != static_cast<float>(host.output_width) ||
      rect.h != static_cast<float>(host.output_height)) {
    SDL_RenderClear(host.renderer);
  }
  if (plan.split) {
    DrawSplitRows(host, plan, 0, kLogicalHeight);
  } else {
    SDL_RenderTexture(host.renderer, texture, nullptr, &rect);
  }
  host.drawn_rect = rect;
  TakePendingScreenshot(host);
  SDL_RenderPresent(host.renderer);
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
  mwgdi::GdiState* gdi = mwgdi::CurrentGdi();
  if (manager == nullptr || gdi == nullptr) return;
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
  FramePlan plan;
  if (!PlanFrame(host, w, h, true, plan)) return;
  const mwgdi::Surface logical = gdi->screen.Logical();
  const int32_t lw = logical.width;
  // Drawn pixel for pixel, a row without detail is the same pixels when the renderer enlarges its logical
  // pixels: only those are converted and uploaded for it.
  if (scale > 1 && plan.direct == nullptr && !plan.sharp && !host.trace_outlines &&
      WholeTimes(host.present_rect, w, h, plan.nearest) != 0 &&
      EnsureTexture(host.renderer, host.logical_texture, host.logical_texture_width, host.logical_texture_height, lw,
                    kLogicalHeight, host.texture_valid)) {
    SDL_SetTextureScaleMode(host.logical_texture, SDL_SCALEMODE_NEAREST);
    plan.split = true;
    plan.scale = scale;
    plan.mode = kSplitMode;
  }
  SDL_Surface* const direct = plan.direct;
  const int32_t times = plan.times;
  plan.whole_texture = !host.texture_valid || host.texture_mode != plan.mode;
  const SDL_FRect rect = host.present_rect;
  const bool same_place = rect.x == host.drawn_rect.x && rect.y == host.drawn_rect.y &&
                          rect.w == host.drawn_rect.w && rect.h == host.drawn_rect.h;
  // Drawn straight into the window, a frame the window no longer shows is converted whole.
  const bool redraw = direct != nullptr && (!same_place || host.must_draw);
  if (!host.frame_valid || host.source_width != w || host.source_height != h || host.trace_outlines ||
      host.outlines_drawn || plan.whole_texture || redraw) {
    full = true;
  }
  const auto row_bytes = static_cast<size_t>(w);
  host.source_copy.resize(row_bytes * static_cast<size_t>(h));
  host.logical_copy.resize(static_cast<size_t>(lw) * kLogicalHeight);
  host.row_detail.resize(kLogicalHeight);
  host.source_width = w;
  host.source_height = h;
  // A row whose scaled copy is its logical pixels enlarged is converted at the logical size and compared by
  // its logical pixels alone; a row with detail is converted and compared whole.
  const auto scaled_rows = [&](int32_t row) {
    return surface.pixels + static_cast<ptrdiff_t>(row) * scale * surface.pitch;
  };
  std::vector<uint8_t> dirty(kLogicalHeight, 0);
  for (int32_t row = 0; row < kLogicalHeight; ++row) {
    const uint8_t detail = scale > 1 && gdi->screen.RowHasDetail(row) ? 1 : 0;
    uint8_t& shown = host.row_detail[static_cast<size_t>(row)];
    const uint8_t* source = detail != 0 ? scaled_rows(row) : logical.pixels + static_cast<ptrdiff_t>(row) * lw;
    uint8_t* copy = detail != 0 ? host.source_copy.data() + static_cast<size_t>(row) * scale * row_bytes
                                : host.logical_copy.data() + static_cast<size_t>(row) * lw;
    const size_t bytes = detail != 0 ? static_cast<size_t>(scale) * row_bytes : static_cast<size_t>(lw);
    if (full || shown != detail || std::memcmp(source, copy, bytes) != 0) {
      // A whole conversion keeps the bytes as it reads them.
      if (!full) std::memcpy(copy, source, bytes);
      shown = detail;
      dirty[static_cast<size_t>(row)] = 1;
    }
  }
  // The caret is inverted over fresh rows only: when it moved, blinked or its rows changed, all the rows it
  // covered before or covers now are converted again.
  std::vector<RECT> caret = CaretDrawArea();
  bool caret_rows_dirty = caret != host.caret_area;
  for (const std::vector<RECT>* area : {&host.caret_area, &caret}) {
    for (const RECT& part : *area) {
      for (int32_t row = part.top; row < std::min(kLogicalHeight, part.bottom); ++row) {
        caret_rows_dirty = caret_rows_dirty || dirty[static_cast<size_t>(row)] != 0;
      }
    }
  }
  if (caret_rows_dirty) {
    for (const std::vector<RECT>* area : {&host.caret_area, &caret}) {
      for (const RECT& part : *area) {
        for (int32_t row = part.top; row < std::min(kLogicalHeight, part.bottom); ++row) {
          dirty[static_cast<size_t>(row)] = 1;
        }
      }
    }
  }
  uint32_t palette[256];
  for (size_t i = 0; i < 256; ++i) palette[i] = host.palette[i] | 0xFF000000;
  const PaletteRows palette_rows(palette);
  // Frame rows from..to-1 (logical rows) into `out`, `pitch` pixels a row, each row `plain` output rows: a
  // row without detail from its logical pixels `plain` times across and down, a row with detail from its
  // scaled rows, each `fine` times across and down (so plain is scale x fine; the logical texture holds rows
  // without detail alone, at 1). Each row is converted once and copied down; in a whole conversion, which
  // converts every row, the source bytes are kept for the next present's comparison on the way.
  const auto convert = [&](int32_t from, int32_t to, uint32_t* out, size_t pitch, int32_t plain, int32_t fine) {
    for (int32_t row = from; row < to; ++row) {
      uint32_t* first = out + static_cast<size_t>(row - from) * plain * pitch;
      if (plain == 1 && pitch == static_cast<size_t>(lw) && host.row_detail[static_cast<size_t>(row)] == 0) {
        // Rows without detail lying one after another in both are converted as one run.
        int32_t run_end = row + 1;
        while (run_end < to && host.row_detail[static_cast<size_t>(run_end)] == 0) ++run_end;
        uint8_t* keep = full ? host.logical_copy.data() + static_cast<size_t>(row) * lw : nullptr;
        palette_rows.Convert(logical.pixels + static_cast<ptrdiff_t>(row) * lw, (run_end - row) * lw, first, keep);
        for (int32_t y = row; y < run_end; ++y) {
          InvertCaretRow(caret, y, out + static_cast<size_t>(y - from) * pitch, 1);
        }
        row = run_end - 1;
        continue;
      }
      if (host.row_detail[static_cast<size_t>(row)] != 0) {
        const size_t bytes = static_cast<size_t>(w) * static_cast<size_t>(fine) * sizeof(uint32_t);
        for (int32_t dy = 0; dy < scale; ++dy) {
          const uint8_t* source = scaled_rows(row) + static_cast<ptrdiff_t>(dy) * surface.pitch;
          uint32_t* line = first + static_cast<size_t>(dy) * fine * pitch;
          uint8_t* keep =
              full ? host.source_copy.data() + (static_cast<size_t>(row) * scale + dy) * row_bytes : nullptr;
          EnlargePaletteRow(palette_rows, source, w, fine, line, keep);
          for (int32_t k = 1; k < fine; ++k) std::memcpy(line + static_cast<size_t>(k) * pitch, line, bytes);
        }
      } else {
        const size_t bytes = static_cast<size_t>(lw) * static_cast<size_t>(plain) * sizeof(uint32_t);
        uint8_t* keep = full ? host.logical_copy.data() + static_cast<size_t>(row) * lw : nullptr;
        EnlargePaletteRow(palette_rows, logical.pixels + static_cast<ptrdiff_t>(row) * lw, lw, plain, first, keep);
        for (int32_t k = 1; k < plain; ++k) std::memcpy(first + static_cast<size_t>(k) * pitch, first, bytes);
      }
      for (int32_t dy = 0; dy < plain; ++dy) {
        InvertCaretRow(caret, row * plain + dy, first + static_cast<size_t>(dy) * pitch, plain);
      }
    }
  };
  int32_t first = kLogicalHeight;
  int32_t end = 0;
  for (int32_t row = 0; row < kLogicalHeight; ++row) {
    if (dirty[static_cast<size_t>(row)] == 0) continue;
    first = std::min(first, row);
    end = row + 1;
  }
  if (direct != nullptr) {
    if (first >= end && host.screenshot_path.empty()) {
      host.caret_area = std::move(caret);
      return;
    }
    const bool covers = rect.x == 0 && rect.y == 0 && rect.w == static_cast<float>(host.output_width) &&
                        rect.h == static_cast<float>(host.output_height);
    // A picture that covers the whole output leaves nothing for the clear to show.
    if ((redraw || plan.whole_texture) && !covers) {
      SDL_RenderClear(host.renderer);
    }
    // Whatever the renderer still holds queued lands in the window before the frame, not over it.
    SDL_FlushRenderer(host.renderer);
    if (first < end) {
      const auto pitch = static_cast<size_t>(direct->pitch) / sizeof(uint32_t);
      const int32_t plain = scale * times;
      uint32_t* origin = static_cast<uint32_t*>(direct->pixels) + static_cast<size_t>(rect.y) * pitch +
                         static_cast<size_t>(rect.x);
      // Each run of changed rows; the window keeps the others.
      for (int32_t row = first; row < end;) {
        int32_t run_end = row;
        while (run_end < end && dirty[static_cast<size_t>(run_end)] != 0) ++run_end;
        if (run_end > row) convert(row, run_end, origin + static_cast<size_t>(row) * plain * pitch, pitch, plain, times);
        row = std::max(run_end, row + 1);
      }
      host.texture_valid = true;
      host.texture_mode = plan.mode;
    }
    host.caret_area = std::move(caret);
    host.outlines_drawn = false;
    host.frame_valid = true;
    host.drawn_rect = rect;
    host.must_draw = false;
    TakePendingScreenshot(host);
    SDL_RenderPresent(host.renderer);
    return;
  }
  if (plan.sharp) {
    // The sharp enlargement is made from the whole frame.
    host.frame.resize(row_bytes * static_cast<size_t>(h));
    if (first < end) {
      convert(first, end, host.frame.data() + static_cast<size_t>(first) * scale * row_bytes, row_bytes, scale, 1);
    }
    if (host.trace_outlines) DrawOutlines(host.frame.data(), row_bytes, w, scale);
    if (first < end) UploadFrameRows(host, plan, host.frame.data(), first * scale, end * scale);
  } else {
    // Straight into the texture, one locked band per run of changed rows (of rows alike in detail when
    // split), each band written whole.
    const auto in_logical = [&](int32_t row) { return plan.split && host.row_detail[static_cast<size_t>(row)] == 0; };
    for (int32_t row = first; row < end;) {
      if (dirty[static_cast<size_t>(row)] == 0) {
        ++row;
        continue;
      }
      const bool logical_rows = in_logical(row);
      int32_t run_end = row;
      while (run_end < end && dirty[static_cast<size_t>(run_end)] != 0 && in_logical(run_end) == logical_rows) {
        ++run_end;
      }
      const int32_t factor = logical_rows ? 1 : scale;
      SDL_Texture* texture = logical_rows ? host.logical_texture : host.frame_texture;
      const SDL_Rect band{0, row * factor, logical_rows ? lw : w, (run_end - row) * factor};
      void* locked = nullptr;
      int locked_pitch = 0;
      if (!SDL_LockTexture(texture, &band, &locked, &locked_pitch)) {
        host.frame_valid = false;
        host.texture_valid = false;
        return;
      }
      const auto pitch = static_cast<size_t>(locked_pitch) / sizeof(uint32_t);
      convert(row, run_end, static_cast<uint32_t*>(locked), pitch, factor, 1);
      // Outlines are drawn only over a whole conversion, which is one band (never split).
      if (host.trace_outlines) DrawOutlines(static_cast<uint32_t*>(locked), pitch, w, scale);
      SDL_UnlockTexture(texture);
      row = run_end;
    }
  }
  host.caret_area = std::move(caret);
  host.outlines_drawn = host.trace_outlines;
  host.frame_valid = true;
  if (first < end) {
    host.texture_valid = true;
    host.texture_mode = plan.mode;
  }
  DrawFrame(host, plan, first * scale, end * scale);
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
  FramePlan plan;
  if (pixels == nullptr || host == nullptr || !PlanFrame(*host, a, b, false, plan)) return;
  if (plan.whole_texture) {
    first = 0;
    end = b;
  }
  if (first < end) {
    UploadFrameRows(*host, plan, pixels, first, end);
    host->texture_valid = true;
    host->texture_mode = plan.mode;
  }
  DrawFrame(*host, plan, first, end);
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
// keeps the old one. Into `buffer` when given (grown to the bound and kept), else SDL's own memory.
bool SaveSurfaceBmp(SDL_Surface* surface, const char* path, std::vector<uint8_t>* buffer = nullptr) {
  // One allocation for the whole file: grown row by row, a large picture is copied over and over.
  const Sint64 bound = static_cast<Sint64>(surface->w) * surface->h * 4 + 1024;
  SDL_IOStream* memory = nullptr;
  if (buffer != nullptr) {
    if (buffer->size() < static_cast<size_t>(bound)) buffer->resize(static_cast<size_t>(bound));
    memory = SDL_IOFromMem(buffer->data(), buffer->size());
  } else {
    memory = SDL_IOFromDynamicMem();
    if (memory != nullptr) {
      SDL_SetNumberProperty(SDL_GetIOProperties(memory), SDL_PROP_IOSTREAM_DYNAMIC_CHUNKSIZE_NUMBER, bound);
    }
  }
  if (memory == nullptr) return false;
  bool saved = SDL_SaveBMP_IO(surface, memory, false);
  if (saved) {
    // The file ends where the writer stopped; a fixed buffer's size is only its room.
    const Sint64 size = buffer != nullptr ? SDL_TellIO(memory) : SDL_GetIOSize(memory);
    const auto* bytes =
        buffer != nullptr
            ? reinterpret_cast<const char*>(buffer->data())
            : static_cast<const char*>(SDL_GetPointerProperty(SDL_GetIOProperties(memory),
                                                              SDL_PROP_IOSTREAM_DYNAMIC_MEMORY_POINTER, nullptr));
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

bool SavePixelsBmp(const uint32_t* pixels, int32_t width, int32_t height, const char* path, BmpScratch* scratch) {
  if (pixels == nullptr || width <= 0 || height <= 0 || width > 16384 || height > 16384 || path == nullptr ||
      *path == '\0') {
    return false;
  }
  SDL_Surface* surface = nullptr;
  if (scratch != nullptr) {
    // The rows in the file's own order, so the BMP writer makes no converted copy of its own; padded to
    // four bytes as that copy's are, since the header's image size is the rows' pitch times the height.
    const int32_t pitch = (width * 3 + 3) & ~3;
    scratch->rows.resize(static_cast<size_t>(pitch) * static_cast<size_t>(height));
    if (!SDL_ConvertPixels(width, height, SDL_PIXELFORMAT_XRGB8888, pixels, width * 4, SDL_PIXELFORMAT_BGR24,
                           scratch->rows.data(), pitch)) {
      return false;
    }
    surface = SDL_CreateSurfaceFrom(width, height, SDL_PIXELFORMAT_BGR24, scratch->rows.data(), pitch);
  } else {
    surface = SDL_CreateSurfaceFrom(width, height, SDL_PIXELFORMAT_XRGB8888, const_cast<uint32_t*>(pixels), width * 4);
  }
  if (surface == nullptr) return false;
  const bool saved = SaveSurfaceBmp(surface, path, scratch != nullptr ? &scratch->file : nullptr);
  SDL_DestroySurface(surface);
  return saved;
}

}  // namespace qor::minwin
