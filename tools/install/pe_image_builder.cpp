// PE images and resource payloads built byte by byte, in the layouts the platform's reader expects.
#include "install/pe_image_builder.h"

#include <algorithm>
#include <map>
#include <vector>
#include <utility>

namespace qor::install {
namespace {

// Build lays the sections' bytes from here on, so the section table has to end before it. The
// table starts at 0x178 in a PE32 image and 0x188 in a PE32+ one, which leaves room for 16 or 15
// headers of 40 bytes, the resource section's included.
constexpr uint32_t kHeadersSize = 0x400;
constexpr uint32_t kFileAlignment = 0x200;

// Rounds up by whole division, so the alignment need not be a power of two but must not be 0. A
// multiple stays as it is: 0x1000 stays 0x1000, 0x1001 becomes 0x2000, and 0 stays 0.
uint32_t AlignUp(uint32_t value, uint32_t alignment) { return (value + alignment - 1) / alignment * alignment; }

void PutU64(Bytes& bytes, size_t offset, uint64_t value) {
  PutU32(bytes, offset, static_cast<uint32_t>(value));
  PutU32(bytes, offset + 4, static_cast<uint32_t>(value >> 32));
}

// The padding counts from the start of this buffer, so it aligns the final image only where the
// buffer itself lands on a multiple of 4.
void Pad4(Bytes& bytes) {
  while (bytes.size() % 4 != 0) bytes.push_back(0);
}

// Text-named entries first, then numbered ones, each group in insertion order.
template <class T>
std::vector<const T*> StoredOrder(const std::vector<T>& items) {
  // The pointers lead into the caller's vector and hold only while that vector is neither changed
  // nor destroyed.
  std::vector<const T*> order;
  for (const T& item : items)
    if (item.name.is_string) order.push_back(&item);
  for (const T& item : items)
    if (!item.name.is_string) order.push_back(&item);
  return order;
}

}  // namespace

// Grows the buffer when the word reaches past its end, filling any gap with zeros, and never
// shrinks it. Headers can therefore be patched in any order, and the Append functions are just
// writes at the current size.
void PutU16(Bytes& bytes, size_t offset, uint16_t value) {
  if (bytes.size() < offset + 2) bytes.resize(offset + 2);
  bytes[offset] = static_cast<uint8_t>(value);
  bytes[offset + 1] = static_cast<uint8_t>(value >> 8);
}

void PutU32(Bytes& bytes, size_t offset, uint32_t value) {
  PutU16(bytes, offset, static_cast<uint16_t>(value));
  PutU16(bytes, offset + 2, static_cast<uint16_t>(value >> 16));
}

void AppendU16(Bytes& bytes, uint16_t value) { PutU16(bytes, bytes.size(), value); }
void AppendU32(Bytes& bytes, uint32_t value) { PutU32(bytes, bytes.size(), value); }

Bytes U16Bytes(std::initializer_list<uint16_t> words) {
  Bytes bytes;
  for (uint16_t word : words) AppendU16(bytes, word);
  return bytes;
}

// Widens each char by itself and decodes nothing, so only ASCII comes out right.
std::u16string Utf16(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

PeImageBuilder& PeImageBuilder::SetPe32Plus(bool pe32_plus) {
  pe32_plus_ = pe32_plus;
  return *this;
}

PeImageBuilder& PeImageBuilder::SetImageBase(uint64_t image_base) {
  image_base_ = image_base;
  return *this;
}

// The next address follows the larger of the last section's virtual and raw sizes: after a section
// at 0x1000 with 0x1001 raw bytes comes 0x3000. The 1 in the maximum makes even an empty section
// take up a page, so no two sections get the same address.
uint32_t PeImageBuilder::AddSection(uint32_t virtual_size, Bytes raw) {
  uint32_t rva = kFirstSectionRva;
  if (!sections_.empty()) {
    const Section& last = sections_.back();
    rva = AlignUp(last.rva + std::max<uint32_t>({last.virtual_size, static_cast<uint32_t>(last.raw.size()), 1}),
                  kSectionAlignment);
  }
  sections_.push_back(Section{rva, virtual_size, std::move(raw)});
  return rva;
}

// Finds the type and then the name by a linear search, creating whichever is absent. Languages are
// not compared: adding the same type, name and language twice stores two entries.
PeImageBuilder& PeImageBuilder::Add(PeName type, PeName name, uint16_t language, Bytes data, uint32_t code_page) {
  auto same = [](const PeName& a, const PeName& b) {
    // Compares only the half in use, so an id and a text never match, even where the text spells
    // the number.
    return a.is_string == b.is_string && (a.is_string ? a.text == b.text : a.id == b.id);
  };
  auto type_it = std::find_if(types_.begin(), types_.end(), [&](const Type& t) { return same(t.name, type); });
  if (type_it == types_.end()) type_it = types_.insert(types_.end(), Type{type, {}});
  auto name_it = std::find_if(type_it->names.begin(), type_it->names.end(),
                              [&](const Name& n) { return same(n.name, name); });
  if (name_it == type_it->names.end()) name_it = type_it->names.insert(type_it->names.end(), Name{name, {}});
  name_it->languages.push_back(Language{language, std::move(data), code_page});
  return *this;
}

// Once set, resources given to Add no longer reach the image. SetNoResources outranks both, as
// Build asks for it first.
PeImageBuilder& PeImageBuilder::SetRawResourceSection(Bytes section) {
  raw_resources_ = true;
  raw_resource_section_ = std::move(section);
  return *this;
}

PeImageBuilder& PeImageBuilder::SetNoResources() {
  no_resources_ = true;
  return *this;
}

// Must follow the same arithmetic as AddSection, since the resource section is laid as one more
// section at the end. The answer moves with each section added, so a raw resource section's data
// RVAs have to be worked out after the last AddSection.
uint32_t PeImageBuilder::ResourceRva() const {
  if (sections_.empty()) return kFirstSectionRva;
  const Section& last = sections_.back();
  return AlignUp(last.rva + std::max<uint32_t>({last.virtual_size, static_cast<uint32_t>(last.raw.size()), 1}),
                 kSectionAlignment);
}

// Adds up the file space as Build does when it places the sections: one section of 0x201 raw bytes
// takes 0x400, which puts the resources at 0x800.
uint32_t PeImageBuilder::ResourceFileOffset() const {
  uint32_t offset = kHeadersSize;
  for (const Section& section : sections_) offset += AlignUp(static_cast<uint32_t>(section.raw.size()), kFileAlignment);
  return offset;
}

// Directory and string offsets count from the start of the section, while the data entries hold
// image addresses. With one numbered type, one numbered name and one language, the three tables
// take 24 bytes each, the data entry lies at 72 and the data begins at 88.
Bytes PeImageBuilder::BuildResourceSection() const {
  if (raw_resources_) return raw_resource_section_;
  // Every table first (types, then all names, then all languages), then the data entries, the names'
  // strings and the data, so each offset is known before it is written.
  uint32_t tables = 16 + 8 * static_cast<uint32_t>(types_.size());
  for (const Type& type : types_) tables += 16 + 8 * static_cast<uint32_t>(type.names.size());
  uint32_t data_entries = 0;
  for (const Type& type : types_)
    for (const Name& name : type.names) {
      tables += 16 + 8 * static_cast<uint32_t>(name.languages.size());
      data_entries += static_cast<uint32_t>(name.languages.size());
    }
  // The zeros stand for the table and data entry fields that are not written below.
  Bytes out(tables + 16 * data_entries, 0);
  // Room for the names and the data up front: grown as it goes, an art library of megabytes is copied
  // over and over, and the sanitized build copies a byte at a time.
  size_t room = out.size();
  // An upper bound: 2 bytes for each name's length, even a numbered one's, and 3 for the worst
  // padding before each resource, with repeats counted in full.
  for (const Type& type : types_) {
    room += 2 + 2 * type.name.text.size();
    for (const Name& name : type.names) {
      room += 2 + 2 * name.name.text.size();
      for (const Language& language : name.languages) room += 3 + language.data.size();
    }
  }
  out.reserve(room);
  const uint32_t rva = ResourceRva();

  // The reader is told only how many entries are named and how many numbered, which is why
  // StoredOrder has to put the named ones first.
  auto write_table = [&out](uint32_t at, uint16_t named, uint16_t ids) {
    PutU16(out, at + 12, named);
    PutU16(out, at + 14, ids);
  };
  // Appends a text name to the end of the section as a counted string without a terminator, and
  // answers its offset with the high bit set. A number is answered as it is and adds nothing.
  auto write_name = [&out](const PeName& name) -> uint32_t {
    if (!name.is_string) return name.id;
    const auto at = static_cast<uint32_t>(out.size());
    AppendU16(out, static_cast<uint16_t>(name.text.size()));
    for (char16_t unit : name.text) AppendU16(out, unit);
    return 0x80000000u | at;
  };
  auto counts = [](const auto& order) {
    uint16_t named = 0;
    for (const auto* item : order) named += item->name.is_string ? 1 : 0;
    return std::pair<uint16_t, uint16_t>(named, static_cast<uint16_t>(order.size() - named));
  };

  const std::vector<const Type*> types = StoredOrder(types_);
  auto [named_types, id_types] = counts(types);
  write_table(0, named_types, id_types);
  // The running offsets hand out the space counted above. With two types of one and two names, the
  // root takes 32 bytes, the level-2 tables start at 32 and 56, and the level-3 tables at 88.
  uint32_t next_table = 16 + 8 * static_cast<uint32_t>(types.size());
  uint32_t next_entry = tables;
  // The level-3 tables come after every level-2 table.
  uint32_t next_language_table = 16 + 8 * static_cast<uint32_t>(types_.size());
  for (const Type& type : types_) next_language_table += 16 + 8 * static_cast<uint32_t>(type.names.size());
  struct PendingData {
    uint32_t entry;
    const Language* language;
  };
  // The data waits until all the names' strings are written. The pointers lead into types_, which
  // this const method leaves alone.
  std::vector<PendingData> pending;
  for (size_t t = 0; t < types.size(); ++t) {
    const uint32_t type_table = next_table;
    next_table += 16 + 8 * static_cast<uint32_t>(types[t]->names.size());
    PutU32(out, 16 + 8 * t, write_name(types[t]->name));
    // The high bit says that the offset leads to another table. The language entries below leave
    // it clear, as theirs leads to a data entry.
    PutU32(out, 20 + 8 * t, 0x80000000u | type_table);
    const std::vector<const Name*> names = StoredOrder(types[t]->names);
    auto [named_names, id_names] = counts(names);
    write_table(type_table, named_names, id_names);
    for (size_t n = 0; n < names.size(); ++n) {
      const uint32_t language_table = next_language_table;
      next_language_table += 16 + 8 * static_cast<uint32_t>(names[n]->languages.size());
      PutU32(out, type_table + 16 + 8 * n, write_name(names[n]->name));
      PutU32(out, type_table + 20 + 8 * n, 0x80000000u | language_table);
      write_table(language_table, 0, static_cast<uint16_t>(names[n]->languages.size()));
      for (size_t l = 0; l < names[n]->languages.size(); ++l) {
        const Language& language = names[n]->languages[l];
        PutU32(out, language_table + 16 + 8 * l, language.id);
        PutU32(out, language_table + 20 + 8 * l, next_entry);
        pending.push_back(PendingData{next_entry, &language});
        next_entry += 16;
      }
    }
  }
  // Resources of equal bytes (a button's faces, the pictures several records share) point at one copy of
  // them, which the resource reader finds by address alone: a third of the art libraries' bytes were repeats.
  // By size and hash: the data and its offset.
  std::map<std::pair<size_t, uint64_t>, std::vector<std::pair<const Bytes*, uint32_t>>> written;
  for (const PendingData& data : pending) {
    const Bytes& bytes = data.language->data;
    // The hash only narrows the search. The full comparison below decides, so two different
    // resources with the same hash still get their own copies.
    uint64_t hash = 14695981039346656037u;
    for (const uint8_t byte : bytes) hash = (hash ^ byte) * 1099511628211u;
    std::vector<std::pair<const Bytes*, uint32_t>>& same_size = written[{bytes.size(), hash}];
    uint32_t at = 0;
    bool found = false;
    for (const auto& [earlier, offset] : same_size) {
      if (*earlier == bytes) {
        at = offset;
        found = true;
        break;
      }
    }
    if (!found) {
      // Strings and earlier data can end at any byte, so the padding has to come before the offset
      // is taken.
      Pad4(out);
      at = static_cast<uint32_t>(out.size());
      out.insert(out.end(), bytes.begin(), bytes.end());
      same_size.emplace_back(&bytes, at);
    }
    // An address in the image, not an offset in the section: data at offset 88 of a section at
    // 0x2000 is entered as 0x2058.
    PutU32(out, data.entry, rva + at);
    PutU32(out, data.entry + 4, static_cast<uint32_t>(data.language->data.size()));
    PutU32(out, data.entry + 8, data.language->code_page);
  }
  return out;
}

// Works on a copy of the section list, so the builder is unchanged and can build again after more
// is added.
Bytes PeImageBuilder::Build() const {
  Bytes resources = no_resources_ ? Bytes() : BuildResourceSection();
  // Taken before the bytes are moved into the section list, because the data directory needs the
  // size later.
  const auto resources_size = static_cast<uint32_t>(resources.size());
  std::vector<Section> sections = sections_;
  if (!no_resources_) sections.push_back(Section{ResourceRva(), resources_size, std::move(resources)});

  Bytes out(kHeadersSize, 0);
  out[0] = 'M';
  out[1] = 'Z';
  PutU32(out, 0x3C, kNtOffset);
  out[kNtOffset] = 'P';
  out[kNtOffset + 1] = 'E';
  // The machine: x64 for PE32+, x86 for PE32. The optional header's magic below has to agree with
  // it.
  PutU16(out, kNtOffset + 4, pe32_plus_ ? 0x8664 : 0x14C);
  PutU16(out, kNtOffset + 6, static_cast<uint16_t>(sections.size()));
  PutU16(out, kNtOffset + 20, static_cast<uint16_t>(OptionalSize()));
  PutU16(out, kNtOffset + 22, 0x2102);  // an executable DLL
  const uint32_t opt = kOptionalOffset;
  PutU16(out, opt, pe32_plus_ ? 0x20B : 0x10B);
  // PE32+ has an eight-byte base at 24, PE32 a four-byte one at 28, so a PE32 image keeps only the
  // low half of image_base_.
  if (pe32_plus_) {
    PutU64(out, opt + 24, image_base_);
  } else {
    PutU32(out, opt + 28, static_cast<uint32_t>(image_base_));
  }
  PutU32(out, opt + 32, kSectionAlignment);
  PutU32(out, opt + 36, kFileAlignment);
  // Each pass overwrites the last. The final section decides because addresses only rise along the
  // list.
  uint32_t image_size = kFirstSectionRva;
  for (const Section& section : sections) {
    image_size = AlignUp(section.rva + std::max<uint32_t>(section.virtual_size, static_cast<uint32_t>(section.raw.size())),
                         kSectionAlignment);
  }
  PutU32(out, opt + 56, image_size);
  PutU32(out, opt + 60, kHeadersSize);
  // Sixteen directories of 8 bytes end the optional header, which gives OptionalSize its 224 (96 +
  // 128) or 240 (112 + 128). The resource directory is the third, hence the 16 below.
  const uint32_t directories = opt + (pe32_plus_ ? 112 : 96);
  PutU32(out, directories - 4, 16);  // NumberOfRvaAndSizes
  if (!no_resources_) {
    PutU32(out, directories + 16, ResourceRva());
    PutU32(out, directories + 20, resources_size);
  }
  const uint32_t table = opt + OptionalSize();
  size_t file_size = kHeadersSize;
  for (const Section& section : sections) file_size += AlignUp(static_cast<uint32_t>(section.raw.size()), kFileAlignment);
  out.reserve(file_size);
  uint32_t raw_offset = kHeadersSize;
  for (size_t i = 0; i < sections.size(); ++i) {
    const Section& section = sections[i];
    const uint32_t header = table + 40 * static_cast<uint32_t>(i);
    // The resource section is known by its place at the end. Both names are shorter than the
    // field's 8 bytes, and the zeroed header fills the rest.
    const char* name = i + 1 == sections.size() && !no_resources_ ? ".rsrc" : ".data";
    for (int c = 0; name[c] != '\0'; ++c) out[header + c] = static_cast<uint8_t>(name[c]);
    const auto raw_size = AlignUp(static_cast<uint32_t>(section.raw.size()), kFileAlignment);
    PutU32(out, header + 8, section.virtual_size);
    PutU32(out, header + 12, section.rva);
    PutU32(out, header + 16, raw_size);
    // A section without raw bytes takes no file space and gets offset 0.
    PutU32(out, header + 20, raw_size != 0 ? raw_offset : 0);
    // Has to come before the copy: it makes the room and zeroes the tail up to the file alignment.
    out.resize(raw_offset + raw_size, 0);
    std::copy(section.raw.begin(), section.raw.end(), out.begin() + raw_offset);
    raw_offset += raw_size;
  }
  return out;
}

// The reader finds a string by skipping the counted ones before it, so all sixteen must be
// present, an absent one as a zero count. Strings past the sixteenth are dropped.
Bytes StringTableBlock(const std::vector<std::u16string>& strings) {
  Bytes out;
  for (size_t i = 0; i < 16; ++i) {
    const std::u16string text = i < strings.size() ? strings[i] : std::u16string();
    AppendU16(out, static_cast<uint16_t>(text.size()));
    for (char16_t unit : text) AppendU16(out, unit);
  }
  return out;
}

// Id 14355 goes to block 898 (14355 / 16 is 897, plus 1), slot 3. The block's ids that are not in
// the map become empty strings.
void AddStringTables(PeImageBuilder& builder, const std::map<uint32_t, std::string>& strings, uint16_t language) {
  std::map<uint32_t, std::vector<std::u16string>> blocks;
  for (const auto& [id, text] : strings) {
    std::vector<std::u16string>& block = blocks[id / 16 + 1];
    block.resize(16);
    block[id % 16] = Utf16(text);
  }
  for (const auto& [block, texts] : blocks) {
    builder.Add(PeName::Id(6), PeName::Id(static_cast<uint16_t>(block)), language, StringTableBlock(texts));
  }
}

Bytes AcceleratorResource(const std::vector<AccelSpec>& entries) {
  Bytes out;
  for (const AccelSpec& entry : entries) {
    out.push_back(entry.flags);
    out.push_back(0);
    AppendU16(out, entry.key);
    AppendU16(out, entry.cmd);
    AppendU16(out, 0);
  }
  return out;
}

// An entry takes 14 bytes either way: a cursor's two words fill the same space as an icon's two
// size bytes and the two zeros after them.
Bytes GroupResource(bool is_cursor, const std::vector<GroupEntrySpec>& entries) {
  Bytes out;
  AppendU16(out, 0);
  AppendU16(out, is_cursor ? 2 : 1);
  AppendU16(out, static_cast<uint16_t>(entries.size()));
  for (const GroupEntrySpec& entry : entries) {
    if (is_cursor) {
      AppendU16(out, entry.width);
      AppendU16(out, entry.height);
    } else {
      // Cut to a byte, so a width of 256 is stored as 0, just as the format writes it.
      out.push_back(static_cast<uint8_t>(entry.width));
      out.push_back(static_cast<uint8_t>(entry.height));
      out.push_back(0);
      out.push_back(0);
    }
    AppendU16(out, 1);
    AppendU16(out, entry.bit_count);
    AppendU32(out, 0);
    AppendU16(out, entry.image_id);
  }
  return out;
}

Bytes DibBitmap(const DibSpec& spec) {
  Bytes out;
  AppendU32(out, 40);
  AppendU32(out, spec.width);
  AppendU32(out, static_cast<uint32_t>(spec.stored_height));
  AppendU16(out, 1);
  AppendU16(out, spec.bit_count);
  AppendU32(out, spec.compression);
  for (int i = 0; i < 3; ++i) AppendU32(out, 0);
  AppendU32(out, spec.colours_used);
  AppendU32(out, 0);
  // Compression 3 is the bit-fields form, whose three colour masks follow the header. They are
  // written as zeros and move the palette from offset 40 to 52.
  if (spec.compression == 3) {
    for (int i = 0; i < 3; ++i) AppendU32(out, 0);
  }
  // Low byte first turns 0x00RRGGBB into the stored order: 0x00FF8000 becomes 00 80 FF 00.
  for (uint32_t colour : spec.palette) {
    out.push_back(static_cast<uint8_t>(colour));
    out.push_back(static_cast<uint8_t>(colour >> 8));
    out.push_back(static_cast<uint8_t>(colour >> 16));
    out.push_back(0);
  }
  out.insert(out.end(), spec.colour_rows.begin(), spec.colour_rows.end());
  out.insert(out.end(), spec.mask_rows.begin(), spec.mask_rows.end());
  return out;
}

Bytes CursorImageResource(uint16_t hot_x, uint16_t hot_y, const Bytes& bitmap) {
  Bytes out;
  AppendU16(out, hot_x);
  AppendU16(out, hot_y);
  out.insert(out.end(), bitmap.begin(), bitmap.end());
  return out;
}

// Writes the block with its six header bytes blank and fills them in at the end, when the length
// is known. Each child is built in its own buffer, and its inner padding stays right because the
// parent places it on a multiple of 4. "Translation" with its 4-byte value takes 6 + 24 bytes, is
// padded to 32 and ends at 36.
Bytes VersionBlock(const VersionNodeSpec& node) {
  Bytes out(6, 0);
  for (char16_t unit : node.key) AppendU16(out, unit);
  AppendU16(out, 0);
  Pad4(out);
  uint16_t value_length = 0;
  // A text value's length counts units with the terminator, a raw one's counts bytes. A text node
  // without text takes the other branch, so with no raw bytes its value length is 0.
  if (node.is_text && !node.text.empty()) {
    for (char16_t unit : node.text) AppendU16(out, unit);
    AppendU16(out, 0);
    value_length = static_cast<uint16_t>(node.text.size() + 1);
  } else {
    out.insert(out.end(), node.raw.begin(), node.raw.end());
    value_length = static_cast<uint16_t>(node.raw.size());
  }
  for (const VersionNodeSpec& child : node.children) {
    Pad4(out);
    const Bytes bytes = VersionBlock(child);
    out.insert(out.end(), bytes.begin(), bytes.end());
  }
  // The length takes in the children and the padding between them but not the padding after this
  // block, which the parent adds before its next child.
  PutU16(out, 0, static_cast<uint16_t>(out.size()));
  PutU16(out, 2, value_length);
  PutU16(out, 4, node.is_text ? 1 : 0);
  return out;
}

Bytes StandardVersionBlock(const std::vector<std::pair<std::string, std::u16string>>& strings, uint16_t language,
                           uint16_t code_page) {
  // Nodes hold their children by value, so the tree is built from the inside out: the table must
  // have all its strings before string_info copies it.
  VersionNodeSpec table{Utf16("040904B0"), true, {}, {}, {}};
  for (const auto& [key, value] : strings) table.children.push_back(VersionNodeSpec{Utf16(key), true, value, {}, {}});
  VersionNodeSpec string_info{Utf16("StringFileInfo"), true, {}, {}, {table}};
  Bytes pair;
  AppendU16(pair, language);
  AppendU16(pair, code_page);
  VersionNodeSpec translation{Utf16("Translation"), false, {}, pair, {}};
  VersionNodeSpec var_info{Utf16("VarFileInfo"), true, {}, {}, {translation}};
  // Thirteen 32-bit words, 52 bytes: the signature, the structure's version and eleven zeros, so
  // the numeric file and product versions read as 0.
  Bytes fixed;
  AppendU32(fixed, 0xFEEF04BD);
  AppendU32(fixed, 0x00010000);
  for (int i = 0; i < 11; ++i) AppendU32(fixed, 0);
  VersionNodeSpec root{Utf16("VS_VERSION_INFO"), false, {}, fixed, {string_info, var_info}};
  return VersionBlock(root);
}

}  // namespace qor::install
