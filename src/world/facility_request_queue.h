// The first-in, first-out lines in which a side parks processing facilities waiting for material.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>

#include "core/base/classic_stream.h"
#include "core/base/crc32.h"
#include "core/base/object_key.h"

namespace qor {

// One waiting facility. The stamp is the facility's stamp when it asked: a facility that left and
// re-entered its waiting state since carries another stamp, so the request is recognised as stale.
struct FacilityRequest {
  int32_t valid = 1;
  ObjectKey facility;
  int32_t stamp = 0;

  FacilityRequest() = default;
  FacilityRequest(ObjectKey key, int32_t facility_stamp) : facility(key), stamp(facility_stamp) {}
};

class FacilityRequestQueue {
 public:
  // A saved line holds at most one request per waiting facility; no galaxy comes near this many, so
  // a larger count is hostile input and is refused before any entry is read.
  static constexpr uint32_t kMaxReadCount = 0x10000;

  FacilityRequestQueue() = default;
  ~FacilityRequestQueue() { Clear(); }
  FacilityRequestQueue(const FacilityRequestQueue&) = delete;
  FacilityRequestQueue& operator=(const FacilityRequestQueue&) = delete;

  // Takes the request out of the holder and appends it; 0 for an empty holder.
  int32_t Push(std::unique_ptr<FacilityRequest>& request);
  int32_t Push(std::unique_ptr<FacilityRequest>&& request) { return Push(request); }
  // The front request, now owned by the caller; null when the line is empty.
  std::unique_ptr<FacilityRequest> Pop();
  // Entries naming the same facility with the same stamp.
  int32_t CountMatching(const FacilityRequest& request) const;
  void Clear() { entries_.clear(); }

  int32_t GetStatus() const { return status_; }
  uint32_t Size() const { return static_cast<uint32_t>(entries_.size()); }
  const FacilityRequest* At(uint32_t index) const {
    return index < entries_.size() ? entries_[index].get() : nullptr;
  }

  // Read clears the line first; it answers 1 only when every counted entry was read. Entries read
  // before a failure stay in the line.
  int32_t Read(io::istream& in);
  int32_t Write(io::ostream& out) const;
  int32_t AddToCrc(Crc32& crc) const;

 private:
  int32_t status_ = 1;
  std::deque<std::unique_ptr<FacilityRequest>> entries_;
};

}  // namespace qor
