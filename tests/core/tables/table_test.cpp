// Rules tables and seed lists: binary and text forms, bounds, floor lookups, checksums and loading files.
#include "core/tables/table.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/base/crc32.h"
#include "core/base/file_error.h"
#include "core/base/save_stream.h"
#include "core/base/strstream.h"
#include "core/tables/dat_record.h"
#include "core/tables/table_entry.h"
#include "support/fake_win32.h"
#include "support/temp_dir.h"

namespace qor {
namespace {

// Little-endian file bytes written by hand, so the tests see the layout rather than our writer.
struct FileBytes {
  std::vector<uint8_t> bytes;
  // Only the low four bytes are kept, so -1 and 0xFFFFFFFF can both be written as counts or
  // lengths. Returning the object lets a whole file be chained in reading order.
  FileBytes& Int(int64_t value) {
    for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(uint64_t(value) >> (8 * i)));
    return *this;
  }
  // Neither a length nor a terminator is added; the caller writes the length word first where the
  // layout has one.
  FileBytes& Text(const std::string& text) {
    bytes.insert(bytes.end(), text.begin(), text.end());
    return *this;
  }
  // Header word 1, the count, the entry class name.
  static FileBytes TableHeader(int64_t count, const std::string& name) {
    FileBytes file;
    // The length always matches the name here, so cases that need a wrong length write the header
    // words themselves.
    file.Int(1).Int(count).Int(int64_t(name.size())).Text(name);
    return file;
  }
  FileBytes& IntEntry(int32_t id, int32_t key, int32_t value) { return Int(id).Int(1).Int(key).Int(value); }
};

class TableTest : public ::testing::Test {
 protected:
  // Reading creates entries by class name and records by family, so both registries must be filled
  // before any test loads data. The derived fixture inherits this step; running it again in the
  // same process adds nothing.
  static void SetUpTestSuite() {
    RegisterTableEntryClasses();
    RegisterRecordFactories();
  }
  // Reads the bytes into the table; answers the result, and whether the stream is good in `good`.
  template <class T>
  static int ReadBytes(T& table, const std::vector<uint8_t>& bytes, bool* good = nullptr) {
    io::MemoryReader reader(bytes.data(), bytes.size());
    int result = table.Read(reader.Stream());
    // The stream state is taken here because the reader is gone once the function returns.
    if (good) *good = io::IsStreamGood(reader) != 0;
    return result;
  }
  template <class T>
  static std::vector<uint8_t> WriteBytes(const T& table) {
    io::MemoryWriter writer(1 << 20);
    // EXPECT rather than ASSERT, since a fatal assertion can only be used in a function returning
    // void.
    EXPECT_EQ(table.Write(writer.Stream()), 1);
    auto bytes = writer.GetBytes();
    return {bytes.begin(), bytes.end()};
  }
  template <class T>
  static int ParseString(T& table, const std::string& text) {
    io::istrstream in(text.c_str());
    return table.ParseText(in);
  }
  template <class T>
  static uint32_t Checksum(const T& table) {
    Crc32 crc;
    EXPECT_EQ(table.AddToCrc(crc), 1);
    return crc.Value();
  }
  template <class E>
  static const E& EntryAt(const Table& table, uint32_t id) {
    const IdNode* node = table.GetEntries().Find(id);
    EXPECT_NE(node, nullptr) << id;
    // Casting to a reference throws std::bad_cast when the entry has another class, so a wrongly
    // typed entry cannot pass unnoticed.
    return dynamic_cast<const E&>(*node);
  }
};

TEST_F(TableTest, BinaryTableLoadsTypedEntriesAndWritesTheSameBytes) {
  FileBytes file = FileBytes::TableHeader(2, "IntTableEntry");
  file.IntEntry(1, 10, 100).IntEntry(2, 20, -5);
  Table table;
  bool good = false;
  ASSERT_EQ(ReadBytes(table, file.bytes, &good), 1);
  EXPECT_TRUE(good);
  EXPECT_STREQ(table.GetEntryClassName(), "IntTableEntry");
  ASSERT_EQ(table.GetEntries().Size(), 2u);
  EXPECT_EQ(EntryAt<IntTableEntry>(table, 2).GetKey(), 20);
  EXPECT_EQ(EntryAt<IntTableEntry>(table, 2).GetValue(), -5);
  // Equality with the handwritten bytes also fixes the order and width of every field, which a
  // round trip through our own reader and writer would not.
  EXPECT_EQ(WriteBytes(table), file.bytes);
}

TEST_F(TableTest, ClassNameLengthOutside1To39FailsWithTheFailBit) {
  // 0 and 40 lie just outside the accepted range, while -1 and 0x7FFFFFFF cover a negative and a
  // huge length.
  for (int64_t length : {0, 40, -1, 0x7FFFFFFF}) {
    FileBytes file;
    // The 48 characters are more than a length of 40 needs, so that case fails on the bound and
    // not for want of bytes.
    file.Int(1).Int(0).Int(length).Text(std::string(48, 'x'));
    Table table;
    bool good = true;
    EXPECT_EQ(ReadBytes(table, file.bytes, &good), 0) << length;
    EXPECT_FALSE(good) << length;
  }
  // 39 characters are accepted as a name; an empty table of an unknown class then loads.
  FileBytes longest = FileBytes::TableHeader(0, std::string(39, 'n'));
  Table table;
  EXPECT_EQ(ReadBytes(table, longest.bytes), 1);
  EXPECT_EQ(std::string(table.GetEntryClassName()), std::string(39, 'n'));
}

TEST_F(TableTest, EntriesOfAnUnregisteredClassOrATableKindFail) {
  // The first two name table classes, not entry classes. The entry bytes are well formed, so the
  // name alone causes the failure.
  for (const char* name : {"Table", "SeedList", "NoSuchEntry"}) {
    FileBytes file = FileBytes::TableHeader(1, name);
    file.IntEntry(1, 10, 100);
    Table table;
    bool good = true;
    EXPECT_EQ(ReadBytes(table, file.bytes, &good), 0) << name;
    EXPECT_FALSE(good) << name;
    EXPECT_TRUE(table.GetEntries().Empty());
  }
}

TEST_F(TableTest, ShortFilesKeepTheEntriesReadBeforeTheFailure) {
  FileBytes file = FileBytes::TableHeader(3, "IntTableEntry");
  // The header promises three entries, but the third stops after its id and status, with key and
  // value lacking.
  file.IntEntry(1, 10, 100).IntEntry(2, 20, 200).Int(3).Int(1);
  Table table;
  bool good = true;
  EXPECT_EQ(ReadBytes(table, file.bytes, &good), 0);
  EXPECT_FALSE(good);
  EXPECT_EQ(table.GetEntries().Size(), 2u);

  // A duplicate entry id cannot be inserted.
  FileBytes twice = FileBytes::TableHeader(2, "IntTableEntry");
  twice.IntEntry(4, 10, 100).IntEntry(4, 20, 200);
  EXPECT_EQ(ReadBytes(table, twice.bytes, &good), 0);
  EXPECT_FALSE(good);
  // The table held two entries from the first read. Finding one now shows that a read replaces the
  // old contents and that the first of the two entries with id 4 stays.
  EXPECT_EQ(table.GetEntries().Size(), 1u);
}

TEST_F(TableTest, CountsAboveTheBoundFailBeforeReadingEntries) {
  // The sum is done in 64 bits, so going one past the bound cannot overflow before the word is
  // written. A complete entry follows, so an empty table afterwards shows that the count was
  // refused before any entry was read.
  FileBytes table_file = FileBytes::TableHeader(int64_t(TableBase::kMaxItems) + 1, "IntTableEntry");
  table_file.IntEntry(1, 10, 100);
  Table table;
  bool good = true;
  EXPECT_EQ(ReadBytes(table, table_file.bytes, &good), 0);
  EXPECT_FALSE(good);
  EXPECT_TRUE(table.GetEntries().Empty());

  FileBytes list_file;
  // The words are the header, the count and the two family bounds. The count is out of range
  // whether it is taken as -1 or as 4294967295.
  list_file.Int(1).Int(0xFFFFFFFF).Int(0x08).Int(0x10);
  SeedList list;
  EXPECT_EQ(ReadBytes(list, list_file.bytes, &good), 0);
  EXPECT_FALSE(good);
}

TEST_F(TableTest, TextTableLoadsEveryEntryClass) {
  // The first line gives the title and the entry class; whatever follows up to the **** line is
  // skipped. Ids are not in the text but are given out from 1 as entries load, so the empty line
  // uses none and "7" becomes entry 3.
  Table ints;
  ASSERT_EQ(ParseString(ints, "Chances,IntTableEntry,ignored\nKey,Value\nmore header\n****,x\n"
                              "-5,10\n0x10,020,rest,of,line\n\n7\n30,\"99\"\n"),
            1);
  // The empty line is skipped; the line without a value reads 0.
  ASSERT_EQ(ints.GetEntries().Size(), 4u);
  EXPECT_EQ(EntryAt<IntTableEntry>(ints, 1).GetKey(), -5);
  // Numbers follow C prefixes: 0x10 is hexadecimal and 020 is octal, so both are 16.
  EXPECT_EQ(EntryAt<IntTableEntry>(ints, 2).GetKey(), 16);
  EXPECT_EQ(EntryAt<IntTableEntry>(ints, 2).GetValue(), 16);
  EXPECT_EQ(EntryAt<IntTableEntry>(ints, 3).GetValue(), 0);
  EXPECT_EQ(EntryAt<IntTableEntry>(ints, 4).GetValue(), 99);

  Table seeds;
  ASSERT_EQ(ParseString(seeds, "Facilities,SeedTableEntry\n****\n0,0x2C,1\n60,0x2D,0x1000002\n"), 1);
  // The second column becomes the top byte of the value and the third fills the low 24 bits: 0x2C
  // and 1 give 0x2C000001.
  EXPECT_EQ(EntryAt<SeedTableEntry>(seeds, 1).GetValue(), 0x2C000001);
  // The third column, 0x1000002, has a top byte of its own, 0x01, which must not carry into the
  // type: the result is 0x2D000002, not 0x2E000002.
  EXPECT_EQ(EntryAt<SeedTableEntry>(seeds, 2).GetValue(), 0x2D000002);

  Table general;
  ASSERT_EQ(ParseString(general, "Params,GeneralParamTableEntry\n****\nTravel,1,10,11,12,13,14,15,16,17\n"), 1);
  // The leading label is passed over, then come the key and eight values. Column 0 is the plain
  // value, 10, so column 7 is 17 and column 8, past the end, answers 0.
  const auto& row = EntryAt<GeneralParamTableEntry>(general, 1);
  EXPECT_EQ(row.GetKey(), 1);
  EXPECT_EQ(row.GetValue(), 10);
  EXPECT_EQ(row.GetColumnValue(7), 17);
  EXPECT_EQ(row.GetColumnValue(8), 0);

  Table side;
  std::string line = "Share,5168";
  // Sixteen values in file order, side 1 before side 2 in each column, so column 7 on side 2 is
  // the last, 115.
  for (int v = 0; v < 16; ++v) line += "," + std::to_string(100 + v);
  ASSERT_EQ(ParseString(side, "Side,SideParamTableEntry\n****\n" + line + "\n"), 1);
  const auto& sides = EntryAt<SideParamTableEntry>(side, 1);
  EXPECT_EQ(sides.GetKey(), 5168);
  EXPECT_EQ(sides.GetSideValue(0, 1), 100);
  EXPECT_EQ(sides.GetSideValue(0, 2), 101);
  EXPECT_EQ(sides.GetSideValue(7, 2), 115);
  // Sides are numbered 1 and 2; any other side asked for here answers 0 instead of reading a
  // neighbouring column.
  EXPECT_EQ(sides.GetSideValue(0, 3), 0);

  Table families;
  // After key and value comes one type and number pair, then groups of type, number and copies. So
  // 0x14,1 gives one reference, 0x10,2,2 gives 0x10000002 twice, and 0x1C,3,1 gives 0x1C000003
  // once. The parse still answers 1 although its second line is dropped.
  ASSERT_EQ(ParseString(families, "Forces,SeedFamilyTableEntry\n****\n"
                                  "1,7,0x14,1,0x10,2,2,0x1C,3,1\n"
                                  "2,8,0x14,1,0x10,2,9999\n"),
            1);
  const auto& family = EntryAt<SeedFamilyTableEntry>(families, 1);
  EXPECT_EQ(family.GetValue(), 7);
  std::vector<uint32_t> keys;
  // The repeated key must show up twice, so the keys are gathered in a vector, which keeps order
  // and duplicates, and not in a set.
  for (const auto& [id, node] : family.GetObjects().GetItems())
    keys.push_back(static_cast<const ObjectRefNode&>(*node).GetKey().Value());
  EXPECT_EQ(keys, (std::vector<uint32_t>{0x14000001, 0x10000002, 0x10000002, 0x1C000003}));
  // A group asking for more copies than any family holds fails its line.
  EXPECT_EQ(families.GetEntries().Size(), 1u);
}

TEST_F(TableTest, TextTableOfAnUnregisteredClassReadsNothing) {
  Table table;
  // The class named here is a table kind, so no entry can be made; the second text names no class
  // at all.
  EXPECT_EQ(ParseString(table, "Title,Table\n****\n1,2\n"), 0);
  EXPECT_TRUE(table.GetEntries().Empty());
  EXPECT_EQ(ParseString(table, "Title\n****\n1,2\n"), 0);
}

TEST_F(TableTest, FloorLookup) {
  Table table;
  ASSERT_EQ(ParseString(table, "T,IntTableEntry\n****\n10,1\n20,2\n30,3\n"), 1);
  struct Case {
    int32_t key, found;
  } cases[] = {{25, 20}, {5, 10}, {99, 30}, {10, 10}, {20, 20}, {30, 30}, {-2147483647 - 1, 10}, {2147483647, 30}};
  for (const Case& c : cases) {
    const TableEntry* entry = table.FindFloorEntry(c.key);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->GetKey(), c.found) << c.key;
  }
  Table empty;
  EXPECT_EQ(empty.FindFloorEntry(0), nullptr);
}

TEST_F(TableTest, FloorCursorAnswersAsTheLookupForEveryKeyInTurn) {
  // Keys that ascend in id order, and keys that do not (where the lookup's answer is no floor at all).
  for (const char* text : {"T,IntTableEntry\n****\n10,1\n20,2\n20,3\n30,4\n",
                           "T,IntTableEntry\n****\n10,1\n30,2\n20,3\n5,4\n40,5\n"}) {
    Table table;
    ASSERT_EQ(ParseString(table, text), 1);
    // One cursor serves the whole run of keys, so anything it remembers from one lookup carries
    // into the next. The steps from 2147483647 back to 20 and from 30 back to 0 check that a
    // smaller key is not answered from the later position.
    Table::FloorCursor cursor(&table);
    // Ascending runs, with a step back between them.
    for (int32_t key : {-2147483647 - 1, 4, 5, 10, 10, 15, 20, 25, 30, 35, 40, 99, 2147483647, 20, 21, 30, 0, 40})
      EXPECT_EQ(cursor.Find(key), table.FindFloorEntry(key)) << text << " key " << key;
  }
  Table empty;
  EXPECT_EQ(Table::FloorCursor(&empty).Find(0), nullptr);
  // A cursor without a table answers as one over an empty table does.
  EXPECT_EQ(Table::FloorCursor(nullptr).Find(0), nullptr);
}

TEST_F(TableTest, TextAndBinaryFormsGiveOneStableChecksum) {
  Table table;
  ASSERT_EQ(ParseString(table, "T,IntTableEntry\n****\n10,1\n20,2\n"), 1);
  // Header 1, count 2, name length 13, the name, then id, status, key, value per entry.
  EXPECT_EQ(Checksum(table), 0xBCD19C1Eu);
  Table copy;
  ASSERT_EQ(ReadBytes(copy, WriteBytes(table)), 1);
  EXPECT_EQ(Checksum(copy), Checksum(table));
  Crc32 bytes;
  std::vector<uint8_t> file = WriteBytes(table);
  bytes.AddBytes(file.data(), int(file.size()));
  // The checksum is the CRC of exactly the bytes that Write puts out, so any change to the binary
  // form changes it too.
  EXPECT_EQ(Checksum(table), bytes.Value());

  SeedList list;
  ASSERT_EQ(ParseString(list, "Troops,0x10,0x14\nFamily,41,42\nNames,3\n****\n"
                              "Army,1,0x10,2101,1,0,4,1,1,10,1,2,3,4,5\n"),
            1);
  SeedList list_copy;
  ASSERT_EQ(ReadBytes(list_copy, WriteBytes(list)), 1);
  EXPECT_EQ(Checksum(list_copy), Checksum(list));
  // A literal value catches a change that alters the list and its copy alike, which comparing the
  // two cannot show.
  EXPECT_EQ(Checksum(list), 0xE1EF76B2u);
}

TEST_F(TableTest, SeedListsTakeTheirRecordClassFromTheExactFamily) {
  SeedList list;
  // The header lines give the type range, the family bounds and the name module, which the list
  // passes on to its records. The blank line between the rows is skipped.
  ASSERT_EQ(ParseString(list, "Troops,0x10,0x14\nFamily,41,42\nNames,3\nLabel,Id\n****\n"
                              "Army,1,0x10,2101,1,0,4,1,1,10,1,2,3,4,5\n"
                              "\n"
                              "Legion,2,0x10,2102,0,1,4,1,1,10,1,2,3,5,4\n"),
            1);
  ASSERT_EQ(list.GetRecords().Size(), 2u);
  const auto* legion = dynamic_cast<const TroopSD*>(list.FindRecord(2));
  // The list names no record class in its text; TroopSD follows from the bounds 0x10 and 0x14
  // alone.
  ASSERT_NE(legion, nullptr);
  EXPECT_EQ(legion->GetFamilyLow(), 41);
  EXPECT_EQ(legion->GetFamilyHigh(), 42);
  EXPECT_EQ(legion->GetNameModule(), 3);
  // The rows end in 4,5 and 5,4, so the 5 here comes from Legion's next-to-last column and shows
  // that its own row was read.
  EXPECT_EQ(legion->GetWord(29), 5);
  // The upper bound is exclusive: a list over 0x10 to 0x14 covers 0x13 but not 0x14.
  EXPECT_TRUE(list.ContainsTypeCode(0x13));
  EXPECT_FALSE(list.ContainsTypeCode(0x14));

  std::vector<uint8_t> bytes = WriteBytes(list);
  SeedList copy;
  bool good = false;
  EXPECT_EQ(ReadBytes(copy, bytes, &good), 1);
  EXPECT_TRUE(good);
  EXPECT_EQ(WriteBytes(copy), bytes);

  // The family bytes sit after the header word and the count; (0x10, 0x13) has no record class.
  bytes[12] = 0x13;
  EXPECT_EQ(ReadBytes(copy, bytes, &good), 0);
  EXPECT_FALSE(good);
  // The copy held two records from the earlier read, so the failed read has cleared them.
  EXPECT_TRUE(copy.GetRecords().Empty());
  SeedList unknown;
  EXPECT_EQ(ParseString(unknown, "Troops,0x10,0x13\nFamily,41,42\nNames,3\n****\nArmy,1,0x10,2101\n"), 0);
}

TEST_F(TableTest, TableFilesKeepTheHeaderWordOfANewTable) {
  TableFile file;
  EXPECT_EQ(file.GetHeaderWord(), 1);
  EXPECT_EQ(file.GetTable().GetHeaderWord(), 1);
  SeedListFile list_file;
  EXPECT_EQ(list_file.GetHeaderWord(), 1);
}

class TableLoadFileTest : public TableTest {
 protected:
  void SetUp() override {
    // The name texts below are filed under the null module, so file names have to be looked up
    // there as well.
    SetFileResourceModule(nullptr);
    resources().AddText(nullptr, 1602, "DATA\\");
    resources().AddText(nullptr, 1813, "RULES13.DAT");
    // The folder and file are created in mixed and lower case while the resources spell them in
    // capitals, so on a case-sensitive file system the load works only if names are matched
    // without regard to case.
    std::filesystem::create_directories(dir_.path() / "Data");
    FileBytes file = FileBytes::TableHeader(2, "IntTableEntry");
    file.IntEntry(1, -10, 30).IntEntry(2, 10, 70);
    bytes_ = file.bytes;
    dir_.Write("Data/rules13.dat", bytes_);
  }
  void TearDown() override {
    // Dropping the fake here makes it go before the temporary folder; left to member order, it
    // would be destroyed after dir_.
    win32_.reset();
    SetFileResourceModule(nullptr);
  }
  test::FakeResources& resources() { return win32_->resources(); }
  std::string Root() const { return dir_.path().string(); }

  // Being initialised with the fixture, the fake already exists when SetUp files resources in it.
  std::unique_ptr<test::FakeWin32> win32_ = std::make_unique<test::FakeWin32>();
  test::TempDir dir_;
  std::vector<uint8_t> bytes_;
};

TEST_F(TableLoadFileTest, FindsTheFileInTheDataFolderByItsDosName) {
  Table table;
  // The marker text shows that a successful load leaves the caller's failure string alone.
  std::string failure = "untouched";
  EXPECT_EQ(table.LoadFile(1602, 1813, Root().c_str(), &failure), 1);
  EXPECT_EQ(failure, "untouched");
  EXPECT_EQ(GetFileErrorCode(), kFileErrorNone);
  EXPECT_EQ(table.GetEntries().Size(), 2u);
}

TEST_F(TableLoadFileTest, TheBareNameIsTriedFirst) {
  auto previous = std::filesystem::current_path();
  std::filesystem::current_path(dir_.path());
  Table table;
  // The given folder does not exist, so only DATA\RULES13.DAT relative to the current directory
  // can succeed. The result is kept in a variable and checked after the directory is restored,
  // because the current directory belongs to the whole process.
  int loaded = table.LoadFile(1602, 1813, "/no/such/folder");
  std::filesystem::current_path(previous);
  EXPECT_EQ(loaded, 1);
  EXPECT_EQ(table.GetEntries().Size(), 2u);
}

TEST_F(TableLoadFileTest, MissingFileFailsNamingItAndLeavesTheTableEmpty) {
  // Only the file goes; its folder stays, so the failure concerns the last part of the path.
  std::filesystem::remove(dir_.path() / "Data" / "rules13.dat");
  struct Case {
    const char* folder;
    std::string expected;
  } cases[] = {
      {nullptr, "cannot open data file \"DATA\\RULES13.DAT\""},
      {"/no/such/folder", "cannot open data file \"DATA\\RULES13.DAT\" (nor \"/no/such/folder\\DATA\\RULES13.DAT\")"},
  };
  // Without a folder only the bare name is tried and named; with one, the message lists both paths
  // in the order tried.
  for (const Case& c : cases) {
    Table table;
    std::string failure;
    EXPECT_EQ(table.LoadFile(1602, 1813, c.folder, &failure), 0);
    EXPECT_EQ(failure, c.expected);
    EXPECT_EQ(GetFileErrorCode(), kFileErrorOpenFailed);
    EXPECT_TRUE(table.GetEntries().Empty());
  }
}

TEST_F(TableLoadFileTest, ANameWithoutItsFilePartFailsToOpen) {
  // Only the folder prefix is left: it names the folder itself, which is no file.
  resources().RemoveResource(nullptr, 1813, os::RT_RCDATA);
  Table table;
  std::string failure;
  EXPECT_EQ(table.LoadFile(1602, 1813, Root().c_str(), &failure), 0);
  EXPECT_EQ(GetFileErrorCode(), kFileErrorOpenFailed);
  EXPECT_EQ(failure, "cannot open data file \"" + Root() + "\\DATA\\\": it is a folder, not a file");
}

TEST_F(TableLoadFileTest, AnEmptyFileOrAFolderInItsPlaceIsNamedWithWhatIsWrong) {
  const std::string path = Root() + "\\DATA\\RULES13.DAT";
  // An empty file gets a message of its own, distinct from the one for a file cut short.
  dir_.Write("Data/rules13.dat", std::string());
  {
    Table table;
    std::string failure;
    EXPECT_EQ(table.LoadFile(1602, 1813, Root().c_str(), &failure), 0);
    EXPECT_EQ(failure, "data file \"" + path + "\" is empty");
  }
  std::filesystem::remove(dir_.path() / "Data" / "rules13.dat");
  // A folder now bears the file's name, so the path exists but cannot be read as a file.
  std::filesystem::create_directories(dir_.path() / "Data" / "rules13.dat");
  {
    Table table;
    std::string failure;
    EXPECT_EQ(table.LoadFile(1602, 1813, Root().c_str(), &failure), 0);
    EXPECT_EQ(failure, "cannot open data file \"" + path + "\": it is a folder, not a file");
  }
}

TEST_F(TableLoadFileTest, ShortFileFailsNamingItAndKeepsWhatWasRead) {
  // Losing three bytes leaves the second entry's value with one byte of four, so that entry fails
  // while the first is complete.
  std::vector<uint8_t> cut(bytes_.begin(), bytes_.end() - 3);
  dir_.Write("Data/rules13.dat", cut);
  Table table;
  std::string failure;
  EXPECT_EQ(table.LoadFile(1602, 1813, Root().c_str(), &failure), 0);
  EXPECT_EQ(failure, "data file \"" + Root() + "\\DATA\\RULES13.DAT\" is truncated or malformed");
  // The file did open, so the error code stays at none; only the result and the message report the
  // bad contents.
  EXPECT_EQ(GetFileErrorCode(), kFileErrorNone);
  EXPECT_EQ(table.GetEntries().Size(), 1u);
}

}  // namespace
}  // namespace qor
