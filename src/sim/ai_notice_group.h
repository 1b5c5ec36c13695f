// Notice groups: the notification payloads of one cause for one side, collected by sequence number
// until the number's closing announcement (code 2) completes the group, and the store that holds them.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "core/base/base_node.h"
#include "core/base/id_map.h"

namespace qor {

class NotifPayload;
namespace io {
class istream;
class ostream;
}  // namespace io

// Its id is the sequence number of its payloads; the payloads are kept in arrival order.
class AiNoticeGroup : public IdNode {
 public:
  // The code of the announcement that closes a number's group.
  static constexpr int32_t kClosingCode = 2;

  AiNoticeGroup() = default;
  AiNoticeGroup(const AiNoticeGroup&) = delete;
  AiNoticeGroup& operator=(const AiNoticeGroup&) = delete;
  ~AiNoticeGroup() override;

  // Takes the payload. The first payload of an empty group without an id gives the group its number;
  // the closing announcement completes the group. A null payload does nothing.
  void Add(std::unique_ptr<NotifPayload> payload);
  // Deletes the payloads, then reads id, count and complete flag and per payload its code and body. An
  // unknown code or a failed body sets the fail bit and stops, keeping what was read. 1 when all read.
  int32_t Load(io::istream& in);
  // id, count, complete flag, then per payload its code and body. 0 when the count does not fit.
  int32_t Save(io::ostream& out) const;

  int32_t IsComplete() const { return complete_; }
  std::size_t Count() const { return payloads_.size(); }
  const std::vector<std::unique_ptr<NotifPayload>>& Payloads() const { return payloads_; }
  // Hands the payloads to the consumer; the group is left empty.
  std::vector<std::unique_ptr<NotifPayload>> TakePayloads() { return std::move(payloads_); }

 private:
  int32_t complete_ = 0;
  std::vector<std::unique_ptr<NotifPayload>> payloads_;
};

// The notice groups of a controller, by sequence number. Game thread only.
class NoticeGroupStore {
 public:
  NoticeGroupStore() = default;
  NoticeGroupStore(const NoticeGroupStore&) = delete;
  NoticeGroupStore& operator=(const NoticeGroupStore&) = delete;

  // Takes the payload: one of number 0 (or not numbered) is deleted; else it joins its number's group,
  // which is made and filed when it is the number's first.
  void AddNotice(std::unique_ptr<NotifPayload> payload);
  // Takes the first complete group, in number order, out of the store; null when none is complete.
  std::unique_ptr<AiNoticeGroup> PopNoticeGroup();
  // Empties the store, reads a count and that many groups. A group that fails to load or to be filed
  // sets the fail bit and stops. Answers 1 when all were read.
  int32_t LoadNoticeGroups(io::istream& in);
  // Count, then each group in number order.
  int32_t SaveNoticeGroups(io::ostream& out) const;

  const AiNoticeGroup* Find(uint32_t number) const { return groups_.FindAs<AiNoticeGroup>(number); }
  std::size_t Size() const { return groups_.Size(); }
  bool Empty() const { return groups_.Empty(); }
  void Clear() {
    groups_.Clear();
    complete_.clear();
  }

 private:
  StatusIdMap groups_;
  // The numbers of the complete groups: a group may wait for its closing notice for a long time, and
  // every poll asks for the first complete one.
  std::set<uint32_t> complete_;
};

}  // namespace qor
