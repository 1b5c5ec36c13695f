// The picture slider through the real window layer, driven by pointer input as the host queues it: a
// press on the track moves the knob silently, a drag with the left button alone reports each move and the
// release, other buttons or modifiers and points past the knob's travel leave it be, the knob's place for
// a value, the values that would divide by zero, and a slider as a picture.
#include "ui/toolkit/qor_slider.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "minwin/input_state.h"
#include "minwin/win32_messages.h"
#include "minwin/window.h"
#include "minwin/window_paint.h"
#include "support/fake_host.h"
#include "support/game_window_fixture.h"
#include "ui/toolkit/qor_game_window.h"

namespace qor::ui {
namespace {

using test::kChildVisible;
// Each WM_COMMAND the slider sends carries this id in wParam, so Value() below builds its expected
// messages with it.
constexpr int32_t kSliderId = 141;
constexpr uint16_t kBackdrop = 100;
constexpr uint16_t kTrack = 10052;
constexpr uint16_t kTallTrack = 10053;
constexpr uint16_t kKnob = 10054;
// The slider's corner in its owner, which sits at the screen's corner.
constexpr int32_t kLeft = 20;
// MoveTo and Button add this corner to turn slider coordinates into screen ones, which holds only
// while the owner's origin is 0, 0.
constexpr int32_t kTop = 40;

// A 200 x 100 backdrop whose grey rises from left to right.
std::vector<uint8_t> RampQorSlider() {
  // 200 * 100 bytes, one per pixel. Because the grey depends on the column, a background taken
  // from the wrong place shows up in the picture comparison.
  std::vector<uint8_t> pixels(20000);
  // The column's half runs from 0 to 99, so the greys run from 20 to 119 and change every second
  // pixel.
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(20 + (i % 200) / 2);
  return pixels;
}

// A track of one grey with a transparent (index 0) band along its top and bottom rows.
std::vector<uint8_t> Track(int32_t width, int32_t height) {
  std::vector<uint8_t> pixels(static_cast<size_t>(width * height), 180);
  for (int32_t x = 0; x < width; ++x) {
    pixels[static_cast<size_t>(x)] = 0;
    // The last row starts at (height - 1) * width; for the 150 x 20 track that is pixel 2850.
    pixels[static_cast<size_t>((height - 1) * width + x)] = 0;
  }
  return install::GreyDib(width, height, pixels);
}

// A 10 x 16 knob, transparent at its corners.
std::vector<uint8_t> Knob() {
  std::vector<uint8_t> pixels(160, 240);
  // With 10 pixels to a row, 0 and 9 end the top row, and 150 and 159 end the sixteenth.
  for (const size_t corner : {size_t{0}, size_t{9}, size_t{150}, size_t{159}}) pixels[corner] = 0;
  return install::GreyDib(10, 16, pixels);
}

// One WM_COMMAND as it arrived. The defaulted comparison lets whole vectors of these be checked at
// once, so order and count matter as well as values.
struct Command {
  WPARAM id;
  LPARAM value;
  bool operator==(const Command&) const = default;
};

class Owner : public QorGameWindow {
 public:
  explicit Owner(QorWindow* parent)
      : QorGameWindow(nullptr, 0, 0, 200, 100, parent, 1, test::kTestArtSlot, kBackdrop, 5, kChildVisible, 0, 0, 0) {}
  // WM_COMMAND stops here and is answered with 0; every other message still goes to the base
  // window.
  LRESULT WindowProc(uint32_t message, WPARAM wParam, LPARAM lParam) override {
    if (message == minwin::WM_COMMAND) {
      commands.push_back({wParam, lParam});
      return 0;
    }
    return QorGameWindow::WindowProc(message, wParam, lParam);
  }
  std::vector<Command> commands;
};

class SliderTest : public ::testing::Test {
 protected:
  // The library is opened in kTestArtSlot before the owner is built, because the owner names its
  // backdrop by that slot and kBackdrop.
  SliderTest() {
    art_.Bitmap(kBackdrop, install::GreyDib(200, 100, RampQorSlider()))
        .Bitmap(kTrack, Track(150, 20))
        .Bitmap(kTallTrack, Track(20, 80))
        .Bitmap(kKnob, Knob());
    module_ = fixture_.OpenArt(art_, "slider.dll", test::kTestArtSlot);
    EXPECT_NE(module_, nullptr);
    owner_ = std::make_unique<Owner>(&fixture_.app());
    EXPECT_TRUE(owner_->Create(false));
    fixture_.Pump();
  }
  // Some tests end with the left button still down, so held input is let go and pumped while the
  // slider and its owner still have their windows. The slider's window then goes before its
  // owner's.
  ~SliderTest() override {
    Input().key_down[minwin::VK_CONTROL] = 0;
    minwin::ReleaseHeldInput();
    fixture_.Pump();
    if (slider_ != nullptr) slider_->DestroyHandle();
    slider_.reset();
    owner_->DestroyHandle();
  }
  // This is the manager's live state, not a copy: a key written here stays down until it is
  // written back.
  minwin::InputState& Input() { return fixture_.toolkit().manager().input; }

  QorSlider& Make(int32_t value, int32_t maximum = 100, uint16_t track = kTrack,
                  int32_t orientation = kSliderHorizontal) {
    // make_unique builds the new slider before the assignment frees the old one, so the old window
    // is destroyed first. Otherwise two windows with the same id would exist for a moment. A
    // reference from an earlier call dangles after this.
    if (slider_ != nullptr) slider_->DestroyHandle();
    slider_ = std::make_unique<QorSlider>(module_, kLeft, kTop, owner_.get(), kSliderId, orientation,
                                          owner_->CurrentBackground(), track, kKnob, value, maximum);
    EXPECT_TRUE(slider_->Create(false));
    fixture_.Pump();
    // Whatever arrived while the slider was being set up is dropped, so a test sees only the
    // messages its own input causes.
    owner_->commands.clear();
    return *slider_;
  }
  // The pointer at a point of the slider, as the host pump queues it.
  void MoveTo(int32_t x, int32_t y = 10) {
    minwin::PostPointerMove(kLeft + x, kTop + y);
    fixture_.Pump();
  }
  // Button 1 is the left one and 2 the right. The default y of 10 is halfway down the 20 pixel
  // track.
  void Button(int32_t button, bool down, int32_t x, int32_t y = 10) {
    minwin::PostPointerButton(button, down, 0, kLeft + x, kTop + y);
    fixture_.Pump();
  }
  // The exchange empties the owner's list as it reads it, so each call returns only what came
  // since the last one.
  std::vector<Command> Reported() { return std::exchange(owner_->commands, {}); }
  static Command Value(LPARAM value) { return {kSliderId, value}; }

  // The order of these members matters: host_ is initialised from fixture_, and destruction in
  // reverse frees the slider before the owner it was given and the fixture last.
  test::GameWindowFixture fixture_;
  test::InstalledFakeHost host_{fixture_.toolkit().manager()};
  test::ArtLibrary art_;
  HMODULE module_ = nullptr;
  std::unique_ptr<Owner> owner_;
  std::unique_ptr<QorSlider> slider_;
};

TEST_F(SliderTest, APressOnTheTrackMovesTheKnobAndSendsNothing) {
  QorSlider& slider = Make(0);
  Button(1, true, 60);
  EXPECT_EQ(slider.KnobCentreX(), 60);
  // The value comes from the knob's centre over the track's width: 60 * 100 / 150 = 40.
  EXPECT_EQ(slider.Value(), 40);
  EXPECT_TRUE(Reported().empty());
  Button(1, false, 60);
  EXPECT_EQ(Reported(), std::vector<Command>{Value(40)}) << "the release sends the final value";
}

TEST_F(SliderTest, EachMoveWithTheLeftButtonAloneSendsOneMessageAndTheReleaseTheLastValue) {
  QorSlider& slider = Make(0);
  Button(1, true, 30);
  MoveTo(60);
  MoveTo(90);
  Button(1, false, 90);
  EXPECT_EQ(slider.KnobCentreX(), 90);
  // The press at 30 is missing from the list. The moves give 60 * 100 / 150 = 40 and 90 * 100 /
  // 150 = 60, and the release repeats 60 although nothing moved since.
  EXPECT_EQ(Reported(), (std::vector<Command>{Value(40), Value(60), Value(60)}));
  MoveTo(120);
  EXPECT_EQ(slider.KnobCentreX(), 90) << "no button, no capture";
  EXPECT_TRUE(Reported().empty());
}

TEST_F(SliderTest, AnotherButtonOrAModifierHeldLeavesTheKnobWhereItIs) {
  QorSlider& slider = Make(0);
  Button(1, true, 30);
  // Control is set in the input state directly, without a key message, and must be cleared again
  // before the next step so that only the right button is at work there.
  Input().key_down[minwin::VK_CONTROL] = 1;
  MoveTo(60);
  EXPECT_EQ(slider.KnobCentreX(), 30) << "Control held";
  Input().key_down[minwin::VK_CONTROL] = 0;
  Button(2, true, 70);
  MoveTo(80);
  EXPECT_EQ(slider.KnobCentreX(), 30) << "the right button held as well";
  EXPECT_TRUE(Reported().empty());
  Button(2, false, 80);
  // The refused moves did not end the drag: once the right button is up, the next move carries the
  // knob on without a new press.
  MoveTo(100);
  EXPECT_EQ(slider.KnobCentreX(), 100) << "the left button alone again";
}

TEST_F(SliderTest, APointerBeyondEitherEndOfTheTravelLeavesTheKnob) {
  QorSlider& slider = Make(0);
  Button(1, true, 75);
  // Half of the 10 pixel knob is 5, so 5 and 145 are the ends of the travel on a 150 pixel track,
  // and both are already refused. The knob stays at 75 and is not pulled to the nearer end.
  for (const int32_t x : {5, 2, 145, 148}) {
    SCOPED_TRACE(x);
    MoveTo(x);
    EXPECT_EQ(slider.KnobCentreX(), 75);
  }
  MoveTo(6);
  EXPECT_EQ(slider.KnobCentreX(), 6) << "just inside the travel";
}

TEST_F(SliderTest, TheKnobStandsWhereItsValueSaysAndThePaintReadsTheValueBack) {
  struct Case {
    const char* name;
    int32_t value, maximum;
    uint16_t track;
    int32_t orientation;
    // The centre is measured along the track: x for a horizontal slider, y for a vertical one.
    int32_t centre, read_back;
  };
  // The centre is value * length / maximum, rounded down: 33 * 150 / 100 = 49, and reading back 49
  // * 100 / 150 = 32 loses one more. Vertically 25 * 80 / 100 = 20 is taken from the bottom, 80 -
  // 20 = 60. Values 0 and 100 put the centre on the very edge, farther out than a pointer can drag
  // it.
  const Case cases[] = {
      {"value 0 on the left edge", 0, 100, kTrack, kSliderHorizontal, 0, 0},
      {"the maximum on the right edge", 100, 100, kTrack, kSliderHorizontal, 150, 100},
      {"33 of 150 pixels reads back 32", 33, 100, kTrack, kSliderHorizontal, 49, 32},
      {"a zero maximum: at the origin, value 0", 50, 0, kTrack, kSliderHorizontal, 0, 0},
      {"vertical: counted from the bottom", 25, 100, kTallTrack, kSliderVertical, 60, 25},
      {"vertical, zero maximum: at the bottom", 25, 0, kTallTrack, kSliderVertical, 80, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QorSlider& slider = Make(c.value, c.maximum, c.track, c.orientation);
    EXPECT_EQ(c.orientation == kSliderHorizontal ? slider.KnobCentreX() : slider.KnobCentreY(), c.centre);
    EXPECT_EQ(slider.Value(), c.read_back);
  }
}

TEST_F(SliderTest, ASliderWithoutATrackHasNoSizeAndReadsZero) {
  // Track 0 gives the slider no bitmap to take its size from, so the 50 passed here cannot be kept
  // as a knob position.
  QorSlider& slider = Make(50, 100, 0);
  EXPECT_EQ(slider.Width(), 0);
  EXPECT_EQ(slider.Composition(), nullptr);
  const HDC dc = minwin::GetDC(owner_->Handle());
  // Draw is called directly so that the drawing code runs for certain, even for a window with no
  // area to paint.
  slider.Draw(dc);
  minwin::ReleaseDC(owner_->Handle(), dc);
  EXPECT_EQ(slider.Value(), 0) << "its width of 0 divides nothing";
}

TEST_F(SliderTest, ASliderLooksAsCommitted) {
  // 40 * 150 / 100 puts the knob's centre at 60. The rectangle below is exactly the slider's box,
  // with the backdrop showing through its transparent pixels.
  Make(40);
  EXPECT_TRUE(test::MatchesPicture(fixture_.ScreenPicture(RECT{kLeft, kTop, kLeft + 150, kTop + 20}),
                                   test::GameWindowFixture::PictureFolder() + "/slider_at_40.png",
                                   test::GameWindowFixture::OutputFolder()));
}

}  // namespace
}  // namespace qor::ui
