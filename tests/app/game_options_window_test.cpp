// The options screen in the interactive application over invented libraries, opened from the main menu
// or over a game in progress: which row controls are on, when saving, loading and leaving ask first, the
// blank name's question, the delete crosses and the rows without enhancements, a LAN campaign's checkpoint
// rows, the save notices, the volume the sliders give, and the cross itself.
#include "app/game_options_window.h"

#include <gtest/gtest.h>

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "app/app_dialog.h"
#include "app/app_globals.h"
#include "app/qorvessan_application.h"
#include "app/saved_game.h"
#include "app/shell_extensions.h"
#include "flow/battle_flow.h"
#include "install/bmp_file_builder.h"
#include "minwin/deterministic_clock.h"
#include "minwin/message_delivery.h"
#include "minwin/win32_messages.h"
#include "minwin/window.h"
#include "sim/message_lobby.h"
#include "support/app_window_fixture.h"
#include "support/art_library.h"
#include "support/recording_comm.h"
#include "support/save_slot_file.h"
#include "ui/toolkit/qor_slider.h"
#include "ui/toolkit/qor_string_field.h"
#include "ui/toolkit/qor_strobe_button.h"
#include "ui/toolkit/toolkit_state.h"

namespace qor::app {
namespace {

// A LAN campaign with two checkpoints whose saves succeed or fail as told.
class CheckpointLan : public LanSession {
 public:
  // Both answers are true so that the options screen shows checkpoints in place of save slots.
  bool IsActive() override { return true; }
  bool IsCampaignRunning() override { return true; }
  bool SaveCheckpointNow(QorvessanApplication&, int32_t) override {
    // Counted before the result is given, so failed attempts count too.
    ++saves;
    return save_succeeds;
  }
  std::vector<LanCheckpointRow> CheckpointRows() override {
    // The flag decides the prefix of the row: true is shown as "Auto:" and false as "Save:",
    // followed by the name and the tick.
    return {{"Opening", 40, true}, {"Before the raid", 1234, false}};
  }
  int32_t saves = 0;
  bool save_succeeds = true;
};

class LanExtensions : public ShellExtensions {
 public:
  std::unique_ptr<LanSession> CreateLanSession() override {
    auto session = std::make_unique<CheckpointLan>();
    // Plain pointer to a session that the caller owns from the return on; it lets a test make
    // later saves fail.
    lan = session.get();
    return session;
  }
  CheckpointLan* lan = nullptr;
};

class GameOptionsTest : public ::testing::Test {
 protected:
  // The fixture takes the extensions while it is being built, so a derived test must have them
  // constructed before this base class.
  explicit GameOptionsTest(ShellExtensions* extensions = nullptr) : fixture_(extensions) {}
  void SetUp() override {
    // Set before the application opens, so that no screen is built with another setting.
    Enhance(true);
    fixture_.Open();
  }
  // The toolkit state is shared beyond this test object, so an override left set would carry over
  // into later tests.
  void TearDown() override { ui::Toolkit().enhancements_override_set = false; }
  static void Enhance(bool on) {
    // The first flag puts the override in force and the second holds its value; setting the value
    // alone would leave the first as it was.
    ui::Toolkit().enhancements_override_set = true;
    ui::Toolkit().enhancements_override = on;
  }
  QorvessanApplication& app() { return fixture_.application(); }
  // The last argument picks the set of files: 1 writes the slot among the multiplayer files and 0
  // among the usual ones.
  void WriteSlot(int32_t slot, const std::string& name, int32_t game_mode, int32_t side,
                 int32_t multiplayer_names = 0) {
    test::WriteSaveSlotInfo(app(), slot, name, game_mode, side, multiplayer_names);
  }
  // A game in progress, as far as the screen asks.
  void StartGame() { app().RecreateBattleFlow().EnterStrategicPlay(); }
  // Goes through the application's own phase change, so the screen remembers the phase it was
  // opened from; a test sets that phase beforehand. The application owns the window, and the
  // reference ends when another main child replaces it.
  GameOptionsWindow& Open() {
    app().QuitQorvessan(kPhaseOptions);
    fixture_.Pump();
    auto* window = dynamic_cast<GameOptionsWindow*>(app().MainChild());
    EXPECT_NE(window, nullptr);
    return *window;
  }
  // Sends the command to the window itself and not through the button, so it does not depend on
  // the button being visible or enabled. For a slider, value is the position.
  void Command(GameOptionsWindow& window, int32_t id, minwin::LPARAM value = 0) {
    minwin::SendMessageA(window.Handle(), minwin::WM_COMMAND, static_cast<minwin::WPARAM>(id), value);
    fixture_.Pump();
  }
  // A button that does not exist counts as not disabled, so expecting true here also proves that
  // the button is there.
  static bool Disabled(const ui::QorStrobeButton* button) {
    return button != nullptr && button->HasStyleFlag(ui::kButtonDisabled);
  }
  // The open question's command, closing it.
  static int32_t Asked() {
    // Read before the dialog is closed, while the question is still pending. The tests take 0 to
    // mean that no question was open. Closing gives no answer, so nothing is carried out.
    const int32_t command = PendingDialogCommand();
    CloseAppDialog();
    return command;
  }

  test::AppWindowFixture fixture_;
};

TEST_F(GameOptionsTest, FromTheMainMenuOnlySinglePlayerSavesLoadAndALoadAsksNothing) {
  WriteSlot(1, "Alpha", 1, 1);
  // Game mode 2 makes this a multiplayer save, which must stay off when the screen is opened from
  // the main menu.
  WriteSlot(2, "Duel", 2, 2);
  GameOptionsWindow& window = Open();
  EXPECT_EQ(window.ReturnPhase(), kPhaseMainMenu);
  for (int32_t k = 1; k <= 6; ++k) {
    SCOPED_TRACE(k);
    EXPECT_TRUE(Disabled(window.Button(kOptionsSaveButton + k)));
    ASSERT_NE(window.NameField(k), nullptr);
    EXPECT_EQ(minwin::IsWindowEnabled(window.NameField(k)->Handle()), 0);
    // Slot 1 alone can be loaded: slot 2 has the wrong mode and slots 3 to 6 hold nothing. Saving
    // and naming are off in all six rows, since there is no game to save.
    EXPECT_EQ(Disabled(window.Button(kOptionsLoadButton + k)), k != 1);
  }
  EXPECT_EQ(window.NameField(1)->Text(), "Alpha");
  EXPECT_TRUE(Disabled(window.Button(kOptionsBackButton))) << "no game to go back to";
  Command(window, kOptionsLoadButton + 1);
  EXPECT_EQ(CurrentAppDialog(), nullptr) << "nothing to lose";
  // The load is only noted as pending here; the screen does not read the slot itself.
  EXPECT_EQ(app().PendingLoadSlot(), 1);
}

TEST_F(GameOptionsTest, OverAGameSavingOverASaveLoadingAndLeavingAskUntilASaveWasMadeHere) {
  WriteSlot(1, "Alpha", 1, 1);
  WriteSlot(2, "Beta", 1, 2);
  StartGame();
  GameOptionsWindow& window = Open();
  EXPECT_FALSE(Disabled(window.Button(kOptionsSaveButton + 1)));
  // Slot 1 already holds Alpha, so the save waits for an answer, while the empty slot 3 below
  // becomes pending at once.
  Command(window, kOptionsSaveButton + 1);
  EXPECT_EQ(Asked(), kReplaceQuestion);
  Command(window, kOptionsSaveButton + 3);
  EXPECT_EQ(Asked(), 0) << "an empty slot is saved at once";
  EXPECT_EQ(app().PendingSaveSlot(), 3);
  Command(window, kOptionsLoadButton + 2);
  EXPECT_EQ(Asked(), kLoadQuestion);
  Command(window, kOptionsMainMenuButton);
  EXPECT_EQ(Asked(), kMainMenuQuestion);

  // Reports a finished save directly, with success first and the slot second. From here on the
  // three questions asked above must stay away.
  window.OnSaveResult(1, 1);
  EXPECT_EQ(Asked(), kSavedNotice);
  EXPECT_TRUE(window.SavedThisVisit(1));
  // A changed name shows that the pending save takes its name from the field and not from the old
  // file.
  window.NameField(1)->SetText("Alpha two");
  Command(window, kOptionsSaveButton + 1);
  EXPECT_EQ(Asked(), 0) << "saved during this visit: overwritten without the question";
  EXPECT_EQ(app().PendingSaveSlot(), 1);
  EXPECT_EQ(app().PendingSaveName(), "Alpha two");
  // The same load that asked before: with the game saved during this visit, nothing would be lost.
  Command(window, kOptionsLoadButton + 2);
  EXPECT_EQ(Asked(), 0);
  EXPECT_EQ(app().PendingLoadSlot(), 2);
  Command(window, kOptionsMainMenuButton);
  EXPECT_EQ(Asked(), 0);
  EXPECT_EQ(app().GetUiPhase(), kPhaseMainMenu);
}

TEST_F(GameOptionsTest, AMultiplayerGamesSaveTellsThePartnerItsSlotNameAndStampAndItsSaveModeWaitsForTheSlots) {
  StartGame();
  app().SetGameMode(2);
  test::RecordingComm comm;
  app().SetClassicComm(&comm);
  GameOptionsWindow& window = Open();
  window.NameField(3)->SetText("Raid");
  // Taken before the save and compared with a second reading afterwards, so the stamp is held
  // between two times and needs no exact value.
  const int32_t now = static_cast<int32_t>(minwin::timeGetTime());
  Command(window, kOptionsSaveButton + 3);
  EXPECT_EQ(Asked(), 0);
  // Makes sure that the first four bytes exist, since they are cut off next and subspan needs them
  // to be there. The message is loaded from what follows.
  ASSERT_GE(comm.sent.size(), 4u);
  io::MemoryReader reader(std::span<const uint8_t>(comm.sent).subspan(4));
  MpPlayerInfoMsg sent;
  sent.Load(reader.Stream());
  EXPECT_EQ(sent.GetRequestKind(), 1) << "a save";
  EXPECT_EQ(sent.GetSlot(), 3);
  EXPECT_EQ(sent.GetSaveName(), "Raid");
  EXPECT_GE(sent.GetValue(), now) << "stamped with the time of the save";
  EXPECT_LE(sent.GetValue(), static_cast<int32_t>(minwin::timeGetTime()));
  // Both sides must hold the same number, or the save could not later be matched with the
  // partner's.
  EXPECT_EQ(app().MultiplayerSaveStamp(), sent.GetValue()) << "and the stamp kept for the slot";

  // With the multiplayer names the saves wait for the slots the lobby allows (none here).
  app().SetMultiplayerSaveNames(1);
  // Opened anew so that the rows are set up under the changed mode. The game in progress alone
  // would leave the save buttons on, as the test over a game shows.
  GameOptionsWindow& names = Open();
  for (int32_t k = 1; k <= 6; ++k) {
    EXPECT_TRUE(Disabled(names.Button(kOptionsSaveButton + k))) << k;
  }
  app().SetMultiplayerSaveNames(0);
  // comm ends with this function while the application lives on in the fixture, so the pointer has
  // to be taken back first.
  app().SetClassicComm(nullptr);
}

TEST_F(GameOptionsTest, AFailedSaveShowsItsNoticeAndASavedNoticeRefreshesTheRows) {
  GameOptionsWindow& window = Open();
  // Success 0 for slot 2: the notice differs, and the slot must not count as saved, or a later
  // overwrite would go ahead without its question.
  window.OnSaveResult(0, 2);
  EXPECT_EQ(Asked(), kSaveFailedNotice);
  EXPECT_FALSE(window.SavedThisVisit(2));
  // Written after the window had set up its rows, so the name can appear only if the slots are
  // read again. The answer to the saved notice is what triggers that.
  WriteSlot(2, "Gamma", 1, 1);
  minwin::SendMessageA(window.Handle(), kYesMessage, kSavedNotice, 0);
  EXPECT_EQ(window.NameField(2)->Text(), "Gamma");
  EXPECT_FALSE(Disabled(window.Button(kOptionsLoadButton + 2)));
}

TEST_F(GameOptionsTest, ABlankNameIsThisSavedGameInTheQuestionsAndADeleteRemovesTheFile) {
  // The name is spaces only, so quoting it would show nothing useful; the question falls back on
  // fixed words. Slot 5 gives the contrast, with its name in quotation marks.
  WriteSlot(4, "   ", 1, 1);
  WriteSlot(5, "Named", 1, 1);
  StartGame();
  GameOptionsWindow& window = Open();
  ASSERT_NE(window.Button(kOptionsDeleteButton + 4), nullptr);
  EXPECT_TRUE(minwin::IsWindowVisible(window.Button(kOptionsDeleteButton + 4)->Handle()));
  // The button exists in an empty row as well but is hidden, unlike without enhancements, where it
  // is not created.
  EXPECT_FALSE(minwin::IsWindowVisible(window.Button(kOptionsDeleteButton + 3)->Handle())) << "an empty slot";
  Command(window, kOptionsDeleteButton + 4);
  ASSERT_NE(CurrentAppDialog(), nullptr);
  EXPECT_EQ(CurrentAppDialog()->TitleText(), "Deleting this saved game cannot be undone");
  EXPECT_EQ(CurrentAppDialog()->BodyText(), "Delete this saved game?");
  EXPECT_EQ(Asked(), kDeleteQuestion);
  Command(window, kOptionsLoadButton + 5);
  ASSERT_NE(CurrentAppDialog(), nullptr);
  EXPECT_EQ(CurrentAppDialog()->BodyText(), "Load \"Named\" without saving?");
  EXPECT_EQ(Asked(), kLoadQuestion);
  Command(window, kOptionsSaveButton + 4);
  ASSERT_NE(CurrentAppDialog(), nullptr);
  EXPECT_EQ(CurrentAppDialog()->TitleText(), "Saving here will replace the saved game this saved game");
  EXPECT_EQ(Asked(), kReplaceQuestion);

  // Asked again because the yes below carries the question but no slot: the window must know slot
  // 4 from the latest delete command. Asked then closes the dialog without an answer, and the yes
  // is sent by hand.
  Command(window, kOptionsDeleteButton + 4);
  Asked();
  minwin::SendMessageA(window.Handle(), kYesMessage, kDeleteQuestion, 0);
  // Mode 0 is the answer for a slot without a file; the row must follow at once, with its cross
  // hidden and its load button off.
  EXPECT_EQ(AppGetSavedGameMode(4, 0), 0) << "the file is gone";
  EXPECT_FALSE(minwin::IsWindowVisible(window.Button(kOptionsDeleteButton + 4)->Handle()));
  EXPECT_TRUE(Disabled(window.Button(kOptionsLoadButton + 4)));
}

TEST_F(GameOptionsTest, WithoutEnhancementsThereAreNoDeleteButtonsAndTheNamesAreWider) {
  WriteSlot(1, "Alpha", 1, 1);
  for (const bool enhanced : {true, false}) {
    SCOPED_TRACE(enhanced);
    // Set before opening, since the row's controls are created for the setting in force at that
    // time.
    Enhance(enhanced);
    GameOptionsWindow& window = Open();
    EXPECT_EQ(window.Button(kOptionsDeleteButton + 1) != nullptr, enhanced);
    // Without the delete button the name field gains 21 pixels, from 139 to 160.
    EXPECT_EQ(window.NameField(1)->Width(), enhanced ? 139 : 160);
    // Back to the menu, so that the next round builds a new options window from the same starting
    // point.
    app().QuitQorvessan(kPhaseMainMenu);
    fixture_.Pump();
  }
}

TEST_F(GameOptionsTest, TheScreenOverAGameLooksAsCommitted) {
  WriteSlot(1, "Alpha", 1, 1);
  // A multiplayer save beside two single-player ones puts both kinds of row into the picture.
  WriteSlot(2, "Beta", 1, 2);
  WriteSlot(3, "Duel", 2, 1);
  StartGame();
  Open();
  // Compares the whole 640 by 480 screen, so a change to any visible part of it needs a new
  // reference picture.
  EXPECT_TRUE(test::MatchesPicture(fixture_.ScreenPicture(minwin::RECT{0, 0, 640, 480}),
                                   test::AppWindowFixture::PictureFolder() + "/options_over_a_game.png",
                                   test::AppWindowFixture::OutputFolder()));
}

// The back button wears the art of the screen it goes back to: the Empire's over its galaxy screen.
TEST_F(GameOptionsTest, TheBackButtonWearsTheArtOfTheScreenItGoesBackTo) {
  StartGame();
  // The image of the disabled face identifies the set of art. The two galaxy rows differ by side
  // alone, 10022 against 10025, so phase and side both have a part in the choice.
  const struct {
    int32_t from, side;
    uint16_t disabled;
  } cases[] = {{kPhaseGalaxy, 1, 10022}, {kPhaseGalaxy, 2, 10025}, {kPhaseBattle, 2, 10028}, {kPhaseLobby, 2, 10031}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "phase " << c.from << ", side " << c.side);
    app().SetPlayerSide(c.side);
    // Set directly, without opening the real screen: the options window only needs to find this
    // phase as the one it was opened from.
    app().SetUiPhase(c.from);
    const ui::QorStrobeButton* back = Open().Button(kOptionsBackButton);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->StateImageId(ui::kFaceDisabled), c.disabled);
  }
}

TEST_F(GameOptionsTest, TheVolumeSlidersGiveDecibelsAndPositionZeroIsTheLowest) {
  // The values are hundredths of a decibel and fit 2000 * log10(position / 100) rounded down: 10
  // gives -2000, and 50 gives -602.06 and so -603. Position 0 has no logarithm and takes the fixed
  // lowest value.
  const struct {
    int32_t position, volume;
  } cases[] = {{0, -9600}, {100, 0}, {50, -603}, {10, -2000}, {1, -4000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.position);
    EXPECT_EQ(SliderToVolume(c.position), c.volume);
  }
  EXPECT_EQ(VolumeToSliderPosition(0), 100);
  EXPECT_EQ(VolumeToSliderPosition(-2000), 10);
  EXPECT_EQ(VolumeToSliderPosition(-9601), 0) << "below the lowest";
  GameOptionsWindow& window = Open();
  ASSERT_NE(window.Slider(kOptionsVolumeSlider), nullptr);
  // The position travels in lParam, and the music volume must change with the command itself,
  // without leaving the screen.
  Command(window, kOptionsVolumeSlider, 0);
  EXPECT_EQ(AppGetMusicVolume(), -9600);
  Command(window, kOptionsVolumeSlider, 10);
  EXPECT_EQ(AppGetMusicVolume(), -2000);
}

TEST_F(GameOptionsTest, AToggleLatchesItsOptionBitAndItsLabelsTurnBright) {
  GameOptionsWindow& window = Open();
  // The starting state is read and not assumed, so the test holds whether the option begins on or
  // off.
  const int32_t before = window.OptionWord();
  ui::QorStrobeButton* toggle = window.Button(162);
  ASSERT_NE(toggle, nullptr);
  const bool was_on = (before & 0x1000000) != 0;
  // Both halves of a click at (5, 5), with x in the low word of lParam and y in the high word. It
  // goes to the button itself, so the button's own latching is tested too.
  minwin::SendMessageA(toggle->Handle(), minwin::WM_LBUTTONDOWN, minwin::MK_LBUTTON, 0x00050005);
  minwin::SendMessageA(toggle->Handle(), minwin::WM_LBUTTONUP, 0, 0x00050005);
  fixture_.Pump();
  EXPECT_EQ((window.OptionWord() & 0x1000000) != 0, !was_on);
  // With the toggled bit masked out, the rest of the word must equal its earlier value.
  EXPECT_EQ(window.OptionWord() & ~0x1000000, before & ~0x1000000) << "only its own bit";
  // The label follows the new state: green at 0x80 once the option is off, at full 0xFF once it is
  // on.
  EXPECT_EQ(window.OptionLabel(1)->Colour(), was_on ? 0x02008000u : 0x0200FF00u);
}

std::unique_ptr<ui::DibBitmap> Backdrop(uint16_t bit_count) {
  install::BmpSpec spec;
  spec.width = 4;
  spec.height = 4;
  spec.bit_count = bit_count;
  spec.palette = install::GreyPalette();
  spec.palette[7] = 0xD81818;   // the cross's red
  spec.palette[9] = 0xFF7070;   // its pressed red
  spec.palette[11] = 0xFF7070;  // the same again: the first one wins
  // One byte for each pixel at 8 bits and three at 24, so 16 or 48 bytes. Rows of 4 or 12 bytes
  // are already multiples of four, so the BMP needs no padding.
  spec.pixels.assign(static_cast<size_t>(16 * (bit_count / 8)), 50);
  const std::vector<uint8_t> file = install::BmpFile(spec);
  auto bitmap = std::make_unique<ui::DibBitmap>();
  EXPECT_TRUE(bitmap->LoadFileImage(file.data(), file.size()));
  return bitmap;
}

TEST(GameOptionsCross, TheCrossIsTwoDiagonalBandsInTheNearestRedOverTheKey) {
  const auto backdrop = Backdrop(8);
  // 216, 24, 24 is 0xD81818, an exact match at index 7. The next colour, 0xFF7070, stands at both
  // 9 and 11, and the lower index must be returned.
  EXPECT_EQ(NearestPaletteIndex(*backdrop, 216, 24, 24), 7);
  EXPECT_EQ(NearestPaletteIndex(*backdrop, 255, 112, 112), 9);
  const auto cross = MakeDeleteGlyph(backdrop.get(), 7);
  ASSERT_NE(cross, nullptr);
  ASSERT_EQ(cross->Width(), 20);
  ASSERT_EQ(cross->AbsHeight(), 20);
  // The middle 10 by 10 pixels of the 20 by 20 glyph; the border of five on every side is left at
  // the key.
  const char* expected[10] = {"XX......XX", "XXX....XXX", ".XXX..XXX.", "..XXXXXX..", "...XXXX...",
                              "...XXXX...", "..XXXXXX..", ".XXX..XXX.", "XXX....XXX", "XX......XX"};
  for (int32_t y = 0; y < 20; ++y) {
    for (int32_t x = 0; x < 20; ++x) {
      // Shifts by the border of five: (5, 5) reads the first character of the first row and
      // expects 7, while (7, 5) meets a dot and expects 0.
      const bool inside = x >= 5 && x < 15 && y >= 5 && y < 15;
      const bool set = inside && expected[y - 5][x - 5] == 'X';
      EXPECT_EQ(cross->PixelAt(x, y), set ? 7 : 0) << x << "," << y;
    }
  }
  // The glyph is drawn with a palette index, which means nothing in a 24-bit picture, so null is
  // returned instead of a bitmap.
  EXPECT_EQ(MakeDeleteGlyph(Backdrop(24).get(), 7), nullptr) << "not 8-bit";
  EXPECT_EQ(MakeDeleteGlyph(nullptr, 7), nullptr);
}

// Made before the application that takes them.
struct LanExtensionsHolder {
  LanExtensions extensions_;
};

// Base classes are built in the order listed, so the holder has to stand first: the extensions
// then exist before the fixture takes their address and are destroyed after it. Swapping the two
// would pass on an object not yet made.
class GameOptionsLanTest : public LanExtensionsHolder, public GameOptionsTest {
 protected:
  GameOptionsLanTest() : GameOptionsTest(&extensions_) {}
};

TEST_F(GameOptionsLanTest, InALanCampaignTheRowsAreCheckpointsAndSaveWritesOne) {
  ASSERT_NE(extensions_.lan, nullptr);
  // An ordinary save in slot 1 that must not appear: the checkpoint rows take its place.
  WriteSlot(1, "Alpha", 1, 1);
  StartGame();
  GameOptionsWindow& window = Open();
  EXPECT_EQ(window.NameField(1)->Text(), "Auto: Opening (tick 40)");
  EXPECT_EQ(window.NameField(2)->Text(), "Save: Before the raid (tick 1234)");
  // There are two checkpoints, so the third row stays blank.
  EXPECT_EQ(window.NameField(3)->Text(), "");
  for (int32_t k = 1; k <= 6; ++k) {
    SCOPED_TRACE(k);
    EXPECT_TRUE(Disabled(window.Button(kOptionsLoadButton + k)));
    EXPECT_STREQ(window.Button(kOptionsLoadButton + k)->TooltipText(),
                 "Resume LAN checkpoints from the multiplayer lobby.");
    EXPECT_EQ(minwin::IsWindowEnabled(window.NameField(k)->Handle()), 0);
  }
  // Row 3 is blank, yet the button makes a checkpoint through the session at once; the notice
  // appears without any question before it.
  Command(window, kOptionsSaveButton + 3);
  EXPECT_EQ(extensions_.lan->saves, 1);
  EXPECT_EQ(Asked(), kSavedNotice);
  extensions_.lan->save_succeeds = false;
  Command(window, kOptionsSaveButton + 3);
  EXPECT_EQ(Asked(), kSaveFailedNotice);
  EXPECT_EQ(app().PendingSaveSlot(), 0) << "no slot file is written";
}

// A LAN link outside a campaign whose partner reported the stamps of the multiplayer saves in slots 2 and 3.
class StampingLan : public LanSession {
 public:
  bool IsActive() override { return true; }
  // Stands for the partner's answer about stamps; slot 1 is refused here, although its file is a
  // multiplayer save.
  bool SaveStampMatchesPeer(int32_t slot) override { return slot == 2 || slot == 3; }
};

class StampingExtensions : public ShellExtensions {
 public:
  std::unique_ptr<LanSession> CreateLanSession() override { return std::make_unique<StampingLan>(); }
};

struct StampingExtensionsHolder {
  StampingExtensions extensions_;
};

// The same order of bases as in the LAN fixture, for the same reason: the extensions must be there
// before the application.
class GameOptionsSaveModeTest : public StampingExtensionsHolder, public GameOptionsTest {
 protected:
  GameOptionsSaveModeTest() : GameOptionsTest(&extensions_) {}
};

TEST_F(GameOptionsSaveModeTest, InMultiplayerSaveModeOnlyTheLobbyLoadsAMultiplayerSaveWhoseStampThePartnerHas) {
  // Each slot but one breaks a single condition: 1 has no matching stamp, 3 is a single-player
  // game despite its stamp, and 4 lies in the other set of files. Slot 2 meets them all.
  WriteSlot(1, "Unstamped", 2, 1, 1);
  WriteSlot(2, "Raid", 2, 1, 1);
  WriteSlot(3, "Solo", 1, 1, 1);
  WriteSlot(4, "Single", 1, 1);
  app().SetMultiplayerSaveNames(1);
  // The lobby has to be the current phase before Open, which makes it the phase the options screen
  // returns to.
  app().QuitQorvessan(kPhaseLobby);
  fixture_.Pump();
  GameOptionsWindow& lobby = Open();
  ASSERT_EQ(lobby.ReturnPhase(), kPhaseLobby);
  for (int32_t k = 1; k <= 6; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(Disabled(lobby.Button(kOptionsLoadButton + k)), k != 2)
        << "a multiplayer save (not 3), stamped (not 1), in the multiplayer files (not 4)";
    // Either form of absence will do, a missing button or a hidden one.
    EXPECT_FALSE(lobby.Button(kOptionsDeleteButton + k) != nullptr &&
                 minwin::IsWindowVisible(lobby.Button(kOptionsDeleteButton + k)->Handle()))
        << "no deleting from the lobby";
  }
  EXPECT_EQ(lobby.NameField(2)->Text(), "Raid") << "the multiplayer files' names";
  app().QuitQorvessan(kPhaseMainMenu);
  fixture_.Pump();
  // Set once more after the phase change, so the visit from the menu is made in save mode whatever
  // the change did to the setting.
  app().SetMultiplayerSaveNames(1);
  GameOptionsWindow& menu = Open();
  ASSERT_EQ(menu.ReturnPhase(), kPhaseMainMenu);
  // The very slot that could be loaded from the lobby, so the phase it was opened from is what
  // turns it off.
  EXPECT_TRUE(Disabled(menu.Button(kOptionsLoadButton + 2))) << "only from the lobby";
  EXPECT_TRUE(Disabled(menu.Button(kOptionsLoadButton + 4))) << "a single-player save in save mode";
  app().SetMultiplayerSaveNames(0);
}

}  // namespace
}  // namespace qor::app
