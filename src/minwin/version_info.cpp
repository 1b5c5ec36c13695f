// The version functions over the PE reader. A version block comes from an outside file: every node is
// bounded by its parent, and its nesting by kMaxVersionDepth.
#include "minwin/version_info.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "minwin/ascii_case.h"
#include "minwin/little_endian.h"
#include "minwin/module.h"
#include "minwin/module_cache.h"
#include "os/miss_trace.h"

namespace qor::minwin {
namespace {

// Reads a PE file's version resource and answers queries over it. The two GetFileVersionInfo calls
// each open the file afresh through ReadVersionResource, one to report the size and one to copy
// the block into the caller's buffer. VerQueryValueA then parses that buffer into a temporary tree
// of nodes on each query and walks a backslash path through it. Nothing is kept between calls
// except the narrowed mark written into the caller's block. Language names come from a fixed table
// and need no block.
constexpr uint16_t kVersionType = 16;
constexpr uint16_t kTextType = 1;
// The type word a text value gets once it is narrowed in place: the mark travels with the block, so a
// block at an address another one used before is still narrowed, and a narrowed one never twice.
constexpr uint16_t kNarrowedTextType = 0x7E01;

// Rounds up to a multiple of 4: 5 becomes 8, 8 stays 8. Offsets count from the start of the node
// being parsed.
uint64_t Align4(uint64_t offset) { return (offset + 3) & ~uint64_t{3}; }

constexpr std::pair<uint16_t, std::string_view> kLanguageNames[] = {
    {0x0000, "Language Neutral"},
    {0x0400, "Process Default Language"},
    {0x0401, "Arabic"},
    {0x0404, "Chinese (Traditional)"},
    {0x0405, "Czech"},
    {0x0406, "Danish"},
    {0x0407, "German (Standard)"},
    {0x0408, "Greek"},
    {0x0409, "English (United States)"},
    {0x040A, "Spanish (Traditional Sort)"},
    {0x040B, "Finnish"},
    {0x040C, "French (Standard)"},
    {0x040D, "Hebrew"},
    {0x040E, "Hungarian"},
    {0x0410, "Italian (Standard)"},
    {0x0411, "Japanese"},
    {0x0412, "Korean"},
    {0x0413, "Dutch (Standard)"},
    {0x0414, "Norwegian (Bokmal)"},
    {0x0415, "Polish"},
    {0x0416, "Portuguese (Brazilian)"},
    {0x0419, "Russian"},
    {0x041D, "Swedish"},
    {0x041F, "Turkish"},
    {0x0804, "Chinese (Simplified)"},
    {0x0807, "German (Swiss)"},
    {0x0809, "English (United Kingdom)"},
    {0x080C, "French (Belgian)"},
    {0x0816, "Portuguese (Standard)"},
    {0x0C07, "German (Austrian)"},
    {0x0C09, "English (Australian)"},
    {0x0C0A, "Spanish (Modern Sort)"},
    {0x0C0C, "French (Canadian)"},
    {0x1009, "English (Canadian)"},
};

}  // namespace

// Leaves `out` untouched on failure. The bytes are copied because the module that holds them is
// released on return.
bool ReadVersionResource(const std::string& file_name, std::vector<uint8_t>* out) {
  std::unique_ptr<Module> module = Module::OpenFile(file_name);
  const ModuleCache* cache = CurrentModuleCache();
  // Without a module cache the folder stays empty, which skips the second lookup.
  const std::string folder = cache != nullptr ? cache->InstallDir() : std::string();
  // Unlike LoadLibraryA, a drive prefix alone does not keep the name out of the install folder.
  if (module == nullptr && file_name.find_first_of("/\\") == std::string::npos && !folder.empty()) {
    module = Module::OpenFile(JoinPath(folder, file_name));
  }
  // Traced only once both lookups have failed, so a file found in the install folder leaves no
  // miss.
  if (module == nullptr) os::TraceMiss("library " + file_name);
  if (module == nullptr || out == nullptr) return false;
  const std::vector<ResourceKey> names = module->ListResourceNames(ResourceKey::Id(kVersionType));
  if (names.empty()) {
    TraceResourceMiss(module.get(), ResourceKey::Id(kVersionType), ResourceKey::Id(1));
    return false;
  }
  ResourceData data;
  if (!module->FindResourceData(ResourceKey::Id(kVersionType), names.front(), &data, 0)) return false;
  if (!VersionBlockFits(data.data, data.size)) return false;
  out->assign(data.data, data.data + data.size);
  return true;
}

// Six bytes hold the length, value length and type words, the least a root can claim.
bool VersionBlockFits(const uint8_t* block, uint64_t size) {
  return block != nullptr && size >= 6 && ReadLe16(block) >= 6 && ReadLe16(block) <= size;
}

// Layout for the key "Name" and a 3-unit text value: header 0 to 5, key 6 to 13, terminator 14,
// value at 16 to 21, children from 24.
uint32_t ParseVersionNode(uint8_t* node, const uint8_t* end, VersionNode* out, int depth) {
  if (node == nullptr || out == nullptr || end < node || end - node < 6 || depth > kMaxVersionDepth) return 0;
  const uint64_t length = ReadLe16(node);
  if (length < 6 || length > static_cast<uint64_t>(end - node)) return 0;
  const uint16_t value_length = ReadLe16(node + 2);
  const uint16_t type = ReadLe16(node + 4);
  *out = VersionNode{};
  out->start = node;
  // A narrowed value still counts as text, so its original two bytes per unit are skipped and the
  // children are found where they were.
  out->is_text = type == kTextType || type == kNarrowedTextType;
  out->is_narrowed = type == kNarrowedTextType;
  out->value_length = value_length;
  uint64_t key_end = 8;
  if (length >= 8) {
    uint64_t at = 6;
    std::string key;
    while (at + 2 <= length && ReadLe16(node + at) != 0) {
      key += NarrowUtf16(node + at, 1, NarrowRule::kNames);
      at += 2;
    }
    out->key = std::move(key);
    // An unterminated key leaves this past `length`, so the bounds check below refuses the node.
    key_end = at + 2;
  }
  const uint64_t value_offset = Align4(key_end);
  const uint64_t value_bytes = out->is_text ? uint64_t{value_length} * 2 : value_length;
  if (value_offset + value_bytes > length) return 0;
  if (value_length != 0) out->value = node + value_offset;
  uint64_t child = Align4(value_offset + value_bytes);
  // Each accepted child has a nonzero length, so the offset advances and the loop ends. The
  // child's limit is this node's end, not the whole block's.
  while (child + 6 <= length) {
    VersionNode parsed;
    const uint32_t child_length = ParseVersionNode(node + child, node + length, &parsed, depth + 1);
    if (child_length == 0) break;
    out->children.push_back(std::move(parsed));
    child += Align4(child_length);
  }
  return static_cast<uint32_t>(length);
}

// The caller must own `length` readable bytes at `block`.
bool ParseVersionBlock(uint8_t* block, uint64_t length, VersionNode* out) {
  return block != nullptr && ParseVersionNode(block, block + length, out, 0) != 0;
}

// The root's own key is not compared. Leading, doubled and trailing backslashes are skipped, and
// of equal keys the first child wins. The result points into `root` and lives no longer than it.
const VersionNode* FindVersionNode(const VersionNode& root, std::string_view path) {
  const VersionNode* node = &root;
  size_t at = 0;
  while (at < path.size()) {
    if (path[at] == '\\') {
      ++at;
      continue;
    }
    // The last component has no backslash after it; npos is then cut to the path's end.
    const size_t stop = std::min(path.find('\\', at), path.size());
    const std::string_view component = path.substr(at, stop - at);
    const VersionNode* next = nullptr;
    for (const VersionNode& child : node->children) {
      if (EqualIgnoringAsciiCase(child.key, component)) {
        next = &child;
        break;
      }
    }
    if (next == nullptr) return nullptr;
    node = next;
    at = stop;
  }
  return node;
}

std::string_view LanguageName(uint16_t language) {
  for (const auto& [id, name] : kLanguageNames)
    if (id == language) return name;
  return "Unknown";
}

// The handle is zeroed before the file is read, so it is set on failure too.
DWORD GetFileVersionInfoSizeA(const char* file_name, DWORD* handle) {
  if (handle != nullptr) *handle = 0;
  std::vector<uint8_t> bytes;
  if (file_name == nullptr || !ReadVersionResource(file_name, &bytes)) return 0;
  return static_cast<DWORD>(bytes.size());
}

BOOL GetFileVersionInfoA(const char* file_name, DWORD, DWORD size, void* buffer) {
  std::vector<uint8_t> bytes;
  if (buffer == nullptr || file_name == nullptr || !ReadVersionResource(file_name, &bytes)) return 0;
  // The size is checked against the resource as read now, not as an earlier size query saw it.
  if (size < bytes.size()) return 0;
  std::memcpy(buffer, bytes.data(), bytes.size());
  return 1;
}

// The tree dies on return, but the value pointer handed out points into the caller's block and
// lasts as long as that does.
BOOL VerQueryValueA(const void* block, const char* sub_block, void** value, UINT* length) {
  if (block == nullptr || sub_block == nullptr || value == nullptr) return 0;
  // The block is the caller's own writable copy (from GetFileVersionInfoA): its text values are
  // narrowed inside it, as the Win32 call does.
  auto* bytes = static_cast<uint8_t*>(const_cast<void*>(block));
  VersionNode root;
  if (!ParseVersionBlock(bytes, ReadLe16(bytes), &root)) return 0;
  const std::string_view path = sub_block;
  // The root's value is returned as it stands, without narrowing.
  if (path.empty() || path == "\\") {
    *value = root.value;
    if (length != nullptr) *length = root.value_length;
    return root.value != nullptr ? 1 : 0;
  }
  const VersionNode* node = FindVersionNode(root, path);
  if (node == nullptr || node->value == nullptr) return 0;
  if (node->is_text && !node->is_narrowed) {
    // Unit i is read from bytes 2i and 2i+1 and written to byte i. A unit above 0xFF becomes '?';
    // the length in the block keeps its count, which now equals the bytes.
    for (uint32_t i = 0; i < node->value_length; ++i) {
      const uint8_t low = node->value[2 * i];
      const uint8_t high = node->value[2 * i + 1];
      node->value[i] = high == 0 ? low : '?';  // writes trail the reads, so in place is safe
    }
    // The type word sits at bytes 4 and 5, low byte first. It is marked after the loop, and the
    // next parse reads it as is_narrowed.
    node->start[4] = static_cast<uint8_t>(kNarrowedTextType & 0xFF);
    node->start[5] = static_cast<uint8_t>(kNarrowedTextType >> 8);
  }
  *value = node->value;
  if (length != nullptr) *length = node->value_length;
  return 1;
}

DWORD VerLanguageNameA(DWORD language, char* buffer, DWORD size) {
  // Checked before the cast, which would otherwise turn 0x10409 into 0x0409 and name it English
  // (United States).
  const std::string_view name = language > 0xFFFF ? "Unknown" : LanguageName(static_cast<uint16_t>(language));
  if (buffer == nullptr || size == 0) return static_cast<DWORD>(name.size());
  const size_t copied = std::min<size_t>(name.size(), size - 1);
  std::memcpy(buffer, name.data(), copied);
  buffer[copied] = '\0';
  // For "Czech", a size of 4 stores "Cze" and answers 3; a size of 10 stores it whole and answers
  // 5. The terminator is not counted.
  return name.size() >= size - 1 ? size - 1 : static_cast<DWORD>(name.size());
}

}  // namespace qor::minwin
