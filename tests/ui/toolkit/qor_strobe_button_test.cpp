// Buttons through the real window layer: presses, releases, repeats, toggles, shaped and greyed buttons,
// the click sound request, frame buttons and the lever.
#include "ui/toolkit/qor_strobe_button.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "minwin/input_state.h"
#include "minwin/message_delivery.h"
#include "minwin/win32_messages.h"
#include "minwin/window_focus.h"
#include "minwin/window_manager.h"
#include "support/fake_host.h"
#include "support/game_window_fixture.h"
#include "ui/toolkit/qor_game_window.h"

namespace qor::ui {
namespace {

using test::kChildVisible;
// The tests build real buttons on a recording panel, send them mouse messages and compare what the
// panel received with the flags the button holds. The fixture registers grey test pictures under
// fixed ids, opens them as a module in the test art slot and creates the panel; a test then adds
// its control to the panel's children. A press posts a button-down notice and a release inside
// sends a command, so the queue is pumped before the panel's records are read. A button must also
// be painted once before it accepts a press.
constexpr int32_t kQorStrobeButtonButtonId = 41;

// Mouse messages carry x in the low word and y in the high word, so (4, 5) becomes 0x00050004.
// Both must be non-negative and x below 65536, since x is merged without a mask.
LPARAM PointQorStrobeButton(int32_t x, int32_t y) { return static_cast<LPARAM>((y << 16) | x); }

// A 20 x 10 face, its top-left pixel (the key) transparent.
std::vector<uint8_t> FaceQorStrobeButton(uint8_t level) {
  // One byte per pixel, 20 x 10 = 200. The level must not be 0, or the whole face would be the
  // transparent key.
  std::vector<uint8_t> pixels(200, level);
  pixels[0] = 0;
  return pixels;
}

// The dialog the buttons report to.
class PanelQorStrobeButton : public QorGameWindow {
 public:
  // Picture 103 is the grey one the fixture registers. The width of 300 is the figure the corner
  // button's position is worked out from.
  explicit PanelQorStrobeButton(QorWindow* parent)
      : QorGameWindow(nullptr, 0, 0, 300, 200, parent, 12, test::kTestArtSlot, 103, 3, kChildVisible, 0, 0, 0) {}
  // Both messages are recorded first and still handed to the base, so the panel behaves as an
  // ordinary dialog while it is watched.
  LRESULT WindowProc(uint32_t message, WPARAM wParam, LPARAM lParam) override {
    if (message == kButtonDownMessage) downs.push_back(wParam);
    if (message == minwin::WM_COMMAND) commands.push_back(wParam);
    return QorGameWindow::WindowProc(message, wParam, lParam);
  }
  // Whole wParam values: the mouse message in the high word, the button id in the low word.
  std::vector<WPARAM> downs;
  std::vector<WPARAM> commands;
};

// One panel and one open art module for each test. Add makes the usual button and Click plays a
// full press and release on it.
class ButtonTest : public ::testing::Test {
 protected:
  // Failures here are EXPECTs because the fatal ASSERT forms return from the function, which a
  // constructor does not permit.
  ButtonTest() {
    // Pictures 200 and 201 are the normal and pressed faces. Ids 1, 2 and 5 leave a gap at 3 and 4
    // for the frame button to step over.
    art_.Bitmap(103, install::SolidGreyDib(30, 20, 90))
        .Bitmap(200, install::GreyDib(20, 10, FaceQorStrobeButton(150)))
        .Bitmap(201, install::GreyDib(20, 10, FaceQorStrobeButton(160)))
        .Bitmap(1, install::SolidGreyDib(20, 10, 11))
        .Bitmap(2, install::SolidGreyDib(20, 10, 12))
        .Bitmap(5, install::SolidGreyDib(20, 10, 15));
    // Greys follow the ids, 300 giving 100 and 304 giving 104, so each of the lever's faces
    // differs.
    for (uint16_t id = 300; id < 305; ++id)
      art_.Bitmap(id, install::GreyDib(20, 10, FaceQorStrobeButton(static_cast<uint8_t>(id - 200))));
    module_ = fixture_.OpenArt(art_, "art.dll", test::kTestArtSlot);
    EXPECT_NE(module_, nullptr);
    panel_ = std::make_unique<PanelQorStrobeButton>(&fixture_.app());
    EXPECT_TRUE(panel_->Create(false));
    fixture_.Pump();
  }
  // The key state is cleared because a test that stops early may leave it set. The handle goes
  // while the panel object still exists to receive the closing messages.
  ~ButtonTest() override {
    fixture_.toolkit().manager().input.key_down[minwin::VK_LBUTTON] = 0;
    panel_->DestroyHandle();
  }

  // A button on the panel at (10, 10), painted once unless asked not to be.
  QorStrobeButton* Add(int32_t repeat = 0, bool rectangular = true, bool paint = true) {
    // The button is handed to the panel's children and no test deletes it. Its id is fixed, and
    // the children refuse a duplicate id, so Add works once in a test.
    auto* button = new QorStrobeButton(module_, 10, 10, 20, 10, panel_.get(), kQorStrobeButtonButtonId, 200, 201,
                                       panel_->ChildBackground(), repeat, rectangular);
    EXPECT_TRUE(button->Create(false));
    EXPECT_TRUE(panel_->Children().Insert(button));
    // Buttons are made hidden and shown with their dialog.
    button->Show(5);
    // Pumping delivers the first paint, which clears kButtonNotPainted; without it the button
    // ignores presses.
    if (paint) fixture_.Pump();
    return button;
  }
  // A click: down, the messages it posted, up, the messages again.
  void Click(QorWindow* button, LPARAM down, LPARAM up) {
    // A sent message runs at once, but the notices it causes wait in the queue, hence a pump after
    // each half.
    minwin::SendMessageA(button->Handle(), minwin::WM_LBUTTONDOWN, 1, down);
    fixture_.Pump();
    minwin::SendMessageA(button->Handle(), minwin::WM_LBUTTONUP, 0, up);
    fixture_.Pump();
  }

  // Members are built in this order and destroyed in reverse: the fake host needs the fixture's
  // manager, and the panel goes before the module's art and the fixture.
  test::GameWindowFixture fixture_;
  test::InstalledFakeHost host_{fixture_.toolkit().manager()};
  test::ArtLibrary art_;
  HMODULE module_ = nullptr;
  std::unique_ptr<PanelQorStrobeButton> panel_;
};

TEST_F(ButtonTest, APressBeforeTheFirstPaintDoesNothing) {
  QorStrobeButton* button = Add(0, true, false);
  EXPECT_TRUE(button->HasStyleFlag(kButtonNotPainted));
  minwin::SendMessageA(button->Handle(), minwin::WM_LBUTTONDOWN, 1, PointQorStrobeButton(3, 3));
  EXPECT_EQ(button->IsPressed(), 0);
  EXPECT_EQ(minwin::GetCapture(), 0u);
  // This pump does two jobs: it would deliver a button-down notice if the refused press had posted
  // one, and it paints the button so that the same press succeeds next.
  fixture_.Pump();
  EXPECT_TRUE(panel_->downs.empty());
  EXPECT_FALSE(button->HasStyleFlag(kButtonNotPainted));
  minwin::SendMessageA(button->Handle(), minwin::WM_LBUTTONDOWN, 1, PointQorStrobeButton(3, 3));
  EXPECT_EQ(button->IsPressed(), 1);
  // The press takes the mouse capture, so a release outside the button still reaches it.
  EXPECT_EQ(minwin::GetCapture(), button->Handle());
  minwin::SendMessageA(button->Handle(), minwin::WM_LBUTTONUP, 0, PointQorStrobeButton(3, 3));
  EXPECT_EQ(minwin::GetCapture(), 0u);
}

TEST_F(ButtonTest, APressPostsButtonDownAndCarriesTheClickSoundRequest) {
  QorStrobeButton* button = Add();
  button->SetClickSound(600);
  EXPECT_EQ(button->ClickSound().resource_id(), 600);
  EXPECT_EQ(button->ClickSound().module_index(), test::kTestArtSlot);
  // Just the low three bits are compared; the other flags may hold anything.
  EXPECT_EQ(button->ClickSound().flags() & 7u, 1u);
  Click(button, PointQorStrobeButton(4, 5), PointQorStrobeButton(4, 5));
  ASSERT_EQ(panel_->downs.size(), 1u);
  // With WM_LBUTTONDOWN as 0x201 and id 41 the value is 0x02010029. The command checked next
  // carries the bare id.
  EXPECT_EQ(panel_->downs[0], (WPARAM{minwin::WM_LBUTTONDOWN} << 16) | kQorStrobeButtonButtonId);
  EXPECT_EQ(panel_->commands, (std::vector<WPARAM>{kQorStrobeButtonButtonId}));
}

// A threshold of 5 does not mean the fifth tick: six ticks, 300 ms, pass in silence, and commands
// come at 350 and 400 ms.
TEST_F(ButtonTest, ARepeatOfFiftyFirstRepeatsOnTheSeventhTickAndEndsThroughItsOwnCommand) {
  QorStrobeButton* button = Add(50);
  EXPECT_EQ(button->RepeatThreshold(), 5);
  minwin::InputState& input = fixture_.toolkit().manager().input;
  // The key state is set by hand beside the sent press, since a tick consults it to learn whether
  // the mouse button is still held.
  input.key_down[minwin::VK_LBUTTON] = 1;
  minwin::SendMessageA(button->Handle(), minwin::WM_LBUTTONDOWN, 1, PointQorStrobeButton(3, 3));
  ASSERT_NE(button->RepeatTimer(), nullptr);
  std::vector<size_t> commands;
  for (int tick = 1; tick <= 8; ++tick) {
    host_.clock.AdvanceMilliseconds(50);
    fixture_.Pump();
    // The running total after each tick is stored, so the list shows which tick sent a command and
    // not just how many came.
    commands.push_back(panel_->commands.size());
  }
  EXPECT_EQ(commands, (std::vector<size_t>{0, 0, 0, 0, 0, 0, 1, 2}));
  // The button goes up outside: the next tick sends the button its own command, which ends the press.
  input.key_down[minwin::VK_LBUTTON] = 0;
  host_.clock.AdvanceMilliseconds(50);
  fixture_.Pump();
  // Still two: the command that ends the press goes to the button itself and the panel hears
  // nothing. No WM_LBUTTONUP was sent, yet timer, flag, capture and count are all cleared.
  EXPECT_EQ(panel_->commands.size(), 2u);
  EXPECT_EQ(button->RepeatTimer(), nullptr);
  EXPECT_FALSE(button->HasStyleFlag(kButtonDown));
  EXPECT_EQ(minwin::GetCapture(), 0u);
  EXPECT_EQ(button->RepeatCount(), 0);
}

TEST_F(ButtonTest, AToggleFlipsOnlyOnAReleaseInside) {
  QorStrobeButton* button = Add();
  button->SetStyleFlags(kButtonToggle);
  Click(button, PointQorStrobeButton(3, 3), PointQorStrobeButton(3, 3));
  EXPECT_TRUE(button->HasStyleFlag(kButtonLatched));
  // x = 40 lies outside the 20 pixel face, so this release neither flips the latch nor sends a
  // command.
  Click(button, PointQorStrobeButton(3, 3), PointQorStrobeButton(40, 3));
  EXPECT_TRUE(button->HasStyleFlag(kButtonLatched));
  EXPECT_EQ(panel_->commands.size(), 1u);
  Click(button, PointQorStrobeButton(3, 3), PointQorStrobeButton(3, 3));
  EXPECT_FALSE(button->HasStyleFlag(kButtonLatched));
}

// The right edge is inclusive: on a button 20 wide, whose pixels run from 0 to 19, x = 20 still
// counts and x = 21 does not. Likewise y = 11 misses on a height of 10. The total stays at 1 after
// the first click.
TEST_F(ButtonTest, AReleaseAtTheClientWidthHitsAndOnePixelFurtherMisses) {
  QorStrobeButton* button = Add();
  Click(button, PointQorStrobeButton(1, 1), PointQorStrobeButton(20, 1));
  EXPECT_EQ(panel_->commands.size(), 1u);
  Click(button, PointQorStrobeButton(1, 1), PointQorStrobeButton(21, 1));
  EXPECT_EQ(panel_->commands.size(), 1u);
  Click(button, PointQorStrobeButton(1, 1), PointQorStrobeButton(1, 11));
  EXPECT_EQ(panel_->commands.size(), 1u);
}

TEST_F(ButtonTest, AShapedButtonIgnoresTransparentPixelsAndAGreyedOneStillSends) {
  // Passing false for rectangular makes the button shaped, so the pixel under the mouse decides.
  // Pixel (0, 0) is the key and (5, 5) is opaque.
  QorStrobeButton* shaped = Add(0, false);
  EXPECT_TRUE(shaped->HasStyleFlag(kButtonShaped));
  Click(shaped, PointQorStrobeButton(0, 0), PointQorStrobeButton(0, 0));
  EXPECT_TRUE(panel_->downs.empty());
  Click(shaped, PointQorStrobeButton(5, 5), PointQorStrobeButton(5, 5));
  EXPECT_EQ(panel_->commands.size(), 1u);
  // Greying and disabling differ: the greyed button still raises the total to 2, while the
  // disabled one leaves it there.
  shaped->SetStyleFlags(kButtonGreyed);
  Click(shaped, PointQorStrobeButton(5, 5), PointQorStrobeButton(5, 5));
  EXPECT_EQ(panel_->commands.size(), 2u);
  shaped->ClearStyleFlags(kButtonGreyed);
  shaped->Disable();
  Click(shaped, PointQorStrobeButton(5, 5), PointQorStrobeButton(5, 5));
  EXPECT_EQ(panel_->commands.size(), 2u);
}

TEST_F(ButtonTest, KeyboardActivationPressesAndDeactivationReleases) {
  QorStrobeButton* button = Add();
  button->Activate();
  EXPECT_EQ(button->IsPressed(), 1);
  EXPECT_TRUE(button->HasStyleFlag(kButtonDown));
  fixture_.Pump();
  // The command is there while the button is still down, whereas a mouse click sends it on
  // release.
  EXPECT_EQ(panel_->commands, (std::vector<WPARAM>{kQorStrobeButtonButtonId}));
  button->Deactivate();
  EXPECT_EQ(button->IsPressed(), 0);
  EXPECT_FALSE(button->HasStyleFlag(kButtonDown));
}

TEST_F(ButtonTest, FacesAndCaptionsAreKeptByKind) {
  QorStrobeButton* button = Add();
  EXPECT_EQ(button->StateImageId(kFaceNormal), 200);
  EXPECT_EQ(button->StateImageId(kFacePressed), 201);
  // kFaceDisabledToo names the same face as kFaceDisabled, as reading the picture back shows.
  button->SetStateImage(kFaceDisabledToo, 300);
  EXPECT_EQ(button->StateImageId(kFaceDisabled), 300);
  EXPECT_NE(button->StateBitmap(kFaceDisabled), nullptr);
  button->SetStateImage(kFaceLatched, 999);  // a failed load keeps the id
  EXPECT_EQ(button->StateImageId(kFaceLatched), 999);
  // A kind outside the known faces answers 0 instead of reading past them.
  EXPECT_EQ(button->StateImageId(7), 0);
  button->SetCaptionColour(3, 0x123);
  EXPECT_EQ(button->CaptionColour(kFaceNormal), 0x2000000u);
  EXPECT_EQ(button->CaptionColour(kFaceLatched), 0x2008000u);
  EXPECT_EQ(button->CaptionColour(kFaceDisabled), 0x2404040u);
  button->SetCaption("Go");
  EXPECT_STREQ(button->Caption(), "Go");
  const RECT caption = button->CaptionRect();
  EXPECT_GE(caption.left, 0);
  EXPECT_LE(caption.right, 20);
  // The caption is centred with integer division: one 13 wide would start at (20 - 13) / 2 = 3.
  EXPECT_EQ(caption.left, (20 - (caption.right - caption.left)) / 2);
}

TEST_F(ButtonTest, AddStrobeButtonSizesTheButtonByItsFaceAndFilesItUnderItsCommand) {
  // No size is passed; the 20 x 10 checked below comes from face 200. The latched caption shares
  // the pressed colour, and the background offset equals the button's x of 50.
  ASSERT_TRUE(panel_->AddStrobeButton(50, 60, 200, 201, 77, 0, 0, 0, 0x2000001, 0x2000002, 0, true));
  auto* button = static_cast<QorStrobeButton*>(panel_->FindControl(77));
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->Width(), 20);
  EXPECT_EQ(button->Height(), 10);
  EXPECT_EQ(button->Background(), panel_->ChildBackground());
  EXPECT_EQ(button->CaptionColour(kFacePressed), 0x2000002u);
  EXPECT_EQ(button->CaptionColour(kFaceLatched), 0x2000002u);
  EXPECT_EQ(button->BackgroundX(), 50);
  ASSERT_TRUE(panel_->AddCornerButton(200, 201, 78, 0));
  // The corner button keeps 3 pixels from the panel's right edge, which puts it at x = 277.
  EXPECT_EQ(panel_->FindControl(78)->X(), 300 - 20 - 3);
}

TEST_F(ButtonTest, AFrameButtonSkipsFramesThatDoNotLoad) {
  auto* button = new QorFrameButton(module_, 40, 10, 20, 10, panel_.get(), 42, 1, 0, 5, panel_->ChildBackground(), 0,
                                    true);
  ASSERT_TRUE(panel_->Children().Insert(button));
  // Pictures 3 and 4 do not exist, so 1, 2 and 5 remain, with greys 11, 12 and 15. The fourth look
  // below shows the wrap back to the first.
  ASSERT_EQ(button->FrameCount(), 3u);
  std::vector<int> shown;
  for (int i = 0; i < 4; ++i) {
    shown.push_back(button->StateBitmap(kFaceNormal)->PixelAt(0, 0));
    button->NextFrame();
  }
  EXPECT_EQ(shown, (std::vector<int>{11, 12, 15, 11}));
  button->SetStyleFlags(kButtonGreyed);
  button->NextFrame();
  // Four steps from 11 left the button on 12. A greyed button does not advance, so it stays there
  // and does not move to 15.
  EXPECT_EQ(button->StateBitmap(kFaceNormal)->PixelAt(0, 0), 12);
}

TEST_F(ButtonTest, ALeverPressedFiveTimesShowsOneZeroOneTwoOne) {
  auto* lever = new QorCycleButton(module_, 60, 10, 20, 10, panel_.get(), 43, 300, 301, 302, 303, 304,
                                   panel_->ChildBackground(), 0);
  ASSERT_TRUE(lever->Create(false));
  ASSERT_TRUE(panel_->Children().Insert(lever));
  lever->Show(5);
  // The lever needs its first paint like the other buttons, or the first click would be ignored.
  fixture_.Pump();
  EXPECT_EQ(lever->position, 2);
  EXPECT_EQ(lever->direction, 1);
  std::vector<int32_t> positions;
  for (int press = 0; press < 5; ++press) {
    Click(lever, PointQorStrobeButton(5, 5), PointQorStrobeButton(5, 5));
    positions.push_back(lever->position);
  }
  // The lever starts at 2 and swings between the ends: down to 1 and 0, back up to 1 and 2, then
  // down to 1. It does not jump from one end to the other.
  EXPECT_EQ(positions, (std::vector<int32_t>{1, 0, 1, 2, 1}));
  EXPECT_EQ(panel_->commands.size(), 5u);
  // The two lookups are numbered differently: resting image 3 is the same picture as image 4.
  EXPECT_EQ(lever->RestingImage(3), lever->Image(4));
}

}  // namespace
}  // namespace qor::ui
