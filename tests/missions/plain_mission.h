// A mission kind with nothing of its own, for the tests of the shared mission part: the real kinds come
// with their own layers' classes. Its code lies in the missions' range but names none of the game's kinds.
#pragma once

#include <memory>

#include "missions/mission.h"

namespace qor::test {

class PlainMission : public Mission {
 public:
  static constexpr uint32_t kTypeCode = 0x7F;
  uint32_t GetTypeCode() const override { return kTypeCode; }
  int32_t Validate() const override { return ValidateBase(); }
  int32_t Initialize(int32_t side, const NotifyContext& ctx) override { return InitializeBase(side, ctx); }
  std::unique_ptr<GameObj> New() const override { return std::make_unique<PlainMission>(); }
};

}  // namespace qor::test
