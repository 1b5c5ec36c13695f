// Saved form and line operations of the facility request queue.
#include "world/facility_request_queue.h"

#include <new>

#include "core/base/save_stream.h"

namespace qor {

// Refusing an empty holder keeps null pointers out of entries_, so CountMatching, Write and
// AddToCrc can dereference each entry without testing it.
int32_t FacilityRequestQueue::Push(std::unique_ptr<FacilityRequest>& request) {
  if (!request) return 0;
  entries_.push_back(std::move(request));
  return 1;
}

std::unique_ptr<FacilityRequest> FacilityRequestQueue::Pop() {
  if (entries_.empty()) return nullptr;
  // The move leaves a null slot at the front, so pop_front must follow before anything else walks
  // the line.
  std::unique_ptr<FacilityRequest> front = std::move(entries_.front());
  entries_.pop_front();
  return front;
}

int32_t FacilityRequestQueue::CountMatching(const FacilityRequest& request) const {
  int32_t count = 0;
  for (const auto& entry : entries_) {
    // valid is not compared, so an entry whose valid is 0 still counts.
    if (entry->facility == request.facility && entry->stamp == request.stamp) ++count;
  }
  return count;
}

int32_t FacilityRequestQueue::Read(io::istream& in) {
  Clear();
  uint32_t count = 0;
  ReadInt32(in, &status_);
  ReadInt32(in, &count);
  if (in.fail()) return 0;
  // 0x10000 entries are accepted and 0x10001 refused. By then the old entries are gone and status_
  // has been overwritten.
  if (count > kMaxReadCount) {
    in.setstate(io::ios::failbit);
    return 0;
  }
  uint32_t read = 0;
  // read outlives the loop because the result depends on it: a break at the third of five entries
  // leaves read at 2, so the answer is 0.
  for (; read < count; ++read) {
    std::unique_ptr<FacilityRequest> request(new (std::nothrow) FacilityRequest());
    if (!request) {
      in.setstate(io::ios::failbit);  // setstate takes the stream's lock
      break;
    }
    ReadInt32(in, &request->valid);
    request->facility.Read(in);
    ReadInt32(in, &request->stamp);
    // Tested after all three fields and before the push, so a half-read request is freed and never
    // joins the line.
    if (in.fail()) break;
    entries_.push_back(std::move(request));
  }
  return read == count ? 1 : 0;
}

int32_t FacilityRequestQueue::Write(io::ostream& out) const {
  // Status, count, then valid, facility and stamp per entry: Read expects exactly this order, so
  // change both together.
  WriteInt32(out, status_);
  if (!WriteCount(out, entries_.size())) return 0;
  for (const auto& entry : entries_) {
    WriteInt32(out, entry->valid);
    entry->facility.Write(out);
    WriteInt32(out, entry->stamp);
  }
  return out.fail() ? 0 : 1;
}

int32_t FacilityRequestQueue::AddToCrc(Crc32& crc) const {
  crc.AddUInt32(static_cast<uint32_t>(status_));
  crc.AddUInt32(static_cast<uint32_t>(entries_.size()));
  for (const auto& entry : entries_) {
    crc.AddUInt32(static_cast<uint32_t>(entry->valid));
    entry->facility.AddToCrc(crc);
    crc.AddUInt32(static_cast<uint32_t>(entry->stamp));
  }
  return 1;
}

}  // namespace qor
