// The advisor's animations: delta frames on working bitmaps, the step kinds frame by frame, the animators'
// queues and idle loops, and the stage's polled clock, drawing order, hit tests and draw modes, over a
// synthetic sprite library in slot 9 and a clock stepped by hand.
#include "ui/player/sprite_stage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "install/bmp_file_builder.h"
#include "install/delta_frame_bytes.h"
#include "install/pe_image_builder.h"
#include "minwin/module_cache.h"
#include "support/grey_bitmap.h"
#include "support/picture_file.h"
#include "support/temp_dir.h"
#include "support/test_folders.h"
#include "support/test_platform.h"
#include "ui/player/animation_step.h"
#include "ui/player/delta_frame.h"
#include "ui/toolkit/dib_bitmap.h"

namespace qor::player {
namespace {

using install::DeltaFrameBytes;

// A grey resource bitmap, rows from the top.
std::vector<uint8_t> GreyDib(int32_t width, int32_t height, std::vector<uint8_t> pixels) {
  // A bitmap resource holds a packed DIB: info header, palette and pixels with no file header in
  // front. That is why this uses PackedDib, while the 24-bit case below goes through BmpFile and
  // LoadFileImage.
  install::BmpSpec spec;
  spec.width = width;
  spec.height = height;
  spec.palette = install::GreyPalette();
  spec.pixels = std::move(pixels);
  return install::PackedDib(spec);
}

// Reads through PixelAt rather than the stored bytes, so y counts from the top whichever way the
// rows are stored, and padding at the end of a stride stays out of the comparison.
std::vector<uint8_t> Row(const ui::DibBitmap& bitmap, int32_t y) {
  std::vector<uint8_t> out;
  for (int32_t x = 0; x < bitmap.Width(); ++x) out.push_back(bitmap.PixelAt(x, y));
  return out;
}

// ---- delta frames ----

TEST(DeltaFrameTest, RowsAddTheirRunsModulo256AndEachRowStartsAtItsOwnOffset) {
  // A row is a list of groups: a skip count, a run count, then one byte to add per pixel of the
  // run. Adding 255 is subtracting 1 modulo 256, so row 0 goes from 20, 30, 40 to 19, 29, 39, and
  // row 1 adds 7 to its third pixel, 70 to 77.
  DeltaFrame up;
  // Row 0: skip 1, run of 3 ending exactly at the width; row 1: skip 2, run of 1, skip 1.
  ASSERT_TRUE(up.Load(DeltaFrameBytes(4, {{1, 3, 255, 255, 255}, {2, 1, 7, 1}})));
  EXPECT_EQ(up.Width(), 4);
  EXPECT_EQ(up.Height(), 2);
  DeltaFrame back;
  // Row 1 here is a lone skip over the full width, so the 77 left by the first frame must survive
  // this one.
  ASSERT_TRUE(back.Load(DeltaFrameBytes(4, {{1, 3, 1, 1, 1}, {4}})));
  auto bitmap = test::GreyBitmap(4, 2, {10, 20, 30, 40, 50, 60, 70, 80});
  ASSERT_EQ(up.ApplyTo(bitmap.get()), 1);
  EXPECT_EQ(Row(*bitmap, 0), (std::vector<uint8_t>{10, 19, 29, 39}));
  EXPECT_EQ(Row(*bitmap, 1), (std::vector<uint8_t>{50, 60, 77, 80}));
  ASSERT_EQ(back.ApplyTo(bitmap.get()), 1);
  EXPECT_EQ(Row(*bitmap, 0), (std::vector<uint8_t>{10, 20, 30, 40})) << "adding 255 then 1 restores the pixel";
  EXPECT_EQ(Row(*bitmap, 1), (std::vector<uint8_t>{50, 60, 77, 80}));
}

// The installation's frames come from two pictures: applied to the first, they give the second, also where
// a stretch of equal or of changed pixels is longer than a group's byte can count.
TEST(DeltaFrameTest, TheRowsOfTwoPicturesTurnTheFirstIntoTheSecond) {
  // A count is one byte and reaches 255 at most. Row 0 has 300 equal pixels and row 2 has 299
  // before its change, so a single skip byte cannot cover either.
  constexpr int32_t kWidth = 300;
  std::vector<uint8_t> from(3 * kWidth);
  for (size_t i = 0; i < from.size(); ++i) from[i] = static_cast<uint8_t>(i * 7);
  std::vector<uint8_t> to = from;
  for (int32_t x = 0; x < kWidth; ++x) to[kWidth + x] = static_cast<uint8_t>(from[kWidth + x] + 1 + x);  // all of row 1
  // A decrease also travels as an addition: pixel 899 starts as 899 * 7 mod 256 = 149, and adding
  // 253 gives 402, which wraps to 146, three less.
  to[3 * kWidth - 1] = static_cast<uint8_t>(from[3 * kWidth - 1] - 3);                                     // row 2's last
  DeltaFrame frame;
  ASSERT_TRUE(frame.Load(DeltaFrameBytes(kWidth, install::DeltaRows(kWidth, from, to))));
  auto bitmap = test::GreyBitmap(kWidth, 3, from);
  ASSERT_EQ(frame.ApplyTo(bitmap.get()), 1);
  for (int32_t y = 0; y < 3; ++y) {
    EXPECT_EQ(Row(*bitmap, y), std::vector<uint8_t>(to.begin() + y * kWidth, to.begin() + (y + 1) * kWidth)) << y;
  }
}

// ApplyTo returns 1 when it changed the bitmap and 0 when it refused it. Each refused case differs
// from the 2 x 2 grey frame in one respect: width, height, pixel format, or having no pixels at
// all.
TEST(DeltaFrameTest, ABitmapOfAnotherSizeOrFormatIsLeftAloneAndAMatchingOneLosesItsFinePixels) {
  DeltaFrame frame;
  ASSERT_TRUE(frame.Load(DeltaFrameBytes(2, {{0, 2, 1, 1}, {0, 2, 1, 1}})));
  struct Case {
    const char* name;
    std::unique_ptr<ui::DibBitmap> bitmap;
  };
  install::BmpSpec colour;
  colour.width = colour.height = 2;
  colour.bit_count = 24;
  // 2 x 2 pixels of three bytes each. The size matches the frame, so the bit depth alone must
  // cause the refusal.
  colour.pixels = std::vector<uint8_t>(12, 5);
  auto rgb = std::make_unique<ui::DibBitmap>();
  const std::vector<uint8_t> rgb_file = install::BmpFile(colour);
  ASSERT_TRUE(rgb->LoadFileImage(rgb_file.data(), rgb_file.size()));
  std::vector<Case> cases;
  cases.push_back({"wider", test::GreyBitmap(3, 2, std::vector<uint8_t>(6, 5))});
  cases.push_back({"shorter", test::GreyBitmap(2, 1, std::vector<uint8_t>(2, 5))});
  cases.push_back({"24-bit", std::move(rgb)});
  cases.push_back({"empty", std::make_unique<ui::DibBitmap>()});
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An unloaded bitmap has no pixels to copy; the pair of null pointers makes an empty vector.
    // For the others the snapshot covers the first stored row, which a wrongly accepted frame
    // would change, since both of its rows add 1 from column 0.
    std::vector<uint8_t> before(c.bitmap->IsLoaded() ? c.bitmap->Pixels() : nullptr,
                                c.bitmap->IsLoaded() ? c.bitmap->Pixels() + c.bitmap->RowStride() : nullptr);
    EXPECT_EQ(frame.ApplyTo(c.bitmap.get()), 0);
    if (c.bitmap->IsLoaded()) {
      EXPECT_EQ(std::vector<uint8_t>(c.bitmap->Pixels(), c.bitmap->Pixels() + c.bitmap->RowStride()), before);
    }
  }
  EXPECT_EQ(frame.ApplyTo(nullptr), 0);
  auto fine = test::GreyBitmap(2, 2, {1, 2, 3, 4});
  // The 16 fine values are 4 x 4, twice the bitmap's size each way. They describe the picture
  // before the frame, so they must go once the ordinary pixels change, or the two would disagree.
  ASSERT_TRUE(fine->SetHighResPixels(2, std::vector<uint8_t>(16, 1), 0));
  ASSERT_EQ(frame.ApplyTo(fine.get()), 1);
  EXPECT_TRUE(fine->HighResPixels().empty());
  EXPECT_EQ(Row(*fine, 1), (std::vector<uint8_t>{4, 5}));
}

TEST(DeltaFrameTest, AFrameWhoseSizesOrOffsetsLeaveTheResourceIsRefusedAndRunsStopAtTheRowsEnd) {
  // Dropping the last byte makes the data one byte shorter than the header says, while the row
  // offsets themselves stay valid.
  std::vector<uint8_t> short_data = DeltaFrameBytes(2, {{0, 2, 1, 1}});
  short_data.pop_back();
  std::vector<uint8_t> bad_offset = DeltaFrameBytes(2, {{0, 2, 1, 1}, {2}});
  // The row table starts at byte 17 with four bytes per row, so byte 21 is the low byte of row 1's
  // offset. The rows hold 4 + 1 = 5 data bytes, which makes 4 the last valid offset and 5 the
  // first bad one.
  bad_offset[17 + 4] = 5;  // row 1 points at the data's end
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  // The third case is a complete 17-byte header that declares 9 rows. Their table would need 36
  // more bytes, so Load has to check the table's extent before reading an offset from it.
  for (const Case& c : {Case{"header cut", {4, 0, 1, 0}}, Case{"data past the end", short_data},
                        Case{"row table past the end", {2, 0, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
                        Case{"offset not below the data size", bad_offset}}) {
    SCOPED_TRACE(c.name);
    DeltaFrame frame;
    EXPECT_FALSE(frame.Load(c.bytes));
    // A failed Load leaves the frame empty, with width 0, so applying it afterwards does nothing
    // even to a small, valid bitmap.
    EXPECT_EQ(frame.Width(), 0);
    auto empty_fit = test::GreyBitmap(1, 1, {3});
    EXPECT_EQ(frame.ApplyTo(empty_fit.get()), 0);
  }
  // A run of 4 on a row of 3 is cut at the row's end; a row whose data ends early stops there.
  DeltaFrame frame;
  // Both rows load, because these errors lie inside the groups and not in the sizes or offsets.
  // Row 0 skips 1 and has room for two of its four additions; row 1 announces 9 but supplies a
  // single byte, so one pixel becomes 2.
  ASSERT_TRUE(frame.Load(DeltaFrameBytes(3, {{1, 4, 1, 1, 1, 1}, {0, 9, 2}})));
  auto bitmap = test::GreyBitmap(3, 2, {0, 0, 0, 0, 0, 0});
  ASSERT_EQ(frame.ApplyTo(bitmap.get()), 1);
  EXPECT_EQ(Row(*bitmap, 0), (std::vector<uint8_t>{0, 1, 1}));
  EXPECT_EQ(Row(*bitmap, 1), (std::vector<uint8_t>{2, 0, 0}));
  // Rows of 4 fill their stride: a run past the bottom row's end would reach the row stored after it.
  DeltaFrame wide;
  // With the usual bottom-up storage, row 1 lies first in memory and row 0 directly after it.
  // Without the stop at the row's end, the fifth addition would turn the first 9 of row 0 into 10.
  ASSERT_TRUE(wide.Load(DeltaFrameBytes(4, {{4}, {0, 5, 1, 1, 1, 1, 1}})));
  auto packed = test::GreyBitmap(4, 2, {9, 9, 9, 9, 0, 0, 0, 0});
  // Guards the premise of this case: with padding between the rows, an overrun would land in the
  // padding and go unnoticed.
  ASSERT_EQ(packed->RowStride(), 4);
  ASSERT_EQ(wide.ApplyTo(packed.get()), 1);
  EXPECT_EQ(Row(*packed, 0), (std::vector<uint8_t>{9, 9, 9, 9}));
  EXPECT_EQ(Row(*packed, 1), (std::vector<uint8_t>{1, 1, 1, 1}));
}

// ---- sprites ----

TEST(SpriteTest, DrawModesOneToFiveChangeTheTargetPixelByPixelAndModeFourIsHitButNotDrawn) {
  std::vector<uint8_t> table(512);
  // The table has two halves of 256 entries with different offsets, so a result tells which half
  // was read: 100 more means the first, 1 more the second. Entries wrap at 256.
  for (int i = 0; i < 256; ++i) table[i] = static_cast<uint8_t>(i + 100), table[256 + i] = static_cast<uint8_t>(i + 1);
  struct Case {
    int16_t mode;
    int32_t drawn;
    std::vector<uint8_t> want;
  };
  // The sprite covers columns 1 to 3 with source pixels 0, 5, 6. Mode 1 copies the source; mode 2
  // maps the target through the first half (30 to 130); mode 3 maps the source (5 to 105). Mode 5
  // does as mode 3 and also maps the target under transparent pixels through the second half (20
  // to 21). Mode 9 gives the same result as mode 1.
  for (const Case& c : {Case{1, 1, {10, 20, 5, 6}}, Case{2, 1, {10, 20, 130, 140}}, Case{3, 1, {10, 20, 105, 106}},
                        Case{4, 0, {10, 20, 30, 40}}, Case{5, 1, {10, 21, 105, 106}}, Case{9, 1, {10, 20, 5, 6}}}) {
    SCOPED_TRACE(c.mode);
    auto target = test::GreyBitmap(4, 1, {10, 20, 30, 40});
    auto source = test::GreyBitmap(3, 1, {0, 5, 6});  // index 0 is transparent
    Sprite sprite(source.get());
    sprite.SetPosition(1, 0);
    sprite.SetColourTable(table.data());
    sprite.SetDrawMode(c.mode);
    EXPECT_EQ(sprite.DrawOnto(target.get(), 0, 0), c.drawn);
    EXPECT_EQ(Row(*target, 0), c.want);
    // Hit tests use the sprite's position and the source pixel, not the draw mode: column 2 is
    // source column 1 with value 5, column 1 is source column 0 with the transparent 0.
    EXPECT_EQ(sprite.HitTest(2, 0), 1);
    EXPECT_EQ(sprite.HitTest(1, 0), 0) << "the transparent index is never hit";
  }
  auto target = test::GreyBitmap(4, 1, {10, 20, 30, 40});
  Sprite outside(test::GreyBitmap(1, 1, {5}).release());
  // The sprite holds a plain pointer and does not own its bitmap, so the released bitmap needs an
  // owner here.
  std::unique_ptr<ui::DibBitmap> owned(outside.Bitmap());
  // Column 4 is just past a target of width 4. The origin is subtracted from the position, so an
  // origin of 1 puts the sprite at column 3, the last one.
  outside.SetPosition(4, 0);
  EXPECT_EQ(outside.DrawOnto(target.get(), 0, 0), 0);
  EXPECT_EQ(outside.DrawOnto(target.get(), 1, 0), 1) << "the origin moves it back inside";
  EXPECT_EQ(Sprite().DrawOnto(target.get(), 0, 0), 0);
}

// ---- steps over a sprite library ----

constexpr uint16_t kBitmap = 100;       // 3 x 2; its first stored pixel, 0, is its transparent index
constexpr uint16_t kTalkBase = 200;     // 2 x 1 (30 transparent), frames 201 and 202
constexpr uint16_t kTimed = 500;        // kinds 0x05, 0x12: no effect, kBitmap
constexpr uint16_t kTalk = 501;         // kinds 0x04, 0x13: three frames, no sounds
constexpr uint16_t kShown = 502;        // kinds 0x11, 0x15: kBitmap
constexpr uint16_t kScene = 503;        // kind 0x14: second-stage script 600 (a 0x15)
constexpr uint16_t kDeadScene = 504;    // kind 0x14: script 601 (a 0x05), no 0x15 anywhere
constexpr uint16_t kStill = 505;        // kind 0x04 with F = 1
constexpr uint16_t kCutTalk = 506;      // kind 0x04 cut after its voice slot: F and the base read as 0
constexpr uint16_t kCutTimed = 507;     // kind 0x05 with its effect word only
constexpr uint16_t kCutScene = 508;     // kind 0x14 cut before its script word
// No resource is added under this id, so a step that names it must cope with a failed lookup.
constexpr uint16_t kMissing = 599;

// A resource reference packs the library slot into the high word and the resource id into the low
// word. The shift binds before the or, so id 100 gives 9 * 65536 + 100 = 589924.
uint32_t Ref(uint16_t id) { return 9u << 16 | id; }

// Builds a library file with the bitmaps, delta frames and step resources above, loads it through
// a private module cache and answers for it in slot 9. Tests queue steps on animators, then either
// tick those directly or move now_ and poll the stage; the callbacks record into log_, which tests
// compare as a whole.
class StepTest : public ::testing::Test {
 protected:
  StepTest() : cache_([this] { return dir_.path().string(); }) {
    // The cache is a process-wide setting, so the previous one is kept for the destructor to put
    // back.
    previous_cache_ = minwin::InstallModuleCache(&cache_);
    install::PeImageBuilder builder;
    const auto rc = install::PeName::Id(10);
    // Types 2 and 10 are the Windows resource types for bitmaps and raw data. The step resources
    // are raw data: plain 16-bit words whose meaning depends on the step kind.
    builder.Add(install::PeName::Id(2), install::PeName::Id(kBitmap), 0, GreyDib(3, 2, {0, 50, 60, 0, 70, 80}));
    builder.Add(install::PeName::Id(2), install::PeName::Id(kTalkBase), 0, GreyDib(2, 1, {30, 40}));
    // Talk frames are differences, not pictures: this one adds 5 to the first pixel, 30 to 35, and
    // the next one adds 7 to the second, 40 to 47. Both build on what the working bitmap already
    // holds.
    builder.Add(install::PeName::Id(DeltaFrame::kResourceType), install::PeName::Id(kTalkBase + 1), 0,
                DeltaFrameBytes(2, {{0, 1, 5, 1}}));
    builder.Add(install::PeName::Id(DeltaFrame::kResourceType), install::PeName::Id(kTalkBase + 2), 0,
                DeltaFrameBytes(2, {{1, 1, 7}}));
    builder.Add(rc, install::PeName::Id(kTimed), 0, install::U16Bytes({0, kBitmap}));
    // In order: effect, voice, voice slot, frame count, base bitmap. The count of 3 includes the
    // base, so two delta frames follow it at the next ids.
    builder.Add(rc, install::PeName::Id(kTalk), 0, install::U16Bytes({0, 0, 0, 3, kTalkBase}));
    builder.Add(rc, install::PeName::Id(kShown), 0, install::U16Bytes({kBitmap}));
    builder.Add(rc, install::PeName::Id(kScene), 0, install::U16Bytes({0, kBitmap, 600}));
    builder.Add(rc, install::PeName::Id(kDeadScene), 0, install::U16Bytes({0, kBitmap, 601}));
    builder.Add(rc, install::PeName::Id(kStill), 0, install::U16Bytes({0, 0, 0, 1, kTalkBase}));
    builder.Add(rc, install::PeName::Id(kCutTalk), 0, install::U16Bytes({0, 0, 0}));
    // Raw bytes instead of U16Bytes, to get an odd length: the effect word 0 and then half a word.
    builder.Add(rc, install::PeName::Id(kCutTimed), 0, {0, 0, 7});
    builder.Add(rc, install::PeName::Id(kCutScene), 0, install::U16Bytes({0, kBitmap}));
    builder.Add(rc, install::PeName::Id(600), 0, install::U16Bytes({0x15, kShown, 0, 0}));
    builder.Add(rc, install::PeName::Id(601), 0, install::U16Bytes({0x05, kTimed, 0, 0}));
    // The file has to be in the temporary folder before the load, since the installed cache looks
    // for it there.
    dir_.Write("sprites.dll", builder.Build());
    module_ = minwin::LoadLibraryA("sprites.dll");
    platform_.find_resource_module = [this](int32_t slot) { return slot == 9 ? module_ : nullptr; };
  }
  ~StepTest() override {
    // The stages go first, with their animators and steps, while the library they draw from is
    // still loaded. The old cache is restored in the body because cache_ itself is destroyed right
    // after it.
    stage_.reset();
    second_.reset();
    if (module_ != nullptr) minwin::FreeLibrary(module_);
    minwin::InstallModuleCache(previous_cache_);
  }

  StageCalls Calls() {
    StageCalls calls;
    // push_back returns nothing, so the comma expression supplies the 0 that this callback has to
    // return.
    calls.advisor_timer_step = [this](int32_t id) { return log_.push_back("timer " + std::to_string(id)), 0; };
    calls.set_advisor_values = [this](int32_t a, int32_t b) {
      log_.push_back("values " + std::to_string(a) + " " + std::to_string(b));
    };
    calls.play_second_script = [this](int32_t id, int32_t, int32_t) { log_.push_back("second " + std::to_string(id)); };
    // Time stands still unless a test writes now_. With a frame length of 10, the current frame is
    // now_ / 10.
    calls.clock = [this] { return now_; };
    return calls;
  }
  // Made on first use, so a test can reset stage_ for a fresh one or build its own first. The
  // model bitmap is made before it because the stage gets a plain pointer to it, and it is
  // replaced here just when no stage exists.
  SpriteStage& Stage() {
    if (stage_ == nullptr) {
      model_ = test::GreyBitmap(8, 4, std::vector<uint8_t>(32, 0));
      stage_ = std::make_unique<SpriteStage>(0, model_.get(), 0, 0, 8, 4, 10, Calls());
    }
    return *stage_;
  }
  // The stage takes the animator out of the unique_ptr when it accepts it, so the plain pointer is
  // taken beforehand. The id must still be free on that stage: a refused animator would stay with
  // this function and die with it, leaving the caller a dead reference.
  SpriteAnimator& AddAnimator(int32_t id, SpriteStage& stage, int32_t count = 1) {
    auto animator = std::make_unique<SpriteAnimator>(count);
    animator->SetId(id);
    SpriteAnimator* placed = animator.get();
    EXPECT_EQ(stage.AddAnimator(animator), id);
    return *placed;
  }
  // Ticks until the running step is done; the number of ticks it took.
  static int32_t TicksToFinish(SpriteAnimator& animator, int32_t limit = 100) {
    // Compares step pointers, so a queued step that starts in the same tick also counts as the end
    // of the old one. A step has to be running: on an idle animator nothing changes and the result
    // is -1, the same as when the limit is reached.
    const AnimationStep* running = animator.CurrentStep();
    for (int32_t tick = 1; tick <= limit; ++tick) {
      bool changed = false;
      animator.Tick(&changed);
      if (animator.CurrentStep() != running) return tick;
    }
    return -1;
  }

  // Members are destroyed in reverse order, so dir_ comes before the cache whose folder callback
  // reads it, and model_ before the stages.
  test::TempDir dir_;
  minwin::ModuleCache cache_;
  minwin::ModuleCache* previous_cache_ = nullptr;
  os::HMODULE module_ = nullptr;
  test::TestPlatform platform_;
  std::unique_ptr<ui::DibBitmap> model_;
  std::unique_ptr<SpriteStage> stage_;
  std::unique_ptr<SpriteStage> second_;
  std::vector<std::string> log_;
  uint32_t now_ = 0;
};

TEST_F(StepTest, OnlyTheSevenKindsHavePrototypes) {
  // Runs from below zero to past the last kind, so the gaps between 5 and 0x11 and the numbers
  // beyond 0x15 are checked to give no step.
  for (int32_t kind = -1; kind <= 34; ++kind) {
    const bool known = kind == 4 || kind == 5 || kind == 0x11 || kind == 0x12 || kind == 0x13 || kind == 0x14 ||
                       kind == 0x15;
    auto step = AnimationStep::CreateStep(kind);
    EXPECT_EQ(step != nullptr, known) << kind;
    if (step != nullptr) {
      EXPECT_EQ(step->StepKind(), kind);
    }
  }
  EXPECT_EQ(SpriteAnimator(0).SlotCount(), 1) << "count 0 still gives one slot";
}

TEST_F(StepTest, ATimedStepWithDelayDIsDoneOnItsDPlusFirstTickAndItsFirstTickReportsAChange) {
  ASSERT_NE(module_, nullptr);
  for (int32_t delay : {0, 1, 4}) {
    SCOPED_TRACE(delay);
    // The stage is shared by the three rounds, so each delay gets its own animator id: 10, 11 and
    // 14.
    SpriteAnimator& animator = AddAnimator(10 + delay, Stage());
    // The final 0 starts the step at once, so it is current and has made its sprite before any
    // tick.
    animator.QueueStep(AnimationStep05::kKind, Ref(kTimed), &Stage(), delay, 0, 0,
                       [this](int32_t id) { log_.push_back("done " + std::to_string(id)); });
    ASSERT_NE(animator.CurrentStep(), nullptr);
    Sprite* sprite = animator.SpriteAt(0);
    ASSERT_NE(sprite, nullptr) << "the step made its slot's sprite";
    ASSERT_NE(sprite->Bitmap(), nullptr);
    EXPECT_EQ(sprite->Bitmap()->PixelAt(1, 0), 50);
    bool changed = false;
    animator.Tick(&changed);
    EXPECT_TRUE(changed);
    changed = false;
    // With delay 0 the tick above already finished the step, and TicksToFinish needs one that is
    // running. With delay 4 it counts four more, five in all.
    const int32_t rest = delay == 0 ? 0 : TicksToFinish(animator);
    EXPECT_EQ(1 + rest, delay + 1);
    EXPECT_EQ(animator.CurrentStep(), nullptr);
    EXPECT_EQ(sprite->Bitmap(), nullptr) << "finishing clears the slots' bitmaps";
    EXPECT_EQ(log_, (std::vector<std::string>{"done " + std::to_string(10 + delay)}));
    log_.clear();
  }
}

TEST_F(StepTest, EachKindStartsAndFinishesWithItsOwnCalls) {
  SpriteAnimator& animator = AddAnimator(57005, Stage());
  // The resource is missing, yet the delay still runs in full: delay 2 takes 3 ticks. The list at
  // the end has no "p2", so this step finishes without running the callback passed to it.
  animator.QueueStep(AnimationStep12::kKind, Ref(kMissing), &Stage(), 2, 0, 0, [this](int32_t) { log_.push_back("p2"); });
  EXPECT_EQ(log_, (std::vector<std::string>{"timer 57005"})) << "even without its resource";
  EXPECT_EQ(TicksToFinish(animator), 3);
  // The two numbers after the stage reach set_advisor_values in that order, giving "values 1 77".
  // For this kind the first one is also the delay, hence 2 ticks.
  animator.QueueStep(AnimationStep11::kKind, Ref(kShown), &Stage(), 1, 77, 0);
  EXPECT_EQ(TicksToFinish(animator), 2);
  // The values are still reported without the resource, but its delay of 3 is not waited for.
  animator.QueueStep(AnimationStep11::kKind, Ref(kMissing), &Stage(), 3, 4, 0);
  EXPECT_EQ(TicksToFinish(animator), 1) << "a missing resource finishes it at once";
  animator.QueueStep(AnimationStep04::kKind, Ref(kStill), &Stage(), 0, 0, 0);
  ASSERT_NE(animator.SpriteAt(0)->Bitmap(), nullptr);
  EXPECT_EQ(TicksToFinish(animator), 1) << "one frame and no voice";
  EXPECT_EQ(animator.SpriteAt(0)->Bitmap(), nullptr) << "no sprite keeps a deleted step's bitmap";
  EXPECT_EQ(log_, (std::vector<std::string>{"timer 57005", "values 1 77", "values 3 4"}));
}

TEST_F(StepTest, TheTalkingStepAddsItsFramesOntoACopyOfTheBase) {
  SpriteAnimator& animator = AddAnimator(1, Stage());
  // The final 1 puts the step in the queue instead of starting it, so the next tick does the
  // start.
  animator.QueueStep(AnimationStep04::kKind, Ref(kTalk), &Stage(), 0, 0, 1);
  EXPECT_EQ(animator.CurrentStep(), nullptr) << "queued without a tick";
  bool started = false;
  // The starting tick shows the base unchanged, 30 and 40. Each later tick adds one delta frame,
  // so a count of 3 takes this tick and two more.
  animator.Tick(&started);
  EXPECT_TRUE(started) << "a start that gives slot 0 a sprite is a change";
  ui::DibBitmap* working = animator.SpriteAt(0)->Bitmap();
  ASSERT_NE(working, nullptr);
  EXPECT_EQ(Row(*working, 0), (std::vector<uint8_t>{30, 40}));
  bool changed = false;
  EXPECT_EQ(animator.Tick(&changed), 0);
  EXPECT_TRUE(changed);
  EXPECT_EQ(Row(*working, 0), (std::vector<uint8_t>{35, 40}));
  // The slot's bitmap goes away with the finished step, so working must not be read after this
  // tick, and the result of the second delta is not compared.
  animator.Tick(&changed);
  EXPECT_EQ(animator.CurrentStep(), nullptr) << "done with its last frame";
}

TEST_F(StepTest, QueuingEndsAWaitingStepAtItsNextTickAndStartsTheQueuedOneInThatTick) {
  struct Case {
    int32_t kind;
    uint16_t resource;
    int32_t ticks;  // after the queuing
  };
  // Kind 0x13 takes 2 ticks, as many as kTalk has delta frames, whereas 0x04 with the same
  // resource stops after one. The queued step does not cut a 0x13 short.
  for (const Case& c : {Case{0x04, kTalk, 1}, Case{0x05, kTimed, 1}, Case{0x11, kShown, 1}, Case{0x12, kTimed, 1},
                        Case{0x15, kShown, 1}, Case{0x13, kTalk, 2}}) {
    SCOPED_TRACE(c.kind);
    SpriteAnimator& animator = AddAnimator(100 + c.kind, Stage());
    // A delay of 15 is far longer than the ticks expected below, so the early end must come from
    // the queuing.
    animator.QueueStep(c.kind, Ref(c.resource), &Stage(), 15, 0, 0);
    ASSERT_EQ(animator.CurrentStep()->StepKind(), c.kind);
    animator.QueueStep(AnimationStep05::kKind, Ref(kTimed), &Stage(), 9, 0, 0);
    // A kind without a prototype adds nothing to the queue, which is why no step is left in it
    // once the 0x05 has started.
    animator.QueueStep(7, Ref(kTimed), &Stage(), 9, 0, 0);  // no prototype: only cuts the wait
    EXPECT_EQ(TicksToFinish(animator), c.ticks);
    ASSERT_NE(animator.CurrentStep(), nullptr);
    EXPECT_EQ(animator.CurrentStep()->StepKind(), AnimationStep05::kKind);
    EXPECT_EQ(animator.QueuedSteps(), 0u);
  }
}

TEST_F(StepTest, ASceneEndsOnlyAfterASecondStageEndStepThatFinishedAfterItStarted) {
  second_ = std::make_unique<SpriteStage>(0, nullptr, 0, 0, 4, 4, 10, Calls());
  // The end step runs on the second stage and the scene waits on the first, so both have to look
  // at the same flag.
  second_->ShareSecondStageFlag(Stage());
  SpriteAnimator& advisor = AddAnimator(57005, Stage());
  SpriteAnimator& figure = AddAnimator(48879, *second_);
  // Leaves the flag at 1 before the scene exists. A scene that merely looked at the flag would end
  // on its first tick, so starting one has to discard this earlier end.
  figure.QueueStep(AnimationStep15::kKind, Ref(kShown), second_.get(), 0, 0, 0);
  EXPECT_EQ(TicksToFinish(figure), 2);
  ASSERT_EQ(Stage().SecondStageDone(), 1);
  advisor.QueueStep(AnimationStep14::kKind, Ref(kScene), &Stage(), 0, 0, 0);
  EXPECT_EQ(log_, (std::vector<std::string>{"second 600", "second 11575"}));
  advisor.QueueStep(AnimationStep05::kKind, Ref(kTimed), &Stage(), 0, 0, 0);
  // Other waiting steps give way to a queued one, but a scene keeps going: five ticks pass and it
  // is still current.
  EXPECT_EQ(TicksToFinish(advisor, 5), -1) << "the earlier end step and the queued step do not end it";
  figure.QueueStep(AnimationStep15::kKind, Ref(kShown), second_.get(), 0, 0, 0);
  EXPECT_EQ(TicksToFinish(figure), 2);
  // The scene notices the flag on its own next tick, and the queued step starts within that same
  // tick.
  EXPECT_EQ(TicksToFinish(advisor), 1);
  EXPECT_EQ(advisor.CurrentStep()->StepKind(), AnimationStep05::kKind);
}

TEST_F(StepTest, AStoppedSceneOrOneThatCannotEndFinishesAtItsNextTick) {
  SpriteAnimator& advisor = AddAnimator(57005, Stage());
  advisor.QueueStep(AnimationStep14::kKind, Ref(kScene), &Stage(), 0, 0, 0);
  advisor.QueueStep(AnimationStep05::kKind, Ref(kTimed), &Stage(), 0, 0, 0);
  ASSERT_EQ(TicksToFinish(advisor, 3), -1);
  // Unlike queuing, a stop does end a scene. The step is not removed on the spot but finishes on
  // the next tick, and with the queue emptied nothing follows it.
  Stage().StopAnimator(57005);
  EXPECT_EQ(advisor.QueuedSteps(), 0u) << "the stop deletes the queued steps";
  EXPECT_EQ(TicksToFinish(advisor), 1);
  EXPECT_EQ(advisor.CurrentStep(), nullptr);
  // One script has no end step and the other resource is missing, so no 0x15 could ever set the
  // flag. Finishing at once keeps the animator from waiting for good.
  for (uint16_t resource : {kDeadScene, kMissing}) {
    SCOPED_TRACE(resource);
    advisor.QueueStep(AnimationStep14::kKind, Ref(resource), &Stage(), 0, 0, 0);
    EXPECT_EQ(TicksToFinish(advisor), 1);
  }
}

TEST_F(StepTest, AStepResourceIsReadToItsEndAndTheWordsPastItCountAsZero) {
  SpriteAnimator& animator = AddAnimator(7, Stage(), 2);
  // Two slots, one bitmap word: the second slot's id reads as 0 and shows an empty bitmap.
  animator.QueueStep(AnimationStep15::kKind, Ref(kShown), &Stage(), 0, 0, 0);
  // Slot 1 does get a bitmap object, but an unloaded one, because id 0 names no bitmap. Its sprite
  // can be used without a null check on the bitmap.
  ASSERT_NE(animator.SpriteAt(1), nullptr);
  ASSERT_NE(animator.SpriteAt(1)->Bitmap(), nullptr);
  EXPECT_FALSE(animator.SpriteAt(1)->Bitmap()->IsLoaded());
  EXPECT_TRUE(animator.SpriteAt(0)->Bitmap()->IsLoaded());
  EXPECT_EQ(TicksToFinish(animator), 2);
  animator.QueueStep(AnimationStep04::kKind, Ref(kCutTalk), &Stage(), 0, 0, 0);
  ASSERT_NE(animator.CurrentStep(), nullptr);
  // The frame count is the fourth word and this resource has three, so it reads as 0 and the step
  // has nothing to wait for.
  EXPECT_EQ(static_cast<const DeltaFrameStep*>(animator.CurrentStep())->FrameCount(), 0);
  EXPECT_EQ(TicksToFinish(animator), 1) << "no frames and no voice";
  // A resource of an odd length: its last byte is no word.
  animator.QueueStep(AnimationStep05::kKind, Ref(kCutTimed), &Stage(), 0, 0, 0);
  // The lone byte 7 must not be read as a bitmap id. The id counts as 0, which leaves the bitmap
  // unloaded.
  EXPECT_FALSE(animator.SpriteAt(0)->Bitmap()->IsLoaded());
  EXPECT_EQ(TicksToFinish(animator), 1);
  // The steps above share the log, so it is emptied to compare the scene's calls alone.
  log_.clear();
  animator.QueueStep(AnimationStep14::kKind, Ref(kCutScene), &Stage(), 0, 0, 0);
  EXPECT_EQ(log_, (std::vector<std::string>{"second 0", "second 11575"})) << "the missing script word is 0";
  EXPECT_EQ(TicksToFinish(animator), 1) << "neither script can end the scene";
}

TEST(StepResourceTest, EachKindLaysOutItsWordsAndFramesStopAtTheLastResourceId) {
  // Each word's value is its position counted from one, so the expected numbers below read
  // directly as the place in the resource a field comes from.
  const std::vector<uint8_t> bytes = install::U16Bytes({1, 2, 3, 4, 5, 6, 7});
  struct Case {
    int32_t kind;
    uint16_t effect, voice, voice_slot;
    int32_t frames;
    uint16_t script, first_word;
    std::vector<uint16_t> bitmaps;
  };
  // The script is the third word whatever the slot count: with two slots, word 3 of a 0x14 is both
  // the script and the second bitmap. A field that a kind does not have stays 0.
  for (const Case& c : {Case{0x04, 1, 2, 3, 4, 0, 0, {5, 6}}, Case{0x13, 1, 2, 3, 4, 0, 0, {5, 6}},
                        Case{0x05, 1, 0, 0, 0, 0, 0, {2, 3}}, Case{0x12, 1, 0, 0, 0, 0, 0, {2, 3}},
                        Case{0x11, 0, 0, 0, 0, 0, 0, {1, 2}}, Case{0x15, 0, 0, 0, 0, 0, 0, {1, 2}},
                        Case{0x14, 0, 0, 0, 0, 3, 1, {2, 3}}}) {
    SCOPED_TRACE(c.kind);
    const StepResource words = ReadStepResource(c.kind, bytes, 2);
    EXPECT_EQ(words.effect, c.effect);
    EXPECT_EQ(words.voice, c.voice);
    EXPECT_EQ(words.voice_slot, c.voice_slot);
    EXPECT_EQ(words.frame_count, c.frames);
    EXPECT_EQ(words.script, c.script);
    EXPECT_EQ(words.first_word, c.first_word);
    EXPECT_EQ(words.bitmaps, c.bitmaps);
  }
  EXPECT_EQ(ReadStepResource(0x04, bytes, 5).bitmaps, (std::vector<uint16_t>{5, 6, 7, 0, 0})) << "past the end: 0";
  // Frames use the ids after the base. From 0xFFFC there are three left, so the 9 asked for
  // becomes the base plus 3, or 4. Without the limit the 16-bit id would wrap round to 0.
  EXPECT_EQ(ReadStepResource(0x04, install::U16Bytes({0, 0, 0, 9, 0xFFFC}), 1).frame_count, 4)
      << "ids 0xFFFD to 0xFFFF";
  // The highest base sets the limit for all slots: 0xFFFE leaves one more id, so 2 frames,
  // although 0xFFF0 alone would have room for all 9.
  EXPECT_EQ(ReadStepResource(0x04, install::U16Bytes({0, 0, 0, 9, 0xFFF0, 0xFFFE}), 2).frame_count, 2);
}

// ---- the stage ----

TEST_F(StepTest, TheIdleLoopGivesTheAdvisorOneChanceToSpeakEverySixteenFrames) {
  SpriteAnimator& advisor = AddAnimator(57005, Stage());
  // A delay of 15 lasts 16 ticks and each start makes one timer call, so 48 frames give 48 / 16 =
  // 3 calls.
  advisor.SetIdleLoop(AnimationStep12::kKind, Ref(kTimed), &Stage(), 15, {});
  Stage().Release();
  int32_t advanced = 0;
  for (int32_t frame = 1; frame <= 48; ++frame) {
    now_ = static_cast<uint32_t>(frame) * 10;
    advanced += Stage().Poll();
  }
  EXPECT_EQ(advanced, 48);
  EXPECT_EQ(log_, (std::vector<std::string>(3, "timer 57005"))) << "frames 1, 17 and 33";
  // now_ goes from 480 to 485, which is still frame 48 at 10 per frame, so there is nothing to
  // advance.
  now_ += 5;
  EXPECT_EQ(Stage().Poll(), 0) << "the same frame";
}

TEST_F(StepTest, TheFirstPollAfterReleaseCatchesUpFromFrameMinusTwo) {
  // The catch-up runs 5 ticks, from frame -2 to frame 3. Delay 4 needs exactly those 5, delay 5
  // needs a sixth; the pair pins the number from both sides.
  for (int32_t delay : {4, 5}) {
    SCOPED_TRACE(delay);
    // Each round needs a new stage, since a new one is held until Release. The clock goes back to
    // 0 before it is built.
    stage_.reset();
    log_.clear();
    now_ = 0;
    SpriteAnimator& animator = AddAnimator(3, Stage());
    // A step started by a program caller without a stage: its start does not restart the clock.
    animator.QueueStep(AnimationStep05::kKind, Ref(kTimed), nullptr, delay, 0, 0,
                       [this](int32_t) { log_.push_back("done"); });
    now_ = 30;
    EXPECT_EQ(Stage().Poll(), 0) << "held";
    Stage().Release();
    // Poll reports that the stage advanced, not by how much: five ticks still give 1.
    EXPECT_EQ(Stage().Poll(), 1);
    EXPECT_EQ(log_.size(), delay == 4 ? 1u : 0u) << "frame 3 + 2 ticks";
    EXPECT_EQ(Stage().LastFrame(), 3);
  }
}

TEST_F(StepTest, APausedStageResumesAtTheCurrentFrameWithoutTheMissedOnes) {
  SpriteAnimator& animator = AddAnimator(3, Stage());
  Stage().Release();
  now_ = 10;
  // Starting a step with its stage takes the current frame, 1, as the last one done. The poll at
  // 30 is frame 3 and runs two ticks, so 1000 becomes 998.
  animator.QueueStep(AnimationStep05::kKind, Ref(kTimed), &Stage(), 1000, 0, 0);
  const auto* step = static_cast<const TimedStep*>(animator.CurrentStep());
  now_ = 30;
  ASSERT_EQ(Stage().Poll(), 1);
  EXPECT_EQ(step->Delay(), 998);
  Stage().Pause();
  // A gap of 1000 frames. Ticking through them on resume would run the step out, so the first poll
  // after Resume must do none.
  now_ += 10000;
  EXPECT_EQ(Stage().Poll(), 0);
  Stage().Resume();
  EXPECT_EQ(Stage().Poll(), 0);
  // The clock moves from frame 1003 to 1004, one tick: 998 to 997.
  now_ += 10;
  EXPECT_EQ(Stage().Poll(), 1);
  EXPECT_EQ(step->Delay(), 997);
  now_ -= 100;
  EXPECT_EQ(Stage().Poll(), 0) << "a clock that went back is only taken as the last frame";
  EXPECT_EQ(step->Delay(), 997);
}

TEST_F(StepTest, SpritesDrawByLayerThenInsertionOrderAndASharedIdLosesItsFirstSprite) {
  auto top = std::make_unique<Sprite>();
  // Layer 1 is added first but must end up last, behind the three sprites of the default layer, so
  // the order of insertion alone cannot pass.
  top->SetLayer(1);
  Sprite* top_ptr = top.get();
  // A sprite without an id of its own gets the next one from a counter that starts at 1.
  EXPECT_EQ(Stage().AddSprite(std::move(top)), 1);
  auto a = std::make_unique<Sprite>();
  a->SetId(7);
  Sprite* a_ptr = a.get();
  auto b = std::make_unique<Sprite>();
  b->SetId(7);
  Sprite* b_ptr = b.get();
  EXPECT_EQ(Stage().AddSprite(std::move(a)), 7);
  EXPECT_EQ(Stage().AddSprite(std::move(b)), 7);
  EXPECT_EQ(Stage().AddSprite(std::make_unique<Sprite>()), 8) << "a preset id raises the counter";
  ASSERT_EQ(Stage().Sprites().size(), 4u);
  EXPECT_EQ(Stage().Sprites()[0].get(), a_ptr);
  EXPECT_EQ(Stage().Sprites()[1].get(), b_ptr);
  EXPECT_EQ(Stage().Sprites()[3].get(), top_ptr);
  // Ids need not be unique among sprites. Each call removes one match, the first in drawing order,
  // so a goes, then b, and the third call finds none.
  EXPECT_EQ(Stage().RemoveSprite(7), 1);
  EXPECT_EQ(Stage().Sprites()[0].get(), b_ptr);
  EXPECT_EQ(Stage().RemoveSprite(7), 1);
  EXPECT_EQ(Stage().RemoveSprite(7), 0);
}

TEST_F(StepTest, AHitAnswersTheFirstAnimatorByIdNotTheTopmostSprite) {
  model_ = test::GreyBitmap(8, 4, std::vector<uint8_t>(32, 0));
  // Placed at (100, 50) instead of the origin, so the hit points below must be converted from
  // outside coordinates to the stage's own.
  stage_ = std::make_unique<SpriteStage>(0, model_.get(), 100, 50, 8, 4, 10, Calls());
  SpriteAnimator& high = AddAnimator(9, *stage_);
  SpriteAnimator& low = AddAnimator(5, *stage_);
  high.QueueStep(AnimationStep05::kKind, Ref(kTimed), stage_.get(), 50, 0, 0);
  low.QueueStep(AnimationStep05::kKind, Ref(kTimed), stage_.get(), 50, 0, 0);
  // Both sprites cover the same place and the higher id is now on top and was added first, yet the
  // answer below is still 5.
  high.SpriteAt(0)->SetLayer(3);
  EXPECT_EQ(stage_->HitTest(101, 50), 5);
  EXPECT_EQ(stage_->HitTest(100, 50), 0) << "the transparent corner";
  // Outside point (100, 50) now means stage column 1, where kBitmap holds 50.
  stage_->Scroll(1, 0);
  EXPECT_EQ(stage_->HitTest(100, 50), 5) << "the scroll offset moves the point";
  auto duplicate = std::make_unique<SpriteAnimator>(1);
  duplicate->SetId(5);
  // Animator ids must be unique on a stage, unlike sprite ids; 0 reports the refusal.
  EXPECT_EQ(stage_->AddAnimator(duplicate), 0);
  EXPECT_NE(duplicate, nullptr) << "the caller keeps a refused animator";
  // Removal goes by the object, not the id: the duplicate also has id 5 but is not on the stage,
  // so the real one stays.
  EXPECT_EQ(stage_->RemoveAnimator(duplicate.get()), nullptr);
  EXPECT_NE(stage_->RemoveAnimator(&low), nullptr);
  // The scroll of 1 still applies, so this is stage column 2 with value 60, and with id 5 gone the
  // other animator answers.
  EXPECT_EQ(stage_->HitTest(101, 50), 9);
}

TEST_F(StepTest, AStageFrameShowsItsSpritesOverIndexZero) {
  SpriteAnimator& advisor = AddAnimator(57005, Stage());
  SpriteAnimator& figure = AddAnimator(48879, Stage());
  advisor.QueueStep(AnimationStep05::kKind, Ref(kTimed), &Stage(), 5, 0, 0);
  figure.QueueStep(AnimationStep04::kKind, Ref(kTalk), &Stage(), 0, 0, 0);
  // Moves the figure clear of the 3 x 2 picture at the origin, so both show in full. After one
  // tick its pixels are 35 and 40 at columns 5 and 6 of row 2.
  figure.SpriteAt(0)->SetPosition(5, 2);
  Stage().Release();
  now_ = 10;
  ASSERT_EQ(Stage().Poll(), 1) << "one tick: the figure shows its first frame";
  const ui::DibBitmap* front = Stage().Front();
  // The height of a DIB may be negative for top-down storage, so the picture takes its absolute
  // value.
  test::GreyPicture picture{front->Width(), front->AbsHeight(), {}};
  for (int32_t y = 0; y < picture.height; ++y) {
    const std::vector<uint8_t> row = Row(*front, y);
    picture.pixels.insert(picture.pixels.end(), row.begin(), row.end());
  }
  EXPECT_TRUE(test::MatchesPicture(picture, test::SourceFolder("ui/map/pictures") + "/advisor_stage_frame.png",
                                   test::BuildFolder("picture_differences")));
  // Filling the target with 9 makes untouched pixels recognisable. Painted at (1, 1), the stage's
  // column 1 lands at (2, 1) and shows 50, while its transparent corner leaves the 9.
  auto target = test::GreyBitmap(10, 6, std::vector<uint8_t>(60, 9));
  Stage().Paint(target.get(), 1, 1);
  EXPECT_EQ(target->PixelAt(0, 0), 9);
  EXPECT_EQ(target->PixelAt(1, 1), 9) << "index 0 is the stage's transparent colour";
  EXPECT_EQ(target->PixelAt(2, 1), 50);
}

TEST_F(StepTest, APresentedStageShowsItsStartedStepsPictureBeforeItsFirstFrameWithoutTickingIt) {
  SpriteAnimator& advisor = AddAnimator(57005, Stage());
  Stage().Release();
  // Started at once with the stage: its start resets the clock, so a poll in the same frame finds none to do.
  advisor.QueueStep(AnimationStep05::kKind, Ref(kTimed), &Stage(), 5, 0, 0);
  const auto* step = static_cast<const TimedStep*>(advisor.CurrentStep());
  ASSERT_NE(step, nullptr);
  EXPECT_EQ(Stage().Poll(), 0);
  // Asks for the front buffer on every call, because presenting or polling can put the other
  // buffer in front.
  auto shown = [this] {
    int32_t opaque = 0;
    for (int32_t y = 0; y < Stage().Front()->AbsHeight(); ++y) {
      for (uint8_t pixel : Row(*Stage().Front(), y)) opaque += pixel != 0 ? 1 : 0;
    }
    return opaque;
  };
  EXPECT_EQ(shown(), 0) << "nothing shows before the first frame";
  Stage().Present();
  EXPECT_GT(shown(), 0) << "the figure from the first paint";
  EXPECT_EQ(step->Delay(), 5) << "presenting ticks nothing";
  EXPECT_EQ(Stage().LastFrame(), 0);
  // Moves to frame 1, one frame after the step's start, so a single tick takes the delay from 5 to
  // 4; the earlier Present used none of it.
  now_ = 10;
  EXPECT_EQ(Stage().Poll(), 1) << "the frames come as before";
  EXPECT_EQ(step->Delay(), 4);
  EXPECT_GT(shown(), 0);
  // Each picture starts from a cleared buffer, its first row too: what the figure left in the other
  // buffer is gone once it is.
  Stage().Present();
  while (!Stage().Sprites().empty()) Stage().RemoveSprite(Stage().Sprites().front()->GetId());
  // With no sprites left, any pixel still set would come from an earlier picture in a buffer that
  // was not cleared.
  Stage().Present();
  EXPECT_EQ(shown(), 0);
}

}  // namespace
}  // namespace qor::player
