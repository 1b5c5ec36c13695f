// Static data records: text parsing, binary and checksum forms, accessors, names and the factories.
#include "core/tables/dat_record.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/base/crc32.h"
#include "core/base/save_stream.h"
#include "core/base/strstream.h"
#include "core/base/text_ref.h"
#include "core/tables/data_table_file.h"
#include "support/test_platform.h"

namespace qor {
namespace {

class DatRecordTest : public ::testing::Test {
 protected:
  // The factories are registered once, before any test asks for a record by its family pair.
  static void SetUpTestSuite() { RegisterRecordFactories(); }

  // Parses one text line into a new record of the family.
  static std::unique_ptr<DatRecord> Parse(int32_t low, int32_t high, const std::string& line) {
    // The pair must be a registered one, because the new record is used at once. A failed parse is
    // reported with its line, but the record is still returned.
    auto record = CreateRecordForFamily(low, high);
    io::istrstream in(line.c_str());
    TextLineReader reader(in);
    EXPECT_EQ(record->ParseText(reader), 1) << line;
    return record;
  }
  static std::vector<uint8_t> Bytes(const DatRecord& record) {
    io::MemoryWriter writer(1 << 16);
    record.Write(writer.Stream());
    auto bytes = writer.GetBytes();
    return {bytes.begin(), bytes.end()};
  }
  static uint32_t Checksum(const DatRecord& record) {
    Crc32 crc;
    record.AddToCrc(crc);
    return crc.Value();
  }
};

// How many text fields a class reads after its name string id.
int TextFieldCount(const DatRecord& record) {
  // Runs are inclusive at both ends. A position word takes two text fields, one for each half,
  // while runs that are neither positions nor numbers take none. Four plain words and one position
  // therefore need six fields.
  int count = 0;
  for (const RecordFieldRun& run : record.GetLayout()) {
    int words = run.last - run.first + 1;
    if (run.text == RecordFieldText::kPosition) count += 2 * words;
    if (run.text == RecordFieldText::kSigned || run.text == RecordFieldText::kUnsigned) count += words;
  }
  return count;
}

TEST_F(DatRecordTest, BasicTextLine) {
  auto record = Parse(0x08, 0x10, "Label,5,20,1000\n");
  EXPECT_EQ(record->GetId(), 5);
  EXPECT_EQ(record->GetTypeCode(), 20);
  EXPECT_EQ(record->GetNameStringId(), 1000);
  EXPECT_EQ(record->GetStatus(), 1);
  // The type code fills the top byte and the id sits at the bottom: 20 is 0x14, so id 5 gives
  // 0x14000005.
  EXPECT_EQ(record->GetTypeKey().Value(), 0x14000005u);
  // The text line supplies only a name string id, so the name itself is still the placeholder.
  EXPECT_EQ(record->GetName(), "<not set>");
}

TEST_F(DatRecordTest, EmptyLineOrEndOfInputHoldsNoRecord) {
  // A label with nothing after it, with or without its comma, counts as no record, just like a
  // blank line or the end of input.
  for (const char* text : {"\n", "Label\n", "Label,", ""}) {
    auto record = CreateRecordForFamily(0x08, 0x10);
    io::istrstream in(text);
    TextLineReader reader(in);
    EXPECT_EQ(record->ParseText(reader), 0) << text;
  }
}

TEST_F(DatRecordTest, GridSumsAreComputedFromTheCells) {
  // Side flags ... research points, w26, w27, w28-w32, the grid row by row, w45-w47, w52-w63.
  auto record = Parse(0x14, 0x1C,
                      "Ship,1,0x14,2201,1,0,20,3,1,30,7,8,11,12,13,14,15,"
                      "1,2,3,4,5,6,7,8,9,10,11,12,45,46,47,52,53,54,55,56,57,58,59,60,61,62,63\n");
  auto& ship = dynamic_cast<SdRecordGrid&>(*record);
  // The cells 1 to 12 fill four rows of three, so column 0 is 1 + 4 + 7 + 10 = 22. Word 51 holds
  // the grand total, 22 + 26 + 30 = 78. The text jumps from word 47 to word 52 and supplies none
  // of these sums.
  EXPECT_EQ(ship.GetColumnSum(0), 22);
  EXPECT_EQ(ship.GetColumnSum(1), 26);
  EXPECT_EQ(ship.GetColumnSum(2), 30);
  EXPECT_EQ(ship.GetWord(51), 78);
  // With three cells in a row, row 3, column 2 is the twelfth cell, and row 1, column 0 the
  // fourth.
  EXPECT_EQ(ship.GetGridValue(3, 2), 12);
  EXPECT_EQ(ship.GetGridValue(1, 0), 4);
  // Rows run from 0 to 3 and columns from 0 to 2. Each pair here steps just outside one edge and
  // reads 0 rather than a neighbouring cell.
  for (auto [row, column] : {std::pair{4, 0}, {0, 3}, {-1, 0}, {0, -1}}) EXPECT_EQ(ship.GetGridValue(row, column), 0);
  EXPECT_EQ(ship.GetAuxValue(2), 47);
  EXPECT_EQ(ship.GetAuxValue(3), 0);
  EXPECT_EQ(ship.GetColumnSum(-1), 0);
  EXPECT_EQ(ship.GetWord(27), 8);
  EXPECT_EQ(ship.GetWord(63), 63);
  EXPECT_EQ(ship.GetPointCost(), 20);
  EXPECT_EQ(ship.GetMaintenanceCost(), 3);
}

TEST_F(DatRecordTest, MapPositionsAreTwoSaturatingHalves) {
  auto record = Parse(0x90, 0x98, "Sys,100,0x90,3401,4294967295,2,1,-3,500,9\n");
  auto& system = dynamic_cast<SystemSD&>(*record);
  // 4294967295 is accepted as unsigned text and keeps its 32 bits, which read as -1 through the
  // signed getter.
  EXPECT_EQ(system.GetSectorId(), -1);  // unsigned in the text
  EXPECT_EQ(system.GetMapX(), -3);
  EXPECT_EQ(system.GetMapY(), 500);
  // id, status, family low and high, type code, name id and module, then w20-w24.
  const std::vector<uint8_t> expected = {
      100, 0, 0, 0,  1, 0, 0, 0,  0, 0, 0, 0,  0, 0, 0, 0,  0x90, 0, 0, 0,  0x49, 0x0D, 0, 0,
      0xFF, 0xFF, 0xFF, 0xFF,  2, 0, 0, 0,  1, 0, 0, 0,  0xFD, 0xFF, 0xF4, 0x01,  9, 0, 0, 0};
  // Both coordinates share one word, with X in the low half: -3 is FD FF and 500 is F4 01. The
  // family words are 0 because parsing does not fill them in, even though the record was created
  // from a family pair.
  EXPECT_EQ(Bytes(system), expected);

  auto far = Parse(0x80, 0x90, "Sector,1,0x80,1,1,1,40000,-40000\n");
  auto& sector = dynamic_cast<SectorSD&>(*far);
  // Values too large for 16 bits stop at the limits. Plain truncation would turn 40000 into -25536
  // and put the sector on the other side of the map.
  EXPECT_EQ(sector.GetMapX(), 32767);
  EXPECT_EQ(sector.GetMapY(), -32768);
}

TEST_F(DatRecordTest, EveryClassRoundTripsItsBinaryAndChecksumForms) {
  struct Family {
    int32_t low, high, type_code;
    size_t words;  // stored words after the common part
  } families[] = {
      {0x08, 0x10, 0x08, 0}, {0x10, 0x14, 0x10, 11}, {0x14, 0x1C, 0x14, 44}, {0x1C, 0x20, 0x1C, 36},
      {0x20, 0x22, 0x20, 7}, {0x22, 0x28, 0x22, 9},  {0x28, 0x2C, 0x28, 8},  {0x2C, 0x30, 0x2C, 8},
      {0x30, 0x38, 0x30, 31}, {0x38, 0x3C, 0x38, 31}, {0x3C, 0x40, 0x3C, 23}, {0x40, 0x80, 0x51, 22},
      {0x80, 0x90, 0x80, 3}, {0x90, 0x98, 0x90, 5},  {0x98, 0xA0, 0x98, 0},  {0xA0, 0xB0, 0xA0, 0},
      {0xF0, 0xFF, 0xF3, 0},
  };
  for (const Family& family : families) {
    auto probe = CreateRecordForFamily(family.low, family.high);
    ASSERT_TRUE(probe) << family.low;
    std::string line = "Label,7," + std::to_string(family.type_code) + ",1234";
    // The number of fields comes from the class's own layout, so the line fits each record. The
    // values count up from 1, which makes words stored in the wrong place visible.
    for (int i = 0; i < TextFieldCount(*probe); ++i) line += "," + std::to_string(i + 1);
    auto record = Parse(family.low, family.high, line + "\n");
    // Parsing sets neither the family nor the name module, so both are filled in here. 40 and 43
    // differ from every family in the table, so the copy can only have got them from the stream.
    record->SetFamily(40, 43);
    record->SetNameModule(2);

    std::vector<uint8_t> bytes = Bytes(*record);
    // The common part is six words, 24 bytes: id, status, family low and high, type code, and the
    // name id with its module. A class with 11 words of its own therefore takes 68 bytes.
    EXPECT_EQ(bytes.size(), 24 + 4 * family.words) << family.low;
    auto copy = CreateRecordForFamily(family.low, family.high);
    io::MemoryReader reader(bytes.data(), bytes.size());
    EXPECT_EQ(copy->Read(reader.Stream()), 1);
    // Both conditions are needed: reading too little leaves bytes over, and reading too much
    // spoils the stream.
    EXPECT_TRUE(reader.AtEnd() && io::IsStreamGood(reader)) << family.low;
    EXPECT_EQ(Bytes(*copy), bytes) << family.low;
    EXPECT_EQ(Checksum(*copy), Checksum(*record)) << family.low;
    EXPECT_EQ(copy->GetFamilyHigh(), 43);
    // The module goes in the upper 16 bits: 1234 + 2 * 65536 = 132306.
    EXPECT_EQ(copy->GetNameText(), TextRef(1234) | (TextRef(2) << 16));
    // Checksum form = binary form, the name text as two 16-bit values.
    Crc32 expected;
    expected.AddBytes(bytes.data(), int(bytes.size()));
    EXPECT_EQ(Checksum(*record), expected.Value()) << family.low;
  }
}

TEST_F(DatRecordTest, TruncatedBinaryFailsTheStream) {
  auto record = Parse(0x10, 0x14, "Troop,1,0x10,1,1,0,4,1,1,10,1,2,3,4,5\n");
  std::vector<uint8_t> bytes = Bytes(*record);
  // Removing two bytes leaves half of the last word. The failure is checked on the stream, not
  // through the result of Read.
  bytes.resize(bytes.size() - 2);
  auto copy = CreateRecordForFamily(0x10, 0x14);
  io::MemoryReader reader(bytes.data(), bytes.size());
  copy->Read(reader.Stream());
  EXPECT_FALSE(io::IsStreamGood(reader));
}

TEST_F(DatRecordTest, FacilitiesSkipWord27AndCharactersAnswerResearchPairs) {
  auto factory = Parse(0x2C, 0x30, "Mine,1,0x2C,1,1,1,5,1,1,10,6,4,99\n");
  EXPECT_EQ(factory->GetWord(26), 6);
  // The text has no field for word 27: the 6 goes to word 26 and the next field, 4, lands in word
  // 28.
  EXPECT_EQ(factory->GetWord(27), 0);
  EXPECT_EQ(factory->GetWord(28), 4);
  EXPECT_EQ(factory->GetWord(29), 0);  // the 99 is past the record's fields

  std::string line = "Agent,1,0x3C,1,1,1,0,0,0,0";
  // Words 26 to 41 each hold their own number, so a getter's answer names the word it read.
  for (int word = 26; word <= 41; ++word) line += "," + std::to_string(word);
  auto force = Parse(0x3C, 0x40, line + ",0xFFFFFFFF\n");
  auto& roles = dynamic_cast<SdRecordExt16&>(*force);
  struct Case {
    int32_t line, first, second;
  } cases[] = {{0, 30, 31}, {1, 34, 35}, {2, 32, 33}};
  for (const Case& c : cases) {
    int32_t value = -1;
    EXPECT_EQ(roles.GetResearchFirst(c.line, value), 1);
    EXPECT_EQ(value, c.first);
    EXPECT_EQ(roles.GetResearchSecond(c.line, value), 1);
    EXPECT_EQ(value, c.second);
  }
  int32_t value = -1;
  // An unknown line is refused and the output is also cleared, so the earlier -1 does not survive.
  EXPECT_EQ(roles.GetResearchFirst(3, value), 0);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(roles.GetResearchSecond(-1, value), 0);
  EXPECT_EQ(roles.GetWord(42), -1);  // the capability mask, unsigned in the text
}

int ArticleLoader(TextRef ref, int size, char* buffer) {
  // The reference packs the string id in the low half and module 2 in the high half. Any other
  // reference gives "?", which would show up in the formatted name.
  const char* text = ref == (19874u | (2u << 16)) ? "an " : ref == (19873u | (2u << 16)) ? "a " : "?";
  std::snprintf(buffer, size_t(size), "%s", text);
  return 1;
}

TEST_F(DatRecordTest, FormatNameForms) {
  test::TestPlatform platform;
  platform.load_text = &ArticleLoader;
  auto record = CreateRecordForFamily(0x08, 0x10);
  struct Case {
    const char* name;
    int32_t form;
    const char* expected;
  } cases[] = {
      {"Admiral", 1, "Admiral"},  {"Admiral", 2, "Admiral"}, {"Admiral", 4, "Admiral"},
      {"Admiral", 32, "an Admiral"}, {"fleet", 33, "a fleet"}, {"", 32, "an "},
      {"Admiral", 3, ""},         {"Admiral", 0, ""},        {"Admiral", 34, ""},
  };
  // Form 33 adds an article just as 32 does, but 34, 3 and 0 add nothing, so the forms cannot be
  // treated as freely combined bits. The leading "<" proves that the text is appended and not
  // overwritten.
  for (const Case& c : cases) {
    record->SetName(c.name);
    std::string out = "<";
    record->FormatName(out, c.form, 0);
    EXPECT_EQ(out, std::string("<") + c.expected) << c.name << " " << c.form;
  }
}

TEST_F(DatRecordTest, FactoriesNeedTheExactFamily) {
  struct Case {
    int32_t low, high;
    bool made;
  } cases[] = {{0x10, 0x14, true}, {0x10, 0x13, false}, {0x14, 0x18, false}, {0xF0, 0xFF, true}, {0, 0, false}};
  // Both ends must match: 0x10 to 0x13 lies inside a registered family but still makes nothing.
  for (const Case& c : cases) EXPECT_EQ(CreateRecordForFamily(c.low, c.high) != nullptr, c.made) << c.low;
  // The temporary owner lives until the end of the full expression, so the raw pointer is valid
  // during the cast.
  EXPECT_TRUE(dynamic_cast<TroopSD*>(CreateRecordForFamily(0x10, 0x14).get()));
  EXPECT_TRUE(dynamic_cast<ProductionFacilitySD*>(CreateRecordForFamily(0x2C, 0x30).get()));
  EXPECT_TRUE(dynamic_cast<ManufacturingFacilitySD*>(CreateRecordForFamily(0x28, 0x2C).get()));
  EXPECT_TRUE(dynamic_cast<MajorCharacterSD*>(CreateRecordForFamily(0x30, 0x38).get()));
  EXPECT_TRUE(dynamic_cast<MinorCharacterSD*>(CreateRecordForFamily(0x38, 0x3C).get()));
  // A pair present already is ignored.
  EXPECT_EQ(RegisterRecordFactory(0x10, 0x14, nullptr), 0);
  // The refused call passed a null factory, so getting a record here shows that the first
  // registration was kept.
  EXPECT_TRUE(CreateRecordForFamily(0x10, 0x14));
}

}  // namespace
}  // namespace qor
