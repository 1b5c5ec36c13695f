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
    kLayout = 7,     // window layout changed
  };
  // The host key code of Escape.
  static constexpr uint8_t kEscapeKey = 49;

  uint8_t kind = kPointerMotion;
  uint8_t key = 0;   // kKey: the host key code
  uint8_t down = 0;  // kKey, kPointerButton: 1 going down
  std::string text;  // kText
  float x = 0;       // pointer position in view pixels
  float y = 0;
  int32_t button = 0;  // kPointerButton: 1 left, 2 middle, 3 right
  float wheel = 0;     // kWheel: steps, positive away from the user

  static BattleHostEvent Key(uint8_t key, bool down) {
    BattleHostEvent event;
    event.kind = kKey;
    event.key = key;
    event.down = down ? 1 : 0;
    return event;
  }
  static BattleHostEvent Pointer(uint8_t kind, float x, float y, int32_t button = 0, bool down = false) {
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
  // One frame: update by the time elapsed (at most 0.25 s; none while the menu request is raised), draw,
  // present.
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
  bool restored = false;  // the battle was restored from a saved game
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
