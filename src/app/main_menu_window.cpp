/*
 * Runs the start menu window: creation composes the background, starts the music and builds the
 * controls, and the commands they send either change a choice kept in the window or switch the
 * application to another phase. A click on a size picture works the lever through simulated mouse
 * messages, so the galaxy size is set in one place, the lever's command. The animation timer finds
 * the window through the application's current-menu pointer, which the constructor sets and the
 * destructor clears. The keep-sound flag tells the destructor that the sound output has already
 * been closed.
 */
#include "app/main_menu_window.h"

#include <chrono>
#include <thread>
#include <utility>

#include "app/app_globals.h"
#include "app/qorvessan_application.h"
#include "core/base/campaign.h"
#include "core/base/random_generator.h"
#include "media/music_tracks.h"
#include "media/sound_manager.h"
#include "minwin/bitmap_blit.h"
#include "minwin/device_context.h"
#include "minwin/gdi_object.h"
#include "minwin/input_state.h"
#include "minwin/message_delivery.h"
#include "minwin/win32_messages.h"
#include "minwin/window_lifetime.h"
#include "minwin/window_paint.h"
#include "sim/session_facade.h"
#include "ui/toolkit/installation_folders.h"
#include "ui/toolkit/qor_app.h"
#include "ui/toolkit/startup_asset_store.h"
#include "ui/toolkit/toolkit_state.h"

namespace qor::app {

namespace {

constexpr int32_t kArtSlot = 8;
constexpr int32_t kTextSlot = 1;
constexpr int32_t kScreenSlot = 32;
constexpr uint32_t kLabelColour = 0x0200FF00;
constexpr uint16_t kBackgroundId = 20001;
constexpr uint8_t kPictureKind = ui::kBitmapFromResource | ui::kBitmapCallerFlag;
constexpr int32_t kPictureTop = 293;
// Encloses all three picture rectangles (x 290 to 386, y 293 to 314) with a small margin, so a
// size change repaints the old and the new picture together.
constexpr minwin::RECT kPictureStrip{287, 290, 388, 315};
// Bit 30 of a WM_KEYDOWN lParam is set when the key was already down, which marks auto-repeat.
constexpr minwin::LPARAM kRepeatBit = 1 << 30;
constexpr int32_t kKeyD = 0x44;
constexpr int32_t kControlKey = 17;
constexpr int32_t kShiftKey = 16;

struct PictureRect {
  minwin::RECT rect;
  uint64_t tool_id;
  uint32_t tooltip;
};
// Row i is the click area for size i + 1, from left to right. This is the reverse of
// size_pictures_, where index 0 holds the picture for size 3.
constexpr PictureRect kPictures[3] = {{{290, 293, 314, 314}, 107, 4111},
                                      {{326, 293, 350, 314}, 108, 4110},
                                      {{362, 293, 386, 314}, 109, 4109}};

// The frame buttons: id, placement, first frame, pressed image, frame count, click sound, tooltip.
struct FrameButtonRow {
  // A latched image of 0 makes a plain push button; any other value makes a toggle in the
  // difficulty group, whose ids start at 110.
  int32_t id;
  int32_t x, y, width, height;
  uint16_t first_frame, pressed;
  int32_t frames;
  uint16_t sound;
  uint32_t tooltip;
  uint16_t latched;
};
constexpr FrameButtonRow kFrameButtons[] = {
    {103, 67, 381, 51, 61, 11151, 10005, 30, 8001, 4100, 0},
    {101, 437, 307, 62, 55, 11031, 10007, 15, 8004, 4098, 0},
    {102, 153, 308, 62, 55, 11001, 10009, 15, 8004, 4099, 0},
    {104, 411, 232, 40, 37, 11241, 10013, 15, 8004, 4101, 0},
    {105, 536, 393, 63, 64, 11181, 10011, 30, 8002, 4102, 0},
    {110, 61, 41, 51, 36, 11061, 11273, 30, 8004, 4103, 11273},
    {111, 124, 40, 49, 36, 11091, 11275, 30, 8004, 4104, 11275},
    {112, 187, 41, 45, 36, 11121, 11274, 30, 8004, 4105, 11274},
};

// The result can still be null when no application was given and none is current.
QorvessanApplication* App(QorvessanApplication* application) {
  return application != nullptr ? application : CurrentApplication();
}

// The texts of the menu resolve through the application's campaign.
template <class Work>
void InAppCampaign(QorvessanApplication* application, Work work) {
  // Without an application the work still runs, only outside a campaign scope.
  if (application == nullptr) {
    work();
    return;
  }
  CampaignScope scope(application->GetCampaign());
  work();
}

// The timer calls a plain function with no window argument, so each tick looks the menu up again;
// once the menu has deregistered itself, a late tick finds nothing to do.
void MainMenuStrobeTick(ui::QorStrobeTimer*) {
  if (QorvessanApplication* application = CurrentApplication()) {
    if (MainMenuWindow* menu = application->CurrentMainMenu()) menu->StrobeTick();
  }
}

// A press as the mouse would make it.
void SimulateButtonPress(ui::QorWindow& button) {
  // SendMessage returns after the button has handled the press, UpdateWindow paints the pressed
  // face at once, and the sleep keeps it visible for 100 ms while blocking this thread. The
  // release is left to the caller.
  minwin::SendMessageA(button.Handle(), minwin::WM_LBUTTONDOWN, 1, 0);
  minwin::UpdateWindow(button.Handle());
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

}  // namespace

MainMenuWindow::MainMenuWindow(minwin::HMODULE module, int32_t x, int32_t y, int32_t width, int32_t height,
                               QorvessanApplication* application)
    : ui::GameWindowObject(module, x, y, width, height, application, nullptr, 0), application_(application) {
  const std::string folder = ui::ReadDllLocation().value_or("");
  ui::OpenResourceModule(folder.c_str(), ui::StartupText(ui::StartupAssetId::kBasepictDllName), kArtSlot);
  ui::OpenResourceModule(folder.c_str(), ui::StartupText(ui::StartupAssetId::kOrbviewDllName), kScreenSlot);
  if (QorvessanApplication* app = App(application_)) {
    app->SetMultiplayerSaveNames(0);
    app->SetCurrentMainMenu(this);
  }
}

MainMenuWindow::~MainMenuWindow() {
  ui::QorApp::UnloadResourceModuleIfRunning(kScreenSlot);
  // The timer is held and destroyed before the buttons it animates.
  if (strobe_timer_ != nullptr) strobe_timer_->Hold();
  strobe_timer_.reset();
  // The pointer is cleared only while it still names this window, so a menu that registered itself
  // later stays current.
  if (QorvessanApplication* app = App(application_); app != nullptr && app->CurrentMainMenu() == this) {
    app->SetCurrentMainMenu(nullptr);
  }
  victory_label_.reset();
  DestroyControls();
  for (auto& picture : size_pictures_) picture.reset();
  // Starting a game or the movie has already closed the output and set the flag, so it is not
  // closed a second time here.
  if (keep_sound_ == 0) media::CloseSoundOutput(0);
}

// Returns null for an unknown id and also for a button that is not yet created or already
// destroyed, so callers must test the result.
ui::QorStrobeButton* MainMenuWindow::Button(int32_t id) const {
  switch (id) {
    case 101: return alliance_button_.get();
    case 102: return empire_button_.get();
    case 103: return multiplayer_button_.get();
    case 104: return saved_games_button_.get();
    case 105: return quit_button_.get();
    case 106: return lever_.get();
    case 110:
    case 111:
    case 112: return difficulty_buttons_[static_cast<size_t>(id - 110)].get();
    case 113: return victory_button_.get();
    case 115: return movie_button_.get();
    default: return nullptr;
  }
}

void MainMenuWindow::OpenMusic() {
  AppSetMusicVolume(AppGetMusicVolume());
  media::OpenSoundOutput(Parent() != nullptr ? Parent()->Handle() : 0, 1, 0);
  media::LoadSoundSettings();
  // The track is chosen and started inside the campaign scope, when there is an application to
  // supply one.
  InAppCampaign(App(application_), [] { media::PlayMusicTrack(static_cast<uint32_t>(HumanChooseMusicTrack())); });
}

minwin::LRESULT MainMenuWindow::WindowProc(uint32_t message, minwin::WPARAM wParam, minwin::LPARAM lParam) {
  switch (message) {
    case minwin::WM_CREATE: {
      if (QorvessanApplication* app = App(application_)) app->SetMultiplayerSaveNames(0);
      // The background must be composed before CreateControls runs, because the buttons are
      // constructed with a pointer to it.
      ComposeBackground(ui::DibBitmap::ConstructFromResourceId(ui::QorApp::ResourceModuleIfRunning(kArtSlot),
                                                               kBackgroundId, ui::kBitmapFromResource),
                        0, 0);
      SetId(kMainMenuWindowId);
      if (Background() != nullptr) {
        const minwin::HDC dc = minwin::GetDC(Handle());
        ui::RealizeGamePalette(dc, Background()->CreateGdiPalette());
        minwin::ReleaseDC(Handle(), dc);
      }
      ui::Toolkit().dialog_text_module = ui::QorApp::ResourceModuleIfRunning(kTextSlot);
      OpenMusic();
      CreateControls();
      return 0;
    }
    case minwin::WM_PAINT: {
      minwin::PAINTSTRUCT paint{};
      const minwin::HDC dc = minwin::BeginPaint(Handle(), &paint);
      PaintBackground(dc);
      if (galaxy_size_ >= 1 && galaxy_size_ <= 3) {
        // Size 3 takes picture 0 and is drawn at x = 254 + 108 = 362; size 1 takes picture 2 at x
        // = 290. Both match the left edge of the click area for that size.
        ui::DibBitmap* picture = size_pictures_[static_cast<size_t>(3 - galaxy_size_)].get();
        if (picture != nullptr && picture->IsLoaded()) {
          const minwin::HPALETTE previous = minwin::SelectPalette(dc, ui::Toolkit().game_palette, 0);
          ui::DibBitmap::DrawToDc(picture, dc, ui::kDrawThroughMemoryDc, minwin::SRCCOPY, 254 + 36 * galaxy_size_,
                                  kPictureTop, 0, 0, 0, 0);
          // The device context gets its former palette back before EndPaint releases it.
          minwin::SelectPalette(dc, previous, 0);
        }
      }
      if (victory_label_ != nullptr) victory_label_->Draw(dc);
      minwin::EndPaint(Handle(), &paint);
      return 0;
    }
    case minwin::WM_KEYDOWN:
      if (static_cast<int32_t>(wParam) == kKeyD) {
        const bool repeat = (lParam & kRepeatBit) != 0;
        const bool modified = (minwin::GetAsyncKeyState(kControlKey) & 0x8000) != 0 ||
                              (minwin::GetAsyncKeyState(kShiftKey) & 0x8000) != 0;
        if (!repeat && !modified && movie_playing_ == 0) {
          App(application_)->Extensions().OpenSideControllerMenu(*this, 230, 100, kScreenSlot, false);
        }
        // D counts as handled even when a repeat, a modifier or the movie kept the menu closed, so
        // the base class does not see it.
        return 0;
      }
      return ui::GameWindowObject::WindowProc(message, wParam, lParam);
    case minwin::WM_COMMAND:
      // The low word of wParam is the control id; the notification code in the high word is
      // ignored.
      OnCommand(static_cast<int32_t>(wParam & 0xFFFF));
      return 0;
    case minwin::WM_LBUTTONUP:
      // The casts to a signed 16-bit value keep negative coordinates negative, which occur when
      // the mouse is released outside the window.
      OnPictureClicked(static_cast<int16_t>(lParam & 0xFFFF), static_cast<int16_t>((lParam >> 16) & 0xFFFF));
      return 0;
    default:
      return ui::GameWindowObject::WindowProc(message, wParam, lParam);
  }
}

// Receives the choice made in the menu that D opens and passes it on unchanged.
void MainMenuWindow::OnMenuCommand(int32_t command, int32_t first, int32_t second) {
  App(application_)->Extensions().SideControllerMenuCommand(command, first, second);
}

void MainMenuWindow::CreateControls() {
  const minwin::HMODULE art = ui::QorApp::ResourceModuleIfRunning(kArtSlot);
  ui::DibBitmap* background = Background();
  // The steps shared by all the buttons. Styles, state images and the lever's start position are
  // set before this runs, so Create finds them in place.
  auto finish = [this](ui::QorStrobeButton& button, uint16_t sound, uint32_t tooltip) {
    button.Create(false);
    button.SetClickSound(sound);
    AddTooltipFromResource(&button, tooltip);
  };
  lever_ = std::make_unique<ui::QorCycleButton>(art, 242, 271, 44, 47, this, 106, 10003, 10015, 10002, 10014, 10001,
                                                background, 0);
  // Position 2 matches the initial galaxy size of 1, since the size is 3 minus the position.
  // Direction 1 is the way toward position 0.
  lever_->position = 2;
  lever_->direction = 1;
  finish(*lever_, 8000, 4097);
  for (const FrameButtonRow& row : kFrameButtons) {
    auto button = std::make_unique<ui::QorFrameButton>(art, row.x, row.y, row.width, row.height, this, row.id,
                                                       row.first_frame, row.pressed, row.frames, background, 0, false);
    if (row.latched != 0) {
      button->SetStyleFlags(ui::kButtonToggle);
      button->SetStateImage(ui::kFaceLatched, row.latched);
      // The button of the current difficulty starts latched; with the initial value 0 that is id
      // 110.
      if (row.id - 110 == difficulty_) button->SetStyleFlags(ui::kButtonLatched);
    }
    finish(*button, row.sound, row.tooltip);
    switch (row.id) {
      case 101: alliance_button_ = std::move(button); break;
      case 102: empire_button_ = std::move(button); break;
      case 103: multiplayer_button_ = std::move(button); break;
      case 104: saved_games_button_ = std::move(button); break;
      case 105: quit_button_ = std::move(button); break;
      // Every id without a case of its own lands here and is used as an index from 110, so a new
      // row outside 110 to 112 needs its own case.
      default: difficulty_buttons_[static_cast<size_t>(row.id - 110)] = std::move(button); break;
    }
  }
  victory_button_ = std::make_unique<ui::QorStrobeButton>(art, 305, 333, 42, 30, this, 113, 10158, 10159, background,
                                                          0, false);
  victory_button_->SetStyleFlags(ui::kButtonToggle);
  victory_button_->SetStateImage(ui::kFaceLatched, 10159);
  finish(*victory_button_, 8004, 4106);
  movie_button_ = std::make_unique<ui::QorStrobeButton>(art, 459, 242, 33, 28, this, 115, 11271, 11272, background, 0,
                                                        false);
  finish(*movie_button_, 8004, 4107);

  const uint16_t picture_ids[3] = {10017, 10018, 10019};
  for (size_t i = 0; i < 3; ++i) {
    size_pictures_[i] = ui::DibBitmap::ConstructFromResourceId(art, picture_ids[i], kPictureKind);
    const minwin::RECT& rect = kPictures[i].rect;
    // The node carries i, which OnPictureClicked reads back to work out the lever position.
    picture_rects_.Insert(std::make_unique<ui::IndexedRectNode>(rect.left, rect.top, rect.right, rect.bottom,
                                                               static_cast<int32_t>(i)));
    AddTooltipRectFromResource(rect, kPictures[i].tool_id, kPictures[i].tooltip);
  }

  victory_label_ = ui::TextLabel::ConstructFromStringId(0, 271, 374, 110, 14, kLabelColour, 10, 37, 3);
  // 0x11060 is 0x10000 combined with 4192, the same text that command 113 sets for victory choice
  // 1, so label and initial choice agree.
  InAppCampaign(App(application_), [this] { victory_label_->SetTextRef(0x11060); });

  // The timer starts last, when the buttons it animates exist.
  strobe_timer_ = std::make_unique<ui::QorStrobeTimer>(&MainMenuStrobeTick);
  strobe_timer_->Restart(0, 0);
}

void MainMenuWindow::DestroyControls() {
  for (auto* button : {&movie_button_, &victory_button_}) button->reset();
  lever_.reset();
  for (auto* button : {&empire_button_, &alliance_button_, &multiplayer_button_, &saved_games_button_, &quit_button_}) {
    button->reset();
  }
  for (auto& button : difficulty_buttons_) button.reset();
}

// Hides the buttons without destroying them; ids whose button is missing are skipped.
void MainMenuWindow::HideControls() {
  for (const int32_t id : {101, 102, 103, 104, 105, 106, 110, 111, 112, 113, 115}) {
    if (ui::QorStrobeButton* button = Button(id)) button->Hide();
  }
}

void MainMenuWindow::SetVictoryLabel(uint32_t string_id) {
  if (victory_label_ == nullptr) return;
  // Only the low 16 bits of the id count: 4193 becomes text reference 0x11061.
  InAppCampaign(App(application_), [this, string_id] { victory_label_->SetTextRef(0x10000 | (string_id & 0xFFFF)); });
  victory_label_->Invalidate(Handle(), true);
}

void MainMenuWindow::StartNewGame(int32_t side) {
  HideControls();
  RandomGenerator generator;
  const auto seed = static_cast<int32_t>(generator.Seed(0));
  // One code holds side and difficulty: side 1 gives 1 to 3, side 2 gives 4 to 6. Difficulty 2 for
  // side 2 gives 6.
  const int32_t code = side == 1 ? difficulty_ + 1 : difficulty_ + 4;
  // The choices are copied to the application before the phase switch, because until now they
  // exist only in this window.
  AppSetGameParameters(side, game_mode_, galaxy_size_, seed, victory_choice_, code);
  App(application_)->Extensions().SwitchSideResourceLibraries(side, 1);
  media::CloseSoundOutput(0);
  // Tells the destructor that the output was closed on the line above.
  keep_sound_ = 1;
  ui::QorApp::UnloadResourceModuleIfRunning(kTextSlot);
  ui::QorApp::UnloadResourceModuleIfRunning(kArtSlot);
  AppQuitQorvessan(kPhaseNewGame);
}

void MainMenuWindow::OnCommand(int32_t command) {
  switch (command) {
    case 101:
    case 102:
      StartNewGame(command == 101 ? 1 : 2);
      return;
    case 103:
      game_mode_ = 2;
      AppQuitQorvessan(kPhaseLobby);
      return;
    case 104:
      HideControls();
      AppQuitQorvessan(kPhaseSavedGames);
      return;
    case 105:
      AppQuitQorvessan(kPhaseQuitQuestion);
      return;
    case 106:
      // Positions 2, 1 and 0 give sizes 1, 2 and 3. The strip is then invalidated with erasing, so
      // the old picture disappears before the new one is drawn.
      if (lever_ != nullptr) galaxy_size_ = 3 - lever_->position;
      minwin::InvalidateRect(Handle(), &kPictureStrip, 1);
      return;
    case 110:
    case 111:
    case 112:
      difficulty_ = command - 110;
      // The three toggles act as a radio group: the clicked one is latched even if the click had
      // just released it, and the others are cleared.
      for (int32_t id = 110; id <= 112; ++id) {
        ui::QorStrobeButton* button = Button(id);
        if (button == nullptr) continue;
        if (id == command) {
          button->SetStyleFlags(ui::kButtonLatched);
        } else {
          button->ClearStyleFlags(ui::kButtonLatched);
        }
      }
      return;
    case 113:
      // The choice follows the button's latch state: latched is 2, released is 1.
      if (victory_button_ != nullptr && victory_button_->HasStyleFlag(ui::kButtonLatched)) {
        victory_choice_ = 2;
        SetVictoryLabel(4193);
      } else {
        victory_choice_ = 1;
        SetVictoryLabel(4192);
      }
      return;
    case 115:
      media::CloseSoundOutput(0);
      keep_sound_ = 1;
      movie_playing_ = 1;
      Hide();
      if (QorvessanApplication* app = App(application_)) {
        // The callback captures the application rather than this window and asks for the current
        // menu when the movie ends, so a menu destroyed in the meantime is not touched.
        app->PlayMovie(110, nullptr, [app] {
          if (MainMenuWindow* menu = app->CurrentMainMenu()) menu->MovieFinished();
        });
      }
      return;
    default:
      return;
  }
}

// Moves the lever to the clicked picture's position but leaves galaxy_size_ alone; that changes
// when the lever's own command 106 arrives.
void MainMenuWindow::OnPictureClicked(int32_t x, int32_t y) {
  const ui::IndexedRectNode* hit = picture_rects_.HitTest(x, y);
  if (hit == nullptr || lever_ == nullptr) return;
  clicked_picture_ = hit;
  // Picture 0 maps to lever position 2 (size 1) and picture 2 to position 0 (size 3).
  const int32_t target = 2 - hit->index;
  const int32_t from = lever_->position;
  if (from == target) return;
  // The end pictures fix the direction of travel; the middle one leaves it as it is.
  if (hit->index == 2) lever_->direction = 1;
  if (hit->index == 0) lever_->direction = 0;
  // The simulated clicks arrive at client point 0, 0. The shaped style is off while they run and
  // is restored after the loop.
  lever_->ClearStyleFlags(ui::kButtonShaped);
  // A move to or from the middle position takes one click; from 2 to 0, or back, takes two and so
  // blocks for at least 200 ms.
  const int32_t clicks = from == 1 || target == 1 ? 1 : 2;
  for (int32_t click = 0; click < clicks; ++click) {
    SimulateButtonPress(*lever_);
    minwin::SendMessageA(lever_->Handle(), minwin::WM_LBUTTONUP, 0, 0);
    minwin::UpdateWindow(lever_->Handle());
  }
  lever_->SetStyleFlags(ui::kButtonShaped);
}

void MainMenuWindow::StrobeTick() {
  if (movie_playing_ != 0) return;
  // The lever, victory and movie buttons are left out because they are not frame buttons; the cast
  // also skips a button that does not exist.
  for (const int32_t id : {101, 102, 103, 104, 105, 110, 111, 112}) {
    if (auto* button = dynamic_cast<ui::QorFrameButton*>(Button(id))) button->NextFrame();
  }
}

void MainMenuWindow::MovieFinished() {
  if (Background() != nullptr) {
    const minwin::HDC dc = minwin::GetDC(Handle());
    ui::RealizeGamePalette(dc, Background()->CreateGdiPalette());
    minwin::ReleaseDC(Handle(), dc);
  }
  minwin::InvalidateRect(Handle(), nullptr, 1);
  Show(minwin::SW_SHOW);
  movie_playing_ = 0;
  OpenMusic();
  // The output is open again, so the destructor becomes responsible for closing it.
  keep_sound_ = 0;
}

}  // namespace qor::app
