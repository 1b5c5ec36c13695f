// The tactical sprite manifest: a whole pack read into classes, views, frames and atlases, and every
// refusal with the message and line it names.
#include "native/space_battle/sprite_pack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/temp_dir.h"

namespace qor::battle_sprites {
namespace {

constexpr const char* kHeader = "qorvessan-tactical-sprites 1\n";

// Gives each test one temporary folder whose manifest.txt is written anew by every Load. Because
// the manifest goes through a real file, these tests cover finding and reading it as well as
// parsing it. A test can load many manifests in turn, and error_ then speaks for the latest one.
class SpritePackTest : public ::testing::Test {
 protected:
  std::optional<SpritePack> Load(const std::string& manifest) {
    folder_.Write("manifest.txt", manifest);
    // Without this, the text of an earlier refusal could stand in for a load that failed without
    // setting a message.
    error_.clear();
    return LoadSpritePack(folder_.path(), &error_);
  }
  // The message a manifest of the header and these lines is refused with; empty when it loads.
  std::string Refusal(const std::string& lines) {
    // A refusal that left no message would come back as an empty string and look like a load, so a
    // caller expecting a particular message still fails on it.
    const std::optional<SpritePack> pack = Load(kHeader + lines);
    return pack ? std::string() : error_;
  }

  test::TempDir folder_;
  std::string error_;
};

// Mixes the forms a manifest may take: CRLF line ends, surplus words after the header, atlas and
// frame fields, an unknown keyword, a blank line and an indented comment. None of them may cause a
// refusal or shift a value that is read.
TEST_F(SpritePackTest, AWholePackReadsIntoItsClassesViewsFramesAndAtlases) {
  const std::optional<SpritePack> pack = Load(
      "qorvessan-tactical-sprites 1 made by hand\r\n"
      "# two ships, declared out of type order\r\n"
      "setting pitch_degrees 35.5\r\n"
      "atlas 0 ships.qoi 64 32 extra words\r\n"
      "atlas 1 small.qoi 16 16\r\n"
      "class 12 frigate empire 120.5 Escort Frigate\r\n"
      "class 3 cruiser alliance 300\r\n"
      "view 12 top large 1 0.5\r\n"
      "frame 12 top large 0 0 4 8 20 10 10.5 5\r\n"
      "view 12 angled small 2 2.0\r\n"
      "frame 12 angled small 1 1 8 0 8 8 4 4 trailing\r\n"
      "frame 12 angled small 0 1 0 0 8 8 4 4\r\n"
      "sprite 3 whatever\r\n"
      "\r\n"
      "   # indented comment\r\n");
  ASSERT_TRUE(pack) << error_;
  EXPECT_EQ(pack->folder, folder_.path());
  EXPECT_FLOAT_EQ(pack->pitchDegrees, 35.5f);
  ASSERT_EQ(pack->atlases.size(), 2u);
  EXPECT_EQ(pack->atlases[0].file, "ships.qoi");
  EXPECT_EQ(pack->atlases[0].width, 64);
  EXPECT_EQ(pack->atlases[0].height, 32);
  EXPECT_EQ(pack->atlases[1].file, "small.qoi");
  EXPECT_EQ(pack->decoded.size(), 2u);
  // Each atlas has a slot for its decoded image, but loading the manifest leaves it empty. The
  // folder holds neither ships.qoi nor small.qoi, so the load must succeed without opening them.
  EXPECT_FALSE(pack->decoded[0] || pack->decoded[1]);
  EXPECT_EQ(pack->failed, (std::vector<bool>{false, false}));

  ASSERT_EQ(pack->classes.size(), 2u);
  // Classes are held in ascending type order, whatever their order in the manifest: type 12 is
  // declared first, yet type 3 is at index 0.
  const SpriteClass& cruiser = pack->classes[0];
  EXPECT_EQ(cruiser.type, 3);
  EXPECT_EQ(cruiser.slug, "cruiser");
  EXPECT_EQ(cruiser.origin, "alliance");
  EXPECT_EQ(cruiser.displayName, "");
  // A class with no view line is accepted. Its views exist but hold no frames, so code that draws
  // a class has to cope with an empty view.
  for (const SpriteView& view : cruiser.views) EXPECT_TRUE(view.frames.empty());

  const SpriteClass& frigate = pack->classes[1];
  EXPECT_EQ(frigate.type, 12);
  EXPECT_EQ(frigate.displayName, "Escort Frigate");
  EXPECT_FLOAT_EQ(frigate.length, 120.5f);
  // Two false arguments select the top large view, and two true ones, further down, the angled
  // small view. The mixed pairs are the two views this class never declares.
  const SpriteView& top = frigate.View(false, false);
  EXPECT_FLOAT_EQ(top.metresPerPixel, 0.5f);
  ASSERT_EQ(top.frames.size(), 1u);
  EXPECT_EQ(top.frames[0].atlas, 0);
  EXPECT_EQ(top.frames[0].x, 4);
  EXPECT_EQ(top.frames[0].y, 8);
  EXPECT_EQ(top.frames[0].width, 20);
  EXPECT_EQ(top.frames[0].height, 10);
  EXPECT_FLOAT_EQ(top.frames[0].pivotX, 10.5f);
  EXPECT_FLOAT_EQ(top.frames[0].pivotY, 5);
  const SpriteView& angled = frigate.View(true, true);
  EXPECT_FLOAT_EQ(angled.metresPerPixel, 2.0f);
  ASSERT_EQ(angled.frames.size(), 2u);
  // Frames are stored by heading, not by line order. The line for heading 1 comes first in the
  // manifest and has x 8, and it must land at index 1; heading 0 follows it and lands at index 0.
  EXPECT_EQ(angled.frames[0].atlas, 1);
  EXPECT_EQ(angled.frames[1].x, 8);
  EXPECT_TRUE(frigate.View(false, true).frames.empty());
  EXPECT_TRUE(frigate.View(true, false).frames.empty());

  // The result points into the pack's own vector, so it is of use only while that vector is alive
  // and unchanged. A type that was not declared gives null.
  EXPECT_EQ(pack->FindClass(12), &pack->classes[1]);
  EXPECT_EQ(pack->FindClass(3), &pack->classes[0]);
  EXPECT_EQ(pack->FindClass(4), nullptr);
}

TEST_F(SpritePackTest, HeaderAndFileRefusalsNameNoLine) {
  // The header has to be the very first line, with exactly this keyword and the number 1. Even a
  // comment ahead of a good header is refused, and the message carries no line number because no
  // manifest line has been accepted yet.
  for (const std::string manifest : {"", "\n", "qorvessan-tactical-sprites 2\n", "qorvessan-tactical-sprites\n",
                                     "qorvessan-tactical-sprites one\n", "qorvessan-tactical-sprite 1\n",
                                     "# comment\nqorvessan-tactical-sprites 1\n"}) {
    EXPECT_FALSE(Load(manifest)) << manifest;
    EXPECT_EQ(error_, "not a version 1 tactical sprite manifest") << manifest;
  }
  const test::TempDir empty;
  std::string error;
  EXPECT_FALSE(LoadSpritePack(empty.path(), &error));
  EXPECT_EQ(error, "no manifest.txt in " + empty.path().string());
  // A folder named manifest.txt is no manifest either.
  std::filesystem::create_directory(empty.path() / "manifest.txt");
  EXPECT_FALSE(LoadSpritePack(empty.path(), &error));
  EXPECT_EQ(error, "no manifest.txt in " + empty.path().string());
  // The error pointer may be left out, and a refusal must then not write through it.
  EXPECT_FALSE(LoadSpritePack(empty.path()));  // no text asked for
}

TEST_F(SpritePackTest, AHeaderWithOnlyBlanksAndCommentsIsAnEmptyPack) {
  // A line of spaces and a tab counts as blank, and a lone # is a full comment. With no setting
  // line the pitch keeps its default of 50.
  const std::optional<SpritePack> pack = Load(std::string(kHeader) + "\n   \t\n# nothing yet\n#\n");
  ASSERT_TRUE(pack) << error_;
  EXPECT_TRUE(pack->classes.empty());
  EXPECT_TRUE(pack->atlases.empty());
  EXPECT_FLOAT_EQ(pack->pitchDegrees, 50);
}

TEST_F(SpritePackTest, EachRefusalNamesItsLineAndMessage) {
  const std::string atlas = "atlas 0 a.qoi 16 16\n";
  const std::string ship = "class 7 ship alliance 100\n";
  const std::string withAtlas = atlas + ship;
  const std::string eight = withAtlas + "view 7 angled large 8 1.0\n";
  std::string sevenFrames = eight;
  for (int h = 0; h < 7; ++h) sevenFrames += "frame 7 angled large " + std::to_string(h) + " 0 0 0 2 2 1 1\n";
  // Cases sit on both sides of each limit. Pitch 90 loads while 0 and 95 do not; an atlas side of
  // 16384 loads and 16385 does not. In a 16-pixel atlas, a frame 8 wide at x 8 ends exactly at 16
  // and fits, but at x 9 it ends at 17 and is refused. An x of 2147483647 plus a width of 8 passes
  // the range of a 32-bit int, so the bounds check must not let that sum wrap round to a small
  // number.
  const struct {
    // Several lines break more than one rule, which pins the order of the checks. A frame for
    // undeclared class 8 that also lacks its numbers reports the class, and a misspelt size is
    // reported before the fields that should follow it. Absent frames are found once the manifest
    // ends, so that message names the last line, 13 in the longer case, even when it is a comment.
    std::string lines;
    std::string message;  // empty: the pack loads
  } cases[] = {
      {"setting pitch_degrees 90\n", ""},
      {"setting pitch_degrees +45\n", ""},
      {"setting pitch_degrees 0\n", "manifest.txt line 2: pitch out of range"},
      {"\nsetting pitch_degrees 95\n", "manifest.txt line 3: pitch out of range"},
      {"setting pitch_degrees -1\n", "manifest.txt line 2: pitch out of range"},
      {"setting pitch_degrees nan\n", "manifest.txt line 2: bad or missing pitch"},
      {"setting pitch_degrees\n", "manifest.txt line 2: bad or missing pitch"},
      {"setting\n", "manifest.txt line 2: bad or missing setting key"},
      {"setting colour_depth 0 and more\nsetting x\n", ""},
      {"atlas 1 a.qoi 8 8\n", "manifest.txt line 2: atlas ids must be consecutive from 0"},
      {atlas + "atlas 0 b.qoi 8 8\n", "manifest.txt line 3: atlas ids must be consecutive from 0"},
      {"atlas 0 a.png 8 8\n", "manifest.txt line 2: bad atlas a.png"},
      {"atlas 0 .qoi 8 8\n", "manifest.txt line 2: bad atlas .qoi"},
      {"atlas 0 a.QOI 8 8\n", "manifest.txt line 2: bad atlas a.QOI"},
      {"atlas 0 .a.qoi 8 8\n", "manifest.txt line 2: bad atlas .a.qoi"},
      {"atlas 0 a/b.qoi 8 8\n", "manifest.txt line 2: bad atlas a/b.qoi"},
      {"atlas 0 a\\b.qoi 8 8\n", "manifest.txt line 2: bad atlas a\\b.qoi"},
      {"atlas 0 c:b.qoi 8 8\n", "manifest.txt line 2: bad atlas c:b.qoi"},
      {"atlas 0 a.qoi 16385 8\n", "manifest.txt line 2: bad atlas a.qoi"},
      {"atlas 0 a.qoi 8 0\n", "manifest.txt line 2: bad atlas a.qoi"},
      {"atlas 0 a.qoi 16384 16384\n", ""},
      {"atlas 0 a.qoi 8\n", "manifest.txt line 2: bad or missing atlas height"},
      {"atlas 0 a.qoi 8x 8\n", "manifest.txt line 2: bad or missing atlas width"},
      {"atlas 4294967296 a.qoi 8 8\n", "manifest.txt line 2: bad or missing atlas id"},
      {"atlas\n", "manifest.txt line 2: bad or missing atlas id"},
      {ship + "class 7 other empire 50\n", "manifest.txt line 3: duplicate class 7"},
      {"class 7 ship alliance\n", "manifest.txt line 2: bad or missing class length"},
      {"class 7 ship alliance 1e50\n", "manifest.txt line 2: bad or missing class length"},
      {"view 9 top large 1 1.0\n", "manifest.txt line 2: undeclared class 9"},
      {"view x\n", "manifest.txt line 2: bad or missing view type"},
      {ship + "view 7 side large 1 1.0\n", "manifest.txt line 3: bad view or size for class 7"},
      {ship + "view 7 top medium 1 1.0\n", "manifest.txt line 3: bad view or size for class 7"},
      {ship + "view 7 top large 8 1.0\n", "manifest.txt line 3: bad view for class 7"},
      {ship + "view 7 angled large 0 1.0\n", "manifest.txt line 3: bad view for class 7"},
      {ship + "view 7 angled large 1025 1.0\n", "manifest.txt line 3: bad view for class 7"},
      {ship + "view 7 angled large 8 0\n", "manifest.txt line 3: bad view for class 7"},
      {ship + "view 7 angled large 8\n", "manifest.txt line 3: bad or missing metres per pixel"},
      {eight + "view 7 angled large 8 1.0\n", "manifest.txt line 5: bad view for class 7"},
      {eight + "view 7 angled small 8 1.0\n", "manifest.txt line 5: class 7 is missing frames"},
      {sevenFrames + "\n# the eighth is missing\n", "manifest.txt line 13: class 7 is missing frames"},
      {sevenFrames + "frame 7 angled large 7 0 14 14 2 2 1 1\n", ""},
      {withAtlas + "view 7 top large 1 1\nframe 7 top large 0 0 8 8 8 8 4 4\n", ""},
      {withAtlas + "view 7 top large 1 1\nframe 7 top large 0 0 9 8 8 8 4 4\n",
       "manifest.txt line 5: frame outside its atlas for class 7"},
      {withAtlas + "view 7 top large 1 1\nframe 7 top large 0 0 8 9 8 8 4 4\n",
       "manifest.txt line 5: frame outside its atlas for class 7"},
      {withAtlas + "view 7 top large 1 1\nframe 7 top large 0 0 -1 0 8 8 4 4\n",
       "manifest.txt line 5: frame outside its atlas for class 7"},
      {withAtlas + "view 7 top large 1 1\nframe 7 top large 0 0 0 0 0 8 4 4\n",
       "manifest.txt line 5: frame outside its atlas for class 7"},
      {withAtlas + "view 7 top large 1 1\nframe 7 top large 0 1 0 0 8 8 4 4\n",
       "manifest.txt line 5: frame outside its atlas for class 7"},
      {withAtlas + "view 7 top large 1 1\nframe 7 top large 0 0 2147483647 0 8 8 4 4\n",
       "manifest.txt line 5: frame outside its atlas for class 7"},
      {withAtlas + "view 7 top large 1 1\nframe 7 top large 1 0 0 0 8 8 4 4\n",
       "manifest.txt line 5: bad frame heading for class 7"},
      {withAtlas + "view 7 top large 1 1\nframe 7 top large 0 0 0 0 8 8 4 4\nframe 7 top large 0 0 0 0 8 8 4 4\n",
       "manifest.txt line 6: bad frame heading for class 7"},
      {withAtlas + "frame 7 top small 0 0 0 0 8 8 4 4\n", "manifest.txt line 4: bad frame heading for class 7"},
      {withAtlas + "frame 7 top large\n", "manifest.txt line 4: bad or missing frame heading"},
      {withAtlas + "frame 7 top large 0 0 0 0 8 8 4\n", "manifest.txt line 4: bad or missing pivot y"},
      {withAtlas + "frame 7 top lage 0\n", "manifest.txt line 4: bad view or size for class 7"},
      {ship + "frame 8 top large 0\n", "manifest.txt line 3: undeclared class 8"},
      {ship + "frame 7 diagonal large\n", "manifest.txt line 3: bad view or size for class 7"},
  };
  // The manifest lines are printed on failure because the table has no case names.
  for (const auto& c : cases) EXPECT_EQ(Refusal(c.lines), c.message) << c.lines;
}

TEST_F(SpritePackTest, AClassLineKeepsEverythingAfterItsLengthAsItsName) {
  // Blanks before the name and at the end of the line are dropped, including the carriage return
  // of a CRLF line, while blanks inside the name are kept as written. A name is optional.
  const struct {
    std::string line;
    std::string name;
  } cases[] = {
      {"class 7 ship alliance 100\n", ""},
      {"class 7 ship alliance 100   \n", ""},
      {"class 7 ship alliance 100 Heavy Cruiser\n", "Heavy Cruiser"},
      {"class 7 ship alliance 100 \t Heavy \t Cruiser\n", "Heavy \t Cruiser"},
      {"class 7 ship alliance 100 Nebula\r\n", "Nebula"},
  };
  for (const auto& c : cases) {
    const std::optional<SpritePack> pack = Load(kHeader + c.line);
    ASSERT_TRUE(pack) << error_;
    ASSERT_EQ(pack->classes.size(), 1u);
    EXPECT_EQ(pack->classes[0].displayName, c.name) << c.line;
  }
}

TEST_F(SpritePackTest, APackThatAsksForMoreFrameSlotsThanTheCapIsRefused) {
  // 1024 classes of 1024 headings reach the cap exactly; one more view passes it.
  std::string lines;
  for (int type = 0; type <= 1024; ++type) {
    lines += "class " + std::to_string(type) + " s o 1\nview " + std::to_string(type) + " angled large 1024 1\n";
  }
  EXPECT_EQ(Refusal(lines), "manifest.txt line 2051: more than 1048576 frames in the pack");
}

TEST_F(SpritePackTest, AManifestLargerThanTheCapIsRefusedUnread) {
  std::string text = std::string(kHeader) + "#";
  // The size counts the header too, so the text is now exactly at the cap. The padding forms one
  // long comment without a line feed, which keeps the content valid and leaves the size as the one
  // thing that differs between the two loads.
  text.resize(kMaxManifestBytes, '#');
  EXPECT_TRUE(Load(text)) << error_;
  text.push_back('#');
  EXPECT_FALSE(Load(text));
  EXPECT_EQ(error_, "manifest.txt is larger than 16 MiB");
}

TEST_F(SpritePackTest, ALastLineWithoutALineFeedIsReadToItsLastByte) {
  // From a buffer of exactly the text's size, so a read past its end shows.
  const std::string text = std::string(kHeader) + "class 7 ship alliance 100";
  // A std::string keeps a null character after its last byte, and a parser that ran one byte too
  // far would stop there unnoticed. This array has no such byte, so a memory checker can catch the
  // overrun.
  const std::unique_ptr<char[]> bytes(new char[text.size()]);
  std::copy(text.begin(), text.end(), bytes.get());
  std::string error;
  // Parses text already in memory, so the folder is just a name here and need not exist.
  const std::optional<SpritePack> pack = ReadSpritePack(std::string_view(bytes.get(), text.size()), "pack", &error);
  ASSERT_TRUE(pack) << error;
  ASSERT_EQ(pack->classes.size(), 1u);
  EXPECT_FLOAT_EQ(pack->classes[0].length, 100);
  // Here the text ends where the length should begin. The parser has to report the field as
  // missing instead of looking for it beyond the buffer.
  const std::string cut = std::string(kHeader) + "class 7 ship alliance";
  const std::unique_ptr<char[]> cutBytes(new char[cut.size()]);
  std::copy(cut.begin(), cut.end(), cutBytes.get());
  EXPECT_FALSE(ReadSpritePack(std::string_view(cutBytes.get(), cut.size()), "pack", &error));
  EXPECT_EQ(error, "manifest.txt line 2: bad or missing class length");
}

}  // namespace
}  // namespace qor::battle_sprites
