// The system palette, logical palettes, realization, colour matching and colour translation.
#include "minwin/palette.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "minwin/device_context.h"
#include "minwin/gdi_state.h"
#include "minwin/user_services.h"

namespace qor::minwin {
namespace mwgdi {

// Keeps an emulated 256-colour hardware palette and ties logical palettes to it. Creating or
// editing a palette maps its entries to the nearest system colours; realizing it claims system
// indexes, rewrites their colours and fixes the mapping until its realized flag is cleared. Colour
// matching and blit translation then use that mapping, or search the colour table the DC draws
// with. The state shared by all of this is the system palette of the current GDI.
SystemPalette::SystemPalette() {
  for (size_t i = 0; i < kStaticColors.size(); ++i) colors[static_cast<size_t>(StaticColorIndex(i))] = kStaticColors[i];
}

SystemPalette* CurrentSystemPalette() {
  GdiState* gdi = CurrentGdi();
  return gdi != nullptr ? &gdi->system_palette : nullptr;
}

int32_t NearestColorIndex(const uint32_t* table, int32_t count, uint32_t color) {
  if (count <= 0 || table == nullptr) return 0;
  color &= 0xFFFFFF;
  int32_t best = 0;
  int64_t best_distance = INT64_MAX;
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t candidate = table[i] & 0xFFFFFF;
    if (candidate == color) return i;
    const int64_t dr = int64_t{(candidate >> 16) & 0xFF} - ((color >> 16) & 0xFF);
    const int64_t dg = int64_t{(candidate >> 8) & 0xFF} - ((color >> 8) & 0xFF);
    const int64_t db = int64_t{candidate & 0xFF} - (color & 0xFF);
    const int64_t distance = dr * dr + dg * dg + db * db;
    // Strictly less, so the earlier index stays on a tie: for 0x000010, with 0x000000 at index 3
    // and 0x000020 at index 7, both distances are 256 and 3 is the answer.
    if (distance < best_distance) {
      best_distance = distance;
      best = i;
    }
  }
  return best;
}

int32_t NearestColorMatcher::Find(uint32_t color) {
  if (count_ <= 0) return 0;
  // Past 256 entries (no palette has more) the plain search answers.
  if (count_ > static_cast<int32_t>(order_.size())) return NearestColorIndex(table_, count_, color);
  if (!sorted_) {
    for (int32_t i = 0; i < count_; ++i) {
      // 0x00FF00 at index 5 becomes 0x0000FF0000000005. A plain sort then groups equal colours
      // with the lowest index first, which the pass below relies on to keep the right one.
      order_[static_cast<size_t>(i)] = (uint64_t{table_[i] & 0xFFFFFFu} << 32) | static_cast<uint32_t>(i);
    }
    std::sort(order_.begin(), order_.begin() + count_);
    // A repeated colour never wins at a higher index: only its lowest stays (the free indexes of a system
    // palette are all black).
    size_ = 0;
    for (int32_t i = 0; i < count_; ++i) {
      const uint64_t entry = order_[static_cast<size_t>(i)];
      if (size_ == 0 || (order_[static_cast<size_t>(size_ - 1)] >> 32) != (entry >> 32)) {
        order_[static_cast<size_t>(size_++)] = entry;
      }
    }
    sorted_ = true;
  }
  color &= 0xFFFFFF;
  const uint64_t* const begin = order_.data();
  const uint64_t* const end = begin + size_;
  // The first entry of this colour or above.
  const uint64_t* const at = std::lower_bound(begin, end, uint64_t{color} << 32);
  // The key searched for has index 0, so it sorts at or before the one entry of its colour. Equal
  // upper halves therefore mean an exact match, and the lower half is its index.
  if (at != end && (*at >> 32) == color) return static_cast<int32_t>(*at & 0xFFFFFFFFu);
  const int64_t red = (color >> 16) & 0xFF;
  const int64_t green = (color >> 8) & 0xFF;
  const int64_t blue = color & 0xFF;
  int64_t best_distance = INT64_MAX;
  int64_t best = 0;
  // Outward in red from the colour's place, up then down: an entry whose red difference alone exceeds the
  // best distance is farther, and so is every entry beyond it on that side. One of an equal distance still
  // counts, for its index.
  const int64_t first = at - begin;
  for (const int64_t step : {int64_t{1}, int64_t{-1}}) {
    for (int64_t i = step > 0 ? first : first - 1; i >= 0 && i < size_; i += step) {
      const uint64_t entry = begin[i];
      const int64_t dr = static_cast<int64_t>((entry >> 48) & 0xFF) - red;
      // At a best distance of 100 a red difference of 10 goes on, since green and blue may match
      // and the index be lower; a difference of 11 ends this side.
      if (dr * dr > best_distance) break;
      const int64_t dg = static_cast<int64_t>((entry >> 40) & 0xFF) - green;
      const int64_t db = static_cast<int64_t>((entry >> 32) & 0xFF) - blue;
      const int64_t distance = dr * dr + dg * dg + db * db;
      const auto index = static_cast<int64_t>(entry & 0xFFFFFFFFu);
      // The walk goes in colour order, not index order, so a tie has to compare indexes to give
      // the answer a linear search would.
      if (distance < best_distance || (distance == best_distance && index < best)) {
        best_distance = distance;
        best = index;
      }
    }
  }
  return static_cast<int32_t>(best);
}

void SystemColorMemo::Use(const std::array<uint32_t, 256>& colors) {
  // The comparison is by value against the memo's own copy, so a change made in place to the
  // system colours is noticed here without any signal from the code that made it.
  if (valid_ && colors == colors_) return;
  colors_ = colors;
  // A fresh matcher, because the old one may already have sorted the former colours and would go
  // on answering from them.
  nearest_ = NearestColorMatcher(colors_.data(), 256);
  keys_.fill(0);
  kept_ = 0;
  valid_ = true;
}

uint8_t SystemColorMemo::Find(uint32_t color) {
  color &= 0xFFFFFF;
  // The extra bit keeps black apart from an empty slot: its key is 0x01000000, not 0.
  const uint32_t key = color | kUsed;
  // The product wraps at 32 bits and its top 12 bits give a home slot from 0 to 4095.
  size_t at = (color * 2654435761u) >> 20;
  for (; keys_[at] != 0; at = (at + 1) % kSlots) {
    if (keys_[at] == key) return indexes_[at];
  }
  const auto index = static_cast<uint8_t>(nearest_.Find(color));
  // A full memo starts again rather than let its probes grow long.
  if (kept_ == kMostKept) {
    keys_.fill(0);
    kept_ = 0;
    // The probe may have ended beyond the home slot. In the emptied memo the entry must go to its
    // home slot, or the next lookup would stop at the empty slot there and miss it.
    at = (color * 2654435761u) >> 20;
  }
  keys_[at] = key;
  indexes_[at] = index;
  ++kept_;
  return index;
}

void MapToSystem(Palette& palette) {
  // An unrealized palette is mapped anew at each call, since the system colours may have changed
  // since the last one. Without a system palette its entries are all left at index 0.
  if (palette.realized != 0 && palette.mapping.size() == palette.entries.size()) return;
  SystemPalette* system = CurrentSystemPalette();
  palette.mapping.assign(palette.entries.size(), 0);
  if (system == nullptr) return;
  system->mapped.Use(system->colors);
  for (size_t j = 0; j < palette.entries.size(); ++j) {
    palette.mapping[j] = system->mapped.Find(EntryColor(palette.entries[j]));
  }
}

namespace {

// The lowest of the indexes added that holds each colour, read from the live table: an index's colour must
// not change once it is added.
class LowestIndexOfColour {
 public:
  explicit LowestIndexOfColour(const std::array<uint32_t, 256>& colors) : colors_(colors) { slots_.fill(-1); }

  // -1 when no index added holds the colour.
  int32_t Find(uint32_t color) const {
    for (size_t at = Slot(color);; at = (at + 1) % kSlots) {
      // An empty slot holds -1, so returning the slot's value serves both outcomes.
      if (slots_[at] < 0 || colors_[static_cast<size_t>(slots_[at])] == color) return slots_[at];
    }
  }

  void Add(int32_t index) {
    const uint32_t color = colors_[static_cast<size_t>(index)];
    for (size_t at = Slot(color);; at = (at + 1) % kSlots) {
      if (slots_[at] < 0 || colors_[static_cast<size_t>(slots_[at])] == color) {
        // With white reserved at 255, a PC_NOCOLLAPSE white entry may take index 10. The slot then
        // changes from 255 to 10, and later white entries share 10.
        if (slots_[at] < 0 || index < slots_[at]) slots_[at] = static_cast<int16_t>(index);
        return;
      }
    }
  }

 private:
  // Twice the indexes there can be, so a probe ends at an empty slot.
  static constexpr size_t kSlots = 512;
  // The top 9 bits of the wrapped product, a slot from 0 to 511.
  static size_t Slot(uint32_t color) { return (color * 2654435761u) >> 23; }

  const std::array<uint32_t, 256>& colors_;
  std::array<int16_t, kSlots> slots_;
};

}  // namespace

// Places the entries in order, each by the first rule that fits: an explicit index, a shared index
// of the same colour, the lowest free index, then the nearest colour. The answer is the number of
// system colours changed or, if none did, the number of entries whose index moved. The DC must
// have a palette; the default palette is left alone and gives 0.
UINT RealizeIntoSystemPalette(Dc& dc) {
  Palette& palette = *dc.palette;
  SystemPalette* system = CurrentSystemPalette();
  if (&palette == GetDefaultPalette() || system == nullptr) return 0;
  const bool kept = palette.realized != 0;
  const std::vector<uint8_t> previous = kept ? palette.mapping : std::vector<uint8_t>{};
  palette.mapping.assign(palette.entries.size(), 0);
  if (dc.memory != 0) {
    // The mapping was just filled with zeros at its full size, so with the flag still set
    // MapToSystem would return at once and leave every entry at index 0.
    palette.realized = 0;
    MapToSystem(palette);
    return 0;
  }
  std::array<bool, 256> reserved{};
  std::array<bool, 256> taken{};
  // Black and white keep the two ends whatever the system palette use is.
  reserved[0] = reserved[255] = true;
  if (system->static_use != 0) {
    for (size_t i = 0; i < kStaticColors.size(); ++i) reserved[static_cast<size_t>(StaticColorIndex(i))] = true;
  } else {
    system->colors[0] = 0x000000;
    system->colors[255] = 0xFFFFFF;
  }
  // The indexes in use (reserved or taken) keep their colours while the entries are placed, and an index is
  // only ever taken: the lowest in use of each colour and the lowest free index are kept as they change
  // instead of searched for at each entry.
  LowestIndexOfColour in_use(system->colors);
  for (int32_t k = 0; k < 256; ++k) {
    if (reserved[static_cast<size_t>(k)]) in_use.Add(k);
  }
  int32_t next_free = 0;
  UINT changes = 0;
  for (size_t j = 0; j < palette.entries.size(); ++j) {
    const PALETTEENTRY& entry = palette.entries[j];
    const uint32_t color = EntryColor(entry);
    // For such an entry peRed is the system index itself: a peRed of 12 maps to index 12 whatever
    // colour is there, and claims nothing.
    if ((entry.peFlags & PC_EXPLICIT) != 0) {
      palette.mapping[j] = entry.peRed;
      continue;
    }
    // Entries with either flag skip the sharing, so they get an index of their own while one is
    // free.
    if ((entry.peFlags & (PC_RESERVED | PC_NOCOLLAPSE)) == 0) {
      const int32_t shared = in_use.Find(color);
      if (shared >= 0) {
        palette.mapping[j] = static_cast<uint8_t>(shared);
        continue;
      }
    }
    // Indexes are not given back during a realization, so the search can go on from where it
    // stopped. With the static colours reserved the free ones are 10 to 245, enough for 236
    // entries.
    while (next_free < 256 && (reserved[static_cast<size_t>(next_free)] || taken[static_cast<size_t>(next_free)])) {
      ++next_free;
    }
    if (next_free < 256) {
      const int32_t free_index = next_free;
      const auto k = static_cast<size_t>(free_index);
      taken[k] = true;
      palette.mapping[j] = static_cast<uint8_t>(free_index);
      // An index that already has the colour is taken without counting, so realizing the same
      // palette again changes nothing and leaves the generation as it is.
      if (system->colors[k] != color) {
        system->colors[k] = color;
        ++changes;
      }
      // Added after the colour is written, because Add reads it from the system table.
      in_use.Add(free_index);
      continue;
    }
    // More colours than free indexes: the rest share the nearest.
    palette.mapping[j] = static_cast<uint8_t>(NearestColorIndex(system->colors.data(), 256, color));
  }
  // Colours left by an earlier realization at indexes not claimed now go black. This has to wait
  // until all entries are placed, as in_use reads the same table.
  for (size_t k = 0; k < 256; ++k) {
    if (!reserved[k] && !taken[k] && system->colors[k] != 0x000000) {
      system->colors[k] = 0x000000;
      ++changes;
    }
  }
  palette.realized = 1;
  if (changes > 0) {
    ++system->generation;
    return changes;
  }
  // The colours can stay the same while the entries land on other indexes. On a first realization
  // there is no previous mapping, so all the entries count as differing.
  UINT differing = 0;
  for (size_t j = 0; j < palette.mapping.size(); ++j) {
    if (j >= previous.size() || previous[j] != palette.mapping[j]) ++differing;
  }
  return differing;
}

// Values at or past source_count pass through unchanged: with a 16-colour source, 16 to 255 stay
// as they are. A DC with its own table is matched by colour alone; without one, its palette's
// mapping is tried before the nearest system colour.
bool BuildColorTranslation(const uint32_t* source, int32_t source_count, const Dc& destination,
                           std::array<uint8_t, 256>& out) {
  const uint32_t* table = destination.ColorTable();
  if (source == table || table == nullptr) return false;
  const int32_t m = std::clamp(source_count, 0, 256);
  bool translates = false;
  if (destination.color_table != nullptr) {
    const int32_t n = destination.color_count;
    NearestColorMatcher nearest(table, n);
    for (int32_t i = 0; i < 256; ++i) {
      // A value whose colour is the same in both tables keeps its number, even if a lower index
      // has that colour too. Values past the end of the destination table have to be searched for.
      const bool differs = i < m && (i >= n || ((table[i] ^ source[i]) & 0xFFFFFF) != 0);
      out[static_cast<size_t>(i)] = static_cast<uint8_t>(differs ? nearest.Find(source[i]) : i);
      translates = translates || out[static_cast<size_t>(i)] != i;
    }
    return translates;
  }
  const Palette* palette = destination.palette;
  NearestColorMatcher nearest(table, 256);
  for (int32_t i = 0; i < 256; ++i) {
    int32_t value = i;
    if (i < m && table[i] != source[i]) {
      value = -1;
      // A colour the DC's palette has put into the system palette is drawn at that index.
      for (size_t j = 0; palette != nullptr && j < palette->entries.size() && value < 0; ++j) {
        // The mapping may be older than the latest realization, so the system table must still
        // have the colour at that index.
        if (j < palette->mapping.size() && EntryColor(palette->entries[j]) == source[i] &&
            table[palette->mapping[j]] == source[i]) {
          value = palette->mapping[j];
        }
      }
      if (value < 0) value = nearest.Find(source[i]);
    }
    out[static_cast<size_t>(i)] = static_cast<uint8_t>(value);
    translates = translates || value != i;
  }
  return translates;
}

namespace {

// Entries are compared as bytes, flags included. No palette matches a cache whose two palette
// lists are empty.
bool SamePalette(const ColorTranslationCache& cache, const Palette* palette) {
  if (palette == nullptr) return cache.palette_entries.empty() && cache.palette_mapping.empty();
  return cache.palette_mapping == palette->mapping && cache.palette_entries.size() == palette->entries.size() &&
         std::memcmp(cache.palette_entries.data(), palette->entries.data(),
                     palette->entries.size() * sizeof(PALETTEENTRY)) == 0;
}

bool SameTable(const std::vector<uint32_t>& kept, const uint32_t* table, size_t count) {
  return kept.size() == count && std::memcmp(kept.data(), table, count * sizeof(uint32_t)) == 0;
}

}  // namespace

const uint8_t* CachedColorTranslation(const uint32_t* source, int32_t source_count, const Dc& destination) {
  GdiState* gdi = CurrentGdi();
  if (gdi == nullptr) return nullptr;
  return CachedColorTranslation(source, source_count, destination, gdi->translation);
}

// The pointer returned leads into the cache's own table, so its contents hold until a later call
// with other inputs rebuilds it.
const uint8_t* CachedColorTranslation(const uint32_t* source, int32_t source_count, const Dc& destination,
                                      ColorTranslationCache& cache) {
  const uint32_t* table = destination.ColorTable();
  // One table in memory is the identity. Answering before the cache is looked at keeps the last
  // translation for the next blit.
  if (table == nullptr || source == table) return nullptr;
  const auto m = static_cast<size_t>(std::clamp(source_count, 0, 256));
  const bool has_table = destination.color_table != nullptr;
  const auto n = static_cast<size_t>(has_table ? std::clamp(destination.color_count, 0, 256) : 256);
  // The system palette is the destination's table without one, so its colours are compared too.
  const bool hit = cache.valid && cache.destination_has_table == has_table && SameTable(cache.source, source, m) &&
                   SameTable(cache.destination, table, n) && (has_table || SamePalette(cache, destination.palette));
  if (!hit) {
    cache.valid = true;
    // Copies, not pointers: a colour table edited in place keeps its address, and only its
    // contents show that the translation is out of date.
    cache.source.assign(source, source + m);
    cache.destination.assign(table, table + n);
    cache.destination_has_table = has_table;
    cache.palette_entries.clear();
    cache.palette_mapping.clear();
    if (!has_table && destination.palette != nullptr) {
      cache.palette_entries = destination.palette->entries;
      cache.palette_mapping = destination.palette->mapping;
    }
    cache.translates = BuildColorTranslation(source, source_count, destination, cache.table);
  }
  return cache.translates ? cache.table.data() : nullptr;
}

void TranslateRow(const uint8_t* from, uint8_t* to, size_t count, const uint8_t* table) {
  // Eight values a load and a store: a loop of single bytes pays the sanitized build's check on the read,
  // the look-up and the write of every one.
  size_t c = 0;
  // Value k is read and written at the same shift, so the order of the bytes in the word does not
  // matter. For a count of 20, two words cover 16 values and the last loop does 4.
  for (; c + 8 <= count; c += 8) {
    uint64_t in = 0;
    std::memcpy(&in, from + c, sizeof in);
    uint64_t out = 0;
    for (int k = 0; k < 8; ++k) out |= uint64_t{table[(in >> (8 * k)) & 0xFF]} << (8 * k);
    std::memcpy(to + c, &out, sizeof out);
  }
  for (; c < count; ++c) to[c] = table[from[c]];
}

void GetSystemPalette(uint32_t* colors, int32_t* generation) {
  const SystemPalette* system = CurrentSystemPalette();
  // Without a GDI both outputs keep what the caller had in them.
  if (system == nullptr) return;
  if (colors != nullptr) std::memcpy(colors, system->colors.data(), sizeof system->colors);
  if (generation != nullptr) *generation = system->generation;
}

// The DC's own table comes first, then the live system colours. The result is null when there is
// neither, and NearestColorIndex then answers 0.
const uint32_t* Dc::ColorTable() const {
  if (color_table != nullptr) return color_table;
  const SystemPalette* system = CurrentSystemPalette();
  return system != nullptr ? system->colors.data() : nullptr;
}

// The top byte selects the form. 0x01000005 names entry 5 of the DC's palette; 0x020000FF asks for
// the palette entry nearest to red and gives that entry's index. Other values, and the second form
// with the default palette, are matched straight against the colour table.
uint8_t Dc::MatchColor(COLORREF color) const {
  const uint32_t* table = ColorTable();
  const int32_t n = color_table != nullptr ? color_count : 256;
  const bool index_form = (color >> 24) == 1;
  if (color >= 0x01000000 && color <= 0x02FFFFFF && palette != nullptr &&
      (index_form || palette != GetDefaultPalette())) {
    const Palette& p = *palette;
    size_t i = 0;
    if (index_form) {
      i = color & 0xFFFF;
      // An index past the palette's end is drawn as black, or the colour nearest to it.
      if (i >= p.entries.size()) return static_cast<uint8_t>(NearestColorIndex(table, n, 0));
    } else {
      if (p.entries.empty()) return static_cast<uint8_t>(NearestColorIndex(table, n, ColorRefToRgb(color)));
      std::array<uint32_t, 1024> colors{};
      // The colours are gathered in a fixed array, so entries past the first 1024 take no part in
      // the match.
      const size_t count = std::min<size_t>(p.entries.size(), colors.size());
      for (size_t j = 0; j < count; ++j) colors[j] = EntryColor(p.entries[j]);
      i = static_cast<size_t>(NearestColorIndex(colors.data(), static_cast<int32_t>(count), ColorRefToRgb(color)));
    }
    // The mapping holds system indexes, which mean nothing in a DC with its own colour table;
    // there the entry's colour is searched for instead.
    if (color_table == nullptr && i < p.mapping.size()) return p.mapping[i];
    return static_cast<uint8_t>(NearestColorIndex(table, n, EntryColor(p.entries[i])));
  }
  return static_cast<uint8_t>(NearestColorIndex(table, n, ColorRefToRgb(color)));
}

}  // namespace mwgdi

using mwgdi::CheckDc;
using mwgdi::LookupObject;
using mwgdi::Palette;

HPALETTE CreatePalette(const LOGPALETTE* logical) {
  if (logical == nullptr) return 0;
  auto palette = std::make_unique<Palette>();
  palette->entries.assign(logical->palPalEntry, logical->palPalEntry + logical->palNumEntries);
  // Mapped at creation, so drawing with the palette before it is realized already finds a system
  // index for each entry.
  mwgdi::MapToSystem(*palette);
  return mwgdi::HandleOf(mwgdi::Adopt(std::move(palette)));
}

BOOL ResizePalette(HPALETTE handle, UINT count) {
  Palette* palette = LookupObject<Palette>(handle);
  if (palette == nullptr || count < 1 || count > 1024) return FALSE;
  // Entries added by growing are black with no flags; shrinking drops those at the end.
  palette->entries.resize(count, PALETTEENTRY{0, 0, 0, 0});
  palette->realized = 0;
  mwgdi::MapToSystem(*palette);
  return TRUE;
}

UINT SetPaletteEntries(HPALETTE handle, UINT start, UINT count, const PALETTEENTRY* entries) {
  Palette* palette = LookupObject<Palette>(handle);
  if (palette == nullptr || palette->stock != 0 || entries == nullptr || start >= palette->entries.size()) return 0;
  // With 256 entries, start 250 and count 10, 6 are written. The check above keeps start below the
  // size, so the subtraction cannot wrap.
  const UINT written = std::min<UINT>(count, static_cast<UINT>(palette->entries.size()) - start);
  std::copy(entries, entries + written, palette->entries.begin() + start);
  // The number of entries has not changed, so without this MapToSystem would take the old mapping
  // as still whole and keep the indexes of the former colours.
  palette->realized = 0;
  mwgdi::MapToSystem(*palette);
  return written;
}

UINT GetPaletteEntries(HPALETTE handle, UINT start, UINT count, PALETTEENTRY* entries) {
  const Palette* palette = LookupObject<Palette>(handle);
  if (palette == nullptr) return 0;
  const auto size = static_cast<UINT>(palette->entries.size());
  // A null buffer asks for the size, so it is answered before start is checked.
  if (entries == nullptr) return size;
  if (start >= size) return 0;
  const UINT copied = std::min(count, size - start);
  std::copy(palette->entries.begin() + start, palette->entries.begin() + start + copied, entries);
  return copied;
}

UINT RealizePalette(HDC hdc) {
  mwgdi::Dc* dc = CheckDc(hdc);
  if (dc == nullptr) return GDI_ERROR;
  const UINT changed = mwgdi::RealizeIntoSystemPalette(*dc);
  // Realizing the same palette twice with nothing changed in between gives 0 the second time, so
  // no broadcast follows.
  if (changed != 0 && dc->memory == 0) BroadcastPaletteRealized(dc->window);
  return changed;
}

UINT SetSystemPaletteUse(HDC hdc, UINT use) {
  mwgdi::SystemPalette* system = mwgdi::CurrentSystemPalette();
  if (CheckDc(hdc) == nullptr || system == nullptr || (use != SYSPAL_STATIC && use != SYSPAL_NOSTATIC)) return 0;
  const UINT previous = system->static_use != 0 ? SYSPAL_STATIC : SYSPAL_NOSTATIC;
  if (use == previous) return previous;
  system->static_use = use == SYSPAL_STATIC ? 1 : 0;
  system->colors[0] = 0x000000;
  if (use == SYSPAL_STATIC) {
    // The first and last static colours are left out because indexes 0 and 255 are written for
    // both uses. Going to SYSPAL_NOSTATIC leaves the other colours in place until a realization
    // claims or blackens them.
    for (size_t i = 1; i + 1 < mwgdi::kStaticColors.size(); ++i) {
      system->colors[static_cast<size_t>(mwgdi::StaticColorIndex(i))] = mwgdi::kStaticColors[i];
    }
  }
  system->colors[255] = 0xFFFFFF;
  ++system->generation;
  return previous;
}

UINT GetSystemPaletteEntries(HDC hdc, UINT start, UINT count, PALETTEENTRY* entries) {
  const mwgdi::SystemPalette* system = mwgdi::CurrentSystemPalette();
  if (CheckDc(hdc) == nullptr || system == nullptr) return 0;
  if (entries == nullptr) return 256;
  if (start > 255) return 0;
  // Start is at most 255 here, so at least one entry remains: start 250 with count 10 copies 6.
  const UINT copied = std::min(count, 256 - start);
  for (UINT i = 0; i < copied; ++i) {
    const uint32_t color = system->colors[start + i];
    // 0xC0DCC0 becomes red 192, green 220 and blue 192; the casts drop the higher bits.
    entries[i] = {static_cast<BYTE>(color >> 16), static_cast<BYTE>(color >> 8), static_cast<BYTE>(color), 0};
  }
  return copied;
}

}  // namespace qor::minwin
