/*
 * Holds the shapes of the unit silhouettes as point lists and maps class codes to them.
 * UnitClassCode packs a marker type and a silhouette index into one number, and UnitSilhouette
 * unpacks the index and returns the shape from a table that BuildTable fills on first use. The
 * table's positions, the low bytes in kClassCodes and the case numbers of the fighters are one
 * numbering, so a change to one must be made in the others. Most hulls are given as one side and
 * mirrored by Half.
 */
#include "battle_ui/plane/unit_silhouettes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>

namespace qor::battle_ui {

namespace {

using Points = std::vector<Vec2>;

// Indexed by class code. Entry 6 is 0x0609, so marker type 6 and silhouette 9; several classes
// share a value. Entries 29 to 36 run through silhouettes 10 to 17, the fighters, and entry 37 is
// silhouette 18, the station.
constexpr std::array<uint16_t, 38> kClassCodes = {
    0x0103, 0x0004, 0x0004, 0x0306, 0x0407, 0x0205, 0x0609, 0x0609, 0x0205, 0x0004,  // 0-9
    0x0502, 0x0004, 0x0100, 0x0103, 0x0103, 0x0000, 0x0208, 0x0502, 0x0208, 0x0000,  // 10-19
    0x0100, 0x0101, 0x0609, 0x0609, 0x0000, 0x0100, 0x0609, 0x0407, 0x0004, 0x070A,  // 20-29
    0x070B, 0x070C, 0x070D, 0x070E, 0x070F, 0x0710, 0x0711, 0x0812,                  // 30-37
};

// The listed points, then their mirror images across the axis in reverse order, axis points left out.
Points Half(std::initializer_list<Vec2> half) {
  // Three points {1, 0}, {-0.78, w}, {-1, 0.87w} become five, going on with {-1, -0.87w} and
  // {-0.78, -w}. The list has to run from nose to stern along one side, or the joined halves would
  // cross. A point on the axis would be its own mirror image, so it is not repeated.
  Points out(half);
  for (auto it = half.end(); it != half.begin();) {
    --it;
    if (it->y != 0) out.push_back({it->x, -it->y});
  }
  return out;
}

// Gives n points, or n + 1 when closed, the first one repeated. Details are drawn as open
// polylines and need that repeat to meet; fills and outlines are passed without it.
Points Ellipse(Vec2 c, float rx, float ry, int n, bool closed) {
  Points out;
  for (int k = 0; k < n; ++k) {
    const float a = 6.2831855f * static_cast<float>(k) / static_cast<float>(n);
    out.push_back({c.x + rx * std::cos(a), c.y + ry * std::sin(a)});
  }
  if (closed && !out.empty()) out.push_back(out.front());
  return out;
}

Points Circle(Vec2 c, float r, int n, bool closed) { return Ellipse(c, r, r, n, closed); }

Silhouette BuildDartSilhouette(float w, float s) {
  Silhouette sil;
  sil.outline = Half({{1, 0}, {-0.78f, w}, {-1, 0.87f * w}});
  sil.fills = {sil.outline};
  sil.details = {
      {{0.88f, 0}, {-0.5f, 0}},
      {{0.55f, 0.1f * w}, {-0.7f, 0.72f * w}},
      {{0.55f, -0.1f * w}, {-0.7f, -0.72f * w}},
      {{-0.5f, s}, {-0.82f, s}, {-0.82f, -s}, {-0.5f, -s}, {-0.5f, s}},
  };
  sil.engines = {{-1, 0.45f * w}, {-1, 0}, {-1, -0.45f * w}};
  return sil;
}

Silhouette BuildOvalSilhouette() {
  Silhouette sil;
  for (int k = 0; k < 28; ++k) {
    const float a = 6.2831855f * static_cast<float>(k) / 28.0f;
    // The factor runs from 1 at the nose to 0.64 at the stern, which makes the oval fuller in
    // front. At a quarter turn the half-width is 0.34 * 0.82, about 0.28.
    sil.outline.push_back({std::cos(a), 0.34f * std::sin(a) * (0.82f + 0.18f * std::cos(a))});
  }
  sil.fills = {sil.outline};
  for (const float u : {0.55f, 0.1f, -0.4f}) {
    // The hull's half-width at x = u, with the sine written as sqrt(1 - u * u), taken at 0.85 so
    // the ribs end inside the edge. For u = 0.1 that is about 0.24 against 0.28. A change to the
    // outline's formula has to be repeated here.
    const float d = 0.85f * 0.34f * (0.82f + 0.18f * u) * std::sqrt(std::max(0.0f, 1 - u * u));
    sil.details.push_back({{u + 0.06f, d}, {u - 0.04f, 0}, {u + 0.06f, -d}});
  }
  sil.details.push_back({{0.85f, 0}, {-0.8f, 0}});
  sil.engines = {{-0.98f, 0.09f}, {-0.98f, -0.09f}};
  return sil;
}

Silhouette BuildSilhouette4() {
  Silhouette sil;
  // Only the nose lies on the axis, so five listed points give a hull of nine.
  sil.outline = Half({{1, 0}, {0.8f, 0.16f}, {0.2f, 0.19f}, {-0.85f, 0.21f}, {-1, 0.14f}});
  sil.fills = {sil.outline};
  sil.details = {
      {{0.85f, 0}, {-0.9f, 0}},
      {{0.35f, 0.17f}, {0.35f, -0.17f}},
      {{-0.3f, 0.2f}, {-0.3f, -0.2f}},
      {{-0.5f, 0.08f}, {-0.72f, 0.08f}, {-0.72f, -0.08f}, {-0.5f, -0.08f}, {-0.5f, 0.08f}},
  };
  sil.engines = {{-1, 0.07f}, {-1, -0.07f}};
  return sil;
}

Silhouette BuildSilhouette5() {
  Silhouette sil;
  sil.outline = Half({{1, 0.2f}, {0.55f, 0.25f}, {0.55f, 0.09f}, {-0.45f, 0.09f}, {-0.45f, 0.3f}, {-1, 0.33f}});
  // The outline is concave at the neck, so the body is filled as three convex pieces. The neck
  // runs 0.01 into the bow and stern blocks, which leaves no seam between them.
  sil.fills = {
      {{1, -0.2f}, {1, 0.2f}, {0.55f, 0.25f}, {0.55f, -0.25f}},
      {{0.56f, 0.09f}, {-0.46f, 0.09f}, {-0.46f, -0.09f}, {0.56f, -0.09f}},
      {{-0.45f, 0.3f}, {-1, 0.33f}, {-1, -0.33f}, {-0.45f, -0.3f}},
  };
  sil.details = {{{0.95f, 0}, {0.6f, 0}}, {{-0.5f, 0}, {-0.95f, 0}}};
  sil.engines = {{-1, 0.24f}, {-1, 0.08f}, {-1, -0.08f}, {-1, -0.24f}};
  return sil;
}

Silhouette BuildSilhouette6() {
  Silhouette sil;
  // Written out in full instead of through Half, starting at the nose on the -y side and going
  // round by +y. Both sides must therefore be edited together.
  sil.outline = {{1, -0.1f},      {1, 0.1f},        {0.85f, 0.2f},   {0.15f, 0.2f},   {0.15f, 0.045f},
                 {-0.55f, 0.045f}, {-0.55f, 0.18f},  {-1, 0.18f},     {-1, -0.18f},    {-0.55f, -0.18f},
                 {-0.55f, -0.045f}, {0.15f, -0.045f}, {0.15f, -0.2f},  {0.85f, -0.2f}};
  // Bow, neck and stern as separate convex pieces, the neck again overlapping its neighbours by
  // 0.01.
  sil.fills = {
      {{1, -0.1f}, {1, 0.1f}, {0.85f, 0.2f}, {0.15f, 0.2f}, {0.15f, -0.2f}, {0.85f, -0.2f}},
      {{0.16f, 0.045f}, {-0.56f, 0.045f}, {-0.56f, -0.045f}, {0.16f, -0.045f}},
      {{-0.55f, 0.18f}, {-1, 0.18f}, {-1, -0.18f}, {-0.55f, -0.18f}},
  };
  sil.details = {
      {{0.9f, 0}, {0.25f, 0}},
      {{0.55f, 0.1f}, {0.3f, 0.1f}, {0.3f, -0.1f}, {0.55f, -0.1f}, {0.55f, 0.1f}},
  };
  sil.engines = {{-1, 0.1f}, {-1, -0.1f}};
  return sil;
}

Silhouette BuildSilhouette7() {
  Silhouette sil;
  // No listed point lies on the axis, so all three are mirrored and the nose is a flat edge from
  // -0.12 to 0.12.
  sil.outline = Half({{1, 0.12f}, {0.75f, 0.3f}, {-1, 0.3f}});
  sil.fills = {sil.outline};
  // The last box reaches 0.32 to each side and so stands out 0.02 beyond the hull.
  sil.details = {
      {{0.7f, 0}, {-0.9f, 0}},
      {{0.6f, 0.17f}, {-0.85f, 0.17f}, {-0.85f, -0.17f}, {0.6f, -0.17f}, {0.6f, 0.17f}},
      {{-0.55f, 0.32f}, {-0.8f, 0.32f}, {-0.8f, -0.32f}, {-0.55f, -0.32f}, {-0.55f, 0.32f}},
  };
  sil.engines = {{-1, 0.18f}, {-1, 0}, {-1, -0.18f}};
  return sil;
}

Silhouette BuildSilhouette8() {
  Silhouette sil;
  sil.outline = Half({{1, 0}, {0.62f, 0.11f}, {-0.8f, 0.12f}, {-1, 0.08f}});
  // The two cross blocks reach 0.17 and 0.2 to the sides while the hull stays within 0.12. The
  // outline does not follow them, so it must not be taken for the full extent of the shape.
  sil.fills = {
      sil.outline,
      {{0.55f, 0.17f}, {0.3f, 0.17f}, {0.3f, -0.17f}, {0.55f, -0.17f}},
      {{-0.3f, 0.2f}, {-0.55f, 0.2f}, {-0.55f, -0.2f}, {-0.3f, -0.2f}},
  };
  sil.details = {{{0.9f, 0}, {-0.9f, 0}}};
  sil.engines = {{-1, 0.04f}, {-1, -0.04f}};
  return sil;
}

Silhouette BuildSilhouette9() {
  Silhouette sil;
  // Four points mirrored into a broad eight-sided hull with flat ends; the cross lines stop at
  // 0.4, just inside its sides at 0.42.
  sil.outline = Half({{1, 0.3f}, {0.85f, 0.42f}, {-0.85f, 0.42f}, {-1, 0.3f}});
  sil.fills = {sil.outline};
  sil.details = {
      {{0.6f, 0.4f}, {0.6f, -0.4f}},
      {{0, 0.4f}, {0, -0.4f}},
      {{-0.6f, 0.4f}, {-0.6f, -0.4f}},
  };
  sil.engines = {{-1, 0.2f}, {-1, -0.2f}};
  return sil;
}

// Fighters are fills only.
Silhouette BuildFighterSilhouette(int kind) {
  Silhouette sil;
  // Each shape is put together from simple pieces that may overlap, with outline, details and
  // engines left empty, so code that uses a silhouette must accept empty lists. Any kind outside
  // 10 to 16 gets the shape of 17.
  switch (kind) {
    case 10:
      sil.fills = {{{1, 0}, {-0.8f, 0.12f}, {-0.8f, -0.12f}},
                   {{-0.2f, 0.85f}, {-0.65f, 0.85f}, {-0.65f, -0.85f}, {-0.2f, -0.85f}}};
      break;
    case 11:
      sil.fills = {{{1, 0}, {0.6f, 0.2f}, {0.3f, 0.2f}, {0.3f, -0.2f}, {0.6f, -0.2f}},
                   {{0.4f, 0.06f}, {-1, 0.06f}, {-1, -0.06f}, {0.4f, -0.06f}},
                   {{0.1f, 0.65f}, {-1, 0.65f}, {-1, 0.45f}, {0.1f, 0.45f}},
                   {{0.1f, -0.45f}, {-1, -0.45f}, {-1, -0.65f}, {0.1f, -0.65f}},
                   {{0, 0.55f}, {-0.2f, 0.55f}, {-0.2f, -0.55f}, {0, -0.55f}}};
      break;
    case 12:
      sil.fills = {{{1, 0}, {-0.75f, 0.7f}, {-1, 0.6f}, {-1, -0.6f}, {-0.75f, -0.7f}}};
      break;
    case 13:
      // The last block sits on the +y side only.
      sil.fills = {{{1, 0.12f}, {-0.6f, 0.12f}, {-0.6f, -0.12f}, {1, -0.12f}},
                   {{-0.1f, 1}, {-0.4f, 1}, {-0.4f, -1}, {-0.1f, -1}},
                   {{0, 1.05f}, {-0.5f, 1.05f}, {-0.5f, 0.75f}, {0, 0.75f}}};
      break;
    case 14:
      sil.fills = {Circle({0, 0}, 0.38f, 8, false),
                   {{0.07f, 0.75f}, {-0.07f, 0.75f}, {-0.07f, -0.75f}, {0.07f, -0.75f}},
                   {{0.7f, 0.89f}, {-0.7f, 0.89f}, {-0.7f, 0.75f}, {0.7f, 0.75f}},
                   {{0.7f, -0.75f}, {-0.7f, -0.75f}, {-0.7f, -0.89f}, {0.7f, -0.89f}}};
      break;
    case 15:
      sil.fills = {Circle({0, 0}, 0.35f, 8, false),
                   {{0.08f, 0.7f}, {-0.08f, 0.7f}, {-0.08f, -0.7f}, {0.08f, -0.7f}},
                   {{0.7f, 0.95f}, {0, 0.72f}, {0, 0.82f}},
                   {{0, 0.72f}, {-0.7f, 0.95f}, {0, 0.82f}},
                   {{0.7f, -0.95f}, {0, -0.82f}, {0, -0.72f}},
                   {{0, -0.82f}, {-0.7f, -0.95f}, {0, -0.72f}}};
      break;
    case 16:
      sil.fills = {Ellipse({0.15f, 0.25f}, 0.55f, 0.2f, 10, false),
                   Ellipse({0.15f, -0.25f}, 0.55f, 0.2f, 10, false),
                   {{0.6f, 0.88f}, {-0.6f, 0.88f}, {-0.6f, 0.76f}, {0.6f, 0.76f}},
                   {{0.6f, -0.76f}, {-0.6f, -0.76f}, {-0.6f, -0.88f}, {0.6f, -0.88f}},
                   {{0.05f, 0.8f}, {-0.05f, 0.8f}, {-0.05f, -0.8f}, {0.05f, -0.8f}}};
      break;
    default:  // 17
      sil.fills = {Circle({0, 0}, 0.4f, 8, false),
                   {{0.08f, 0.9f}, {-0.08f, 0.9f}, {-0.08f, -0.9f}, {0.08f, -0.9f}},
                   {{0.6f, 0.97f}, {-0.6f, 0.97f}, {-0.6f, 0.83f}, {0.6f, 0.83f}},
                   {{0.6f, -0.83f}, {-0.6f, -0.83f}, {-0.6f, -0.97f}, {0.6f, -0.97f}},
                   {{-0.1f, 0.07f}, {-0.9f, 0.07f}, {-0.9f, -0.07f}, {-0.1f, -0.07f}}};
      break;
  }
  return sil;
}

Silhouette BuildStationSilhouette() {
  Silhouette sil;
  sil.outline = Circle({0, 0}, 1, 48, false);
  sil.fills = {sil.outline};
  // The inner circle is a detail and therefore closed, while the 48-point rim above is not. The
  // circle's far side is about 0.75 from the centre, well within the rim.
  sil.details = {Circle({0.35f, 0.4f}, 0.22f, 20, true), {{-1, 0}, {1, 0}}};
  return sil;
}

std::array<Silhouette, kSilhouetteCount> BuildTable() {
  std::array<Silhouette, kSilhouetteCount> table;
  table[0] = BuildDartSilhouette(0.6f, 0.14f);
  table[1] = BuildDartSilhouette(0.2f, 0.06f);
  table[2] = BuildDartSilhouette(0.55f, 0.13f);
  // Index 2 is the dart of index 0, slightly narrower, with four small circles added in mirrored
  // pairs.
  for (const Vec2 c : {Vec2{-0.3f, 0.26f}, Vec2{-0.3f, -0.26f}, Vec2{-0.62f, 0.36f}, Vec2{-0.62f, -0.36f}}) {
    table[2].details.push_back(Circle(c, 0.1f, 10, true));
  }
  table[3] = BuildOvalSilhouette();
  table[4] = BuildSilhouette4();
  table[5] = BuildSilhouette5();
  table[6] = BuildSilhouette6();
  table[7] = BuildSilhouette7();
  table[8] = BuildSilhouette8();
  table[9] = BuildSilhouette9();
  // With this range and the single entries around it, all 19 slots are filled; one left out would
  // be an empty silhouette that draws nothing.
  for (int kind = 10; kind <= 17; ++kind) table[static_cast<size_t>(kind)] = BuildFighterSilhouette(kind);
  table[18] = BuildStationSilhouette();
  return table;
}

}  // namespace

uint16_t UnitClassCode(uint32_t classCode, uint8_t category) {
  // Codes past the table fall back on the category: 1 gives the first fighter, 2 the station,
  // anything else silhouette 4 with marker type 0. A negative code converted to unsigned is large
  // and ends up here too.
  if (classCode < kClassCodes.size()) return kClassCodes[classCode];
  if (category == 1) return 0x070A;
  if (category == 2) return 0x0812;
  return 0x0004;
}

const Silhouette& UnitSilhouette(uint16_t code) {
  // Built once, on first use, shared read-only afterwards.
  static const std::array<Silhouette, kSilhouetteCount> kTable = BuildTable();
  const size_t index = code & 0xFFu;
  // 0x0812 gives 0x12, which is 18, the last entry. An index of 19 or more falls back to
  // silhouette 0 instead of reading past the table.
  return kTable[index < kTable.size() ? index : 0];
}

}  // namespace qor::battle_ui
