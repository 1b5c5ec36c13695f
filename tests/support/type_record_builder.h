// Static type records for tests, filled through the records' own binary reader.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "core/object_key.h"

namespace qor {
class DatRecord;
}

namespace qor::test {

// Record words by label; a label the map lacks reads as 0.
using RecordWords = std::map<int, int32_t>;

// Refills `record` from its binary form: the common part naming `key`, then the words of its layout.
// Records are only ever filled by reading, so this is how a test gives one the words it needs.
bool FillTypeRecord(DatRecord& record, TypeKey key, const RecordWords& words);

// A new record of the class the seed family [low, high] holds, filled as above; null for no such class.
std::unique_ptr<DatRecord> MakeTypeRecord(int32_t family_low, int32_t family_high, TypeKey key,
                                          const RecordWords& words);

}  // namespace qor::test
