// The tactical sprite pack as the battle screen's catalogue: classes and their lengths, the frame chosen
// by view, size and heading, atlases decoded lazily into textures of the offscreen host window's
// renderer, atlases that fail, renderer changes; and the choice of the pack's folder and catalogue.
#include "native/space_battle/pack_sprite_source.h"

#include <SDL3/SDL_render.h>
#include <SDL3/SDL_surface.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <memory>
#include <numbers>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "minwin/config_store.h"
#include "native/space_battle/battle_text_atlas.h"
#include "native/space_battle/canvas_replayer.h"
#include "support/battle_text_fonts.h"
#include "support/colour_picture.h"
#include "support/host_window_fixture.h"
#include "support/qoi_file.h"
#include "support/scoped_environment.h"
#include "support/temp_dir.h"
#include "support/test_folders.h"

namespace qor::native::space_battle {
namespace {

using battle_sprites::SpritePack;

// Writes a manifest and two QOI atlases into a temporary folder, loads them as a pack and asks
// PackSpriteSource for sprites, looking at the frame returned, the textures and the pack's decoded
// and failed entries. A draw goes from the class to a frame by view, length and heading, then to
// that frame's atlas, which is decoded and uploaded if it has no texture yet. Textures and
// failures last from one draw to the next, so the order of draws within a test matters. The
// remaining tests install a configuration store and check which folder and catalogue are chosen
// from it and the environment.
constexpr float kPackSpriteSourcePi = std::numbers::pi_v<float>;

// Cruiser 100: top large (0.5 m/px, native 200 px) and small (1 m/px, native 100 px) frames, eight
// angled large headings side by side; scout 200: top large only, in the second atlas; probe 300 has no
// length; drone 400 has only small frames.
constexpr const char* kManifest =
    "qorvessan-tactical-sprites 1\n"
    "atlas 0 ships.qoi 32 16\n"
    "atlas 1 scout.qoi 8 8\n"
    "class 100 cruiser alliance 100 Cruiser\n"
    "view 100 top large 1 0.5\n"
    "frame 100 top large 0 0 0 0 16 8 4 2\n"
    "view 100 top small 1 1.0\n"
    "frame 100 top small 0 0 16 0 8 4 2 2\n"
    "view 100 angled large 8 0.5\n"
    "frame 100 angled large 0 0 0 8 2 2 1 1\n"
    "frame 100 angled large 1 0 2 8 2 2 1 1\n"
    "frame 100 angled large 2 0 4 8 2 2 1 1\n"
    "frame 100 angled large 3 0 6 8 2 2 1 1\n"
    "frame 100 angled large 4 0 8 8 2 2 1 1\n"
    "frame 100 angled large 5 0 10 8 2 2 1 1\n"
    "frame 100 angled large 6 0 12 8 2 2 1 1\n"
    "frame 100 angled large 7 0 14 8 2 2 1 1\n"
    "class 200 scout empire 20\n"
    "view 200 top large 1 0.25\n"
    "frame 200 top large 0 1 0 0 8 8 4 4\n"
    "class 300 probe empire 0\n"
    "view 300 top large 1 1\n"
    "frame 300 top large 0 1 0 0 1 1 0 0\n"
    "class 400 drone empire 10\n"
    "view 400 top small 1 1\n"
    "frame 400 top small 0 1 0 0 1 1 0 0\n";

// An atlas whose pixel at (x, y) is (8x, 8y, 100 + n, 255), n the atlas's number, as libqoi writes it.
std::vector<uint8_t> AtlasFile(uint32_t width, uint32_t height, uint8_t n) {
  std::vector<uint8_t> pixels;
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      // A byte holds 8x only up to x = 31 (248). A wider atlas would wrap to 0 and repeat its
      // colours, and a frame cut from the wrong place could then look right.
      pixels.insert(pixels.end(), {static_cast<uint8_t>(8 * x), static_cast<uint8_t>(8 * y),
                                   static_cast<uint8_t>(100 + n), 255});
    }
  }
  return test::EncodeQoi(pixels, width, height, 4);
}

class PackSpriteSourceTest : public test::HostWindowFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(OpenHost());
    renderer_ = minwin::GetHostRenderer();
    ASSERT_NE(renderer_, nullptr);
    // The sizes must be those the manifest declares for the two atlases, since an atlas of another
    // size is refused when it is first drawn.
    WriteAtlas("ships.qoi", AtlasFile(32, 16, 0));
    WriteAtlas("scout.qoi", AtlasFile(8, 8, 1));
  }

  void WriteAtlas(const std::string& name, const std::vector<uint8_t>& bytes) {
    folder_.Write(name, std::vector<unsigned char>(bytes.begin(), bytes.end()));
  }
  // Loads the pack from whatever the folder holds now, so a test that wants a different manifest
  // or atlas writes it first. Gives null when the manifest does not load, which is why callers
  // assert the result before using it.
  std::unique_ptr<PackSpriteSource> Source(const std::string& manifest = kManifest) {
    folder_.Write("manifest.txt", manifest);
    std::string error;
    std::optional<SpritePack> pack = battle_sprites::LoadSpritePack(folder_.path(), &error);
    EXPECT_TRUE(pack) << error;
    return pack ? std::make_unique<PackSpriteSource>(std::move(*pack)) : nullptr;
  }
  bool Draw(PackSpriteSource& source, int32_t type, bool angled, float heading, float length,
            battle_ui::SpriteFrame& out, SDL_Renderer* renderer = nullptr) {
    // The fixed false is the suppress flag, which one test sets by calling DrawSprite directly.
    // Without a renderer of its own, a call draws for the host window's.
    return source.DrawSprite(SpriteTargetOf(renderer != nullptr ? renderer : renderer_), type, angled, false, heading,
                             length, out);
  }
  // True when no atlas is held as decoded pixels, whether it was never read or has already been
  // turned into a texture.
  static bool NoneDecoded(const PackSpriteSource& source) {
    for (const auto& image : source.pack().decoded) {
      if (image) return false;
    }
    return true;
  }

  test::TempDir folder_;
  // Borrowed from the host window. The sources are locals of the test bodies, so they are gone
  // before the fixture closes the window.
  SDL_Renderer* renderer_ = nullptr;
};

TEST_F(PackSpriteSourceTest, LookupAndScaleAnswerForClassesWithLargeFramesInTheView) {
  const auto source = Source();
  ASSERT_TRUE(source);
  EXPECT_NE(source->Lookup(100, false), nullptr);
  EXPECT_NE(source->Lookup(100, true), nullptr);
  EXPECT_NE(source->Lookup(200, false), nullptr);
  EXPECT_EQ(source->Lookup(200, true), nullptr);
  EXPECT_EQ(source->Lookup(400, false), nullptr);  // small frames alone are not enough
  EXPECT_EQ(source->Lookup(999, false), nullptr);
  // The scale is the class's length from the manifest, not a size in pixels. An unknown class
  // gives 0.
  EXPECT_FLOAT_EQ(source->SpriteScale(100), 100);
  EXPECT_FLOAT_EQ(source->SpriteScale(200), 20);
  EXPECT_FLOAT_EQ(source->SpriteScale(999), 0);
  battle_ui::NoSpriteSource none;
  EXPECT_FLOAT_EQ(none.SpriteScale(100), 0);
}

TEST_F(PackSpriteSourceTest, TheSmallFramesServeUpToAQuarterMoreThanTheirNativeLength) {
  const auto source = Source();
  ASSERT_TRUE(source);
  const struct {
    int32_t type;
    // Native length is the class length over the view's metres per pixel: the cruiser has 100 /
    // 1.0 = 100 small and 100 / 0.5 = 200 large, the scout 20 / 0.25 = 80. Small frames serve up
    // to 100 * 1.25 = 125, so 125 is still small and 126 is large.
    float length;
    float x;      // the frame's source x tells which size was taken
    float scale;  // native length
  } cases[] = {
      {100, 125, 16, 100}, {100, 1, 16, 100}, {100, 126, 0, 200}, {100, 1000, 0, 200},
      {200, 1, 0, 80},  // no small frames: always the large ones
  };
  for (const auto& c : cases) {
    battle_ui::SpriteFrame frame;
    ASSERT_TRUE(Draw(*source, c.type, false, 0, c.length, frame)) << c.type << " at " << c.length;
    EXPECT_FLOAT_EQ(frame.source.x, c.x) << c.type << " at " << c.length;
    EXPECT_FLOAT_EQ(frame.scale, c.scale) << c.type << " at " << c.length;
  }
}

TEST_F(PackSpriteSourceTest, AFrameCarriesItsRectanglePivotFractionsAndNoHeadingOffset) {
  const auto source = Source();
  ASSERT_TRUE(source);
  battle_ui::SpriteFrame frame;
  ASSERT_TRUE(Draw(*source, 100, false, 1.0f, 200, frame));
  EXPECT_EQ(frame.texture, source->Texture(0));
  EXPECT_FLOAT_EQ(frame.source.y, 0);
  EXPECT_FLOAT_EQ(frame.source.w, 16);
  EXPECT_FLOAT_EQ(frame.source.h, 8);
  // The pivot as a fraction of the frame: 4 / 16 and 2 / 8 for the large one. The small frame
  // below is 8 by 4 with its pivot at (2, 2), which gives 0.25 and 0.5.
  EXPECT_FLOAT_EQ(frame.anchor.x, 0.25f);
  EXPECT_FLOAT_EQ(frame.anchor.y, 0.25f);
  // The heading of 1.0 that was asked for does not come back: this field is the frame's own
  // offset, and it is zero.
  EXPECT_FLOAT_EQ(frame.heading, 0);
  ASSERT_TRUE(Draw(*source, 100, false, 0, 100, frame));
  EXPECT_FLOAT_EQ(frame.anchor.x, 0.25f);
  EXPECT_FLOAT_EQ(frame.anchor.y, 0.5f);
}

TEST_F(PackSpriteSourceTest, TheAngledFrameIsTheNearestHeadingOfEight) {
  const auto source = Source();
  ASSERT_TRUE(source);
  const float inf = std::numeric_limits<float>::infinity();
  // Eight headings lie 2 pi / 8 = 0.785 apart, so the first boundary is at 0.393: 0.39 stays at 0
  // and 0.40 goes to 1. -0.5 is 0.64 steps back, rounds to -1 and wraps to 7; 2 pi - 0.1 rounds to
  // 8 and wraps to 0. Headings that are not finite take frame 0.
  const struct {
    float heading;
    int frame;
  } cases[] = {
      {0.39f, 0}, {0.40f, 1}, {-0.5f, 7}, {kPackSpriteSourcePi, 4}, {-kPackSpriteSourcePi, 4}, {2 * kPackSpriteSourcePi - 0.1f, 0},
      {std::nanf(""), 0}, {inf, 0}, {-inf, 0},
      {6 * kPackSpriteSourcePi + 0.40f, 1}, {-6 * kPackSpriteSourcePi - 0.5f, 7},
  };
  for (const auto& c : cases) {
    battle_ui::SpriteFrame frame;
    ASSERT_TRUE(Draw(*source, 100, true, c.heading, 200, frame)) << c.heading;
    // The angled frames stand 2 pixels apart in the atlas, so the source x divided by 2 is the
    // frame's number.
    EXPECT_FLOAT_EQ(frame.source.x, 2.0f * c.frame) << c.heading;
  }
}

TEST_F(PackSpriteSourceTest, AHugeFiniteHeadingChoosesTheFrameOfItsAngleWithinOneTurn) {
  // Turned into frames before the whole turns go, 3e38 overflows every integer type.
  const auto source = Source();
  ASSERT_TRUE(source);
  // A reference into the source's pack, good only while the source lives.
  const battle_sprites::SpriteClass& cruiser = *source->pack().FindClass(100);
  for (const float heading : {3.0e38f, -3.0e38f, 1.0e20f, std::numeric_limits<float>::max()}) {
    // The turn is taken off in double, because a float has too few digits for it at this size.
    // Dividing first would not do: 3e38 / 0.785 is about 3.8e38, past the largest float.
    const float within = static_cast<float>(std::fmod(static_cast<double>(heading), 2 * std::numbers::pi));
    const battle_sprites::SpriteFrame* huge = ChooseFrame(cruiser, true, false, heading);
    ASSERT_NE(huge, nullptr);
    // The pointers themselves are compared: both headings must give the same frame entry of the
    // class.
    EXPECT_EQ(huge, ChooseFrame(cruiser, true, false, within)) << heading;
  }
  EXPECT_EQ(ChooseFrame(cruiser, true, true, 0), nullptr);  // no angled small frames
}

TEST_F(PackSpriteSourceTest, NothingIsDrawnWhenSuppressedUnknownOrWithoutLength) {
  const auto source = Source();
  ASSERT_TRUE(source);
  battle_ui::SpriteFrame frame;
  EXPECT_FALSE(source->DrawSprite(SpriteTargetOf(renderer_), 100, false, true, 0, 100, frame));
  EXPECT_FALSE(Draw(*source, 999, false, 0, 100, frame));
  // The probe has a large top frame, but its length of 0 leaves nothing to scale by.
  EXPECT_FALSE(Draw(*source, 300, false, 0, 100, frame));
  EXPECT_FALSE(Draw(*source, 200, true, 0, 100, frame));  // no angled frames
  // All four refusals come before any atlas is touched, so neither atlas has a texture.
  EXPECT_EQ(source->Texture(0), nullptr);
  EXPECT_EQ(source->Texture(1), nullptr);
  battle_ui::NoSpriteSource none;
  EXPECT_EQ(none.Lookup(100, false), nullptr);
  EXPECT_FALSE(none.DrawSprite(SpriteTargetOf(renderer_), 100, false, false, 0, 100, frame));
}

TEST_F(PackSpriteSourceTest, AtlasesAreDecodedOnFirstNeedAndDroppedOnceTheirTextureExists) {
  const auto source = Source();
  ASSERT_TRUE(source);
  // Loading the pack reads the manifest only. Decoding waits for a draw.
  EXPECT_TRUE(NoneDecoded(*source));
  EXPECT_EQ(source->Texture(0), nullptr);
  battle_ui::SpriteFrame frame;
  ASSERT_TRUE(Draw(*source, 100, false, 0, 200, frame));
  SDL_Texture* ships = source->Texture(0);
  ASSERT_NE(ships, nullptr);
  EXPECT_EQ(source->Texture(1), nullptr);  // the scout's atlas is not needed yet
  // The pixels were let go after the upload, so the texture is now the only copy and a new one has
  // to come from the file again.
  EXPECT_TRUE(NoneDecoded(*source));
  float w = 0;
  float h = 0;
  ASSERT_TRUE(SDL_GetTextureSize(ships, &w, &h));
  EXPECT_EQ(w, 32);
  EXPECT_EQ(h, 16);
  // Starts as the other mode, so the check below cannot pass on the initial value.
  SDL_ScaleMode mode = SDL_SCALEMODE_NEAREST;
  ASSERT_TRUE(SDL_GetTextureScaleMode(ships, &mode));
  EXPECT_EQ(mode, SDL_SCALEMODE_LINEAR);
  // The same atlas again: the texture is kept.
  ASSERT_TRUE(Draw(*source, 100, true, 0, 200, frame));
  // The angled frames lie in the same atlas as the top ones, so the second draw must reuse the
  // texture and not upload it again.
  EXPECT_EQ(source->Texture(0), ships);
  ASSERT_TRUE(Draw(*source, 200, false, 0, 20, frame));
  EXPECT_NE(source->Texture(1), nullptr);
  EXPECT_TRUE(NoneDecoded(*source));
}

TEST_F(PackSpriteSourceTest, AnAtlasThatFailsIsSkippedUntilAnotherAtlasUploads) {
  const std::vector<uint8_t> good = AtlasFile(32, 16, 0);
  const struct {
    std::string name;
    std::vector<uint8_t> file;
  } cases[] = {
      {"not QOI", std::vector<uint8_t>(64, 'x')},
      {"another size than declared", AtlasFile(32, 15, 0)},
      {"cut short", std::vector<uint8_t>(good.begin(), good.end() - 9)},
  };
  for (const auto& c : cases) {
    WriteAtlas("ships.qoi", c.file);
    // A new source for each case, because the failed flags live in its pack.
    const auto source = Source();
    ASSERT_TRUE(source);
    battle_ui::SpriteFrame frame;
    // Lookup answers from the manifest, so a broken atlas does not hide the class. Only the draw
    // fails.
    EXPECT_NE(source->Lookup(100, false), nullptr) << c.name;
    EXPECT_FALSE(Draw(*source, 100, false, 0, 200, frame)) << c.name;
    EXPECT_TRUE(source->pack().failed[0]) << c.name;
    // Mended on disk, it is still skipped: nothing uploaded since it failed.
    WriteAtlas("ships.qoi", good);
    EXPECT_FALSE(Draw(*source, 100, false, 0, 200, frame)) << c.name;
    // The scout's atlas is good, and its upload clears the failed flag of the other atlas. The
    // next cruiser draw then reads the mended file.
    ASSERT_TRUE(Draw(*source, 200, false, 0, 20, frame)) << c.name;
    EXPECT_FALSE(source->pack().failed[0]) << c.name;
    EXPECT_TRUE(Draw(*source, 100, false, 0, 200, frame)) << c.name;
  }
  // A missing file fails the same way.
  std::filesystem::remove(folder_.path() / "ships.qoi");
  const auto source = Source();
  ASSERT_TRUE(source);
  battle_ui::SpriteFrame frame;
  EXPECT_FALSE(Draw(*source, 100, false, 0, 200, frame));
  EXPECT_TRUE(source->pack().failed[0]);
}

TEST_F(PackSpriteSourceTest, AnAtlasFileLargerThan256MiBIsNeverDecoded) {
  // A valid 1 x 1 image padded to the size: it would decode if it were read.
  const std::vector<uint8_t> file = test::QoiChunks(1, 1, 4, {0xFE, 1, 2, 3});
  WriteAtlas("tiny.qoi", file);
  const std::string manifest = std::string("qorvessan-tactical-sprites 1\natlas 0 tiny.qoi 1 1\n") +
                               "class 5 dot alliance 1\nview 5 top large 1 1\nframe 5 top large 0 0 0 0 1 1 0 0\n";
  const std::filesystem::path path = folder_.path() / "tiny.qoi";
  // The limit itself is accepted and one byte more is refused. The larger size comes first and the
  // file is then cut back by that byte.
  for (const auto& [size, drawn] : {std::pair<uintmax_t, bool>{kMaxAtlasFileBytes + 1, false}, {kMaxAtlasFileBytes, true}}) {
    std::filesystem::resize_file(path, size);  // sparse: no disk is used
    // The failure at the larger size is remembered by its source, so the second size needs a new
    // one.
    const auto source = Source(manifest);
    ASSERT_TRUE(source);
    battle_ui::SpriteFrame frame;
    EXPECT_EQ(Draw(*source, 5, false, 0, 1, frame), drawn) << size;
    EXPECT_EQ(source->pack().failed[0], !drawn) << size;
  }
}

TEST_F(PackSpriteSourceTest, AnotherRendererDestroysEveryTextureFirst) {
  const auto source = Source();
  ASSERT_TRUE(source);
  battle_ui::SpriteFrame frame;
  ASSERT_TRUE(Draw(*source, 100, false, 0, 200, frame));
  ASSERT_TRUE(Draw(*source, 200, false, 0, 20, frame));
  SDL_Texture* ships = source->Texture(0);
  ASSERT_NE(ships, nullptr);
  EXPECT_EQ(source->Renderer(), renderer_);

  SDL_Surface* surface = SDL_CreateSurface(64, 64, SDL_PIXELFORMAT_ABGR8888);
  ASSERT_NE(surface, nullptr);
  SDL_Renderer* other = SDL_CreateSoftwareRenderer(surface);
  ASSERT_NE(other, nullptr);
  // A texture belongs to the renderer that made it. This draw needs only the scout's atlas, yet
  // the cruiser's texture has to go as well.
  ASSERT_TRUE(Draw(*source, 200, false, 0, 20, frame, other));
  EXPECT_EQ(source->Renderer(), other);
  EXPECT_EQ(source->Texture(0), nullptr);
  float w = 0;
  float h = 0;
  EXPECT_FALSE(SDL_GetTextureSize(ships, &w, &h));  // destroyed, not merely forgotten
  ASSERT_NE(source->Texture(1), nullptr);
  EXPECT_EQ(SDL_GetRendererFromTexture(source->Texture(1)), other);

  // The renderer goes with its textures: the source holds none of them after.
  SDL_DestroyRenderer(other);
  // The software renderer draws into this surface, so the surface is destroyed after it.
  SDL_DestroySurface(surface);
  EXPECT_EQ(source->Texture(1), nullptr);
  // Drawing for the window's renderer again uploads the atlas anew, although the renderer last
  // used no longer exists.
  ASSERT_TRUE(Draw(*source, 200, false, 0, 20, frame));
  EXPECT_EQ(SDL_GetRendererFromTexture(source->Texture(1)), renderer_);
}

TEST_F(PackSpriteSourceTest, ReleaseAllForgetsTheRendererAndTheNextDrawRecreates) {
  const auto source = Source();
  ASSERT_TRUE(source);
  battle_ui::SpriteFrame frame;
  ASSERT_TRUE(Draw(*source, 100, false, 0, 200, frame));
  SDL_Texture* before = source->Texture(0);
  ASSERT_NE(before, nullptr);
  // Destroys the textures at once. A frame filled before this call still holds the old texture
  // pointer and must be drawn again before use.
  source->ReleaseAll();
  EXPECT_EQ(source->Texture(0), nullptr);
  EXPECT_EQ(source->Renderer(), nullptr);
  float w = 0;
  float h = 0;
  EXPECT_FALSE(SDL_GetTextureSize(before, &w, &h));
  ASSERT_TRUE(Draw(*source, 100, false, 0, 200, frame));
  EXPECT_NE(source->Texture(0), nullptr);
  EXPECT_EQ(frame.texture, source->Texture(0));
  EXPECT_EQ(source->Renderer(), renderer_);
}

TEST_F(PackSpriteSourceTest, TheReplayDrawsTheFrameFromTheAtlasAtItsPivot) {
  const auto source = Source();
  ASSERT_TRUE(source);
  SDL_Texture* target = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_TARGET, 64, 48);
  ASSERT_NE(target, nullptr);
  // The replayer is given the text atlas and the source, so both are declared before it and
  // outlive it.
  TextAtlas atlas(test::NoFontFiles());
  CanvasReplayer replayer(atlas, *source);
  battle_ui::Canvas canvas;
  const auto sprite = [](uint32_t type, battle_ui::Vec2 at, float heading, float length) {
    battle_ui::SpriteCmd command;
    command.spriteId = type;
    // The position is where the frame's pivot lands, not its top left corner, and the size is the
    // drawn length in pixels.
    command.pos = at;
    command.heading = heading;
    command.size = length;
    command.tint = 0xFFFFFFFF;
    return command;
  };
  // The cruiser's large top frame (16 x 8, pivot at (4, 2)) at twice its native length, unturned; the
  // scout's (8 x 8, pivot at its centre) at its native length, a quarter turn.
  canvas.Commands().emplace_back(sprite(100, {12, 10}, 0, 400));
  // The cruiser is drawn at 400 / 200 = 2 times, 32 by 16 with its pivot at (8, 4), so it covers
  // (4, 6) to (36, 22). The scout keeps its 8 by 8 and covers (40, 28) to (48, 36), so the two do
  // not overlap and both fit in the 64 by 48 target.
  canvas.Commands().emplace_back(sprite(200, {44, 32}, kPackSpriteSourcePi / 2, 80));
  SDL_SetRenderTarget(renderer_, target);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  replayer.Replay(renderer_, canvas);
  // Read while the texture is still the render target. The target is then reset and destroyed
  // before the assertion, which would leave the test early and skip the clean-up.
  const std::optional<test::ColourPicture> picture = test::ReadTarget(renderer_);
  SDL_SetRenderTarget(renderer_, nullptr);
  SDL_DestroyTexture(target);
  ASSERT_TRUE(picture);
  EXPECT_TRUE(test::MatchesColourPicture(*picture, test::SourceFolder("native/pictures") + "/pack_sprites.png",
                                         test::BuildFolder("picture_differences")));
}

// Puts a store of its own in the place of the installed one for each test. The destructor's body
// runs before the members are destroyed, so the earlier store is back before store_ goes.
class SpriteFolderTest : public ::testing::Test {
 protected:
  SpriteFolderTest() { previous_ = minwin::InstallConfigStore(&store_); }
  ~SpriteFolderTest() override { minwin::InstallConfigStore(previous_); }

  // The store read from a config.ini of these lines in the temporary folder, as the program reads it.
  void Config(const std::string& lines) {
    const std::string path = folder_.Write("config.ini", lines);
    // The variable has to name the new file before ResolveConfigPath is asked for it. Loading
    // replaces what the store held, so a key from an earlier call does not linger.
    config_.emplace("QORVESSAN_CONFIG", path.c_str());
    store_.Load(minwin::ResolveConfigPath());
  }

  test::TempDir folder_;
  minwin::ConfigStore store_;
  minwin::ConfigStore* previous_ = nullptr;
  test::ScopedEnvironment noHd_{"QOR_NO_HD", nullptr};
  // An absolute folder as the fallback: a test that gets this path back knows that the
  // configuration had no say.
  test::ScopedEnvironment variable_{"QOR_TACTICAL_SPRITE_DIR", "/packs/from/environment"};
  std::optional<test::ScopedEnvironment> config_;
};

TEST_F(SpriteFolderTest, QorNoHdTurnsSpritesOffUnlessItStartsWithZero) {
  const struct {
    const char* value;
    bool sprites;
  } cases[] = {{nullptr, true}, {"", true}, {"0", true}, {"0ff", true}, {"1", false}, {"yes", false}};
  for (const auto& c : cases) {
    // Overrides the fixture's own setting for one pass. No configuration is loaded here, so a
    // folder, when there is one, comes from the variable.
    test::ScopedEnvironment noHd("QOR_NO_HD", c.value);
    EXPECT_EQ(ChooseSpriteFolder().empty(), !c.sprites) << (c.value ? c.value : "unset");
  }
}

TEST_F(SpriteFolderTest, TheConfigurationKeyWinsOverTheVariableEvenWhenEmpty) {
  Config("install_dir=/game\n");
  EXPECT_EQ(ChooseSpriteFolder(), "/packs/from/environment");
  Config("tactical_sprite_dir=\n");
  EXPECT_EQ(ChooseSpriteFolder(), "");
  // The key is found whatever its case.
  Config("TACTICAL_SPRITE_DIR=/packs/configured\n");
  EXPECT_EQ(ChooseSpriteFolder(), "/packs/configured");
  // A store made in memory, without the key: only the variable speaks.
  minwin::ConfigStore empty;
  minwin::InstallConfigStore(&empty);
  EXPECT_EQ(ChooseSpriteFolder(), "/packs/from/environment");
  // The local store dies at the end of this body, before the fixture's destructor runs, so it must
  // not stay installed.
  minwin::InstallConfigStore(&store_);
}

TEST_F(SpriteFolderTest, ARelativeFolderLiesBesideConfigIni) {
  Config("tactical_sprite_dir=packs/hd\n");
  // Relative to the folder of config.ini, not to the directory the tests run in.
  EXPECT_EQ(ChooseSpriteFolder(), folder_.path() / "packs/hd");
  // A relative variable as well.
  Config("install_dir=/game\n");
  test::ScopedEnvironment relative("QOR_TACTICAL_SPRITE_DIR", "sprites");
  EXPECT_EQ(ChooseSpriteFolder(), folder_.path() / "sprites");
}

TEST_F(SpriteFolderTest, TheCatalogueIsThePacksWhenItLoadsElseNone) {
  std::filesystem::path folder;
  std::string error;
  Config("tactical_sprite_dir=\n");
  std::unique_ptr<battle_ui::SpriteCatalog> source = ChooseSpriteSource(&folder, &error);
  EXPECT_NE(dynamic_cast<battle_ui::NoSpriteSource*>(source.get()), nullptr);
  EXPECT_TRUE(folder.empty());
  EXPECT_TRUE(error.empty());

  Config("tactical_sprite_dir=pack\n");
  // The folder does not exist yet. The caller still gets a catalogue, the empty one, and learns
  // from the two outputs which folder was tried and why it failed.
  source = ChooseSpriteSource(&folder, &error);
  EXPECT_NE(dynamic_cast<battle_ui::NoSpriteSource*>(source.get()), nullptr);
  EXPECT_EQ(folder, folder_.path() / "pack");
  EXPECT_EQ(error, "no manifest.txt in " + (folder_.path() / "pack").string());

  folder_.Write("pack/manifest.txt", std::string("qorvessan-tactical-sprites 1\nclass 3 s o 10\n"));
  // Cleared by hand, so the check at the end shows that a successful load reports no error of its
  // own.
  error.clear();
  source = ChooseSpriteSource(&folder, &error);
  ASSERT_NE(dynamic_cast<PackSpriteSource*>(source.get()), nullptr);
  // The length of 10 comes from the manifest just written. A class without views or atlases is
  // enough for the pack to load and answer for its scale.
  EXPECT_FLOAT_EQ(source->SpriteScale(3), 10);
  EXPECT_TRUE(error.empty());
}

}  // namespace
}  // namespace qor::native::space_battle
