// Palettes: realization into the system palette, colour matching, the system palette's use, and the colour
// translation a blit caches and rebuilds when anything it was built from changes.
#include "minwin/palette.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "minwin/bitmap_blit.h"
#include "minwin/device_context.h"
#include "minwin/gdi_state.h"
#include "support/gdi_canvas.h"
#include "support/message_sequence.h"

namespace qor::minwin {
namespace {

// A LOGPALETTE with room for its entries.
struct LogicalPalette {
  explicit LogicalPalette(const std::vector<PALETTEENTRY>& entries)
      : bytes(sizeof(LOGPALETTE) + entries.size() * sizeof(PALETTEENTRY)) {
    auto* header = reinterpret_cast<LOGPALETTE*>(bytes.data());
    header->palVersion = 0x300;
    header->palNumEntries = static_cast<WORD>(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) header->palPalEntry[i] = entries[i];
  }
  HPALETTE Create() const { return CreatePalette(reinterpret_cast<const LOGPALETTE*>(bytes.data())); }
  std::vector<uint8_t> bytes;
};

class Palettes : public ::testing::Test {
 protected:
  Palettes() : window_(mwgdi::CreateWindowDc({0, 0, 0, &screen_, 1})) {}
  ~Palettes() override { mwgdi::DestroyWindowDc(window_); }

  static int32_t Generation() {
    int32_t generation = 0;
    mwgdi::GetSystemPalette(nullptr, &generation);
    return generation;
  }
  static uint32_t SystemColor(size_t index) { return mwgdi::CurrentSystemPalette()->colors[index]; }
  // 236 colours, distinct, none of them static.
  static std::vector<PALETTEENTRY> FreshColors(size_t count) {
    std::vector<PALETTEENTRY> entries;
    for (size_t i = 0; i < count; ++i) entries.push_back({static_cast<BYTE>(i), 1, static_cast<BYTE>(i / 2), 0});
    return entries;
  }

  test::InstalledWindowManager manager_;
  const RECT screen_{0, 0, 640, 480};
  HDC window_;
};

TEST_F(Palettes, RealizingFreshColoursFillsTheFreeIndexesOnceAndTheSecondTimeChangesNothing) {
  const std::vector<PALETTEENTRY> entries = FreshColors(236);
  const HPALETTE palette = LogicalPalette(entries).Create();
  ASSERT_NE(palette, 0u);
  // The default palette changes nothing, so it gives no palette notice either.
  EXPECT_EQ(RealizePalette(window_), 0u);
  EXPECT_FALSE(manager_->palette_notice.first_seen);
  EXPECT_EQ(SelectPalette(window_, palette, FALSE), GetStockObject(DEFAULT_PALETTE));
  const int32_t before = Generation();
  EXPECT_EQ(RealizePalette(window_), 236u);
  EXPECT_TRUE(manager_->palette_notice.armed);
  EXPECT_EQ(Generation(), before + 1);
  for (size_t i = 0; i < entries.size(); ++i) {
    ASSERT_EQ(SystemColor(10 + i), mwgdi::EntryColor(entries[i])) << i;
  }
  EXPECT_EQ(RealizePalette(window_), 0u);
  EXPECT_EQ(Generation(), before + 1);
  EXPECT_EQ(mwgdi::CheckDc(window_)->MatchColor(PALETTEINDEX(5)), 15);
  SelectPalette(window_, GetStockObject(DEFAULT_PALETTE), FALSE);
  EXPECT_EQ(DeleteObject(palette), TRUE);
}

TEST_F(Palettes, StaticAndExplicitEntriesTakeTheirOwnIndexesAndClaimNothing) {
  const HPALETTE palette = LogicalPalette({{0x80, 0x80, 0x80, 0},
                                           {37, 0, 0, PC_EXPLICIT},
                                           {1, 2, 3, 0},
                                           {0x80, 0x80, 0x80, PC_NOCOLLAPSE},
                                           {0x80, 0x80, 0x80, 0},
                                           {0xFF, 0xFF, 0xFF, PC_NOCOLLAPSE},
                                           {0xFF, 0xFF, 0xFF, 0}})
                               .Create();
  SelectPalette(window_, palette, FALSE);
  RealizePalette(window_);
  const mwgdi::Dc& dc = *mwgdi::CheckDc(window_);
  EXPECT_EQ(dc.MatchColor(PALETTEINDEX(0)), 248);
  EXPECT_EQ(dc.MatchColor(PALETTEINDEX(1)), 37);
  EXPECT_EQ(dc.MatchColor(PALETTEINDEX(2)), 10);  // the first free index
  EXPECT_EQ(dc.MatchColor(PALETTEINDEX(3)), 11);  // no collapsing onto the static grey
  // A colour in use at several indexes is shared at the lowest, a taken one below a static one too.
  EXPECT_EQ(dc.MatchColor(PALETTEINDEX(4)), 11);
  EXPECT_EQ(dc.MatchColor(PALETTEINDEX(5)), 12);
  EXPECT_EQ(dc.MatchColor(PALETTEINDEX(6)), 12);
  EXPECT_EQ(SystemColor(11), 0x808080u);
  EXPECT_EQ(SystemColor(12), 0xFFFFFFu);
  EXPECT_EQ(SystemColor(13), 0x000000u);
  // PALETTERGB goes through the palette's nearest entry.
  EXPECT_EQ(dc.MatchColor(PALETTERGB(1, 2, 4)), 10);
  SelectPalette(window_, GetStockObject(DEFAULT_PALETTE), FALSE);
  DeleteObject(palette);
}

TEST_F(Palettes, TheDefaultPaletteMatchesColoursToTheStaticIndexes) {
  const mwgdi::Dc& dc = *mwgdi::CheckDc(window_);
  struct Case {
    COLORREF color;
    uint8_t index;
  };
  const Case cases[] = {{0x000000FF, 249}, {0x02FFFFFF, 255}, {PALETTEINDEX(12), 248},
                        {0x00FFFFFF, 255}, {0xFF000000, 0},    {PALETTEINDEX(20), 0}};
  for (const Case& c : cases) EXPECT_EQ(dc.MatchColor(c.color), c.index) << std::hex << c.color;
}

// Random colours, each given twice, fill the free indexes: each entry draws at an index that holds its own
// colour, the lowest one that does, so a repeat shares the index of its first.
TEST_F(Palettes, EveryCollapsingEntryIsDrawnAtTheLowestIndexHoldingItsColour) {
  for (uint32_t seed = 1; seed <= 32; ++seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 random(seed);
    std::vector<PALETTEENTRY> entries;
    for (size_t i = 0; i < 118; ++i) {
      const uint32_t color = random() & 0xFFFFFF;
      entries.push_back({static_cast<BYTE>(color >> 16), static_cast<BYTE>(color >> 8), static_cast<BYTE>(color), 0});
    }
    for (size_t i = 0; i < 118; ++i) entries.push_back(entries[i]);
    const HPALETTE palette = LogicalPalette(entries).Create();
    SelectPalette(window_, palette, FALSE);
    RealizePalette(window_);
    const mwgdi::Dc& dc = *mwgdi::CheckDc(window_);
    for (size_t j = 0; j < entries.size(); ++j) {
      const uint32_t color = mwgdi::EntryColor(entries[j]);
      const uint32_t index = dc.MatchColor(PALETTEINDEX(j));
      ASSERT_EQ(SystemColor(index), color) << "entry " << j;
      for (uint32_t k = 0; k < index; ++k) ASSERT_NE(SystemColor(k), color) << "entry " << j << ", index " << k;
    }
    SelectPalette(window_, GetStockObject(DEFAULT_PALETTE), FALSE);
    DeleteObject(palette);
  }
}

TEST_F(Palettes, AMemoryDcOnlyMapsItsPaletteAndLeavesTheSystemPaletteAlone) {
  const HPALETTE palette = LogicalPalette(FreshColors(20)).Create();
  const HDC memory = CreateCompatibleDC(0);
  SelectPalette(memory, palette, FALSE);
  const int32_t before = Generation();
  EXPECT_EQ(RealizePalette(memory), 0u);
  EXPECT_EQ(Generation(), before);
  EXPECT_EQ(SystemColor(10), 0x000000u);
  EXPECT_EQ(RealizePalette(0), GDI_ERROR);
  DeleteDC(memory);
  DeleteObject(palette);
}

TEST_F(Palettes, WithoutStaticColoursAFullPaletteHas254FreeIndexes) {
  EXPECT_EQ(SetSystemPaletteUse(window_, SYSPAL_NOSTATIC), SYSPAL_STATIC);
  EXPECT_EQ(SetSystemPaletteUse(window_, SYSPAL_NOSTATIC), SYSPAL_NOSTATIC);
  EXPECT_EQ(SetSystemPaletteUse(window_, 3), 0u);
  std::vector<PALETTEENTRY> entries;
  for (int i = 0; i < 256; ++i) entries.push_back({static_cast<BYTE>(i), 7, 9, 0});
  const HPALETTE palette = LogicalPalette(entries).Create();
  SelectPalette(window_, palette, FALSE);
  RealizePalette(window_);
  const mwgdi::Dc& dc = *mwgdi::CheckDc(window_);
  for (WORD i = 0; i < 254; ++i) ASSERT_EQ(dc.MatchColor(PALETTEINDEX(i)), i + 1) << i;
  // The last two share the nearest colours already there.
  EXPECT_EQ(dc.MatchColor(PALETTEINDEX(254)), 254);
  EXPECT_EQ(dc.MatchColor(PALETTEINDEX(255)), 254);
  EXPECT_EQ(SetSystemPaletteUse(window_, SYSPAL_STATIC), SYSPAL_NOSTATIC);
  EXPECT_EQ(SystemColor(248), 0x808080u);
  SelectPalette(window_, GetStockObject(DEFAULT_PALETTE), FALSE);
  DeleteObject(palette);
}

TEST_F(Palettes, PaletteEntriesAreReadWrittenAndResizedWithinTheirBounds) {
  const HPALETTE palette = LogicalPalette(FreshColors(4)).Create();
  PALETTEENTRY out[8] = {};
  EXPECT_EQ(GetPaletteEntries(palette, 0, 0, nullptr), 4u);
  EXPECT_EQ(GetPaletteEntries(palette, 2, 8, out), 2u);
  EXPECT_EQ(GetPaletteEntries(palette, 4, 1, out), 0u);
  const PALETTEENTRY white{255, 255, 255, 0};
  EXPECT_EQ(SetPaletteEntries(palette, 3, 5, &white), 1u);
  EXPECT_EQ(SetPaletteEntries(GetStockObject(DEFAULT_PALETTE), 0, 1, &white), 0u);
  EXPECT_EQ(ResizePalette(palette, 0), FALSE);
  EXPECT_EQ(ResizePalette(palette, 1025), FALSE);
  EXPECT_EQ(ResizePalette(palette, 6), TRUE);
  EXPECT_EQ(GetPaletteEntries(palette, 0, 8, out), 6u);
  EXPECT_EQ(out[3].peRed, 255);
  EXPECT_EQ(out[5].peRed, 0);
  EXPECT_EQ(CreatePalette(nullptr), 0u);

  PALETTEENTRY system[10] = {};
  EXPECT_EQ(GetSystemPaletteEntries(window_, 250, 10, system), 6u);
  EXPECT_EQ(system[5].peRed, 255);
  EXPECT_EQ(GetSystemPaletteEntries(window_, 256, 1, system), 0u);
  EXPECT_EQ(GetSystemPaletteEntries(window_, 0, 0, nullptr), 256u);
  DeleteObject(palette);
}

// A one-pixel blit of value 20 from a DIB section whose entry 20 is `color`, onto the screen.
uint8_t BlitOnePixel(HDC window, HDC source) {
  BitBlt(window, 0, 0, 1, 1, source, 0, 0, SRCCOPY);
  return mwgdi::GetScreenSurface().pixels[0];
}

TEST_F(Palettes, TheCachedTranslationFollowsEveryTableItIsBuiltFrom) {
  test::GreyCanvas canvas(4, 1);
  canvas.at(0, 0) = 20;
  mwgdi::Bitmap* bitmap = mwgdi::CheckDc(canvas.dc())->bitmap;
  bitmap->color_table[20] = 0x0000FF;  // blue: static index 252
  EXPECT_EQ(BlitOnePixel(window_, canvas.dc()), 252);

  bitmap->color_table[20] = 0xFF0000;  // the source table changed
  EXPECT_EQ(BlitOnePixel(window_, canvas.dc()), 249);

  bitmap->color_table[20] = 0x123456;  // not on the screen: the nearest of the static colours
  const uint8_t nearest = BlitOnePixel(window_, canvas.dc());
  const HPALETTE palette = LogicalPalette({{0x12, 0x34, 0x56, 0}}).Create();
  SelectPalette(window_, palette, FALSE);  // the DC's palette changed
  RealizePalette(window_);                 // and the system palette with it
  EXPECT_NE(nearest, 10);
  EXPECT_EQ(BlitOnePixel(window_, canvas.dc()), 10);

  // The system palette alone changes: the colour goes, so index 10 no longer draws it.
  SetSystemPaletteUse(window_, SYSPAL_NOSTATIC);
  const HPALETTE other = LogicalPalette({{0xFF, 0, 0, 0}}).Create();
  const HDC second = mwgdi::CreateWindowDc({0, 0, 0, &screen_, 1});
  SelectPalette(second, other, FALSE);
  RealizePalette(second);
  EXPECT_NE(SystemColor(10), 0x123456u);
  EXPECT_NE(BlitOnePixel(window_, canvas.dc()), 10);

  // A destination with its own table: the translation follows that table.
  test::GreyCanvas destination(4, 1);
  bitmap->color_table[20] = 0x404040;
  BitBlt(destination.dc(), 0, 0, 1, 1, canvas.dc(), 0, 0, SRCCOPY);
  EXPECT_EQ(destination.at(0, 0), 0x40);
  mwgdi::CheckDc(destination.dc())->bitmap->color_table[0x40] = 0;
  mwgdi::CheckDc(destination.dc())->bitmap->color_table[0x41] = 0x404040;
  BitBlt(destination.dc(), 0, 0, 1, 1, canvas.dc(), 0, 0, SRCCOPY);
  EXPECT_EQ(destination.at(0, 0), 0x41);

  mwgdi::DestroyWindowDc(second);
  SelectPalette(window_, GetStockObject(DEFAULT_PALETTE), FALSE);
  DeleteObject(palette);
  DeleteObject(other);
}

// Black at static index 0 and, through PC_NOCOLLAPSE, again at index 10: which of the two a blit draws
// depends on the DC's palette and its mapping alone, the colour tables staying the same throughout.
TEST_F(Palettes, TheCachedTranslationFollowsTheDcPaletteAndItsMappingAlone) {
  test::GreyCanvas canvas(4, 1);
  canvas.at(0, 0) = 5;
  mwgdi::CheckDc(canvas.dc())->bitmap->color_table[5] = 0x000000;  // the screen's index 5 is not black
  ASSERT_NE(SystemColor(5), 0x000000u);
  EXPECT_EQ(BlitOnePixel(window_, canvas.dc()), 0) << "the default palette: the first black";

  const HPALETTE palette = LogicalPalette({{0, 0, 0, PC_NOCOLLAPSE}}).Create();
  SelectPalette(window_, palette, FALSE);
  RealizePalette(window_);
  ASSERT_EQ(SystemColor(10), 0x000000u);
  const std::vector<uint32_t> system(mwgdi::CurrentSystemPalette()->colors.begin(),
                                     mwgdi::CurrentSystemPalette()->colors.end());
  EXPECT_EQ(BlitOnePixel(window_, canvas.dc()), 10) << "the black the palette put there";

  // Realized on a memory DC, the same palette is only matched: its mapping becomes the first black.
  const HDC memory = CreateCompatibleDC(0);
  SelectPalette(memory, palette, FALSE);
  RealizePalette(memory);
  EXPECT_EQ(BlitOnePixel(window_, canvas.dc()), 0);
  RealizePalette(window_);
  EXPECT_EQ(BlitOnePixel(window_, canvas.dc()), 10);
  SelectPalette(window_, GetStockObject(DEFAULT_PALETTE), FALSE);
  EXPECT_EQ(BlitOnePixel(window_, canvas.dc()), 0);
  EXPECT_EQ(std::vector<uint32_t>(mwgdi::CurrentSystemPalette()->colors.begin(),
                                  mwgdi::CurrentSystemPalette()->colors.end()),
            system)
      << "the system palette never changed";

  SelectPalette(memory, GetStockObject(DEFAULT_PALETTE), FALSE);
  DeleteDC(memory);
  DeleteObject(palette);
}

// The matcher answers as the linear search does for every colour asked of a table: the equal colour at its
// lowest index, else the lowest index of the least distance, on tables whose few levels tie many distances,
// hold repeated colours and bits above the colour, or are empty, partial or longer than a palette.
TEST(NearestColorMatcherTest, AnswersAsTheLinearSearchOnTablesOfTiesRepeatsAndEveryLength) {
  struct Case {
    const char* name;
    int32_t count;
    std::vector<uint32_t> levels;  // each channel of a table entry is one of these
    uint32_t high_bits;            // set above the colour in every table entry
  };
  const std::vector<Case> cases = {
      {"a full table of any colours", 256, {}, 0},
      {"few levels, many ties and repeats", 256, {0, 64, 128, 192, 255}, 0},
      {"two levels and bits above the colour", 256, {0, 255}, 0xFF000000u},
      {"a partial table", 37, {0, 10, 20, 200}, 0},
      {"one entry", 1, {}, 0},
      {"longer than a palette", 300, {0, 128, 255}, 0},
  };
  const uint32_t seed = 20261219;
  std::mt19937 random(seed);
  for (const Case& c : cases) {
    std::vector<uint32_t> table(static_cast<size_t>(c.count));
    for (uint32_t& entry : table) {
      uint32_t colour = 0;
      for (int channel = 0; channel < 3; ++channel) {
        const uint32_t level = c.levels.empty() ? random() & 0xFF : c.levels[random() % c.levels.size()];
        colour = colour << 8 | level;
      }
      entry = colour | c.high_bits;
    }
    mwgdi::NearestColorMatcher matcher(table.data(), c.count);
    std::vector<uint32_t> colours = {0x000000, 0xFFFFFF, 0x808080, 0xFF123456u};
    for (const uint32_t entry : table) colours.push_back(entry);  // every colour the table holds
    for (int i = 0; i < 2000; ++i) colours.push_back(static_cast<uint32_t>(random()));
    for (const uint32_t colour : colours) {
      ASSERT_EQ(matcher.Find(colour), mwgdi::NearestColorIndex(table.data(), c.count, colour))
          << c.name << ", colour " << std::hex << colour << ", seed " << std::dec << seed;
    }
  }
  mwgdi::NearestColorMatcher empty(nullptr, 256);
  EXPECT_EQ(empty.Find(0x123456), 0);
  const uint32_t one = 0x102030;
  mwgdi::NearestColorMatcher none(&one, 0);
  EXPECT_EQ(none.Find(0x102030), 0);
}

// The memo answers as the linear search over the colours it was last readied for: asked again, after the
// system colours changed in one entry and back, and past the most colours it keeps at once.
TEST(SystemColorMemoTest, AnswersAsTheLinearSearchOverTheColoursItWasLastReadiedFor) {
  std::mt19937 random(20261220);
  std::array<uint32_t, 256> first{};
  for (uint32_t& entry : first) entry = static_cast<uint32_t>(random()) & 0xFFFFFF;
  std::array<uint32_t, 256> second = first;
  // One entry moved to a colour none had: the colour is found there once the memo serves the new colours.
  second[200] = 0x123457;
  std::vector<uint32_t> colours = {0x123457, 0x000000, 0xFFFFFF};
  for (const uint32_t entry : first) colours.push_back(entry);
  for (int i = 0; i < 3000; ++i) colours.push_back(static_cast<uint32_t>(random()));
  mwgdi::SystemColorMemo memo;
  for (const std::array<uint32_t, 256>* table : {&first, &second, &first}) {
    memo.Use(*table);
    for (int round = 0; round < 2; ++round) {
      for (const uint32_t colour : colours) {
        ASSERT_EQ(memo.Find(colour), mwgdi::NearestColorIndex(table->data(), 256, colour))
            << "colour " << std::hex << colour << (table == &second ? " after the change" : "") << ", round "
            << round;
      }
    }
  }
  memo.Use(second);
  EXPECT_EQ(memo.Find(0x123457), 200);
}

}  // namespace
}  // namespace qor::minwin
