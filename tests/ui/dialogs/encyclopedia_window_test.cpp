// The encyclopedia over the real window layer and the strategic screen's entry list: where it starts,
// searching, the topics, stepping through a topic's articles, article texts and picture files, the
// pictures' folder, and the game speed while it is open.
#include "ui/dialogs/encyclopedia_window.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/base/notify_context.h"
#include "core/objects/game_obj.h"
#include "core/tables/dat_record.h"
#include "install/bmp_file_builder.h"
#include "minwin/config_store.h"
#include "support/art_library.h"
#include "support/finder_fixture.h"
#include "support/human_session.h"
#include "support/temp_dir.h"
#include "support/type_record_builder.h"
#include "ui/dialogs/message_index_window.h"
#include "ui/player/human_player.h"
#include "ui/toolkit/dib_bitmap.h"
#include "ui/toolkit/qor_app.h"
#include "ui/toolkit/qor_drag_list.h"
#include "ui/toolkit/qor_list_item.h"
#include "ui/toolkit/qor_list_item_list.h"
#include "ui/toolkit/qor_string_field.h"
#include "ui/toolkit/qor_strobe_button.h"
#include "ui/toolkit/qor_tab_control.h"
#include "ui/toolkit/startup_asset_store.h"
#include "ui/toolkit/text_scroll_field.h"
#include "world/manu_mgr.h"
#include "world/system.h"

namespace qor::dialogs {
namespace {

// Opens the encyclopedia through the strategic screen and checks which entry, text and picture it
// settles on. The fixture points the registry value at a temporary folder, has the screen make its
// entry list, and swaps the contents for six known entries, so that ids, counts and search results
// can be written out by hand. Tests that look at articles or picture files first install two small
// resource libraries and then open the window. The screen, its entry list and the libraries are
// shared by all windows of a test, so the order of opening and closing matters.
constexpr uint16_t kShip = 0x114;
// The low byte of each of these numbers repeats the object kind its entry's key is made with:
// 0x11C goes with 0x1C, 0x150 with 0x50.
constexpr uint16_t kFighter = 0x11C;
constexpr uint16_t kMission = 0x150;
constexpr uint16_t kOtherMission = 0x151;
constexpr uint16_t kFacility = 0x122;

// Keeps the low 12 bits and sets bit 12, so 0x114 becomes 0x1114 and every result lies from 0x1000
// to 0x1FFF.
int32_t Entry(uint16_t n) { return 0x1000 | (n & 0xFFF); }

class EncyclopediaTest : public ::testing::Test {
 protected:
  EncyclopediaTest() {
    // The pictures' folder, in the installation's registry value.
    SetRegistryText(ui::StartupText(ui::StartupAssetId::kEncyLocationValueName), pictures_.path().string());
    // The screen has no entry list until its panel is first refreshed, so this must come before
    // TopicList.
    f_.screen().RefreshStatusPanel();
    ui::QorListItemList* entries = f_.screen().TopicList();
    EXPECT_NE(entries, nullptr);
    // The list made from the galaxy is emptied, which lets tests count on exactly six entries.
    entries->Clear();
    // The system's id follows the same rule as Entry but starts from its type record, because the
    // name number is the galaxy's choice and not a constant here.
    system_entry_ = static_cast<int32_t>(0x1000 | (f_.world().system()->GetTypeRecord()->GetNameText() & 0xFFF));
    AddEntry(Entry(kShip), ObjectKey::Make(0x14, 2), "Assault Frigate");
    AddEntry(Entry(kFighter), ObjectKey::Make(0x1C, 2), "Attack Fighter");
    AddEntry(Entry(kFacility), ObjectKey::Make(0x22, 2), "Barracks");
    AddEntry(Entry(kMission), ObjectKey::Make(0x50, 2), "Sabotage");
    AddEntry(Entry(kOtherMission), ObjectKey::Make(0x51, 2), "Sabre Raid");
    // Added last, yet the stepping test ends at "Sabre Raid", so a place in the list does not
    // follow the order of insertion.
    AddEntry(system_entry_, f_.world().system()->GetKey(), "Kessel");
  }
  // The body runs before any member is destroyed, so windows still open are closed while the
  // screen, the session and the libraries exist.
  ~EncyclopediaTest() override {
    if (f_.Child(kEncyclopediaId) != nullptr) f_.screen().CloseChild(kEncyclopediaId);
    if (f_.Child(kMessageIndexId) != nullptr) f_.screen().CloseChild(kMessageIndexId);
  }

  void AddEntry(int32_t id, ObjectKey key, const std::string& name) {
    auto* item = new ui::ObjectListItem(id, key);
    item->name = name;
    // Insert answers 0 when it does not take the item. The item then still belongs to this method
    // and is deleted here; otherwise the list keeps it.
    if (f_.screen().TopicList()->Insert(item) == 0) delete item;
  }
  void SetRegistryText(const char* name, const std::string& text) {
    minwin::RegistryValue value;
    value.text = text;
    f_.world().windows().toolkit().store().SetRegistryValue(name, value);
  }
  // The picture library's name strings and the article texts, under the installation's start-up names.
  void InstallLibraries() {
    // The library holds only file names under picture ids. The files themselves are written to the
    // temporary folder at the end of this method, and a picture needs both.
    pictures_lib_.String(static_cast<uint32_t>(Entry(kShip)), "frigate.bmp");
    // This is the picture id of a mission for side 1: 0x1150 & 0xFFF is 0x150, plus 0x1000 gives
    // 0x1150. Side 2 would look under 0x2150, which has no name here.
    pictures_lib_.String(static_cast<uint32_t>((Entry(kMission) & 0xFFF) + 0x1000), "sabotage.bmp");
    pictures_lib_.String(1041, "chat.bmp");
    ASSERT_NE(pictures_lib_.Open(f_.world().windows().toolkit().folder(),
                                 ui::StartupText(ui::StartupAssetId::kEncyBitmapDllName)),
              nullptr);
    const std::string article = "A fast ship of the line.";
    // Only the ship gets an article, and the stepping test relies on its neighbour having none.
    // The bytes are copied without a closing zero.
    texts_lib_.RcData(static_cast<uint16_t>(Entry(kShip)), {article.begin(), article.end()});
    ASSERT_NE(texts_lib_.Open(f_.world().windows().toolkit().folder(),
                              ui::StartupText(ui::StartupAssetId::kEncyTextDllName)),
              nullptr);
    for (const char* file : {"frigate.bmp", "sabotage.bmp", "chat.bmp"}) WriteBmp(file);
  }
  void WriteBmp(const std::string& name) {
    install::BmpSpec spec;
    spec.width = 8;
    spec.height = 6;
    spec.palette = install::GreyPalette();
    // 48 is 8 by 6, one palette index for each pixel; a change of width or height has to change it
    // too.
    spec.pixels.assign(48, 77);
    const std::vector<uint8_t> bytes = install::BmpFile(spec);
    pictures_.Write(name, std::vector<unsigned char>(bytes.begin(), bytes.end()));
  }

  EncyclopediaWindow* Window() { return dynamic_cast<EncyclopediaWindow*>(f_.Child(kEncyclopediaId)); }
  // With both defaults no object is asked for, and the window starts on its index.
  EncyclopediaWindow& Open(ObjectKey object = ObjectKey::Null(), TypeKey type = TypeKey()) {
    f_.screen().OpenEncyclopedia(object, type);
    f_.Pump();
    EXPECT_NE(Window(), nullptr);
    return *Window();
  }
  static int32_t CurrentId(const EncyclopediaWindow& window) {
    // 0 stands for no current entry and cannot be mistaken for a real one, since every entry id
    // here has bit 12 set.
    return window.CurrentEntry() != nullptr ? window.CurrentEntry()->item_id : 0;
  }
  static std::vector<std::string> Listed(const EncyclopediaWindow& window) {
    std::vector<std::string> out;
    for (const ui::QorListItem* item : window.List()->Items()->AllItems()) out.push_back(item->name);
    return out;
  }
  void Command(EncyclopediaWindow& window, int32_t command) {
    f_.Post(window, minwin::WM_COMMAND, static_cast<ui::WPARAM>(command), 0);
  }
  void Topic(EncyclopediaWindow& window, int32_t topic) {
    window.TopicTabs()->SelectTab(topic, true);
    // The list and the current entry are read straight after this call, so the tab change has to
    // be worked through first.
    f_.Pump();
  }
  static bool Enabled(EncyclopediaWindow& window, int32_t id) {
    return minwin::IsWindowEnabled(window.Button(id)->Handle()) != 0;
  }

  // Declared first and so destroyed last: the libraries below are opened in a folder that belongs
  // to this fixture.
  test::FinderFixture f_;
  test::HumanSession game_;
  test::TempDir pictures_;
  test::ArtLibrary pictures_lib_;
  test::ArtLibrary texts_lib_;
  int32_t system_entry_ = 0;
};

TEST_F(EncyclopediaTest, TheFolderIsTheRegistryValueUpToItsFirstZeroWithABackslashElseTheDefault) {
  const char* name = ui::StartupText(ui::StartupAssetId::kEncyLocationValueName);
  struct Case {
    std::string value;
    std::string folder;
  };
  const std::string fallback = ui::StartupText(ui::StartupAssetId::kEncyDefaultDataDirectory);
  // The third value is given its length, 12, because a plain literal would end at the embedded
  // zero and never carry "junk" into the registry. A backslash is added only where the folder does
  // not end in one, as the first two rows show.
  const std::vector<Case> cases = {{"C:\\Qorvessan\\Ency", "C:\\Qorvessan\\Ency\\"},
                                   {"D:\\Data\\", "D:\\Data\\"},
                                   {std::string("E:\\Ency\0junk", 12), "E:\\Ency\\"},
                                   {"", fallback.empty() || fallback.back() == '\\' ? fallback : fallback + "\\"}};
  for (const Case& c : cases) {
    SetRegistryText(name, c.value);
    EXPECT_EQ(EncyclopediaDataFolder(), c.folder) << c.value;
  }
}

TEST_F(EncyclopediaTest, PicturesGoBySystemPictureNumberMissionNumberAndSideOrTheEntryNumber) {
  System* system = f_.world().system();
  struct Case {
    int32_t picture_number;
    int32_t picture;
  };
  // 1 and 23 follow 11099 + number, giving 11100 and 11122. 24 leaves the run with 11125, 25 and
  // 26 take 11123 and 11124, and 27 has no picture.
  for (const Case& c : std::vector<Case>{{1, 11100}, {23, 11122}, {24, 11125}, {25, 11123}, {26, 11124}, {27, 0}}) {
    // The system's own record holds its picture number.
    const test::RecordWords words{{21, c.picture_number}};
    // The record is rewritten in place, hence the cast. Its name string id is passed back in
    // unchanged, so system_entry_ still names this system.
    ASSERT_TRUE(test::FillTypeRecord(*const_cast<DatRecord*>(system->GetTypeRecord()), system->GetTypeKey(), words,
                                     system->GetTypeRecord()->GetNameStringId()));
    EXPECT_EQ(EncyclopediaPictureId(system_entry_, system->GetKey(), 1), c.picture) << c.picture_number;
  }
  // For missions the side picks the block: 0x150 becomes 0x1150 for side 1 and 0x2150 for side 2.
  EXPECT_EQ(EncyclopediaPictureId(Entry(kMission), ObjectKey::Make(0x50, 2), 1), (Entry(kMission) & 0xFFF) + 0x1000);
  EXPECT_EQ(EncyclopediaPictureId(Entry(kMission), ObjectKey::Make(0x50, 2), 2), (Entry(kMission) & 0xFFF) + 0x2000);
  EXPECT_EQ(EncyclopediaPictureId(0x1234, ObjectKey::Make(0x08, 2), 1), 0x1234);
  // Side 2 is used on purpose: a ship's picture is its entry number whichever side looks.
  EXPECT_EQ(EncyclopediaPictureId(Entry(kShip), ObjectKey::Make(0x14, 2), 2), Entry(kShip));
}

TEST_F(EncyclopediaTest, ABuildQueueOpensItsProductsArticleWhileProducingAndItsHoldersWhenIdle) {
  // The product is made with kShip as its name number, which is why its article is Entry(kShip).
  GameObj* product = f_.world().Object(0x14, 1, kShip);
  ManuMgr* queue = f_.world().system()->FindManuMgr(0);
  ASSERT_NE(queue, nullptr);
  // A queue has no article of its own.
  f_.world().GiveRecord(queue, nullptr);
  NotifyContext every_copy;
  every_copy.visibleSides = 3;
  ASSERT_EQ(queue->SetProductKey(product->GetKey(), every_copy), 1);
  // Two items still to build make the queue a producing one. Further down only this count is set
  // to 0, and the same queue then leads to its holder.
  ASSERT_EQ(queue->SetRemainingGameObjCount(2, every_copy), 1);
  EncyclopediaWindow& producing = Open(queue->GetKey());
  EXPECT_EQ(producing.GetMode(), EncyclopediaWindow::kArticleView);
  EXPECT_EQ(CurrentId(producing), Entry(kShip));
  // The window is closed between openings, so each Open starts a new one with nothing carried over
  // from the last object.
  f_.screen().CloseChild(kEncyclopediaId);
  ASSERT_EQ(queue->SetRemainingGameObjCount(0, every_copy), 1);
  EncyclopediaWindow& idle = Open(queue->GetKey());
  EXPECT_EQ(CurrentId(idle), system_entry_) << "the system that holds the queue";
  f_.screen().CloseChild(kEncyclopediaId);
  EncyclopediaWindow& none = Open(ObjectKey::Make(0x14, 0x777));
  EXPECT_EQ(none.GetMode(), EncyclopediaWindow::kIndexView) << "no such object: the index of every entry";
  EXPECT_EQ(CurrentId(none), 0);
  EXPECT_EQ(Listed(none).size(), 6u);
}

TEST_F(EncyclopediaTest, TypingSelectsTheLongestPrefixAndATopicKeepsTheSearchAmongItsOwnEntries) {
  EncyclopediaWindow& window = Open();
  f_.Type(*window.SearchField(), "sAbR");
  EXPECT_EQ(CurrentId(window), Entry(kOtherMission)) << "case-insensitive, longest prefix";
  // The field now reads "sAbRx", which no entry starts with. "Sabre Raid" still shares four
  // letters with it and "Sabotage" only three.
  f_.Type(*window.SearchField(), "x");
  EXPECT_EQ(CurrentId(window), Entry(kOtherMission)) << "the best match stays the longest shared prefix";
  // "Sab" fits both missions equally, so the selection that follows shows that the first in the
  // list wins a tie.
  window.SearchField()->SetText("Sab");
  Topic(window, 115);
  EXPECT_EQ(Listed(window), (std::vector<std::string>{"Sabotage", "Sabre Raid"}));
  EXPECT_EQ(window.SearchField()->Text(), "Sab");
  EXPECT_EQ(CurrentId(window), Entry(kMission));
  Topic(window, 112);
  EXPECT_EQ(Listed(window), (std::vector<std::string>{"Kessel"})) << "the side's systems only";
  // The search text matches nothing in this topic, so the selection is dropped and not left on an
  // entry the list no longer shows.
  EXPECT_EQ(CurrentId(window), 0) << "no system matches";
  Topic(window, kAllEntriesTopic);
  EXPECT_EQ(Listed(window).size(), 6u);
}

TEST_F(EncyclopediaTest, StepsStopAtATopicsEndsAndAnEntryWithoutTextKeepsTheTextBefore) {
  InstallLibraries();
  GameObj* ship = f_.world().Object(0x14, 1, kShip);
  EncyclopediaWindow& window = Open(ship->GetKey());
  ASSERT_EQ(window.GetMode(), EncyclopediaWindow::kArticleView);
  EXPECT_EQ(window.TextField()->text, "A fast ship of the line.");
  ASSERT_NE(window.Picture(), nullptr);
  EXPECT_TRUE(window.Picture()->IsLoaded()) << "frigate.bmp";
  EXPECT_FALSE(Enabled(window, kEncyclopediaPrevious)) << "the first of all entries";
  Command(window, kEncyclopediaNext);
  EXPECT_EQ(CurrentId(window), Entry(kFighter));
  EXPECT_EQ(window.TextField()->text, "A fast ship of the line.") << "no text of its own";
  // Either outcome is accepted, no picture object at all or one that holds nothing.
  EXPECT_FALSE(window.Picture() != nullptr && window.Picture()->IsLoaded()) << "no file: the caption is painted";
  EXPECT_STREQ(window.TitleLabel()->Text(), "Attack Fighter");
  // To the last entry, then Right changes nothing.
  for (int i = 0; i < 6; ++i) f_.Post(window, minwin::WM_KEYDOWN, 39, 1);
  // Four steps lead from the second entry to the sixth, so the last two of the six presses already
  // push against the end.
  EXPECT_EQ(CurrentId(window), Entry(kOtherMission));
  EXPECT_FALSE(Enabled(window, kEncyclopediaNext));
  f_.Post(window, minwin::WM_KEYDOWN, 39, 1);
  EXPECT_EQ(CurrentId(window), Entry(kOtherMission));
}

TEST_F(EncyclopediaTest, AnArticleWithItsPictureIsACommittedPicture) {
  InstallLibraries();
  GameObj* ship = f_.world().Object(0x14, 1, kShip);
  EncyclopediaWindow& window = Open(ship->GetKey());
  ASSERT_EQ(window.GetMode(), EncyclopediaWindow::kArticleView);
  EXPECT_TRUE(f_.LooksAsCommitted(window, "encyclopedia_article"));
}

TEST_F(EncyclopediaTest, EnterInTheSearchFieldOpensTheArticleOfTheBestMatchWithItsPicture) {
  InstallLibraries();
  EncyclopediaWindow& window = Open();
  window.SearchField()->SetText("Sabot");
  // Only the last letter is typed, so the search runs as it does from the keyboard. "Sabota"
  // shares six letters with "Sabotage" and three with "Sabre Raid".
  f_.Type(*window.SearchField(), "a");
  ASSERT_EQ(CurrentId(window), Entry(kMission));
  // Enter reaches the window as a message from the edit field, with the field's id as its first
  // parameter.
  f_.Post(window, ui::kEditEnterMessage, kEncyclopediaSearch, 0);
  ASSERT_EQ(window.GetMode(), EncyclopediaWindow::kArticleView);
  ASSERT_NE(window.Picture(), nullptr);
  EXPECT_TRUE(window.Picture()->IsLoaded()) << "sabotage.bmp";
}

// F7 on a screen whose game is still being set up (no panel refresh yet) opened an index that stayed empty.
TEST_F(EncyclopediaTest, F7BeforeThePanelsFirstRefreshListsEveryTopicAndTheRefreshKeepsThatList) {
  // The new screen does not have the fixture's six entries, so the checks below compare the index
  // with the screen's own list and expect no fixed count.
  f_.ReopenScreen(1);
  ASSERT_EQ(f_.screen().TopicList(), nullptr) << "a new screen before the game's set-up refreshed its panel";
  // 0x76 is the virtual key code of F7, posted to the screen because no encyclopedia window exists
  // yet.
  f_.Post(f_.screen(), minwin::WM_KEYDOWN, 0x76, 1);
  ASSERT_NE(Window(), nullptr);
  EXPECT_EQ(Window()->GetMode(), EncyclopediaWindow::kIndexView);
  const ui::QorListItemList* topics = f_.screen().TopicList();
  ASSERT_NE(topics, nullptr);
  const std::vector<std::string> listed = Listed(*Window());
  EXPECT_FALSE(listed.empty());
  EXPECT_EQ(listed.size(), topics->Count());
  f_.screen().RefreshStatusPanel();
  // The pointer itself must stay the same, since the open index goes on showing the items of that
  // list.
  EXPECT_EQ(f_.screen().TopicList(), topics) << "the open index's list is not replaced under it";
  EXPECT_EQ(Listed(*Window()), listed);
}

TEST_F(EncyclopediaTest, ClosingRestoresTheSpeedAndTheMessageIndexStillFindsItsPictures) {
  InstallLibraries();
  player::HumanPlayer* human = game_.Human();
  ASSERT_NE(human, nullptr);
  const int32_t speed = human->GetSpeedLevel();
  EncyclopediaWindow& window = Open();
  // While the window is open the player's former speed is kept as the remembered level; closing
  // sets that level back to 0.
  EXPECT_EQ(human->GetRememberedSpeedLevel(), speed) << "slowed while open";
  f_.Post(window, minwin::WM_KEYDOWN, 27, 1);
  EXPECT_EQ(Window(), nullptr);
  EXPECT_EQ(human->GetRememberedSpeedLevel(), 0);
  EXPECT_EQ(ui::FindResourceModule(kEncyclopediaPictureSlot), nullptr) << "the encyclopedia closed its libraries";
  // A message index opened before and after: its picture fallback opens the library again.
  f_.screen().OpenMessageIndex(1, kAllMessagesTab);
  f_.Pump();
  auto* index = dynamic_cast<MessageIndexWindow*>(f_.Child(kMessageIndexId));
  ASSERT_NE(index, nullptr);
  // Opening and closing the encyclopedia beside the message index closes the libraries under it,
  // so the picture loaded below has to come through a library opened afresh.
  Open();
  f_.screen().CloseChild(kEncyclopediaId);
  f_.Pump();
  EXPECT_NE(index->LoadPicture(Entry(kShip)), nullptr) << "frigate.bmp through the picture library";
}

}  // namespace
}  // namespace qor::dialogs
