// The invented galaxy as the galaxy and sector windows place it: every system's icon inside the map both
// sides' frames leave open, no sector's patch of the map over another's, the galaxy spread over the map,
// in the sector window every system's picture and name whole and apart from its neighbours', and the galaxy
// pictures showing each system where its icon's middle falls.
#include "install/galaxy_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "install/campaign_data.h"
#include "install/resource_library.h"
#include "install/sector_window_art.h"
#include "install/strategy_screen_art.h"
#include "ui/map/galaxy_background.h"
#include "ui/map/galaxy_window.h"
#include "ui/map/sector_window.h"

namespace qor::map {
namespace {

struct Box {
  int32_t left, top, right, bottom;
  bool Meets(const Box& other) const {
    return left < other.right && other.left < right && top < other.bottom && other.top < bottom;
  }
};

struct NamedGalaxy {
  std::string name;
  install::CampaignGalaxy galaxy;
};

// The installation's galaxies of every SYSTEMS count (one sector to twenty), and the tests' own.
std::vector<NamedGalaxy> Galaxies() {
  std::vector<NamedGalaxy> galaxies = {{"standard", install::StandardCampaignGalaxy()}};
  for (int32_t systems = 2; systems <= 200; ++systems) {
    galaxies.push_back({"installation of " + std::to_string(systems), install::InstallationGalaxy(systems)});
  }
  return galaxies;
}

// A name is a label 100 pixels wide centred under its picture, 11 pixels below it, about 12 high; the
// window's title takes its top 22 pixels.
constexpr int32_t kNameHalfWidth = 50;
constexpr int32_t kNameGap = 11;
constexpr int32_t kNameHeight = 12;
constexpr int32_t kTitleBottom = 22;

// The little-endian 32-bit word at the byte offset of a packed DIB.
int32_t DibWord(const std::vector<uint8_t>& dib, size_t at) {
  return static_cast<int32_t>(uint32_t{dib[at]} | uint32_t{dib[at + 1]} << 8 | uint32_t{dib[at + 2]} << 16 |
                              uint32_t{dib[at + 3]} << 24);
}

// The colour index at (x, y) of a packed 8-bit DIB, stored top down or bottom up.
uint8_t DibIndex(const std::vector<uint8_t>& dib, int32_t x, int32_t y) {
  const int32_t width = DibWord(dib, 4);
  const int32_t height = DibWord(dib, 8);
  const int32_t colours = DibWord(dib, 32) != 0 ? DibWord(dib, 32) : 256;
  const int32_t row = height < 0 ? y : height - 1 - y;
  return dib[static_cast<size_t>(DibWord(dib, 0) + 4 * colours + row * ((width + 3) / 4 * 4) + x)];
}

// A packed DIB's width and height.
std::pair<int32_t, int32_t> DibSize(const std::vector<uint8_t>& dib) {
  return {DibWord(dib, 4), std::abs(DibWord(dib, 8))};
}

// The sector window's measures on the installation's art: the system picture (bitmap 10212, every system
// picture's size) and the indicator cell (bitmap 10771 and a pixel each way), whose four meet at the
// picture's centre.
struct SectorMeasures {
  int32_t picture_width, picture_height, cell_width, cell_height;
};

install::ResourceLibrary SectorWindowArt() {
  install::ResourceLibrary art;
  install::ResourceLibrary texts;
  install::AddSectorWindowArt(art, texts);
  return art;
}

SectorMeasures InstalledSectorMeasures(const install::ResourceLibrary& art = SectorWindowArt()) {
  const auto [picture_width, picture_height] = DibSize(*art.Bitmaps().at(10212));
  const auto [icon_width, icon_height] = DibSize(*art.Bitmaps().at(10771));
  return {picture_width, picture_height, icon_width + 1, icon_height + 1};
}

TEST(GalaxyLayout, TheSectorWindowsStatusBarsClearTheLowerIndicatorsAndEverySystemPictureIsOneSize) {
  const install::ResourceLibrary art = SectorWindowArt();
  const SectorMeasures measures = InstalledSectorMeasures(art);
  for (int32_t n = 1; n <= 26; ++n) {
    const uint16_t id = SystemPictureBitmapId(n);
    EXPECT_EQ(DibSize(*art.Bitmaps().at(id)), std::make_pair(measures.picture_width, measures.picture_height))
        << "picture " << n;
  }
  // The lower cells run from the centre's row + 1; the energy bar lies two pixels under the picture.
  EXPECT_LE(measures.picture_height / 2 + 1 + measures.cell_height, measures.picture_height + 2);
  // The four cells take the picture's width round its centre and no more than a pixel beyond it.
  EXPECT_GE(measures.picture_width / 2, measures.cell_width);
  EXPECT_LE(measures.picture_width / 2 + 1 + measures.cell_width, measures.picture_width + 1);
}

TEST(GalaxyLayout, EverySystemIconLiesInsideTheMapBothFramesLeaveOpenAndNoSectorsPatchMeetsAnother) {
  for (const NamedGalaxy& named : Galaxies()) {
    const install::GalaxyLayout layout = install::LayOutGalaxy(named.galaxy);
    ASSERT_EQ(layout.sectors.size(), named.galaxy.sectors.size()) << named.name;
    ASSERT_EQ(layout.systems.size(), named.galaxy.systems.size()) << named.name;
    std::map<uint32_t, Box> patches;  // by sector: its corner and its systems' icons
    for (size_t i = 0; i < named.galaxy.sectors.size(); ++i) {
      const MapPoint corner = GalaxyPicturePoint(install::PackedPosition(layout.sectors[i]));
      patches[named.galaxy.sectors[i].id] = Box{corner.x, corner.y, corner.x + 1, corner.y + 1};
    }
    Box extent{1 << 20, 1 << 20, -(1 << 20), -(1 << 20)};
    for (size_t i = 0; i < named.galaxy.systems.size(); ++i) {
      const MapPoint icon = GalaxyPicturePoint(install::PackedPosition(layout.systems[i]));
      const Box box{icon.x, icon.y, icon.x + kSystemIconSize, icon.y + kSystemIconSize};
      for (int32_t side = 1; side <= 2; ++side) {
        const install::FrameMapWindow& open = install::kFrameMapWindow[side - 1];
        const int32_t x = kGalaxyPictureX[side - 1];
        const int32_t y = kGalaxyPictureY[side - 1];
        EXPECT_TRUE(box.left + x >= open.left && box.right + x <= open.right && box.top + y >= open.top &&
                    box.bottom + y <= open.bottom)
            << named.name << ", system " << named.galaxy.systems[i].id << " at " << icon.x << ", " << icon.y
            << " on side " << side;
      }
      Box& patch = patches[named.galaxy.systems[i].sector_id];
      patch = Box{std::min(patch.left, box.left), std::min(patch.top, box.top), std::max(patch.right, box.right),
                  std::max(patch.bottom, box.bottom)};
      extent = Box{std::min(extent.left, box.left), std::min(extent.top, box.top),
                   std::max(extent.right, box.right), std::max(extent.bottom, box.bottom)};
    }
    for (auto a = patches.begin(); a != patches.end(); ++a) {
      for (auto b = std::next(a); b != patches.end(); ++b) {
        EXPECT_FALSE(a->second.Meets(b->second)) << named.name << ": sectors " << a->first << " and " << b->first;
      }
    }
    // Five sectors or more reach over most of the open map (about 450 x 350 pixels), not along one edge.
    if (named.galaxy.sectors.size() >= 5) {
      EXPECT_GE(extent.right - extent.left, 270) << named.name;
      EXPECT_GE(extent.bottom - extent.top, 190) << named.name;
    }
  }
}

TEST(GalaxyLayout, TheSectorWindowShowsEverySystemsPictureIndicatorsAndWholeNameApartFromItsNeighbours) {
  const SectorMeasures measures = InstalledSectorMeasures();
  const int32_t half_width = measures.picture_width / 2;
  const int32_t half_height = measures.picture_height / 2;
  for (const NamedGalaxy& named : Galaxies()) {
    const install::GalaxyLayout layout = install::LayOutGalaxy(named.galaxy);
    std::map<uint32_t, install::MapPlace> corners;
    for (size_t i = 0; i < named.galaxy.sectors.size(); ++i) corners[named.galaxy.sectors[i].id] = layout.sectors[i];
    std::map<uint32_t, std::vector<Box>> names;  // by sector
    for (size_t i = 0; i < named.galaxy.systems.size(); ++i) {
      const install::CampaignSystem& system = named.galaxy.systems[i];
      const install::MapPlace corner = corners[system.sector_id];
      const int32_t x = SectorWindowOffset(kSectorWindowWidth, static_cast<int16_t>(layout.systems[i].x),
                                           static_cast<int16_t>(corner.x), kSectorWindowScaleX);
      const int32_t y = SectorWindowOffset(kSectorWindowHeight, static_cast<int16_t>(layout.systems[i].y),
                                           static_cast<int16_t>(corner.y), kSectorWindowScaleY);
      const Box name{x + half_width - kNameHalfWidth, y + measures.picture_height + kNameGap,
                     x + half_width + kNameHalfWidth, y + measures.picture_height + kNameGap + kNameHeight};
      const Box cells{x + half_width - measures.cell_width, y + half_height - measures.cell_height,
                      x + half_width + 1 + measures.cell_width, y + half_height + 1 + measures.cell_height};
      EXPECT_TRUE(name.left >= 0 && name.right <= kSectorWindowWidth && cells.left >= 0 &&
                  cells.right <= kSectorWindowWidth && cells.top >= kTitleBottom &&
                  name.bottom <= kSectorWindowHeight)
          << named.name << ", system " << system.id << " at " << x << ", " << y;
      for (const Box& other : names[system.sector_id]) {
        EXPECT_FALSE(name.Meets(other)) << named.name << ", system " << system.id << " at " << x << ", " << y;
      }
      names[system.sector_id].push_back(name);
    }
  }
}

TEST(GalaxyLayout, TheGalaxyPicturesShowEverySystemWhereItsIconsMiddleFallsInBothBrightnesses) {
  for (const int32_t systems : {2, 60, 200}) {
    const install::CampaignGalaxy galaxy = install::InstallationGalaxy(systems);
    const install::GalaxyLayout layout = install::LayOutGalaxy(galaxy);
    install::ResourceLibrary plain;
    install::ResourceLibrary texts;
    install::AddStrategyScreenArt(plain, texts);
    install::ResourceLibrary painted = plain;
    install::AddGalaxyMapArt(painted, galaxy);
    for (uint16_t id : {902, 903}) {
      const std::vector<uint8_t>& before = *plain.Bitmaps().at(id);
      const std::vector<uint8_t>& after = *painted.Bitmaps().at(id);
      ASSERT_EQ(before.size(), after.size()) << id;
      // Every star's middle has its kind's colour (the core's systems one, the rim's another, each fainter for
      // a system only a larger galaxy has), where the picture without the stars mostly shows something else.
      std::map<uint32_t, int32_t> sector_size;
      for (const install::CampaignSector& sector : galaxy.sectors) {
        sector_size.emplace(sector.id, sector.minimum_galaxy_size);
      }
      std::map<std::pair<uint32_t, int32_t>, uint8_t> colour_of_kind;
      size_t changed = 0;
      for (size_t i = 0; i < galaxy.systems.size(); ++i) {
        const MapPoint icon = GalaxyPicturePoint(install::PackedPosition(layout.systems[i]));
        const int32_t x = icon.x + kSystemIconSize / 2;
        const int32_t y = icon.y + kSystemIconSize / 2;
        const uint8_t middle = DibIndex(after, x, y);
        const std::pair<uint32_t, int32_t> kind{galaxy.systems[i].type_code, sector_size[galaxy.systems[i].sector_id]};
        const uint8_t colour = colour_of_kind.emplace(kind, middle).first->second;
        EXPECT_EQ(middle, colour) << systems << " systems, picture " << id << ", system " << galaxy.systems[i].id;
        changed += DibIndex(before, x, y) != middle ? 1 : 0;
      }
      std::set<uint8_t> colours;
      for (const auto& [kind, colour] : colour_of_kind) colours.insert(colour);
      EXPECT_EQ(colours.size(), colour_of_kind.size()) << systems << " systems, picture " << id;
      EXPECT_EQ(colour_of_kind.size(), systems < 20 ? 2u : 6u) << systems << " systems, picture " << id;
      EXPECT_GE(changed * 10, galaxy.systems.size() * 9) << systems << " systems, picture " << id;
    }
  }
}

}  // namespace
}  // namespace qor::map
