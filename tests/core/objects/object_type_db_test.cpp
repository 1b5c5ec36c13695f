// Tests of the object type database (loading, lookups, research queries) and of ControlData.
#include "core/objects/object_type_db.h"

#include <gtest/gtest.h>

#include <fstream>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "core/base/crc32.h"
#include "core/base/strstream.h"
#include "core/base/text_ref.h"
#include "core/tables/dat_record.h"
#include "core/tables/table.h"
#include "support/synthetic_release_fixture.h"
#include "support/test_host.h"

namespace qor {
namespace {

// The value packs three two-bit fields: the first in bits 0-1, L in bits 2-3, G in bits 4-5.
// FromInt accepts 0 to 63 provided the first field and L are both nonzero, and turns everything
// else into 15, which is (3, 3, 0). So 0x0C falls back because its low two bits are 0, and 64
// because it needs a seventh bit.
TEST(ControlDataTest, FromIntKeepsOnlyValidValues) {
  struct Case {
    int32_t value, want;
  };
  const Case cases[] = {
      {0x25, 0x25},  // (1, 1, 2)
      {0x05, 0x05},  // G may be unknown
      {0x3F, 0x3F}, {64, 15}, {-1, 15},
      {0x0C, 15},  // first field 0
      {0x03, 15},  // L field 0
      {0, 15},
  };
  for (Case c : cases) EXPECT_EQ(ControlData::FromInt(c.value).Value(), c.want) << c.value;
  EXPECT_EQ(ControlData().Value(), 15);
  // Starts from a valid value other than 15, so the result shows that InitNone resets the object
  // and returns it in its new state.
  ControlData data = ControlData::FromInt(0x25);
  EXPECT_EQ(data.InitNone().Value(), 15);
}

// The steps build on one another, so each expected value also checks that the fields set earlier
// survived: 0x0F with G 2 gives 0x2F, the first field 6 & 3 = 2 gives 0x2E, and L 1 gives 0x26,
// which is binary 10 01 10.
TEST(ControlDataTest, FieldSettersKeepTheOtherFields) {
  ControlData data;  // (3, 3, 0)
  data.SetG(2);
  EXPECT_EQ(data.Value(), 0x2F);
  data.SetFirst(6);  // only the low two bits count
  EXPECT_EQ(data.Value(), 0x2E);
  data.SetL(1);
  EXPECT_EQ(data.Value(), 0x26);
  EXPECT_EQ(data.GetFirst(), 2);
  EXPECT_EQ(data.GetL(), 1);
  EXPECT_EQ(data.GetG(), 2);
  ControlData copy = data;
  EXPECT_EQ(copy, data);
  const ControlData& same = copy;  // assigned to itself
  copy = same;
  EXPECT_EQ(copy.Value(), 0x26);
  // Changes only G, from 2 to 0, so equality has to compare that field as well and the copy must
  // not share state with data.
  copy.SetG(0);
  EXPECT_FALSE(copy == data);
}

// Names are padded to eight characters, so the texts line up. Field values 1, 2 and 3 print as
// Alliance, Empire and Neutral, and 0 as UNKNOWN!. 0x3A is (2, 2, 3): the leading name comes from
// the first field, followed by L and G in parentheses.
TEST(ControlDataTest, FormatTextAppendsTheEightCharacterSideNames) {
  struct Case {
    int32_t value;
    const char* text;
  };
  const Case cases[] = {
      {15, "Neutral  (L=Neutral ,G=UNKNOWN!)"},
      {0x25, "Alliance (L=Alliance,G=Empire  )"},
      {0x3A, "Empire   (L=Empire  ,G=Neutral )"},
  };
  for (Case c : cases) {
    // The text starts out non-empty because FormatText must append to what is there, not replace
    // it.
    std::string text = "ControlData=";
    ControlData::FromInt(c.value).FormatText(text);
    EXPECT_EQ(text, std::string("ControlData=") + c.text);
  }
}

// Names every type after its text reference, so a test can see which text a record resolved.
int NameLoader(TextRef ref, int size, char* buffer) {
  // The low 16 bits of the reference are printed first and the high 16 bits second, so 0x00010899
  // becomes T2201/1. The size given to snprintf keeps the text inside the caller's buffer.
  std::snprintf(buffer, size_t(size), "T%u/%u", ref & 0xFFFF, ref >> 16);
  return 1;
}

// Base of the database tests. The database is reached through global functions and not owned by
// the fixture, so each test has to start without one; a test then builds it from a release on disk
// or installs one it fills by hand.
class ObjectTypeDbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterRecordFactories();
    // Has to be set before a test builds a database or asks for names: the expected names, such as
    // T2201/1, are the ones NameLoader makes up.
    host_.load_text = &NameLoader;
  }
  // Drops the global database even when an assertion ended the test early. Otherwise the next test
  // would see its records, and the tests that expect no database would fail.
  void TearDown() override { DestroyObjectTypeDb(); }

  test::TestHost host_;
};

TEST_F(ObjectTypeDbTest, BuildsFromTheReleaseInLoadOrder) {
  test::SyntheticReleaseFixture release;
  ASSERT_EQ(release.ok(), 1) << release.failure();
  std::string failure;
  ASSERT_EQ(BuildObjectTypeDb(&failure), 1) << failure;
  ASSERT_NE(GetObjectTypeDb(), nullptr);

  // A key holds the type code in its top byte and the record id below it: 0x14000001 is record 1
  // of type 0x14.
  const DatRecord* cruiser = FindTypeRecord(TypeKey(0x14000001));
  ASSERT_NE(cruiser, nullptr);
  EXPECT_EQ(cruiser->GetName(), "T2201/1");
  // The capital-ship list covers the battle station's type code too.
  const DatRecord* station = FindTypeRecord(TypeKey(0x18000003));
  ASSERT_NE(station, nullptr);
  EXPECT_EQ(station->GetTypeCode(), 0x18);
  // No seed list covers type 0xB0, though record 1 exists in many lists.
  EXPECT_EQ(FindTypeRecord(TypeKey(0xB0000001)), nullptr);
  // Here a list does cover type 0x14 but has no record 9, which gives null just as an uncovered
  // type code does.
  EXPECT_EQ(FindTypeRecord(TypeKey(0x14000009)), nullptr);

  std::vector<const DatRecord*> systems = ListTypeRecords(0x92);
  ASSERT_EQ(systems.size(), 4u);
  EXPECT_EQ(systems[0]->GetId(), 100);
  EXPECT_EQ(systems[3]->GetId(), 289);
  EXPECT_TRUE(ListTypeRecords(0xB0).empty());

  // Counts the records list by list, as a total to hold against ListAllTypeKeys that does not
  // depend on that function.
  size_t record_count = 0;
  for (const auto& [id, node] : GetObjectTypeDb()->GetSeedListFiles().GetItems()) {
    record_count += static_cast<const SeedListFile&>(*node).GetSeedList().GetRecords().Size();
  }
  EXPECT_EQ(GetObjectTypeDb()->GetSeedListFiles().Size(), ObjectTypeDb::LoadOrder().size());
  ObjectRefList keys;
  // A leftover key put in beforehand. The size check below passes only if ListAllTypeKeys empties
  // the list before filling it.
  keys.AddObjectRef(ObjectKey(0x12345678));
  EXPECT_EQ(ListAllTypeKeys(keys), 1);
  ASSERT_EQ(keys.Size(), record_count);
  // Load order starts with the build-queue managers (1716) and ends with the role containers (1715).
  EXPECT_EQ(keys.FindAs<ObjectRefNode>(1)->GetKey(), ObjectKey(0xA0000001));
  EXPECT_EQ(keys.FindAs<ObjectRefNode>(uint32_t(record_count))->GetKey(), ObjectKey(0x98000001));
}

// Builds twice from the same files, so the checksum may depend only on the loaded data and not on
// addresses or on an earlier build. The comparison with a fresh Crc32 shows that data was really
// fed in.
TEST_F(ObjectTypeDbTest, ChecksumIsStableAndNeedsADatabase) {
  test::SyntheticReleaseFixture release;
  ASSERT_EQ(release.ok(), 1) << release.failure();
  Crc32 none;
  EXPECT_EQ(AddObjectTypeDbToCrc(none), 0);
  ASSERT_EQ(BuildObjectTypeDb(), 1);
  Crc32 first;
  EXPECT_EQ(AddObjectTypeDbToCrc(first), 1);
  ASSERT_EQ(BuildObjectTypeDb(), 1);
  Crc32 second;
  EXPECT_EQ(AddObjectTypeDbToCrc(second), 1);
  EXPECT_EQ(first.Value(), second.Value());
  EXPECT_NE(first.Value(), Crc32().Value());

  // With the database gone, lookups answer null or an empty vector, while the functions that
  // report a status return 0. None of them needs the caller to check for a database first.
  DestroyObjectTypeDb();
  EXPECT_EQ(GetObjectTypeDb(), nullptr);
  EXPECT_EQ(FindTypeRecord(TypeKey(0x14000001)), nullptr);
  EXPECT_TRUE(ListTypeRecords(0x14).empty());
  ObjectRefList keys;
  EXPECT_EQ(ListAllTypeKeys(keys), 0);
}

TEST_F(ObjectTypeDbTest, AMissingOrDamagedSeedListFailsTheBuild) {
  struct Case {
    const char* what;
    void (*damage)(const std::filesystem::path& file);
  };
  const Case cases[] = {
      {"missing", [](const std::filesystem::path& file) { std::filesystem::remove(file); }},
      {"truncated",
       [](const std::filesystem::path& file) {
         std::filesystem::resize_file(file, std::filesystem::file_size(file) - 3);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new release for each case, because the damage is done to the files on disk and would carry
    // over into the next one.
    test::SyntheticReleaseFixture release;
    ASSERT_EQ(release.ok(), 1) << release.failure();
    // This first build must succeed: only then is there an old database whose removal the failed
    // build below can show.
    ASSERT_EQ(BuildObjectTypeDb(), 1);
    c.damage(release.DiskPath(1714));
    std::string failure;
    EXPECT_EQ(BuildObjectTypeDb(&failure), 0);
    EXPECT_EQ(GetObjectTypeDb(), nullptr);  // the old database went too
    EXPECT_NE(failure.find("1714"), std::string::npos) << failure;
  }
}

TEST_F(ObjectTypeDbTest, AProcessingFacilityWithoutProcessingDaysFailsTheBuildNamingIt) {
  test::SyntheticReleaseFixture release;
  ASSERT_EQ(release.ok(), 1) << release.failure();
  install::SyntheticDataFile file = *install::SyntheticRelease::FindFile(1706);
  const std::string line = "Shipyard,2,0x29,2602,1,1,10,1,1,10,1,5\n";
  // The position is asserted before the replace, so a change to the synthetic list's text stops
  // the test here instead of leaving the record as it was. Only the last column differs, 5
  // becoming 0.
  const size_t at = file.text.find(line);
  ASSERT_NE(at, std::string::npos);
  file.text.replace(at, line.size(), "Shipyard,2,0x29,2602,1,1,10,1,1,10,1,0\n");
  const std::vector<unsigned char> bytes = install::SyntheticRelease::BuildBinary(file);
  ASSERT_FALSE(bytes.empty());
  // The stream is a temporary, destroyed at the end of this statement, so the file is flushed and
  // closed before the build reads it.
  std::ofstream(release.DiskPath(1706), std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));

  std::string failure;
  EXPECT_EQ(BuildObjectTypeDb(&failure), 0);
  EXPECT_EQ(GetObjectTypeDb(), nullptr);
  EXPECT_NE(failure.find("1706"), std::string::npos) << failure;
  // The message names the record as type code and id in decimal: 0x29 is 41, and the record is 2.
  EXPECT_NE(failure.find("41/2"), std::string::npos) << failure;
}

TEST_F(ObjectTypeDbTest, TheUnloadedList1713IsNotNeeded) {
  test::SyntheticReleaseFixture release;
  ASSERT_EQ(release.ok(), 1) << release.failure();
  std::filesystem::remove(release.DiskPath(1713));
  EXPECT_EQ(BuildObjectTypeDb(), 1);
}

// A seed list parsed from its text form.
SeedListFile* ParseSeedList(const std::string& text) {
  auto file = std::make_unique<SeedListFile>();
  io::istrstream in(text.c_str());
  EXPECT_EQ(file->GetSeedList().ParseText(in), 1);
  // Hands back an owning raw pointer; the tests pass it straight to AddSeedListFile.
  return file.release();
}

// Builds the text of a list named Troops with type codes from 0x10 up to 0x14. The caller supplies
// the Family line's value and the record lines, each of which must end in a newline and follow the
// column order of the label row.
std::string TroopList(const char* family, const std::string& lines) {
  return std::string("Troops,0x10,0x14\nFamily,") + family +
         "\nNames,1\nLabel,Id,Type,Name,Side 1,Side 2,Cost,Upkeep,Level,Points,W26,W27,W28,W29,W30\n****\n" + lines;
}

TEST_F(ObjectTypeDbTest, OverlappingListsAnswerInLoadOrder) {
  auto* db = new ObjectTypeDb();
  InstallObjectTypeDb(db);
  // Filed after the database was installed: the global lookups below see it, so db is still the
  // installed object and not a source that was copied.
  ASSERT_EQ(db->AddSeedListFile(ParseSeedList(TroopList("0,0", "First,1,0x10,100,1,1,1,1,1,1,0,0,0,0,0\n"))), 1);
  ASSERT_EQ(db->AddSeedListFile(ParseSeedList(TroopList("0,0", "Second,1,0x10,200,1,1,1,1,1,1,0,0,0,0,0\n"
                                                                "Third,2,0x10,300,1,1,1,1,1,1,0,0,0,0,0\n"))),
            1);
  const DatRecord* record = FindTypeRecord(TypeKey(0x10000001));
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->GetNameStringId(), 100);
  // The second list is never asked, even for an id only it holds.
  EXPECT_EQ(FindTypeRecord(TypeKey(0x10000002)), nullptr);
  // No record has type code 0x12, but the first list's range includes it, so that list answers
  // with its one record. The second list would have given two.
  EXPECT_EQ(ListTypeRecords(0x12).size(), 1u);
}

// A list's binary file may give it an empty family (and no records): it then names no type code, not even
// the code its family starts at.
TEST_F(ObjectTypeDbTest, AListWhoseFamilyIsEmptyAnswersForNoTypeCode) {
  auto* db = new ObjectTypeDb();
  InstallObjectTypeDb(db);
  for (const int32_t low : {0, 0x10}) {
    auto empty = std::make_unique<SeedListFile>();
    empty->GetSeedList().SetFamily(low, low);
    ASSERT_EQ(db->AddSeedListFile(empty.release()), 1);
    EXPECT_EQ(db->FindSeedList(uint32_t(low)), nullptr) << low;
  }
  // An empty list starting at 0x10 was filed earlier, yet this one is found for 0x10: an empty
  // list does not hide those filed after it.
  ASSERT_EQ(db->AddSeedListFile(ParseSeedList(TroopList("0,0", "First,1,0x10,100,1,1,1,1,1,1,0,0,0,0,0\n"))), 1);
  EXPECT_EQ(db->FindSeedList(0), nullptr);
  EXPECT_NE(db->FindSeedList(0x10), nullptr);
}

// Family 40 for side 1: levels 1, 3 (two records) and 6; a record without a cost at level 2 and a side-2
// record at level 4 do not count for side 1.
const char* const kResearchLines =
    "One,1,0x10,101,1,0,4,1,1,10,0,0,0,0,0\n"
    "Three,2,0x10,102,1,0,4,1,3,30,0,0,0,0,0\n"
    "Six,3,0x10,103,1,0,4,1,6,60,0,0,0,0,0\n"
    "Free,4,0x10,104,1,0,0,1,2,20,0,0,0,0,0\n"
    "Other side,5,0x10,105,0,1,4,1,4,40,0,0,0,0,0\n"
    "Three again,6,0x10,106,1,1,4,1,3,35,0,0,0,0,0\n";

// Installs one list whose Family line is 40,41, so its records belong to research family 40.
// ASSERT inside Install leaves only Install; the test itself goes on.
class ResearchTest : public ObjectTypeDbTest {
 protected:
  void Install(const std::string& lines) {
    auto* db = new ObjectTypeDb();
    InstallObjectTypeDb(db);
    ASSERT_EQ(db->AddSeedListFile(ParseSeedList(TroopList("40,41", lines))), 1);
  }
};

TEST_F(ResearchTest, ListResearchRecordsSortsByLevel) {
  Install(kResearchLines);
  struct Case {
    int32_t level;
    // Which records to list, by their level compared with the one asked for; the flags combine
    // freely, and with all three false the list stays empty.
    bool below, equal, above;
    std::vector<uint32_t> ids;
  };
  const Case cases[] = {
      {3, true, false, false, {1}},
      {3, false, true, false, {2, 6}},
      {3, false, false, true, {3}},
      {3, true, true, true, {1, 2, 3, 6}},
      {0, false, false, false, {}},
  };
  for (const Case& c : cases) {
    StatusIdMap list;
    int32_t highest = -1;
    ASSERT_EQ(ListResearchRecords(1, 40, c.level, c.below, c.equal, c.above, list, highest), 1);
    // The highest level is taken over all records that count for the side, whatever the flags let
    // through: it is 6 even when the list comes back empty.
    EXPECT_EQ(highest, 6);
    std::vector<uint32_t> ids;
    for (const auto& [id, node] : list.GetItems()) {
      const auto& name = static_cast<const ObjectNameNode&>(*node);
      ids.push_back(name.GetTypeKey().GetRecordId());
      EXPECT_EQ(name.GetTypeKey().GetTypeCode(), 0x10u);
      EXPECT_EQ(name.GetName(), "T" + std::to_string(100 + name.GetTypeKey().GetRecordId()) + "/1");
    }
    // With all flags set the ids come as 1, 2, 3, 6 although their levels are 1, 3, 6, 3, so the
    // order within the list is not by level.
    EXPECT_EQ(ids, c.ids) << "level " << c.level;
  }
  StatusIdMap list;
  int32_t highest = -1;
  EXPECT_EQ(ListResearchRecords(2, 40, 0, true, true, true, list, highest), 1);
  EXPECT_EQ(list.Size(), 2u);  // the side-2 record and the one open to both
  EXPECT_EQ(highest, 4);
  // The list still holds two entries from the call before, so size 0 shows that each call replaces
  // its content. Family 41 is valid but has no records and succeeds; side 3 and the families 44
  // and 39 are refused with 0.
  EXPECT_EQ(ListResearchRecords(1, 41, 0, true, true, true, list, highest), 1);
  EXPECT_EQ(list.Size(), 0u);
  EXPECT_EQ(ListResearchRecords(3, 40, 0, true, true, true, list, highest), 0);
  EXPECT_EQ(ListResearchRecords(1, 44, 0, true, true, true, list, highest), 0);
  EXPECT_EQ(ListResearchRecords(1, 39, 0, true, true, true, list, highest), 0);
}

// Research reaches the records of every list filed, also of one filed after research was first asked.
TEST_F(ResearchTest, ListsFiledLaterAddTheirResearchRecords) {
  Install(kResearchLines);
  StatusIdMap list;
  int32_t highest = -1;
  ASSERT_EQ(ListResearchRecords(1, 40, 0, true, true, true, list, highest), 1);
  EXPECT_EQ(list.Size(), 4u);
  EXPECT_EQ(highest, 6);
  auto later = std::string("Ships,0x14,0x1C\nFamily,40,41\nNames,1\n") +
               "Label,Id,Type,Name,Side 1,Side 2,Cost,Upkeep,Level,Points,W26,W27,W28,W29,W30\n****\n" +
               "Nine,7,0x14,107,1,0,4,1,9,90,0,0,0,0,0\n";
  ASSERT_EQ(GetObjectTypeDb()->AddSeedListFile(ParseSeedList(later)), 1);
  ASSERT_EQ(ListResearchRecords(1, 40, 0, true, true, true, list, highest), 1);
  EXPECT_EQ(list.Size(), 5u);
  EXPECT_EQ(highest, 9);
  // Level 9 with only the equal flag set leaves just the later list's record, whose key joins type
  // 0x14 and id 7.
  ASSERT_EQ(ListResearchRecords(1, 40, 9, false, true, false, list, highest), 1);
  ASSERT_EQ(list.Size(), 1u);
  EXPECT_EQ(static_cast<const ObjectNameNode&>(*list.GetItems().begin()->second).GetTypeKey().Value(), 0x14000007u);
}

// Records 2 and 6 are both at level 3 for side 1, and the one filed first, 2, is taken. The return
// value tells whether the question was valid; whether a record exists shows only in the pointer.
TEST_F(ResearchTest, FindResearchRecordTakesTheFirstOfTheLevel) {
  Install(kResearchLines);
  const DatRecord* record = nullptr;
  EXPECT_EQ(FindShipyardRdRecord(1, 3, record), 1);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->GetId(), 2);
  EXPECT_EQ(FindShipyardRdRecord(1, 2, record), 1);  // the free record does not count
  // The pointer still held record 2 from the call before, so a search without a hit has to set it
  // to null.
  EXPECT_EQ(record, nullptr);
  EXPECT_EQ(FindTrainingFacilRdRecord(1, 3, record), 1);
  EXPECT_EQ(record, nullptr);
  EXPECT_EQ(FindConstructionYardRdRecord(1, 3, record), 1);
  EXPECT_EQ(record, nullptr);
  EXPECT_EQ(FindResearchRecord(3, 40, 3, record), 0);
}

// Side 1 goes from level 1 to 3, since the level 2 record has no cost, and from 3 to 6, since
// level 4 belongs to side 2. The points at level 3 are 30 for side 1, from record 2, but 35 for
// side 2, which can only use record 6. Past the last level the call still succeeds, with found,
// level and points all 0.
TEST_F(ResearchTest, FindNextResearchLevelSkipsEmptyLevels) {
  Install(kResearchLines);
  struct Case {
    int32_t side, current, found, level, points;
  };
  const Case cases[] = {
      {1, 0, 1, 1, 10}, {1, 1, 1, 3, 30}, {1, 3, 1, 6, 60}, {1, 6, 0, 0, 0},
      {2, 0, 1, 3, 35}, {2, 3, 1, 4, 40}, {2, 4, 0, 0, 0},
  };
  for (Case c : cases) {
    int32_t found = -1, level = -1, points = -1;
    EXPECT_EQ(FindNextResearchLevel(c.side, 40, c.current, found, level, points), 1);
    EXPECT_EQ(found, c.found) << "side " << c.side << " from " << c.current;
    EXPECT_EQ(level, c.level) << "side " << c.side << " from " << c.current;
    EXPECT_EQ(points, c.points) << "side " << c.side << " from " << c.current;
  }
  int32_t found = -1, level = -1, points = -1;
  // An invalid side returns 0 and still overwrites found, which was -1.
  EXPECT_EQ(FindNextResearchLevel(0, 40, 0, found, level, points), 0);
  EXPECT_EQ(found, 0);
}

TEST_F(ResearchTest, ARecordOutsideTheUnitTypesFailsTheLookup) {
  // A type code outside 0x10-0x3F at level 9, and a far-off highest level that must not cost a long walk.
  Install(std::string(kResearchLines) + "Odd,7,0x50,107,1,0,4,1,9,90,0,0,0,0,0\n" +
          "Far,8,0x10,108,1,0,4,1,2000000000,5,0,0,0,0,0\n");
  const DatRecord* record = nullptr;
  EXPECT_EQ(FindShipyardRdRecord(1, 9, record), 0);
  EXPECT_EQ(record, nullptr);
  int32_t found = -1, level = -1, points = -1;
  // The next level above 6 is 9, held by the record of type 0x50, so the call fails instead of
  // skipping it. Starting from 9 passes that record by and reaches the far level.
  EXPECT_EQ(FindNextResearchLevel(1, 40, 6, found, level, points), 0);
  EXPECT_EQ(found, 0);
  EXPECT_EQ(FindNextResearchLevel(1, 40, 9, found, level, points), 1);
  EXPECT_EQ(found, 1);
  EXPECT_EQ(level, 2000000000);
  EXPECT_EQ(points, 5);
}

// Unlike the checksum and the key listing, research treats a missing database as one without
// records: the calls return 1, and the outputs are overwritten with 0 or null.
TEST_F(ObjectTypeDbTest, WithoutADatabaseResearchFindsNothing) {
  StatusIdMap list;
  int32_t highest = -1;
  EXPECT_EQ(ListResearchRecords(1, 40, 1, true, true, true, list, highest), 1);
  EXPECT_EQ(list.Size(), 0u);
  EXPECT_EQ(highest, 0);
  const DatRecord* record = nullptr;
  EXPECT_EQ(FindShipyardRdRecord(1, 1, record), 1);
  EXPECT_EQ(record, nullptr);
  int32_t found = -1, level = -1, points = -1;
  EXPECT_EQ(FindNextResearchLevel(1, 40, 0, found, level, points), 1);
  EXPECT_EQ(found, 0);
}

}  // namespace
}  // namespace qor
