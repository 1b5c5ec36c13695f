// Static type records for tests, filled through the records' own binary reader, and the seed families that
// carry them into the type database.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "core/base/object_key.h"

namespace qor {
class DatRecord;
class ObjectTypeDb;
}  // namespace qor

namespace qor::test {

// Record words by label; a label the map lacks reads as 0.
using RecordWords = std::map<int, int32_t>;

// Refills `record` from its binary form: the common part naming `key` (and the name text `name_string_id`),
// then the words of its layout. Records are only ever filled by reading, so this is how a test gives one
// the words it needs.
bool FillTypeRecord(DatRecord& record, TypeKey key, const RecordWords& words, uint16_t name_string_id = 0);

// Gives the database's record of `type` another value for one word, keeping its other words and its name;
// false when the database has no such record.
bool SetRecordWord(TypeKey type, int label, int32_t value);

// A new record of the class the seed family [low, high] holds, filled as above; null for no such class.
std::unique_ptr<DatRecord> MakeTypeRecord(int32_t family_low, int32_t family_high, TypeKey key,
                                          const RecordWords& words);

// The records of one seed family [low, high], each key with its words.
using TypeRecords = std::vector<std::pair<TypeKey, RecordWords>>;
struct TypeRecordFamily {
  int32_t low;
  int32_t high;
  TypeRecords records;
};

// Adds the family to the database as one seed-list file made with MakeTypeRecord; a record that cannot be
// made or that the list refuses is left out. Answers whether the database took the file.
bool AddTypeFamily(ObjectTypeDb& db, int32_t low, int32_t high, const TypeRecords& records);
// AddTypeFamily for each family in order.
void AddTypeFamilies(ObjectTypeDb& db, const std::vector<TypeRecordFamily>& families);

}  // namespace qor::test
