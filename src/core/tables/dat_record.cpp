// Static data records: layouts, the three stream forms, names and the record factories.
#include "core/tables/dat_record.h"

#include <new>

#include "core/base/classic_stream.h"
#include "core/base/crc32.h"
#include "core/base/save_stream.h"
#include "core/base/string_utils.h"
#include "core/tables/data_table_file.h"

namespace qor {

namespace {

using Text = RecordFieldText;

// Every SdRecord kind starts with w20 side-1 flag ... w25 research points.
constexpr RecordFieldRun kSystemLayout[] = {
    {20, 20, Text::kUnsigned}, {21, 22, Text::kSigned}, {23, 23, Text::kPosition}, {24, 24, Text::kSigned}};
// The position run covers one word but takes two text fields, so a sector line carries four fields
// for these three words: w20, w21, x and y.
constexpr RecordFieldRun kSectorLayout[] = {{20, 21, Text::kSigned}, {22, 22, Text::kPosition}};
constexpr RecordFieldRun kMissionLayout[] = {
    {20, 21, Text::kSigned}, {22, 23, Text::kUnsigned}, {24, 41, Text::kSigned}};
constexpr RecordFieldRun kAllFacilityLayout[] = {{20, 26, Text::kSigned}};
// w27 is not part of the facilities' data.
constexpr RecordFieldRun kDefenseFacilityLayout[] = {{20, 26, Text::kSigned}, {28, 29, Text::kSigned}};
// Leaves out w27 in the same way, so the text field after w26 goes into w28.
constexpr RecordFieldRun kProcessingFacilityLayout[] = {{20, 26, Text::kSigned}, {28, 28, Text::kSigned}};
constexpr RecordFieldRun kTroopLayout[] = {{20, 30, Text::kSigned}};
// The computed run takes no text field: in a text line the field after w47 fills w52. The binary
// and checksum forms do include w48 to w51, so the run has to stay in the layout.
constexpr RecordFieldRun kFighterLayout[] = {
    {20, 47, Text::kSigned}, {48, 51, Text::kComputed}, {52, 55, Text::kSigned}};
constexpr RecordFieldRun kCapitalShipLayout[] = {
    {20, 47, Text::kSigned}, {48, 51, Text::kComputed}, {52, 63, Text::kSigned}};
constexpr RecordFieldRun kSpecialForceLayout[] = {{20, 41, Text::kSigned}, {42, 42, Text::kUnsigned}};
constexpr RecordFieldRun kCharacterLayout[] = {{20, 50, Text::kSigned}};

// Articles put before a name, by whether it starts with a vowel.
constexpr TextRef kVowelArticle = 19874 | (TextRef(2) << 16);
// Packs a string id in the low 16 bits and a module index in the high 16, the same packing
// GetNameText uses.
constexpr TextRef kConsonantArticle = 19873 | (TextRef(2) << 16);

// Bounds for the label-based accessors; the stream loops below index the array directly and rely
// on layouts staying within these labels.
bool IsStoredWord(int label) { return label >= DatRecord::kFirstWord && label <= DatRecord::kLastWord; }

}  // namespace

int32_t DatRecord::GetWord(int label) const {
  // Labels in range but absent from the layout also give 0, because the array starts zeroed and
  // the stream forms write only the layout's words.
  if (!IsStoredWord(label)) return 0;
  return words_[size_t(label - kFirstWord)];
}

void DatRecord::SetWord(int label, int32_t value) {
  if (IsStoredWord(label)) words_[size_t(label - kFirstWord)] = value;
}

int DatRecord::Write(io::ostream& out) const {
  // The order and widths from here on must match Read field by field, since no tags or lengths are
  // written that could resynchronise a reader.
  int32_t id = GetId();
  WriteInt32(out, id);
  WriteInt32(out, status_);
  WriteInt32(out, family_low_);
  WriteInt32(out, family_high_);
  WriteInt32(out, type_code_);
  WriteUInt16(out, name_string_id_);
  WriteUInt16(out, name_module_);
  // Only the layout's words go out, without a count, so changing a class's layout changes its
  // binary form and its checksum.
  for (const RecordFieldRun& run : layout_)
    for (int label = run.first; label <= run.last; ++label) WriteInt32(out, words_[size_t(label - kFirstWord)]);
  return 1;
}

int DatRecord::Read(io::istream& in) {
  int32_t id = 0;
  ReadInt32(in, id);
  SetId(id);
  ReadInt32(in, status_);
  // The stored family replaces whatever SetFamily put there before the read.
  ReadInt32(in, family_low_);
  ReadInt32(in, family_high_);
  ReadInt32(in, type_code_);
  ReadUInt16(in, name_string_id_);
  ReadUInt16(in, name_module_);
  for (const RecordFieldRun& run : layout_)
    for (int label = run.first; label <= run.last; ++label) ReadInt32(in, words_[size_t(label - kFirstWord)]);
  return 1;
}

int DatRecord::AddToCrc(Crc32& crc) const {
  // Covers the stored values only; the resolved display name is left out, so the result does not
  // depend on the loaded text.
  crc.AddUInt32(uint32_t(GetId()));
  crc.AddUInt32(uint32_t(status_));
  crc.AddUInt32(uint32_t(family_low_));
  crc.AddUInt32(uint32_t(family_high_));
  crc.AddUInt32(uint32_t(type_code_));
  crc.AddUInt16(name_string_id_);
  crc.AddUInt16(name_module_);
  // A map position's two 16-bit halves feed the same bytes as their word.
  for (const RecordFieldRun& run : layout_)
    for (int label = run.first; label <= run.last; ++label) crc.AddUInt32(uint32_t(words_[size_t(label - kFirstWord)]));
  return 1;
}

int DatRecord::ParseText(TextLineReader& line) {
  line.NextField();  // label
  // This reference points at the reader's single field buffer, so it is valid only until the next
  // field is read.
  const std::string& id_field = line.NextField();
  // An empty line, or the end of the file, holds no record.
  if (id_field.empty() || line.InputFailed()) {
    // Also clears the reader's end-of-line flag; without that, the next record would see nothing
    // but empty fields.
    line.SkipToLineEnd();
    return 0;
  }
  // The id has to be converted before the next read overwrites the buffer behind id_field.
  SetId(int32_t(ParseTextUInt32(id_field)));
  type_code_ = int32_t(line.NextUInt32());
  name_string_id_ = line.NextUInt16();
  // Virtual call: ship and squadron records run the grid version, which adds the sums after the
  // plain fields.
  int result = ParseFields(line);
  line.SkipToLineEnd();
  // Family and name module have no text field and keep their earlier values; only the status is
  // set here.
  status_ = 1;
  return result;
}

// Walks the layout and takes fields strictly in order. A line that ends early gives empty fields,
// which convert to 0, so the remaining words become 0 instead of keeping old values.
int DatRecord::ParseFields(TextLineReader& line) {
  for (const RecordFieldRun& run : layout_) {
    for (int label = run.first; label <= run.last; ++label) {
      int32_t& word = words_[size_t(label - kFirstWord)];
      switch (run.text) {
        case Text::kSigned:
          word = line.NextInt32();
          break;
        case Text::kUnsigned:
          word = int32_t(line.NextUInt32());
          break;
        case Text::kPosition: {
          // Separate statements fix the reading order, x before y. Going through uint16_t stops a
          // negative x from spreading into the upper half: x = -1, y = 2 gives 0x0002FFFF, which
          // GetMapX and GetMapY split back into -1 and 2.
          uint16_t x = uint16_t(line.NextInt16());
          uint16_t y = uint16_t(line.NextInt16());
          word = int32_t(uint32_t(x) | (uint32_t(y) << 16));
          break;
        }
        case Text::kComputed:
          break;
      }
    }
  }
  return 1;
}

void DatRecord::FormatName(std::string& out, int32_t form, uint8_t /*escape*/) const {
  switch (form) {
    case 1:
    case 2:
    case 4:
      out += name_;
      break;
    case 32:
    case 33:
      // Article and name are joined with nothing between them, so any space has to come from the
      // article text.
      out += LoadTextRef(StartsWithNonVowel(name_) ? kConsonantArticle : kVowelArticle);
      out += name_;
      break;
    default:
      break;
  }
}

// With an empty layout, just the common fields are stored or parsed, and GetWord gives 0 for every
// label.
BasicSD::BasicSD() : DatRecord({}) {}
SystemSD::SystemSD() : DatRecord(kSystemLayout) {}
SectorSD::SectorSD() : DatRecord(kSectorLayout) {}
MissionSD::MissionSD() : DatRecord(kMissionLayout) {}
AllFacilitySD::AllFacilitySD() : SdRecordExt1(kAllFacilityLayout) {}
DefenseFacilitySD::DefenseFacilitySD() : SdRecordExt1(kDefenseFacilityLayout) {}
ProductionFacilitySD::ProductionFacilitySD() : SdRecordExt1(kProcessingFacilityLayout) {}
ManufacturingFacilitySD::ManufacturingFacilitySD() : SdRecordExt1(kProcessingFacilityLayout) {}
TroopSD::TroopSD() : SdRecordExt2(kTroopLayout) {}
FighterSD::FighterSD() : SdRecordGrid(kFighterLayout) {}
CapitalShipSD::CapitalShipSD() : SdRecordGrid(kCapitalShipLayout) {}
SpecialForceSD::SpecialForceSD() : SdRecordExt16(kSpecialForceLayout) {}
MinorCharacterSD::MinorCharacterSD() : SdRecordExt25(kCharacterLayout) {}
MajorCharacterSD::MajorCharacterSD() : SdRecordExt25(kCharacterLayout) {}

int SdRecordGrid::ParseFields(TextLineReader& line) {
  // The cells must be parsed first, since the sums below are computed from them.
  int result = DatRecord::ParseFields(line);
  int32_t total = 0;
  for (int column = 0; column < 3; ++column) {
    int32_t sum = 0;
    // Wrapping sums: the text is outside data and must not overflow a signed word.
    for (int row = 0; row < 4; ++row) sum = int32_t(uint32_t(sum) + uint32_t(GetGridValue(row, column)));
    // Column 0 adds w33, w36, w39 and w42 and goes to w48; columns 1 and 2 go to w49 and w50.
    SetWord(kColumnSumWord + column, sum);
    total = int32_t(uint32_t(total) + uint32_t(sum));
  }
  SetWord(kGridTotalWord, total);
  return result;
}

int32_t SdRecordGrid::GetGridValue(int32_t row, int32_t column) const {
  // The unsigned casts turn negative indexes into large values, so one comparison rejects both
  // ends.
  if (uint32_t(row) > 3 || uint32_t(column) > 2) return 0;
  // Cells are stored row by row, three to a row: row 2, column 1 is 33 + 6 + 1 = w40.
  return GetWord(kGridWord + 3 * row + column);
}

int32_t SdRecordGrid::GetAuxValue(int32_t index) const {
  return uint32_t(index) > 2 ? 0 : GetWord(kAuxWord + index);
}

int32_t SdRecordGrid::GetColumnSum(int32_t index) const {
  return uint32_t(index) > 2 ? 0 : GetWord(kColumnSumWord + index);
}

namespace {
// The word of the first value of each research line's pair: lines 0, 1, 2.
constexpr int kResearchPairWord[] = {30, 34, 32};
}  // namespace

int SdRecordExt16::GetResearchFirst(int32_t line, int32_t& out) const {
  out = 0;
  if (uint32_t(line) > 2) return 0;
  out = GetWord(kResearchPairWord[line]);
  return 1;
}

int SdRecordExt16::GetResearchSecond(int32_t line, int32_t& out) const {
  out = 0;
  if (uint32_t(line) > 2) return 0;
  out = GetWord(kResearchPairWord[line] + 1);
  return 1;
}

RecordFactoryTable& RecordFactories() {
  // Built on the first call, so code that registers during static initialisation still finds a
  // constructed table.
  static RecordFactoryTable table;
  return table;
}

int RegisterRecordFactory(int32_t low, int32_t high, RecordFactory factory) {
  return RecordFactories().Register(RecordFamily{low, high}, factory) ? 1 : 0;
}

std::unique_ptr<DatRecord> CreateRecordForFamily(int32_t low, int32_t high) {
  // The pair must match a registered family exactly: (0x14, 0x1C) gives a CapitalShipSD, while a
  // narrower range inside it gives null.
  return RecordFactories().Create(RecordFamily{low, high});
}

void RegisterRecordFactories() {
  // Each class registers under every family it names.
  RecordFactories().RegisterEach<BasicSD, TroopSD, CapitalShipSD, FighterSD, AllFacilitySD, DefenseFacilitySD,
                                 ManufacturingFacilitySD, ProductionFacilitySD, MajorCharacterSD, MinorCharacterSD,
                                 SpecialForceSD, MissionSD, SectorSD, SystemSD>();
}

}  // namespace qor
