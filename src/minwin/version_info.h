// Version resources: the first version block of a PE file, its tree of nodes, backslash paths through it,
// text values narrowed in place, and language ids named in English.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "minwin/win32_types.h"

namespace qor::minwin {

// One node of a version block, parsed per query; its value points into the caller's block.
struct VersionNode {
  std::string key;  // narrowed by the names rule
  uint8_t* value = nullptr;  // null when the value length is 0
  uint32_t value_length = 0;  // units for a text value, bytes for a raw one
  bool is_text = false;
  bool is_narrowed = false;  // a text value this reader has already narrowed to bytes in place
  uint8_t* start = nullptr;  // the node's first byte, where its type word is
  std::vector<VersionNode> children;
};

// Blocks nest four deep in practice; deeper ones are refused rather than followed down the stack.
inline constexpr int kMaxVersionDepth = 32;

// The bytes of the file's first version resource (type 16); a bare name missing from the working folder
// is also looked for in the install folder of the installed module cache.
bool ReadVersionResource(const std::string& file_name, std::vector<uint8_t>* out);
// True when the block's root node claims no more than the resource holds. VerQueryValueA reads as far as
// the root's length says, so a longer claim would send it past the caller's copy: such a resource is
// refused.
bool VersionBlockFits(const uint8_t* block, uint64_t size);
// The node at `node` ending at or before `end`: its length, or 0 for a malformed node. A malformed child
// ends its parent's child list; children below kMaxVersionDepth are not read.
uint32_t ParseVersionNode(uint8_t* node, const uint8_t* end, VersionNode* out, int depth = 0);
bool ParseVersionBlock(uint8_t* block, uint64_t length, VersionNode* out);
// The node at a backslash path below the root (components compared ignoring ASCII case), or null.
const VersionNode* FindVersionNode(const VersionNode& root, std::string_view path);
// The English name of a language id; "Unknown" for an id not in the table.
std::string_view LanguageName(uint16_t language);

// The size of the file's version resource; 0 without one, or for one that VersionBlockFits refuses.
DWORD GetFileVersionInfoSizeA(const char* file_name, DWORD* handle);
// 1 when the whole version resource fit into the buffer and was copied; a short buffer is left untouched.
BOOL GetFileVersionInfoA(const char* file_name, DWORD handle, DWORD size, void* buffer);
// Finds the value at the path; a text value is narrowed to 8-bit text inside the block the first time,
// and the block records that, so a later query answers the same bytes without narrowing them again.
BOOL VerQueryValueA(const void* block, const char* sub_block, void** value, UINT* length);
// Copies at most size - 1 bytes of the name and a terminator; answers the bytes the name needed or got.
DWORD VerLanguageNameA(DWORD language, char* buffer, DWORD size);

}  // namespace qor::minwin
