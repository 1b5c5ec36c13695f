// The bitmap record: .bmp files and bitmap resources loaded and refused, RLE8 expansion, blank and DIB
// section bitmaps, keys and queries.
#include "ui/toolkit/dib_bitmap.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "install/bmp_file_builder.h"
#include "minwin/bitmap_blit.h"
#include "minwin/device_context.h"
#include "minwin/gdi_object.h"
#include "minwin/palette.h"
#include "support/art_library.h"
#include "support/startup_asset_builder.h"
#include "support/toolkit_fixture.h"

namespace qor::ui {
namespace {

using install::BmpSpec;

// Describes a grey 8-bit picture counting 1, 2, 3 from the top left. It returns the description
// and not a bitmap, so that a test can spoil single fields before the file is built.
BmpSpec Grey8(int32_t width, int32_t height) {
  BmpSpec spec;
  spec.width = width;
  spec.height = height;
  spec.palette = install::GreyPalette();
  const int32_t rows = height < 0 ? -height : height;
  for (int32_t i = 0; i < width * rows; ++i) spec.pixels.push_back(static_cast<uint8_t>(i + 1));
  return spec;
}

// Builds the file and loads it into a new bitmap, so no state carries over from one case to the
// next.
bool Loads(const BmpSpec& spec) {
  const std::vector<uint8_t> file = install::BmpFile(spec);
  DibBitmap bitmap;
  return bitmap.LoadFileImage(file.data(), file.size());
}

TEST(DibBitmapLoading, HeadersAreCheckedAsTheFileFormatRequires) {
  struct Case {
    const char* what;
    BmpSpec spec;
    bool loads;
  };
  std::vector<Case> cases;
  // Each case starts from the same loadable 4 x 2 picture and applies its own change, so a refusal
  // can be put down to that change.
  const auto add = [&cases](const char* what, bool loads, auto change) {
    BmpSpec spec = Grey8(4, 2);
    change(spec);
    cases.push_back({what, spec, loads});
  };
  add("plain", true, [](BmpSpec&) {});
  add("file size 53", false, [](BmpSpec& s) { s.file_size = 53; });
  add("file size 0x10000001", false, [](BmpSpec& s) { s.file_size = 0x10000001; });
  // An 8-bit pixel can select 256 colours at most, so a table of 257 is refused even though the
  // file really contains it.
  add("colour-used 257", false, [](BmpSpec& s) {
    s.colours_used = 257;
    s.palette = install::GreyPalette(257);
  });
  add("colour-used 256", true, [](BmpSpec& s) { s.colours_used = 256; });
  // The pixels run from 1 to 8. A table of 8 colours has indexes 0 to 7, so the last pixel points
  // past it; with 9 colours, in the next case, it fits.
  add("pixel equal to the colour count", false, [](BmpSpec& s) {
    s.colours_used = 8;
    s.palette = install::GreyPalette(8);
  });
  add("pixels below a colour count of 9", true, [](BmpSpec& s) {
    s.colours_used = 9;
    s.palette = install::GreyPalette(9);
  });
  add("24-bit with colour-used 1", false, [](BmpSpec& s) {
    s.bit_count = 24;
    s.colours_used = 1;
    s.palette = {0};
    // Four columns by two rows at three bytes a pixel make 24 bytes.
    s.pixels.assign(24, 7);
  });
  add("24-bit", true, [](BmpSpec& s) {
    s.bit_count = 24;
    s.palette.clear();
    s.pixels.assign(24, 7);
  });
  add("16-bit", false, [](BmpSpec& s) { s.bit_count = 16; });
  add("height 0", false, [](BmpSpec& s) { s.height = 0; });
  // This height has no positive counterpart in 32 bits, so it has to be refused before anything
  // negates it to count the rows.
  add("height -2147483648", false, [](BmpSpec& s) { s.height = INT32_MIN; });
  add("width 0", false, [](BmpSpec& s) { s.width = 0; });
  // The table of 256 four-byte entries ends at 14 + 40 + 1024 = 1078. An offset of 1074 would make
  // its last entry part of the pixels.
  add("pixel offset inside the colour table", false, [](BmpSpec& s) { s.pixel_offset = 14 + 40 + 1020; });
  // Two rows of four bytes need 8 bytes, and 5 are there.
  add("rows cut short", false, [](BmpSpec& s) { s.raw_pixels = std::vector<uint8_t>(5, 1); });
  add("compression 2", false, [](BmpSpec& s) { s.compression = 2; });
  for (const Case& c : cases) EXPECT_EQ(Loads(c.spec), c.loads) << c.what;
}

TEST(DibBitmapLoading, FileSize54PassesTheSizeTest) {
  // A 54-byte header stating 54 gives too few bytes for a header and table, so the size test is seen
  // through a 24-bit picture whose true size is larger: the file holds more than its header says.
  BmpSpec spec = Grey8(1, 1);
  spec.bit_count = 24;
  spec.palette.clear();
  spec.pixels = {1, 2, 3};
  std::vector<uint8_t> file = install::BmpFile(spec);
  // 14 + 40 header bytes and one row of three bytes padded to four: 58.
  ASSERT_EQ(file.size(), 58u);
  // Changes the size stated in the header, while the file itself keeps its 58 bytes.
  spec.file_size = 54;
  file = install::BmpFile(spec);
  DibBitmap bitmap;
  // 54 passes the size test; the pixels it leaves out then fail the row check.
  EXPECT_FALSE(bitmap.LoadFileImage(file.data(), file.size()));
  spec.file_size = 58;
  file = install::BmpFile(spec);
  // The same bitmap loads after having refused a file, so a failed load does not spoil the object
  // for the next one.
  EXPECT_TRUE(bitmap.LoadFileImage(file.data(), file.size()));
  spec.file_size = 53;
  file = install::BmpFile(spec);
  EXPECT_FALSE(bitmap.LoadFileImage(file.data(), file.size()));
}

TEST(DibBitmapLoading, ColourUsedZeroMeansAFullTable) {
  const std::vector<uint8_t> file = install::BmpFile(Grey8(4, 2));
  DibBitmap bitmap;
  ASSERT_TRUE(bitmap.LoadFileImage(file.data(), file.size()));
  // Grey8 leaves the colour-used field alone. For 8 bits a zero there stands for 2^8 = 256
  // entries.
  EXPECT_EQ(bitmap.ColourCount(), 256);
  EXPECT_EQ(bitmap.BitCount(), 8);
  EXPECT_EQ(bitmap.ColourEntry(200), 0xC8C8C8u);
}

TEST(DibBitmapLoading, RowOrderFollowsTheSignOfTheHeight) {
  for (const int32_t height : {2, -2}) {
    const std::vector<uint8_t> file = install::BmpFile(Grey8(4, height));
    DibBitmap bitmap;
    ASSERT_TRUE(bitmap.LoadFileImage(file.data(), file.size())) << height;
    // Height keeps its sign after loading, so code that loops over rows has to take the absolute
    // value.
    EXPECT_EQ(bitmap.Height(), height);
    // Row 0 from the top is the last of the two rows stored in a bottom-up bitmap, 2 - 1 - 0 = 1,
    // and the first in a top-down one.
    EXPECT_EQ(bitmap.StorageRow(0), height < 0 ? 0 : 1);
    // Counted from the top, whatever the storage.
    EXPECT_EQ(bitmap.PixelAt(0, 0), 1);
    EXPECT_EQ(bitmap.PixelAt(3, 1), 8);
    // The key is the first stored pixel: the bottom-left one of a bottom-up bitmap.
    EXPECT_EQ(bitmap.KeyIndex(), height < 0 ? 1 : 5);
  }
}

TEST(DibBitmapLoading, AGapAfterTheColourTableIsRemoved) {
  BmpSpec spec = Grey8(4, 2);
  // Puts six bytes between the colour table and the pixels, which a file may do because its header
  // states where the pixels start.
  spec.gap = 6;
  const std::vector<uint8_t> file = install::BmpFile(spec);
  DibBitmap bitmap;
  ASSERT_TRUE(bitmap.LoadFileImage(file.data(), file.size()));
  // After loading, the pixels directly follow the 40-byte header and the 256 * 4 = 1024 bytes of
  // colours. Keeping the gap would shift all pixels against this layout.
  EXPECT_EQ(bitmap.Pixels(), reinterpret_cast<const uint8_t*>(bitmap.Header()) + 40 + 1024);
  EXPECT_EQ(bitmap.PixelAt(0, 1), 5);
  EXPECT_EQ(bitmap.PixelAt(3, 0), 4);
}

TEST(DibBitmapLoading, AFileOnDiskLoadsAndAMissingOneLeavesItEmpty) {
  test::ToolkitFixture fixture;
  const std::string path = fixture.folder() + "/picture.bmp";
  test::WriteBytes(path, install::BmpFile(Grey8(4, -2)));
  // Kinds 1 and 9 both read the name as a path on disk, and no module is needed for them.
  for (const uint8_t kind : {uint8_t{1}, uint8_t{9}}) {
    auto bitmap = DibBitmap::ConstructFromName(nullptr, path.c_str(), kind);
    EXPECT_TRUE(bitmap->IsLoaded()) << int{kind};
    EXPECT_EQ(bitmap->Width(), 4);
    EXPECT_EQ(bitmap->KeyIndex(), 1);
  }
  EXPECT_FALSE(DibBitmap::ConstructFromName(nullptr, (path + ".gone").c_str(), 1)->IsLoaded());
  auto other = DibBitmap::ConstructFromName(nullptr, path.c_str(), 4);
  EXPECT_FALSE(other->IsLoaded());
  // Kind 4 does not load from a file by name, and the refused bitmap keeps kind 0 rather than the
  // one asked for.
  EXPECT_EQ(other->Kind(), 0);
  // A file shorter than its header says.
  std::vector<uint8_t> cut = install::BmpFile(Grey8(4, -2));
  // One missing byte is enough for a refusal: the size in the header is compared with what the
  // file really holds.
  cut.resize(cut.size() - 1);
  test::WriteBytes(path, cut);
  EXPECT_FALSE(DibBitmap::ConstructFromName(nullptr, path.c_str(), 1)->IsLoaded());
}

TEST(DibBitmapRle8, AValidRunExpandsToUncompressedRows) {
  BmpSpec spec = Grey8(4, 2);
  spec.compression = 1;
  // Bottom line first: two 3s and two 4s, end of line; then 9, 8, 7, 6 as an absolute run; end of bitmap.
  spec.raw_pixels = std::vector<uint8_t>{2, 3, 2, 4, 0, 0, 0, 4, 9, 8, 7, 6, 0, 1};
  const std::vector<uint8_t> file = install::BmpFile(spec);
  DibBitmap bitmap;
  ASSERT_TRUE(bitmap.LoadFileImage(file.data(), file.size()));
  EXPECT_EQ(bitmap.Compression(), 0u);
  // The size field is rewritten for the expanded pixels: two rows of four bytes.
  EXPECT_EQ(bitmap.Header()->biSizeImage, 8u);
  // The line coded second is the upper one, because the picture is stored bottom-up.
  EXPECT_EQ(bitmap.PixelAt(0, 0), 9);
  EXPECT_EQ(bitmap.PixelAt(3, 0), 6);
  EXPECT_EQ(bitmap.PixelAt(1, 1), 3);
  EXPECT_EQ(bitmap.PixelAt(2, 1), 4);
}

TEST(DibBitmapRle8, DataWithoutItsEndCodeOrPastTheImageIsRefused) {
  // Each entry breaks one rule on a 4 x 2 picture. In the fourth, the absolute run wants three
  // pixels plus a padding byte, so it swallows the 0 1 meant as the end code and the data stops
  // without one.
  const std::vector<std::vector<uint8_t>> refused = {
      {2, 3, 2, 4, 0, 0},     // no end-of-bitmap code
      {5, 3, 0, 1},           // a run wider than the line
      {0, 2, 5, 0, 0, 1},     // a delta past the width
      {0, 3, 1, 2, 0, 1},     // an absolute run cut short
      {1, 200, 0, 1},         // a pixel at the colour count of 200
  };
  for (const std::vector<uint8_t>& data : refused) {
    BmpSpec spec = Grey8(4, 2);
    spec.compression = 1;
    // With 200 colours the highest valid index is 199, which makes the value 200 in the last entry
    // the first one out of range.
    spec.colours_used = 200;
    spec.palette = install::GreyPalette(200);
    spec.raw_pixels = data;
    EXPECT_FALSE(Loads(spec)) << data.size();
  }
  std::vector<uint8_t> output;
  // A run of four 7s followed by the end code fills a single row of four. The temporary vector
  // lives until the call is over, so its data pointer stays valid.
  EXPECT_TRUE(DecodeRle8(std::vector<uint8_t>{4, 7, 0, 1}.data(), 4, 4, 1, true, output));
  EXPECT_EQ(output, (std::vector<uint8_t>{7, 7, 7, 7}));
  EXPECT_FALSE(DecodeRle8(std::vector<uint8_t>{0, 2, 5, 0}.data(), 4, 4, 1, true, output));
  // A refused decode empties the output, so the four 7s of the call before do not linger as a
  // seeming result.
  EXPECT_TRUE(output.empty());
}

// The installation's coder: rows of long runs (past 255), of stretches that differ pixel by pixel (past 255
// too), of single and paired pixels, on an odd width in both row orders, load as the pixels they code.
TEST(DibBitmapRle8, TheInstallationsCodedBitmapsLoadAsTheirUncodedPixels) {
  // 601 is odd, so stored rows are padded to 604 bytes, and it leaves room for stretches longer
  // than the 255 pixels one run can count.
  constexpr int32_t kWidth = 601;
  constexpr int32_t kRows = 6;
  std::vector<uint8_t> pixels;
  for (int32_t y = 0; y < kRows; ++y) {
    for (int32_t x = 0; x < kWidth; ++x) {
      // The rows give the coder different mixes of runs and literals. Row 0 has 400 sevens, too
      // many for one run; in row 1 no two neighbours are equal, so an absolute stretch also has to
      // be split; row 3 repeats four 20s and then 24, 25, 26.
      switch (y) {
        case 0: pixels.push_back(x < 400 ? 7 : 9); break;                                 // runs over 255
        case 1: pixels.push_back(static_cast<uint8_t>(x % 251)); break;                   // no run at all
        case 2: pixels.push_back(static_cast<uint8_t>((x / 2) % 3 + 10)); break;          // pairs
        case 3: pixels.push_back(static_cast<uint8_t>(x % 7 < 4 ? 20 : 20 + x % 7)); break;  // runs, then singles
        case 4: pixels.push_back(static_cast<uint8_t>(x % 5 == 0 ? 30 : 31)); break;      // one, four, one, ...
        default: pixels.push_back(static_cast<uint8_t>(x < 3 ? 40 + x : 50)); break;     // a short stretch first
      }
    }
  }
  for (const int32_t height : {kRows, -kRows}) {
    SCOPED_TRACE(height);
    BmpSpec spec;
    spec.width = kWidth;
    spec.height = height;
    spec.palette = install::GreyPalette();
    spec.pixels = pixels;
    // A packed DIB is the info header, the colour table and the pixels, without the 14-byte file
    // header that is added by hand further down.
    const std::vector<uint8_t> plain = install::PackedDib(spec);
    const std::optional<std::vector<uint8_t>> coded = install::Rle8Dib(plain);
    ASSERT_TRUE(coded.has_value());
    // The mixed rows must still come out shorter in total, although row 1 has no runs to save on.
    EXPECT_LT(coded->size(), plain.size());
    // A coded DIB's image-size field holds the coded bytes' count.
    const uint32_t image_size = (*coded)[20] | (*coded)[21] << 8 | (*coded)[22] << 16 | uint32_t{(*coded)[23]} << 24;
    EXPECT_EQ(image_size, coded->size() - (40 + 4 * 256));
    // As a file: its header, then the coded DIB.
    std::vector<uint8_t> file = {'B', 'M'};
    // Appends a value with its lowest byte first, the byte order of .bmp headers.
    const auto put32 = [&file](uint32_t value) {
      for (int shift = 0; shift < 32; shift += 8) file.push_back(static_cast<uint8_t>(value >> shift));
    };
    put32(static_cast<uint32_t>(14 + coded->size()));
    // One 32-bit zero covers the two reserved 16-bit fields of the file header.
    put32(0);
    // The coded data starts after the file header, the info header and 256 colours: 14 + 40 + 1024
    // = 1078.
    put32(14 + 40 + 4 * 256);
    file.insert(file.end(), coded->begin(), coded->end());
    DibBitmap bitmap;
    ASSERT_TRUE(bitmap.LoadFileImage(file.data(), file.size()));
    EXPECT_EQ(bitmap.Compression(), 0u);
    EXPECT_EQ(bitmap.Height(), height);
    for (int32_t y = 0; y < kRows; ++y) {
      for (int32_t x = 0; x < kWidth; ++x) {
        // Compares with the original pixels and not with a decoded copy. y * kWidth + x works for
        // both signs because the source rows and PixelAt both count from the top.
        ASSERT_EQ(bitmap.PixelAt(x, y), pixels[static_cast<size_t>(y * kWidth + x)]) << x << ", " << y;
      }
    }
  }
  // Only an uncoded 8-bit DIB is coded.
  BmpSpec colour;
  colour.width = 2;
  colour.height = 1;
  colour.bit_count = 24;
  colour.pixels.assign(6, 0);
  EXPECT_FALSE(install::Rle8Dib(install::PackedDib(colour)).has_value());
  const std::optional<std::vector<uint8_t>> once = install::Rle8Dib(install::SolidGreyDib(8, 8, 3));
  ASSERT_TRUE(once.has_value());
  // Coded output is refused as input, so the coder cannot be applied twice.
  EXPECT_FALSE(install::Rle8Dib(*once).has_value());
}

TEST(DibBitmapResources, ResourcesLoadByIdAndNameInBothKinds) {
  test::ToolkitFixture fixture;
  test::ArtLibrary art;
  std::vector<uint8_t> sprite(16, 9);
  // A different first value gives the sprite a recognisable key of 5 among its 9s.
  sprite[0] = 5;
  // The library holds a good bitmap under id 7, another under a name, and under id 8 a resource of
  // 39 bytes, one short of an info header.
  const minwin::HMODULE module = art.Bitmap(7, install::GreyDib(4, 4, sprite))
                                     .NamedBitmap("FRAME", install::SolidGreyDib(2, 2, 3))
                                     .Bitmap(8, std::vector<uint8_t>(39, 0))
                                     .Open(fixture.folder(), "art.dll");
  ASSERT_NE(module, nullptr);
  // Kinds 2 and 10 both load from a module's resources, and the bitmap remembers the kind it was
  // given.
  for (const uint8_t kind : {uint8_t{2}, uint8_t{10}}) {
    auto bitmap = DibBitmap::ConstructFromResourceId(module, 7, kind);
    ASSERT_TRUE(bitmap->IsLoaded()) << int{kind};
    EXPECT_EQ(bitmap->KeyIndex(), 5);
    EXPECT_EQ(bitmap->Module(), module);
    EXPECT_EQ(bitmap->Kind(), kind);
  }
  EXPECT_TRUE(DibBitmap::ConstructFromName(module, "FRAME", 2)->IsLoaded());
  EXPECT_FALSE(DibBitmap::ConstructFromResourceId(module, 8, 2)->IsLoaded());  // under 40 bytes
  EXPECT_FALSE(DibBitmap::ConstructFromResourceId(module, 9, 2)->IsLoaded());  // missing
  EXPECT_FALSE(DibBitmap::ConstructFromResourceId(nullptr, 7, 2)->IsLoaded());
}

TEST(DibBitmapQueries, AnEmptyBitmapAnswersZero) {
  DibBitmap bitmap;
  EXPECT_FALSE(bitmap.IsLoaded());
  EXPECT_EQ(bitmap.Width(), 0);
  EXPECT_EQ(bitmap.Height(), 0);
  EXPECT_EQ(bitmap.BitCount(), 0);
  EXPECT_EQ(bitmap.RowStride(), 0);
  // With a height of 0 the bottom-up formula gives 0 - 1 - 3 = -4. That is no usable row, so
  // callers have to check that a bitmap is loaded before they index with the result.
  EXPECT_EQ(bitmap.StorageRow(3), -4);
  EXPECT_EQ(bitmap.DibSectionHandle(), 0u);
  EXPECT_EQ(bitmap.CreateGdiPalette(), 0u);
}

TEST(DibBitmapBlank, BlankBitmapsCopyTheTemplatesFormat) {
  const std::vector<uint8_t> file = install::BmpFile(Grey8(4, 2));
  DibBitmap model;
  ASSERT_TRUE(model.LoadFileImage(file.data(), file.size()));
  auto blank = DibBitmap::ConstructBlankLike(5, -3, &model);
  ASSERT_TRUE(blank->IsLoaded());
  EXPECT_EQ(blank->Kind(), kBitmapBlank);
  EXPECT_EQ(blank->Width(), 5);
  EXPECT_EQ(blank->Height(), -3);
  // Rows are padded to a multiple of four bytes, so 5 pixels take 8.
  EXPECT_EQ(blank->RowStride(), 8);
  EXPECT_EQ(blank->ColourCount(), 256);
  EXPECT_EQ(blank->ColourEntry(17), 0x111111u);
  EXPECT_EQ(blank->KeyIndex(), 0);
  EXPECT_EQ(blank->PixelAt(4, 2), 0);
  EXPECT_FALSE(DibBitmap::ConstructBlankLike(0, 3, &model)->IsLoaded());
  EXPECT_FALSE(DibBitmap::ConstructBlankLike(3, 0, &model)->IsLoaded());
  // A negative height chooses top-down rows, but a negative width has no meaning and is refused.
  EXPECT_FALSE(DibBitmap::ConstructBlankLike(-1, 3, &model)->IsLoaded());
  EXPECT_FALSE(DibBitmap::ConstructBlankLike(3, 3, nullptr)->IsLoaded());
  // 0x10000 * 0x10000 is 2^32, which wraps to 0 in 32 bits. The size has to be worked out in a
  // wider type for the limit to catch it.
  EXPECT_FALSE(DibBitmap::ConstructBlankLike(0x10000, 0x10000, &model)->IsLoaded());  // past 0x10000000 bytes
  DibBitmap empty;
  EXPECT_FALSE(DibBitmap::ConstructBlankLike(3, 3, &empty)->IsLoaded());
}

TEST(DibBitmapBlank, DibSectionsHoldTheirPixelsInTheGdiAndStayEightBit) {
  test::ToolkitFixture fixture;
  const std::vector<uint8_t> file = install::BmpFile(Grey8(4, 2));
  DibBitmap model;
  ASSERT_TRUE(model.LoadFileImage(file.data(), file.size()));
  const minwin::HDC dc = minwin::CreateCompatibleDC(0);
  auto section = DibBitmap::ConstructDibSectionLike(6, 3, &model, dc);
  ASSERT_TRUE(section->IsLoaded());
  EXPECT_EQ(section->Kind(), kBitmapDibSection);
  EXPECT_NE(section->DibSectionHandle(), 0u);
  minwin::BITMAP info{};
  ASSERT_NE(minwin::GetObjectA(section->DibSectionHandle(), sizeof info, &info), 0);
  // GDI and the bitmap share one block of memory, so what either writes the other sees without a
  // copy.
  EXPECT_EQ(info.bmBits, section->Pixels());
  EXPECT_EQ(info.bmWidth, 6);
  BmpSpec true_colour = Grey8(2, 2);
  true_colour.bit_count = 24;
  true_colour.palette.clear();
  true_colour.pixels.assign(12, 0);
  const std::vector<uint8_t> rgb = install::BmpFile(true_colour);
  DibBitmap rgb_model;
  ASSERT_TRUE(rgb_model.LoadFileImage(rgb.data(), rgb.size()));
  // A 24-bit model is refused for a section, while a blank bitmap, on the next line, accepts it.
  EXPECT_FALSE(DibBitmap::ConstructDibSectionLike(6, 3, &rgb_model, dc)->IsLoaded());
  EXPECT_TRUE(DibBitmap::ConstructBlankLike(6, 3, &rgb_model)->IsLoaded());
  minwin::DeleteDC(dc);
}

TEST(DibBitmapKeys, TrueColourKeysTakeTheFirstPixelsColour) {
  BmpSpec spec = Grey8(2, -1);
  spec.bit_count = 24;
  spec.palette.clear();
  spec.pixels = {10, 20, 30, 0, 0, 0};  // blue, green, red
  const std::vector<uint8_t> file = install::BmpFile(spec);
  DibBitmap bitmap;
  ASSERT_TRUE(bitmap.LoadFileImage(file.data(), file.size()));
  // Storage is blue, green, red, but the triple lists red first, so 10 20 30 comes back as 30 20
  // 10.
  EXPECT_EQ(bitmap.KeyColour(), (RgbTriple{30, 20, 10}));
  // For true colour the return value is no palette index: here it is 30, the red byte of the first
  // pixel.
  EXPECT_EQ(bitmap.TakeKeyFromFirstPixel(), 30);
  EXPECT_EQ(bitmap.ColourCount(), 0);
}

TEST(DibBitmapPalette, TheGdiPaletteRepeatsTheLastColourPastTheTable) {
  test::ToolkitFixture fixture;
  BmpSpec spec = Grey8(2, 1);
  spec.colours_used = 3;
  spec.palette = {0x102030, 0x405060, 0x708090};
  // Both indexes stay below the three colours, as the loader requires.
  spec.pixels = {0, 2};
  const std::vector<uint8_t> file = install::BmpFile(spec);
  DibBitmap bitmap;
  ASSERT_TRUE(bitmap.LoadFileImage(file.data(), file.size()));
  const minwin::HPALETTE palette = bitmap.CreateGdiPalette();
  ASSERT_NE(palette, 0u);
  minwin::PALETTEENTRY entries[256];
  // The palette has 256 entries although the bitmap brings just three colours.
  ASSERT_EQ(minwin::GetPaletteEntries(palette, 0, 256, entries), 256u);
  EXPECT_EQ(entries[1].peRed, 0x40);
  EXPECT_EQ(entries[1].peBlue, 0x60);
  // Entry 255 lies past the table and repeats the last colour, 0x708090, whose green is 0x80.
  EXPECT_EQ(entries[255].peGreen, 0x80);
  // The palette made by CreateGdiPalette belongs to the caller, who has to delete it.
  minwin::DeleteObject(palette);
}

TEST(DibBitmapSwap, SwapExchangesEverything) {
  const std::vector<uint8_t> file = install::BmpFile(Grey8(4, 2));
  DibBitmap a;
  DibBitmap b;
  ASSERT_TRUE(a.LoadFileImage(file.data(), file.size()));
  a.Swap(b);
  EXPECT_FALSE(a.IsLoaded());
  EXPECT_TRUE(b.IsLoaded());
  // The pixels are readable through the other object without loading the file again, and the first
  // one is left empty.
  EXPECT_EQ(b.PixelAt(0, 0), 1);
}

}  // namespace
}  // namespace qor::ui
