// A PE file mapped read-only as plain bytes: its headers, sections and resource directory, never run.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "minwin/win32_types.h"
#include "os/mapped_file.h"

namespace qor::minwin {

using MappedFile = os::MappedFile;

// One row of the section table: where a range of virtual addresses lies in the file.
struct SectionSpan {
  uint32_t virtual_address = 0;
  uint32_t virtual_size = 0;
  uint32_t raw_offset = 0;
  uint32_t raw_size = 0;
};

// How a resource type or name is asked for: a 16-bit id or a name compared ignoring ASCII case.
struct ResourceKey {
  bool is_string = false;
  uint16_t id = 0;
  std::string name;

  static ResourceKey Id(uint16_t id) { return ResourceKey{false, id, {}}; }
  static ResourceKey Name(std::string name) { return ResourceKey{true, 0, std::move(name)}; }
  // A Win32 name argument: a value up to 0xFFFF is the id itself, "#digits" is an id (modulo 65536, no
  // digits giving 0), any other text a name kept with its case. Null is id 0.
  static ResourceKey FromArgument(const char* argument);
};

// The key text the resource caches file a name under: a name keeps its case, an id and its "#digits"
// spelling share one key.
std::string ResourceCacheKey(const ResourceKey& key);

// One entry of a directory level as read from the file.
struct ResourceEntry {
  bool is_string = false;
  bool is_directory = false;
  uint32_t id_or_name = 0;  // the id, or the name's offset in the directory
  uint32_t offset = 0;      // the subdirectory table's or the data entry's offset in the directory
};

// A resource found: its bytes inside the mapped file, valid as long as the module.
struct ResourceData {
  const uint8_t* data = nullptr;
  uint32_t size = 0;
  uint32_t code_page = 0;
  uint16_t language = 0;
};

// UTF-16 narrowed to 8-bit text: names keep units below 0x80, texts units below 0x100; any other unit
// becomes '?'. `units` holds `count` little-endian units.
enum class NarrowRule { kNames, kText };
std::string NarrowUtf16(const uint8_t* units, size_t count, NarrowRule rule);

// One opened PE file: the object an HMODULE or HINSTANCE points to. Every read it makes lies inside the
// file, and every read inside the resource directory also inside the directory's declared size.
class Module {
 public:
  // Maps the file and reads its headers; null when it is missing, empty or no usable PE image.
  static std::unique_ptr<Module> OpenFile(const std::string& path);
  // The same reader over bytes the caller keeps alive for the module's life (fuzzing, benchmarks).
  static std::unique_ptr<Module> OpenBytes(const uint8_t* data, uint64_t size, std::string path);

  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;
  ~Module();

  const std::string& path() const { return path_; }
  const uint8_t* base() const { return base_; }
  uint64_t file_size() const { return file_size_; }
  bool is_pe32_plus() const { return pe32_plus_; }
  uint64_t image_base() const { return image_base_; }
  uint32_t image_size() const { return image_size_; }
  uint32_t resource_rva() const { return resource_rva_; }
  uint32_t resource_size() const { return resource_size_; }
  uint32_t resource_offset() const { return resource_offset_; }
  const std::vector<SectionSpan>& sections() const { return sections_; }

  // Counted by the module cache; a module opened directly belongs to its opener and the count is unused.
  int32_t reference_count() const { return reference_count_; }
  void set_reference_count(int32_t count) { reference_count_ = count; }

  // The file offset of `rva` when `byte_count` bytes from there lie in the file; 0 when not mappable.
  uint32_t RvaToFileOffset(uint32_t rva, uint32_t byte_count) const;
  // Up to `wanted` bytes of the raw data at `rva`, cut to its section, the file and the image size.
  bool ViewAtRva(uint32_t rva, uint32_t wanted, const uint8_t** out, uint32_t* out_length) const;
  bool EntryNameMatches(const ResourceEntry& entry, const ResourceKey& key) const;
  // Type, then name, then the language asked for (else the first stored).
  bool FindResourceData(const ResourceKey& type, const ResourceKey& name, ResourceData* out,
                        uint16_t language) const;
  // The names under a type in stored order; empty when the type is missing or its table unusable.
  std::vector<ResourceKey> ListResourceNames(const ResourceKey& type) const;
  // The string of `id` from the string tables, narrowed; false for a missing or empty string.
  bool LoadStringText(uint32_t id, std::string* out) const;

  // The accelerator table `name` (type 9); true when the resource was found, even when it holds none.
  bool LoadAcceleratorEntries(const ResourceKey& name, std::vector<ACCEL>* out) const;
  // The cursor (group 12, image 1) or icon (group 14, image 3) `name`, decoded; wanted width 0 takes the
  // widest entry of the group, then the deepest.
  bool LoadCursorImage(const ResourceKey& name, CursorImage* out, uint32_t wanted_width) const;
  bool LoadIconImage(const ResourceKey& name, CursorImage* out, uint32_t wanted_width) const;

 private:
  Module(std::unique_ptr<MappedFile> view, const uint8_t* base, uint64_t size, std::string path);

  bool ParseHeaders();
  // Reads the directory table at offset `table` (from the directory's start); false when unusable.
  bool ReadTable(uint64_t table, std::vector<ResourceEntry>* entries) const;
  // The entry's name narrowed by the names rule; empty when it does not lie inside the directory.
  std::string EntryName(const ResourceEntry& entry) const;
  const ResourceEntry* FirstDirectoryMatch(const std::vector<ResourceEntry>& entries, const ResourceKey& key) const;
  bool LoadGroupImage(uint16_t group_type, uint16_t image_type, const ResourceKey& name, bool is_cursor,
                      CursorImage* out, uint32_t wanted_width) const;

  // Little-endian reads at a file offset the caller has bounded.
  uint16_t U16(uint64_t offset) const;
  uint32_t U32(uint64_t offset) const;
  uint64_t U64(uint64_t offset) const;

  std::unique_ptr<MappedFile> view_;
  const uint8_t* base_ = nullptr;
  uint64_t file_size_ = 0;
  std::string path_;
  int32_t reference_count_ = 1;
  bool pe32_plus_ = false;
  uint64_t image_base_ = 0;
  uint32_t image_size_ = 0;
  uint32_t resource_rva_ = 0;
  uint32_t resource_size_ = 0;
  uint32_t resource_offset_ = 0;
  // The declared directory size cut to the end of the file: the bound of every read inside it.
  uint64_t resource_limit_ = 0;
  std::vector<SectionSpan> sections_;
};

}  // namespace qor::minwin
