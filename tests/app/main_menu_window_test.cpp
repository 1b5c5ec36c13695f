// The main menu: its fresh state and picture, the choices it hands a new game, the size pictures and the
// lever, when D opens the side and controller menu, and the sound output it holds.
#include "app/main_menu_window.h"

#include <gtest/gtest.h>

#include "app/app_globals.h"
#include "app/qorvessan_application.h"
#include "media/sound_manager.h"
#include "minwin/input_state.h"
#include "minwin/message_delivery.h"
#include "minwin/message_queue.h"
#include "minwin/win32_messages.h"
#include "minwin/window_focus.h"
#include "minwin/window_manager.h"
#include "support/app_window_fixture.h"
#include "support/wave_only_host.h"

namespace qor::app {
namespace {

// Counts the side menus opened; a movie service that can keep its movie playing.
class HeldMovies : public MovieService {
 public:
  std::unique_ptr<ui::QorWindow> CreateMovieWindow(const MovieRequest& request,
                                                   QorvessanApplication& application) override {
    // Returning no window leaves MoviePlaying at 1 after command 115, because there is no movie
    // window whose end would bring the menu back. The D key and strobe tests rely on this to stay
    // inside a movie.
    if (hold) return nullptr;
    return MovieService::CreateMovieWindow(request, application);
  }
  bool hold = false;
};

class MenuExtensions : public test::ScriptedInputExtensions {
 public:
  bool OpenSideControllerMenu(ui::QorWindow&, int32_t x, int32_t y, int32_t slot, bool with_switch) override {
    // The arguments are checked here, at the moment of the call, so a test has to compare nothing
    // but the count afterwards.
    ++side_menus;
    EXPECT_EQ(x, 230);
    EXPECT_EQ(y, 100);
    EXPECT_EQ(slot, 32);
    EXPECT_FALSE(with_switch);
    return true;
  }
  std::unique_ptr<MovieService> CreateMovieService(QorvessanApplication&) override {
    auto service = std::make_unique<HeldMovies>();
    // The caller owns the service. This borrowed pointer is kept so that a test can flip hold
    // later, and it is good only while the application keeps the service.
    movies = service.get();
    return service;
  }
  // Packs both arguments into one decimal number: side 1 with flag 1 is recorded as 11, side 2
  // with flag 1 as 21. This stays readable while the flag is a single digit.
  void SwitchSideResourceLibraries(int32_t side, int32_t flag) override { switched.push_back(side * 10 + flag); }
  int side_menus = 0;
  HeldMovies* movies = nullptr;
  std::vector<int32_t> switched;
};

class MainMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fixture_.Open();
    // The cast gives null when the main child is some other window. The fatal check in SetUp then
    // keeps the test body from running, so the tests use menu_ without checking it again.
    menu_ = dynamic_cast<MainMenuWindow*>(app().MainChild());
    ASSERT_NE(menu_, nullptr);
  }
  QorvessanApplication& app() { return fixture_.application(); }
  // The handler has run by the time this returns, so tests read the results at once. Work that is
  // put off, such as deleting the menu, still needs a Pump.
  void Command(int32_t id) { minwin::SendMessageA(menu_->Handle(), minwin::WM_COMMAND, static_cast<minwin::WPARAM>(id), 0); }
  // A click on the button's middle, through the host's input.
  void Click(int32_t id) {
    ui::QorStrobeButton* button = menu_->Button(id);
    // A fatal check in a helper returns from the helper alone. The calling test goes on, without
    // the click having been made.
    ASSERT_NE(button, nullptr);
    fixture_.QueueClick(button->X() + button->Width() / 2, button->Y() + button->Height() / 2);
    fixture_.Pump();
  }
  void ClickPicture(int32_t index) {
    const ui::IndexedRectNode* rect = nullptr;
    for (size_t i = 0; i < menu_->PictureRects().Size(); ++i) {
      // Rects are found by their index field, not by their place in the list. The loop does not
      // stop at a match, so with duplicates the last one would be clicked.
      if (menu_->PictureRects().At(i).index == index) rect = &menu_->PictureRects().At(i);
    }
    ASSERT_NE(rect, nullptr);
    fixture_.QueueClick((rect->left + rect->right) / 2, (rect->top + rect->bottom) / 2);
    fixture_.Pump();
  }

  // Must stay declared before fixture_, which takes its address. Members are destroyed in reverse
  // order, so the extensions outlive the application that calls them.
  MenuExtensions extensions_;
  test::AppWindowFixture fixture_{&extensions_};
  // Borrowed from the application. It dangles once a command has left the menu and a Pump has
  // deleted it.
  MainMenuWindow* menu_ = nullptr;
};

TEST_F(MainMenuTest, AFreshMenuShowsTheSmallGalaxyTheEasyLevelAndTheStandardVictoryAsCommitted) {
  EXPECT_EQ(menu_->Id(), kMainMenuWindowId);
  EXPECT_EQ(menu_->GalaxySize(), 1);
  // Lever position and galaxy size run in opposite directions: size 1 is position 2, size 2 is
  // position 1 and size 3 is position 0.
  EXPECT_EQ(menu_->Lever()->position, 2);
  EXPECT_EQ(menu_->Difficulty(), 0);
  EXPECT_TRUE(menu_->Button(110)->HasStyleFlag(ui::kButtonLatched));
  EXPECT_FALSE(menu_->Button(111)->HasStyleFlag(ui::kButtonLatched));
  EXPECT_FALSE(menu_->Button(112)->HasStyleFlag(ui::kButtonLatched));
  ASSERT_NE(menu_->VictoryLabel(), nullptr);
  EXPECT_STREQ(menu_->VictoryLabel()->Text(), "Standard victory");
  EXPECT_EQ(app().MultiplayerSaveNames(), 0);
  EXPECT_EQ(app().CurrentMainMenu(), menu_);
  fixture_.Pump();
  EXPECT_TRUE(test::MatchesPicture(fixture_.ScreenPicture(minwin::RECT{0, 0, 640, 480}),
                                   test::AppWindowFixture::PictureFolder() + "/main_menu_fresh.png",
                                   test::AppWindowFixture::OutputFolder()));
}

TEST_F(MainMenuTest, TheSideAndLevelGiveTheDifficultyCodeAndTheVictoryToggleGivesItsRule) {
  // Side 1 at difficulty 0: code 1.
  Command(101);
  EXPECT_EQ(AppGetKindCode(), 1);
  EXPECT_EQ(AppGetPlayerSide(), 1);
  EXPECT_EQ(AppGetGameMode(), 1);
  EXPECT_EQ(app().VictoryFlag(), 0);
  // The size chosen in the menu has now been handed to the application, which keeps it after the
  // menu is gone.
  EXPECT_EQ(app().GalaxySize(), 1);
  EXPECT_EQ(app().GetUiPhase(), kPhaseNewGame);
  EXPECT_EQ(extensions_.switched, (std::vector<int32_t>{11}));
  EXPECT_EQ(app().CurrentMainMenu(), menu_);  // released, deleted later
  fixture_.Pump();
  EXPECT_EQ(app().CurrentMainMenu(), nullptr);
}

TEST_F(MainMenuTest, LevelTwoAsTheEmpireWithTheCapitalRuleGivesCodeSixAndVictoryModeOne) {
  Click(112);
  EXPECT_EQ(menu_->Difficulty(), 2);
  EXPECT_TRUE(menu_->Button(112)->HasStyleFlag(ui::kButtonLatched));
  EXPECT_FALSE(menu_->Button(110)->HasStyleFlag(ui::kButtonLatched));
  Click(113);
  // The menu and the application number the rule differently: choice 2 here becomes VictoryFlag 1
  // after the side command, while the untouched menu gives flag 0.
  EXPECT_EQ(menu_->VictoryChoice(), 2);
  EXPECT_STREQ(menu_->VictoryLabel()->Text(), "Capital victory");
  Command(102);
  EXPECT_EQ(AppGetKindCode(), 6);
  EXPECT_EQ(AppGetPlayerSide(), 2);
  EXPECT_EQ(app().VictoryFlag(), 1);
  EXPECT_EQ(extensions_.switched, (std::vector<int32_t>{21}));
}

TEST_F(MainMenuTest, TheCurrentSizesPictureDoesNothingAndSizeThreeFromOneMovesTheLeverTwice) {
  ClickPicture(0);  // size 1, the current one
  EXPECT_EQ(menu_->Lever()->position, 2);
  EXPECT_EQ(menu_->GalaxySize(), 1);
  ClickPicture(2);  // size 3: two steps of the lever
  EXPECT_EQ(menu_->Lever()->position, 0);
  EXPECT_EQ(menu_->GalaxySize(), 3);
  EXPECT_TRUE(menu_->Lever()->HasStyleFlag(ui::kButtonShaped));
  ClickPicture(1);  // size 2: one step back
  EXPECT_EQ(menu_->Lever()->position, 1);
  EXPECT_EQ(menu_->GalaxySize(), 2);
  // The new game takes the last size chosen, 2, and not the 3 that was passed on the way.
  Command(101);
  EXPECT_EQ(app().GalaxySize(), 2);
}

TEST_F(MainMenuTest, OnlyAPlainFreshDOutsideTheMovieOpensTheSideMenu) {
  // One press and its release. With repeat set, the press is marked as coming from a key that is
  // held down.
  const auto key_d = [this](bool repeat) {
    fixture_.QueueKey('D', true, repeat);
    fixture_.QueueKey('D', false);
    fixture_.Pump();
  };
  // The host pump holds a modifier in the keyboard state while it is down.
  for (const int32_t modifier : {static_cast<int32_t>(minwin::VK_SHIFT), static_cast<int32_t>(minwin::VK_CONTROL)}) {
    fixture_.toolkit().manager().input.key_down[static_cast<size_t>(modifier)] = 1;
    key_d(false);
    // Cleared again so that the next pass tests the other modifier alone, and the later plain
    // presses have none.
    fixture_.toolkit().manager().input.key_down[static_cast<size_t>(modifier)] = 0;
  }
  key_d(true);
  EXPECT_EQ(extensions_.side_menus, 0);
  // During movie 110 (held playing) nothing opens either.
  ASSERT_NE(extensions_.movies, nullptr);
  extensions_.movies->hold = true;
  Command(115);
  EXPECT_EQ(menu_->MoviePlaying(), 1);
  EXPECT_EQ(menu_->KeepSound(), 1);
  // Gives the key to the menu itself, so that a count of 0 comes from the movie state and not from
  // the focus being elsewhere.
  minwin::SetFocus(menu_->Handle());
  key_d(false);
  EXPECT_EQ(extensions_.side_menus, 0);
  // A movie that ends brings the menu back; then D opens the menu.
  extensions_.movies->hold = false;
  Command(115);
  fixture_.Pump();
  EXPECT_EQ(menu_->MoviePlaying(), 0);
  EXPECT_EQ(menu_->KeepSound(), 0);
  minwin::SetFocus(menu_->Handle());
  key_d(false);
  // This also shows that key_d can open the side menu at all, which gives the zeros above their
  // meaning.
  EXPECT_EQ(extensions_.side_menus, 1);
}

TEST_F(MainMenuTest, TheStrobeStepsTheFrameButtonsUnlessTheMovieIsPlaying) {
  auto* alliance = dynamic_cast<ui::QorFrameButton*>(menu_->Button(101));
  ASSERT_NE(alliance, nullptr);
  ASSERT_EQ(alliance->FrameCount(), 15u);
  // Frames are compared by address, so the test sees which frame is current and not what is drawn
  // in it.
  const ui::DibBitmap* before = alliance->CurrentFrame();
  menu_->StrobeTick();
  EXPECT_NE(alliance->CurrentFrame(), before);
  extensions_.movies->hold = true;
  Command(115);
  const ui::DibBitmap* held = alliance->CurrentFrame();
  menu_->StrobeTick();
  EXPECT_EQ(alliance->CurrentFrame(), held);
}

TEST_F(MainMenuTest, QuitAsksTheQuestionAndTheSavedGamesAndLobbyLeaveTheMenu) {
  Command(105);
  EXPECT_EQ(app().GetUiPhase(), kPhaseMainMenu);
  EXPECT_EQ(app().Dialogs().pending_command, kQuitQuestionCommand);
  // Command 105 merely puts up the question and leaves the phase alone. The dialog is closed
  // before the next command is sent to the menu.
  CloseAppDialog();
  Command(103);
  EXPECT_EQ(app().GetUiPhase(), kPhaseLobby);
  EXPECT_EQ(app().MainChild(), nullptr);
  EXPECT_EQ(AppGetKindCode(), 0);
}

// The menus over a sound manager that is current from before the menu opens its output.
class MainMenuSoundTest : public MainMenuTest {
 protected:
  // This body runs before the base class destroys fixture_, so whatever the application does while
  // closing no longer finds sound_ as the current manager.
  ~MainMenuSoundTest() override {
    media::ShutdownSoundManager(sound_);
    media::SetCurrentSoundManager(previous_);
  }

  // The order of these three matters: sound_ takes the address of host_, and previous_ is set by
  // making sound_ current. All of it happens during construction, before SetUp opens the menu.
  test::WaveOnlyHost host_;
  media::SoundManager sound_{&host_};
  media::SoundManager* previous_ = media::SetCurrentSoundManager(&sound_);
};

TEST_F(MainMenuSoundTest, TheMenuHoldsTheSoundOutputWhileItLivesAndClosesItAsItGoes) {
  EXPECT_EQ(sound_.open_count(), 1);
  Command(104);
  // The output is released with the menu's deletion, which waits for the pump.
  fixture_.Pump();
  EXPECT_EQ(app().CurrentMainMenu(), nullptr) << "deleted";
  EXPECT_EQ(sound_.open_count(), 0);
}

}  // namespace
}  // namespace qor::app
