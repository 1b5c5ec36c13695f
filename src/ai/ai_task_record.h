// The record of a task's current undertaking: the ships, fleet and system it has reserved. Today it
// keeps its target system and whether it holds reservations; the task machinery fills it later.
#pragma once

#include <cstdint>

#include "core/base/base_node.h"
#include "core/base/object_key.h"

namespace qor {

class AiWorldModel;

// Filed in the model's task-record pool under its id.
class AiTaskRecord : public IdNode {
 public:
  AiTaskRecord() = default;
  AiTaskRecord(int32_t side, AiWorldModel* model) : side_(side), model_(model) {}
  ~AiTaskRecord() override = default;

  void Attach(AiWorldModel* model) { model_ = model; }
  AiWorldModel* Model() const { return model_; }
  int32_t GetSide() const { return side_; }
  void SetSide(int32_t side) { side_ = side; }
  ObjectKey GetTargetSystem() const { return target_system_; }
  void SetTargetSystem(ObjectKey key) { target_system_ = key; }
  int32_t HasTargetSystem() const { return target_system_.IsValid() ? 1 : 0; }
  // Frees the reservations the record holds.
  void Release() { released_ = 1; }
  int32_t IsReleased() const { return released_; }

  // Id, side, target system, the released mark. 1 when the stream is still good.
  virtual int32_t Load(io::istream& in);
  virtual int32_t Save(io::ostream& out) const;

 private:
  int32_t side_ = 0;
  AiWorldModel* model_ = nullptr;
  ObjectKey target_system_;
  int32_t released_ = 0;
};

}  // namespace qor
