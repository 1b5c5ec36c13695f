// Saved fields: members read, written and checksummed in the order given, each in the form of its
// type (8, 16 or 32 bits, or a key).
#pragma once

#include <array>
#include <cstdint>
#include <tuple>
#include <type_traits>

#include "core/base/crc32.h"
#include "core/base/object_key.h"
#include "core/base/save_stream.h"

namespace qor {

namespace property_detail {

template <class Field>
void AddFieldToCrc(Crc32& crc, const Field& field) {
  if constexpr (std::is_same_v<Field, ObjectKey>) {
    field.AddToCrc(crc);
  } else if constexpr (std::is_same_v<Field, TypeKey>) {
    crc.AddUInt32(field.Value());
  } else if constexpr (std::is_same_v<Field, int32_t> || std::is_same_v<Field, uint32_t>) {
    crc.AddUInt32(static_cast<uint32_t>(field));
  } else if constexpr (std::is_same_v<Field, int16_t> || std::is_same_v<Field, uint16_t>) {
    crc.AddUInt16(static_cast<uint16_t>(field));
  } else {
    static_assert(std::is_same_v<Field, uint8_t>, "saved fields are 8, 16 or 32 bits wide, or keys");
    crc.AddBytes(&field, 1);
  }
}

template <class Field>
inline constexpr bool kIsWordField = std::is_same_v<Field, ObjectKey> || std::is_same_v<Field, TypeKey> ||
                                     std::is_same_v<Field, int32_t> || std::is_same_v<Field, uint32_t>;

template <class Field>
inline constexpr bool kIsSavedField = kIsWordField<Field> || std::is_same_v<Field, int16_t> ||
                                      std::is_same_v<Field, uint16_t> || std::is_same_v<Field, uint8_t>;

// How many bytes the field adds to the checksum.
template <class Field>
inline constexpr int kCrcBytes = kIsWordField<Field> ? 4 : static_cast<int>(sizeof(Field));

// The field's checksummed bytes as the low bytes of a word, least significant first.
template <class Field>
constexpr uint32_t CrcBitsOf(const Field& field) {
  if constexpr (std::is_same_v<Field, ObjectKey> || std::is_same_v<Field, TypeKey>) {
    return field.Value();
  } else if constexpr (std::is_same_v<Field, int16_t> || std::is_same_v<Field, uint16_t>) {
    return static_cast<uint16_t>(field);
  } else if constexpr (std::is_same_v<Field, uint8_t>) {
    return field;
  } else {
    return static_cast<uint32_t>(field);
  }
}

// The fields' bytes in checksum order, packed into whole words (the total is a multiple of four).
template <int kWords, class... Fields>
constexpr std::array<uint32_t, kWords> PackCrcWords(const Fields&... fields) {
  std::array<uint32_t, kWords> words{};
  int offset = 0;
  const auto put = [&](uint32_t bits, int size) {
    for (int byte = 0; byte < size; ++byte, ++offset) {
      words[offset / 4] |= ((bits >> (8 * byte)) & 0xFFu) << (8 * (offset % 4));
    }
  };
  (put(CrcBitsOf(fields), kCrcBytes<Fields>), ...);
  return words;
}

// The fields' bytes go in as one run of words where they make whole words (as most classes' do); any
// other list field by field. The bytes are the same either way.
template <class... Fields>
void AddFieldsToCrc(Crc32& crc, const Fields&... fields) {
  constexpr int kBytes = (0 + ... + kCrcBytes<Fields>);
  if constexpr (sizeof...(Fields) == 0) {
    return;
  } else if constexpr ((kIsWordField<Fields> && ...) && sizeof...(Fields) <= Crc32::kLongestRun) {
    crc.AddUInt32s(CrcBitsOf(fields)...);
  } else if constexpr (kBytes % 4 == 0 && kBytes / 4 <= Crc32::kLongestRun) {
    const auto words = PackCrcWords<kBytes / 4>(fields...);
    std::apply([&](auto... word) { crc.AddUInt32s(word...); }, words);
  } else {
    (AddFieldToCrc(crc, fields), ...);
  }
}

// The fields' saved forms side by side, handed to the stream in one write. A field is saved as its
// checksummed bytes: a key or a 32-bit word as four, the narrower ones as their own width, least
// significant first.
template <class... Fields>
void WriteFields(io::ostream& out, const Fields&... fields) {
  static_assert((kIsSavedField<Fields> && ...), "saved fields are 8, 16 or 32 bits wide, or keys");
  constexpr int kBytes = (0 + ... + kCrcBytes<Fields>);
  if constexpr (sizeof...(Fields) == 0) {
    return;
  } else if constexpr ((kIsWordField<Fields> && ...)) {
    WriteInt32s(out, CrcBitsOf(fields)...);
  } else {
    // Straight into the stream's area where it has the room (see WriteInt32s), else through a local copy.
    const auto fill = [&](uint8_t* at) {
      const auto put = [&at](uint32_t bits, int size) {
        for (int byte = 0; byte < size; ++byte) *at++ = static_cast<uint8_t>(bits >> (8 * byte));
      };
      (put(CrcBitsOf(fields), kCrcBytes<Fields>), ...);
    };
    if (char* room = out.TakeRoom(kBytes)) {
      fill(reinterpret_cast<uint8_t*>(room));
      return;
    }
    uint8_t bytes[kBytes];
    fill(bytes);
    out.write(bytes, kBytes);
  }
}

// The fields from one read of their saved forms side by side (see WriteFields): a short read sets the
// fields it holds whole and leaves the rest as they were.
template <class... Fields>
void ReadFields(io::istream& in, Fields&... fields) {
  static_assert((kIsSavedField<Fields> && ...), "saved fields are 8, 16 or 32 bits wide, or keys");
  constexpr int kBytes = (0 + ... + kCrcBytes<Fields>);
  if constexpr (sizeof...(Fields) == 0) {
    return;
  } else {
    // Read in place where the stream's area holds them all (see ReadInt32s), else from a local copy.
    uint8_t copy[kBytes];
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(in.TakeBytes(kBytes));
    if (bytes == nullptr) {
      in.read(copy, kBytes);
      bytes = copy;
    }
    const int held = in.gcount();
    int offset = 0;
    const auto take = [&](auto& field) {
      using Field = std::remove_reference_t<decltype(field)>;
      constexpr int kSize = kCrcBytes<Field>;
      if (offset + kSize <= held) {
        uint32_t bits = 0;
        if constexpr (kSize == 4) {
          bits = stream_words::FromLittleEndian(bytes + offset);
        } else {
          for (int byte = 0; byte < kSize; ++byte) bits |= uint32_t(bytes[offset + byte]) << (8 * byte);
        }
        if constexpr (std::is_same_v<Field, ObjectKey> || std::is_same_v<Field, TypeKey>) {
          field = Field(bits);
        } else {
          field = static_cast<Field>(bits);
        }
      }
      offset += kSize;
    };
    (take(fields), ...);
  }
}

}  // namespace property_detail

template <auto... Members>
struct SavedFields {
  // A short read leaves the remaining fields as they were and shows in the stream's state: 0.
  template <class Obj>
  static int32_t Read(io::istream& in, Obj& object) {
    property_detail::ReadFields(in, object.*Members...);
    return in.good() ? 1 : 0;
  }
  template <class Obj>
  static int32_t Write(io::ostream& out, const Obj& object) {
    property_detail::WriteFields(out, object.*Members...);
    return out.good() ? 1 : 0;
  }
  template <class Obj>
  static int32_t AddToCrc(Crc32& crc, const Obj& object) {
    property_detail::AddFieldsToCrc(crc, object.*Members...);
    return 1;
  }
};

}  // namespace qor
