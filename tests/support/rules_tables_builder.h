// An in-memory builder of rules-table sets for rule tests: tables 60 and 61 start with the synthetic
// release's rule parameters (install/rule_parameters.h).
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "core/base/object_key.h"

namespace qor {
class GDataTables;
}

namespace qor::test {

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
