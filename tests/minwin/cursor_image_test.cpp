// Cursors and icons: standard cursors, the choice within a group, and the bitmap decoder.
#include "minwin/cursor_image.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>

#include "install/pe_image_builder.h"
#include "minwin/module_cache.h"
#include "support/temp_dir.h"

namespace qor::minwin {
namespace {

using install::Bytes;
using install::DibSpec;
using install::PeImageBuilder;
using install::PeName;

// Resource type ids. A group (12 or 14) is a directory whose entries name single images (type 1 or
// 3) by id, so each test must add both kinds for a load to succeed.
constexpr uint16_t kCursor = 1;
constexpr uint16_t kIcon = 3;
constexpr uint16_t kCursorGroup = 12;
constexpr uint16_t kIconGroup = 14;

// A square 8-bit icon bitmap of one colour, its mask all 0 (opaque).
Bytes SolidIcon(uint32_t side, uint32_t colour, uint16_t bit_count = 8) {
  DibSpec spec;
  spec.width = side;
  // The stored height counts the colour rows and the mask rows together, so a square icon states
  // twice its side.
  spec.stored_height = static_cast<int32_t>(side * 2);
  spec.bit_count = bit_count;
  spec.palette = {colour};
  // Rows are padded to 4 bytes: 32 pixels at 4 bits are 128 bits and take 16 bytes, as do 16
  // pixels at 8 bits.
  const uint32_t stride = 4 * ((bit_count * side + 31) / 32);
  // Index 0 in every pixel picks the only palette entry, whatever the bit count, so the image is
  // one colour.
  spec.colour_rows.assign(stride * side, 0);
  spec.mask_rows.assign(4 * ((side + 31) / 32) * side, 0);
  // The count must match the one-entry palette, because in a DIB header a count of 0 means a full
  // table, 256 entries at 8 bits.
  spec.colours_used = 1;
  return install::DibBitmap(spec);
}

// Decoded rows are packed without padding, 4 bytes a pixel in the order red, green, blue, alpha.
// Nothing checks x and y, so a caller must keep them inside the image.
std::array<uint8_t, 4> PixelAt(const CursorImage& image, uint32_t x, uint32_t y) {
  const uint8_t* p = image.pixels.data() + (y * image.width + x) * 4;
  return {p[0], p[1], p[2], p[3]};
}

class CursorImageTest : public ::testing::Test {
 protected:
  // The cache asks for its directory through the callback, which reads dir_ through this. The
  // cache that was installed before is kept so that the destructor can put it back.
  CursorImageTest() : cache_([this] { return dir_.path().string(); }) { previous_ = InstallModuleCache(&cache_); }
  // The destructor body runs before the members are destroyed, so the installed pointer is
  // switched back while cache_ still exists.
  ~CursorImageTest() override { InstallModuleCache(previous_); }

  // Writes the built image into the temporary directory and loads it by its bare name through the
  // installed cache. Each call overwrites art.dll, which the FreeLibrary test relies on.
  HMODULE Load(PeImageBuilder& builder) {
    dir_.Write("art.dll", builder.Build());
    return LoadLibraryA("art.dll");
  }

  test::TempDir dir_;
  ModuleCache cache_;
  ModuleCache* previous_ = nullptr;
};

TEST_F(CursorImageTest, StandardCursorsAreSharedRecordsWithoutAModule) {
  HCURSOR arrow = LoadCursorA(nullptr, os::MakeIntResource(32512));
  HCURSOR wait = LoadCursorA(nullptr, os::MakeIntResource(32514));
  ASSERT_NE(arrow, nullptr);
  ASSERT_NE(wait, nullptr);
  EXPECT_NE(arrow, wait);
  // Asking again for the same id has to give the same pointer, since callers compare cursor
  // handles.
  EXPECT_EQ(LoadCursorA(nullptr, os::MakeIntResource(32512)), arrow);
  EXPECT_EQ(arrow->system_cursor_id, 32512);
  EXPECT_TRUE(arrow->pixels.empty());
  // With a module the id names a cursor group of that module, which this one lacks.
  PeImageBuilder builder;
  // A resource of type 10 gives the module a resource directory without any cursor group, so the
  // lookup fails for want of the group and not for want of resources.
  builder.Add(PeName::Id(10), PeName::Id(1), 0, Bytes{0});
  EXPECT_EQ(LoadCursorA(Load(builder), os::MakeIntResource(32512)), nullptr);
}

// Each image has its own colour or size, so the decoded result shows which group entry was chosen.
TEST_F(CursorImageTest, IconGroupChoosesTheWidestThenDeepestEntry) {
  PeImageBuilder builder;
  // An entry is width, height, bit count and image id. Width rules out image 12, then 8 bits beat
  // 4, so image 11 wins although image 10 comes first.
  builder.Add(PeName::Id(kIconGroup), PeName::Id(1), 0,
              install::GroupResource(false, {{32, 32, 4, 10}, {32, 32, 8, 11}, {16, 16, 8, 12}}));
  // The winning entry comes last here, and its width of 0 has to beat 32 instead of losing as the
  // smallest number.
  builder.Add(PeName::Id(kIconGroup), PeName::Id(2), 0,
              install::GroupResource(false, {{32, 32, 8, 11}, {0, 0, 8, 13}}));
  builder.Add(PeName::Id(kIcon), PeName::Id(10), 0, SolidIcon(32, 0x0000FF, 4));
  builder.Add(PeName::Id(kIcon), PeName::Id(11), 0, SolidIcon(32, 0x00FF00));
  builder.Add(PeName::Id(kIcon), PeName::Id(12), 0, SolidIcon(16, 0xFF0000));
  builder.Add(PeName::Id(kIcon), PeName::Id(13), 0, SolidIcon(256, 0x123456));
  HMODULE module = Load(builder);
  ASSERT_NE(module, nullptr);
  HICON icon = LoadIconA(module, os::MakeIntResource(1));
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->width, 32u);
  EXPECT_EQ(icon->height, 32u);
  // Green belongs to image 11. Image 10 has the same size but would give blue, {0, 0, 255, 255}.
  EXPECT_EQ(PixelAt(*icon, 3, 3), (std::array<uint8_t, 4>{0x00, 0xFF, 0x00, 255}));
  // The text "#1" is another spelling of the integer name 1, so it must reach the record already
  // cached for that id.
  EXPECT_EQ(LoadIconA(module, "#1"), icon);
  HICON big = LoadIconA(module, os::MakeIntResource(2));
  ASSERT_NE(big, nullptr);
  EXPECT_EQ(big->width, 256u) << "a width byte of 0 counts as 256";
  EXPECT_EQ(LoadIconA(module, os::MakeIntResource(3)), nullptr);
}

TEST_F(CursorImageTest, CursorGroupHalvesTheHeightAndKeepsTheHotSpot) {
  PeImageBuilder builder;
  // A cursor's directory entry counts colour and mask rows together, hence 64 for a cursor 32 rows
  // high.
  builder.Add(PeName::Id(kCursorGroup), PeName::Text("Aim"), 0, install::GroupResource(true, {{32, 64, 8, 5}}));
  // A cursor image carries its hot spot, here 5 and 7, in front of the bitmap, which an icon image
  // does not.
  builder.Add(PeName::Id(kCursor), PeName::Id(5), 0, install::CursorImageResource(5, 7, SolidIcon(32, 0xFFFFFF)));
  HMODULE module = Load(builder);
  // The group was stored as "Aim", so finding it as "aim" shows that the resource lookup ignores
  // case.
  HCURSOR cursor = LoadCursorA(module, "aim");
  ASSERT_NE(cursor, nullptr);
  EXPECT_EQ(cursor->width, 32u);
  EXPECT_EQ(cursor->height, 32u);
  EXPECT_EQ(cursor->hot_spot_x, 5);
  EXPECT_EQ(cursor->hot_spot_y, 7);
  // An id of 0 tells a cursor loaded from a module from a standard one, which carries its own id,
  // such as 32512.
  EXPECT_EQ(cursor->system_cursor_id, 0);
  // Both spellings find the same group, but each has its own cache entry, so one image can have
  // several records.
  EXPECT_NE(LoadCursorA(module, "AIM"), cursor) << "a name keeps its case in the cache";
}

TEST_F(CursorImageTest, FreeLibraryForgetsTheModulesImages) {
  // The same library file twice, its one icon blue the first time and green the second.
  auto load_library = [this](uint32_t colour) {
    PeImageBuilder builder;
    builder.Add(PeName::Id(kIconGroup), PeName::Id(1), 0, install::GroupResource(false, {{16, 16, 8, 2}}));
    builder.Add(PeName::Id(kIcon), PeName::Id(2), 0, SolidIcon(16, colour));
    return Load(builder);
  };
  // Blue is 0x0000FF, which lands in byte 2 of a decoded pixel. The green of the second library
  // lands in byte 1.
  HMODULE module = load_library(0x0000FF);
  HICON first = LoadIconA(module, os::MakeIntResource(1));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(FreeLibrary(module), 1);
  // Loading again rewrites art.dll under the same name with the same resource ids, so a cache
  // entry that outlived FreeLibrary could show up here as a blue icon.
  HICON second = LoadIconA(load_library(0x00FF00), os::MakeIntResource(1));
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(PixelAt(*second, 0, 0)[1], 0xFF) << "the new file's image, not one cached for the old module";
  EXPECT_EQ(PixelAt(*first, 0, 0)[2], 0xFF) << "the old record is still readable";
}

TEST(DecodeIconBitmap, SixteenBitPixelsAreFiveFiveFive) {
  // 0x7FFF holds 31 in all three fields and must give full 255, where a plain shift left by 3
  // would stop at 248. 0x0421 holds 1 in each field, which gives 8.
  for (const auto& [word, expected] : {std::pair<uint16_t, uint8_t>{0x7FFF, 255}, {0x0421, 8}}) {
    DibSpec spec;
    spec.width = 1;
    spec.stored_height = 1;
    spec.bit_count = 16;
    // The word is stored low byte first, and two zero bytes pad the row to 4.
    spec.colour_rows = {static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8), 0, 0};
    const Bytes bitmap = install::DibBitmap(spec);
    CursorImage image;
    // With false the height of 1 is taken as it stands. With true it counts mask rows too, and a
    // stored height of 1 is refused, as the malformed cases show.
    ASSERT_TRUE(DecodeIconBitmap(bitmap.data(), bitmap.size(), false, &image));
    EXPECT_EQ(PixelAt(image, 0, 0), (std::array<uint8_t, 4>{expected, expected, expected, 255})) << word;
  }
}

TEST(DecodeIconBitmap, OneBitMaskShowsLightPixelsAndHidesDarkOnes) {
  // Two rows of 3 pixels, stored bottom first: the top row is black, white, black over mask 1, 1, 0.
  DibSpec spec;
  spec.width = 3;
  // Two colour rows and two mask rows.
  spec.stored_height = 4;
  spec.bit_count = 1;
  spec.palette = {0x000000, 0xFFFFFF};
  // The leftmost pixel is the highest bit: 0x40 is 0100 0000, so the top row reads 0, 1, 0. Each
  // row of 3 bits is padded to 4 bytes.
  spec.colour_rows = {0x00, 0, 0, 0, /* top */ 0x40, 0, 0, 0};
  // 0xC0 is 1100 0000, so the mask covers the first two pixels of the top row and leaves the third
  // open.
  spec.mask_rows = {0x00, 0, 0, 0, /* top */ 0xC0, 0, 0, 0};
  const Bytes bitmap = install::DibBitmap(spec);
  CursorImage image;
  ASSERT_TRUE(DecodeIconBitmap(bitmap.data(), bitmap.size(), true, &image));
  ASSERT_EQ(image.height, 2u);
  // Under mask 1 a black pixel becomes transparent. In the classic format mask 1 with white
  // inverts the screen, which plain RGBA cannot express, so the next pixel is expected as opaque
  // white.
  EXPECT_EQ(PixelAt(image, 0, 0), (std::array<uint8_t, 4>{0, 0, 0, 0}));
  EXPECT_EQ(PixelAt(image, 1, 0), (std::array<uint8_t, 4>{255, 255, 255, 255}));
  EXPECT_EQ(PixelAt(image, 2, 0), (std::array<uint8_t, 4>{0, 0, 0, 255}));
  EXPECT_EQ(PixelAt(image, 0, 1)[3], 255);
}

TEST(DecodeIconBitmap, ThirtyTwoBitAlphaFallsBackToTheMask) {
  struct Case {
    const char* what;
    uint8_t alpha;
    uint8_t mask;
    uint8_t expected_first;
    uint8_t expected_second;
  };
  // Two pixels; the mask bit of the second one set when mask is 0x40.
  const Case cases[] = {{"no alpha, open mask", 0, 0x00, 255, 255},
                        {"no alpha, second masked", 0, 0x40, 255, 0},
                        {"own alpha kept, masked pixel cleared", 0x80, 0x40, 0x80, 0}};
  // When no pixel has alpha, the mask alone decides between 0 and 255. When there is alpha, the
  // first pixel keeps its 0x80, but a set mask bit still clears the second to 0.
  for (const Case& c : cases) {
    DibSpec spec;
    spec.width = 2;
    spec.stored_height = -2;  // top row first
    spec.bit_count = 32;
    // Stored pixels are blue, green, red, alpha, so the bytes 1, 2, 3 come out as 3, 2, 1.
    spec.colour_rows = {1, 2, 3, c.alpha, 4, 5, 6, c.alpha};
    spec.mask_rows = {c.mask, 0, 0, 0};
    const Bytes bitmap = install::DibBitmap(spec);
    CursorImage image;
    ASSERT_TRUE(DecodeIconBitmap(bitmap.data(), bitmap.size(), true, &image)) << c.what;
    EXPECT_EQ(PixelAt(image, 0, 0), (std::array<uint8_t, 4>{3, 2, 1, c.expected_first})) << c.what;
    EXPECT_EQ(PixelAt(image, 1, 0)[3], c.expected_second) << c.what;
  }
}

TEST(DecodeIconBitmap, MaskPastTheDataIsNotUsed) {
  DibSpec spec;
  spec.width = 2;
  // The height of 2 promises one colour row and one mask row, but mask_rows stays empty and the
  // data ends after the colours. The bitmap must still decode, with every pixel opaque.
  spec.stored_height = 2;
  spec.bit_count = 8;
  spec.palette = {0x102030};
  spec.colours_used = 1;
  spec.colour_rows = {0, 5, 0, 0};  // the second pixel's index lies past the palette: black
  const Bytes bitmap = install::DibBitmap(spec);
  CursorImage image;
  ASSERT_TRUE(DecodeIconBitmap(bitmap.data(), bitmap.size(), true, &image));
  EXPECT_EQ(PixelAt(image, 0, 0), (std::array<uint8_t, 4>{0x10, 0x20, 0x30, 255}));
  EXPECT_EQ(PixelAt(image, 1, 0), (std::array<uint8_t, 4>{0, 0, 0, 255}));
}

TEST(DecodeIconBitmap, RefusesMalformedBitmaps) {
  // A valid 4 by 4 bitmap: 4 colour rows of 4 bytes and 4 mask rows of 1 byte padded to 4, so 16
  // bytes each.
  DibSpec good;
  good.width = 4;
  good.stored_height = 8;
  good.bit_count = 8;
  good.colours_used = 1;
  good.palette = {0};
  good.colour_rows.assign(16, 0);
  good.mask_rows.assign(16, 0);
  // Each case changes a fresh copy of the good bitmap, so the named change is the cause of the
  // refusal.
  struct Case {
    const char* what;
    void (*change)(DibSpec&);
  };
  // A stored height of 1 halves to no rows, and INT32_MIN has no positive counterpart in 32 bits.
  // The short rows have 15 of 16 bytes, with the mask dropped so that its bytes cannot stand in
  // for the missing one. 0x40000000 palette entries of 4 bytes make 2^32, which would wrap to 0 in
  // 32 bits and seem to fit.
  const Case cases[] = {
      {"4097 wide", [](DibSpec& s) { s.width = 4097; }},
      {"stored height 1", [](DibSpec& s) { s.stored_height = 1; }},
      {"most negative height", [](DibSpec& s) { s.stored_height = INT32_MIN; }},
      {"bit count 12", [](DibSpec& s) { s.bit_count = 12; }},
      {"bit count 0", [](DibSpec& s) { s.bit_count = 0; }},
      {"bitfields at 8 bits", [](DibSpec& s) { s.compression = 3; }},
      {"run-length compression", [](DibSpec& s) { s.compression = 1; }},
      {"rows past the data", [](DibSpec& s) { s.colour_rows.resize(15); s.mask_rows.clear(); }},
      {"a palette that overflows 32-bit sums", [](DibSpec& s) { s.colours_used = 0x40000000; }},
  };
  for (const Case& c : cases) {
    DibSpec spec = good;
    c.change(spec);
    const Bytes bitmap = install::DibBitmap(spec);
    CursorImage image;
    EXPECT_FALSE(DecodeIconBitmap(bitmap.data(), bitmap.size(), true, &image)) << c.what;
  }
  // The unchanged bitmap must decode, or the refusals above would prove nothing.
  const Bytes bitmap = install::DibBitmap(good);
  CursorImage image;
  EXPECT_TRUE(DecodeIconBitmap(bitmap.data(), bitmap.size(), true, &image));
  // A bitmap header is 40 bytes, so 39 is one byte too few to read it.
  EXPECT_FALSE(DecodeIconBitmap(bitmap.data(), 39, true, &image));
}

}  // namespace
}  // namespace qor::minwin
