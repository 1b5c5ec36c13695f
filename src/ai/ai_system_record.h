// The AI's record of a sector it works on: the planners and agents bound to it and what it holds for
// them. Today it keeps its key and the counts of its bound members; its posture and plans join it later.
#pragma once

#include <cstdint>

#include "core/base/base_node.h"
#include "core/base/object_key.h"

namespace qor {

class AiAgentBase;
class AiMissionPlanner;
class AiWorldModel;

// Filed in the model's system-record pool under its id.
class AiSystemRecord : public IdNode {
 public:
  AiSystemRecord() = default;
  AiSystemRecord(int32_t side, AiWorldModel* model) : side_(side), model_(model) {}
  ~AiSystemRecord() override = default;

  void Attach(AiWorldModel* model) { model_ = model; }
  AiWorldModel* Model() const { return model_; }
  int32_t GetSide() const { return side_; }
  void SetSide(int32_t side) { side_ = side; }
  // The sector the record works on.
  ObjectKey GetKey() const { return key_; }
  void SetKey(ObjectKey key) { key_ = key; }
  // The capital ship the record wants a commander for, and the system where that ship is expected.
  ObjectKey GetShipKey() const { return ship_key_; }
  void SetShipKey(ObjectKey key) { ship_key_ = key; }
  ObjectKey GetSystemKey() const { return system_key_; }
  void SetSystemKey(ObjectKey key) { system_key_ = key; }

  // A bound member was released: the counts drop (never below 0).
  void AgentReleased(AiAgentBase* agent);
  void PlannerReleased(AiMissionPlanner* planner);
  void NoteAgentBound() { ++agent_count_; }
  void NotePlannerBound() { ++planner_count_; }
  int32_t GetAgentCount() const { return agent_count_; }
  int32_t GetPlannerCount() const { return planner_count_; }
  // Lets go of everything the record holds.
  void Release();
  int32_t IsReleased() const { return released_; }

  // Id, side, key, ship key, system key, the two counts, the released mark. 1 when the stream is still good.
  virtual int32_t Load(io::istream& in);
  virtual int32_t Save(io::ostream& out) const;

 private:
  int32_t side_ = 0;
  AiWorldModel* model_ = nullptr;
  ObjectKey key_;
  ObjectKey ship_key_;
  ObjectKey system_key_;
  int32_t agent_count_ = 0;
  int32_t planner_count_ = 0;
  int32_t released_ = 0;
};

}  // namespace qor
