// The PE reader: header validation, RVA mapping, the three-level resource directory and string tables.
// Every offset sum is taken in 64 bits, so a hostile file can refuse itself but never reach outside.
#include "minwin/module.h"

#include <algorithm>
#include <cstring>

#include "minwin/ascii_case.h"
#include "minwin/little_endian.h"
#include "os/file_path.h"

namespace qor::minwin {
namespace {

constexpr uint16_t kMagicPe32 = 0x10B;
constexpr uint16_t kMagicPe32Plus = 0x20B;
// In a directory entry this bit marks the first word as the offset of a name string and the second
// as the offset of a further table.
constexpr uint32_t kHighBit = 0x80000000u;
// The most entries one directory table may declare: far above any real file, small enough that a hostile
// count costs no noticeable work.
constexpr uint64_t kMaxTableEntries = 70000;
constexpr uint16_t kStringTableType = 6;
constexpr uint16_t kAcceleratorType = 9;

}  // namespace

// An argument is an integer id, a "#" followed by decimal digits, or a name. Digits are read up to
// the first other character and wrap at 16 bits, so "#12ab" gives 12 and "#65537" gives 1.
ResourceKey ResourceKey::FromArgument(const char* argument) {
  if (os::IsIntResource(argument)) return Id(os::IntResourceId(argument));
  if (argument[0] == '#') {
    uint32_t value = 0;
    for (const char* p = argument + 1; *p >= '0' && *p <= '9'; ++p) value = (value * 10 + (*p - '0')) & 0xFFFF;
    return Id(static_cast<uint16_t>(value));
  }
  return Name(argument);
}

std::string ResourceCacheKey(const ResourceKey& key) {
  if (key.is_string) return "$" + key.name;  // '$' keeps a name apart from any "#id" key
  return "#" + std::to_string(key.id);
}

// Each 16-bit unit yields exactly one byte, so a surrogate pair becomes two question marks. The
// unit 0xE9 survives under the text rule but turns into '?' under the names rule. The caller must
// have checked that 2 * count bytes are readable.
std::string NarrowUtf16(const uint8_t* units, size_t count, NarrowRule rule) {
  const uint32_t limit = rule == NarrowRule::kNames ? 0x80 : 0x100;
  std::string text(count, '?');
  for (size_t i = 0; i < count; ++i) {
    const uint32_t unit = ReadLe16(units + 2 * i);
    if (unit < limit) text[i] = static_cast<char>(unit);
  }
  return text;
}

Module::Module(std::unique_ptr<MappedFile> view, const uint8_t* base, uint64_t size, std::string path)
    : view_(std::move(view)), base_(base), file_size_(size), path_(std::move(path)) {}

Module::~Module() = default;

std::unique_ptr<Module> Module::OpenFile(const std::string& path) {
  // The game names its files the Windows way; on a case-sensitive file system with '/' separators the
  // path is matched to the entries on disk first.
  std::unique_ptr<MappedFile> view = MappedFile::Open(os::ResolveDataPath(path));
  if (view == nullptr) return nullptr;
  // Base and size are taken before the view is moved into the module, which then keeps the mapping
  // alive for as long as base_ is used.
  const uint8_t* base = view->base();
  const uint64_t size = view->size();
  std::unique_ptr<Module> module(new Module(std::move(view), base, size, path));
  if (!module->ParseHeaders()) return nullptr;
  return module;
}

// The module gets no view here and only borrows the bytes, so the caller must keep them alive and
// unchanged for the module's lifetime.
std::unique_ptr<Module> Module::OpenBytes(const uint8_t* data, uint64_t size, std::string path) {
  if (data == nullptr || size == 0) return nullptr;
  std::unique_ptr<Module> module(new Module(nullptr, data, size, std::move(path)));
  if (!module->ParseHeaders()) return nullptr;
  return module;
}

// This and the wider readers check no bounds; callers must first prove that the offset lies in the
// file.
uint16_t Module::U16(uint64_t offset) const { return ReadLe16(base_ + offset); }

uint32_t Module::U32(uint64_t offset) const { return ReadLe32(base_ + offset); }

uint64_t Module::U64(uint64_t offset) const { return U32(offset) | (uint64_t{U32(offset + 4)} << 32); }

bool Module::ParseHeaders() {
  // The 64 bytes cover the whole DOS header, whose last four bytes, at 0x3C, give the offset of
  // the PE header.
  if (file_size_ < 64 || base_[0] != 0x4D || base_[1] != 0x5A) return false;
  const uint64_t nt = U32(0x3C);
  // The 24 bytes are the four-byte signature and the 20-byte file header, so the reads at nt + 6
  // and nt + 20 below stay inside the file.
  if (nt + 24 > file_size_) return false;
  if (std::memcmp(base_ + nt, "PE\0\0", 4) != 0) return false;
  const uint16_t section_count = U16(nt + 6);
  const uint16_t optional_size = U16(nt + 20);
  const uint64_t optional = nt + 24;
  if (optional + optional_size > file_size_) return false;
  // The magic is read even when the declared optional header is shorter; it must lie in the file.
  if (optional + 2 > file_size_) return false;
  const uint16_t magic = U16(optional);
  if (magic != kMagicPe32 && magic != kMagicPe32Plus) return false;
  pe32_plus_ = magic == kMagicPe32Plus;
  // The image size sits at offset 56 in both formats and ends at 60, so a shorter optional header
  // skips both fields.
  if (optional_size >= 60) {
    image_base_ = pe32_plus_ ? U64(optional + 24) : U32(optional + 28);
    image_size_ = U32(optional + 56);
  }
  // The resource directory is the third 8-byte entry. In PE32 the entries start at 96, so it spans
  // 112 to 120; in PE32+ they start at 112, so it spans 128 to 136.
  const uint64_t directory_end = pe32_plus_ ? 136 : 120;
  if (optional_size >= directory_end) {
    const uint32_t rva_count = U32(optional + (pe32_plus_ ? 108 : 92));
    if (rva_count >= 3) {
      const uint64_t entry = optional + (pe32_plus_ ? 128 : 112);
      resource_rva_ = U32(entry);
      resource_size_ = U32(entry + 4);
    }
  }
  // The section table follows the declared size of the optional header, not a fixed one. Each
  // section header takes 40 bytes.
  const uint64_t table = optional + optional_size;
  if (table + uint64_t{section_count} * 40 > file_size_) return false;
  sections_.reserve(section_count);
  for (uint64_t i = 0; i < section_count; ++i) {
    const uint64_t header = table + i * 40;
    sections_.push_back(SectionSpan{U32(header + 12), U32(header + 8), U32(header + 20), U32(header + 16)});
  }
  // A module without resources is still valid; the lookups see a zero resource_offset_ and find
  // nothing. The sections must be filled by now, because the mapping below searches them.
  if (resource_rva_ == 0) return true;
  resource_offset_ = RvaToFileOffset(resource_rva_, 16);
  if (resource_offset_ == 0) return false;
  // A directory declared past the end of the file is read as far as the file goes.
  resource_limit_ = std::min<uint64_t>(resource_size_, file_size_ - resource_offset_);
  return true;
}

// Zero stands for failure. The first section that covers the address decides: with a section at
// 0x3000 whose raw data starts at 0x1200, address 0x3010 maps to 0x1210. The byte count is checked
// against the end of the file, not of the section.
uint32_t Module::RvaToFileOffset(uint32_t rva, uint32_t byte_count) const {
  for (const SectionSpan& section : sections_) {
    if (section.virtual_address > rva) continue;
    const uint32_t delta = rva - section.virtual_address;
    if (delta >= std::max(section.virtual_size, section.raw_size)) continue;
    const uint64_t offset = uint64_t{section.raw_offset} + delta;
    if (offset + byte_count > file_size_ || offset > UINT32_MAX) return 0;
    return static_cast<uint32_t>(offset);
  }
  return 0;
}

// Unlike RvaToFileOffset, this accepts a range that is only partly there and reports the shorter
// length, so callers must use out_length rather than what they asked for. Only bytes stored in the
// file count, and both outputs stay untouched on failure.
bool Module::ViewAtRva(uint32_t rva, uint32_t wanted, const uint8_t** out, uint32_t* out_length) const {
  if (wanted == 0 || out == nullptr || out_length == nullptr) return false;
  if (image_size_ != 0 && rva >= image_size_) return false;
  for (const SectionSpan& section : sections_) {
    if (section.virtual_address > rva || rva - section.virtual_address >= section.raw_size) continue;
    const uint32_t delta = rva - section.virtual_address;
    const uint64_t offset = uint64_t{section.raw_offset} + delta;
    if (offset >= file_size_) return false;
    // With raw_size 0x200, delta 0x1F0 and 0x40 bytes wanted, at most 0x10 bytes are returned.
    uint64_t length = std::min<uint64_t>({uint64_t{section.raw_size} - delta, wanted, file_size_ - offset});
    if (image_size_ != 0) length = std::min<uint64_t>(length, image_size_ - rva);
    if (length == 0) return false;
    *out = base_ + offset;
    *out_length = static_cast<uint32_t>(length);
    return true;
  }
  return false;
}

// Table offsets count from the start of the resource directory, not of the file, and are checked
// against resource_limit_.
bool Module::ReadTable(uint64_t table, std::vector<ResourceEntry>* entries) const {
  entries->clear();
  if (table + 16 > resource_limit_) return false;
  const uint64_t at = resource_offset_ + table;
  // The header holds separate counts for named and numbered entries, which follow it as one run of
  // 8-byte records. The total is checked before anything is reserved.
  const uint64_t count = uint64_t{U16(at + 12)} + U16(at + 14);
  if (count > kMaxTableEntries || table + 16 + 8 * count > resource_limit_) return false;
  entries->reserve(count);
  for (uint64_t i = 0; i < count; ++i) {
    const uint32_t name = U32(at + 16 + 8 * i);
    const uint32_t target = U32(at + 20 + 8 * i);
    ResourceEntry entry;
    entry.is_string = (name & kHighBit) != 0;
    entry.id_or_name = entry.is_string ? name & ~kHighBit : name & 0xFFFF;
    entry.is_directory = (target & kHighBit) != 0;
    entry.offset = target & ~kHighBit;
    entries->push_back(entry);
  }
  return true;
}

// A name is a 16-bit length followed by that many UTF-16 units. An entry with a numeric id, or a
// name running past the directory, gives an empty string.
std::string Module::EntryName(const ResourceEntry& entry) const {
  const uint64_t at = entry.id_or_name;
  if (!entry.is_string || at + 2 > resource_limit_) return std::string();
  const uint64_t length = U16(resource_offset_ + at);
  if (length == 0 || at + 2 + 2 * length > resource_limit_) return std::string();
  return NarrowUtf16(base_ + resource_offset_ + at + 2, length, NarrowRule::kNames);
}

bool Module::EntryNameMatches(const ResourceEntry& entry, const ResourceKey& key) const {
  if (!key.is_string) return !entry.is_string && entry.id_or_name == key.id;
  if (!entry.is_string) return false;
  return EqualIgnoringAsciiCase(EntryName(entry), key.name);
}

// The search is linear and does not rely on the entries being sorted; entries that lead straight
// to data are passed over. The result points into the caller's vector and dies when that is
// refilled.
const ResourceEntry* Module::FirstDirectoryMatch(const std::vector<ResourceEntry>& entries,
                                                 const ResourceKey& key) const {
  for (const ResourceEntry& entry : entries)
    if (entry.is_directory && EntryNameMatches(entry, key)) return &entry;
  return nullptr;
}

bool Module::FindResourceData(const ResourceKey& type, const ResourceKey& name, ResourceData* out,
                              uint16_t language) const {
  if (resource_offset_ == 0 || resource_limit_ < 16 || out == nullptr) return false;
  std::vector<ResourceEntry> types;
  if (!ReadTable(0, &types)) return false;
  const ResourceEntry* type_entry = FirstDirectoryMatch(types, type);
  if (type_entry == nullptr) return false;
  std::vector<ResourceEntry> names;
  if (!ReadTable(type_entry->offset, &names)) return false;
  const ResourceEntry* name_entry = FirstDirectoryMatch(names, name);
  if (name_entry == nullptr) return false;
  std::vector<ResourceEntry> languages;
  if (!ReadTable(name_entry->offset, &languages) || languages.empty()) return false;
  // Without an exact language match the first entry is used, so a caller passing 0 still gets a
  // resource stored under another language.
  ResourceEntry chosen = languages.front();
  for (const ResourceEntry& entry : languages) {
    if (!entry.is_string && entry.id_or_name == language) {
      chosen = entry;
      break;
    }
  }
  if (chosen.is_directory) {
    // A fourth level is followed once, to its first entry; anything deeper is refused.
    std::vector<ResourceEntry> deeper;
    if (!ReadTable(chosen.offset, &deeper) || deeper.empty() || deeper.front().is_directory) return false;
    chosen = deeper.front();
  }
  // The chosen entry leads to a 16-byte record holding address, size and code page.
  const uint64_t entry = chosen.offset;
  if (entry + 16 > resource_limit_) return false;
  const uint64_t at = resource_offset_ + entry;
  const uint32_t rva = U32(at);
  const uint32_t size = U32(at + 4);
  // The data address is relative to the image, unlike the table offsets, so it has to go through
  // the sections.
  const uint32_t mapped = RvaToFileOffset(rva, size);
  // An empty resource is accepted even when its address maps nowhere; data then points at the
  // start of the file and size 0 forbids reading it.
  if (size != 0 && mapped == 0) return false;
  out->data = base_ + mapped;
  out->size = size;
  out->code_page = U32(at + 8);
  out->language = chosen.is_string ? 0 : static_cast<uint16_t>(chosen.id_or_name);
  return true;
}

std::vector<ResourceKey> Module::ListResourceNames(const ResourceKey& type) const {
  std::vector<ResourceKey> keys;
  if (resource_offset_ == 0) return keys;
  std::vector<ResourceEntry> entries;
  if (!ReadTable(0, &entries)) return keys;
  const ResourceEntry* type_entry = FirstDirectoryMatch(entries, type);
  // The offset is passed by value, so it is already copied when ReadTable clears the vector that
  // type_entry points into. The pointer must not be used after this call.
  if (type_entry == nullptr || !ReadTable(type_entry->offset, &entries)) return keys;
  for (const ResourceEntry& entry : entries)
    keys.push_back(entry.is_string ? ResourceKey::Name(EntryName(entry))
                                   : ResourceKey::Id(static_cast<uint16_t>(entry.id_or_name)));
  return keys;
}

bool Module::LoadStringText(uint32_t id, std::string* out) const {
  if (out == nullptr) return false;
  out->clear();
  ResourceData block;
  // Strings are stored in blocks of 16, numbered from 1. Id 1000 is in block 63, since 1000 >> 4
  // is 62, at index 8.
  const auto block_id = static_cast<uint16_t>((id >> 4) + 1);
  if (!FindResourceData(ResourceKey::Id(kStringTableType), ResourceKey::Id(block_id), &block, 0)) return false;
  const uint64_t size = block.size;
  uint64_t at = 0;
  // Strings have no index, so the earlier ones are stepped over by their lengths. The loop ends at
  // index 15 at the latest, or sooner when the block runs out.
  for (uint32_t index = 0;; ++index) {
    if (at + 2 > size) return false;
    const uint64_t length = ReadLe16(block.data + at);
    if (at + 2 + 2 * length > size) return false;
    if (index == (id & 15)) {
      *out = NarrowUtf16(block.data + at + 2, length, NarrowRule::kText);
      // Unused slots have length zero, so an empty string is reported as not found.
      return length != 0;
    }
    at += 2 + 2 * length;
  }
}

// When the table is missing, out keeps its earlier contents; it is cleared only once the table is
// found.
bool Module::LoadAcceleratorEntries(const ResourceKey& name, std::vector<ACCEL>* out) const {
  ResourceData table;
  if (out == nullptr || !FindResourceData(ResourceKey::Id(kAcceleratorType), name, &table, 0)) return false;
  out->clear();
  // Records are 8 bytes long and a shorter remainder is ignored, so 20 bytes give at most two
  // entries.
  for (uint64_t at = 0; at + 8 <= table.size; at += 8) {
    const uint8_t* entry = table.data + at;
    const uint8_t flags = entry[0];
    // The top bit only marks the end of the table, so it is removed from the flags handed out.
    out->push_back(ACCEL{static_cast<BYTE>(flags & 0x7F), ReadLe16(entry + 2), ReadLe16(entry + 4)});
    if ((flags & 0x80) != 0) break;  // the last entry of the table
  }
  return true;
}

}  // namespace qor::minwin
