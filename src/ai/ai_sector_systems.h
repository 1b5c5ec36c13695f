// The records of a sector's systems that a sector scan or evaluation holds: up to ten in order, with a
// count, so that a sector of fewer systems leaves no empty places for a refresh or a save to read.
#pragma once

#include <array>
#include <cstdint>

#include "core/base/object_key.h"
#include "core/base/object_key_set.h"
#include "core/base/save_stream.h"

namespace qor {

template <class System>
class AiSectorSystems {
 public:
  static constexpr int32_t kMax = 10;

  int32_t Count() const { return count_; }
  // The record at the place; null outside the filled places.
  System* At(int32_t index) const { return index >= 0 && index < count_ ? systems_[size_t(index)] : nullptr; }
  // Appends the record; 0 when it is null or all places are taken.
  int32_t Add(System* system) {
    if (system == nullptr || count_ >= kMax) return 0;
    systems_[size_t(count_++)] = system;
    return 1;
  }
  void Clear() {
    count_ = 0;
    systems_.fill(nullptr);
  }

  // The count, then the keys of the filled places.
  void Write(io::ostream& out) const {
    WriteInt32(out, count_);
    for (int32_t i = 0; i < count_; ++i) systems_[size_t(i)]->GetKey().Write(out);
  }
  // The count (more than ten fails the stream) and that many keys, kept for Resolve.
  void Read(io::istream& in) {
    int32_t count = 0;
    ReadInt32(in, &count);
    read_keys_.fill(ObjectKey::Null());
    if (!io::IsStreamGood(in)) return;
    if (count < 0 || count > kMax) {
      in.setstate(io::ios::failbit);
      return;
    }
    for (int32_t i = 0; i < count; ++i) read_keys_[size_t(i)].Read(in);
  }
  // The read keys looked up in the set: each record found is held again and handed to `hold`; keys
  // without a record are dropped.
  template <class Hold>
  void Resolve(const ObjectKeySet& set, Hold hold) {
    Clear();
    for (ObjectKey key : read_keys_) {
      if (!key.IsValid()) continue;
      System* system = static_cast<System*>(set.Find(key));
      if (Add(system) == 1) hold(*system);
    }
    read_keys_.fill(ObjectKey::Null());
  }

 private:
  int32_t count_ = 0;
  std::array<System*, kMax> systems_{};
  std::array<ObjectKey, kMax> read_keys_{};
};

}  // namespace qor
