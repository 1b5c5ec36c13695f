// A mission kind with nothing of its own, for the tests of the shared mission part: the real kinds come
// with their own layers' classes. Its code lies in the missions' range but names none of the game's kinds.
#pragma once

#include <initializer_list>
#include <memory>

#include "missions/mission_kinds.h"

namespace qor::test {

// A travel-like kind: the leader in the team, the followers as decoys.
class PlainMission : public MissionTypeBase {
 public:
  static constexpr uint32_t kTypeCode = 0x7F;
  uint32_t GetTypeCode() const override { return kTypeCode; }
  std::unique_ptr<GameObj> New() const override { return std::make_unique<PlainMission>(); }
};

// The members' keys as a mission's lists hold them: each with value 0.
inline ObjectKeyValueSet MemberList(std::initializer_list<const GameObj*> members) {
  ObjectKeyValueSet list;
  for (const GameObj* member : members) list.InsertValue(member->GetKey(), 0);
  return list;
}

}  // namespace qor::test
