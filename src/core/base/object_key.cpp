// Stream and checksum forms of object keys, and the fixed character keys.
#include "core/base/object_key.h"

#include "core/base/crc32.h"
#include "core/base/save_stream.h"

namespace qor {

int ObjectKey::Read(io::istream& in) {
  ReadInt32(in, &value_);
  return 1;
}

int ObjectKey::Write(io::ostream& out) const {
  WriteInt32(out, &value_);
  return 1;
}

// Compares the whole word, so both type code and instance must match: 0x31000241 is accepted,
// 0x31000242 is not.
bool IsMajorCharacterKey(uint32_t key_value) {
  for (ObjectKey key : {kMajorChar30Key, kImsaKey, kTarvoKey, kDoskelKey, kMajorChar34Key, kMajorChar35Key}) {
    if (key.Value() == key_value) return true;
  }
  return false;
}

// The major keys left out here are 0x31000241 and 0x33000243; they pass IsMajorCharacterKey but
// not this test.
bool IsLeaderCharacterKey(uint32_t key_value) {
  for (ObjectKey key : {kMajorChar30Key, kTarvoKey, kMajorChar34Key, kMajorChar35Key}) {
    if (key.Value() == key_value) return true;
  }
  return false;
}

}  // namespace qor
