// Entries of the rules tables (keyed values, seed choices, rule parameters) and the tick table's seed keys.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "core/base/base_node.h"
#include "core/base/factory_table.h"
#include "core/base/id_map.h"

namespace qor {

class Crc32;
class TextLineReader;

// Common part of every entry: id (file order), status word (1 when new), and the key that lookups compare.
class TableEntry : public IdNode {
 public:
  ~TableEntry() override = default;
  TableEntry(const TableEntry&) = delete;
  TableEntry& operator=(const TableEntry&) = delete;

  // Binary form: id, status, key (int32 each), then the class's values. Both answer 1; failures show in
  // the stream's state.
  virtual int Write(io::ostream& out) const;
  virtual int Read(io::istream& in);
  // One text line: the key (after a label field for the parameter entries), the values, the rest of the
  // line skipped. Answers 0 when the key field is empty or the input ended while it was read.
  virtual int ParseText(TextLineReader& line);
  virtual int AddToCrc(Crc32& crc) const;
  // The value a lookup answers.
  virtual int32_t GetValue() const = 0;

  int32_t GetStatus() const { return status_; }
  int32_t GetKey() const { return key_; }
  void SetKey(int32_t key) { key_ = key; }

 protected:
  TableEntry() = default;
  // Reads the key field (after a label field when `labelled`); false when the line holds no entry.
  bool ParseKey(TextLineReader& line, bool labelled);
  // The binary key words and then the class's own `words`, stored as one ReadInt32 each would store them,
  // from one read: a table file is mostly such rows, and each read bears the stream's checks once.
  template <class... Words>
  void ReadKeyWith(io::istream& in, Words*... words);

 private:
  int32_t status_ = 1;
  int32_t key_ = 0;
};

// One signed value.
class IntTableEntry : public TableEntry {
 public:
  static constexpr const char* kClassName = "IntTableEntry";

  IntTableEntry() = default;
  int Write(io::ostream& out) const override;
  int Read(io::istream& in) override;
  int ParseText(TextLineReader& line) override;
  int AddToCrc(Crc32& crc) const override;
  int32_t GetValue() const override { return value_; }
  void SetValue(int32_t value) { value_ = value; }

 private:
  int32_t value_ = 0;
};

// A type key (type code << 24 | record id); the text form gives the code and the id apart.
class SeedTableEntry final : public IntTableEntry {
 public:
  static constexpr const char* kClassName = "SeedTableEntry";

  SeedTableEntry() = default;
  int ParseText(TextLineReader& line) override;
};

// A value and the object keys of a seed family.
class SeedFamilyTableEntry final : public TableEntry {
 public:
  static constexpr const char* kClassName = "SeedFamilyTableEntry";

  SeedFamilyTableEntry() = default;
  int Write(io::ostream& out) const override;
  int Read(io::istream& in) override;
  // The value, one (type code, instance) key, then up to four (type code, instance, count) groups each
  // appending count copies of its key; answers whether the last append succeeded.
  int ParseText(TextLineReader& line) override;
  int AddToCrc(Crc32& crc) const override;
  int32_t GetValue() const override { return value_; }
  void SetValue(int32_t value) { value_ = value; }
  const ObjectRefList& GetObjects() const { return objects_; }
  ObjectRefList& GetObjects() { return objects_; }

  // A text group asks for at most this many copies of a key; no family of the game has more, and the
  // count is outside data.
  static constexpr uint32_t kMaxGroupCount = 256;

 private:
  int32_t value_ = 0;
  ObjectRefList objects_;
};

// A row of N values in parameter columns; GetValue answers the first. The text line starts with a label.
template <int N>
class ParamTableEntry : public TableEntry {
 public:
  static constexpr int kValueCount = N;

  int Write(io::ostream& out) const override;
  int Read(io::istream& in) override;
  int ParseText(TextLineReader& line) override;
  int AddToCrc(Crc32& crc) const override;
  int32_t GetValue() const override { return values_[0]; }
  // Position 0 ... N-1; 0 outside.
  int32_t GetValueAt(int32_t position) const { return uint32_t(position) < uint32_t(N) ? values_[position] : 0; }
  void SetValueAt(int32_t position, int32_t value) {
    if (uint32_t(position) < uint32_t(N)) values_[position] = value;
  }

 protected:
  ParamTableEntry() = default;

 private:
  std::array<int32_t, N> values_{};
};

// General rule parameters: one value per column 0..7.
class GeneralParamTableEntry final : public ParamTableEntry<8> {
 public:
  static constexpr const char* kClassName = "GeneralParamTableEntry";

  GeneralParamTableEntry() = default;
  int32_t GetColumnValue(int32_t column) const { return GetValueAt(column); }
};

// Side rule parameters: for column c, side 1 at 2c and side 2 at 2c + 1.
class SideParamTableEntry final : public ParamTableEntry<16> {
 public:
  static constexpr const char* kClassName = "SideParamTableEntry";

  SideParamTableEntry() = default;
  // Side 1 or 2, column 0..7; 0 otherwise.
  int32_t GetSideValue(int32_t column, int32_t side) const {
    if (uint32_t(column) > 7 || (side != 1 && side != 2)) return 0;
    return GetValueAt(2 * column + side - 1);
  }
};

extern template class ParamTableEntry<8>;
extern template class ParamTableEntry<16>;

// Registry of entry classes by name (each class's kClassName): at most 9, a name present already is
// refused.
using TableEntryFactory = std::unique_ptr<TableEntry> (*)();
inline constexpr int kMaxRegisteredNameLength = 39;

struct TableEntryKeys {
  using Key = std::string;
  template <class T>
  static std::array<Key, 1> KeysOf() {
    return {T::kClassName};
  }
};

using TableEntryClassTable = FactoryTable<TableEntryFactory, 9, TableEntryKeys>;

// The process-wide table; it is never emptied.
TableEntryClassTable& TableEntryClasses();

// Answers 1 when registered.
int RegisterTableEntryClass(const char* name, TableEntryFactory factory);
// The first entry made by a factory registered under the name; null when none.
std::unique_ptr<TableEntry> CreateTableEntry(const char* name);
int IsTableEntryClassRegistered(const char* name);
// "IntTableEntry", "SideParamTableEntry", "SeedFamilyTableEntry", "SeedTableEntry",
// "GeneralParamTableEntry", in that order; a second run files nothing more.
void RegisterTableEntryClasses();

// The tick table's key: five words ordered lexicographically, words 0, 1, 3 as unsigned and 2, 4 as
// signed; word 2 holds a side when the tick table fills it.
struct SeedKey {
  std::array<uint32_t, 5> words{};

  // Five int32, word 0 first.
  int Read(io::istream& in);
  int Write(io::ostream& out) const;
  int AddToCrc(Crc32& crc) const;

  friend bool operator==(const SeedKey& a, const SeedKey& b) { return a.words == b.words; }
  friend bool operator<(const SeedKey& a, const SeedKey& b);
};

// A seed key and a count, in the streamable-node shape of the key sets.
class SeedKeyCountNode : public AvlNode {
 public:
  SeedKeyCountNode() = default;
  SeedKeyCountNode(const SeedKey& key, int32_t count) : key_(key), count_(count) {}
  ~SeedKeyCountNode() override = default;

  virtual std::unique_ptr<SeedKeyCountNode> Clone() const;
  virtual io::istream& ReadEntry(io::istream& in) { return Read(in); }
  // The key's five words, then the count.
  virtual io::istream& Read(io::istream& in);
  virtual io::ostream& WriteEntry(io::ostream& out) const { return Write(out); }
  virtual io::ostream& Write(io::ostream& out) const;
  virtual int AddToCrc(Crc32& crc) const;

  const SeedKey& GetKey() const { return key_; }
  SeedKey& GetKey() { return key_; }
  int32_t GetCount() const { return count_; }
  void SetCount(int32_t count) { count_ = count; }

 private:
  SeedKey key_;
  int32_t count_ = 0;
};

}  // namespace qor
