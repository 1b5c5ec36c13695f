// The base of the AI's character agents: an agent holds at most one character and one target and, step
// by step, claims a character in the character records, moves it to the target and gives it its role.
// The agent pool makes the kinds by number, saves them and asks them to release.
#pragma once

#include <cstdint>
#include <memory>

#include "ai/ai_ranked_list.h"
#include "core/base/base_node.h"
#include "core/base/object_key.h"

namespace qor {

class AiCharacterRecordSet;
class AiWorldModel;
class OrderBase;

// Filed in the agent pool under its id. Each kind carries its number as kKind.
class AiAgentBase : public IdNode {
 public:
  // Flags.
  static constexpr uint32_t kHoldsCharacter = 0x1;
  static constexpr uint32_t kTargetValid = 0x2;
  static constexpr uint32_t kReleaseRequested = 0x80000000u;

  // Families.
  static constexpr int32_t kTargeted = 1;
  static constexpr int32_t kSimple = 2;

  ~AiAgentBase() override = default;
  AiAgentBase(const AiAgentBase&) = delete;
  AiAgentBase& operator=(const AiAgentBase&) = delete;

  // The side, model and record set the agent works with (not owned); the pool attaches them on creation
  // and after loading.
  void Attach(int32_t side, AiWorldModel* model, AiCharacterRecordSet* records);

  // Id, state, flags, side, character key, target key, the selector; the families append their own.
  // 1 when the stream is still good.
  virtual int32_t Load(io::istream& in);
  virtual int32_t Save(io::ostream& out) const;
  // 1 targeted (serves a system record), 2 simple.
  virtual int32_t Family() const = 0;
  // 1 unless the held character is busy.
  virtual int32_t IsReady() const { return 1; }
  // One step of the agent's machine. Writes 0 to *done on entry and 1 when a pass of the machine has
  // finished; a returned order is new and the caller's.
  virtual std::unique_ptr<OrderBase> Step(int32_t* done) = 0;
  virtual int32_t Kind() const = 0;
  // The root order that gives the character its role; 0 when the kind gives none.
  virtual int32_t RoleOrderType() const = 0;
  virtual void SetPriority(int32_t) {}
  virtual int32_t GetPriority() const { return 0; }
  // The id of the system record a targeted agent serves; 0 when none (and for simple agents).
  virtual int32_t GetSystemRecordId() const { return 0; }

  // Asks for release: the agent carries it out at its next step.
  void RequestRelease() { flags_ |= kReleaseRequested; }

  int32_t GetState() const { return state_; }
  void SetState(int32_t state) { state_ = state; }
  uint32_t GetFlags() const { return flags_; }
  void SetFlags(uint32_t flags) { flags_ = flags; }
  int32_t GetSide() const { return side_; }
  ObjectKey GetTargetKey() const { return target_key_; }
  void SetTargetKey(ObjectKey key) { target_key_ = key; }
  ObjectKey GetCharacterKey() const { return character_key_; }
  void SetCharacterKey(ObjectKey key) { character_key_ = key; }
  AiRankedSelector& Selector() { return selector_; }
  AiCharacterRecordSet* Records() const { return records_; }
  AiWorldModel* Model() const { return model_; }

 protected:
  AiAgentBase() = default;

 private:
  int32_t state_ = 0;
  uint32_t flags_ = 0;
  int32_t side_ = 0;
  ObjectKey target_key_;
  ObjectKey character_key_;
  AiRankedSelector selector_;
  AiCharacterRecordSet* records_ = nullptr;
  AiWorldModel* model_ = nullptr;
};

}  // namespace qor
