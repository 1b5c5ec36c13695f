// The HD review: its targets.tsv, its pages and captions, the checks it makes of each companion, and the
// artwork folder it puts back.
#include "smoke/review/native_hd_review.h"

#include <SDL3/SDL_surface.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "install/hd_artwork_file.h"
#include "minwin/config_store.h"
#include "minwin/little_endian.h"
#include "minwin/screen_surface.h"
#include "support/art_library.h"
#include "support/colour_picture.h"
#include "support/file_bytes.h"
#include "support/game_window_fixture.h"
#include "support/grey_bitmap.h"
#include "support/review_output.h"
#include "support/scoped_environment.h"
#include "support/startup_asset_builder.h"
#include "support/test_folders.h"
#include "support/toolkit_fixture.h"
#include "support/ui_smoke_fixture.h"
#include "ui/map/sector_indicator_icons.h"
#include "ui/toolkit/hd_artwork.h"
#include "ui/toolkit/qor_app.h"

namespace qor::smoke {
namespace {

using test::ThrownText;

// ---- targets.tsv ----

struct TargetsCase {
  const char* name;
  std::string text;
  std::string error;  // "" when the text reads
  std::vector<HdReviewTarget> targets = {};
};

TEST(HdReviewTargets, ReadsDataLinesAndRefusesMalformedOnesByLineNumber) {
  const std::vector<TargetsCase> cases = {
      {"header, comment and blank skipped",
       "module_filename\tresource_id\tgroup\tlabel\n# a comment\n\nORBVIEW.DLL\t10771\tmarkers\tfirst\n",
       "",
       {{"ORBVIEW.DLL", 10771, "markers", "first"}}},
      {"hexadecimal and octal ids", "a.dll\t0x2A13\tg\thex\na.dll\t0X10\tg\tupper\na.dll\t017\tg\toctal\n", "",
       {{"a.dll", 10771, "g", "hex"}, {"a.dll", 16, "g", "upper"}, {"a.dll", 15, "g", "octal"}}},
      {"leading blank and sign as the conversion takes them", "a.dll\t +12\tg\tl", "", {{"a.dll", 12, "g", "l"}}},
      {"CR LF lines read like LF lines", "module_filename\tid\tgroup\tlabel\r\n\r\na.dll\t5\tg\tl\r\n", "",
       {{"a.dll", 5, "g", "l"}}},
      {"the largest 32-bit id", "a.dll\t4294967295\tg\tl\n", "", {{"a.dll", 4294967295u, "g", "l"}}},
      {"header of three fields", "module_filename\tresource_id\tgroup\n", "Native HD review: malformed targets.tsv line 1"},
      {"five fields", "# c\na.dll\t1\tg\tl\textra\n", "Native HD review: malformed targets.tsv line 2"},
      {"empty module", "\t1\tg\tl\n", "Native HD review: malformed targets.tsv line 1"},
      {"empty group", "a.dll\t1\t\tl\n", "Native HD review: malformed targets.tsv line 1"},
      {"empty label", "\n\na.dll\t1\tg\t\n", "Native HD review: malformed targets.tsv line 3"},
      {"text after the number", "a.dll\t1\tg\tl\na.dll\t10771 \tg\tl\n", "Native HD review: invalid resource id on line 2"},
      {"only comments and blanks", "# one\n\n#two\r\n", "Native HD review: targets.tsv contains no targets"},
      {"only the header", "module_filename\tx\ty\tz\n", "Native HD review: targets.tsv contains no targets"},
      {"nothing", "", "Native HD review: targets.tsv contains no targets"},
  };
  for (const TargetsCase& c : cases) {
    std::vector<HdReviewTarget> read;
    const std::string error = ThrownText([&] { read = ReadHdReviewTargets(c.text); });
    EXPECT_EQ(error, c.error) << c.name;
    if (c.error.empty()) {
      EXPECT_EQ(read, c.targets) << c.name;
    }
  }
}

TEST(HdReviewTargets, AnIdBeyondThirtyTwoBitsIsOutOfRangeAndNoNumberIsAnInvalidArgument) {
  for (const char* id : {"0x100000000", "4294967296", "-1", "99999999999999999999999"}) {
    EXPECT_THROW(ReadHdReviewTargets(std::string("a.dll\t") + id + "\tg\tl\n"), std::out_of_range) << id;
  }
  for (const char* id : {"", "x12", "+"}) {
    EXPECT_THROW(ReadHdReviewTargets(std::string("a.dll\t") + id + "\tg\tl\n"), std::invalid_argument) << id;
  }
}

// ---- pages and captions ----

TEST(HdReviewPages, FileNamesReplaceEveryCharacterButLettersAndDigits) {
  EXPECT_EQ(HdReviewPageFileName("fleet icons", 2), "fleet_icons_page_002.bmp");
  EXPECT_EQ(HdReviewPageFileName("Tabs/side-1", 1), "Tabs_side_1_page_001.bmp");
  EXPECT_EQ(HdReviewPageFileName("x", 1000), "x_page_1000.bmp");
}

TEST(HdReviewPages, CaptionsOfThirtyEightCharactersStayWholeAndLongerOnesEndInDots) {
  // "10771 A.DLL " is 12 characters.
  const HdReviewTarget whole{"A.DLL", 10771, "g", std::string(26, 'w')};
  EXPECT_EQ(HdReviewCaption(whole), "10771 A.DLL " + std::string(26, 'w'));
  const HdReviewTarget cut{"A.DLL", 10771, "g", std::string(27, 'w')};
  EXPECT_EQ(HdReviewCaption(cut), "10771 A.DLL " + std::string(23, 'w') + "...");
  EXPECT_EQ(HdReviewCaption(cut).size(), 38u);
}

TEST(HdReviewPages, OddSlotsDrawInTheRightHalfTwoSlotsARow) {
  const int32_t expected[8][2] = {{0, 0}, {320, 0}, {0, 120}, {320, 120}, {0, 240}, {320, 240}, {0, 360}, {320, 360}};
  for (int32_t k = 0; k < 8; ++k) {
    EXPECT_EQ(HdReviewSlotOrigin(k).x, expected[k][0]) << k;
    EXPECT_EQ(HdReviewSlotOrigin(k).y, expected[k][1]) << k;
  }
}

// ---- the artwork folder ----

TEST(HdAssetDirGuard, AnAbsentKeyStaysAbsentAndAPresentOneGetsItsValueBack) {
  minwin::ConfigStore store;
  {
    const HdAssetDirGuard guard(&store, "/review");
    EXPECT_EQ(store.Get("hd_asset_dir", "unset"), "/review");
  }
  EXPECT_EQ(store.Get("hd_asset_dir", "unset"), "unset");
  EXPECT_TRUE(store.entries().empty());
  // With the key gone the environment's default folder is in force again.
  EXPECT_EQ(ui::HdArtworkFolder(&store, "/default"), "/default");

  for (const char* before : {"", "/own"}) {
    store.Set("HD_Asset_Dir", before);
    {
      const HdAssetDirGuard guard(&store, "/review");
      EXPECT_EQ(store.Get("hd_asset_dir", "unset"), "/review");
    }
    EXPECT_EQ(store.Get("hd_asset_dir", "unset"), before);
    store.Remove("hd_asset_dir");
  }
  const HdAssetDirGuard nothing(nullptr, "/review");
}

// ---- the review itself ----

constexpr int32_t kWidth = 8;
constexpr int32_t kHeight = 6;
constexpr uint8_t kKey = 0;
constexpr uint8_t kBody = 90;

// An 8 x 6 picture keyed at its left corners, the rest one grey shade per picture. The review's copy of
// the composed picture takes its key from its first stored pixel, the bottom-left one of a bottom-up
// template, as classic art keys that corner.
std::vector<uint8_t> Picture(uint8_t shade) {
  std::vector<uint8_t> pixels(kWidth * kHeight, shade);
  pixels[0] = kKey;
  pixels[(kHeight - 1) * kWidth] = kKey;
  return pixels;
}

// Its plain 4x enlargement.
std::vector<uint8_t> Enlarged(int32_t width, int32_t height, const std::vector<uint8_t>& pixels) {
  std::vector<uint8_t> out;
  for (int32_t y = 0; y < 4 * height; ++y) {
    for (int32_t x = 0; x < 4 * width; ++x) out.push_back(pixels[static_cast<size_t>((y / 4) * width + x / 4)]);
  }
  return out;
}

class NativeHdReviewTest : public ::testing::Test {
 protected:
  NativeHdReviewTest() {
    model_ = test::GreyBitmap(4, 4, std::vector<uint8_t>(16, 0));
    folder_ = fixture_.toolkit().folder() + "/review";
    test::MakeFolders(folder_);
  }
  ~NativeHdReviewTest() override { minwin::mwgdi::SetScreenScale(1); }

  // Adds bitmap `id` of the shade to the library with a companion in the review folder: its enlargement
  // with one sub-pixel changed (kDetail, kOwnKey as a QORHD02 file), the plain enlargement, or none.
  enum class Companion { kDetail, kPlain, kNone, kOwnKey };
  void AddPicture(test::ArtLibrary& library, uint16_t id, uint8_t shade, Companion companion) {
    const std::vector<uint8_t> pixels = Picture(shade);
    const std::vector<uint8_t> resource = install::GreyDib(kWidth, kHeight, pixels);
    library.Bitmap(id, resource);
    if (companion == Companion::kNone) return;
    std::vector<uint8_t> art = Enlarged(kWidth, kHeight, pixels);
    if (companion != Companion::kPlain) art[static_cast<size_t>(4 * kWidth * 9 + 9)] = static_cast<uint8_t>(shade + 1);
    const uint64_t hash = install::ResourceHash(resource);
    install::QhdSpec spec{companion == Companion::kOwnKey, kWidth, kHeight, 4, hash, art};
    test::WriteBytes(folder_ + "/" + ui::HdArtworkFileName(hash), install::QhdFile(spec));
  }
  void WriteLibrary(test::ArtLibrary& library, const std::string& name) {
    ASSERT_NE(library.Open(fixture_.toolkit().folder(), name), nullptr);
  }
  void WriteTargets(const std::string& text) { test::WriteBytes(folder_ + "/targets.tsv", {text.begin(), text.end()}); }
  std::string Run() {
    const test::ScopedEnvironment set("QOR_HD_REVIEW_DIR", folder_.c_str());
    return ThrownText([&] { RunNativeHdReview(fixture_.toolkit().folder(), *model_); });
  }
  std::set<std::string> Pages() {
    std::set<std::string> names = test::FileNamesIn(folder_);
    for (auto name = names.begin(); name != names.end();) {
      name = name->ends_with(".bmp") ? std::next(name) : names.erase(name);
    }
    return names;
  }
  // Whether any pixel of the logical screen's rectangle is not the canvas's index 0.
  bool AnyDrawnIn(int32_t x, int32_t y, int32_t width, int32_t height) const {
    for (int32_t row = y; row < y + height; ++row) {
      for (int32_t column = x; column < x + width; ++column) {
        if (ScreenAt(column, row) != 0) return true;
      }
    }
    return false;
  }
  uint8_t ScreenAt(int32_t x, int32_t y) const {
    const minwin::mwgdi::Surface screen = minwin::mwgdi::GetScreenSurface();
    return screen.pixels[static_cast<size_t>(y) * static_cast<size_t>(screen.pitch) + static_cast<size_t>(x)];
  }

  test::GameWindowFixture fixture_;
  test::ScopedEnvironment no_hd_{"QOR_NO_HD", nullptr};
  test::ScopedEnvironment asset_dir_{"QOR_HD_ASSET_DIR", nullptr};
  std::unique_ptr<ui::DibBitmap> model_;
  std::string folder_;
};

TEST_F(NativeHdReviewTest, WithTheFolderUnsetOrEmptyNothingIsCreatedReadOrChanged) {
  std::filesystem::remove_all(folder_);
  for (const char* value : {static_cast<const char*>(nullptr), ""}) {
    const test::ScopedEnvironment set("QOR_HD_REVIEW_DIR", value);
    EXPECT_EQ(ThrownText([&] { RunNativeHdReview(std::nullopt, *model_); }), "");
  }
  EXPECT_FALSE(std::filesystem::exists(folder_));
  EXPECT_EQ(fixture_.toolkit().store().Get("hd_asset_dir", "unset"), "unset");
  EXPECT_EQ(minwin::mwgdi::GetScreenScale(), 1);
}

TEST_F(NativeHdReviewTest, NineTargetsOfAGroupFillTwoPagesTheLastWithOnePairInSlotZero) {
  test::ArtLibrary library;
  std::string targets = "module_filename\tresource_id\tgroup\tlabel\r\n";
  for (uint16_t n = 0; n < 9; ++n) {
    AddPicture(library, static_cast<uint16_t>(100 + n), static_cast<uint8_t>(kBody + n),
               n == 3 ? Companion::kOwnKey : Companion::kDetail);
    targets += "art.dll\t" + std::to_string(100 + n) + "\tfleet icons\tpicture " + std::to_string(n) + "\r\n";
  }
  WriteLibrary(library, "art.dll");
  WriteTargets(targets);
  EXPECT_EQ(Run(), "");
  EXPECT_EQ(Pages(), (std::set<std::string>{"fleet_icons_page_001.bmp", "fleet_icons_page_002.bmp"}));
  for (const std::string& page : Pages()) {
    EXPECT_EQ(std::filesystem::file_size(folder_ + "/" + page), 14745654u) << page;
  }
  // The screen shows the last page at the scale it had: picture 8 in slot 0, its ORIGINAL at
  // ((150 - 8) / 2 + 5, (85 - 6) / 2 + 27) and its HD copy 160 to the right; slot 1 is empty.
  EXPECT_EQ(minwin::mwgdi::GetScreenScale(), 1);
  EXPECT_EQ(ScreenAt(76 + 1, 66 + 1), kBody + 8);
  EXPECT_EQ(ScreenAt(76 + 160 + 1, 66 + 1), kBody + 8);
  EXPECT_EQ(ScreenAt(320 + 76 + 1, 66 + 1), 0);
  // "ORIGINAL" and "HD 4x" stand under slot 0's pair at (45, 115) and (210, 115); slot 1 has no labels.
  EXPECT_TRUE(AnyDrawnIn(45, 115, 60, 5));
  EXPECT_TRUE(AnyDrawnIn(210, 115, 30, 5));
  EXPECT_FALSE(AnyDrawnIn(320 + 45, 115, 60, 5));
  EXPECT_FALSE(AnyDrawnIn(0, 100, 45, 20));
  // The artwork folder key was absent and is absent again.
  EXPECT_EQ(fixture_.toolkit().store().Get("hd_asset_dir", "unset"), "unset");
}

// A 24-bit bottom-up BMP as the review writes it, read into a picture.
test::ColourPicture ReadReviewCapture(const std::string& path) {
  const std::vector<uint8_t> bytes = test::ReadFileBytes(path);
  test::ColourPicture picture;
  if (bytes.size() < 54) return picture;
  picture.width = static_cast<int32_t>(minwin::ReadLe32(bytes.data() + 18));
  picture.height = static_cast<int32_t>(minwin::ReadLe32(bytes.data() + 22));
  const size_t stride = (static_cast<size_t>(picture.width) * 3 + 3) / 4 * 4;
  if (bytes.size() < 54 + stride * static_cast<size_t>(picture.height)) return {};
  // Sized once and filled a row at a time by SDL's converter: a capture is five million pixels, and a loop over
  // them in the sanitized test program takes a good part of a second.
  const size_t out_stride = static_cast<size_t>(picture.width) * 4;
  picture.pixels.resize(out_stride * static_cast<size_t>(picture.height));
  for (int32_t y = 0; y < picture.height; ++y) {
    const uint8_t* row = bytes.data() + 54 + static_cast<size_t>(picture.height - 1 - y) * stride;
    if (!SDL_ConvertPixels(picture.width, 1, SDL_PIXELFORMAT_BGR24, row, static_cast<int>(stride),
                           SDL_PIXELFORMAT_RGBA32, picture.pixels.data() + static_cast<size_t>(y) * out_stride,
                           static_cast<int>(out_stride))) {
      return {};
    }
  }
  return picture;
}

TEST_F(NativeHdReviewTest, APageLaysItsEightPairsOutInTwoColumnsWithTheirCaptionsAndLabels) {
  test::ArtLibrary library;
  std::string targets;
  for (uint16_t n = 0; n < 8; ++n) {
    AddPicture(library, static_cast<uint16_t>(100 + n), static_cast<uint8_t>(kBody + 20 * n),
               n == 5 ? Companion::kOwnKey : Companion::kDetail);
    // Slot 6's caption is 40 characters long and is cut to 35 and "...".
    const std::string label = n == 6 ? "a label that runs on too far" : "picture " + std::to_string(n);
    targets += "art.dll\t" + std::to_string(100 + n) + "\tpage\t" + label + "\n";
  }
  WriteLibrary(library, "art.dll");
  WriteTargets(targets);
  ASSERT_EQ(Run(), "");
  ASSERT_EQ(Pages(), (std::set<std::string>{"page_page_001.bmp"}));
  // Slot k at (320 for odd k, (k / 2) * 120), four times over: its caption, its ORIGINAL picture, its HD
  // copy 160 to the right with the changed sub-pixel, and "ORIGINAL" and "HD 4x" under them.
  EXPECT_TRUE(test::MatchesColourPicture(ReadReviewCapture(folder_ + "/page_page_001.bmp"),
                                         test::SourceFolder("smoke/review/pictures") + "/hd_review_page_of_eight.png",
                                         test::BuildFolder("picture_differences")));
}

TEST_F(NativeHdReviewTest, GroupsGoInByteOrderUpperCaseFirstWhateverTheFileOrder) {
  test::ArtLibrary library;
  AddPicture(library, 100, kBody, Companion::kDetail);
  AddPicture(library, 101, kBody + 1, Companion::kNone);
  WriteLibrary(library, "art.dll");
  // "Zeta" sorts before "alpha": its failure comes first, and no page of "alpha" is written.
  WriteTargets("art.dll\t100\talpha\tfine\nart.dll\t101\tZeta\tbare\n");
  EXPECT_EQ(Run(), "Native HD review: 4x companion missing for art.dll:bare");
  EXPECT_TRUE(Pages().empty());
  WriteTargets("art.dll\t100\tZeta\tfine\nart.dll\t101\talpha\tbare\n");
  EXPECT_EQ(Run(), "Native HD review: 4x companion missing for art.dll:bare");
  EXPECT_EQ(Pages(), (std::set<std::string>{"Zeta_page_001.bmp"}));
}

TEST_F(NativeHdReviewTest, APlainEnlargementOrAMissingCompanionFailsWithItsLabel) {
  test::ArtLibrary library;
  AddPicture(library, 100, kBody, Companion::kPlain);
  AddPicture(library, 101, kBody + 1, Companion::kNone);
  WriteLibrary(library, "art.dll");
  WriteTargets("art.dll\t100\tg\tplain\n");
  EXPECT_EQ(Run(), "Native HD review: 4x detail matches every logical pixel for plain");
  WriteTargets("art.dll\t101\tg\tbare\n");
  EXPECT_EQ(Run(), "Native HD review: 4x companion missing for art.dll:bare");
  EXPECT_TRUE(Pages().empty());
  // A failure puts the artwork folder back as well.
  EXPECT_EQ(fixture_.toolkit().store().Get("hd_asset_dir", "unset"), "unset");
}

TEST_F(NativeHdReviewTest, ALibraryThatCannotBeOpenedHasNoCompanion) {
  WriteTargets("gone.dll\t100\tg\tno library\n");
  EXPECT_EQ(Run(), "Native HD review: 4x companion missing for gone.dll:no library");
}

TEST_F(NativeHdReviewTest, AnIdsHighSixteenBitsNameTheSlotOfItsLibraryAndASlotHoldingAnotherIsRefused) {
  test::ArtLibrary library;
  AddPicture(library, 100, kBody, Companion::kDetail);
  WriteLibrary(library, "art.dll");
  test::ArtLibrary other;
  AddPicture(other, 100, kBody + 1, Companion::kDetail);
  WriteLibrary(other, "other.dll");
  ASSERT_NE(ui::OpenResourceModule(fixture_.toolkit().folder().c_str(), "art.dll", 0x21), nullptr);
  ASSERT_NE(ui::OpenResourceModule(fixture_.toolkit().folder().c_str(), "other.dll", 0x22), nullptr);
  // Bitmap 100 of the library in slot 0x21, which is art.dll: its picture, its caption's id whole.
  const uint32_t slotted = 0x21u << 16 | 100;
  WriteTargets("art.dll\t0x210064\tg\tslotted\n");
  EXPECT_EQ(Run(), "");
  EXPECT_EQ(ScreenAt(76 + 1, 66 + 1), kBody);
  EXPECT_EQ(Pages(), std::set<std::string>{"g_page_001.bmp"});
  // The same number in a slot that holds another library, or none, is not art.dll's bitmap 100.
  for (const uint32_t slot : {0x22u, 0x23u}) {
    const uint32_t id = slot << 16 | 100;
    WriteTargets("art.dll\t" + std::to_string(id) + "\th\tmisplaced\n");
    EXPECT_EQ(Run(), "Native HD review: resource id " + std::to_string(id) + " of misplaced names slot " +
                         std::to_string(slot) + ", which does not hold art.dll");
  }
  EXPECT_EQ(HdReviewCaption({"art.dll", slotted, "g", "slotted"}), "2162788 art.dll slotted");
}

// A marker bitmap of the size the generator takes, without a companion of its own, in a library of the name.
void AddMarkerLibrary(test::ArtLibrary& library, const std::string& folder, const std::string& name) {
  std::vector<uint8_t> marker(27 * 18, 200);
  marker[0] = 0;
  marker[17 * 27] = 0;
  library.Bitmap(map::kFirstIndicatorIcon, install::GreyDib(27, 18, marker));
  ASSERT_NE(library.Open(folder, name), nullptr);
}

TEST_F(NativeHdReviewTest, MarkersOfTheStrategyLibraryGetGeneratedDetailUnderItsUpperCaseName) {
  test::ArtLibrary library;
  AddMarkerLibrary(library, fixture_.toolkit().folder(), "ORBVIEW.DLL");
  WriteTargets("ORBVIEW.DLL\t0x2A13\tmarkers\tfacilities\n");
  EXPECT_EQ(Run(), "");
  EXPECT_EQ(Pages(), (std::set<std::string>{"markers_page_001.bmp"}));
}

TEST_F(NativeHdReviewTest, MarkersUnderAnyOtherSpellingOfTheNameHaveNoCompanion) {
  test::ArtLibrary library;
  AddMarkerLibrary(library, fixture_.toolkit().folder(), "orbview.dll");
  WriteTargets("orbview.dll\t10771\tmarkers\tfacilities\n");
  EXPECT_EQ(Run(), "Native HD review: 4x companion missing for orbview.dll:facilities");
}

TEST_F(NativeHdReviewTest, ThePresentArtworkFolderKeyGetsItsValueBackAndTheEnvironmentFolderIsUsed) {
  const std::string assets = fixture_.toolkit().folder() + "/assets";
  test::MakeFolders(assets);
  fixture_.toolkit().store().Set("hd_asset_dir", "/own/art");
  const test::ScopedEnvironment asset_dir("QOR_HD_ASSET_DIR", assets.c_str());
  test::ArtLibrary library;
  const std::vector<uint8_t> pixels = Picture(kBody);
  const std::vector<uint8_t> resource = install::GreyDib(kWidth, kHeight, pixels);
  library.Bitmap(100, resource);
  std::vector<uint8_t> art = Enlarged(kWidth, kHeight, pixels);
  art[40] = 7;
  const uint64_t hash = install::ResourceHash(resource);
  test::WriteBytes(assets + "/" + ui::HdArtworkFileName(hash),
                   install::QhdFile(install::QhdSpec{false, kWidth, kHeight, 4, hash, art}));
  WriteLibrary(library, "art.dll");
  WriteTargets("art.dll\t100\tg\tfrom the environment\n");
  EXPECT_EQ(Run(), "");
  EXPECT_EQ(fixture_.toolkit().store().Get("hd_asset_dir", "unset"), "/own/art");
}

TEST_F(NativeHdReviewTest, AMissingTargetsFileFailsAfterTheFolderIsMade) {
  std::filesystem::remove_all(folder_);
  folder_ += "/deeper";
  EXPECT_EQ(Run(), "Native HD review: cannot open targets.tsv");
  EXPECT_TRUE(std::filesystem::is_directory(folder_));
}

TEST_F(NativeHdReviewTest, ATargetsFileLargerThanItsBoundIsRefused) {
  WriteTargets(std::string(kMaxHdReviewTargetsBytes + 1, '#'));
  EXPECT_EQ(Run(), "Native HD review: targets.tsv is larger than 1048576 bytes");
}

}  // namespace
}  // namespace qor::smoke
