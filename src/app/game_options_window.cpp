/*
 * Runs the options window: rows of saved games to save, load and delete, two volume sliders and
 * the option toggles. WM_CREATE builds the background, then the texts, then the controls, each
 * step using the one before. Clicks reach OnCommand, which derives the row from the control's id,
 * keeps it in current_slot_ and either acts or asks; a yes comes back to OnReply, which acts on
 * that kept row. Toggles change only option_word_ (music is also switched at once), and the word
 * is stored on Back or Main Menu. Row icons are painted into the background bitmap, so a refresh
 * of the rows has to be followed by Redraw.
 */
#include "app/game_options_window.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/app_dialog.h"
#include "app/app_globals.h"
#include "app/classic_comm_layer.h"
#include "app/native_host.h"
#include "app/native_settings.h"
#include "app/qorvessan_application.h"
#include "app/saved_game.h"
#include "app/shell_extensions.h"
#include "app/text_library_version.h"
#include "flow/battle_flow.h"
#include "flow/battle_flow_holder.h"
#include "minwin/deterministic_clock.h"
#include "minwin/device_context.h"
#include "minwin/message_queue.h"
#include "minwin/text_draw.h"
#include "minwin/win32_messages.h"
#include "minwin/window.h"
#include "minwin/window_lifetime.h"
#include "minwin/window_paint.h"
#include "sim/session_facade.h"
#include "ui/toolkit/installation_folders.h"
#include "ui/toolkit/qor_app.h"
#include "ui/toolkit/qor_slider.h"
#include "ui/toolkit/qor_string_field.h"
#include "ui/toolkit/qor_strobe_button.h"
#include "ui/toolkit/startup_asset_store.h"
#include "ui/toolkit/toolkit_state.h"

namespace qor::app {

namespace {

constexpr int32_t kTextSlot = 1;
constexpr int32_t kArtSlot = 8;
constexpr uint16_t kBackgroundId = 20002;
constexpr uint32_t kBrightGreen = 0x0200FF00;
constexpr uint32_t kDarkGreen = 0x02008000;
constexpr uint32_t kBlack = 0x02000000;
constexpr uint32_t kOnText = 4145;
constexpr uint32_t kOffText = 4146;
constexpr int32_t kTextFont = 7;
constexpr uint32_t kMusicBit = 0x100;
constexpr int32_t kLowestVolume = -9600;
constexpr int32_t kDialogWindow = 13;
constexpr const char* kLanLoadTooltip = "Resume LAN checkpoints from the multiplayer lobby.";
// RestoreIconArea copies back just this area, so a larger icon would leave its edges behind when
// its row changes.
constexpr int32_t kIconX = 85;
constexpr int32_t kIconWidth = 32;
constexpr int32_t kIconHeight = 18;

// Rows count from 1 and lie 42 pixels apart: row 1 is at 81, row 3 at 165. Icons sit two pixels
// lower.
int32_t RowY(int32_t row) { return 81 + 42 * (row - 1); }
int32_t IconY(int32_t row) { return 83 + 42 * (row - 1); }

// The five option toggles: id, latch bit, label text, label and toggle rows, label font.
struct OptionRow {
  int32_t id;
  uint32_t bit;
  uint32_t text;
  int32_t label_y;
  int32_t toggle_y;
  int32_t font;
};
// The ids skip 165, and OnCommand lists the same five by hand, so a new row needs a case there
// too. A row's place here is also its index in option_labels_ and option_state_labels_.
constexpr OptionRow kOptionRows[5] = {
    {161, 0x10000000, 4127, 313, 311, kTextFont}, {162, 0x1000000, 4128, 340, 337, kTextFont},
    {163, 0x100000, 4129, 367, 365, kTextFont},   {164, 0x10000, 4130, 394, 392, 8},
    {166, 0x2000000, 4132, 421, 419, kTextFont},
};

// An empty text counts as blank; a tab does not.
bool IsBlankText(const std::string& text) {
  for (const char c : text) {
    if (c != ' ') return false;
  }
  return true;
}

uint32_t GreenFor(bool on) { return on ? kBrightGreen : kDarkGreen; }

}  // namespace

// The scale is logarithmic: each 2000 units of volume are a factor of ten in position. Volume 0
// gives 100, -2000 gives 10 and -9600 rounds down to 0. The upper end is not clamped, so a volume
// above 0 would give more than 100.
int32_t VolumeToSliderPosition(int32_t volume) {
  if (volume < kLowestVolume) return 0;
  return static_cast<int32_t>(std::floor(std::pow(10.0, volume / 2000.0) * 100.0));
}

// The inverse scale, also rounded down: 100 gives 0, 50 gives -603 and 1 gives -4000. Position 0
// is caught first because its logarithm does not exist.
int32_t SliderToVolume(int32_t position) {
  if (position <= 0) return kLowestVolume;
  return static_cast<int32_t>(std::floor(std::log10(position / 100.0) * 2000.0));
}

// Picks the entry with the smallest squared distance in red, green and blue; of equal entries the
// first wins. Index 0 is passed over because MakeDeleteGlyph uses it as the transparent one. If
// the palette has no entry beyond 0, the answer is 1.
uint8_t NearestPaletteIndex(const ui::DibBitmap& background, uint8_t red, uint8_t green, uint8_t blue) {
  uint8_t best = 1;
  int64_t best_distance = -1;
  const int32_t count = background.ColourCount();
  for (int32_t i = 1; i < 256 && i < count; ++i) {
    // An entry holds blue in its lowest byte, then green, then red: 0x00D81818 is red 216, green
    // 24, blue 24.
    const uint32_t entry = background.ColourEntry(i);
    const int64_t db = static_cast<int64_t>(entry & 0xFF) - blue;
    const int64_t dg = static_cast<int64_t>((entry >> 8) & 0xFF) - green;
    const int64_t dr = static_cast<int64_t>((entry >> 16) & 0xFF) - red;
    const int64_t distance = dr * dr + dg * dg + db * db;
    if (best_distance < 0 || distance < best_distance) {
      best_distance = distance;
      best = static_cast<uint8_t>(i);
    }
  }
  return best;
}

// `index` is a palette index, so only a loaded 8-bit background will do; without one the result is
// null. It must not be 0, since that index fills the blank and is made the transparent key at the
// end.
std::unique_ptr<ui::DibBitmap> MakeDeleteGlyph(const ui::DibBitmap* background, uint8_t index) {
  if (background == nullptr || !background->IsLoaded() || background->BitCount() != 8) return nullptr;
  auto glyph = ui::DibBitmap::ConstructBlankLike(20, 20, background);
  if (glyph == nullptr || !glyph->IsLoaded()) return nullptr;
  ui::DibBitmap::FillRect(glyph.get(), 0, 0, 20, 20, 0);
  for (int32_t dy = 0; dy <= 9; ++dy) {
    for (int32_t dx = 0; dx <= 9; ++dx) {
      // The cross fills a 10 by 10 square set 5 pixels into the bitmap. The first test is the
      // falling diagonal, the second the rising one, each up to three pixels wide: row 0 sets
      // columns 0, 1, 8 and 9, and row 4 sets columns 3 to 6.
      if (std::abs(dx - dy) <= 1 || std::abs(dx + dy - 9) <= 1) {
        ui::DibBitmap::FillRect(glyph.get(), 5 + dx, 5 + dy, 1, 1, index);
      }
    }
  }
  glyph->SetKeyIndex(0);
  return glyph;
}

// Only reads the state and opens the libraries; the contents wait for WM_CREATE, when there is a
// window to build them in.
GameOptionsWindow::GameOptionsWindow(minwin::HMODULE module, int32_t x, int32_t y, int32_t width, int32_t height,
                                     QorvessanApplication* application, int32_t return_phase)
    : GameWindowObject(module, x, y, width, height, application, nullptr, 0),
      application_(application),
      return_phase_(return_phase) {
  // Both option words are merged, so a toggle can test and change its bit without knowing which
  // word it belongs to. StoreOptionWords hands the merged word to both setters.
  option_word_ = AppGetDisplayOptions() | AppGetGameOptionBits();
  // Read once: the window judges by the state it was opened in, even if the flow moves on
  // meanwhile.
  flow_state_ = AppBattleFlowState();
  const std::optional<std::string> folder = ui::ReadDllLocation();
  const char* directory = folder.has_value() ? folder->c_str() : nullptr;
  // The text library may already be open in its slot and is then left alone. The art library is
  // opened on each visit and unloaded by the Back button.
  if (ui::FindResourceModule(kTextSlot) == nullptr) {
    ui::OpenResourceModule(directory, ui::StartupText(ui::StartupAssetId::kBasewordDllName), kTextSlot);
  }
  ui::OpenResourceModule(directory, ui::StartupText(ui::StartupAssetId::kBasepictDllName), kArtSlot);
}

// WM_CREATE starts a vote, and the answer is given here so that it comes whichever way the window
// is closed. In the restricted state it goes through the session for the local human side,
// otherwise through the application.
GameOptionsWindow::~GameOptionsWindow() {
  if (Restricted()) {
    SessionAnswerVote(SessionLocalHumanSide());
  } else {
    AppAnswerVote();
  }
}

minwin::HMODULE GameOptionsWindow::Art() const { return ui::QorApp::ResourceModuleIfRunning(kArtSlot); }

// Restricted means flow states 20 to 23 while there is no battle flow, or one without a session.
// Saving and the toggles are then disabled, and Paint greys the option labels.
bool GameOptionsWindow::Restricted() const {
  if (flow_state_ < 20 || flow_state_ > 23) return false;
  const BattleFlow* flow = CurrentBattleFlow();
  return flow == nullptr || flow->GetSession() == nullptr;
}

bool GameOptionsWindow::MultiplayerSaveMode() const {
  return application_ != nullptr && application_->MultiplayerSaveNames() != 0;
}

// True implies that application_, its host and the LAN session all exist. RefreshSaveSlots and
// SaveIntoSlot follow that chain without further tests on the strength of it.
bool GameOptionsWindow::LanCampaign() const {
  LanSession* lan = application_ != nullptr && application_->Host() != nullptr ? application_->Host()->GetLanSession()
                                                                                : nullptr;
  return lan != nullptr && lan->IsCampaignRunning();
}

// Slots count from 1 and the array from 0. A slot out of range answers false instead of reading
// past the array.
bool GameOptionsWindow::SavedThisVisit(int32_t slot) const {
  return slot >= 1 && slot <= kRowCount && saved_this_visit_[static_cast<size_t>(slot - 1)] != 0;
}

// Null if no child has the id or it is of another type. A control that could not be created is not
// among the children, so callers have to test the result; the same holds for NameField and Slider.
ui::QorStrobeButton* GameOptionsWindow::Button(int32_t id) const {
  return dynamic_cast<ui::QorStrobeButton*>(const_cast<GameOptionsWindow*>(this)->Children().Find(id));
}

ui::QorStringField* GameOptionsWindow::NameField(int32_t row) const {
  return dynamic_cast<ui::QorStringField*>(
      const_cast<GameOptionsWindow*>(this)->Children().Find(kOptionsNameField + row));
}

ui::QorSlider* GameOptionsWindow::Slider(int32_t id) const {
  return dynamic_cast<ui::QorSlider*>(const_cast<GameOptionsWindow*>(this)->Children().Find(id));
}

minwin::LRESULT GameOptionsWindow::WindowProc(uint32_t message, minwin::WPARAM wParam, minwin::LPARAM lParam) {
  switch (message) {
    case minwin::WM_CREATE: {
      SessionStartVote(0);
      SetId(kGameOptionsWindowId);
      auto background = ui::DibBitmap::ConstructFromResourceId(Art(), kBackgroundId, ui::kBitmapFromResource);
      if (background != nullptr && background->IsLoaded()) {
        const minwin::HDC dc = minwin::GetDC(Handle());
        ui::RealizeGamePalette(dc, background->CreateGdiPalette());
        minwin::ReleaseDC(Handle(), dc);
        // A copy made before any icon is drawn, from which RestoreIconArea later erases icons. It
        // has to be taken here, because the next step moves the bitmap away.
        icon_source_ = ui::DibBitmap::ConstructBlankLike(background->Width(), background->AbsHeight(), background.get());
        ui::DibBitmap::CopyTo(background.get(), icon_source_.get(), 0, 0, 0, 0, 0, 0);
      }
      // Comes before the texts and controls: CreateTexts draws the headings into this background,
      // and the controls are handed it when they are constructed.
      ComposeBackground(std::move(background), 0, 0);
      CreateTexts();
      BuildControls();
      return 0;
    }
    case minwin::WM_COMMAND:
      OnCommand(static_cast<int32_t>(wParam & 0xFFFF), lParam);
      return 0;
    // wParam is the field's id, and 20 less is the save button of the same row, so the two id
    // ranges must stay 20 apart. The posted command takes the same path as a click and so asks
    // before it replaces a game.
    case ui::kEditEnterMessage:
      // Enter in a name field saves its row.
      minwin::PostMessageA(Handle(), minwin::WM_COMMAND, wParam - 20, 0);
      return 0;
    case kYesMessage:
      OnReply(static_cast<int32_t>(wParam));
      return 0;
    // No needs no work, since the action asked about has not begun.
    case kNoMessage:
      return 0;
    case ui::kCloseChildMessage:
      if (wParam == static_cast<minwin::WPARAM>(kDialogWindow)) {
        CloseAppDialog();
        return 0;
      }
      return GameWindowObject::WindowProc(message, wParam, lParam);
    default:
      return GameWindowObject::WindowProc(message, wParam, lParam);
  }
}

// The three headings never change and are drawn once into the background. The other texts change
// colour or wording, or stand apart as the version line does, so they are kept as labels that
// Paint draws.
void GameOptionsWindow::CreateTexts() {
  ui::Toolkit().dialog_text_module = ui::QorApp::ResourceModuleIfRunning(kTextSlot);
  const uint32_t heading = minwin::DT_CENTER | minwin::DT_VCENTER | minwin::DT_SINGLELINE;
  DrawStringIntoBackground(4136, minwin::RECT{58, 37, 299, 58}, kTextFont, kBrightGreen, heading);
  DrawStringIntoBackground(4134, minwin::RECT{362, 37, 603, 58}, kTextFont, kBrightGreen, heading);
  DrawStringIntoBackground(4135, minwin::RECT{363, 273, 602, 294}, kTextFont, kBrightGreen, heading);
  const uint32_t fixed = ui::kLabelFixedWidth | ui::kLabelFixedHeight;
  const uint32_t line = minwin::DT_SINGLELINE | minwin::DT_VCENTER;
  const bool music = (option_word_ & kMusicBit) != 0;
  music_label_ = ui::TextLabel::ConstructFromStringId(4133, 376, 79, 183, 33, GreenFor(music), kTextFont, line, fixed);
  music_state_label_ = ui::TextLabel::ConstructFromStringId(music ? kOnText : kOffText, 581, 79, 31, 33,
                                                             GreenFor(music), kTextFont, line, fixed);
  for (size_t i = 0; i < 5; ++i) {
    const OptionRow& row = kOptionRows[i];
    const bool on = (option_word_ & row.bit) != 0;
    option_labels_[i] = ui::TextLabel::ConstructFromStringId(row.text, 394, row.label_y, 183, 16, GreenFor(on),
                                                             row.font, minwin::DT_WORDBREAK, fixed);
    option_state_labels_[i] = ui::TextLabel::ConstructFromStringId(on ? kOnText : kOffText, 577, row.label_y, 31, 16,
                                                                   GreenFor(on), kTextFont, minwin::DT_WORDBREAK,
                                                                   fixed);
  }
  // Zeroed first, so that a load that writes nothing leaves an empty start to the version line.
  char version[256] = {};
  ui::LoadDialogString(0x100C, version, sizeof version);
  const std::string text = std::string(version) + ui::StartupText(ui::StartupAssetId::kVersionText) +
                           ui::StartupText(ui::StartupAssetId::kSpaceString) + TextLibraryLanguageName();
  version_label_ = std::make_unique<ui::TextLabel>(text.c_str(), 25, 437, 310, 18, minwin::DT_CENTER, fixed);
  version_label_->SetFont(10);
  version_label_->SetColour(kBlack, 0);
}

// Returns null on failure. A button that was created but not inserted has no owner yet, so its
// handle is destroyed before the object is deleted. A `disabled` or `tooltip` of 0 means none.
ui::QorStrobeButton* GameOptionsWindow::AddButton(int32_t id, int32_t x, int32_t y, int32_t width, int32_t height,
                                                  uint16_t up, uint16_t down, uint16_t disabled, uint32_t tooltip) {
  auto* button = new ui::QorStrobeButton(Art(), x, y, width, height, this, id, up, down, Background(), 0, false);
  if (disabled != 0) button->SetStateImage(ui::kFaceDisabled, disabled);
  if (!button->Create(false) || !Children().Insert(button)) {
    if (button->Handle() != 0) button->DestroyHandle();
    delete button;
    return nullptr;
  }
  if (tooltip != 0) AddTooltipFromResource(button, tooltip);
  button->Show(minwin::SW_SHOW);
  return button;
}

void GameOptionsWindow::BuildControls() {
  const bool no_game = flow_state_ == 0;
  const bool restricted = Restricted();
  const bool enhanced = EnhancementsEnabled();
  // Saving is off without a game, in the restricted state, and in multiplayer save mode while its
  // slots are disabled. This covers the save buttons and name fields; RefreshSaveSlots decides
  // about the load buttons.
  const bool saves_off = no_game || restricted || (MultiplayerSaveMode() && AppMultiplayerSlotsEnabled() == 0);
  for (int32_t k = 1; k <= kRowCount; ++k) {
    ui::QorStrobeButton* save = AddButton(kOptionsSaveButton + k, 34, RowY(k), 42, 20, 10046, 10047, 10048, 4112);
    if (save != nullptr && saves_off) save->Disable();
    // With the enhancements the field ends at 119 + 139 = 258, exactly where the delete button
    // begins; otherwise it runs on to 279.
    auto* field = new ui::QorStringField(Module(), 119, RowY(k), enhanced ? 139 : 160, 20, this, Background(), 0);
    field->SetId(kOptionsNameField + k);
    if (field->Create(false) && Children().Insert(field)) {
      const SavedGameInfo info = AppReadSavedGameInfo(k, MultiplayerNames() ? 1 : 0);
      field->SetText(info.name.c_str());
      if (!info.name.empty()) DrawSlotSideIcon(info.gameMode, info.side, k);
      field->Show(minwin::SW_SHOW);
      if (saves_off) field->Disable();
    } else {
      if (field->Handle() != 0) field->DestroyHandle();
      delete field;
    }
    AddButton(kOptionsLoadButton + k, 287, RowY(k), 41, 20, 10049, 10050, 10051, 4113);
  }
  // Pair the volumes by slider id and not by function name: the music slider reads
  // AppSoundMusicVolume and OnCommand writes it with AppApplyMusicVolume, while the other reads
  // AppGetMusicVolume and writes with AppSetMusicVolume.
  const struct {
    int32_t id;
    int32_t y;
    uint16_t track;
    int32_t volume;
    uint32_t tooltip;
  } sliders[2] = {{kOptionsMusicVolumeSlider, 130, 10052, AppSoundMusicVolume(), 4114},
                  {kOptionsVolumeSlider, 190, 10053, AppGetMusicVolume(), 4115}};
  for (const auto& row : sliders) {
    auto* slider = new ui::QorSlider(Art(), 392, row.y, this, row.id, ui::kSliderHorizontal, Background(), row.track,
                                     10054, VolumeToSliderPosition(row.volume), 100);
    if (slider->Create(false) && Children().Insert(slider)) {
      AddTooltipFromResource(slider, row.tooltip);
    } else {
      if (slider->Handle() != 0) slider->DestroyHandle();
      delete slider;
    }
  }
  AddButton(kOptionsMainMenuButton, 76, 381, 42, 42, 10035, 10036, 0, 4116);
  // The faces of the Back button show where it leads. This first set stays for the galaxy when the
  // player's side is not 2, and for phases not named below.
  uint16_t back[3] = {10020, 10021, 10022};
  if (return_phase_ == kPhaseLobby || return_phase_ == kPhaseOptions) {
    back[0] = 10029, back[1] = 10030, back[2] = 10031;
  } else if (return_phase_ == kPhaseBattle) {
    back[0] = 10026, back[1] = 10027, back[2] = 10028;
  } else if (return_phase_ == kPhaseGalaxy && AppGetPlayerSide() == 2) {
    back[0] = 10023, back[1] = 10024, back[2] = 10025;
  }
  ui::QorStrobeButton* back_button = AddButton(kOptionsBackButton, 162, 382, 42, 42, back[0], back[1], back[2],
                                               MultiplayerNames() ? 4121 : 4117);
  // Without a game there is nothing to go back to. With multiplayer names the button stays
  // enabled, because it then ends the session and leads to the main menu.
  if (back_button != nullptr && no_game && !MultiplayerNames()) back_button->Disable();
  AddButton(kOptionsQuitButton, 248, 381, 42, 42, 10038, 10039, 0, 4120);
  auto toggle = [&](int32_t id, int32_t x, int32_t y, int32_t width, int32_t height, uint16_t up, uint16_t down,
                    uint16_t disabled, uint32_t bit) {
    ui::QorStrobeButton* button = AddButton(id, x, y, width, height, up, down, disabled, 0);
    if (button == nullptr) return;
    button->SetStyleFlags(ui::kButtonToggle);
    // The latched face reuses the pressed picture, so an option that is on looks held down.
    button->SetStateImage(ui::kFaceLatched, down);
    if ((option_word_ & bit) != 0) button->SetStyleFlags(ui::kButtonLatched);
    if (restricted) button->Disable();
  };
  toggle(kOptionsMusicToggle, 352, 76, 19, 35, 10040, 10041, 10042, kMusicBit);
  for (const OptionRow& row : kOptionRows) toggle(row.id, 357, row.toggle_y, 35, 22, 10043, 10044, 10045, row.bit);
  if (enhanced) CreateDeleteButtons();
  // Comes last because it finds the load, delete and name controls by id and passes over those
  // that do not exist yet.
  RefreshSaveSlots();
}

void GameOptionsWindow::CreateDeleteButtons() {
  const ui::DibBitmap* background = Background();
  if (background == nullptr || !background->IsLoaded()) return;
  const uint8_t normal = NearestPaletteIndex(*background, 216, 24, 24);
  const uint8_t pressed = NearestPaletteIndex(*background, 255, 112, 112);
  for (int32_t k = 1; k <= kRowCount; ++k) {
    // Created without picture ids, since both faces are drawn as bitmaps in the colours nearest to
    // two reds in the background's palette.
    ui::QorStrobeButton* button = AddButton(kOptionsDeleteButton + k, 258, RowY(k), 20, 20, 0, 0, 0, 0);
    if (button == nullptr) continue;
    button->SetStateBitmap(ui::kFaceNormal, MakeDeleteGlyph(background, normal));
    button->SetStateBitmap(ui::kFacePressed, MakeDeleteGlyph(background, pressed));
    AddTooltip(button, "Delete Saved Game");
  }
}

void GameOptionsWindow::RestoreIconArea(int32_t row) {
  if (icon_source_ == nullptr || Background() == nullptr) return;
  ui::DibBitmap::CopyTo(icon_source_.get(), Background(), kIconX, IconY(row), kIconX, IconY(row), kIconWidth,
                        kIconHeight);
}

// Game mode 2 has its own icon whatever the side; otherwise the side decides, and a side other
// than 1 or 2 draws nothing. Nothing is erased here, so a row that changes needs RestoreIconArea
// first.
void GameOptionsWindow::DrawSlotSideIcon(int32_t game_mode, int32_t side, int32_t row) {
  const uint16_t id = game_mode == 2 ? 10057 : side == 1 ? 10056 : side == 2 ? 10055 : 0;
  if (id == 0 || Background() == nullptr) return;
  const auto icon = ui::DibBitmap::ConstructFromResourceId(Art(), id, ui::kBitmapFromResource);
  ui::DibBitmap::CopyTransparent(icon.get(), Background(), kIconX, IconY(row));
}

void GameOptionsWindow::RefreshSaveSlots() {
  // In a LAN campaign the rows become a list of checkpoints to read: loading is disabled, the
  // delete buttons are hidden and the names are locked. The save buttons are left as they are,
  // because SaveIntoSlot then writes a checkpoint.
  if (LanCampaign()) {
    const std::vector<LanCheckpointRow> rows = application_->Host()->GetLanSession()->CheckpointRows();
    for (int32_t n = 1; n <= kRowCount; ++n) {
      RestoreIconArea(n);
      if (ui::QorStrobeButton* load = Button(kOptionsLoadButton + n)) {
        load->Disable();
        UpdateTooltip(load, kLanLoadTooltip);
      }
      if (ui::QorStrobeButton* cross = Button(kOptionsDeleteButton + n)) cross->Hide();
      if (ui::QorStringField* field = NameField(n)) {
        std::string text;
        // Row n shows entry n - 1, for example "Auto: Day 4 (tick 1200)"; rows past the end of the
        // list become empty.
        if (static_cast<size_t>(n) <= rows.size()) {
          const LanCheckpointRow& row = rows[static_cast<size_t>(n - 1)];
          text = std::string(row.automatic ? "Auto: " : "Save: ") + row.name + " (tick " + std::to_string(row.tick) +
                 ")";
        }
        field->SetText(text.c_str());
        field->Disable();
      }
    }
    return;
  }
  const int32_t names = MultiplayerNames() ? 1 : 0;
  const bool save_mode = MultiplayerSaveMode();
  LanSession* lan = application_ != nullptr && application_->Host() != nullptr ? application_->Host()->GetLanSession()
                                                                                : nullptr;
  for (int32_t k = 1; k <= kRowCount; ++k) {
    const SavedGameInfo info = AppReadSavedGameInfo(k, names);
    if (ui::QorStrobeButton* cross = Button(kOptionsDeleteButton + k)) {
      // Deleting is offered only for a slot that holds a game, and not under multiplayer names or
      // in multiplayer save mode.
      if (info.gameMode != 0 && names == 0 && !save_mode) {
        cross->Show(minwin::SW_SHOW);
      } else {
        cross->Hide();
      }
    }
    // Erased in each row before the new icon is drawn, or a deleted game would leave its icon
    // standing.
    RestoreIconArea(k);
    const SavedGameInfo mode_info = AppReadSavedGameInfo(k, save_mode ? 1 : 0);
    // Outside save mode a slot needs a game of mode 1. In save mode it needs mode 2, multiplayer
    // names, and a LAN session that finds the slot's stamp equal to the peer's, so without such a
    // session no slot loads. In both cases the slot must also hold a game under the names now in
    // use.
    const bool loadable =
        (!save_mode ? mode_info.gameMode == 1
                    : mode_info.gameMode == 2 && lan != nullptr && lan->SaveStampMatchesPeer(k)) &&
        AppGetSavedGameMode(k, names) != 0 && (!save_mode || names != 0);
    if (ui::QorStrobeButton* load = Button(kOptionsLoadButton + k)) {
      if (loadable) {
        load->Enable();
      } else {
        load->Disable();
      }
    }
    if (ui::QorStringField* field = NameField(k)) {
      // Replaces the text in every row, including a name typed but not yet saved.
      field->SetText(info.name.c_str());
      if (!info.name.empty()) DrawSlotSideIcon(info.gameMode, info.side, k);
    }
  }
}

// Does nothing before the window has a handle. The whole window is invalidated, without erasing,
// because the icons of all rows may have changed in the background.
void GameOptionsWindow::Redraw() {
  if (Handle() != 0) minwin::InvalidateRect(Handle(), nullptr, 0);
}

// Gives the name in quotes, or the words "this saved game" when it is empty or only spaces, so
// that a question never shows an empty pair of quotes.
std::string GameOptionsWindow::QuotedSlotName(int32_t slot) const {
  const std::string name = AppReadSavedGameInfo(slot, MultiplayerNames() ? 1 : 0).name;
  return IsBlankText(name) ? "this saved game" : "\"" + name + "\"";
}

// Each kind of row control has its own range of ids, base + 1 to base + kRowCount, so the slot is
// the id less the base. current_slot_ is set before a question is shown, because the reply brings
// back only the question's code.
void GameOptionsWindow::OnCommand(int32_t id, minwin::LPARAM lParam) {
  const bool enhanced = EnhancementsEnabled();
  // One successful save during this visit is enough to drop the questions about loading or leaving
  // without saving.
  const bool saved_any = std::any_of(saved_this_visit_.begin(), saved_this_visit_.end(), [](int32_t v) { return v; });
  if (id > kOptionsSaveButton && id <= kOptionsSaveButton + kRowCount) {
    current_slot_ = id - kOptionsSaveButton;
    // Asks only if the slot holds a game that was not written in this visit, so saving again into
    // the same slot goes through at once.
    if (AppGetSavedGameMode(current_slot_, MultiplayerNames() ? 1 : 0) != 0 && !SavedThisVisit(current_slot_)) {
      if (enhanced) {
        // Each line of the question comes from a string id or from a text: 0 stands where the text
        // is used, and the text is empty where the id is.
        ShowConfirmDialogTexts(kReplaceQuestion, this, 0, 4639,
                               "Saving here will replace the saved game " + QuotedSlotName(current_slot_), "");
      } else {
        ShowConfirmDialog(kReplaceQuestion, this, 4638, 4639);
      }
    } else {
      SaveIntoSlot();
    }
    return;
  }
  if (id > kOptionsLoadButton && id <= kOptionsLoadButton + kRowCount) {
    current_slot_ = id - kOptionsLoadButton;
    if (flow_state_ != 0 && !saved_any) {
      if (enhanced) {
        ShowConfirmDialogTexts(kLoadQuestion, this, 4636, 0, "",
                               "Load " + QuotedSlotName(current_slot_) + " without saving?");
      } else {
        ShowConfirmDialog(kLoadQuestion, this, 4636, 4637);
      }
    } else {
      LoadFromSlot();
    }
    return;
  }
  // A command from a name field only selects its row.
  if (id > kOptionsNameField && id <= kOptionsNameField + kRowCount) {
    current_slot_ = id - kOptionsNameField;
    return;
  }
  if (id > kOptionsDeleteButton && id <= kOptionsDeleteButton + kRowCount) {
    current_slot_ = id - kOptionsDeleteButton;
    ShowConfirmDialogTexts(kDeleteQuestion, this, 0, 0, "Deleting " + QuotedSlotName(current_slot_) + " cannot be undone",
                           "Delete this saved game?");
    return;
  }
  switch (id) {
    case kOptionsMusicVolumeSlider:
      AppApplyMusicVolume(SliderToVolume(static_cast<int32_t>(lParam)));
      return;
    case kOptionsVolumeSlider:
      AppSetMusicVolume(SliderToVolume(static_cast<int32_t>(lParam)));
      return;
    case kOptionsMusicToggle:
    case 161:
    case 162:
    case 163:
    case 164:
    case 166:
      ToggleOption(id);
      return;
    case kOptionsQuitButton:
      AppQuitQorvessan(kPhaseQuitQuestion);
      return;
    // The options are stored and the art library is unloaded before the phase changes. With
    // multiplayer names the phase to return to is ignored: the player's session ends and the main
    // menu follows.
    case kOptionsBackButton: {
      StoreOptionWords();
      ui::QorApp::UnloadResourceModule(kArtSlot);
      int32_t phase = return_phase_;
      if (MultiplayerNames()) {
        if (application_ != nullptr) application_->Comm().PlayerQuitSession();
        phase = kPhaseMainMenu;
      }
      AppQuitQorvessan(phase);
      return;
    }
    case kOptionsMainMenuButton:
      // Stored before the question, so the options are kept even if the player then decides to
      // stay.
      StoreOptionWords();
      if (flow_state_ != 0 && !saved_any) {
        ShowConfirmDialog(kMainMenuQuestion, this, 4634, 4635);
      } else {
        AppQuitQorvessan(kPhaseMainMenu);
      }
      return;
    default:
      return;
  }
}

void GameOptionsWindow::StoreOptionWords() {
  AppSetDisplayOptions(option_word_);
  AppSetGameOptionBits(option_word_);
}

void GameOptionsWindow::OnReply(int32_t command) {
  switch (command) {
    case kReplaceQuestion:
      SaveIntoSlot();
      return;
    case kLoadQuestion:
      LoadFromSlot();
      return;
    case kMainMenuQuestion:
      AppQuitQorvessan(kPhaseMainMenu);
      return;
    case kDeleteQuestion:
      // Checked again here because the slot is about to index the array.
      if (current_slot_ < 1 || current_slot_ > kRowCount) return;
      // If the deletion fails, the row and its mark stay as they were.
      if (AppDeleteSavedGame(current_slot_, MultiplayerNames() ? 1 : 0) == 0) return;
      // A deleted game no longer counts as saved in this visit, so it cannot suppress the question
      // about leaving without saving.
      saved_this_visit_[static_cast<size_t>(current_slot_ - 1)] = 0;
      RefreshSaveSlots();
      Redraw();
      return;
    case kSavedNotice:
      RefreshSaveSlots();
      Redraw();
      return;
    default:
      return;
  }
}

// A LAN campaign saves a checkpoint at once, whichever row was clicked, and shows the outcome
// here. Otherwise the save is only noted as pending, and its outcome is shown by OnSaveResult.
void GameOptionsWindow::SaveIntoSlot() {
  if (LanCampaign()) {
    const bool saved = application_->Host()->GetLanSession()->SaveCheckpointNow(*application_, 0);
    RefreshSaveSlots();
    Redraw();
    ShowNoticeDialog(saved ? kSavedNotice : kSaveFailedNotice, this, saved ? 4631 : 4633, 0, 4864);
    return;
  }
  // The name is taken from the field as it stands at this moment; without a field it is empty.
  ui::QorStringField* field = NameField(current_slot_);
  const std::string name = field != nullptr ? field->Text() : std::string();
  AppSetPendingSave(current_slot_, name);
  SendSlotChoice(1, current_slot_, name);
}

// Does nothing in a LAN campaign. Otherwise the load is only noted as pending, and without
// multiplayer names the player's session is ended first.
void GameOptionsWindow::LoadFromSlot() {
  if (LanCampaign()) return;
  if (!MultiplayerNames() && application_ != nullptr) application_->Comm().PlayerQuitSession();
  AppSetPendingLoad(current_slot_);
  SendSlotChoice(2, current_slot_, "");
}

// Kind 1 is a save and kind 2 a load. The other side is told only of a load under multiplayer
// names or a save in game mode 2; other choices end here.
void GameOptionsWindow::SendSlotChoice(int32_t kind, int32_t slot, const std::string& name) {
  const bool lobby_load = kind == 2 && MultiplayerNames();
  const bool multiplayer_save = kind == 1 && AppGetGameMode() == 2;
  if (!lobby_load && !multiplayer_save) return;
  // The clock is read once, and the same stamp is both kept and sent. Two readings could differ
  // and leave the two sides with different stamps.
  const auto stamp = static_cast<int32_t>(minwin::timeGetTime());
  AppSetMultiplayerValue(stamp);
  AppSendPlayerInfo(kind, slot, name, stamp);
}

void GameOptionsWindow::ToggleOption(int32_t id) {
  ui::QorStrobeButton* button = Button(id);
  if (button == nullptr) return;
  // Passes the opposite of the stored bit, so it has to run before option_word_ changes below:
  // with the bit set it passes 0, which turns the music off.
  if (id == kOptionsMusicToggle) AppApplyMusicEnabled((~option_word_ & kMusicBit) != 0 ? 1 : 0);
  // The button's latch is taken as the new state, and the word, the colours and the text follow
  // it.
  const bool latched = button->HasStyleFlag(ui::kButtonLatched);
  // The music toggle is the default; the loop replaces bit and labels if the id belongs to an
  // option row.
  uint32_t bit = kMusicBit;
  ui::TextLabel* label = music_label_.get();
  ui::TextLabel* state = music_state_label_.get();
  for (size_t i = 0; i < 5; ++i) {
    if (kOptionRows[i].id != id) continue;
    bit = kOptionRows[i].bit;
    label = option_labels_[i].get();
    state = option_state_labels_[i].get();
  }
  // Only this option's bit changes: for id 164, latched sets 0x10000, and unlatched clears it and
  // leaves the rest.
  option_word_ = latched ? (option_word_ | static_cast<int32_t>(bit)) : (option_word_ & ~static_cast<int32_t>(bit));
  if (label == nullptr || state == nullptr) return;
  label->SetColour(GreenFor(latched), 0);
  state->SetColour(GreenFor(latched), 0);
  char text[64] = {};
  ui::LoadDialogString(latched ? kOnText : kOffText, text, sizeof text);
  state->SetText(text);
  if (Handle() != 0) {
    label->Invalidate(Handle(), true);
    state->Invalidate(Handle(), true);
  }
}

void GameOptionsWindow::OnSaveResult(int32_t success, int32_t slot) {
  if (success != 0) {
    ShowNoticeDialog(kSavedNotice, this, 4631, 0, 4864);
    // Marked only after a save that succeeded, and before the refresh; OnCommand reads the marks
    // to decide whether to ask.
    if (slot >= 1 && slot <= kRowCount) saved_this_visit_[static_cast<size_t>(slot - 1)] = 1;
    RefreshSaveSlots();
    Redraw();
  } else {
    ShowNoticeDialog(kSaveFailedNotice, this, 4633, 0, 4864);
  }
}

// Draws only the labels. The music and version labels keep their colours even in the restricted
// state.
void GameOptionsWindow::Paint(minwin::HDC dc) {
  const bool restricted = Restricted();
  for (ui::TextLabel* label : {music_label_.get(), music_state_label_.get(), version_label_.get()}) {
    if (label != nullptr) label->Draw(dc);
  }
  for (size_t i = 0; i < 5; ++i) {
    for (ui::TextLabel* label : {option_labels_[i].get(), option_state_labels_[i].get()}) {
      if (label == nullptr) continue;
      if (!restricted) {
        label->Draw(dc);
        continue;
      }
      // The grey is lent for one drawing. The label gets its own colour back, so it still shows on
      // or off once the restriction ends.
      const uint32_t colour = label->Colour();
      label->SetColour(kRestrictedGrey, 0);
      label->Draw(dc);
      label->SetColour(colour, 0);
    }
  }
}

}  // namespace qor::app
