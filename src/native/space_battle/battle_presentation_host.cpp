/*
 * Runs a battle on the program's own SDL window. Platform events become the screen's input records
 * and wait in a queue; a frame hands them to the screen, advances its time, updates the sounds,
 * lets it draw into a canvas and replays that canvas to the window. Opening takes the window over
 * and saves the renderer state that closing puts back, and the window is presented to only between
 * the two. The same canvas can also be replayed into an offscreen texture, which is written out as
 * a PNG band by band or simply drawn to the end. Sprites, audio player and replayer are made on
 * first need and then shared by the screens of one host.
 */
#include "native/space_battle/battle_presentation_host.h"

#include <SDL3/SDL_hints.h>
#include <SDL3/SDL_init.h>
#include <SDL3/SDL_keyboard.h>
#include <SDL3/SDL_mouse.h>
#include <SDL3/SDL_stdinc.h>
#include <SDL3/SDL_surface.h>
#include <SDL3/SDL_timer.h>
#include <SDL3/SDL_video.h>
#include <png.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <utility>

#include "battle/battle.h"
#include "battle_ui/battle_ui_state.h"
#include "battle_ui/hud/command_hud.h"
#include "battle_ui/ui.h"
#include "native/space_battle/pack_sprite_source.h"

namespace qor::native::space_battle {

namespace {

// Scales a window point to output pixels, where the screen lays itself out; unchanged when a size is
// unknown.
void ToOutput(SDL_Window* window, SDL_Renderer* renderer, float& x, float& y) {
  int window_w = 0;
  int window_h = 0;
  int output_w = 0;
  int output_h = 0;
  if (window == nullptr || renderer == nullptr || !SDL_GetWindowSize(window, &window_w, &window_h) ||
      !SDL_GetRenderOutputSize(renderer, &output_w, &output_h) || window_w <= 0 || window_h <= 0) {
    return;
  }
  // Each axis has its own ratio: in a window 1280 wide with an output of 2560 pixels, x = 100
  // becomes 200. The checks above keep a size of 0 out of the divisions.
  x = x * static_cast<float>(output_w) / static_cast<float>(window_w);
  y = y * static_cast<float>(output_h) / static_cast<float>(window_h);
}

// The screen's button of an SDL button: 0 left, 1 right, 2 middle; -1 for the others.
int32_t ScreenButton(uint8_t sdl_button) {
  switch (sdl_button) {
    case SDL_BUTTON_LEFT:
      return BattleHostEvent::kLeftButton;
    case SDL_BUTTON_RIGHT:
      return BattleHostEvent::kRightButton;
    case SDL_BUTTON_MIDDLE:
      return BattleHostEvent::kMiddleButton;
    default:
      // To be dropped before the number is used as a shift: TranslatePlatformEvent turns the other
      // three into the mask bits 1, 2 and 4.
      return -1;
  }
}

// SDL's masks cover the left and right key together, so the screen doesn't learn which side was
// held. The GUI key counts as Control, in line with BattleKeyFromScancode, which gives both the
// same key number.
uint8_t ScreenModifiers(SDL_Keymod mod) {
  uint8_t bits = 0;
  if ((mod & SDL_KMOD_SHIFT) != 0) bits |= BattleHostEvent::kShift;
  if ((mod & (SDL_KMOD_CTRL | SDL_KMOD_GUI)) != 0) bits |= BattleHostEvent::kControl;
  if ((mod & SDL_KMOD_ALT) != 0) bits |= BattleHostEvent::kAlt;
  return bits;
}

// QOR_BATTLE_UI_SCALE as a positive decimal number; none otherwise.
std::optional<float> ScaleFromEnvironment() {
  const char* text = std::getenv("QOR_BATTLE_UI_SCALE");
  if (text == nullptr) return std::nullopt;
  char* end = nullptr;
  const float scale = std::strtof(text, &end);
  // An end still at the start means that no number was read. The finite check turns away "inf" and
  // "nan", which strtof accepts.
  if (end == text || !std::isfinite(scale) || scale <= 0) return std::nullopt;
  return scale;
}

// Ignores case. A null name matches nothing, so HasVideoOutput can pass on a driver or hint that
// isn't set.
bool IsDriver(const char* name, const char* wanted) { return name != nullptr && SDL_strcasecmp(name, wanted) == 0; }

// libpng reports its failures by jumping back to the writer with the reason kept.
struct PngWrite {
  // Null once closed, which tells DiscardPng whether there is still something to close.
  std::FILE* file = nullptr;
  char error[160] = {};
  SDL_Surface* band = nullptr;  // the rows being written
  // Chooses between the two messages CaptureDrawListToPng can print.
  bool readBack = true;         // false: the failure was reading the target back
};

// libpng doesn't expect its error handler to return, so this one leaves by the jump to the setjmp
// in WriteTargetPng. The PngWrite is the pointer that was given to png_create_write_struct.
void OnPngError(png_structp png, png_const_charp message) {
  auto* write = static_cast<PngWrite*>(png_get_error_ptr(png));
  std::snprintf(write->error, sizeof(write->error), "%s", message != nullptr ? message : "libpng error");
  png_longjmp(png, 1);
}

// A warning doesn't stop the writing. Without a handler of our own libpng would print it to
// stderr.
void OnPngWarning(png_structp, png_const_charp) {}

// Opens the file a picture is written to; false with the reason in `write.error`.
bool OpenPng(const std::string& path, PngWrite& write) {
  // Binary mode keeps Windows from altering line-feed bytes in the picture. A file already at this
  // path is emptied here, before anything is drawn.
  write.file = std::fopen(path.c_str(), "wb");
  if (write.file != nullptr) return true;
  std::snprintf(write.error, sizeof(write.error), "%s", std::strerror(errno));
  return false;
}

// Closes the file if still open and removes it: nothing half-written is left behind.
void DiscardPng(const std::string& path, PngWrite& write) {
  // Closed before the removal, because Windows normally refuses to delete a file that is still
  // open.
  if (write.file != nullptr) std::fclose(write.file);
  write.file = nullptr;
  std::error_code ignored;
  // With an error code, a file that can't be removed raises no exception, and the failure the
  // caller reports remains the first one.
  std::filesystem::remove(path, ignored);
}

// Rows are read back this many bytes at a time: a read-back of the whole target takes a fresh buffer its size
// (16 MB at 2560 x 1600) for every shot, while a band this small is served from memory already in use.
constexpr int kReadBackBandBytes = 64 * 1024;

// The band of the current render target's rows from `top`, as four-byte rows red first or blue first, alpha
// last; null with the reason in `write.error`.
SDL_Surface* ReadBand(SDL_Renderer* renderer, int width, int top, int rows, PngWrite& write) {
  const SDL_Rect rect{0, top, width, rows};
  // The surface is a new one that the caller has to destroy. Rows come from whatever target is
  // current, so the target must stay set until the last band is read.
  SDL_Surface* band = SDL_RenderReadPixels(renderer, &rect);
  // Both layouts named here go to libpng without a conversion, the blue-first one with
  // png_set_bgr. Others are converted, and the surface they came in is freed at once.
  if (band != nullptr && band->format != SDL_PIXELFORMAT_RGBA32 && band->format != SDL_PIXELFORMAT_BGRA32) {
    SDL_Surface* rgba = SDL_ConvertSurface(band, SDL_PIXELFORMAT_RGBA32);
    SDL_DestroySurface(band);
    band = rgba;
  }
  if (band == nullptr) {
    write.readBack = false;
    std::snprintf(write.error, sizeof(write.error), "%s", SDL_GetError());
  }
  return band;
}

// Reads the renderer's current target back, `width` x `height`, and writes it as an 8-bit RGBA PNG to the
// opened file, which is closed (the file is null after); false with the reason in `write.error`. No object with
// a destructor lives across the jump: the band being written is held in `write`.
bool WriteTargetPng(SDL_Renderer* renderer, int width, int height, PngWrite& write) {
  // At 2560 wide a row takes 10240 bytes, so a band is 65536 / 10240 = 6 rows. Above 16384 pixels
  // the division gives 0, and the minimum of 1 keeps the loop below moving. The width must be
  // above 0.
  const int bandRows = std::max(1, kReadBackBandBytes / (4 * width));
  // The first band is read before libpng is set up, since its layout decides on png_set_bgr for
  // the whole picture and a failed read then has no libpng structures to free.
  write.band = ReadBand(renderer, width, 0, std::min(bandRows, height), write);
  if (write.band == nullptr) {
    std::fclose(std::exchange(write.file, nullptr));
    return false;
  }
  const bool bgr = write.band->format == SDL_PIXELFORMAT_BGRA32;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &write, &OnPngError, &OnPngWarning);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  if (png == nullptr || info == nullptr) {
    // Accepts null for either one, so this serves both failures: no write structure, or a write
    // structure without its info.
    png_destroy_write_struct(&png, &info);
    SDL_DestroySurface(std::exchange(write.band, nullptr));
    std::fclose(std::exchange(write.file, nullptr));
    std::snprintf(write.error, sizeof(write.error), "out of memory");
    return false;
  }
  // The direct call returns 0 and goes on; a libpng error in the calls below comes back here with
  // another value. png and info are not changed between the two, so their values still hold after
  // the jump and can be freed.
  if (setjmp(png_jmpbuf(png)) != 0) {
    png_destroy_write_struct(&png, &info);
    SDL_DestroySurface(std::exchange(write.band, nullptr));
    std::fclose(std::exchange(write.file, nullptr));
    return false;
  }
  // libpng writes through this file but doesn't close it, so each way out of the function does
  // that itself.
  png_init_io(png, write.file);
  // Shots are written for speed: the row-above filter alone and zlib's quickest level encode about four
  // times faster than trying every filter at the default level, for files about a third larger.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
  png_set_compression_level(png, 1);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // Writes the header, so the filter, level and picture format have to be set before it.
  png_write_info(png, info);
  // The file is RGBA in both cases: libpng swaps red and blue as the rows pass. It has to be asked
  // before the first row.
  if (bgr) png_set_bgr(png);
  for (int top = 0; top < height; top += bandRows) {
    // The band for the top rows was read above. Each later one replaces the band before it, so no
    // more than one is held at a time.
    if (top > 0) {
      SDL_DestroySurface(std::exchange(write.band, nullptr));
      write.band = ReadBand(renderer, width, top, std::min(bandRows, height - top), write);
      // The choice made by png_set_bgr covers every row, so a band in the other layout would have
      // red and blue exchanged. png_error doesn't return; the branch at setjmp frees the band, if
      // there is one, and closes the file.
      if (write.band == nullptr || (write.band->format == SDL_PIXELFORMAT_BGRA32) != bgr) {
        if (write.band != nullptr) std::snprintf(write.error, sizeof(write.error), "the read-back changed its layout");
        png_error(png, write.error);
      }
    }
    const auto* pixels = static_cast<const uint8_t*>(write.band->pixels);
    // Rows are found by the pitch, which may be larger than 4 * width. The band's own height is
    // used because the last band can be short: 1600 rows in bands of 6 leave 4 for the last.
    for (int y = 0; y < write.band->h; ++y) png_write_row(png, pixels + static_cast<ptrdiff_t>(y) * write.band->pitch);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  SDL_DestroySurface(std::exchange(write.band, nullptr));
  // Closing flushes what the C library still buffers, so a full disk may show up only here. The
  // picture counts as saved only when this succeeds.
  if (std::fclose(std::exchange(write.file, nullptr)) != 0) {
    std::snprintf(write.error, sizeof(write.error), "%s", std::strerror(errno));
    return false;
  }
  return true;
}

}  // namespace

// Numbers the keys for the screen: letters 1-26, digits 27-36, F1-F12 37-48 and the table's keys
// 49-76, with 0 for a key that has no number. D gives 1 + 3 = 4, the digit 5 gives 28 + 4 = 32 and
// F10 gives 37 + 9 = 46. Scancodes stand for positions on the keyboard, so the result doesn't
// depend on the chosen keyboard layout.
uint8_t BattleKeyFromScancode(SDL_Scancode code) {
  if (code >= SDL_SCANCODE_A && code <= SDL_SCANCODE_Z) return static_cast<uint8_t>(1 + (code - SDL_SCANCODE_A));
  // SDL places 0 after 9, so it can't be part of the range below.
  if (code == SDL_SCANCODE_0) return 27;
  if (code >= SDL_SCANCODE_1 && code <= SDL_SCANCODE_9) return static_cast<uint8_t>(28 + (code - SDL_SCANCODE_1));
  if (code >= SDL_SCANCODE_F1 && code <= SDL_SCANCODE_F12) return static_cast<uint8_t>(37 + (code - SDL_SCANCODE_F1));
  struct Entry {
    SDL_Scancode code;
    uint8_t key;
  };
  // Keys that mean the same to the screen share a number: both Enter keys are 52, and the left and
  // right modifiers are 74 to 76.
  static constexpr Entry kKeys[] = {
      {SDL_SCANCODE_ESCAPE, 49},     {SDL_SCANCODE_TAB, 50},          {SDL_SCANCODE_SPACE, 51},
      {SDL_SCANCODE_RETURN, 52},     {SDL_SCANCODE_KP_ENTER, 52},     {SDL_SCANCODE_BACKSPACE, 53},
      {SDL_SCANCODE_DELETE, 54},     {SDL_SCANCODE_INSERT, 55},       {SDL_SCANCODE_HOME, 56},
      {SDL_SCANCODE_END, 57},        {SDL_SCANCODE_PAGEUP, 58},       {SDL_SCANCODE_PAGEDOWN, 59},
      {SDL_SCANCODE_LEFT, 60},       {SDL_SCANCODE_RIGHT, 61},        {SDL_SCANCODE_UP, 62},
      {SDL_SCANCODE_DOWN, 63},       {SDL_SCANCODE_MINUS, 64},        {SDL_SCANCODE_EQUALS, 65},
      {SDL_SCANCODE_LEFTBRACKET, 66}, {SDL_SCANCODE_RIGHTBRACKET, 67}, {SDL_SCANCODE_COMMA, 68},
      {SDL_SCANCODE_PERIOD, 69},     {SDL_SCANCODE_SLASH, 70},        {SDL_SCANCODE_GRAVE, 71},
      {SDL_SCANCODE_KP_PLUS, 72},    {SDL_SCANCODE_KP_MINUS, 73},     {SDL_SCANCODE_LSHIFT, 74},
      {SDL_SCANCODE_RSHIFT, 74},     {SDL_SCANCODE_LCTRL, 75},        {SDL_SCANCODE_RCTRL, 75},
      {SDL_SCANCODE_LGUI, 75},       {SDL_SCANCODE_RGUI, 75},         {SDL_SCANCODE_LALT, 76},
      {SDL_SCANCODE_RALT, 76},
  };
  for (const Entry& entry : kKeys) {
    if (entry.code == code) return entry.key;
  }
  return 0;
}

ViewportInfo CurrentViewMetrics(SDL_Window* window, SDL_Renderer* renderer) {
  ViewportInfo info;
  // The record keeps its default values when there is nothing to measure.
  if (window == nullptr || renderer == nullptr) return info;
  int w = 0;
  int h = 0;
  if (SDL_GetRenderOutputSize(renderer, &w, &h)) {
    info.width = w;
    info.height = h;
  }
  const float density = SDL_GetWindowPixelDensity(window);
  // SDL answers 0 when it can't tell the density; 1 then treats a window unit as a pixel.
  info.pixelDensity = density > 0 ? density : 1.0f;
  const std::optional<float> scale = ScaleFromEnvironment();
  // The environment's scale is taken as it is, even below 1, while the display's is raised to at
  // least 1: 0.75 stays 0.75 from the variable but becomes 1 from the display. The minimum also
  // covers the 0 SDL returns on failure.
  info.uiScale = scale.has_value() ? *scale : std::max(SDL_GetWindowDisplayScale(window), 1.0f);
  return info;
}

// Makes at most one record of an SDL event, and none of an event the screen has no use for.
// `buttons` is the caller's mask of held buttons, updated here on presses, releases and loss of
// focus, so events have to be passed in the order they came and with the same mask.
std::optional<BattleHostEvent> TranslatePlatformEvent(const SDL_Event& event, SDL_Window* window,
                                                      SDL_Renderer* renderer, uint8_t& buttons) {
  if (minwin::IsWindowGeometryEvent(event)) {
    BattleHostEvent record = BattleHostEvent::OfKind(BattleHostEvent::kLayout);
    // Measured anew from the window and renderer rather than taken from the event, so size,
    // density and scale in one record belong together.
    record.viewport = CurrentViewMetrics(window, renderer);
    return record;
  }
  switch (event.type) {
    case SDL_EVENT_QUIT:
    case SDL_EVENT_WINDOW_CLOSE_REQUESTED:
      return BattleHostEvent::OfKind(BattleHostEvent::kClose);
    case SDL_EVENT_WINDOW_MINIMIZED:
    case SDL_EVENT_WINDOW_FOCUS_LOST:
      // No button stays held across the loss, nor the capture that held it.
      buttons = 0;
      SDL_CaptureMouse(false);
      return BattleHostEvent::OfKind(BattleHostEvent::kFocusLost);
    case SDL_EVENT_WINDOW_MOUSE_LEAVE:
    case SDL_EVENT_MOUSE_MOTION: {
      // A pointer that left the window is nowhere on the view.
      const bool left = event.type == SDL_EVENT_WINDOW_MOUSE_LEAVE;
      float x = left ? -1.0f : event.motion.x;
      float y = left ? -1.0f : event.motion.y;
      // The -1 of a pointer that left is a marker, not a position, and must not be scaled.
      if (!left) ToOutput(window, renderer, x, y);
      BattleHostEvent record = BattleHostEvent::Pointer(BattleHostEvent::kPointerMotion, x, y);
      record.held = buttons;
      record.modifiers = ScreenModifiers(SDL_GetModState());
      return record;
    }
    case SDL_EVENT_MOUSE_BUTTON_DOWN:
    case SDL_EVENT_MOUSE_BUTTON_UP: {
      const int32_t button = ScreenButton(event.button.button);
      if (button < 0) return std::nullopt;
      const uint8_t bit = static_cast<uint8_t>(1u << button);
      const bool down = event.type == SDL_EVENT_MOUSE_BUTTON_DOWN;
      // With left held the mask is 1; pressing right makes it 3, and releasing left then leaves 2.
      buttons = down ? static_cast<uint8_t>(buttons | bit) : static_cast<uint8_t>(buttons & ~bit);
      // A drag that leaves the window keeps reporting to the screen until the buttons are released.
      SDL_CaptureMouse(buttons != 0);
      float x = event.button.x;
      float y = event.button.y;
      ToOutput(window, renderer, x, y);
      BattleHostEvent record = BattleHostEvent::Pointer(BattleHostEvent::kPointerButton, x, y, button, down);
      // Reports at least one click, also when SDL counts none.
      record.clicks = event.button.clicks > 1 ? event.button.clicks : 1;
      record.modifiers = ScreenModifiers(SDL_GetModState());
      return record;
    }
    case SDL_EVENT_MOUSE_WHEEL: {
      float x = event.wheel.mouse_x;
      float y = event.wheel.mouse_y;
      ToOutput(window, renderer, x, y);
      BattleHostEvent record = BattleHostEvent::Pointer(BattleHostEvent::kWheel, x, y);
      const bool flipped = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED;
      // SDL gives both axes with the opposite sign when the direction is flipped. Negating them
      // gives the screen one meaning for each sign.
      record.wheel = flipped ? -event.wheel.y : event.wheel.y;
      record.wheelX = flipped ? -event.wheel.x : event.wheel.x;
      // Touchpads and smooth wheels report parts of a step.
      record.precise = event.wheel.y != std::trunc(event.wheel.y) || event.wheel.x != std::trunc(event.wheel.x) ? 1 : 0;
      record.modifiers = ScreenModifiers(SDL_GetModState());
      return record;
    }
    case SDL_EVENT_KEY_DOWN:
    case SDL_EVENT_KEY_UP: {
      const uint8_t key = BattleKeyFromScancode(event.key.scancode);
      // A key without a number goes no further; what it types can still arrive as a text event.
      if (key == 0) return std::nullopt;
      BattleHostEvent record = BattleHostEvent::Key(key, event.key.down);
      record.repeat = event.key.repeat ? 1 : 0;
      // A key event carries the modifiers of its own moment. Mouse events have none, so those
      // records ask for the current state instead.
      record.modifiers = ScreenModifiers(event.key.mod);
      return record;
    }
    case SDL_EVENT_TEXT_INPUT: {
      BattleHostEvent record = BattleHostEvent::OfKind(BattleHostEvent::kText);
      if (event.text.text != nullptr) record.text = event.text.text;
      return record;
    }
    default:
      return std::nullopt;
  }
}

// Tells whether a battle can be shown, and may be asked before SDL's video has started. Until then
// the driver's name is all there is to go by, and a name that isn't set counts as a real display.
// Once video runs, a host renderer must exist too.
bool HasVideoOutput() {
  const bool video = SDL_WasInit(SDL_INIT_VIDEO) != 0;
  // Before video starts, the driver SDL will start: its hint (which SDL_VIDEO_DRIVER in the environment
  // sets), else the older variable's name.
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!video) {
    driver = SDL_GetHint(SDL_HINT_VIDEO_DRIVER);
    if (driver == nullptr) driver = SDL_getenv("SDL_VIDEODRIVER");
  }
  // These drivers show nothing to anyone: a battle there is resolved without the screen.
  if (IsDriver(driver, "dummy") || IsDriver(driver, "offscreen")) return false;
  if (!video) return true;
  return minwin::GetHostRenderer() != nullptr;
}

// Seconds from SDL's nanosecond counter, which starts with the library. Only differences between
// two readings carry meaning.
double PresentationClock() { return static_cast<double>(SDL_GetTicksNS()) / 1e9; }

// ---- the hosted screen ----

namespace {

// The flow's drawing context over the screen's widgets.
class BattleUiOverWidgets final : public BattleUi {
 public:
  // Keeps a reference to the widgets, so it must not outlive them; FlowPanel makes a new one for
  // each draw.
  explicit BattleUiOverWidgets(battle_ui::Ui& ui) : ui_(ui) {}
  Rect Panel(const Rect& rect, std::string_view title) override { return Of(ui_.Panel(To(rect), title)); }
  void HitRegion(uint64_t id, const Rect& rect) override { ui_.HitRegion(id, To(rect), false); }
  bool Button(uint64_t id, const Rect& rect, std::string_view label) override {
    return ui_.Button(id, To(rect), label);
  }
  float Scale() const override { return ui_.Scale(); }

 private:
  // The two rectangle types differ only in name here: the four values pass over in the same order
  // and unscaled.
  static battle_ui::Rect To(const Rect& r) { return {r.x, r.y, r.w, r.h}; }
  static Rect Of(const battle_ui::Rect& r) { return {r.x, r.y, r.w, r.h}; }
  battle_ui::Ui& ui_;
};

// A flow panel as one of the screen's panels.
class FlowPanel final : public battle_ui::HudPanel {
 public:
  // Needs a panel, as every method goes straight through to it. HostedBattleScreen::AddPanel turns
  // null away first.
  explicit FlowPanel(std::unique_ptr<BattlePanel> panel) : panel_(std::move(panel)) {}
  void Draw(battle_ui::Ui& ui, battle_ui::BattleScreen&) override {
    BattleUiOverWidgets context(ui);
    panel_->Draw(context);
  }
  std::string SaveState() const override { return panel_->SaveState(); }
  bool RestoreState(std::string_view text) override { return panel_->RestoreState(text); }

 private:
  std::unique_ptr<BattlePanel> panel_;
};

}  // namespace

HostedBattleScreen::HostedBattleScreen(battle::Battle& battle, const BattleScreenOptions& options,
                                       BattlePresentationHost& host)
    : host_(host), source_(battle) {
  // The atlas and sprites belong to the host, so screens made one after another use the same ones.
  // The first screen may be what makes the host choose its sprite source.
  screen_ = std::make_unique<battle_ui::BattleScreen>(source_, host_.SharedTextAtlas(), host_.SharedSpriteSource(),
                                                      options);
  // Laid out for the window it will show on; opening queues the same record again.
  if (minwin::GetHostRenderer() != nullptr) {
    BattleHostEvent layout = BattleHostEvent::OfKind(BattleHostEvent::kLayout);
    layout.viewport = host_.CurrentViewMetrics();
    // Given to the screen directly, because queued records reach it only when a frame runs.
    screen_->HandleEvent(layout);
  }
}

HostedBattleScreen::~HostedBattleScreen() = default;

void HostedBattleScreen::AddPanel(std::unique_ptr<BattlePanel> panel) {
  if (panel != nullptr) screen_->AddPanel(std::make_unique<FlowPanel>(std::move(panel)));
}

std::string HostedBattleScreen::SaveState() const { return battle_ui::SaveBattleUiState(*screen_); }

bool HostedBattleScreen::RestoreState(std::string_view text) { return battle_ui::RestoreBattleUiState(*screen_, text); }

void HostedBattleScreen::RunFrame() { host_.RunBattleFrame(*screen_); }

const battle_ui::Canvas& HostedBattleScreen::GetCanvas() const { return host_.FrameCanvas(); }

// ---- the session ----

BattlePresentationHost::BattlePresentationHost() = default;

BattlePresentationHost::~BattlePresentationHost() {
  // Does nothing for a host that isn't open. Captures can create the offscreen target without
  // Open, which is why it is destroyed separately below.
  Close();
  DestroyOffscreenTarget();
}

bool BattlePresentationHost::Open() {
  if (open_) return true;
  // When the takeover is refused, nothing has been changed yet and Open can be tried again.
  if (!minwin::BeginTakeover(this)) return false;
  minwin::RunAudioStartHook();
  if (SDL_Renderer* renderer = minwin::GetHostRenderer()) {
    // Close writes these values back, so they have to be read before the battle sets its own.
    SDL_GetRenderVSync(renderer, &saved_.vsync);
    SDL_SetRenderVSync(renderer, 1);
    SDL_GetRenderDrawColor(renderer, &saved_.r, &saved_.g, &saved_.b, &saved_.a);
    SDL_GetRenderDrawBlendMode(renderer, &saved_.blend);
  }
  buttons_ = 0;
  queue_.clear();
  BattleHostEvent layout = BattleHostEvent::OfKind(BattleHostEvent::kLayout);
  layout.viewport = CurrentViewMetrics();
  // The first record in the queue is the layout, so the screen knows its size before it handles
  // any input.
  queue_.push_back(std::move(layout));
  // A negative time means that no frame has run yet. The first frame then passes 0 seconds instead
  // of the time since an earlier battle.
  lastFrame_ = -1;
  open_ = true;
  return true;
}

void BattlePresentationHost::Close() noexcept {
  if (!open_) return;
  // Looks at the member instead of calling GetAudioPlayer, which would create a player just to
  // silence it.
  if (audio_ != nullptr) cues_.StopAll(*audio_);
  if (SDL_Renderer* renderer = minwin::GetHostRenderer()) {
    SDL_SetRenderVSync(renderer, saved_.vsync);
    SDL_SetRenderDrawColor(renderer, saved_.r, saved_.g, saved_.b, saved_.a);
    SDL_SetRenderDrawBlendMode(renderer, saved_.blend);
    // The clip isn't among the saved values; it is simply taken off.
    SDL_SetRenderClipRect(renderer, nullptr);
  }
  // Made again on demand: the atlas keeps its glyphs, the sprites are read from their files again.
  atlas_.ReleaseTexture();
  if (sprites_ != nullptr) sprites_->ReleaseAll();
  DestroyOffscreenTarget();
  minwin::EndTakeover();
  queue_.clear();
  buttons_ = 0;
  open_ = false;
}

std::vector<BattleHostEvent> BattlePresentationHost::TakeEvents() {
  if (open_) minwin::PumpHostEventsForClient();
  // Leaves an empty queue behind. RunBattleFrame empties the same queue, so a record goes to
  // whichever of the two asks first.
  return std::exchange(queue_, {});
}

std::unique_ptr<BattleScreenView> BattlePresentationHost::CreateScreen(battle::Battle& battle,
                                                                      const BattleScreenOptions& options,
                                                                      BattleHost& host) {
  (void)host;  // the HUD reaches the host; the screen itself does not
  return std::make_unique<HostedBattleScreen>(battle, options, *this);
}

void BattlePresentationHost::AttachCommandHud(BattleScreenView& screen, BattleHost& host) {
  // Only the views made by CreateScreen hold a screen the HUD can be attached to. Another kind of
  // view is left as it is.
  if (auto* own = dynamic_cast<HostedBattleScreen*>(&screen)) {
    battle_ui::AttachCommandHud(own->GetScreen(), host, own->Settings());
  }
}

void BattlePresentationHost::OnPlatformEvent(const SDL_Event& event) {
  // The mask passed here is the member, so the held buttons carry over from one event to the next.
  // The record just waits in the queue.
  std::optional<BattleHostEvent> record =
      TranslatePlatformEvent(event, minwin::GetHostWindow(), minwin::GetHostRenderer(), buttons_);
  if (record.has_value()) queue_.push_back(std::move(*record));
}

ViewportInfo BattlePresentationHost::CurrentViewMetrics() const {
  // The namespace is needed: inside the class the plain name finds this method, which takes no
  // arguments, and hides the free function.
  return space_battle::CurrentViewMetrics(minwin::GetHostWindow(), minwin::GetHostRenderer());
}

bool BattlePresentationHost::RunBattleFrame(battle_ui::BattleScreen& screen) {
  // The queue is swapped out before the loop, so a record that arrives during the handling waits
  // for the next frame and can't disturb the iteration.
  for (const BattleHostEvent& event : std::exchange(queue_, {})) screen.HandleEvent(event);
  // A close request (or Escape) asks the owner to leave: no time passes and nothing is drawn.
  if (screen.MenuRequested()) return false;
  const double now = clock_();
  // After a stall the battle advances by kMaxFrameSeconds at most, and a clock that went back
  // gives 0. The time cut off isn't made up later, since lastFrame_ moves to now in full.
  const double elapsed = lastFrame_ < 0 ? 0.0 : std::clamp(now - lastFrame_, 0.0, kMaxFrameSeconds);
  lastFrame_ = now;
  screen.Tick(elapsed);
  // Comes after the tick, so that cues raised by it are heard in the same frame.
  UpdateBattleAudio(screen);
  canvas_.Clear();
  screen.Draw(canvas_);
  PresentDrawList(canvas_);
  return true;
}

void BattlePresentationHost::UpdateBattleAudio(battle_ui::BattleScreen& screen) {
  AudioPlayer& audio = GetAudioPlayer();
  // Clears out the sounds that have ended and applies the current volume before new ones start.
  audio.Update();
  const std::vector<battle_ui::AudioCue> cues = screen.AudioCues().TakeCues();
  // Runs with an empty list too, so the camera and clock are passed on in every frame that gets
  // this far.
  cues_.Update(cues, screen.Camera(), screen.Clock(), audio);
}

void BattlePresentationHost::PresentDrawList(const battle_ui::Canvas& canvas) {
  SDL_Renderer* renderer = minwin::GetHostRenderer();
  // Outside Open and Close the window isn't the battle's to draw on.
  if (renderer == nullptr || !open_) return;
  // Null selects the window rather than a texture.
  SDL_SetRenderTarget(renderer, nullptr);
  ReplayToTarget(renderer, canvas);
  SDL_RenderPresent(renderer);
}

// Draws the canvas on black over the target the caller has already set. Viewport and clip are
// reset first, as leftovers from earlier drawing would shift or cut the picture. Only the PNG
// capture passes a texture in `reused`, and it is the one being drawn to.
void BattlePresentationHost::ReplayToTarget(SDL_Renderer* renderer, const battle_ui::Canvas& canvas,
                                            SDL_Texture* reused) {
  SDL_SetRenderViewport(renderer, nullptr);
  SDL_SetRenderClipRect(renderer, nullptr);
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
  SDL_RenderClear(renderer);
  if (reused != nullptr) {
    Replayer().ReplayReusing(renderer, reused, canvas);
  } else {
    Replayer().Replay(renderer, canvas);
  }
}

// Works without Open, as long as there is a host renderer. The target and the file are both
// obtained before the replay, so either failure costs no drawing.
bool BattlePresentationHost::CaptureDrawListToPng(const battle_ui::Canvas& canvas, int width, int height,
                                                  const std::string& path) {
  SDL_Renderer* renderer = minwin::GetHostRenderer();
  if (renderer == nullptr) return false;
  SDL_Texture* target = EnsureOffscreenTarget(renderer, width, height);
  if (target == nullptr) {
    std::fprintf(stderr, "space battle: cannot create a %dx%d capture target: %s\n", width, height, SDL_GetError());
    return false;
  }
  // A picture that cannot be written is not drawn.
  PngWrite write;
  if (!OpenPng(path, write)) {
    std::fprintf(stderr, "space battle: cannot save %s: %s\n", path.c_str(), write.error);
    return false;
  }
  SDL_SetRenderTarget(renderer, target);
  ReplayToTarget(renderer, canvas, target);
  const bool saved = WriteTargetPng(renderer, width, height, write);
  // Only after the PNG is written, as the rows are read from the current target. The window is
  // selected again whether or not the writing worked.
  SDL_SetRenderTarget(renderer, nullptr);
  if (!saved) {
    if (write.readBack) {
      std::fprintf(stderr, "space battle: cannot save %s: %s\n", path.c_str(), write.error);
    } else {
      std::fprintf(stderr, "space battle: cannot read the capture back: %s\n", write.error);
    }
    // The file is already closed on this path, so what remains is to remove the partial picture.
    DiscardPng(path, write);
  }
  return saved;
}

void BattlePresentationHost::RenderDrawListOffscreen(const battle_ui::Canvas& canvas, int width, int height) {
  SDL_Renderer* renderer = minwin::GetHostRenderer();
  if (renderer == nullptr || EnsureOffscreenTarget(renderer, width, height) == nullptr) return;
  SDL_SetRenderTarget(renderer, offscreen_);
  ReplayToTarget(renderer, canvas);
  // Reading one pixel makes the renderer finish the work.
  const SDL_Rect corner{0, 0, 1, 1};
  if (SDL_Surface* pixel = SDL_RenderReadPixels(renderer, &corner)) SDL_DestroySurface(pixel);
  SDL_SetRenderTarget(renderer, nullptr);
}

// Keeps one texture and hands it out again while the size stays the same. Another size destroys it
// first, so a pointer from an earlier call is no longer valid then. Null means that it couldn't be
// created, and the next call tries again.
SDL_Texture* BattlePresentationHost::EnsureOffscreenTarget(SDL_Renderer* renderer, int width, int height) {
  float w = 0;
  float h = 0;
  if (offscreen_ == nullptr || !SDL_GetTextureSize(offscreen_, &w, &h) || w != static_cast<float>(width) ||
      h != static_cast<float>(height)) {
    DestroyOffscreenTarget();
    // On a little-endian machine this format is the same layout as BGRA32, one of the two ReadBand
    // takes without converting.
    offscreen_ = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, width, height);
  }
  return offscreen_;
}

void BattlePresentationHost::DestroyOffscreenTarget() {
  if (offscreen_ == nullptr) return;
  SDL_DestroyTexture(offscreen_);
  // Cleared so that a second call, as from Close and then the destructor, finds nothing to
  // destroy.
  offscreen_ = nullptr;
}

battle_ui::SpriteCatalog& BattlePresentationHost::SharedSpriteSource() {
  if (sprites_ == nullptr) {
    std::filesystem::path folder;
    std::string error;
    sprites_ = ChooseSpriteSource(&folder, &error);
    // A folder was found but the source is of another kind, so the pack failed to load. The choice
    // is made once, and the message therefore appears once for each host.
    if (!folder.empty() && dynamic_cast<PackSpriteSource*>(sprites_.get()) == nullptr) {
      std::fprintf(stderr, "space battle: sprite pack %s not loaded (%s); drawing silhouettes\n",
                   folder.string().c_str(), error.c_str());
    }
  }
  return *sprites_;
}

AudioPlayer& BattlePresentationHost::GetAudioPlayer() {
  // Stays null until the first frame that reaches the sounds, which is why Close checks for it.
  if (audio_ == nullptr) audio_ = std::make_unique<AudioPlayer>();
  return *audio_;
}

CanvasReplayer& BattlePresentationHost::Replayer() {
  // Built over the atlas and sprite source and kept after Close, which empties those two but
  // leaves the objects in place.
  if (replayer_ == nullptr) replayer_ = std::make_unique<CanvasReplayer>(atlas_, SharedSpriteSource());
  return *replayer_;
}

}  // namespace qor::native::space_battle
