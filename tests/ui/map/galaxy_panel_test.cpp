// The strategic screen's top strip and its commands through the real window layer: the counters and the
// topic list from the local side, the speed picture, the keys typed as a user types them, the accelerator
// commands, the speed menu of a right click and the side menu's commands, with the local human recording
// what reaches it.
#include "ui/map/galaxy_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/native_settings.h"
#include "app/side_controller_menu.h"
#include "core/base/campaign.h"
#include "core/objects/object_registry.h"
#include "core/objects/object_type_db.h"
#include "core/objects/typed_lookup.h"
#include "core/tables/dat_record.h"
#include "install/pe_image_builder.h"
#include "install/strategy_screen_art.h"
#include "minwin/config_store.h"
#include "minwin/input_state.h"
#include "minwin/message_delivery.h"
#include "minwin/message_queue.h"
#include "minwin/win32_messages.h"
#include "minwin/window.h"
#include "minwin/window_focus.h"
#include "minwin/window_lifetime.h"
#include "minwin/window_paint.h"
#include "minwin/window_position.h"
#include "sim/campaign_game.h"
#include "sim/game_manager.h"
#include "sim/game_session.h"
#include "sim/game_step_driver.h"
#include "sim/order_base.h"
#include "support/art_library.h"
#include "support/fake_host.h"
#include "support/game_window_fixture.h"
#include "support/rank_classes.h"
#include "support/rules_tables_builder.h"
#include "support/scoped_environment.h"
#include "support/synthetic_galaxy.h"
#include "support/test_folders.h"
#include "support/test_notify_context.h"
#include "support/test_platform.h"
#include "support/test_players.h"
#include "ui/toolkit/menu_window_base.h"
#include "ui/toolkit/popup_menu_window.h"
#include "ui/toolkit/qor_app.h"
#include "ui/toolkit/qor_game_window.h"
#include "ui/toolkit/qor_strobe_button.h"
#include "ui/toolkit/resource_slots.h"
#include "ui/toolkit/text_ref_loader.h"
#include "ui/toolkit/toolkit_state.h"
#include "world/side.h"
#include "world/system.h"

namespace qor::map {
namespace {

// Width and height of the solid bitmaps that stand in the art library as speed pictures. The
// picture test checks the first and the last pixel: with its top at y 20 the far corner is at x +
// 39, y 31, so a picture of another size or place would miss one of the two.
constexpr int32_t kSpeedWidth = 40;
constexpr int32_t kSpeedHeight = 12;
// The Windows virtual-key code of F1. It is a WPARAM because one test passes it straight to
// OnKeyDown, and it is cast to int32_t where it is typed through the host.
constexpr ui::WPARAM kF1 = 0x70;
using test::kCtx;

// The grey of speed picture 11580 + n.
uint8_t SpeedGrey(uint16_t id) { return static_cast<uint8_t>(170 + (id - 11580) * 7); }

// A menu entry resource: its own position key and a text of the strategy texts.
std::vector<uint8_t> MenuEntry(uint16_t position, uint16_t text) {
  // An entry is 26 bytes, read as 13 little-endian 16-bit words; words 2, 5 and 11 are filled and
  // the others stay 0. For the text 6272, which is 0x1880, byte 10 becomes 0x80 and byte 11
  // becomes 0x18. Word 11 names the library slot in which the text number is looked up.
  std::vector<uint8_t> words(26, 0);
  const auto put = [&](size_t word, uint16_t value) {
    words[word * 2] = static_cast<uint8_t>(value & 0xFF);
    words[word * 2 + 1] = static_cast<uint8_t>(value >> 8);
  };
  put(2, position);
  put(5, text);
  put(11, ui::kStrategyTextSlot);
  return words;
}

// Builds a small running game around the screen: art, text and accelerator libraries, two systems,
// a game at step 5 and a session whose controller 1 records its calls. A test opens the screen
// with Open, drives it by typed keys, messages or direct calls, and reads the result from the
// window or from Human().calls. Setup uses EXPECT because ASSERT cannot return from a constructor,
// so a failed step is reported and the rest still runs.
class GalaxyPanelTest : public ::testing::Test {
 protected:
  GalaxyPanelTest() {
    install::AddStrategyScreenArt(art_, texts_);
    // The ten pictures get greys from 170 to 170 + 9 * 7 = 233, seven apart, so the grey of one
    // pixel tells which picture was drawn.
    for (uint16_t id = 11580; id <= 11589; ++id)
      art_.Bitmap(id, install::SolidGreyDib(kSpeedWidth, kSpeedHeight, SpeedGrey(id)));
    // Entries 32 to 41 take the positions 1 to 10 and the texts 6032 to 6041. The right click test
    // finds the first five of them in side 1's speed menu and the last five in side 2's.
    for (uint16_t entry = 32; entry <= 41; ++entry) {
      art_.RcData(entry, MenuEntry(static_cast<uint16_t>(entry - 31), static_cast<uint16_t>(6000 + entry)));
      texts_.String(6000u + entry, "Speed " + std::to_string(entry));
    }
    // The advisor's and the options' entries the recording human offers.
    art_.RcData(272, MenuEntry(1, 6272)).RcData(284, MenuEntry(2, 6284));
    // The common accelerators: '+' faster, '-' slower, Q quits.
    // Type names keep their string id with bit 15 inverted.
    common_.String(0x8000 | 42, "Kessel").String(0x8000 | 40, "Watch post").String(0x8000 | 41, "anchorage").String(0x8000 | 4136, "Beacon");
    // Type 9 is an accelerator table. Flag 0x01 says that the key is a virtual-key code, so 0x6B
    // and 0x6D are the plus and minus of the number pad. Bit 0x80 marks the last entry and has to
    // move if another entry is added after Q.
    common_.Resource(9, 11, install::AcceleratorResource({{0x01, 0x6B, 3002}, {0x01, 0x6D, 3003}, {0x81, 'Q', 3029}}));
    EXPECT_NE(fixture_.OpenArt(art_, "strategy.dll", ui::kStrategyScreenSlot), nullptr);
    EXPECT_NE(fixture_.OpenArt(texts_, "texts.dll", ui::kStrategyTextSlot), nullptr);
    EXPECT_NE(fixture_.OpenArt(common_, "common.dll", ui::kCommonTextSlot), nullptr);
    // The store that was installed before is kept and put back in the destructor, because store_
    // dies with the fixture.
    previous_store_ = minwin::InstallConfigStore(&store_);

    test::RegisterClassesUpToMissions();
    // Characters with names of their own, for the topic list; 4136 and 40 make one topic.
    std::string characters = "Major characters,0x30,0x38\nFamily,0,0\nNames,1\nLabel,Id,Type,Name,Fields\n****\n";
    // The name ids are chosen to collide: 4136 is 0x1028 and its low 12 bits are 0x028, which is
    // 40. The first and third character therefore count as one name in the topic list, and the
    // second, 41, as another.
    for (const auto& [id, name] : {std::pair{576, 40}, std::pair{577, 41}, std::pair{578, 4136}}) {
      characters += "Character," + std::to_string(id) + ",48," + std::to_string(name) +
                    ",1,0,0,1,0,0,40,0,30,0,20,0,15,0,10,0,50,0,60,0,70,0,100,1,20,0,1,1,0,0,1\n";
    }
    galaxy_.builder().AddSeedList(characters);
    EXPECT_EQ(galaxy_.LoadRules(test::RulesTablesBuilder()), 1);
    galaxy_.world().FinishSetup();
    // The low part of each key is the number of a system described in galaxy_: 0x64 is 100 and
    // 0x65 is 101. A change to one place needs the same change in the other.
    for (const uint32_t key : {0x90000064u, 0x92000065u}) {
      System* system = galaxy_.AddSystem(key, 1);
      EXPECT_NE(system, nullptr);
      test::SyntheticGalaxy::ShowToBothSides(system);
      test::SyntheticGalaxy::ShowToBothSides(system->GetParent());
    }
    // The game is handed pointers to the manager and later to the step driver, both of which
    // belong to this fixture. The destructor sets both back to null before the members go.
    GameOf(CurrentCampaign()).SetGameManager(&manager_, false);
    // Step 5 is past the game's second tick, before which the screen refuses its speed menu. The
    // right click test lowers the step to 1 to see that refusal.
    manager_.MutableCounters().step = 5;
    driver_ = std::make_unique<GameStepDriver>(CurrentCampaign(), shell_);
    GameOf(CurrentCampaign()).SetStepDriver(driver_.get(), false);
    driver_->NewGameSession(kLocalGameKind, 1);
    // Enhancements are forced on for the fixture. Tests that need them off change the value and
    // leave the set flag alone; the destructor clears the flag, so later tests do not run under
    // this override.
    ui::Toolkit().enhancements_override_set = true;
    ui::Toolkit().enhancements_override = true;
    // Over the platforms the galaxy and the game made, so texts come from the libraries.
    platform_ = std::make_unique<test::TestPlatform>();
    platform_->load_text = [](TextRef ref, int size, char* buffer) { return ui::TextRefLoaderCallback(ref, size, buffer); };
  }
  // The window goes first, while the platform, the step driver and the game manager it was opened
  // over are still there. The game's pointers are cleared after that, and the earlier
  // configuration store is put back last.
  ~GalaxyPanelTest() override {
    Close();
    platform_.reset();
    ui::ClosePopupMenu();
    ui::Toolkit().enhancements_override_set = false;
    GameOf(CurrentCampaign()).SetStepDriver(nullptr, false);
    GameOf(CurrentCampaign()).SetGameManager(nullptr, false);
    minwin::InstallConfigStore(previous_store_);
  }

  // A second call destroys the earlier window, so a reference returned before it must not be used
  // again. The pump lets the messages of creating and showing the window run, and the focus is set
  // afterwards so that typed keys reach the screen.
  GalaxyWindow& Open(int32_t side, int32_t width = 640) {
    Close();
    window_ = std::make_unique<GalaxyWindow>(nullptr, 0, 0, width, 480, &fixture_.app(), side, 0);
    EXPECT_TRUE(window_->Create(false));
    window_->Show(minwin::SW_SHOW);
    fixture_.Pump();
    minwin::SetFocus(window_->Handle());
    return *window_;
  }
  // The native window is destroyed before its object is released. Without an open window the call
  // does nothing, which lets Open and the destructor use it freely.
  void Close() {
    if (window_ != nullptr) window_->DestroyHandle();
    window_.reset();
  }
  // The strip's day and counters change in place: each new text is drawn over the screen, never over the
  // text it replaces. The strip after a change is the strip of a screen that only ever showed the new texts.
  void ExpectStripRedrawnInPlace(const std::string& picture) {
    // Two runs are compared. The first screen shows day 1 with 8888 and then day 2 with 17; the
    // second, freshly opened, shows day 2 with 17 alone. If the strips are equal, no digit of the
    // longer number was left behind. The stored picture then checks that both are right and not
    // merely alike.
    const ui::RECT strip{0, 0, 640, 40};
    // The pump belongs to each change: it has the texts painted before the next ones arrive.
    // Without it the two changes could end in one painting, and the old text would not be on the
    // screen to be replaced.
    const auto show = [this](int32_t day, int32_t raw) {
      window_->SetDayAndSpeed(day, 2);
      window_->SetResourceCounter(player::kRawCounter, raw, 0);
      fixture_.Pump();
    };
    Open(1);
    show(1, 8888);
    show(2, 17);
    const test::GreyPicture after_change = fixture_.ScreenPicture(strip);
    Open(1);
    show(2, 17);
    EXPECT_EQ(after_change.pixels, fixture_.ScreenPicture(strip).pixels) << "the old day and counter are gone";
    EXPECT_TRUE(test::MatchesPicture(after_change, test::SourceFolder("ui/map/pictures") + "/" + picture,
                                     test::GameWindowFixture::OutputFolder()));
  }
  // A key pressed and let go as the host delivers it.
  void Type(int32_t key, bool repeat = false) {
    Hold(key, true, repeat);
    Hold(key, false);
  }
  // Queues one key event at the host and pumps, so the handlers have run on return. Type makes a
  // full stroke of two such calls; the repeat mark goes on the press alone.
  void Hold(int32_t key, bool down, bool repeat = false) {
    test::GameWindowFixture::QueueKey(key, down, repeat);
    fixture_.Pump();
  }
  // A modifier held down while other keys are typed.
  void Modifier(int32_t key, bool down) { fixture_.toolkit().manager().input.key_down[key] = down ? 1 : 0; }
  // Works as long as the session's controller 1 is the recording human, which the constructor
  // arranges through the test shell and NewGameSession. The screen may be opened for side 2 and
  // the calls are still read here.
  test::TestHuman& Human() const { return *dynamic_cast<test::TestHuman*>(driver_->GetSession()->GetController(1)); }
  // The human's commands since the last look, the menu fetches left out.
  std::vector<std::string> Commands() {
    std::vector<std::string> commands;
    for (const std::string& call : Human().calls) {
      // A record such as "Command 272 0 00000002 (none)" gives "272": the prefix takes 8
      // characters, and the text up to the next space, at position 11, is the command's number.
      if (call.rfind("Command ", 0) == 0) commands.push_back(call.substr(8, call.find(' ', 8) - 8));
    }
    // The whole log is emptied, calls of other kinds included. A test that wants to see those has
    // to read Human().calls before it asks for the commands.
    Human().calls.clear();
    return commands;
  }
  // Makes the side object whose figures the counters show. Tests that do not look at the counters
  // run without one.
  Side* AddSide(int32_t side) {
    Side* made = galaxy_.world().InitializeNewOf(std::make_unique<Side>(), side);
    EXPECT_NE(made, nullptr);
    test::SyntheticGalaxy::ShowToBothSides(made);
    return made;
  }
  static std::vector<std::string> Strings(std::initializer_list<const char*> texts) { return {texts.begin(), texts.end()}; }

  // The order of the members matters: host_ and config_path_ are initialised from fixture_, so it
  // has to be declared before them.
  test::GameWindowFixture fixture_;
  test::InstalledFakeHost host_{fixture_.toolkit().manager()};
  test::ArtLibrary art_;
  test::ArtLibrary texts_;
  test::ArtLibrary common_;
  minwin::ConfigStore store_;
  minwin::ConfigStore* previous_store_ = nullptr;
  // The side menu's switches save the configuration: into the test's folder.
  test::ScopedEnvironment config_path_{"QORVESSAN_CONFIG", (fixture_.toolkit().folder() + "/config.ini").c_str()};
  // System 101 has a name of its own; 100 shares the fleet type's name and makes no topic.
  test::SyntheticGalaxy galaxy_{test::DefaultGalaxySectors(),
                                {{0x90, 100, 11, 3, 120, 110}, {0x92, 101, 12, 4, 320, 210, 42}}};
  GameManager manager_;
  test::TestShell shell_;
  std::unique_ptr<GameStepDriver> driver_;
  std::unique_ptr<GalaxyWindow> window_;
  std::unique_ptr<test::TestPlatform> platform_;
};

TEST_F(GalaxyPanelTest, TheFirstRefreshFillsTheCountersFromTheSideListsTheTopicsAndEnablesTheControls) {
  Side* side = AddSide(1);
  // The same figures go to the side itself and to side 1's view of it, so the expected counters do
  // not depend on which of the two the screen reads.
  ASSERT_EQ(side->SetRawMaterial(1234, kCtx), 1);
  ASSERT_EQ(side->SetRefinedMaterial(56, kCtx), 1);
  // The first number is the total and the second what is used up: 300 - 340 leaves -40, and the
  // counter reads "-40/300". The figures are chosen so that the remainder is negative.
  side->SetMaintState(MaintPair{300, 340}, kCtx);
  FindSideView(1, 1)->SetMaintState(MaintPair{300, 340}, kCtx);
  FindSideView(1, 1)->SetRawMaterial(1234, kCtx);
  FindSideView(1, 1)->SetRefinedMaterial(56, kCtx);
  GalaxyWindow& window = Open(1);
  EXPECT_EQ(window.TopicList(), nullptr);
  EXPECT_FALSE(minwin::IsWindowEnabled(window.ViewButton(0)->Handle())) << "disabled until the first refresh";

  window.RefreshStatusPanel();
  EXPECT_STREQ(window.CounterLabel(0).Text(), "1234");
  EXPECT_STREQ(window.CounterLabel(1).Text(), "56");
  EXPECT_STREQ(window.CounterLabel(2).Text(), "-40/300") << "what is left of the total, then the total";
  EXPECT_TRUE(minwin::IsWindowEnabled(window.ViewButton(0)->Handle()));
  EXPECT_FALSE(window.InNoticeLoop());

  const ui::QorListItemList* topics = window.TopicList();
  ASSERT_NE(topics, nullptr);
  // By name without case; a type topic carries a null key of its type, a system topic the system. The
  // third character's name id (4136) is the first one's within 12 bits, system 100's name the fleet
  // type's: neither makes a topic. Sectors and build queues are no topics.
  std::vector<std::string> listed;
  for (const ui::QorListItem* item : topics->AllItems()) {
    const auto* topic = static_cast<const ui::ObjectListItem*>(item);
    // Each topic becomes one line of its id in hex, its name and its key as eight hex digits, so
    // that order, names and keys are compared together.
    char line[96];
    std::snprintf(line, sizeof line, "%x %s %08x", static_cast<unsigned>(topic->item_id), topic->name.c_str(),
                  topic->key.Value());
    listed.push_back(line);
  }
  // The item id is 0x1000 plus the name's id: 40 gives 1028, 41 gives 1029 and 42 gives 102a.
  // "anchorage" stands before "Kessel" because case is ignored; by plain character codes the
  // capital K would come first. "Beacon" is absent, as its name id falls together with that of
  // "Watch post".
  EXPECT_EQ(listed, Strings({"1001 <not set> 08000002", "1029 anchorage 30000002", "102a Kessel 92000065",
                             "1028 Watch post 30000002"}));

  side->SetRawMaterial(7, kCtx);
  FindSideView(1, 1)->SetRawMaterial(7, kCtx);
  window.RefreshStatusPanel();
  EXPECT_EQ(window.TopicList(), topics) << "the list is made once";
  EXPECT_STREQ(window.CounterLabel(0).Text(), "7");
}

TEST_F(GalaxyPanelTest, TheSpeedPictureOfTheLevelIsDrawnOnceUntilTheBackgroundIsBuiltAgain) {
  struct Case {
    int32_t side, width, level;
    uint16_t picture;
  };
  // In the rows for levels 0 to 3 the picture is 11580 + level for side 1 and 11584 + level for
  // side 2, so level 2 of side 2 gives 11586. Level 4 does not follow that run: it takes 11588 for
  // side 1 and 11589 for side 2.
  for (const Case& c : {Case{1, 640, 0, 11580}, Case{1, 640, 3, 11583}, Case{1, 1280, 4, 11588},
                        Case{2, 640, 2, 11586}, Case{2, 1280, 4, 11589}}) {
    SCOPED_TRACE(std::to_string(c.side) + " " + std::to_string(c.width) + " " + std::to_string(c.level));
    GalaxyWindow& window = Open(c.side, c.width);
    // The 640 wide layout is centred on a wider screen. At 1280 the offset is 320, so side 1's
    // picture starts at x 487 and side 2's at 881.
    const int32_t x = (c.width - 640) / 2 + (c.side == 1 ? 167 : 561);
    window.SetDayAndSpeed(41, c.level);
    EXPECT_EQ(window.SpeedLevel(), c.level);
    EXPECT_STREQ(window.DayLabel().Text(), "41");
    EXPECT_EQ(window.Background()->PixelAt(x, 20), SpeedGrey(c.picture));
    EXPECT_EQ(window.Background()->PixelAt(x + kSpeedWidth - 1, 20 + kSpeedHeight - 1), SpeedGrey(c.picture));
    ui::DibBitmap* background = window.Background();
    // Writes a marker into the background's own storage; StorageRow gives the stored row for
    // picture row 20. The value 1 is none of the speed greys, which start at 170, so it survives
    // exactly as long as the picture is not drawn again.
    background->Pixels()[background->StorageRow(20) * background->RowStride() + x] = 1;
    window.SetDayAndSpeed(0, c.level);
    EXPECT_EQ(window.Background()->PixelAt(x, 20), 1) << "the same level is not drawn again";
    EXPECT_STREQ(window.DayLabel().Text(), "41") << "day 0 keeps the day";
    window.BuildBackground(0);
    EXPECT_EQ(window.Background()->PixelAt(x, 20), SpeedGrey(c.picture)) << "a new background takes the picture again";
  }
  GalaxyWindow& window = Open(1);
  window.SetDayAndSpeed(3, 2);
  const uint8_t before = window.Background()->PixelAt(167, 20);
  window.SetDayAndSpeed(3, 7);
  EXPECT_EQ(window.SpeedLevel(), 7) << "a level above 4 is only stored";
  EXPECT_EQ(window.Background()->PixelAt(167, 20), before);
}

// Side 1's strip after a refresh at speed 3 on day 412, with enhancements on.
TEST_F(GalaxyPanelTest, TheResourcePanelOfSideOne) {
  Side* side = AddSide(1);
  // Both the side and side 1's view get the figures, as in the first test. With 240 in total and
  // 180 used, 60 remain.
  for (Side* copy : {side, FindSideView(1, 1)}) {
    copy->SetRawMaterial(812, kCtx);
    copy->SetRefinedMaterial(95, kCtx);
    copy->SetMaintState(MaintPair{240, 180}, kCtx);
  }
  GalaxyWindow& window = Open(1);
  window.RefreshStatusPanel();
  window.SetDayAndSpeed(412, 3);
  // The whole window is marked for painting, so the compared strip comes from one complete
  // painting and not from the pieces that changed.
  minwin::InvalidateRect(window.Handle(), nullptr, 0);
  fixture_.Pump();
  EXPECT_TRUE(test::MatchesPicture(fixture_.ScreenPicture(ui::RECT{0, 0, 640, 40}),
                                   test::SourceFolder("ui/map/pictures") + "/galaxy_panel_side1.png",
                                   test::GameWindowFixture::OutputFolder()));
}

TEST_F(GalaxyPanelTest, TheStripsDayAndCountersAreRedrawnInPlace) {
  ExpectStripRedrawnInPlace("galaxy_panel_redrawn_side1.png");
}

// No game palette could be realized (an installation whose screens bring none): the background still goes
// under each new text.
TEST_F(GalaxyPanelTest, WithoutAGamePaletteTheDayAndCountersAreRedrawnInPlaceToo) {
  // The palette is toolkit state outside the fixture, so it is kept and put back. The shared
  // helper checks with EXPECT, which does not leave the test, and so the restoring line is reached
  // even when a picture differs.
  const ui::HPALETTE realized = ui::Toolkit().game_palette;
  ui::Toolkit().game_palette = 0;
  // The art's colours then come from the screen's own palette, other indices than the game palette's.
  ExpectStripRedrawnInPlace("galaxy_panel_redrawn_side1_no_palette.png");
  ui::Toolkit().game_palette = realized;
}

// ---- keys and commands ----

TEST_F(GalaxyPanelTest, NumberKeysGiveThePauseAndTheSpeedsOnlyWithEnhancementsAndWithoutModifiers) {
  Open(1);
  // A digit gives command 32 plus its value: '0' is the pause, 32, and '4' the fastest speed, 36.
  for (const char key : {'0', '1', '2', '3', '4'}) Type(key);
  EXPECT_EQ(Commands(), Strings({"32", "33", "34", "35", "36"}));
  Type('5');
  Type('2', true);
  EXPECT_TRUE(Commands().empty()) << "5 is not a speed key; a held key repeats nothing";
  Modifier(minwin::VK_CONTROL, true);
  Type('0');
  Modifier(minwin::VK_CONTROL, false);
  EXPECT_TRUE(Commands().empty()) << "swallowed with Ctrl";
  ui::Toolkit().enhancements_override = false;
  // Called directly because the return value is the point: false tells the caller that the key was
  // not taken. With Ctrl held the key is swallowed, without enhancements it is left for others,
  // and in neither case does a command follow.
  EXPECT_FALSE(window_->HandleNumberKey('0', 0)) << "without enhancements '0' passes through";
  Type('1');
  EXPECT_TRUE(Commands().empty());
}

TEST_F(GalaxyPanelTest, F1AsksForTheOptionsUnlessAModalDialogIsOpenAndCtrlSilencesEveryKey) {
  GalaxyWindow& window = Open(2);
  Type(static_cast<int32_t>(kF1));
  EXPECT_TRUE(window.ResumePending()) << "the posted options request";
  // The request stays noted until it is cleared, so without this line the check after Ctrl+F1
  // would see the first stroke's request.
  window.ClearResumePending();
  Modifier(minwin::VK_CONTROL, true);
  Type(static_cast<int32_t>(kF1));
  Modifier(minwin::VK_CONTROL, false);
  EXPECT_FALSE(window.ResumePending());
  auto* modal = new ui::QorGameWindow(nullptr, 100, 60, 120, 90, &window, 2, 7, 0, 64 + 4, minwin::WS_CHILD,
                                      ui::kDialogModal, 0, 0);
  ASSERT_TRUE(window.Children().Insert(modal));
  ASSERT_TRUE(modal->Create(false));
  // The key goes straight to the screen's handler, so the outcome does not depend on which window
  // has the focus while the dialog is open. The pump would deliver a posted options request if
  // there were one.
  window.OnKeyDown(kF1, 0);
  fixture_.Pump();
  EXPECT_FALSE(window.ResumePending()) << "a modal dialog on the screen";
  window.OnKeyDown('1', 0);
  EXPECT_EQ(Commands(), Strings({"33"})) << "the number keys still act";
}

TEST_F(GalaxyPanelTest, DOpensTheSideMenuOnlyInASinglePlayerGame) {
  GalaxyWindow& window = Open(1);
  Type('D');
  EXPECT_EQ(ui::PopupMenus().open, nullptr) << "without the application the game mode is 0, no single-player game";
  // The direct call is refused as well, so the test does not rest on the key handler alone.
  window.OpenControllerMenu();
  EXPECT_EQ(ui::PopupMenus().open, nullptr);
}

TEST_F(GalaxyPanelTest, AcceleratorsStepTheSpeedWithinItsLevelsAndPauseOnlyARunningGame) {
  GalaxyWindow& window = Open(1);
  struct Case {
    int32_t level, id;
    const char* command;  // null: none
  };
  // The command is 32 plus the new level. Faster from level 1 gives 34 and from level 4 nothing;
  // slower from level 2 gives 33, but from level 1 nothing, since slowing down does not pause. At
  // level 0 neither faster nor pause gives a command, so 3002 does not resume a paused game. The
  // last four rows are ids that send no command to the human.
  for (const Case& c : {Case{1, 3002, "34"}, Case{3, 3002, "36"}, Case{4, 3002, nullptr}, Case{0, 3002, nullptr},
                        Case{4, 3003, "35"}, Case{2, 3003, "33"}, Case{1, 3003, nullptr}, Case{2, 3004, "32"},
                        Case{0, 3004, nullptr}, Case{2, 3015, nullptr}, Case{2, 3030, nullptr}, Case{2, 3000, nullptr},
                        Case{2, 3032, nullptr}}) {
    SCOPED_TRACE(std::to_string(c.level) + " " + std::to_string(c.id));
    window.SetDayAndSpeed(0, c.level);
    // Throws away what was recorded up to here, so the comparison below sees the accelerator's
    // command alone.
    Commands();
    minwin::SendMessageA(window.Handle(), 1155, static_cast<ui::WPARAM>(c.id), 0);
    EXPECT_EQ(Commands(), c.command != nullptr ? Strings({c.command}) : std::vector<std::string>{});
  }
}

TEST_F(GalaxyPanelTest, AdvisorAcceleratorsGiveOnlyEnabledEntriesAndNothingWhileTheScreenIsBusy) {
  GalaxyWindow& window = Open(1);
  // The recording human offers entry 272 (3009) enabled and nothing else; the accelerators read the
  // advisor's entries without waking the advisor.
  Human().calls.clear();
  minwin::SendMessageA(window.Handle(), 1155, 3009, 0);
  // The full log is compared to show that the entries are fetched and no "PokeAdvisor" follows.
  // The figure's menu, in a later test, does wake the advisor.
  EXPECT_EQ(Human().calls, Strings({"AdvisorMenu", "Command 272 0 00000002 (none)"}));
  Human().calls.clear();
  minwin::SendMessageA(window.Handle(), 1155, 3010, 0);
  EXPECT_TRUE(Commands().empty()) << "273 is not offered";
  window.BeginOrderTargeting(nullptr);
  minwin::SendMessageA(window.Handle(), 1155, 3009, 0);
  EXPECT_TRUE(Commands().empty()) << "busy: targeting";
  // Targeting has to end before the next check; otherwise the refusal could still come from it and
  // not from the modal window.
  window.EndOrderTargeting();
  ui::QorWindow modal(nullptr, "QorModalProbe", 0, 0, 0, 10, 10, nullptr, "", {}, {}, {}, {}, 0);
  ASSERT_TRUE(modal.Create(false));
  ASSERT_TRUE(ui::QorWindow::PushModal(&modal));
  minwin::SendMessageA(window.Handle(), 1155, 3009, 0);
  EXPECT_TRUE(Commands().empty()) << "busy: a modal window";
  // The probe is a local object, so it must leave the modal stack before the test returns, or the
  // stack would keep a pointer to a dead window.
  ASSERT_TRUE(modal.RemoveFromModalStack());
  modal.DestroyHandle();
}

TEST_F(GalaxyPanelTest, ViewAcceleratorsSelectTheirViewsAndCloseAnOpenPopup) {
  GalaxyWindow& window = Open(2);
  // The ids 3018 to 3026 run on without a gap while the view codes do not, hence a table indexed
  // by the id minus 3018.
  const int32_t views[9] = {17, 18, 33, 34, 67, 68, 101, 102, 103};
  for (int32_t i = 0; i < 9; ++i) {
    minwin::SendMessageA(window.Handle(), 1155, static_cast<ui::WPARAM>(3018 + i), 0);
    EXPECT_EQ(window.ViewCode(), views[i]) << 3018 + i;
  }
  window.OpenSpeedMenu(520, 25);
  ASSERT_NE(ui::PopupMenus().open, nullptr);
  // 3015 gave no command to the human in the speed test, so it suits a check of what happens
  // before an accelerator's own action.
  minwin::SendMessageA(window.Handle(), 1155, 3015, 0);
  EXPECT_EQ(ui::PopupMenus().open, nullptr) << "every accelerator closes the popup first";
}

TEST_F(GalaxyPanelTest, CloseAllClosesTheOpenDialogsButNotTheMinimisedOnes) {
  GalaxyWindow& window = Open(1);
  std::vector<ui::QorGameWindow*> dialogs;
  // The ids follow the pattern of object windows, a number times 64 plus the window's kind: two of
  // kind 4 and one of kind 9.
  for (const int32_t id : {64 + 4, 128 + 4, 192 + 9}) {
    auto* dialog = new ui::QorGameWindow(nullptr, 100, 60, 120, 90, &window, 2, 7, 0, id, minwin::WS_CHILD, 0, 0, 0);
    ASSERT_TRUE(window.Children().Insert(dialog));
    ASSERT_TRUE(dialog->Create(false));
    ASSERT_EQ(window.RegisterDialog(dialog), 1);
    dialogs.push_back(dialog);
  }
  window.MinimiseDialog(dialogs[1]);
  minwin::SendMessageA(window.Handle(), 1155, 3001, 0);
  fixture_.Pump();
  EXPECT_EQ(window.Children().Find(64 + 4), nullptr);
  EXPECT_EQ(window.Children().Find(192 + 9), nullptr);
  EXPECT_NE(window.Children().Find(128 + 4), nullptr) << "the minimised dialog stays in its slot";
  // A minimised dialog still counts as an open one, so its id remains in the set after the others
  // are gone.
  EXPECT_EQ(window.OpenDialogIds(), (std::set<int32_t>{128 + 4}));
  EXPECT_NE(window.ViewButton(0), nullptr);
  EXPECT_TRUE(minwin::IsWindow(window.ViewButton(0)->Handle())) << "the screen's own controls stay";
}

TEST_F(GalaxyPanelTest, ARightClickOnTheSpeedPictureOpensTheSidesSpeedMenuInItsColour) {
  struct Case {
    int32_t side, width, x, y;
    int32_t first;
    uint32_t highlight;
  };
  // Side 2's row is on a 1280 wide screen, so its x is 579 within the layout plus the centring
  // offset of 320. Its menu starts at 37, side 1's at 32, and the highlight is green instead of
  // red.
  for (const Case& c : {Case{1, 640, 110, 25, 32, minwin::PALETTERGB(255, 0, 0)},
                        Case{2, 1280, 320 + 579, 30, 37, minwin::PALETTERGB(0, 255, 0)}}) {
    SCOPED_TRACE(c.side);
    GalaxyWindow& window = Open(c.side, c.width);
    // Packs the point as a mouse message carries it, y in the high word and x in the low one. For
    // (110, 25) that is 0x0019006E.
    const auto click = [&](int32_t x, int32_t y) {
      minwin::SendMessageA(window.Handle(), minwin::WM_RBUTTONUP, 0,
                           static_cast<ui::LPARAM>((static_cast<uint32_t>(y) << 16) | static_cast<uint32_t>(x)));
    };
    click(c.x, c.y);
    ASSERT_NE(ui::PopupMenus().open, nullptr);
    std::vector<int32_t> commands;
    for (const auto& [id, node] : ui::PopupMenus().open->Entries().GetItems()) {
      const auto& entry = static_cast<const ui::MenuItem&>(*node);
      commands.push_back(entry.Command());
      EXPECT_EQ(entry.HighlightColour(), c.highlight);
      EXPECT_EQ(entry.NormalColour(), minwin::PALETTERGB(255, 255, 255));
      EXPECT_EQ(entry.DisabledColour(), minwin::PALETTERGB(128, 128, 128));
    }
    EXPECT_EQ(commands, (std::vector<int32_t>{c.first, c.first + 1, c.first + 2, c.first + 3, c.first + 4}));
    ui::ClosePopupMenu();
    click(c.x, 60);
    EXPECT_EQ(ui::PopupMenus().open, nullptr) << "below the speed area";
    manager_.MutableCounters().step = 1;
    click(c.x, c.y);
    EXPECT_EQ(ui::PopupMenus().open, nullptr) << "nothing before the second tick";
    // The step is put back because the loop's next row needs a game past its second tick again.
    manager_.MutableCounters().step = 5;
  }
}

TEST_F(GalaxyPanelTest, TheFiguresMenusShowTheHumansEntriesCheckedAndEnabledAsOffered) {
  GalaxyWindow& window = Open(1);
  // The recording human offers advisor entry 272 enabled and option 284 enabled and checked.
  struct Case {
    int32_t animator;
    int32_t command;
    bool checked;
    const char* fetch;
  };
  // The animator number picks the menu: 57005 fetches the advisor's entries and 48879 the options.
  // The fetch must be the first recorded call, so that the menu is built from what the human
  // offers at that moment.
  for (const Case& c : {Case{57005, 272, false, "AdvisorMenu"}, Case{48879, 284, true, "OptionsMenu"}}) {
    SCOPED_TRACE(c.animator);
    Human().calls.clear();
    window.OpenStageMenu(200, 200, c.animator);
    ASSERT_NE(ui::PopupMenus().open, nullptr);
    EXPECT_EQ(Human().calls.front(), c.fetch);
    if (c.animator == 57005) {
      EXPECT_EQ(Human().calls.back(), "PokeAdvisor") << "the advisor's menu wakes the advisor";
    }
    const auto& entries = ui::PopupMenus().open->Entries().GetItems();
    ASSERT_EQ(entries.size(), 1u);
    const auto& entry = static_cast<const ui::MenuItem&>(*entries.begin()->second);
    EXPECT_EQ(entry.Command(), c.command);
    EXPECT_EQ(entry.Checked(), c.checked);
    EXPECT_TRUE(entry.Enabled());
    EXPECT_EQ(entry.HighlightColour(), minwin::PALETTERGB(255, 0, 0));
    ui::ClosePopupMenu();
  }
  window.OpenStageMenu(200, 200, 4);
  EXPECT_EQ(ui::PopupMenus().open, nullptr) << "another figure has no menu";
}

TEST_F(GalaxyPanelTest, MenuCommandsGoToTheHumanAfterTheSideMenuHadItsChance) {
  GalaxyWindow& window = Open(1);
  window.OnMenuCommand(36, 0, 0);
  window.OnMenuCommand(39, 0, 0);
  EXPECT_EQ(Commands(), Strings({"36", "39"}));
  window.OnMenuCommand(app::kEnhancementsCommand, 0, 0);
  // The fixture forced enhancements on, so one command from the side menu is enough to turn them
  // off.
  EXPECT_FALSE(app::EnhancementsEnabled()) << "the side menu's switch";
  window.OnMenuCommand(app::kSide1KindCommand + 3, 0, 0);
  window.OnMenuCommand(app::kSwitchSidesCommand, 0, 0);
  EXPECT_TRUE(Commands().empty()) << "the side menu's rows and the switch never reach the human";
}

TEST_F(GalaxyPanelTest, TheScreenInstallsTheCommonAcceleratorTableThatGivesTheCommandIds) {
  GalaxyWindow& window = Open(1);
  const minwin::HACCEL table = ui::QorApp::Current()->AcceleratorTable();
  ASSERT_NE(table, nullptr);
  // A window that notes the low word of each WM_COMMAND, where the command id stands, and then
  // passes the message on. A translated accelerator also sets the high word, which the mask drops.
  struct Recorder : ui::QorWindow {
    using QorWindow::QorWindow;
    ui::LRESULT WindowProc(uint32_t message, ui::WPARAM wParam, ui::LPARAM lParam) override {
      if (message == minwin::WM_COMMAND) ids.push_back(static_cast<int32_t>(wParam & 0xFFFF));
      return QorWindow::WindowProc(message, wParam, lParam);
    }
    std::vector<int32_t> ids;
  } recorder(nullptr, "QorAcceleratorProbe", 0, 0, 0, 10, 10, nullptr, "", {}, {}, {}, {}, 0);
  ASSERT_TRUE(recorder.Create(false));
  for (const minwin::WPARAM key : {minwin::WPARAM{0x6B}, minwin::WPARAM{0x6D}, minwin::WPARAM{'Q'}}) {
    // The key message is built by hand and not queued. The translation sends its command directly
    // to the window, so the ids are there without a pump.
    minwin::MSG message{recorder.Handle(), minwin::WM_KEYDOWN, key, 0, 0, {}, 0};
    EXPECT_NE(minwin::TranslateAcceleratorA(recorder.Handle(), table, &message), 0);
  }
  EXPECT_EQ(recorder.ids, (std::vector<int32_t>{3002, 3003, 3029}));
  recorder.DestroyHandle();
  (void)window;
}

}  // namespace
}  // namespace qor::map
