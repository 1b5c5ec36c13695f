// The AI's character agents: each holds at most one character and one target, claims a suitable character
// in the character records, moves it to the target with move orders and there gives it a command role.
// Simple agents (kinds 1 and 6) choose their own target system; targeted agents (kinds 3, 4 and 5) serve
// one system record and put a character aboard the capital ship it names.
#pragma once

#include <cstdint>
#include <memory>

#include "ai/ai_agent.h"
#include "core/base/object_key.h"

namespace qor {

// Agents that choose their own target system from the world model's evaluations.
class AiAgentSimple : public AiAgentBase {
 public:
  int32_t Family() const override { return kSimple; }
  // The world model's per-kind counter the agent task raises when it makes an agent of this kind.
  virtual int32_t CounterIndex() const = 0;

 protected:
  virtual void OnTargetDropped() {}
  virtual ObjectKey ChooseTarget() = 0;
  virtual bool Qualifies(uint32_t class_mask) const = 0;
  // Retires the agent and frees its character: the relieving order when it held a command role.
  std::unique_ptr<OrderBase> ReleaseStep() override;
  // Keeps a target whose system evaluation still qualifies by its role word, else chooses a new one.
  void TargetStep() override;
  // At the target the kind's role order (none for kind 6), else a move there.
  std::unique_ptr<OrderBase> OrderStep() override;

  int32_t LoadOwn(io::istream& in) override;
  void SaveOwn(io::ostream& out) const override;

  int32_t spare_ = 0;
};

// Kind 1: a commander for the best-rated system, given command role 3 there.
class AiAgentKind1 final : public AiAgentSimple {
 public:
  static constexpr int32_t kKind = 1;
  // The class bit a kind-1 agent sets on the system it serves, so that no other takes it.
  static constexpr uint32_t kServed = 1u << 29;
  int32_t Kind() const override { return kKind; }
  int32_t RoleOrderType() const override;
  int32_t CounterIndex() const override { return 0; }

 protected:
  void OnTargetDropped() override;
  ObjectKey ChooseTarget() override;
  bool Qualifies(uint32_t class_mask) const override { return (class_mask & (1u << 28)) != 0; }
  int32_t AcquireStep() override;
};

// Kind 6: a hidden person kept at a random own system.
class AiAgentKind6 final : public AiAgentSimple {
 public:
  static constexpr int32_t kKind = 6;
  int32_t Kind() const override { return kKind; }
  int32_t RoleOrderType() const override { return 0; }
  int32_t CounterIndex() const override { return 1; }

 protected:
  ObjectKey ChooseTarget() override;
  bool Qualifies(uint32_t class_mask) const override {
    return (class_mask & 0x1) != 0 && (class_mask & (1u << 30)) != 0;
  }
  int32_t AcquireStep() override;
};

// Agents that serve one system record: a character aboard the capital ship the record names.
class AiAgentTargeted : public AiAgentBase {
 public:
  int32_t Family() const override { return kTargeted; }
  void SetPriority(int32_t priority) override;
  int32_t GetPriority() const override { return priority_; }

  ObjectKey GetWaypoint() const { return waypoint_; }
  uint32_t GetRoleMask() const { return role_mask_; }
  int32_t GetSystemRecordId() const override { return system_record_id_; }
  ObjectKey GetRecordKey() const { return record_key_; }
  // What the owning system record sets on attaching the agent (and clears when it lets it go).
  void BindRecord(int32_t id, ObjectKey key) {
    system_record_id_ = id;
    record_key_ = key;
  }

 protected:
  explicit AiAgentTargeted(uint32_t role_mask) : role_mask_(role_mask) {}
  // The status bits under which a candidate is not taken.
  virtual uint32_t ExcludedStatus() const { return 0x4F4000F1; }
  // Retires the agent and frees its character: the relieving order when it held a command role.
  std::unique_ptr<OrderBase> ReleaseStep() override;
  // The waypoint and the ship from the owning system record.
  void TargetStep() override;
  int32_t AcquireStep() override;
  // A move to the waypoint, aboard the ship, or there the kind's role order.
  std::unique_ptr<OrderBase> OrderStep() override;
  // The boarding rule: a move aboard the target ship unless it takes no characters.
  std::unique_ptr<OrderBase> Board();

  int32_t LoadOwn(io::istream& in) override;
  void SaveOwn(io::ostream& out) const override;

  ObjectKey waypoint_;
  int32_t priority_ = 0;
  uint32_t role_mask_ = 0;
  int32_t system_record_id_ = 0;
  ObjectKey record_key_;
};

// Kind 3: the fleet command role (2) aboard the record's ship.
class AiAgentKind3 final : public AiAgentTargeted {
 public:
  static constexpr int32_t kKind = 3;
  AiAgentKind3() : AiAgentTargeted(0x1000000) {}
  int32_t Kind() const override { return kKind; }
  int32_t RoleOrderType() const override;
};

// Kind 4: command role 3 aboard the record's ship; unlike kinds 3 and 5 it also takes characters with
// status bit 27.
class AiAgentKind4 final : public AiAgentTargeted {
 public:
  static constexpr int32_t kKind = 4;
  AiAgentKind4() : AiAgentTargeted(0x4000000) {}
  int32_t Kind() const override { return kKind; }
  int32_t RoleOrderType() const override;

 protected:
  uint32_t ExcludedStatus() const override { return 0x474000F1; }
};

// Kind 5: command role 1 aboard the record's ship.
class AiAgentKind5 final : public AiAgentTargeted {
 public:
  static constexpr int32_t kKind = 5;
  AiAgentKind5() : AiAgentTargeted(0x2000000) {}
  int32_t Kind() const override { return kKind; }
  int32_t RoleOrderType() const override;
};

}  // namespace qor
