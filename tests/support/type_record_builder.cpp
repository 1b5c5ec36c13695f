/*
 * Makes type records by writing their binary form into memory and letting each record's own Read
 * take it in. FillTypeRecord is the step the others rest on: MakeTypeRecord applies it to a new
 * record, AddTypeFamily gathers such records into a seed-list file for the database, and
 * SetRecordWord applies it to a record already there. The words must be written in the order of
 * the record's layout, because the stream carries no labels.
 */
#include "support/type_record_builder.h"

#include "core/objects/object_type_db.h"
#include "core/base/save_stream.h"
#include "core/tables/dat_record.h"
#include "core/tables/table.h"

namespace qor::test {

bool FillTypeRecord(DatRecord& record, TypeKey key, const RecordWords& words, uint16_t name_string_id) {
  io::MemoryWriter writer(4096);
  for (int32_t word :
       {static_cast<int32_t>(key.GetRecordId()), 1, 0, 0, static_cast<int32_t>(key.GetTypeCode())}) {
    WriteInt32(writer, word);
  }
  WriteUInt16(writer, name_string_id);
  WriteUInt16(writer, uint16_t{0});
  for (const RecordFieldRun& run : record.GetLayout()) {
    for (int label = run.first; label <= run.last; ++label) {
      const auto found = words.find(label);
      WriteInt32(writer, found != words.end() ? found->second : 0);
    }
  }
  io::MemoryReader reader(writer.GetBytes());
  return record.Read(reader) != 0;
}

std::unique_ptr<DatRecord> MakeTypeRecord(int32_t family_low, int32_t family_high, TypeKey key,
                                          const RecordWords& words) {
  std::unique_ptr<DatRecord> record = CreateRecordForFamily(family_low, family_high);
  if (record) FillTypeRecord(*record, key, words);
  return record;
}

bool AddTypeFamily(ObjectTypeDb& db, int32_t low, int32_t high, const TypeRecords& records) {
  auto file = std::make_unique<SeedListFile>();
  file->GetSeedList().SetFamily(low, high);
  for (const auto& [key, words] : records) {
    std::unique_ptr<DatRecord> record = MakeTypeRecord(low, high, key, words);
    // The list owns the record only once Insert accepts it; a refused one is still held here and
    // freed.
    if (record && file->GetSeedList().GetRecords().Insert(record.get()) != 0) record.release();
  }
  // The database likewise takes the file only on success, and otherwise the file is deleted on
  // return.
  if (!db.AddSeedListFile(file.get())) return false;
  file.release();
  return true;
}

void AddTypeFamilies(ObjectTypeDb& db, const std::vector<TypeRecordFamily>& families) {
  for (const TypeRecordFamily& family : families) AddTypeFamily(db, family.low, family.high, family.records);
}

bool SetRecordWord(TypeKey type, int label, int32_t value) {
  auto* record = const_cast<DatRecord*>(GetObjectTypeDb()->FindRecord(type));
  if (record == nullptr) return false;
  RecordWords words;
  // The refill overwrites every word of the layout, so all present values are collected first.
  for (const RecordFieldRun& run : record->GetLayout()) {
    for (int each = run.first; each <= run.last; ++each) words[each] = each == label ? value : record->GetWord(each);
  }
  // The binary form carries only the name's string id, so the text is copied before the refill and
  // set again after it.
  const std::string name = record->GetName();
  if (!FillTypeRecord(*record, type, words, record->GetNameStringId())) return false;
  record->SetName(name);
  return record->GetWord(label) == value;
}

}  // namespace qor::test
