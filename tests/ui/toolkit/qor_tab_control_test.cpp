// Tab strips through the real window layer: adding tabs, selection by code and by clicks, the owner's
// command, latched faces, the background copy, and a strip as a picture.
#include "ui/toolkit/qor_tab_control.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "minwin/input_state.h"
#include "minwin/message_delivery.h"
#include "minwin/win32_messages.h"
#include "minwin/window.h"
#include "minwin/window_manager.h"
#include "support/fake_host.h"
#include "support/game_window_fixture.h"
#include "ui/toolkit/qor_game_window.h"

namespace qor::ui {
namespace {

using test::kChildVisible;
// The tests place a tab strip on an owner window that records commands, then select tabs by code
// and by mouse and check which are latched and what the owner was told. A tab is a strobe button
// whose clicks go to the strip; the strip moves the latch and passes a command on to the owner.
// Selection by code sends that command at once, while a click posts it, so clicks are followed by
// a pump. The strip also holds its own copy of the owner's backdrop, which the tabs use as their
// background.
constexpr int32_t kControlId = 106;
// Any value other than 0 would do: it lets a test tell the owner's answer from the 0 the strip
// gives when nobody was asked.
constexpr LRESULT kOwnerAnswer = 77;

// x fills the low word and y the high word, so (5, 15) becomes 0x000F0005. Coordinates must not be
// negative.
LPARAM PointQorTabControl(int32_t x, int32_t y) { return static_cast<LPARAM>((y << 16) | x); }

// A 30 x 20 face of one grey with a transparent band along its top (index 0, the key).
std::vector<uint8_t> FaceQorTabControl(uint8_t level) {
  // 600 bytes are 30 x 20 pixels, and the first 60 are the top two rows. A level of 0 would turn
  // the whole face into key.
  std::vector<uint8_t> pixels(600, level);
  for (size_t i = 0; i < 60; ++i) pixels[i] = 0;
  return pixels;
}

// A 200 x 100 backdrop whose grey rises from left to right, so every piece of it differs.
std::vector<uint8_t> RampQorTabControl() {
  std::vector<uint8_t> pixels(20000);
  // Column x has grey 20 + x in every row, from 20 to 219, so it fits a byte and one pixel tells
  // which column a copy started at.
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(20 + (i % 200));
  return pixels;
}

// The owner of the strip: it keeps the commands it gets.
class OwnerQorTabControl : public QorGameWindow {
 public:
  explicit OwnerQorTabControl(QorWindow* parent)
      : QorGameWindow(nullptr, 0, 0, 200, 100, parent, 12, test::kTestArtSlot, 100, 3, kChildVisible, 0, 0, 0) {}
  // Commands stop here and do not reach the base. The answer returned matters to a sent command; a
  // posted one has nobody waiting for it.
  LRESULT WindowProc(uint32_t message, WPARAM wParam, LPARAM lParam) override {
    if (message == minwin::WM_COMMAND) {
      commands.push_back(wParam);
      return kOwnerAnswer;
    }
    return QorGameWindow::WindowProc(message, wParam, lParam);
  }
  std::vector<WPARAM> commands;
};

// The tab id sits in the high word and the strip's id in the low word: tab 104 gives 0x0068006A.
WPARAM CommandQorTabControl(int32_t tab) { return (static_cast<WPARAM>(tab) << 16) | kControlId; }

// Each test starts with an owner and an empty strip. Tests add the tabs themselves, so the empty
// state can be checked too.
class TabControlTest : public ::testing::Test {
 protected:
  TabControlTest() {
    art_.Bitmap(100, install::GreyDib(200, 100, RampQorTabControl()));
    // Normal faces are grey 60, 70 and 80, pressed faces 230, 220 and 210, so a single pixel
    // identifies both the tab and its state.
    for (uint16_t tab = 0; tab < 3; ++tab) {
      art_.Bitmap(static_cast<uint16_t>(200 + tab),
                  install::GreyDib(30, 20, FaceQorTabControl(static_cast<uint8_t>(60 + 10 * tab))))
          .Bitmap(static_cast<uint16_t>(300 + tab),
                  install::GreyDib(30, 20, FaceQorTabControl(static_cast<uint8_t>(230 - 10 * tab))));
    }
    // A face that no tab has by default, used to show that a tab's own latched picture is
    // respected.
    art_.Bitmap(400, install::SolidGreyDib(30, 20, 5));
    module_ = fixture_.OpenArt(art_, "tabs.dll", test::kTestArtSlot);
    EXPECT_NE(module_, nullptr);
    owner_ = std::make_unique<OwnerQorTabControl>(&fixture_.app());
    EXPECT_TRUE(owner_->Create(false));
    // The strip is 96 x 20 at (10, 10) on the owner and starts from the owner's backdrop. The
    // owner is created first because the strip is its child.
    strip_ = new QorTabControl(module_, 10, 10, 96, 20, kControlId, owner_.get(), owner_->ChildBackground());
    EXPECT_TRUE(strip_->Create(false));
    EXPECT_TRUE(owner_->Children().Insert(strip_));
    fixture_.Pump();
  }
  // Clears the mouse key and destroys the owner's handle before the members, and with them the
  // owner object, go.
  ~TabControlTest() override {
    fixture_.toolkit().manager().input.key_down[minwin::VK_LBUTTON] = 0;
    owner_->DestroyHandle();
  }

  // Tab 102 + i at x = 1 + 32 i, faces 200 + i and 300 + i.
  QorStrobeButton* Button(int32_t i, QorWindow* parent = nullptr) {
    // The tabs start at x = 1, 33 and 65, each 30 wide with 2 pixels between, so the last ends at
    // 95 inside the 96 wide strip. The button is created but not yet added, so it belongs to the
    // caller until AddTab accepts it.
    auto* button = new QorStrobeButton(module_, 1 + 32 * i, 0, 30, 20, parent != nullptr ? parent : strip_, 102 + i,
                                       static_cast<uint16_t>(200 + i), static_cast<uint16_t>(300 + i),
                                       strip_->BackgroundCopy(), 0, true);
    EXPECT_TRUE(button->Create(false));
    return button;
  }
  void AddThree() {
    // A failed ASSERT leaves this helper alone; the calling test carries on.
    for (int32_t i = 0; i < 3; ++i) ASSERT_NE(strip_->AddTab(Button(i), false, false), nullptr);
    fixture_.Pump();
  }
  void Click(int32_t tab) {
    // The tab must already be in the strip, since the lookup result is used straight away. The
    // click point at y = 15 lies well below the two transparent rows.
    const HWND button = strip_->Tab(tab)->Handle();
    minwin::SendMessageA(button, minwin::WM_LBUTTONDOWN, 1, PointQorTabControl(5, 15));
    fixture_.Pump();
    minwin::SendMessageA(button, minwin::WM_LBUTTONUP, 0, PointQorTabControl(5, 15));
    fixture_.Pump();
  }
  // Which tabs are latched, in id order.
  std::vector<bool> Latched() {
    std::vector<bool> latched;
    for (int32_t tab = 102; tab < 105; ++tab) latched.push_back(strip_->Tab(tab)->HasStyleFlag(kButtonLatched));
    return latched;
  }

  test::GameWindowFixture fixture_;
  // Declared after the fixture because it is built from the fixture's manager. The strip pointer
  // below is a plain reference for the tests and deletes nothing.
  test::InstalledFakeHost host_{fixture_.toolkit().manager()};
  test::ArtLibrary art_;
  HMODULE module_ = nullptr;
  std::unique_ptr<OwnerQorTabControl> owner_;
  QorTabControl* strip_ = nullptr;
};

TEST_F(TabControlTest, TabsAddedWithoutSelectLeaveTheFirstSelectedAndTheSameButtonTwiceIsRefused) {
  EXPECT_EQ(strip_->SelectedTab(), nullptr);
  QorStrobeButton* first = Button(0);
  // AddTab answers the button it took. The first tab becomes the selected one even though
  // selection was not asked for, because a strip with tabs needs one latched.
  EXPECT_EQ(strip_->AddTab(first, false, false), first);
  EXPECT_EQ(strip_->AddTab(Button(1), false, false)->Id(), 103);
  EXPECT_EQ(strip_->AddTab(Button(2), false, false)->Id(), 104);
  fixture_.Pump();
  EXPECT_EQ(strip_->SelectedTab(), first);
  EXPECT_EQ(Latched(), (std::vector<bool>{true, false, false}));
  EXPECT_TRUE(owner_->commands.empty()) << "the first selection tells nobody";
  // Select and notify are both true here, yet the refusal comes before either: the count, the
  // selection and the owner's list stay as they were.
  EXPECT_EQ(strip_->AddTab(first, true, true), nullptr);
  EXPECT_EQ(strip_->Children().Size(), 3u);
  EXPECT_EQ(strip_->SelectedTab(), first);
  EXPECT_TRUE(owner_->commands.empty());
  // Every tab is a toggle shown with its strip.
  for (int32_t tab = 102; tab < 105; ++tab) {
    EXPECT_TRUE(strip_->Tab(tab)->HasStyleFlag(kButtonToggle));
    // The tests never show the tabs themselves; adding them to the strip made them visible.
    EXPECT_TRUE(minwin::IsWindowVisible(strip_->Tab(tab)->Handle()));
  }
}

TEST_F(TabControlTest, AddingWithSelectLatchesTheNewTabAndCanTellTheOwnerAtOnce) {
  AddThree();
  // It has the same place and size as tab 104 but a new id, 110, and ids are what decide whether a
  // button is refused.
  auto* extra = new QorStrobeButton(module_, 65, 0, 30, 20, strip_, 110, 200, 300, strip_->BackgroundCopy(), 0, true);
  ASSERT_TRUE(extra->Create(false));
  EXPECT_EQ(strip_->AddTab(extra, true, true), extra);
  EXPECT_EQ(owner_->commands, (std::vector<WPARAM>{CommandQorTabControl(110)})) << "sent, not posted";
  EXPECT_EQ(strip_->SelectedTab(), extra);
  // The list covers ids 102 to 104, so three false values mean that the first tab lost its latch
  // to tab 110.
  EXPECT_EQ(Latched(), (std::vector<bool>{false, false, false}));
  // A button of the same id as a tab is refused too; the caller keeps it.
  QorStrobeButton* twin = Button(1);
  EXPECT_EQ(strip_->AddTab(twin, false, false), nullptr);
  // The handle goes first, because deleting the object alone leaves the window handle alive.
  twin->DestroyHandle();
  delete twin;
}

TEST_F(TabControlTest, ATabWithoutALatchedFaceTakesItsPressedFaceAndKeepsItsOwn) {
  QorStrobeButton* plain = Button(0);
  QorStrobeButton* own = Button(1);
  // Set before the tab is added, since adding is when a missing latched face is filled in.
  own->SetStateImage(kFaceLatched, 400);
  strip_->AddTab(plain, false, false);
  strip_->AddTab(own, false, false);
  // 300 is this tab's pressed picture, and its pixel value of 230 shows that the bitmap came along
  // with the id.
  EXPECT_EQ(plain->StateImageId(kFaceLatched), 300);
  ASSERT_NE(plain->StateBitmap(kFaceLatched), nullptr);
  EXPECT_EQ(plain->StateBitmap(kFaceLatched)->PixelAt(10, 10), 230);
  EXPECT_EQ(own->StateImageId(kFaceLatched), 400);
  // Reset: every latched face is the pressed face again.
  strip_->ResetLatchedImages();
  // The reset overrides even a face set by hand: picture 400 gives way to the tab's pressed
  // picture 301, grey 220.
  EXPECT_EQ(own->StateImageId(kFaceLatched), 301);
  EXPECT_EQ(own->StateBitmap(kFaceLatched)->PixelAt(10, 10), 220);
}

TEST_F(TabControlTest, AButtonMadeElsewhereMovesUnderTheStrip) {
  QorStrobeButton* button = Button(0, owner_.get());
  ASSERT_EQ(minwin::GetParent(button->Handle()), owner_->Handle());
  // The handle already exists under the owner, so adding has to change its parent; otherwise the
  // button's commands would go to the owner and not to the strip.
  strip_->AddTab(button, false, false);
  EXPECT_EQ(minwin::GetParent(button->Handle()), strip_->Handle());
}

TEST_F(TabControlTest, ClicksLatchTheTabAndPostTheOwnerItsCommandAgainOnTheSelectedTab) {
  AddThree();
  // Tab 102 was selected on adding. The click moves the latch to 104 and the pumps inside Click
  // deliver the posted command.
  Click(104);
  EXPECT_EQ(strip_->SelectedTab()->Id(), 104);
  EXPECT_EQ(Latched(), (std::vector<bool>{false, false, true}));
  EXPECT_EQ(owner_->commands, (std::vector<WPARAM>{CommandQorTabControl(104)}));
  // The selected tab again: the toggle would unlatch it; the strip keeps it latched and tells the owner again.
  Click(104);
  EXPECT_EQ(Latched(), (std::vector<bool>{false, false, true}));
  EXPECT_EQ(owner_->commands, (std::vector<WPARAM>{CommandQorTabControl(104), CommandQorTabControl(104)}));
  // A command for an id no tab has is ignored.
  minwin::SendMessageA(strip_->Handle(), minwin::WM_COMMAND, 999, 0);
  fixture_.Pump();
  EXPECT_EQ(owner_->commands.size(), 2u);
  EXPECT_EQ(strip_->SelectedTab()->Id(), 104);
}

TEST_F(TabControlTest, SelectTabSendsAtOnceAndAnswersTheOwnersResult) {
  AddThree();
  // The command is sent, so the owner's 77 comes back through SelectTab. Choosing the selected tab
  // again repeats the command and leaves its latch on.
  EXPECT_EQ(strip_->SelectTab(103, true), kOwnerAnswer);
  EXPECT_EQ(owner_->commands, (std::vector<WPARAM>{CommandQorTabControl(103)})) << "before any message is pumped";
  EXPECT_EQ(Latched(), (std::vector<bool>{false, true, false}));
  EXPECT_EQ(strip_->SelectTab(103, true), kOwnerAnswer) << "the selected tab again";
  EXPECT_EQ(owner_->commands.size(), 2u);
  EXPECT_EQ(Latched(), (std::vector<bool>{false, true, false}));
  // With notification off the latch still moves, but the owner hears nothing and the answer is 0.
  EXPECT_EQ(strip_->SelectTab(102, false), 0);
  EXPECT_EQ(owner_->commands.size(), 2u);
  EXPECT_EQ(Latched(), (std::vector<bool>{true, false, false}));
  // An unknown id also answers 0, so the result alone does not show whether a tab was selected;
  // the checks that follow do.
  EXPECT_EQ(strip_->SelectTab(500, true), 0);
  EXPECT_EQ(strip_->SelectedTab()->Id(), 102);
  EXPECT_EQ(owner_->commands.size(), 2u);
}

TEST_F(TabControlTest, SetBackgroundTakesTheWholeSourceShiftedAndANullSourceChangesNothing) {
  AddThree();
  DibBitmap* before = strip_->BackgroundCopy();
  ASSERT_NE(before, nullptr);
  EXPECT_EQ(before->Width(), 96);
  // The strip sits at x = 10 and the ramp starts at 20, so the first pixel of the copy is 30.
  EXPECT_EQ(before->PixelAt(0, 0), 20 + 10) << "the piece of the owner's backdrop under the strip";
  // The offsets 3 and 4 are ignored along with the null source: the copy is the same object and
  // tab 103 still reads its background at x = 1 + 32 = 33.
  strip_->SetBackground(nullptr, 3, 4);
  EXPECT_EQ(strip_->BackgroundCopy(), before);
  EXPECT_EQ(strip_->Tab(103)->Background(), before);
  EXPECT_EQ(strip_->Tab(103)->BackgroundX(), 33);
  // The new copy has the source's full 200 x 100 size, not the strip's 96 x 20, and starts 50
  // columns in, so its first pixel is 20 + 50 = 70. The tabs are pointed at it with their offsets
  // back at 0.
  strip_->SetBackground(owner_->ChildBackground(), 50, 0);
  DibBitmap* after = strip_->BackgroundCopy();
  EXPECT_EQ(after->Width(), 200);
  EXPECT_EQ(after->AbsHeight(), 100);
  EXPECT_EQ(after->PixelAt(0, 0), 20 + 50);
  for (int32_t tab = 102; tab < 105; ++tab) {
    EXPECT_EQ(strip_->Tab(tab)->Background(), after);
    EXPECT_EQ(strip_->Tab(tab)->BackgroundX(), 0);
    EXPECT_EQ(strip_->Tab(tab)->BackgroundY(), 0);
  }
}

TEST_F(TabControlTest, AStripWithItsMiddleTabSelectedLooksAsCommitted) {
  AddThree();
  Click(103);
  // The rectangle is the strip on screen: from (10, 10), 96 wide and 20 high, with right and
  // bottom exclusive at 106 and 30.
  EXPECT_TRUE(test::MatchesPicture(fixture_.ScreenPicture(RECT{10, 10, 106, 30}),
                                   test::GameWindowFixture::PictureFolder() + "/tab_control_middle_selected.png",
                                   test::GameWindowFixture::OutputFolder()));
}

}  // namespace
}  // namespace qor::ui
