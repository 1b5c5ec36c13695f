// The static type records of the campaign (the object type database) and a system's packed ControlData value.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/base/id_map.h"
#include "core/base/object_key.h"
#include "core/base/text_ref.h"

namespace qor {

class Crc32;
class DatRecord;
class SdRecord;
class SeedList;
class SeedListFile;

// Who controls a system and why, in six bits: bits 0-1 the first side code, bits 2-3 the "L" side code,
// bits 4-5 the "G" side code. Side codes: 0 unknown, 1 Alliance, 2 Empire, 3 neutral.
class ControlData {
 public:
  // "None": first and L neutral, G unknown.
  static constexpr int32_t kNone = 15;

  ControlData() = default;
  ControlData(const ControlData&) = default;
  ControlData& operator=(const ControlData&) = default;

  ControlData& InitNone() {
    value_ = kNone;
    return *this;
  }
  // Below 64 with nonzero first and L fields (G may be 0).
  static bool IsValid(int32_t value) { return value >= 0 && value < 64 && (value & 3) != 0 && (value & 12) != 0; }
  // The value when valid, else none.
  static ControlData FromInt(int32_t value);

  int32_t Value() const { return value_; }
  int32_t GetFirst() const { return value_ & 3; }
  int32_t GetL() const { return (value_ >> 2) & 3; }
  int32_t GetG() const { return (value_ >> 4) & 3; }
  // Each takes the low two bits of the side code and keeps the other fields.
  void SetFirst(int32_t side_code) { value_ = (value_ & ~3) | (side_code & 3); }
  void SetL(int32_t side_code) { value_ = (value_ & ~12) | ((side_code & 3) << 2); }
  void SetG(int32_t side_code) { value_ = (value_ & ~48) | ((side_code & 3) << 4); }

  // Appends "<first> (L=<L>,G=<G>)" with the eight-character side names; the trace label of the system's
  // ControlData view notification.
  void FormatText(std::string& out) const;
  // "UNKNOWN!", "Alliance", "Empire  " or "Neutral " for side codes 0 to 3 (low two bits).
  static const char* SideName(int32_t side_code);

  friend bool operator==(const ControlData& a, const ControlData& b) { return a.value_ == b.value_; }

 private:
  explicit ControlData(int32_t value) : value_(value) {}

  int32_t value_ = kNone;
};

// A (type key, display name) pair that lists a static type, for lists of available types.
class ObjectNameNode : public IdNode {
 public:
  ObjectNameNode() = default;
  ~ObjectNameNode() override = default;

  // Key := the record's type code << 24 | its id's low 24 bits; name := the text of its name TextRef.
  // Answers 1.
  int SetFromRecord(const DatRecord& record);

  int32_t GetFlag() const { return flag_; }
  TypeKey GetTypeKey() const { return key_; }
  // The text is loaded when first asked for: the orders' checks and the AI list types by the thousand and
  // read only their keys, and loading a text costs more than the rest of the listing.
  const std::string& GetName() const;

 private:
  int32_t flag_ = 1;
  TypeKey key_;
  TextRef name_text_ = 0;
  mutable bool name_loaded_ = true;
  mutable std::string name_;
};

// The research families of the build lines: a record belongs to family f when its family range holds f.
inline constexpr int32_t kShipyardFamily = 40;
inline constexpr int32_t kTrainingFacilFamily = 41;
inline constexpr int32_t kConstructionYardFamily = 42;

// All static type records of the running campaign, one seed list per type-code family. A type code is
// looked up in the first seed list (in load order) whose family holds it. Read-only once loaded; game
// thread only.
class ObjectTypeDb {
 public:
  // The seed lists this database loads (resource group 1602), in load order; 1713 is not one of them.
  static const std::vector<uint16_t>& LoadOrder();

  ObjectTypeDb();
  ~ObjectTypeDb();
  ObjectTypeDb(const ObjectTypeDb&) = delete;
  ObjectTypeDb& operator=(const ObjectTypeDb&) = delete;

  // 0 when the seed-list map could not be built.
  int32_t GetStatus() const { return status_; }

  // Replaces the seed lists by those of the load order, each read from its data file and its records'
  // display names resolved. A list that cannot be made or filed stops the load at once; a data file
  // that cannot be opened or read whole is kept as far as it was read and the next list is tried.
  // Answers 1 only when every list loaded whole; otherwise `failure`, when given, says which did not.
  int Load(std::string* failure = nullptr);

  // Files a seed list after the present ones (tools and tests build databases by hand); the database
  // owns it. Answers 0, leaving the list with the caller, when it cannot be filed.
  int AddSeedListFile(SeedListFile* file);

  // The first seed list whose family holds the type code; null when none.
  const SeedList* FindSeedList(uint32_t type_code) const;
  // The record of the key's low 24 bits in the seed list of its type code; null when either is missing.
  const DatRecord* FindRecord(TypeKey key) const;
  // The seed-list files in load order.
  const StatusIdMap& GetSeedListFiles() const { return *seed_lists_; }
  // The records that research can reach (those of the research record class), list by list in the order
  // of GetSeedListFiles and each list's records in their order; kept as lists are filed.
  const std::vector<const SdRecord*>& GetResearchRecords() const { return research_records_; }

 private:
  // The first list holding each type code a key can carry, filled as lists are filed: every object a load
  // reads looks up its type record.
  void FileTypeCodes(const SeedList& list);

  std::unique_ptr<StatusIdMap> seed_lists_;
  int32_t status_;
  std::array<const SeedList*, 256> list_of_type_code_{};
  // Filled as lists are filed: the research lists of the build tasks walk them every day, and telling the
  // research records from the rest over every list each time costs a type test per record.
  std::vector<const SdRecord*> research_records_;
};

// Deletes the current database and loads a new one; the new one is kept only when it could be built and
// loaded, else none remains (and `failure` says why). Answers 1 when a database was installed.
int BuildObjectTypeDb(std::string* failure = nullptr);
void DestroyObjectTypeDb();
// The database of the running campaign, or null.
ObjectTypeDb* GetObjectTypeDb();
// Installs a database built elsewhere (tests, tools), deleting the previous one; it is owned from then on.
void InstallObjectTypeDb(ObjectTypeDb* db);

// Lookups over the installed database; without one they find nothing.

const DatRecord* FindTypeRecord(TypeKey key);
// The records of the seed list that holds the type code, in record id order.
std::vector<const DatRecord*> ListTypeRecords(uint32_t type_code);
// Clears the list and adds one reference per record of every seed list (load order, then id order) with
// the record's type key. Answers 0 without a database or when a reference cannot be added.
int ListAllTypeKeys(ObjectRefList& list);
// Each seed list's checksum in load order; 0 without a database or when a list fails.
int AddObjectTypeDbToCrc(Crc32& crc);

// Research. A record counts for a side and family when the family lies in its family range, it is an
// SdRecord kind with a nonzero production cost, and its flag for the side is set.

// Side 1 or 2, family 40..43 (else 0 at once). Replaces the list by name nodes of the counting records
// whose research level is below, equal to or above `level` as the three take flags ask, and sets
// `highest` to the highest level among all counting records (0 when none). Answers 0 when a node cannot
// be added.
int ListResearchRecords(int32_t side, int32_t family, int32_t level, bool take_below, bool take_equal,
                        bool take_above, StatusIdMap& list, int32_t& highest);
// The first counting record of exactly that level: answers 1 with null when there is none; 0 when the
// record is not a unit, character or facility type (0x10-0x3F) or cannot be found again by its key.
int FindResearchRecord(int32_t side, int32_t family, int32_t level, const DatRecord*& out);
int FindShipyardRdRecord(int32_t side, int32_t level, const DatRecord*& out);
int FindTrainingFacilRdRecord(int32_t side, int32_t level, const DatRecord*& out);
int FindConstructionYardRdRecord(int32_t side, int32_t level, const DatRecord*& out);
// The next level above `current` that has a counting record, up to the highest one: found 1, that level
// and its record's research points; found 0 when there is none. Answers 0 when a lookup fails.
int FindNextResearchLevel(int32_t side, int32_t family, int32_t current, int32_t& found, int32_t& level,
                          int32_t& points);

}  // namespace qor
