/*
 * Holds two tables of invented parameters as ranges of ids and serves them in two forms: a single
 * number on lookup, and the full text of a table. Both take their numbers from the same rows
 * through Value, so a changed row alters the looked-up value and the written entry together. The
 * two tables share some ids, 2560 among them, so an id is ambiguous without its side.
 */
#include "install/rule_parameters.h"

namespace qor::install {

namespace {

// Columns vary where the rules only read the value as a count or a bound, so a test can tell the
// columns apart; percentages, key ranges, divisors and timer days are the same in every column.
const SyntheticParamRow kGeneralRows[] = {
    {1, 1, 100, 0, 0, "Travel time factor percent"},
    {512, 517, 50, 0, 0, "Assault"},
    {1536, 1542, 50, 0, 0, "Bombardment"},
    // The hit counters of a ship hold 0..15.
    {2048, 2048, 4, 0, 0, "Capital ship hit maximum"},
    {2049, 2050, 50, 0, 0, "Capital ship hit roll"},
    {2051, 2051, 100, 0, 0, "Capital ship hit table range"},
    {2052, 2053, 50, 0, 0, "Capital ship repair days"},
    {2560, 2585, 10, 1, 0, "Characters"},
    {2592, 2593, 10, 1, 0, "Headquarters character shift"},
    {3072, 3087, 10, 1, 0, "Character manager"},
    {3584, 3589, 10, 1, 0, "Mission odds"},
    {4096, 4096, 50, 0, 0, "Production allocation percent"},
    {4608, 4609, 10, 1, 0, "Squadrons"},
    {5120, 5120, 10, 0, 0, "Travel speed divisor"},
    {5121, 5128, 5, 1, 0, "Loyalty effects"},
    {5129, 5129, 50, 0, 0, "Set-up fleet placement percent"},
    // Key ranges of the fixed seed family tables 80-86: keys 1 to 2 each.
    {5130, 5130, 1, 0, 0, "Table 80 first key"},
    {5131, 5131, 2, 0, 0, "Table 80 last key"},
    {5132, 5132, 1, 0, 0, "Table 81 first key"},
    {5133, 5133, 2, 0, 0, "Table 81 last key"},
    {5134, 5134, 1, 0, 0, "Table 82 first key"},
    {5135, 5135, 2, 0, 0, "Table 82 last key"},
    {5136, 5136, 1, 0, 0, "Table 83 first key"},
    {5137, 5137, 2, 0, 0, "Table 83 last key"},
    {5138, 5138, 1, 0, 0, "Table 84 first key"},
    {5139, 5139, 2, 0, 0, "Table 84 last key"},
    {5140, 5140, 1, 0, 0, "Table 85 first key"},
    {5141, 5141, 2, 0, 0, "Table 85 last key"},
    {5142, 5142, 1, 0, 0, "Table 86 first key"},
    {5143, 5143, 2, 0, 0, "Table 86 last key"},
    {5152, 5152, 10, 0, 0, "Battle balance divisor"},
    {6144, 6181, 10, 1, 0, "Missions"},
    {6183, 6190, 10, 1, 0, "Mission loyalty gains"},
    {7168, 7170, 10, 0, 0, "Side timers"},
    {7680, 7737, 10, 1, 0, "Systems"},
    {7760, 7767, 10, 1, 0, "System incidents"},
};

// Where the last number is 1 the two sides differ: id 5120 in column 3 gives 5 + 3 = 8 for side 1
// and 9 for side 2. A 0 there gives both sides the same value.
const SyntheticParamRow kSideRows[] = {
    {2560, 2562, 5, 1, 1, "Control change character shift"},
    {5120, 5122, 5, 1, 1, "Side character parameters"},
    {5128, 5131, 5, 1, 1, "Bombardment effect"},
    {5136, 5141, 5, 1, 1, "Battle balance effect"},
    {5152, 5155, 5, 1, 1, "Control change effect"},
    {5168, 5170, 50, 0, 0, "Side system share percent"},
    {5184, 5189, 5, 1, 1, "Control change effect B"},
    // Shares of each group's systems: 20 % each, 20 % left neutral.
    {7680, 7681, 20, 0, 0, "Initial control share"},
    {7682, 7682, 50, 0, 0, "Initial loyalty base"},
    {7683, 7683, 10, 0, 0, "Initial loyalty spread"},
    {7684, 7684, 70, 0, 0, "Initial stronghold loyalty base"},
    {7685, 7685, 10, 0, 0, "Initial stronghold loyalty spread"},
};

// Both ends of a range count. The ranges within a table must not overlap, as the first match wins.
// An id in a gap, such as 6182, gives null.
const SyntheticParamRow* FindRow(std::span<const SyntheticParamRow> rows, int32_t id) {
  for (const SyntheticParamRow& row : rows)
    if (id >= row.first && id <= row.last) return &row;
  return nullptr;
}

}  // namespace

std::span<const SyntheticParamRow> SyntheticGeneralParamRows() { return kGeneralRows; }
std::span<const SyntheticParamRow> SyntheticSideParamRows() { return kSideRows; }

// Side 0 picks the general table, any other the side table. No row gives 0 in columns 0 to 7, so
// there a 0 can only mean an unknown id.
int32_t SyntheticParamValue(int32_t id, int32_t side, int32_t column) {
  const SyntheticParamRow* row = FindRow(side == 0 ? SyntheticGeneralParamRows() : SyntheticSideParamRows(), id);
  return row != nullptr ? row->Value(side, column) : 0;
}

// Writes one line per id, not per row, so 512 to 517 become six lines under one label. The label
// goes out unquoted and so must hold no comma.
std::string SyntheticParamLines(int32_t table_id) {
  if (table_id != 60 && table_id != 61) return {};
  const bool side = table_id == 61;
  std::string text;
  for (const SyntheticParamRow& row : side ? SyntheticSideParamRows() : SyntheticGeneralParamRows()) {
    for (int32_t id = row.first; id <= row.last; ++id) {
      text += std::string(row.label) + "," + std::to_string(id);
      for (int32_t column = 0; column < 8; ++column) {
        text += "," + std::to_string(row.Value(side ? 1 : 0, column));
        // The sides alternate within each column: the line of 2560 starts its values with 5,6 and
        // then 6,7, and has 16 of them against 8 in a general entry.
        if (side) text += "," + std::to_string(row.Value(2, column));
      }
      text += "\n";
    }
  }
  return text;
}

}  // namespace qor::install
