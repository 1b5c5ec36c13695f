// Invented rule parameters (rules tables 60 and 61) of the synthetic release, as rows of values and as the
// tables' entry lines in their text form.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace qor::install {

// Every id of [first, last] holds value + column * column_step in column 0..7; a side parameter's side 2
// holds that plus side_2_offset. The values are small and every parameter the rules divide by is nonzero
// in every column, so a release built from these rows loads its rules cleanly.
struct SyntheticParamRow {
  int32_t first;
  int32_t last;
  int32_t value;
  int32_t column_step;
  int32_t side_2_offset;
  const char* label;

  // The value in the column for the side (0: a general parameter).
  int32_t Value(int32_t side, int32_t column) const {
    return value + column * column_step + (side == 2 ? side_2_offset : 0);
  }
};

std::span<const SyntheticParamRow> SyntheticGeneralParamRows();
std::span<const SyntheticParamRow> SyntheticSideParamRows();

// The value the rows give (side 0: a general parameter); 0 for an id no row holds.
int32_t SyntheticParamValue(int32_t id, int32_t side, int32_t column);

// The entry lines of table 60 or 61 in the comma-separated text form ("label,id,values..."; side values
// column by column, side 1 before side 2), for a release written from text. Empty for another table.
std::string SyntheticParamLines(int32_t table_id);

}  // namespace qor::install
