// The static type records of the campaign (the object type database) and a system's packed ControlData value.
#include "core/objects/object_type_db.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <new>

#include "core/base/campaign.h"
#include "core/objects/campaign_objects.h"
#include "core/base/text_ref.h"
#include "core/tables/data_table_file.h"
#include "core/tables/dat_record.h"
#include "core/tables/table.h"

namespace qor {

namespace {

constexpr TypeCodeRange kProcessingFacilityTypes{0x28, 0x30};


// SideName indexes this by a two-bit side code, so the four entries cover every index it can form,
// and their order must follow the codes 0 to 3.
const char* const kSideNames[4] = {"UNKNOWN!", "Alliance", "Empire  ", "Neutral "};

bool IsResearchFamily(int32_t family) { return family >= 40 && family <= 43; }

// Calls visit (record) for every record that counts for the side and family, in load order, then id order.
template <class Visit>
void ForEachResearchRecord(const ObjectTypeDb& db, int32_t side, int32_t family, Visit visit) {
  for (const SdRecord* record : db.GetResearchRecords()) {
    // The family range is half open: a record with low 40 and high 42 counts for families 40 and
    // 41 but not for 42.
    if (family < record->GetFamilyLow() || family >= record->GetFamilyHigh()) continue;
    if (record->GetPointCost() == 0) continue;
    // Any side other than 1 reads word 21 here, so callers must have refused sides outside 1 and 2
    // first. ListResearchRecords does that check, and FindNextResearchLevel calls it before its
    // own walk.
    if (record->GetWord(side == 1 ? 20 : 21) == 0) continue;
    visit(*record);
  }
}

}  // namespace

// ControlData.

ControlData ControlData::FromInt(int32_t value) { return ControlData(IsValid(value) ? value : kNone); }

// The mask keeps the index inside the table for any input, negative ones included; a code of 5
// reads entry 1, "Alliance".
const char* ControlData::SideName(int32_t side_code) { return kSideNames[side_code & 3]; }

// Appends to the text and never clears it. The none value 15 has first 3, L 3 and G 0, which gives
// "Neutral  (L=Neutral ,G=UNKNOWN!)", padding included.
void ControlData::FormatText(std::string& out) const {
  out += SideName(GetFirst());
  out += " (L=";
  out += SideName(GetL());
  out += ",G=";
  out += SideName(GetG());
  out += ")";
}

// ObjectNameNode.

int ObjectNameNode::SetFromRecord(const DatRecord& record) {
  key_ = TypeKey::Make(uint32_t(record.GetTypeCode()), uint32_t(record.GetId()));
  name_text_ = record.GetNameText();
  name_.clear();
  // Drops the cached text along with the old record; without this a node filled a second time
  // would go on answering its earlier name.
  name_loaded_ = false;
  return 1;
}

const std::string& ObjectNameNode::GetName() const {
  // A node that was never filled starts out marked as loaded, so it answers an empty name without
  // asking for a text. The cache is written from a const method, so even readers must not share a
  // node across threads.
  if (!name_loaded_) {
    name_ = LoadTextRef(name_text_);
    name_loaded_ = true;
  }
  return name_;
}

// ObjectTypeDb.

const std::vector<uint16_t>& ObjectTypeDb::LoadOrder() {
  static const std::vector<uint16_t> order = {1716, 1705, 1708, 1704, 1707, 1714, 1709, 1703, 1717,
                                              1710, 1712, 1702, 1700, 1711, 1701, 1706, 1715};
  return order;
}

// The status is read through the new map, which works because seed_lists_ is declared before
// status_ in the class; members are initialised in declaration order, whatever the order written
// here.
ObjectTypeDb::ObjectTypeDb() : seed_lists_(std::make_unique<StatusIdMap>()), status_(seed_lists_->GetStatus()) {}

ObjectTypeDb::~ObjectTypeDb() = default;

int ObjectTypeDb::Load(std::string* failure) {
  seed_lists_ = std::make_unique<StatusIdMap>();
  // The type-code table and the research list hold plain pointers into the seed lists just
  // replaced, so both are emptied before anything can look through them.
  list_of_type_code_.fill(nullptr);
  research_records_.clear();
  int result = 1;
  for (uint16_t file_id : LoadOrder()) {
    std::unique_ptr<SeedListFile> file(new (std::nothrow) SeedListFile());
    if (!file || file->GetHeaderWord() == 0) {
      if (failure != nullptr) *failure = "Seed list " + std::to_string(file_id) + " cannot be made.";
      return 0;
    }
    std::string why;
    if (!file->LoadFile(kDataFolderStringId, file_id, &why)) {
      // The other lists are still read, so one report names the first damaged file only.
      if (result && failure != nullptr) *failure = "Seed list " + std::to_string(file_id) + ": " + why;
      result = 0;
    }
    for (const auto& [id, node] : file->GetSeedList().GetRecords().GetItems()) {
      auto& record = static_cast<DatRecord&>(*node);
      record.SetName(LoadTextRef(record.GetNameText()));
      // A processing facility divides by its processing days; a record without any is unusable.
      if (kProcessingFacilityTypes.Contains(uint32_t(record.GetTypeCode())) && record.GetWord(28) <= 0) {
        // Testing result first keeps the message of the earliest failure; later damaged files or
        // records still clear the result but leave the text alone.
        if (result && failure != nullptr) {
          *failure = "Seed list " + std::to_string(file_id) + ": facility record " +
                     std::to_string(record.GetTypeCode()) + "/" + std::to_string(record.GetId()) + " (" +
                     record.GetName() + ") has no processing days.";
        }
        result = 0;
      }
    }
    // The map takes the file over only when Add succeeds, so the unique pointer lets go after this
    // check. On failure it still owns the file and deletes it on return.
    if (!AddSeedListFile(file.get())) {
      if (failure != nullptr) *failure = "Seed list " + std::to_string(file_id) + " cannot be filed.";
      return 0;
    }
    file.release();
  }
  return result;
}

int ObjectTypeDb::AddSeedListFile(SeedListFile* file) {
  // Both lookups are rebuilt only after a successful Add, so a refused file leaves the database as
  // it was.
  if (!seed_lists_->Add(file)) return 0;
  // Rebuilt over every list: the map keeps its own order, which need not be the order of filing.
  list_of_type_code_.fill(nullptr);
  research_records_.clear();
  for (const auto& [id, node] : seed_lists_->GetItems()) {
    const SeedList& list = static_cast<const SeedListFile&>(*node).GetSeedList();
    FileTypeCodes(list);
    for (const auto& [record_id, record_node] : list.GetRecords().GetItems()) {
      // The dynamic cast picks out the research records, answering null for other kinds. The
      // pointers stored are borrowed from the seed lists and last only as long as those do.
      const auto* record = dynamic_cast<const SdRecord*>(static_cast<const DatRecord*>(record_node.get()));
      if (record != nullptr) research_records_.push_back(record);
    }
  }
  return 1;
}

void ObjectTypeDb::FileTypeCodes(const SeedList& list) {
  // Only the codes of the list's family can name it: the walk covers those, not all 256.
  const int32_t size = static_cast<int32_t>(list_of_type_code_.size());
  // Clamping keeps a family range that reaches outside the table from indexing past it: a range of
  // 250 to 300 files codes 250 to 255. An empty or reversed range files nothing.
  const int32_t low = std::clamp(list.GetFamilyLow(), 0, size);
  const int32_t high = std::clamp(list.GetFamilyHigh(), 0, size);
  for (int32_t code = low; code < high; ++code) {
    // The first list to claim a code keeps it. As lists arrive in map order, the table gives the
    // same answer as the walk in FindSeedList.
    if (list_of_type_code_[code] == nullptr) list_of_type_code_[code] = &list;
  }
}

const SeedList* ObjectTypeDb::FindSeedList(uint32_t type_code) const {
  // A list's family is set when it is read or built, before it is filed.
  if (type_code < list_of_type_code_.size()) return list_of_type_code_[type_code];
  for (const auto& [id, node] : seed_lists_->GetItems()) {
    const SeedList& list = static_cast<const SeedListFile&>(*node).GetSeedList();
    if (list.ContainsTypeCode(int32_t(type_code))) return &list;
  }
  return nullptr;
}

const DatRecord* ObjectTypeDb::FindRecord(TypeKey key) const {
  const SeedList* list = FindSeedList(key.GetTypeCode());
  return list != nullptr ? list->FindRecord(key.GetRecordId()) : nullptr;
}

// Lifetime.

int BuildObjectTypeDb(std::string* failure) {
  // From here until the new database is stored, GetObjectTypeDb answers null, so nothing that Load
  // calls can rely on finding records through it.
  DestroyObjectTypeDb();
  std::unique_ptr<ObjectTypeDb> db(new (std::nothrow) ObjectTypeDb());
  if (!db || db->GetStatus() == 0) {
    if (failure != nullptr) *failure = "The object type database cannot be made.";
    return 0;
  }
  if (!db->Load(failure)) return 0;
  ObjectsOf(CurrentCampaign()).type_db = std::move(db);
  return 1;
}

// Campaigns that share the database only drop their reference.
void DestroyObjectTypeDb() { ObjectsOf(CurrentCampaign()).type_db = nullptr; }

ObjectTypeDb* GetObjectTypeDb() { return ObjectsOf(CurrentCampaign()).type_db.get(); }

void InstallObjectTypeDb(ObjectTypeDb* db) {
  // Installing the database already in place must do nothing: going on would drop the campaign's
  // reference, possibly deleting the object, and then take ownership of the same pointer again.
  if (db == GetObjectTypeDb()) return;
  DestroyObjectTypeDb();
  ObjectsOf(CurrentCampaign()).type_db = std::shared_ptr<ObjectTypeDb>(db);
}

// Lookups.

// Every object read looks its record up here: the campaign's database is asked for once, not twice.
const DatRecord* FindTypeRecord(TypeKey key) {
  const ObjectTypeDb* db = GetObjectTypeDb();
  return db != nullptr ? db->FindRecord(key) : nullptr;
}

// An empty result means either no database or no list for the code. The records are borrowed from
// the database and must not outlive it.
std::vector<const DatRecord*> ListTypeRecords(uint32_t type_code) {
  std::vector<const DatRecord*> records;
  const SeedList* list = GetObjectTypeDb() != nullptr ? GetObjectTypeDb()->FindSeedList(type_code) : nullptr;
  if (list == nullptr) return records;
  records.reserve(list->GetRecords().Size());
  for (const auto& [id, node] : list->GetRecords().GetItems()) records.push_back(static_cast<const DatRecord*>(node.get()));
  return records;
}

int ListAllTypeKeys(ObjectRefList& list) {
  // Cleared before the database check, so a failure for want of a database leaves an empty list. A
  // failure while adding leaves the references added so far.
  list.Clear();
  if (GetObjectTypeDb() == nullptr) return 0;
  for (const auto& [file_id, file_node] : GetObjectTypeDb()->GetSeedListFiles().GetItems()) {
    const SeedList& seeds = static_cast<const SeedListFile&>(*file_node).GetSeedList();
    for (const auto& [record_id, record_node] : seeds.GetRecords().GetItems()) {
      TypeKey key = static_cast<const DatRecord&>(*record_node).GetTypeKey();
      if (list.AddObjectRef(ObjectKey(key.Value())) == nullptr) return 0;
    }
  }
  return 1;
}

int AddObjectTypeDbToCrc(Crc32& crc) {
  if (GetObjectTypeDb() == nullptr) return 0;
  for (const auto& [id, node] : GetObjectTypeDb()->GetSeedListFiles().GetItems()) {
    if (!static_cast<const SeedListFile&>(*node).GetSeedList().AddToCrc(crc)) return 0;
  }
  return 1;
}

// Research.

int ListResearchRecords(int32_t side, int32_t family, int32_t level, bool take_below, bool take_equal,
                        bool take_above, StatusIdMap& list, int32_t& highest) {
  // Checked before the outputs are touched: a bad side or family leaves both the list and the
  // highest level as the caller had them.
  if ((side != 1 && side != 2) || !IsResearchFamily(family)) return 0;
  list.Clear();
  highest = 0;
  if (GetObjectTypeDb() == nullptr) return 1;
  bool first = true;
  int result = 1;
  ForEachResearchRecord(*GetObjectTypeDb(), side, family, [&](const SdRecord& record) {
    const int32_t record_level = record.GetResearchLevel();
    // Updated before the take test, so the highest level covers counting records that are not
    // listed. The first flag lets a first level below the starting 0 replace it.
    if (first || record_level > highest) highest = record_level;
    first = false;
    const bool take = record_level < level ? take_below : record_level == level ? take_equal : take_above;
    // The walk cannot be broken off from inside the visitor, so after a failed add the remaining
    // records only update the highest level.
    if (!take || !result) return;
    std::unique_ptr<ObjectNameNode> node(new (std::nothrow) ObjectNameNode());
    if (!node) {
      result = 0;
      return;
    }
    node->SetFromRecord(record);
    if (!list.Add(node.get())) {
      result = 0;
      return;
    }
    node.release();
  });
  return result;
}

int FindResearchRecord(int32_t side, int32_t family, int32_t level, const DatRecord*& out) {
  out = nullptr;
  StatusIdMap list;
  int32_t highest = 0;
  if (!ListResearchRecords(side, family, level, false, true, false, list, highest)) return 0;
  if (list.Empty()) return 1;
  // The nodes carry only a key and a name, so the record itself is looked up again by the key of
  // the first node in the list's order.
  const TypeKey key = static_cast<const ObjectNameNode&>(*list.GetItems().begin()->second).GetTypeKey();
  if (key.GetTypeCode() < 0x10 || key.GetTypeCode() >= 0x40) return 0;
  out = FindTypeRecord(key);
  return out != nullptr ? 1 : 0;
}

int FindShipyardRdRecord(int32_t side, int32_t level, const DatRecord*& out) {
  return FindResearchRecord(side, kShipyardFamily, level, out);
}

int FindTrainingFacilRdRecord(int32_t side, int32_t level, const DatRecord*& out) {
  return FindResearchRecord(side, kTrainingFacilFamily, level, out);
}

int FindConstructionYardRdRecord(int32_t side, int32_t level, const DatRecord*& out) {
  return FindResearchRecord(side, kConstructionYardFamily, level, out);
}

int FindNextResearchLevel(int32_t side, int32_t family, int32_t current, int32_t& found, int32_t& level,
                          int32_t& points) {
  found = 0;
  level = 0;
  points = 0;
  StatusIdMap none;
  int32_t highest = 0;
  // With all three take flags off nothing is listed; the call serves to check the side and family
  // and to get the highest level.
  if (!ListResearchRecords(side, family, current, false, false, false, none, highest)) return 0;
  // The listing also answers 1 without a database, so this test must come before the database is
  // dereferenced below.
  if (GetObjectTypeDb() == nullptr) return 1;
  // Trying current + 1, current + 2, ... up to the highest level finds the lowest level above current
  // that has a record; taking that level straight away keeps a far-off highest level from costing a walk
  // of the records per level.
  bool any = false;
  int32_t next = std::numeric_limits<int32_t>::max();
  ForEachResearchRecord(*GetObjectTypeDb(), side, family, [&](const SdRecord& record) {
    const int32_t record_level = record.GetResearchLevel();
    // Keeps the smallest level above the current one. With current 2 and records at 5, 3 and 9,
    // next becomes 5, then 3, and 9 is passed over. The separate any flag is needed because a
    // record could itself hold the starting maximum.
    if (record_level > current && record_level <= highest && record_level <= next) {
      next = record_level;
      any = true;
    }
  });
  if (!any) return 1;
  const DatRecord* record = nullptr;
  // Goes back through the exact-level lookup so that the record chosen, and its type-code check,
  // match what FindResearchRecord gives for that level. The outputs are filled only after it
  // succeeds, so a failure leaves them at 0.
  if (!FindResearchRecord(side, family, next, record) || record == nullptr) return 0;
  found = 1;
  level = next;
  points = record->GetWord(25);
  return 1;
}

}  // namespace qor
