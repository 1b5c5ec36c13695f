// Builds PE images in memory, the installation's executable and libraries and the resource reader's test inputs:
// headers, sections and a resource directory with named and numbered entries, and the payloads the platform reads
// (string tables, accelerator tables, cursor and icon groups and bitmaps, version blocks).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

namespace qor::install {

using Bytes = std::vector<uint8_t>;

void PutU16(Bytes& bytes, size_t offset, uint16_t value);
void PutU32(Bytes& bytes, size_t offset, uint32_t value);
void AppendU16(Bytes& bytes, uint16_t value);
void AppendU32(Bytes& bytes, uint32_t value);
// The words as little-endian bytes: the RCDATA of step resources, script headers and panel layouts.
Bytes U16Bytes(std::initializer_list<uint16_t> words);
// ASCII text as little-endian UTF-16 units (no terminator).
std::u16string Utf16(const std::string& ascii);

// A resource type, name or language entry's name: an id or a UTF-16 text.
struct PeName {
  bool is_string = false;
  uint16_t id = 0;
  std::u16string text;

  static PeName Id(uint16_t id) { return PeName{false, id, {}}; }
  static PeName Text(const std::string& ascii) { return PeName{true, 0, Utf16(ascii)}; }
  static PeName Units(std::u16string units) { return PeName{true, 0, std::move(units)}; }
};

class PeImageBuilder {
 public:
  // Where the headers put things, for tests that break them.
  static constexpr uint32_t kNtOffset = 0x80;
  static constexpr uint32_t kOptionalOffset = kNtOffset + 24;
  static constexpr uint32_t kSectionAlignment = 0x1000;
  static constexpr uint32_t kFirstSectionRva = 0x1000;

  PeImageBuilder& SetPe32Plus(bool pe32_plus);
  PeImageBuilder& SetImageBase(uint64_t image_base);
  // A section before the resource section, at the next free virtual address; answers that address.
  uint32_t AddSection(uint32_t virtual_size, Bytes raw);
  // Adds a resource. Within a directory level, text-named entries are stored first, each group in the
  // order added (so tests choose the stored order of languages).
  PeImageBuilder& Add(PeName type, PeName name, uint16_t language, Bytes data, uint32_t code_page = 0);
  // The resource section given whole instead of built from the resources (offsets from its start, data
  // RVAs from ResourceRva()).
  PeImageBuilder& SetRawResourceSection(Bytes section);
  // No resource directory at all (its data directory RVA 0).
  PeImageBuilder& SetNoResources();

  // The virtual address the resource section gets.
  uint32_t ResourceRva() const;
  // The resource section's file offset in the built image.
  uint32_t ResourceFileOffset() const;
  Bytes Build() const;

 private:
  struct Language {
    uint16_t id;
    Bytes data;
    uint32_t code_page;
  };
  struct Name {
    PeName name;
    std::vector<Language> languages;
  };
  struct Type {
    PeName name;
    std::vector<Name> names;
  };
  struct Section {
    uint32_t rva;
    uint32_t virtual_size;
    Bytes raw;
  };

  Bytes BuildResourceSection() const;
  uint32_t OptionalSize() const { return pe32_plus_ ? 240 : 224; }

  bool pe32_plus_ = false;
  uint64_t image_base_ = 0x400000;
  bool no_resources_ = false;
  bool raw_resources_ = false;
  Bytes raw_resource_section_;
  std::vector<Section> sections_;
  std::vector<Type> types_;
};

// A string-table block (type 6): sixteen counted strings, the missing ones empty.
Bytes StringTableBlock(const std::vector<std::u16string>& strings);
// The strings by id as the string-table blocks that hold them (block n + 1 holds ids 16n to 16n + 15).
void AddStringTables(PeImageBuilder& builder, const std::map<uint32_t, std::string>& strings, uint16_t language);

// An accelerator-table resource (type 9): 8 bytes an entry, flags as given (0x80 marks the last).
struct AccelSpec {
  uint8_t flags;
  uint16_t key;
  uint16_t cmd;
};
Bytes AcceleratorResource(const std::vector<AccelSpec>& entries);

// A cursor (type 12) or icon (type 14) group. For icons width and height are the stored bytes (0 for
// 256); for cursors the stored u16 height counts the mask rows, so it is twice the image height.
struct GroupEntrySpec {
  uint16_t width;
  uint16_t height;
  uint16_t bit_count;
  uint16_t image_id;
};
Bytes GroupResource(bool is_cursor, const std::vector<GroupEntrySpec>& entries);

// A device-independent bitmap as icons and cursors store it: the 40-byte header, the palette (B, G, R, 0
// each), the colour rows and the AND mask rows, all given raw. `stored_height` is written as is (an
// icon's counts the mask rows).
struct DibSpec {
  uint32_t width = 0;
  int32_t stored_height = 0;
  uint16_t bit_count = 8;
  uint32_t compression = 0;
  uint32_t colours_used = 0;
  std::vector<uint32_t> palette;  // 0x00RRGGBB
  Bytes colour_rows;
  Bytes mask_rows;
};
Bytes DibBitmap(const DibSpec& spec);
// A cursor image resource (type 1): the hot spot, then the bitmap.
Bytes CursorImageResource(uint16_t hot_x, uint16_t hot_y, const Bytes& bitmap);

// A version-block node and its children. A text node's value is its units with the terminator; a raw
// node's its bytes.
struct VersionNodeSpec {
  std::u16string key;
  bool is_text = false;
  std::u16string text;  // the text value's units, the terminator added by the builder; empty: no value
  Bytes raw;            // a raw value
  std::vector<VersionNodeSpec> children;
};
Bytes VersionBlock(const VersionNodeSpec& root);
// The usual block: fixed file information, a string table "040904B0" with the given pairs, and the
// translation pair (language, code page).
Bytes StandardVersionBlock(const std::vector<std::pair<std::string, std::u16string>>& strings, uint16_t language,
                           uint16_t code_page);

}  // namespace qor::install
