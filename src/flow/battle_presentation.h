// What the live battle session sees of the battle screen and of the host that shows it: the input records
// the host queues, the screen's immediate-mode drawing context and panels, the screen as the session drives
// it, and the presentation, a campaign part the interface layers install. The simulation defines these and
// the layers above implement them, so the flow never includes a window or renderer type.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/campaign.h"

namespace qor {

namespace battle {
class Battle;
}

// The view's drawable size and scales, as the host reports them; a screen starts with the defaults until
// the first layout record.
struct ViewportInfo {
  int32_t width = 1280;  // drawable pixels
  int32_t height = 720;
  float pixelDensity = 1.0f;
  float uiScale = 1.0f;  // the host's scale for text and widgets, at least 1
  friend bool operator==(const ViewportInfo&, const ViewportInfo&) = default;
};

// One input record the presentation queues for the battle screen, taken by the session once per frame.
struct BattleHostEvent {
  enum Kind : uint8_t {
    kPointerMotion = 0,
    kPointerButton = 1,
    kWheel = 2,
    kKey = 3,
    kText = 4,
    kFocusLost = 5,  // focus lost or minimised
    kClose = 6,      // window close requested, or quit
    kLayout = 7,     // window layout changed: `viewport`
  };
  enum Button : int32_t { kLeftButton = 0, kRightButton = 1, kMiddleButton = 2 };
  // Bits of `modifiers`; Control is also set by the system command key.
  enum Modifier : uint8_t { kShift = 1, kControl = 2, kAlt = 4 };
  // The host key code of Escape.
  static constexpr uint8_t kEscapeKey = 49;

  uint8_t kind = kPointerMotion;
  uint8_t key = 0;   // kKey: the host key code
  uint8_t down = 0;  // kKey, kPointerButton: 1 going down
  uint8_t repeat = 0;     // kKey: 1 for a key held down repeating
  uint8_t modifiers = 0;  // kPointerMotion, kPointerButton, kWheel, kKey: Modifier bits
  uint8_t held = 0;       // kPointerMotion: the buttons held, bit 1 << Button
  uint8_t precise = 0;    // kWheel: 1 when the amounts are fractional
  std::string text;  // kText
  float x = 0;       // pointer position in view pixels; (-1, -1) when it left the window
  float y = 0;
  int32_t button = kLeftButton;  // kPointerButton
  int32_t clicks = 1;            // kPointerButton: the click count, at least 1
  float wheel = 0;     // kWheel: vertical steps, positive away from the user
  float wheelX = 0;    // kWheel: horizontal steps
  ViewportInfo viewport;  // kLayout

  static BattleHostEvent Key(uint8_t key, bool down) {
    BattleHostEvent event;
    event.kind = kKey;
    event.key = key;
    event.down = down ? 1 : 0;
    return event;
  }
  static BattleHostEvent Pointer(uint8_t kind, float x, float y, int32_t button = kLeftButton, bool down = false) {
    BattleHostEvent event;
    event.kind = kind;
    event.x = x;
    event.y = y;
    event.button = button;
    event.down = down ? 1 : 0;
    return event;
  }
  static BattleHostEvent OfKind(uint8_t kind) {
    BattleHostEvent event;
    event.kind = kind;
    return event;
  }
};

// The screen's immediate-mode drawing context for one frame. Control ids are the screen's 64-bit ids.
class BattleUi {
 public:
  struct Rect {
    float x = 0;
    float y = 0;
    float w = 0;
    float h = 0;
  };
  virtual ~BattleUi();
  // Draws a panel and answers its content rectangle.
  virtual Rect Panel(const Rect& rect, std::string_view title) = 0;
  // Registers a hit rectangle for this frame; a click inside it goes to the control, not below it.
  virtual void HitRegion(uint64_t id, const Rect& rect) = 0;
  // Draws a button; true when it was clicked this frame.
  virtual bool Button(uint64_t id, const Rect& rect, std::string_view label) = 0;
  // Layout scale: 1 at the classic size.
  virtual float Scale() const = 0;
};

// A panel the screen owns and draws each frame over the battlefield.
class BattlePanel {
 public:
  virtual ~BattlePanel();
  virtual void Draw(BattleUi& ui) = 0;
  // The panel's state as text, saved with a live battle.
  virtual std::string SaveState() const = 0;
  virtual bool RestoreState(std::string_view text) = 0;
};

// The battle screen as the live session drives it.
class BattleScreenView {
 public:
  virtual ~BattleScreenView();
  virtual void HandleEvent(const BattleHostEvent& event) = 0;
  virtual void SetPaused(bool paused) = 0;
  virtual bool IsPaused() const = 0;
  // Answers the menu request the screen raised (Escape on the battlefield) and clears it.
  virtual bool TakeMenuRequest() = 0;
  virtual float ViewWidth() const = 0;
  virtual float ViewHeight() const = 0;
  // The side the player commands: 0 Alliance, 1 Empire.
  virtual int32_t PlayerSide() const = 0;
  // The screen owns the panel and draws it after the ones added before.
  virtual void AddPanel(std::unique_ptr<BattlePanel> panel) = 0;
  // The screen's state as text; RestoreState answers whether the text was the screen's.
  virtual std::string SaveState() const = 0;
  virtual bool RestoreState(std::string_view text) = 0;
  // One frame: update by the time elapsed (at most 0.25 s), draw, present; while the menu request is
  // raised, neither time passes nor is anything drawn.
  virtual void RunFrame() = 0;
};

// What the screen's command HUD asks of the session that hosts it.
class BattleHost {
 public:
  virtual ~BattleHost();
  // Resolves the battle at once, every side under AI; answers whether it is finished.
  virtual bool ResolveNow() = 0;
  // Hands the player's side to its AI commander, or back to the player.
  virtual void SetPlayerAiControl(bool on) = 0;
};

// How the screen starts.
struct BattleScreenOptions {
  int32_t playerSide = 0;  // 0 Alliance, 1 Empire
  bool startPaused = true;
  bool restored = false;  // the battle was restored from a saved game: AI control stays as the battle has it
  bool startObserving = false;  // the player's side stays under the AI until the player's first command
  int32_t picture = 0;    // the battle system's picture id
};

// The battle presentation: the host window taken over to show a live battle. Installed on a campaign by the
// interface layers (Campaign::Install) and found with Find<BattlePresentation>(); a campaign without one is
// headless: no screen can be shown.
class BattlePresentation : public CampaignPart {
 public:
  ~BattlePresentation() override;
  // Whether a battle screen can be shown on this host (no for the dummy and offscreen video drivers).
  virtual bool ScreenCapable() const = 0;
  virtual bool IsOpen() const = 0;
  // Takes the host window over for the battle screen; true when it is open. Its events queue from then on.
  virtual bool Open() = 0;
  // Gives the host window back to the strategic display. Never throws.
  virtual void Close() noexcept = 0;
  // The events queued since the last call, in order.
  virtual std::vector<BattleHostEvent> TakeEvents() = 0;
  // A battle screen over the battle, with the presentation's text and sprites; none when it cannot be made.
  virtual std::unique_ptr<BattleScreenView> CreateScreen(battle::Battle& battle, const BattleScreenOptions& options,
                                                         BattleHost& host) = 0;
  // Adds the command HUD to the screen as a panel and makes it the screen's input hook.
  virtual void AttachCommandHud(BattleScreenView& screen, BattleHost& host) = 0;
};

}  // namespace qor
