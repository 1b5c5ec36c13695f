// Static data records: the per-type rule values of units, facilities, systems, sectors, missions and characters.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "core/base/base_node.h"
#include "core/base/factory_table.h"
#include "core/base/object_key.h"
#include "core/base/text_ref.h"

namespace qor {

class Crc32;
class TextLineReader;

// How one run of record words is written in the text form. The binary and checksum forms store every
// run as int32 words (a map position's two int16 halves, x low, have exactly that byte form).
enum class RecordFieldText : uint8_t {
  kSigned,    // one signed 32-bit field per word
  kUnsigned,  // one unsigned 32-bit field per word
  kPosition,  // one word from two saturating signed 16-bit fields, x then y
  kComputed,  // not in the text form: derived after the parse (the grid sums)
};

// Words first..last (labels w20 ... w63), inclusive, in stream order.
struct RecordFieldRun {
  uint8_t first;
  uint8_t last;
  RecordFieldText text;
};

// One record describes one type of game object. Every field after the common part is a word with a label
// w20 ... w63; a class stores the labels its layout lists, in that order, and the others read as 0.
// Records are never changed once loaded.
class DatRecord : public IdNode, public ObjectBase {
 public:
  static constexpr int kFirstWord = 20;
  static constexpr int kLastWord = 63;

  ~DatRecord() override = default;
  DatRecord(const DatRecord&) = delete;
  DatRecord& operator=(const DatRecord&) = delete;

  // Binary form: id, status, family low and high, type code, name string id and module index (uint16 each),
  // then the layout's words. Both answer 1; a failure shows in the stream's state.
  virtual int Write(io::ostream& out) const;
  virtual int Read(io::istream& in);
  // One text line: an ignored label, id, type code, name string id, the class's fields; the rest of the line
  // is skipped and the status becomes 1. Answers 0 (nothing usable) when the id field is empty or the input
  // ended before it was read.
  virtual int ParseText(TextLineReader& line);
  // The binary fields in the same order (the name text as two 16-bit values); answers 1.
  virtual int AddToCrc(Crc32& crc) const;
  // The class's own text fields, after the common ones.
  virtual int ParseFields(TextLineReader& line);

  // Forms 1, 2 and 4 append the name; 32 and 33 the article, then the name; any other form nothing.
  void FormatName(std::string& out, int32_t form, uint8_t escape) const override;

  int32_t GetStatus() const { return status_; }
  int32_t GetFamilyLow() const { return family_low_; }
  int32_t GetFamilyHigh() const { return family_high_; }
  void SetFamily(int32_t low, int32_t high) {
    family_low_ = low;
    family_high_ = high;
  }
  int32_t GetTypeCode() const { return type_code_; }
  uint16_t GetNameStringId() const { return name_string_id_; }
  uint16_t GetNameModule() const { return name_module_; }
  void SetNameModule(uint16_t module) { name_module_ = module; }
  TextRef GetNameText() const { return TextRef(name_string_id_) | (TextRef(name_module_) << 16); }
  // The display name, resolved from the name text by the type database after loading.
  std::string GetName() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  // type code << 24 | (id & 0xFFFFFF).
  TypeKey GetTypeKey() const { return TypeKey::Make(uint32_t(type_code_), uint32_t(GetId())); }
  void GetTypeKey(TypeKey& out) const { out = GetTypeKey(); }

  // The word of that label; 0 for a label this class does not store or outside w20 ... w63.
  int32_t GetWord(int label) const;
  // The runs of words this class stores, in stream order.
  std::span<const RecordFieldRun> GetLayout() const { return layout_; }

 protected:
  explicit DatRecord(std::span<const RecordFieldRun> layout) : layout_(layout) {}
  void SetWord(int label, int32_t value);

 private:
  int32_t status_ = 0;
  int32_t family_low_ = 0;
  int32_t family_high_ = 0;
  int32_t type_code_ = 0;
  uint16_t name_string_id_ = 0;
  uint16_t name_module_ = 0;
  std::string name_ = "<not set>";
  std::array<int32_t, kLastWord - kFirstWord + 1> words_{};
  std::span<const RecordFieldRun> layout_;
};

// A family of seed-list type codes [low, high): the key under which a record class is created.
struct RecordFamily {
  int32_t low = 0;
  int32_t high = 0;

  friend constexpr bool operator==(const RecordFamily&, const RecordFamily&) = default;
};

// The classes below differ only in the words they store; the layouts are in dat_record.cpp. Each names
// the families it is created for (kFamilies).

class BasicSD final : public DatRecord {
 public:
  static constexpr std::array<RecordFamily, 4> kFamilies{{{0x08, 0x10}, {0x98, 0xA0}, {0xA0, 0xB0}, {0xF0, 0xFF}}};

  BasicSD();
};

// w20 sector record id, w21 picture id, w22, w23 map position, w24.
class SystemSD final : public DatRecord {
 public:
  static constexpr std::array<RecordFamily, 1> kFamilies{{{0x90, 0x98}}};

  SystemSD();
  int32_t GetSectorId() const { return GetWord(20); }
  int16_t GetMapX() const { return int16_t(GetWord(23) & 0xFFFF); }
  int16_t GetMapY() const { return int16_t(uint32_t(GetWord(23)) >> 16); }
};

// w20 sector group, w21 minimum galaxy size, w22 map position.
class SectorSD final : public DatRecord {
 public:
  static constexpr std::array<RecordFamily, 1> kFamilies{{{0x80, 0x90}}};

  SectorSD();
  int16_t GetMapX() const { return int16_t(GetWord(22) & 0xFFFF); }
  int16_t GetMapY() const { return int16_t(uint32_t(GetWord(22)) >> 16); }
};

// w20 ... w41.
class MissionSD final : public DatRecord {
 public:
  static constexpr std::array<RecordFamily, 1> kFamilies{{{0x40, 0x80}}};

  MissionSD();
};

// w20 side-1 flag, w21 side-2 flag, w22 point cost, w23 maintenance cost, w24 research level, w25 research points.
class SdRecord : public DatRecord {
 public:
  int32_t GetPointCost() const { return GetWord(22); }
  int32_t GetMaintenanceCost() const { return GetWord(23); }
  int32_t GetResearchLevel() const { return GetWord(24); }
  int32_t GetResearchPoints() const { return GetWord(25); }

 protected:
  using DatRecord::DatRecord;
};

// Facilities: w26 energy use.
class SdRecordExt1 : public SdRecord {
 protected:
  using SdRecord::SdRecord;
};

class AllFacilitySD final : public SdRecordExt1 {
 public:
  static constexpr std::array<RecordFamily, 1> kFamilies{{{0x20, 0x22}}};

  AllFacilitySD();
};

// w28 strength, w29 shielding against bombardment.
class DefenseFacilitySD final : public SdRecordExt1 {
 public:
  static constexpr std::array<RecordFamily, 1> kFamilies{{{0x22, 0x28}}};

  DefenseFacilitySD();
};

// Production and manufacturing facilities share one layout: w28 processing days.
class ProductionFacilitySD final : public SdRecordExt1 {
 public:
  static constexpr std::array<RecordFamily, 1> kFamilies{{{0x2C, 0x30}}};

  ProductionFacilitySD();
};

class ManufacturingFacilitySD final : public SdRecordExt1 {
 public:
  static constexpr std::array<RecordFamily, 1> kFamilies{{{0x28, 0x2C}}};

  ManufacturingFacilitySD();
};

// Units: w26, w27 first detector rating.
class SdRecordExt2 : public SdRecord {
 protected:
  using SdRecord::SdRecord;
};

// w28 bombardment resistance, w29 attack, w30 defence.
class TroopSD final : public SdRecordExt2 {
 public:
  static constexpr std::array<RecordFamily, 1> kFamilies{{{0x10, 0x14}}};

  TroopSD();
};

// Ships and squadrons: w28-w32, a 4 x 3 grid w33-w44, w45-w47, the column sums w48-w50 and the total w51.
class SdRecordGrid : public SdRecordExt2 {
 public:
  static constexpr int kGridWord = 33;
  static constexpr int kAuxWord = 45;
  static constexpr int kColumnSumWord = 48;
  static constexpr int kGridTotalWord = 51;

  // The grid's sums are derived from its cells once the line is read.
  int ParseFields(TextLineReader& line) override;

  // Row 0..3, column 0..2 (taken as unsigned); 0 outside.
  int32_t GetGridValue(int32_t row, int32_t column) const;
  // Index 0..2 (taken as unsigned); 0 outside.
  int32_t GetAuxValue(int32_t index) const;
  int32_t GetColumnSum(int32_t index) const;

 protected:
  using SdRecordExt2::SdRecordExt2;
};

// w52 per-craft rating, w53, w54 squad size, w55 bombardment base.
class FighterSD final : public SdRecordGrid {
 public:
  static constexpr std::array<RecordFamily, 1> kFamilies{{{0x1C, 0x20}}};

  FighterSD();
};

// w52-w63.
class CapitalShipSD final : public SdRecordGrid {
 public:
  static constexpr std::array<RecordFamily, 1> kFamilies{{{0x14, 0x1C}}};

  CapitalShipSD();
};

// Roles: w26-w41, eight (base, random spread) pairs.
class SdRecordExt16 : public SdRecord {
 public:
  // Research lines 0, 1, 2 use the pairs w30/w31, w34/w35, w32/w33. Answers 0 with output 0 for
  // another line.
  int GetResearchFirst(int32_t line, int32_t& out) const;
  int GetResearchSecond(int32_t line, int32_t& out) const;

 protected:
  using SdRecord::SdRecord;
};

// w42 mission-capability mask.
class SpecialForceSD final : public SdRecordExt16 {
 public:
  static constexpr std::array<RecordFamily, 1> kFamilies{{{0x3C, 0x40}}};

  SpecialForceSD();
};

// Characters: w42-w50, nine character values.
class SdRecordExt25 : public SdRecordExt16 {
 protected:
  using SdRecordExt16::SdRecordExt16;
};

class MinorCharacterSD final : public SdRecordExt25 {
 public:
  static constexpr std::array<RecordFamily, 1> kFamilies{{{0x38, 0x3C}}};

  MinorCharacterSD();
};

class MajorCharacterSD final : public SdRecordExt25 {
 public:
  static constexpr std::array<RecordFamily, 1> kFamilies{{{0x30, 0x38}}};

  MajorCharacterSD();
};

// Record factories by the exact type-code family [low, high) of a seed list.
using RecordFactory = std::unique_ptr<DatRecord> (*)();

struct RecordFamilyKeys {
  using Key = RecordFamily;
  template <class T>
  static constexpr auto KeysOf() {
    return T::kFamilies;
  }
};

using RecordFactoryTable = FactoryTable<RecordFactory, 60, RecordFamilyKeys>;

// The process-wide table; it is never emptied.
RecordFactoryTable& RecordFactories();

// Adds a factory for the pair; at most 60; a pair already present, a null factory or a full registry is
// ignored. Answers 1 when it was added.
int RegisterRecordFactory(int32_t low, int32_t high, RecordFactory factory);
// A new record of the class registered for exactly (low, high); null when none.
std::unique_ptr<DatRecord> CreateRecordForFamily(int32_t low, int32_t high);
// Registers the fourteen record classes by their families; a second run files nothing more.
void RegisterRecordFactories();

}  // namespace qor
