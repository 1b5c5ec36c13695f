// The repaint walk over a toolkit window tree and the 4x screen capture every review harness writes.
#include "smoke/review/screen_capture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "minwin/device_context.h"
#include "minwin/palette.h"
#include "minwin/screen_surface.h"
#include "minwin/win32_messages.h"
#include "minwin/window_paint.h"
#include "support/toolkit_fixture.h"
#include "ui/toolkit/qor_window.h"

namespace qor::smoke {
namespace {

using ui::QorWindow;

// Writes its id into the shared list each time it paints.
class PaintRecorder : public QorWindow {
 public:
  // A null parent makes a visible top-level window, any other parent a visible child. No handle
  // exists until Create is called.
  PaintRecorder(int32_t id, QorWindow* parent, std::vector<int32_t>& painted)
      : QorWindow(nullptr, "paint_recorder", parent != nullptr ? minwin::WS_CHILD | minwin::WS_VISIBLE : minwin::WS_VISIBLE, 0, 0,
                  40, 30, parent, nullptr, 0, nullptr, nullptr, 0, 0),
        painted_(painted) {
    SetId(id);
  }
  minwin::LRESULT WindowProc(uint32_t message, minwin::WPARAM wParam, minwin::LPARAM lParam) override {
    if (message == minwin::WM_PAINT) {
      // The id goes into the list before anything else, so the list's order is the order in which
      // WM_PAINT arrived.
      painted_.push_back(Id());
      minwin::PAINTSTRUCT paint{};
      // BeginPaint clears the window's update region. A WM_PAINT answered without it would leave
      // the window still due for painting.
      minwin::BeginPaint(Handle(), &paint);
      minwin::EndPaint(Handle(), &paint);
      return 0;
    }
    return QorWindow::WindowProc(message, wParam, lParam);
  }

 private:
  // Shared by a whole tree, so one list shows the order across windows. It must outlive every
  // recorder, which is why the tests declare it before the root.
  std::vector<int32_t>& painted_;
};

PaintRecorder* AddChild(QorWindow& parent, int32_t id, std::vector<int32_t>& painted) {
  // The child joins its parent's collection before its handle is created. The pointer is returned
  // so that a caller can hang grandchildren on it.
  auto* child = new PaintRecorder(id, &parent, painted);
  EXPECT_TRUE(parent.Children().Insert(child));
  EXPECT_TRUE(child->Create(false));
  return child;
}

TEST(RepaintWindowTree, AWindowPaintsBeforeItsChildrenAndSiblingsGoByAscendingId) {
  test::ToolkitFixture fixture;
  std::vector<int32_t> painted;
  PaintRecorder root(100, nullptr, painted);
  ASSERT_TRUE(root.Create(false));
  AddChild(root, 5, painted);
  PaintRecorder* two = AddChild(root, 2, painted);
  AddChild(root, 7, painted);
  AddChild(*two, 9, painted);
  AddChild(*two, 1, painted);
  RepaintWindowTree(root);  // whatever creation left to paint is painted now
  painted.clear();

  RepaintWindowTree(root);
  // The children went in as 5, 2, 7 and the grandchildren as 9, 1, so insertion order cannot pass.
  // Window 2 finishes its own subtree (1, 9) before 5 is painted, which makes the walk depth
  // first.
  EXPECT_EQ(painted, (std::vector<int32_t>{100, 2, 1, 9, 5, 7}));
  root.Children().Clear();
  root.DestroyHandle();
}

TEST(RepaintWindowTree, AWindowWithoutChildrenPaintsOnlyItself) {
  test::ToolkitFixture fixture;
  std::vector<int32_t> painted;
  PaintRecorder lone(3, nullptr, painted);
  ASSERT_TRUE(lone.Create(false));
  // Drops anything painted during creation, so the list holds the walk's own paint alone.
  painted.clear();
  RepaintWindowTree(lone);
  EXPECT_EQ(painted, (std::vector<int32_t>{3}));
  lone.DestroyHandle();
}

// A 24-bit bottom-up BMP as the capture writes it.
struct BmpFile {
  std::vector<uint8_t> bytes;
  // Little-endian read; the caller must make sure that four bytes exist at the offset. The top
  // byte is widened to unsigned first, because shifting a promoted int by 24 could run into its
  // sign bit.
  uint32_t U32(size_t at) const {
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
  }
  int32_t Width() const { return static_cast<int32_t>(U32(18)); }
  int32_t Height() const { return static_cast<int32_t>(U32(22)); }
  // Takes y from the top although rows are stored from the bottom, and returns 0xRRGGBB from bytes
  // stored blue first. In a 2560 by 1920 capture, x 0 and y 1919 lands at byte 54, the first pixel
  // stored. It relies on rows and stride, which ReadBmp fills in.
  uint32_t Pixel(int32_t x, int32_t y) const {
    const size_t at = 54 + static_cast<size_t>(rows - 1 - y) * stride + static_cast<size_t>(x) * 3;
    return static_cast<uint32_t>(bytes[at + 2]) << 16 | bytes[at + 1] << 8 | bytes[at];
  }
  // The header's height and the rows' pitch, read once: a whole capture is five million pixels.
  int32_t rows = 0;
  size_t stride = 0;
};

BmpFile ReadBmp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  BmpFile file;
  // file_size throws for a missing file, so existence is asked first and a missing file comes back
  // as no bytes.
  file.bytes.resize(std::filesystem::exists(path) ? std::filesystem::file_size(path) : 0);
  in.read(reinterpret_cast<char*>(file.bytes.data()), static_cast<std::streamsize>(file.bytes.size()));
  // 54 bytes are the two BMP headers together. Anything shorter keeps rows and stride at zero.
  if (file.bytes.size() >= 54) {
    file.rows = file.Height();
    // BMP rows are padded to a multiple of four bytes: a width of 2 needs 6 bytes and takes 8,
    // while 2560 needs 7,680 and gets no padding.
    file.stride = (static_cast<size_t>(file.Width()) * 3 + 3) / 4 * 4;
  }
  return file;
}

// A screen whose palette has a distinct colour for nearly every index and whose pixels run through them.
class CaptureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const minwin::HDC dc = minwin::CreateCompatibleDC(0);
    // LOGPALETTE already contains one entry, so 255 more make room for 256.
    std::vector<uint8_t> storage(sizeof(minwin::LOGPALETTE) + 255 * sizeof(minwin::PALETTEENTRY));
    auto* logical = reinterpret_cast<minwin::LOGPALETTE*>(storage.data());
    logical->palVersion = 0x300;
    logical->palNumEntries = 256;
    for (int i = 0; i < 256; ++i) {
      // Red rises, green falls and blue steps by 7 modulo 256: entry 40 is 40, 215, 24.
      logical->palPalEntry[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i * 7),
                                 0};
    }
    palette_ = minwin::CreatePalette(logical);
    ui::RealizeGamePalette(dc, palette_);
    minwin::DeleteDC(dc);
    // Expected colours are read back after the palette is realized, so the tests compare with what
    // the screen uses for an index, not with the logical entries above.
    minwin::mwgdi::GetSystemPalette(colors_, nullptr);
    Draw();
  }
  void TearDown() override {
    const minwin::HDC dc = minwin::CreateCompatibleDC(0);
    // The palette is released from use before the object itself is deleted below.
    ui::ReleaseGamePalette(dc);
    minwin::DeleteDC(dc);
    minwin::DeleteObject(palette_);
  }
  // Wraps at 256, so x 40 on row 0 gives 24. Neighbours differ by 7 across and 3 down, so a
  // capture shifted by one pixel does not match.
  static uint8_t LogicalIndex(int32_t x, int32_t y) { return static_cast<uint8_t>(x * 7 + y * 3); }
  static void Draw() {
    const minwin::mwgdi::Surface screen = minwin::mwgdi::GetScreenSurface();
    for (int32_t y = 0; y < screen.height; ++y) {
      for (int32_t x = 0; x < screen.width; ++x) screen.pixels[y * screen.pitch + x] = LogicalIndex(x, y);
    }
  }
  std::filesystem::path File(const std::string& name) const { return fixture_.folder() + "/" + name; }

  test::ToolkitFixture fixture_;
  minwin::HPALETTE palette_ = 0;
  uint32_t colors_[256] = {};
};

TEST_F(CaptureTest, AScaleOneScreenIsWrittenAsFourTimesEnlargedBlocksOfItsPaletteColours) {
  ASSERT_EQ(minwin::mwgdi::GetScreenScale(), 1);
  WriteScreenCapture(File("shot.bmp"));
  const BmpFile bmp = ReadBmp(File("shot.bmp"));
  ASSERT_EQ(bmp.bytes.size(), 14'745'654u) << "54 header bytes and 1920 rows of 7,680";
  EXPECT_EQ(bmp.bytes[0], 'B');
  EXPECT_EQ(bmp.bytes[1], 'M');
  EXPECT_EQ(bmp.U32(10), 54u) << "no palette before the pixels";
  EXPECT_EQ(bmp.Width(), 2560);
  EXPECT_EQ(bmp.Height(), 1920) << "positive: bottom-up";
  EXPECT_EQ(bmp.bytes[28] | bmp.bytes[29] << 8, 24);
  EXPECT_EQ(bmp.U32(30), 0u) << "uncompressed";
  int mismatches = 0;
  // A row is compared whole against the one expected and only a row that differs pixel by pixel: five
  // million calls under the sanitizers took most of the case.
  std::vector<uint8_t> expected(3 * 2560);
  // Guards the memcmp below: only with this exact layout does a whole expected row fit at the
  // computed offset.
  const bool laid_out = bmp.rows == 1920 && bmp.stride == expected.size();
  for (int32_t y = 0; y < 1920; ++y) {
    // Four rows a screen row, four pixels a screen pixel, blue first.
    if (y % 4 == 0) {
      uint8_t* out = expected.data();
      for (int32_t x = 0; x < 640; ++x) {
        const uint32_t colour = colors_[LogicalIndex(x, y / 4)];
        // Twelve bytes are four copies of one pixel: 0x112233 becomes 33 22 11, four times over.
        for (int32_t i = 0; i < 12; ++i) *out++ = static_cast<uint8_t>(colour >> (8 * (i % 3)));
      }
    }
    const size_t row = 54 + static_cast<size_t>(bmp.rows - 1 - y) * bmp.stride;
    if (laid_out && std::memcmp(bmp.bytes.data() + row, expected.data(), expected.size()) == 0) continue;
    for (int32_t x = 0; x < 2560; ++x) {
      // Every mismatch is counted but only the first four are reported, so a wholly wrong capture
      // does not flood the log.
      if (bmp.Pixel(x, y) != (colors_[LogicalIndex(x / 4, y / 4)] & 0xFFFFFFu) && ++mismatches < 5) {
        ADD_FAILURE() << "pixel " << x << "," << y;
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
  EXPECT_EQ(minwin::mwgdi::GetScreenScale(), 4) << "the render scale stays at 4";
}

TEST_F(CaptureTest, AWideScreenGivesAFrameFourTimesItsWidth) {
  ASSERT_TRUE(minwin::mwgdi::SetScreenWidth(1280, 480));
  WriteScreenCapture(File("wide.bmp"));
  const BmpFile bmp = ReadBmp(File("wide.bmp"));
  EXPECT_EQ(bmp.Width(), 5120);
  EXPECT_EQ(bmp.Height(), 1920);
}

TEST_F(CaptureTest, DetailDrawnAtScaleFourIsKeptAndDetailAtScaleTwoIsRebuiltFlat) {
  const minwin::mwgdi::Surface four = minwin::mwgdi::SetScreenScale(4);
  // At scale 4 this is one dot inside the 4 by 4 block of screen pixel 0,0. Its index becomes 1
  // where the rest of the block has 0.
  four.pixels[1 * four.pitch + 1] = static_cast<uint8_t>(LogicalIndex(0, 0) + 1);
  WriteScreenCapture(File("four.bmp"));
  BmpFile bmp = ReadBmp(File("four.bmp"));
  EXPECT_EQ(bmp.Pixel(1, 1), colors_[static_cast<uint8_t>(LogicalIndex(0, 0) + 1)] & 0xFFFFFFu);
  EXPECT_EQ(bmp.Pixel(0, 0), colors_[LogicalIndex(0, 0)] & 0xFFFFFFu);

  const minwin::mwgdi::Surface two = minwin::mwgdi::SetScreenScale(2);
  // At scale 2 this dot is a quarter of screen pixel 0,0. If it were kept, it would colour capture
  // pixels 2 to 3 both ways, so all sixteen are checked for the base colour.
  two.pixels[1 * two.pitch + 1] = static_cast<uint8_t>(LogicalIndex(0, 0) + 1);
  WriteScreenCapture(File("two.bmp"));
  bmp = ReadBmp(File("two.bmp"));
  for (int32_t y = 0; y < 4; ++y) {
    for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(bmp.Pixel(x, y), colors_[LogicalIndex(0, 0)] & 0xFFFFFFu) << x << "," << y;
  }
}

TEST_F(CaptureTest, TwoCapturesWithNothingDrawnBetweenAreTheSameBytes) {
  WriteScreenCapture(File("a.bmp"));
  // The first capture starts at scale 1 and leaves the scale at 4, so this one starts from a
  // different state and must still give the same bytes.
  WriteScreenCapture(File("b.bmp"));
  EXPECT_EQ(ReadBmp(File("a.bmp")).bytes, ReadBmp(File("b.bmp")).bytes);
}

TEST_F(CaptureTest, AnUnwritablePathThrowsTheReviewFailureWithThePath) {
  const std::string missing = File("missing/shot.bmp").string();
  // Two failures: a folder that does not exist, and an empty path, for which the message ends
  // right after "to ".
  for (const std::string& path : {missing, std::string()}) {
    try {
      WriteScreenCapture(path);
      ADD_FAILURE() << "no throw for \"" << path << "\"";
    } catch (const std::runtime_error& error) {
      EXPECT_EQ(std::string(error.what()), "Native HD review: failed to write " + path);
    }
  }
  // A failed capture must not create the folder it lacked.
  EXPECT_FALSE(std::filesystem::exists(File("missing")));
}

}  // namespace
}  // namespace qor::smoke
