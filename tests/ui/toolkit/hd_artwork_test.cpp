// High-resolution artwork: the artwork folder and switch, .qhd files found by the hash of the resource they
// replace, their refusals, the trace line, and the 4x pixel-art upscaler with its inverse-palette cube.
#include "ui/toolkit/hd_artwork.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "install/bmp_file_builder.h"
#include "install/hd_artwork_file.h"
#include "minwin/config_store.h"
#include "minwin/screen_surface.h"
#include "minwin/window_paint.h"
#include "support/art_library.h"
#include "support/game_window_fixture.h"
#include "support/grey_bitmap.h"
#include "support/scoped_environment.h"
#include "support/startup_asset_builder.h"
#include "support/toolkit_fixture.h"
#include "ui/toolkit/dib_bitmap.h"

namespace qor::ui {
namespace {

// Builds small grey resources with matching artwork and checks the path from a .qhd file to a
// bitmap's high-resolution pixels, then the 4x upscaler that makes such pixels from the bitmap
// alone. Artwork is found by the hash of the resource's bytes, so a test writes its file and sets
// the folder before it constructs the bitmap. The config store and the environment variables steer
// the lookup, and scoped helpers put both back. The upscaler tests keep one InversePaletteCube
// across calls and compare with hand-worked values or with the plain recomputation in
// StatedUpscale.
void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  test::MakeFolders(std::filesystem::path(path).parent_path().string());
  test::WriteBytes(path, bytes);
}

// A 3 x 2 sprite resource and artwork for it at scale 2: each sub-pixel numbered 20 + its place.
struct SpriteArt {
  std::vector<uint8_t> resource = install::GreyDib(3, 2, {5, 6, 7, 8, 9, 10});
  std::vector<uint8_t> pixels;
  SpriteArt() {
    // At scale 2 the 3 x 2 sprite has 6 * 2 * 2 = 24 sub-pixels, numbered 20 to 43, clear of the
    // base values 5 to 10.
    for (int i = 0; i < 24; ++i) pixels.push_back(static_cast<uint8_t>(20 + i));
  }
  install::QhdSpec Spec(bool own_key = false) const {
    // The hash is taken over the same bytes that LoadSprite puts into the library; otherwise the
    // file would not be found.
    return install::QhdSpec{own_key, 3, 2, 2, install::ResourceHash(resource), pixels};
  }
};

// A configuration of its own whose file lies in `folder`, with hd_asset_dir set; the old store comes back.
class ArtConfig {
 public:
  ArtConfig(const std::string& folder, const std::string& asset_dir) {
    // The file may be empty; what matters is its folder, against which a relative hd_asset_dir is
    // resolved.
    WriteFile(folder + "/config.ini", {});
    store_.Load(folder + "/config.ini");
    store_.Set("hd_asset_dir", asset_dir);
    // The store replaced here is kept for the destructor.
    previous_ = minwin::InstallConfigStore(&store_);
  }
  // store_ dies with this object, so it must not stay installed.
  ~ArtConfig() { minwin::InstallConfigStore(previous_); }

 private:
  minwin::ConfigStore store_;
  minwin::ConfigStore* previous_ = nullptr;
};

class HdArtworkTest : public ::testing::Test {
 protected:
  // Packs the sprite as bitmap 40 of a fresh library and constructs it from there. The artwork is
  // looked up during construction, so WriteArt, the configuration and the environment must be in
  // place before this call.
  std::unique_ptr<DibBitmap> LoadSprite() {
    test::ArtLibrary art;
    const minwin::HMODULE module = art.Bitmap(40, sprite_.resource).Open(fixture_.folder(), "art.dll");
    EXPECT_NE(module, nullptr);
    return DibBitmap::ConstructFromResourceId(module, 40, kBitmapFromResource);
  }
  std::string ArtFolder() const { return fixture_.folder() + "/settings/art"; }
  // Without a name the file gets the one its hash asks for; a test passes a name to put it where
  // the lookup should miss it.
  void WriteArt(const install::QhdSpec& spec, const std::string& name = "") {
    WriteFile(ArtFolder() + "/" + (name.empty() ? HdArtworkFileName(spec.hash) : name), install::QhdFile(spec));
  }

  test::ToolkitFixture fixture_;
  // A null value leaves the variable unset for the length of the test, so settings of the machine
  // running the tests have no say. The same goes for the next two.
  test::ScopedEnvironment no_hd_{"QOR_NO_HD", nullptr};
  test::ScopedEnvironment trace_{"QOR_HD_TRACE", nullptr};
  test::ScopedEnvironment default_dir_{"QOR_HD_ASSET_DIR", nullptr};
  SpriteArt sprite_;
};

TEST_F(HdArtworkTest, ARelativeFolderResolvesBesideTheConfigFileAndTheArtworkReplacesTheBitmapsPixels) {
  ArtConfig config(fixture_.folder() + "/settings", "art");
  EXPECT_EQ(HdArtworkFolder(minwin::GetConfigStore(), nullptr), fixture_.folder() + "/settings/art");
  WriteArt(sprite_.Spec());
  const auto bitmap = LoadSprite();
  ASSERT_TRUE(bitmap->IsLoaded());
  EXPECT_EQ(bitmap->HighResScale(), 2);
  EXPECT_EQ(bitmap->HighResPixels(), sprite_.pixels);
  EXPECT_EQ(bitmap->OwnKey(), 0);
  // The last of the six base pixels is 10, whereas the artwork's values begin at 20.
  EXPECT_EQ(bitmap->PixelAt(2, 1), 10);  // the base pixels stay what the game reads
}

TEST_F(HdArtworkTest, TheFolderDefaultsToTheEnvironmentAndAnEmptyOneMeansNoArtwork) {
  minwin::ConfigStore store;
  // Neither the store nor the default names a folder here.
  EXPECT_EQ(HdArtworkFolder(&store, nullptr), "");
  EXPECT_EQ(HdArtworkFolder(&store, "/abs/art"), "/abs/art");
  store.Set("hd_asset_dir", "/other");
  // The configured folder wins over the default passed in.
  EXPECT_EQ(HdArtworkFolder(&store, "/abs/art"), "/other");
  EXPECT_EQ(HdArtworkFolder(nullptr, "/abs/art"), "/abs/art");
}

TEST_F(HdArtworkTest, QorNoHdOfZeroOrEmptyKeepsArtworkOnAndOneOrAWordTurnsItOff) {
  ArtConfig config(fixture_.folder() + "/settings", "art");
  WriteArt(sprite_.Spec());
  struct Case {
    const char* value;
    bool loads;
  };
  for (const Case& c : {Case{nullptr, true}, Case{"0", true}, Case{"", true}, Case{"1", false}, Case{"yes", false}}) {
    // Hides the fixture's member of the same name and is undone at the end of each pass, before
    // the next value is set.
    test::ScopedEnvironment no_hd("QOR_NO_HD", c.value);
    EXPECT_EQ(HdArtworkSwitchedOff(c.value), !c.loads) << (c.value ? c.value : "unset");
    // The same answer is checked through a real load: scale 2 with the artwork, scale 1 without
    // it.
    EXPECT_EQ(LoadSprite()->HighResScale(), c.loads ? 2 : 1) << (c.value ? c.value : "unset");
  }
}

TEST_F(HdArtworkTest, NamesAreLowerCaseHexOfTheResourceHash) {
  ArtConfig config(fixture_.folder() + "/settings", "art");
  const install::QhdSpec spec = sprite_.Spec();
  std::string upper = HdArtworkFileName(spec.hash);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // Puts the extension back in lower case, so that the hex digits alone differ from the expected
  // name.
  upper.replace(upper.size() - 4, 4, ".qhd");
  // A hash of decimal digits alone would read the same in upper case, and the check below would
  // prove nothing.
  ASSERT_NE(upper, HdArtworkFileName(spec.hash));  // the hash has a letter digit
  WriteArt(spec, upper);
  EXPECT_EQ(LoadSprite()->HighResScale(), 1);
  // The ten digits are padded with six zeros to the full 16 of a 64-bit hash.
  EXPECT_EQ(HdArtworkFileName(0xABCDEF0123ULL), "000000abcdef0123.qhd");
}

TEST_F(HdArtworkTest, TheTraceLineNamesTheFileTheSizeAndTheScale) {
  ArtConfig config(fixture_.folder() + "/settings", "art");
  const install::QhdSpec spec = sprite_.Spec();
  WriteArt(spec);
  // An empty value is enough to switch the trace on, unlike QOR_NO_HD, where empty leaves the
  // artwork as it is.
  test::ScopedEnvironment trace("QOR_HD_TRACE", "");
  ::testing::internal::CaptureStderr();
  LoadSprite();
  // The whole output is compared, so a second line would fail too. The size is that of the base
  // bitmap, not of the artwork.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "HD artwork: " + HdArtworkFileName(spec.hash) + " (3x2, 2x)\n");
}

TEST_F(HdArtworkTest, QorHd02SetsTheOwnKeyFlag) {
  ArtConfig config(fixture_.folder() + "/settings", "art");
  WriteArt(sprite_.Spec(true));
  const auto bitmap = LoadSprite();
  EXPECT_EQ(bitmap->HighResScale(), 2);
  EXPECT_EQ(bitmap->OwnKey(), 1);
}

TEST(HdArtworkScreen, AtWindowScaleTwoACanvasWithArtworkShowsTheArtworksPixels) {
  test::GameWindowFixture fixture;
  test::ScopedEnvironment no_hd("QOR_NO_HD", nullptr);
  // The scale outlives this test's objects, which is why the last line sets it back to 1.
  minwin::mwgdi::SetScreenScale(2);
  // An 8 x 8 sprite of one grey whose artwork is a checkerboard of single sub-pixels with a light frame.
  const std::vector<uint8_t> resource = install::SolidGreyDib(8, 8, 100);
  std::vector<uint8_t> art;
  for (int32_t y = 0; y < 16; ++y) {
    for (int32_t x = 0; x < 16; ++x) {
      const bool frame = x == 0 || y == 0 || x == 15 || y == 15;
      // Neighbouring sub-pixels differ, 60 beside 180, so a picture drawn from the base pixels,
      // all 100, could not pass for the artwork.
      art.push_back(frame ? 240 : ((x + y) % 2 == 0 ? 60 : 180));
    }
  }
  const std::string folder = fixture.toolkit().folder() + "/art";
  const uint64_t hash = install::ResourceHash(resource);
  WriteFile(folder + "/" + HdArtworkFileName(hash), install::QhdFile(install::QhdSpec{false, 8, 8, 2, hash, art}));
  // An absolute folder goes straight into the fixture's own store, so no ArtConfig is needed.
  fixture.toolkit().store().Set("hd_asset_dir", folder);
  test::ArtLibrary library;
  const minwin::HMODULE module = fixture.OpenArt(library.Bitmap(50, resource), "hd.dll", 3);
  ASSERT_NE(module, nullptr);
  const auto sprite = DibBitmap::ConstructFromResourceId(module, 50, kBitmapFromResource);
  ASSERT_EQ(sprite->HighResScale(), 2);

  const minwin::HDC dc = minwin::GetDC(fixture.app().Handle());
  auto canvas = DibBitmap::ConstructDibSectionLike(12, 12, sprite.get(), dc);
  ASSERT_EQ(DibBitmap::FillRect(canvas.get(), 0, 0, 12, 12, 30), 1);
  // The 8 x 8 sprite lands at (2, 2) of the 12 x 12 canvas, which leaves a border of 2 pixels
  // showing the fill of 30.
  ASSERT_EQ(DibBitmap::CopyTo(sprite.get(), canvas.get(), 2, 2, 0, 0, 0, 0), 1);
  ASSERT_EQ(DibBitmap::DrawToDc(canvas.get(), dc, kDrawThroughMemoryDc, minwin::SRCCOPY, 10, 10, 0, 0, 0, 0), 1);
  // A bitmap that is no section reaches the screen's high resolution through a temporary one, in either
  // draw mode.
  for (const int32_t mode : {kDrawThroughMemoryDc, 19}) {
    ASSERT_EQ(DibBitmap::DrawToDc(sprite.get(), dc, mode, minwin::SRCCOPY, 40, 10, 0, 0, 0, 0), 1);
    // The 8 x 8 rectangle covers 16 x 16 screen pixels at scale 2, as many as the artwork has, so
    // the two compare one to one.
    EXPECT_EQ(fixture.ScreenPicture(minwin::RECT{40, 10, 48, 18}).pixels, art) << mode;
    // The refilled canvas is drawn over the same place, so the next mode cannot pass on what this
    // one left on the screen.
    ASSERT_EQ(DibBitmap::FillRect(canvas.get(), 0, 0, 12, 12, 30), 1);
    ASSERT_EQ(DibBitmap::DrawToDc(canvas.get(), dc, kDrawThroughMemoryDc, minwin::SRCCOPY, 40, 10, 0, 0, 0, 0), 1);
  }
  minwin::ReleaseDC(fixture.app().Handle(), dc);
  // The rectangle is the 12 x 12 canvas drawn at (10, 10), its border of 30 included.
  EXPECT_TRUE(test::MatchesPicture(fixture.ScreenPicture(minwin::RECT{10, 10, 22, 22}),
                                   test::GameWindowFixture::PictureFolder() + "/hd_artwork_canvas_scale2.png",
                                   test::GameWindowFixture::OutputFolder()));
  minwin::mwgdi::SetScreenScale(1);
}

TEST(HdArtworkFile, ParsingRefusesEveryFieldThatDoesNotFitTheBitmap) {
  const SpriteArt sprite;
  const install::QhdSpec good = sprite.Spec();
  HdArtwork artwork;
  // The unchanged file must parse first; otherwise the refusals below could have a cause common to
  // them all.
  ASSERT_TRUE(ParseHdArtwork(install::QhdFile(good), good.hash, 3, 2, 256, artwork));
  EXPECT_EQ(artwork.scale, 2u);
  EXPECT_EQ(artwork.own_key, 0);
  ASSERT_TRUE(ParseHdArtwork(install::QhdFile(sprite.Spec(true)), good.hash, 3, 2, 256, artwork));
  EXPECT_EQ(artwork.own_key, 1);

  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    int32_t colours = 256;
  };
  std::vector<Case> cases;
  // Takes a fresh copy of the good spec for each case, applies the change to it and stores the
  // finished file, so changes do not add up.
  const auto with = [&](const char* what, auto change, int32_t colours = 256) {
    install::QhdSpec spec = good;
    change(spec);
    cases.push_back(Case{what, install::QhdFile(spec), colours});
  };
  with("scale 3", [](install::QhdSpec& s) {
    s.scale = 3;
    // 3 * 2 * 3 * 3 = 54 pixels fit scale 3, so the scale itself is left as the reason to refuse.
    s.pixels.assign(54, 1);
  });
  with("another hash", [](install::QhdSpec& s) { s.hash ^= 1; });
  with("another width", [](install::QhdSpec& s) { s.width = 4; });
  with("another height", [](install::QhdSpec& s) { s.height = 1; });
  // The field says 23 while 24 pixels follow.
  with("count field", [](install::QhdSpec& s) { s.count = 23; });
  with("a byte short", [](install::QhdSpec& s) { s.pixels.pop_back(); });
  with("a byte over", [](install::QhdSpec& s) { s.pixels.push_back(0); });
  // With 40 colours the valid indexes are 0 to 39, so 40 is the first one out of range.
  with(
      "index at the colour count", [](install::QhdSpec& s) { s.pixels[5] = 40; }, 40);
  std::vector<uint8_t> magic = install::QhdFile(good);
  // The seventh byte belongs to the magic; the rest of the file stays valid.
  magic[6] = '3';
  cases.push_back(Case{"magic", magic});
  cases.push_back(Case{"header only", std::vector<uint8_t>(magic.begin(), magic.begin() + 31)});
  for (const Case& c : cases) EXPECT_FALSE(ParseHdArtwork(c.file, good.hash, 3, 2, c.colours, artwork)) << c.what;
  // Below 256 colours every index is checked; under the count passes.
  install::QhdSpec low = good;
  // 39 is the highest index that 40 colours allow.
  low.pixels.assign(24, 39);
  EXPECT_TRUE(ParseHdArtwork(install::QhdFile(low), good.hash, 3, 2, 40, artwork));
  // These lie just outside the accepted range of 1 to 256 colours.
  for (const int32_t colours : {0, 257}) {
    EXPECT_FALSE(ParseHdArtwork(install::QhdFile(good), good.hash, 3, 2, colours, artwork)) << colours;
  }
  EXPECT_FALSE(ParseHdArtwork(install::QhdFile(good), good.hash, 0, 2, 256, artwork));
}

TEST(HdArtworkFile, TheSizeBoundHoldsWithoutOverflow) {
  // 0x4000000 / 4 / 4 / 2 = 0x200000 columns fit a height of 2 at scale 4; one more does not.
  HdArtwork artwork;
  install::QhdSpec spec{false, 0x200001, 2, 4, 7, {}};
  // The size asks for 0x200001 * 2 * 4 * 4 = 0x4000020 sub-pixels, 32 over the bound. Leaving out
  // the pixels spares the test a file of 64 MB.
  spec.count = 0;
  EXPECT_FALSE(ParseHdArtwork(install::QhdFile(spec), 7, 0x200001, 2, 256, artwork));
}

TEST(Rle8, DataThatLeavesTheImageOrEndsWithoutItsEndCodeFails) {
  std::vector<uint8_t> output;
  // A run of four 7s, then the end code 0, 1. The temporary vector lives until the call has
  // returned, so its pointer stays valid.
  EXPECT_TRUE(DecodeRle8(std::vector<uint8_t>{4, 7, 0, 1}.data(), 4, 4, 1, true, output));
  EXPECT_EQ(output, (std::vector<uint8_t>{7, 7, 7, 7}));
  // The code 0, 2 moves the position, here 5 to the right, which leaves a row 4 wide.
  EXPECT_FALSE(DecodeRle8(std::vector<uint8_t>{0, 2, 5, 0}.data(), 4, 4, 1, true, output));
  // The pixels are complete, but the end code is missing.
  EXPECT_FALSE(DecodeRle8(std::vector<uint8_t>{4, 7}.data(), 2, 4, 1, true, output));
  // The good output of the first call is gone after a failure, so a caller cannot take it for a
  // result.
  EXPECT_TRUE(output.empty());
}

// Index i of the palette is grey i, so the numbers expected in the tests below can be read as
// brightness.
std::unique_ptr<DibBitmap> GreyBitmap(int32_t width, int32_t height, const std::vector<uint8_t>& pixels,
                                      int32_t colours = 256) {
  return test::GreyBitmap(width, height, pixels, colours);
}

// Row counts rows of sub-pixels, not of pixels: at scale 4, rows 0 to 3 belong to the first row of
// the bitmap.
std::vector<uint8_t> SubRow(const DibBitmap& bitmap, int32_t row) {
  const auto& pixels = bitmap.HighResPixels();
  const size_t length = static_cast<size_t>(bitmap.HighResScale() * bitmap.Width());
  return std::vector<uint8_t>(pixels.begin() + static_cast<std::ptrdiff_t>(row * length),
                              pixels.begin() + static_cast<std::ptrdiff_t>((row + 1) * length));
}

TEST(PixelArtUpscaler, KeyPixelsStayKeyAndTheOwnColourWinsOverACubeColourNoNearer) {
  auto bitmap = GreyBitmap(2, 1, {0, 200});  // key 0 from the first pixel
  InversePaletteCube cube;
  ASSERT_EQ(DibBitmap::UpscalePixelArt4x(cube, bitmap.get()), 1);
  ASSERT_EQ(bitmap->HighResScale(), 4);
  for (int32_t row = 0; row < 4; ++row) {
    // The key neighbour carries no weight, so the blend of 200 is 200 itself. Its cube cell, 200 /
    // 8 = 25, holds grey 204, which is farther off than the pixel's own colour.
    EXPECT_EQ(SubRow(*bitmap, row), (std::vector<uint8_t>{0, 0, 0, 0, 200, 200, 200, 200})) << row;
  }
  // Already high resolution: nothing more is done.
  EXPECT_EQ(DibBitmap::UpscalePixelArt4x(cube, bitmap.get()), 1);
}

TEST(PixelArtUpscaler, EdgesBlendTowardsTheNeighbourThroughTheNearestPaletteColour) {
  auto bitmap = GreyBitmap(2, 1, {100, 200});
  // Otherwise 100, the first pixel, would be the key and take no part in the blend.
  bitmap->SetKeyIndex(255);
  InversePaletteCube cube;
  ASSERT_EQ(DibBitmap::UpscalePixelArt4x(cube, bitmap.get()), 1);
  // Sub-column 2 weighs 7:1 (113, cell centre 116), sub-column 3 weighs 5:3 (138, cell centre 140).
  EXPECT_EQ(SubRow(*bitmap, 0), (std::vector<uint8_t>{100, 100, 116, 140, 164, 188, 200, 200}));
  EXPECT_EQ(SubRow(*bitmap, 3), SubRow(*bitmap, 0));  // one row: the neighbour row is the row itself
}

TEST(PixelArtUpscaler, RowsBlendTowardsTheRowAboveAndBelowAlike) {
  auto bitmap = GreyBitmap(1, 2, {100, 200});
  bitmap->SetKeyIndex(255);
  InversePaletteCube cube;
  ASSERT_EQ(DibBitmap::UpscalePixelArt4x(cube, bitmap.get()), 1);
  std::vector<uint8_t> column;
  // The bitmap is one pixel wide, so the sideways neighbour is the pixel itself and any sub-column
  // shows the vertical blend alone.
  for (int32_t row = 0; row < 8; ++row) column.push_back(SubRow(*bitmap, row)[3]);
  EXPECT_EQ(column, (std::vector<uint8_t>{100, 100, 116, 140, 164, 188, 200, 200}));
}

TEST(PixelArtUpscaler, RefusesTooManyPixelsAnIndexPastTheColoursAndAKeyPastThem) {
  InversePaletteCube cube;
  const auto model = GreyBitmap(2, 1, {1, 2});
  // 2048 * 2048 pixels times 16 sub-pixels make 0x4000000, the bound that artwork files have too;
  // one more column goes past it.
  auto big = DibBitmap::ConstructBlankLike(2049, 2048, model.get());
  ASSERT_TRUE(big->IsLoaded());
  EXPECT_EQ(DibBitmap::UpscalePixelArt4x(cube, big.get()), 0);
  auto fits = DibBitmap::ConstructBlankLike(2048, 2048, model.get());
  EXPECT_EQ(DibBitmap::UpscalePixelArt4x(cube, fits.get()), 1);

  auto few = GreyBitmap(2, 1, {1, 2}, 16);
  // The index is changed after loading, so it is the upscaler that has to notice it. With 16
  // colours the last valid index is 15.
  few->Pixels()[1] = 16;
  EXPECT_EQ(DibBitmap::UpscalePixelArt4x(cube, few.get()), 0);
  // A refusal leaves no partial result behind.
  EXPECT_TRUE(few->HighResPixels().empty());
  few->Pixels()[1] = 15;
  few->SetKeyIndex(16);
  EXPECT_EQ(DibBitmap::UpscalePixelArt4x(cube, few.get()), 0);
  few->SetKeyIndex(1);
  EXPECT_EQ(DibBitmap::UpscalePixelArt4x(cube, few.get()), 1);
}

// Every cell of the cube holds the nearest colour to its centre, the lowest index of equally near ones, never
// the key: palettes whose channels take few values, so that many distances tie, and with repeated colours.
TEST(PixelArtUpscaler, EachCubeCellIsTheLowestOfTheNearestColoursOtherThanTheKey) {
  struct Case {
    int32_t colours;
    uint8_t key;
    uint32_t seed;
  };
  // In the third case the key 200 lies past the 64 colours, so no palette entry is left out.
  for (const Case& c : {Case{64, 7, 1}, Case{16, 0, 2}, Case{64, 200, 3}}) {
    SCOPED_TRACE("seed " + std::to_string(c.seed));
    // Each level is the centre of a step of 8, for example 12 = 8 * 1 + 4, so exact hits and equal
    // distances are common.
    static constexpr uint8_t kLevels[] = {4, 12, 20, 100, 252};
    uint32_t state = c.seed;
    const auto level = [&state] {
      // A fixed seed gives the same palette on each run. The index is taken from the upper bits,
      // as the low bits of such a generator repeat after a few steps.
      state = state * 1103515245 + 12345;
      return uint32_t{kLevels[(state >> 16) % std::size(kLevels)]};
    };
    install::BmpSpec spec;
    spec.colours_used = static_cast<uint32_t>(c.colours);
    for (int32_t i = 0; i < c.colours; ++i) spec.palette.push_back(level() << 16 | level() << 8 | level());
    spec.pixels.assign(8, 1);
    const std::vector<uint8_t> file = install::BmpFile(spec);
    DibBitmap bitmap;
    ASSERT_TRUE(bitmap.LoadFileImage(file.data(), file.size()));
    bitmap.SetKeyIndex(c.key);
    InversePaletteCube cube;
    cube.Update(bitmap);
    int32_t wrong = 0;
    for (int32_t cell = 0; cell < static_cast<int32_t>(InversePaletteCube::kCells); ++cell) {
      // A cell number holds five bits each of red, green and blue, from high to low, and the
      // centre of step n is 8 * n + 4. Cell 1 is therefore (4, 4, 12).
      const int32_t red = 8 * (cell >> 10) + 4;
      const int32_t green = 8 * ((cell >> 5) & 31) + 4;
      const int32_t blue = 8 * (cell & 31) + 4;
      int32_t nearest = c.key;
      int32_t nearest_distance = 1 << 30;
      for (int32_t i = 0; i < c.colours; ++i) {
        const uint32_t colour = spec.palette[static_cast<size_t>(i)];
        const int32_t dr = static_cast<int32_t>(colour >> 16) - red;
        const int32_t dg = static_cast<int32_t>((colour >> 8) & 0xFF) - green;
        const int32_t db = static_cast<int32_t>(colour & 0xFF) - blue;
        // The strict comparison keeps the first, and so the lowest, of equally near indexes.
        if (i != c.key && dr * dr + dg * dg + db * db < nearest_distance) {
          nearest_distance = dr * dr + dg * dg + db * db;
          nearest = i;
        }
      }
      wrong += cube.cube[cell] != nearest;
    }
    EXPECT_EQ(wrong, 0);
  }
}

// The blend as stated, one sub-pixel at a time, for the cube's colours: what the upscaler's cached quarters
// must give pixel for pixel.
std::vector<uint8_t> StatedUpscale(const InversePaletteCube& cube, const DibBitmap& bitmap) {
  // Weights along one axis in eighths, by place in the quarter grid: 5 + 3 or 7 + 1. Multiplied
  // for both axes they add up to 64; a corner sub-pixel takes 25 of its own pixel, 15 of each side
  // neighbour and 9 of the diagonal one.
  static constexpr int32_t kOwn[4] = {5, 7, 7, 5};
  static constexpr int32_t kNeighbour[4] = {3, 1, 1, 3};
  const int32_t width = bitmap.Width();
  const int32_t rows = bitmap.AbsHeight();
  const auto at = [&](int32_t x, int32_t y) {
    // Past an edge the edge pixel stands in for the missing neighbour.
    return bitmap.PixelAt(std::clamp(x, 0, width - 1), std::clamp(y, 0, rows - 1));
  };
  // Colours are stored four bytes to an index, blue first, then green and red.
  const auto channel = [&](uint8_t index, int32_t c) { return int32_t{cube.colours[4 * index + c]}; };
  std::vector<uint8_t> out(static_cast<size_t>(16 * width * rows));
  for (int32_t y = 0; y < 4 * rows; ++y) {
    for (int32_t x = 0; x < 4 * width; ++x) {
      const int32_t r = y % 4;
      const int32_t c = x % 4;
      const uint8_t p = at(x / 4, y / 4);
      uint8_t& result = out[static_cast<size_t>(y * 4 * width + x)];
      // A key pixel passes through unblended, so the transparent outline keeps its shape.
      if (p == cube.key) {
        result = p;
        continue;
      }
      // Sub-pixels 0 and 1 lean towards the left neighbour, 2 and 3 towards the right; the next
      // line does the same for up and down.
      const int32_t nx = x / 4 + (c < 2 ? -1 : 1);
      const int32_t ny = y / 4 + (r < 2 ? -1 : 1);
      const uint8_t samples[4] = {p, at(nx, y / 4), at(x / 4, ny), at(nx, ny)};
      const int32_t weights[4] = {kOwn[r] * kOwn[c], kOwn[r] * kNeighbour[c], kNeighbour[r] * kOwn[c],
                                  kNeighbour[r] * kNeighbour[c]};
      int32_t sum[3] = {0, 0, 0};
      int32_t total = 0;
      for (int32_t n = 0; n < 4; ++n) {
        // A key neighbour drops out of both the sum and the total, so its colour does not bleed
        // into the figure. The total cannot reach 0, since p itself is not the key and weighs at
        // least 25.
        if (samples[n] == cube.key) continue;
        for (int32_t ch = 0; ch < 3; ++ch) sum[ch] += weights[n] * channel(samples[n], ch);
        total += weights[n];
      }
      int32_t mean[3];
      // Adding half the total rounds to the nearest value instead of down.
      for (int32_t ch = 0; ch < 3; ++ch) mean[ch] = (sum[ch] + total / 2) / total;
      // Dividing by 8 turns each channel into its step of 0 to 31. A grey of 113 gives step 14 in
      // all three, so cell 14 * 1024 + 14 * 32 + 14 = 14798.
      const uint8_t candidate = cube.cube[mean[2] / 8 * 1024 + mean[1] / 8 * 32 + mean[0] / 8];
      const auto distance = [&](uint8_t index) {
        int32_t d = 0;
        for (int32_t ch = 0; ch < 3; ++ch) d += (channel(index, ch) - mean[ch]) * (channel(index, ch) - mean[ch]);
        return d;
      };
      // On equal distance the pixel keeps its own colour.
      result = distance(candidate) < distance(p) ? candidate : p;
    }
  }
  return out;
}

// A 23 x 17 figure of scattered colours with key pixels (index 3) inside and on its edges.
std::vector<uint8_t> ScatteredFigure() {
  std::vector<uint8_t> pixels(23 * 17);
  uint32_t state = 12345;
  for (uint8_t& pixel : pixels) {
    state = state * 1103515245u + 12345u;
    // About one pixel in nine becomes the key, and the others get 16 to 55, so no coloured pixel
    // is the key by accident.
    pixel = static_cast<uint8_t>((state >> 16) % 9 == 0 ? 3 : 16 + (state >> 20) % 40);
  }
  pixels[0] = 3;
  return pixels;
}

std::unique_ptr<DibBitmap> PaletteBitmap(const std::vector<uint8_t>& pixels, uint32_t tint) {
  install::BmpSpec spec;
  spec.width = 23;
  spec.height = 17;
  // Each fifth colour is altered by the tint and the others stay grey; a tint of 0 gives the plain
  // grey palette.
  for (uint32_t i = 0; i < 256; ++i) spec.palette.push_back((i * 0x010101u) ^ (i % 5 == 0 ? tint : 0));
  spec.pixels = pixels;
  auto bitmap = std::make_unique<DibBitmap>();
  const std::vector<uint8_t> file = install::BmpFile(spec);
  EXPECT_TRUE(bitmap->LoadFileImage(file.data(), file.size()));
  bitmap->SetKeyIndex(3);
  return bitmap;
}

TEST(PixelArtUpscaler, CachedBlendsAndChangedFramesGiveTheStatedPixelsAndNeverOutliveTheirPalette) {
  const std::vector<uint8_t> pixels = ScatteredFigure();
  InversePaletteCube cube;
  // The cube is kept while the palette goes from grey to tinted and back, so a blend cached for
  // one palette would show up as a wrong pixel under the next.
  for (const uint32_t tint : {0u, 0x3000C0u, 0u}) {
    SCOPED_TRACE(tint);
    auto bitmap = PaletteBitmap(pixels, tint);
    // The second pass finds every blend cached and nothing changed; the third changes a band, an edge
    // column and the last row, as a talking figure's delta frame would.
    for (int32_t pass = 0; pass < 3; ++pass) {
      if (pass == 2) {
        const auto pixel = [&](int32_t x, int32_t y) -> uint8_t& {
          // Pixels are addressed in stored order, so the row counted from the top is first turned
          // into its storage row.
          return bitmap->Pixels()[static_cast<ptrdiff_t>(bitmap->StorageRow(y)) * bitmap->RowStride() + x];
        };
        for (int32_t y = 3; y < 9; ++y) {
          for (int32_t x = 9; x < 12; ++x) pixel(x, y) = static_cast<uint8_t>(16 + (x * y) % 40);
        }
        // This puts a key pixel on the right edge, which also changes the blends of the pixels
        // around it.
        pixel(22, 5) = 3;
        pixel(0, 16) = 50;
      }
      // The upscaler leaves a bitmap that already has high-resolution pixels alone, so they must
      // go before it will work again.
      bitmap->DropHighResPixels();
      ASSERT_EQ(DibBitmap::UpscalePixelArt4x(cube, bitmap.get()), 1);
      EXPECT_EQ(bitmap->HighResPixels(), StatedUpscale(cube, *bitmap)) << pass;
    }
  }
}

TEST(InversePaletteCube, NeverAnswersTheKeyAndTakesTheLowestIndexOnATie) {
  InversePaletteCube cube;
  cube.Update(*GreyBitmap(2, 1, {4, 1}));  // key 4, the exact grey of cell (0, 0, 0)'s centre
  EXPECT_EQ(cube.cube[0], 3);               // greys 3 and 5 lie as near
  // Grey 7 is 9 + 9 + 25 = 43 away, against 44 for grey 6 and 48 for grey 8.
  EXPECT_EQ(cube.cube[1], 7);               // centre (red 4, green 4, blue 12) lies nearest grey 7
}

TEST(InversePaletteCube, IsRebuiltOnlyWhenThePaletteTheCountOrTheKeyChange) {
  InversePaletteCube cube;
  auto bitmap = GreyBitmap(2, 1, {0, 1});
  cube.Update(*bitmap);
  EXPECT_EQ(cube.cube[0], 4);  // the cell centre (4, 4, 4)
  // The last cell has its centre at 8 * 31 + 4 = 252 in each channel.
  EXPECT_EQ(cube.cube[31 * 1024 + 31 * 32 + 31], 252);
  // A rebuild would put a grey near (4, 4, 44) into cell 5, never 77, so a surviving 77 means that
  // nothing was rebuilt.
  const auto poke = [&] { cube.cube[5] = 77; };
  const auto rebuilt = [&] { return cube.cube[5] != 77; };
  poke();
  cube.Update(*bitmap);
  EXPECT_FALSE(rebuilt());
  bitmap->SetKeyIndex(1);
  cube.Update(*bitmap);
  EXPECT_TRUE(rebuilt());
  poke();
  auto fewer = GreyBitmap(2, 1, {0, 1}, 255);
  // The key stays 1, which leaves the colour count, 255 after 256, as the one difference.
  fewer->SetKeyIndex(1);
  cube.Update(*fewer);
  EXPECT_TRUE(rebuilt());
  poke();
  std::vector<uint32_t> palette = install::GreyPalette(255);
  // One changed entry must be enough, even one that is not the nearest colour to the poked cell.
  palette[200] = 0x000102;
  install::BmpSpec spec;
  spec.width = 2;
  spec.height = 1;
  spec.palette = palette;
  spec.colours_used = 255;
  // The first pixel sets the key, so 1 keeps it the same as before and the palette alone differs.
  spec.pixels = {1, 1};
  const std::vector<uint8_t> file = install::BmpFile(spec);
  DibBitmap changed;
  ASSERT_TRUE(changed.LoadFileImage(file.data(), file.size()));
  cube.Update(changed);
  EXPECT_TRUE(rebuilt());
}

}  // namespace
}  // namespace qor::ui
