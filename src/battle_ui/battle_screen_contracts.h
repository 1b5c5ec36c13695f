// What the battle screen consumes and offers, as abstract interfaces: the battle behind it, its panels
// and input hook, settings, sound, sprites and text metrics, with the records that cross them. The
// screen's frame and unit details are the battle's ScreenFrame and UnitDetails, its input records the
// host's BattleHostEvent and its orders the battle's BattleCommand. Every slot answers bad input with a
// refusal or the defaults, never by throwing. Main thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "battle/battle_records.h"
#include "battle/screen_frame.h"
#include "battle_ui/canvas.h"
#include "flow/battle_presentation.h"

namespace qor::battle_ui {

using battle::BattleCommand;

class BattleScreen;
class Ui;

// The host's key codes of the screen's key records (physical positions, not characters).
enum class BattleKey : uint8_t {
  kOther = 0,
  kA = 1,
  kZ = 26,
  kDigit0 = 27,
  kDigit1 = 28,
  kDigit9 = 36,
  kF1 = 37,
  kF12 = 48,
  kEscape = 49,
  kTab = 50,
  kSpace = 51,
  kEnter = 52,
  kBackspace = 53,
  kDelete = 54,
  kInsert = 55,
  kHome = 56,
  kEnd = 57,
  kPageUp = 58,
  kPageDown = 59,
  kLeft = 60,
  kRight = 61,
  kUp = 62,
  kDown = 63,
  kMinus = 64,
  kEquals = 65,
  kLeftBracket = 66,
  kRightBracket = 67,
  kComma = 68,
  kPeriod = 69,
  kSlash = 70,
  kGrave = 71,
  kKeypadPlus = 72,
  kKeypadMinus = 73,
  kShift = 74,
  kControl = 75,
  kAlt = 76,
};

// The battle behind the screen: the engine's live adapter or a scripted one.
class BattleSource {
 public:
  virtual ~BattleSource();
  // False, changing nothing, for a command the battle refuses.
  virtual bool SubmitCommand(const BattleCommand& command) = 0;
  // One tick (1/20 s); never called once finished.
  virtual void Step() = 0;
  // Once the outcome is decided, finishes at once instead of playing the aftermath.
  virtual void SkipAftermath() = 0;
  virtual bool IsFinished() const = 0;
  // Ticks stepped so far.
  virtual int64_t CurrentTick() const = 0;
  virtual void SetAiControl(uint8_t side, bool on) = 0;
  // Refills the frame for the current tick, positions `fraction` (0..1) of the way from the last tick.
  virtual void Advance(float fraction, ScreenFrame& out) = 0;
  // Id -1 and the defaults for an id that names no unit.
  virtual UnitDetails& QueryUnit(UnitDetails& out, int32_t unit) = 0;
};

// A panel drawn over the plane each frame, in the screen's panel order.
class HudPanel {
 public:
  virtual ~HudPanel();
  virtual void Draw(Ui& ui, BattleScreen& screen) = 0;
  // A panel without state of its own saves the empty text and accepts only it back.
  virtual std::string SaveState() const;
  virtual bool RestoreState(std::string_view text);
  // Adds what the panel will draw over the battle plane in this frame's Draw (screen rectangles), asked
  // before the plane is drawn so that the plane's labels keep clear of it. A panel that stays in its own
  // area adds nothing.
  virtual void AddPlaneOverlays(const BattleScreen& screen, std::vector<Rect>& out) const;
};

// Sees input before the screen acts on it; at most one a screen.
class ScreenInputHook {
 public:
  virtual ~ScreenInputHook();
  // A left click on the plane (unit -1 for none): consumed ends the click.
  virtual bool OnPointerEvent(int32_t unit, float worldX, float worldY, uint8_t modifiers) = 0;
  // A right click or Escape: true when a pending mode was cancelled, which ends the event.
  virtual bool CancelPendingMode() = 0;
  virtual bool OnKeyEvent(const BattleHostEvent& event) = 0;
  // Just before the screen submits a command of its own.
  virtual void ResumeCommand(const BattleCommand& command) = 0;
};

// String settings; keys compare byte-wise.
class SettingsStore {
 public:
  virtual ~SettingsStore();
  virtual std::optional<std::string> Get(std::string_view key) const = 0;
  virtual void Set(std::string_view key, std::string_view value) = 0;
  // Nothing for an absent key.
  virtual void Erase(std::string_view key) = 0;
};

// One sound to play: its battle sound id (resource number high, bank low), where it sounds, and its base
// gain 0..1.
struct AudioCue {
  uint32_t soundId = 0;
  Vec2 position;
  uint8_t voice = 0;  // 1 a voice, 0 an effect
  float gain = 1;
  uint8_t urgent = 0;  // cuts off other voices
  friend bool operator==(const AudioCue&, const AudioCue&) = default;
};

// Pan -1 (left) .. 1 (right) and gain 0..1 of a playing sound.
struct CueMix {
  float pan = 0;
  float gain = 1;
  friend bool operator==(const CueMix&, const CueMix&) = default;
};

class AudioPlayback {
 public:
  virtual ~AudioPlayback();
  // The playing sound's handle; none when nothing plays.
  virtual std::optional<uint64_t> Play(const AudioCue& cue, const CueMix& mix) = 0;
  virtual bool IsPlaying(uint64_t handle) const = 0;
  // A handle that plays nothing is ignored, here and by Stop.
  virtual void SetPanGain(uint64_t handle, const CueMix& mix) = 0;
  virtual void Stop(uint64_t handle) = 0;
  virtual void StopAll() = 0;
};

// What the catalogue knows of one sprite key for one view.
struct SpriteEntry {
  bool hasFrames = false;
};

// The frame the host draws for a sprite command: its image, the part of it, its scale (sprite scale over
// frame scale), the heading it was drawn at and its anchor in 0..1 of the source rectangle.
struct SpriteFrame {
  const void* texture = nullptr;
  Rect source;
  float scale = 0;
  float heading = 0;
  Vec2 anchor;
};

// The host's render target, opaque to the screen.
struct SpriteTarget;

class SpriteCatalog {
 public:
  virtual ~SpriteCatalog();
  // Null when the catalogue lacks the key.
  virtual const SpriteEntry* Lookup(int32_t key, bool angledView) const = 0;
  // World units of the sprite; 0 when the catalogue lacks the key.
  virtual float SpriteScale(int32_t key) const = 0;
  // False when the reserved flag is set, the key is missing, its scale is not positive or no frame fits.
  virtual bool DrawSprite(SpriteTarget* target, int32_t key, bool angledView, bool reserved, float heading, float size,
                          SpriteFrame& out) = 0;
  virtual void ReleaseAll() = 0;
};

// The catalogue when no sprite pack is available: no sprite at all.
class NoSpriteSource final : public SpriteCatalog {
 public:
  const SpriteEntry* Lookup(int32_t, bool) const override { return nullptr; }
  float SpriteScale(int32_t) const override { return 0; }
  bool DrawSprite(SpriteTarget*, int32_t, bool, bool, float, float, SpriteFrame&) override { return false; }
  void ReleaseAll() override {}
};

// Text metrics of the host's font; sizes in pixels, taken to the nearest integer and at least 1.
class TextMeasurer {
 public:
  virtual ~TextMeasurer();
  virtual float MeasureText(std::string_view text, float size, bool bold) const = 0;
  virtual float Ascent(float size) const = 0;
  // Positive.
  virtual float Descent(float size) const = 0;
};

}  // namespace qor::battle_ui
