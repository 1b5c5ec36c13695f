/*
 * Turns integers, raw bytes and length-prefixed strings into a byte vector and back. Four private
 * templates do the integer work by shifting, so the result does not depend on the machine's own
 * byte order; the public functions fix the width through their parameter type. Writers append at
 * the end, while readers share a caller-held cursor that advances only on success, so fields must
 * be read in the order they were written.
 */
#include "net/byte_codec.h"

namespace qor::net {

namespace {

// Byte i is the value shifted right by 8 * i: a 16-bit 0x1234 goes out as 34 12.
template <typename T>
void AppendLittle(Bytes& out, T value) {
  for (size_t i = 0; i < sizeof(T); ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

template <typename T>
void AppendBig(Bytes& out, T value) {
  // The index runs from sizeof(T) down to 1 because an unsigned one could not fall below 0 to end
  // the loop.
  for (size_t i = sizeof(T); i > 0; --i) out.push_back(static_cast<uint8_t>(value >> (8 * (i - 1))));
}

template <typename T>
bool ReadLittle(ByteSpan bytes, size_t& cursor, T& value) {
  // The cursor is compared first, since the subtraction would wrap to a huge count if it lay past
  // the end.
  if (cursor > bytes.size() || bytes.size() - cursor < sizeof(T)) return false;
  T result = 0;
  // Each byte is widened to T before the shift; a promoted int could not be shifted by the 56 bits
  // a uint64_t needs.
  for (size_t i = 0; i < sizeof(T); ++i) result |= static_cast<T>(static_cast<T>(bytes[cursor + i]) << (8 * i));
  value = result;
  cursor += sizeof(T);
  return true;
}

template <typename T>
bool ReadBig(ByteSpan bytes, size_t& cursor, T& value) {
  if (cursor > bytes.size() || bytes.size() - cursor < sizeof(T)) return false;
  T result = 0;
  // Bytes 12 34 give 0x12, then 0x1234.
  for (size_t i = 0; i < sizeof(T); ++i) result = static_cast<T>((result << 8) | bytes[cursor + i]);
  value = result;
  cursor += sizeof(T);
  return true;
}

}  // namespace

void AppendU8(Bytes& out, uint8_t value) { out.push_back(value); }
void AppendU16(Bytes& out, uint16_t value) { AppendLittle(out, value); }
void AppendU32(Bytes& out, uint32_t value) { AppendLittle(out, value); }
void AppendU64(Bytes& out, uint64_t value) { AppendLittle(out, value); }
void AppendU16Be(Bytes& out, uint16_t value) { AppendBig(out, value); }
void AppendU32Be(Bytes& out, uint32_t value) { AppendBig(out, value); }
void AppendU64Be(Bytes& out, uint64_t value) { AppendBig(out, value); }

void AppendBytes(Bytes& out, ByteSpan bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); }

void AppendBytes(Bytes& out, std::string_view bytes) {
  out.insert(out.end(), reinterpret_cast<const uint8_t*>(bytes.data()),
             reinterpret_cast<const uint8_t*>(bytes.data()) + bytes.size());
}

void AppendSizedString(Bytes& out, std::string_view text) {
  AppendU32(out, static_cast<uint32_t>(text.size()));
  AppendBytes(out, text);
}

bool ReadU8(ByteSpan bytes, size_t& cursor, uint8_t& value) { return ReadLittle(bytes, cursor, value); }
bool ReadU16(ByteSpan bytes, size_t& cursor, uint16_t& value) { return ReadLittle(bytes, cursor, value); }
bool ReadU32(ByteSpan bytes, size_t& cursor, uint32_t& value) { return ReadLittle(bytes, cursor, value); }
bool ReadU64(ByteSpan bytes, size_t& cursor, uint64_t& value) { return ReadLittle(bytes, cursor, value); }
bool ReadU16Be(ByteSpan bytes, size_t& cursor, uint16_t& value) { return ReadBig(bytes, cursor, value); }
bool ReadU32Be(ByteSpan bytes, size_t& cursor, uint32_t& value) { return ReadBig(bytes, cursor, value); }
bool ReadU64Be(ByteSpan bytes, size_t& cursor, uint64_t& value) { return ReadBig(bytes, cursor, value); }

bool ReadBytes(ByteSpan bytes, size_t& cursor, size_t count, ByteSpan& view) {
  if (cursor > bytes.size() || bytes.size() - cursor < count) return false;
  // The view borrows the input's storage and must not outlive it.
  view = bytes.subspan(cursor, count);
  cursor += count;
  return true;
}

bool ReadSizedString(ByteSpan bytes, size_t& cursor, std::string& text, uint32_t max_length) {
  // Works on a copy of the cursor, so a good length followed by too few bytes leaves the caller's
  // cursor before the length.
  size_t at = cursor;
  uint32_t length = 0;
  if (!ReadU32(bytes, at, length) || length > max_length) return false;
  ByteSpan view;
  if (!ReadBytes(bytes, at, length, view)) return false;
  text.assign(reinterpret_cast<const char*>(view.data()), view.size());
  cursor = at;
  return true;
}

}  // namespace qor::net
