// Byte writing and reading for the LAN layer's headers and payloads: every number's byte order is in its
// routine's name (plain little-endian, Be big-endian), and every reader checks what is left before it reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qor::net {

using Bytes = std::vector<uint8_t>;
using ByteSpan = std::span<const uint8_t>;

// The longest string a sized-string reader accepts unless it is given another bound.
inline constexpr uint32_t kMaxSizedStringLength = 4096;

void AppendU8(Bytes& out, uint8_t value);
void AppendU16(Bytes& out, uint16_t value);
void AppendU32(Bytes& out, uint32_t value);
void AppendU64(Bytes& out, uint64_t value);
void AppendU16Be(Bytes& out, uint16_t value);
void AppendU32Be(Bytes& out, uint32_t value);
void AppendU64Be(Bytes& out, uint64_t value);
void AppendBytes(Bytes& out, ByteSpan bytes);
void AppendBytes(Bytes& out, std::string_view bytes);
// A little-endian u32 length, then the bytes. The caller keeps the text within the reader's bound.
void AppendSizedString(Bytes& out, std::string_view text);

// Each reader reads at the cursor and moves it past what it read; when too few bytes remain (or a length
// is over its bound) it answers false and leaves the cursor and the value as they were.
bool ReadU8(ByteSpan bytes, size_t& cursor, uint8_t& value);
bool ReadU16(ByteSpan bytes, size_t& cursor, uint16_t& value);
bool ReadU32(ByteSpan bytes, size_t& cursor, uint32_t& value);
bool ReadU64(ByteSpan bytes, size_t& cursor, uint64_t& value);
bool ReadU16Be(ByteSpan bytes, size_t& cursor, uint16_t& value);
bool ReadU32Be(ByteSpan bytes, size_t& cursor, uint32_t& value);
bool ReadU64Be(ByteSpan bytes, size_t& cursor, uint64_t& value);
// The next `count` bytes as a view into `bytes`.
bool ReadBytes(ByteSpan bytes, size_t& cursor, size_t count, ByteSpan& view);
bool ReadSizedString(ByteSpan bytes, size_t& cursor, std::string& text, uint32_t max_length = kMaxSizedStringLength);

}  // namespace qor::net
