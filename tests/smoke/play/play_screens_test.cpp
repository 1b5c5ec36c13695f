// The screens a play script looked at (its "see" rows' pictures, in the folder QOR_PLAY_SCREENS names) match
// their committed pictures pixel for pixel; a mismatch writes what was seen and the differing pixels beside
// them. Run by its own CTest entry after the play test.
#include <SDL3/SDL_pixels.h>
#include <SDL3/SDL_surface.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <optional>
#include <string>

#include "support/colour_picture.h"
#include "support/test_folders.h"

namespace qor::smoke {
namespace {

std::optional<test::ColourPicture> ReadBmp(const std::string& path) {
  SDL_Surface* loaded = SDL_LoadBMP(path.c_str());
  if (loaded == nullptr) return std::nullopt;
  SDL_Surface* rgba = SDL_ConvertSurface(loaded, SDL_PIXELFORMAT_ABGR8888);
  SDL_DestroySurface(loaded);
  if (rgba == nullptr) return std::nullopt;
  test::ColourPicture picture;
  picture.width = rgba->w;
  picture.height = rgba->h;
  picture.pixels.resize(static_cast<size_t>(rgba->w) * static_cast<size_t>(rgba->h) * 4);
  for (int32_t y = 0; y < rgba->h; ++y) {
    const auto* row = static_cast<const uint8_t*>(rgba->pixels) + static_cast<ptrdiff_t>(y) * rgba->pitch;
    for (int32_t x = 0; x < rgba->w * 4; ++x) {
      // A screen has no transparency: every pixel opaque, whatever the file's fourth byte says.
      picture.pixels[static_cast<size_t>(y) * rgba->w * 4 + x] = (x % 4 == 3) ? 0xFF : row[x];
    }
  }
  SDL_DestroySurface(rgba);
  return picture;
}

// Each named screen of the play's folder (QOR_PLAY_SCREENS) against its committed picture in `pictures`
// (under tests/): a "see" row's NAME.bmp of the game surface, or NAME.png of the battle screen.
void ExpectScreensMatchTheirPictures(std::initializer_list<const char*> names,
                                     const char* pictures = "program/play/screens") {
  const char* folder = std::getenv("QOR_PLAY_SCREENS");
  ASSERT_NE(folder, nullptr) << "QOR_PLAY_SCREENS names the play test's screens";
  for (const char* name : names) {
    SCOPED_TRACE(name);
    const std::string seen_path = std::string(folder) + "/" + name;
    std::optional<test::ColourPicture> seen = ReadBmp(seen_path + ".bmp");
    if (!seen.has_value()) seen = test::ReadColourPng(seen_path + ".png");
    ASSERT_TRUE(seen.has_value()) << "the play test wrote no " << name << ".bmp or .png in " << folder;
    EXPECT_TRUE(test::MatchesColourPicture(*seen, test::SourceFolder(pictures) + "/" + name + ".png", folder));
  }
}

TEST(PlayScreensTest, DISABLED_TheScreensThePlayLookedAtMatchTheirPictures) {
  ExpectScreensMatchTheirPictures(
      {"menu", "alliance_galaxy", "alliance_saved_games", "alliance_loaded", "alliance_missions", "alliance_windows",
       "empire_missions"});
}

TEST(PlayScreensTest, DISABLED_TheAlliancesBattleScreensMatchTheirPictures) {
  ExpectScreensMatchTheirPictures({"battle_alliance_vote", "battle_alliance_deployment", "battle_alliance_decided",
                                   "battle_alliance_result", "battle_alliance_in_progress",
                                   "battle_alliance_auto_result", "battle_alliance_auto_summary"});
}

TEST(PlayScreensTest, DISABLED_TheEmpiresBattleScreensMatchTheirPictures) {
  ExpectScreensMatchTheirPictures(
      {"battle_empire_vote", "battle_empire_deployment", "battle_empire_decided", "battle_empire_result",
       "battle_empire_auto_result"});
}

// screens.play: every screen of the installation once.
TEST(PlayScreensTest, DISABLED_EveryScreenMatchesItsPicture) {
  ExpectScreensMatchTheirPictures({"menu", "newgame", "galaxy", "sector", "forces", "system", "fleet", "mission",
                                   "missionteam", "missions", "build", "finder",
                                   "messages", "encyclopedia", "status", "viewmenu", "viewcascade", "loyalty",
                                   "options", "vote"},
                                  "program/play/screens_play");
}

// The LAN lobby self-test's capture of the lobby as it opens (its folder is QOR_PLAY_SCREENS too).
TEST(PlayScreensTest, DISABLED_TheLanLobbyMatchesItsPicture) {
  ExpectScreensMatchTheirPictures({"host"}, "smoke/lan/lobby_screens");
}

}  // namespace
}  // namespace qor::smoke
