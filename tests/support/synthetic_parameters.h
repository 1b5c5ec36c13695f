// Invented rule parameters (rules tables 60 and 61) and an in-memory builder of rules-table sets for rule tests.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/base/object_key.h"

namespace qor {
class GDataTables;
}

namespace qor::test {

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
};

std::span<const SyntheticParamRow> SyntheticGeneralParamRows();
std::span<const SyntheticParamRow> SyntheticSideParamRows();

// The value the rows give (side 0: a general parameter); 0 for an id no row holds.
int32_t SyntheticParamValue(int32_t id, int32_t side, int32_t column);

// The entry lines of table 60 or 61 in the comma-separated text form ("label,id,values..."; side values
// column by column, side 1 before side 2), for a release written from text. Empty for another table.
std::string SyntheticParamLines(int32_t table_id);

// A rules-table set built in memory, without files. Starts with tables 60 and 61 holding the rows above;
// each setter replaces what the table held for that key.
class RulesTablesBuilder {
 public:
  struct SeedFamilyRow {
    int32_t key;
    int32_t value;
    std::vector<ObjectKey> objects;
  };

  RulesTablesBuilder();

  // The parameter tables become empty (but stay present).
  RulesTablesBuilder& ClearParams();
  RulesTablesBuilder& SetGeneral(int32_t id, int32_t value);
  RulesTablesBuilder& SetGeneralColumns(int32_t id, const std::array<int32_t, 8>& columns);
  RulesTablesBuilder& SetSide(int32_t id, int32_t side_1, int32_t side_2);
  RulesTablesBuilder& RemoveGeneral(int32_t id);
  RulesTablesBuilder& RemoveSide(int32_t id);
  // Omits table 60 or 61 from the set altogether.
  RulesTablesBuilder& DropTable(int32_t table_id);
  // An IntTableEntry table of (key, value) rows; keys ascend as in the data files.
  RulesTablesBuilder& SetIntTable(int32_t table_id, std::vector<std::pair<int32_t, int32_t>> rows);
  RulesTablesBuilder& SetSeedFamilyTable(int32_t table_id, std::vector<SeedFamilyRow> rows);

  std::unique_ptr<GDataTables> Build() const;
  // Builds the set and makes it the global one (DeleteGDataTables removes it).
  void Install() const;

 private:
  std::map<int32_t, std::array<int32_t, 8>> general_;
  std::map<int32_t, std::array<int32_t, 16>> side_;
  std::map<int32_t, std::vector<std::pair<int32_t, int32_t>>> int_tables_;
  std::map<int32_t, std::vector<SeedFamilyRow>> seed_family_tables_;
  bool has_general_ = true;
  bool has_side_ = true;
};

}  // namespace qor::test
