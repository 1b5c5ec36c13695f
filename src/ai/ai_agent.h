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

class AiCharacterRecord;
class AiCharacterRecordSet;
class AiWorldModel;
class OrderBase;

// Filed in the agent pool under its id. Each kind carries its number as kKind.
class AiAgentBase : public IdNode {
 public:
  // Flag word.
  static constexpr uint32_t kHoldsCharacter = 0x1;
  static constexpr uint32_t kTargetValid = 0x2;
  static constexpr uint32_t kInRole = 0x4;
  static constexpr uint32_t kAtTarget = 0x8;
  static constexpr uint32_t kWaiting = 0x10;
  static constexpr uint32_t kReleaseRequested = 0x80000000u;
  // Families.
  static constexpr int32_t kTargeted = 1;
  static constexpr int32_t kSimple = 2;
  // Character record bits an agent reads: the free bit, lost (injured, captured), busy (en route, on a
  // mission), a command role, and the bits under which a character takes no new job.
  static constexpr uint32_t kFree = 0x800000;
  static constexpr uint32_t kLost = 0x10 | 0x40;
  static constexpr uint32_t kBusy = 0x20 | 0x80;
  static constexpr uint32_t kCommandRole = 0x7000000;
  static constexpr uint32_t kNotForNewJob = 0x074000F1;
  // The rating column candidates are ranked by.
  static constexpr int32_t kRatingColumn = 6;

  ~AiAgentBase() override;
  AiAgentBase(const AiAgentBase&) = delete;
  AiAgentBase& operator=(const AiAgentBase&) = delete;

  // The side, model and record set the agent works with (not owned); the pool attaches them on creation
  // and after loading.
  void Attach(int32_t side, AiWorldModel* model, AiCharacterRecordSet* records);

  // id; state; flags; side; character; target; the selector; then the family's own words. A load refuses a
  // state outside the machine and a side outside 0 to 2. 1 when the stream is still good.
  virtual int32_t Load(io::istream& in);
  virtual int32_t Save(io::ostream& out) const;
  virtual int32_t Family() const = 0;
  // 1 unless the held character's record says it is busy.
  virtual int32_t IsReady() const;
  // One step of the machine both families share: state 0 goes to 1; 1 carries out a requested release
  // (the pass ends) or goes on to 3; 3 settles the target and goes to 2; 2 holds or claims a character
  // (without one the pass ends) and goes to 4; 4 gives the order of the pass, which ends there. The caller
  // passes the flag at 1; the agent clears it to 0 while the pass goes on and leaves it when the pass ended
  // (the state is then 0 again). The order (the caller's) is the agent's request for this step, or null.
  virtual std::unique_ptr<OrderBase> NextOrder(int32_t* flag);
  virtual int32_t Kind() const = 0;
  // The root order's type id that gives the kind's command role; 0 for none.
  virtual int32_t RoleOrderType() const = 0;
  virtual void SetPriority(int32_t) {}
  virtual int32_t GetPriority() const { return 0; }
  // The id of the system record a targeted agent serves; 0 when none (and for simple agents).
  virtual int32_t GetSystemRecordId() const { return 0; }

  // A new order of the type for the held character alone, of the agent's side; null without a character.
  std::unique_ptr<OrderBase> MakeRoleOrder(int32_t type_id) const;
  // A move order of the held character to the destination, of the agent's side; null without a character
  // or with a destination of type byte 0 or 255.
  std::unique_ptr<OrderBase> MakeMoveOrder(ObjectKey destination) const;
  // 0 without a record; 1 when it is not at a system or is en route; else 1 unless its system's record
  // marks the system unsafe.
  int32_t IsCharacterUsable(ObjectKey character) const;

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

  // The record of the held character (a role key), or null.
  AiCharacterRecord* HeldRecord() const;
  // The held record when this agent owns it.
  AiCharacterRecord* OwnedRecord() const;
  // The held record, kept when this agent owns it and the character is not lost: a character another agent
  // owns is dropped, a lost one is freed as lost and dropped (`lost` is then true).
  AiCharacterRecord* KeepHeldRecord(bool* lost);
  void Claim(AiCharacterRecord& record, int32_t priority);
  // Sets the free bit and clears the claim priority; a lost character also loses its assignment and owner.
  static void Free(AiCharacterRecord& record, bool lost);
  // Frees the owned record on release: the relieving order when the character holds a command role and is
  // not busy.
  std::unique_ptr<OrderBase> FreeOnRelease();
  // Walks the selector's picks and claims the first candidate with a record that is usable; the selector
  // is emptied. 1 when a character was claimed.
  int32_t ClaimBestCandidate(int32_t priority);
  void SetFlag(uint32_t bit, bool on) { flags_ = on ? flags_ | bit : flags_ & ~bit; }
  bool HasFlag(uint32_t bit) const { return (flags_ & bit) != 0; }
  void ResetState() { state_ = 0; }
  // The steps of the machine that differ by family.
  virtual std::unique_ptr<OrderBase> ReleaseStep() = 0;
  virtual void TargetStep() = 0;
  virtual int32_t AcquireStep() = 0;
  virtual std::unique_ptr<OrderBase> OrderStep() = 0;
  // The family's own words after the shared ones.
  virtual int32_t LoadOwn(io::istream&) { return 1; }
  virtual void SaveOwn(io::ostream&) const {}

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
