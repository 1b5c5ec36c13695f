// The pools of AI objects the world model keeps from step to step: planners and agents (with the record
// set they take persons from), system records and task records. Each pool owns its members, files them
// by id and saves them with the model.
#pragma once

#include <cstdint>
#include <memory>

#include "core/base/id_map.h"
#include "core/base/object_key.h"

namespace qor {

class AiAgentBase;
class AiCharacterRecordSet;
class AiMissionPlanner;
class AiSystemRecord;
class AiTaskRecord;
class AiWorldModel;

// The planner and agent kinds the pools make, listed in ai_pool_kinds.cpp: null for a mission type and
// variant, or a kind, that names no kind.
std::unique_ptr<AiMissionPlanner> MakePlannerOfKind(int32_t mission_type, int32_t variant);
std::unique_ptr<AiAgentBase> MakeAgentOfKind(int32_t kind);

// A pool whose members work with the model's character records.
class AiOwnedPool {
 public:
  AiOwnedPool() = default;
  virtual ~AiOwnedPool() = default;
  AiOwnedPool(const AiOwnedPool&) = delete;
  AiOwnedPool& operator=(const AiOwnedPool&) = delete;

  void SetSide(int32_t side) { side_ = side; }
  int32_t GetSide() const { return side_; }
  void Attach(AiWorldModel* model, AiCharacterRecordSet* records) {
    model_ = model;
    records_ = records;
  }
  AiWorldModel* Model() const { return model_; }
  AiCharacterRecordSet* Records() const { return records_; }

  // Deletes every member; ids start at 1 again.
  void Clear() { members_.Clear(); }
  IdNode* Find(int32_t id) const { return id > 0 ? members_.Find(uint32_t(id)) : nullptr; }
  // Files the member (taking it) under its id, or the next free id when its id is 0; 0 when refused
  // (the member is then deleted).
  int32_t Insert(std::unique_ptr<IdNode> member);
  // Takes the member out without deleting it; null when absent.
  std::unique_ptr<IdNode> Detach(int32_t id);
  std::size_t Size() const { return members_.Size(); }
  const IdMap& Members() const { return members_; }

 protected:
  IdMap& MutableMembers() { return members_; }
  // Side, count, then per member the words `write_kind` writes and its own form, then the tagged next free
  // id. 1 when the stream is still good.
  template <class Member, class WriteKind>
  int32_t SaveMembers(io::ostream& out, WriteKind write_kind) const;
  // Side; clear; count; per entry a member made by `make_next` from the kind words it reads (none fails
  // the stream and stops the load), its own load, filed under its id; the tagged next free id when there
  // (one below the members' ids fails the stream). 1 when all was read.
  template <class Member, class MakeNext>
  int32_t LoadMembers(io::istream& in, uint32_t max_count, MakeNext make_next);

 private:
  int32_t side_ = 0;
  AiCharacterRecordSet* records_ = nullptr;
  AiWorldModel* model_ = nullptr;
  IdMap members_;
};

// A pool of the model's own records.
template <class Record>
class AiRecordPool {
 public:
  AiRecordPool() = default;
  virtual ~AiRecordPool() = default;
  AiRecordPool(const AiRecordPool&) = delete;
  AiRecordPool& operator=(const AiRecordPool&) = delete;

  void SetSide(int32_t side) { side_ = side; }
  int32_t GetSide() const { return side_; }
  void Attach(AiWorldModel* model) { model_ = model; }
  AiWorldModel* Model() const { return model_; }

  void Clear() { members_.Clear(); }
  Record* Find(int32_t id) const { return id > 0 ? members_.FindAs<Record>(uint32_t(id)) : nullptr; }
  std::size_t Size() const { return members_.Size(); }
  const IdMap& Members() const { return members_; }

  // A new record for the pool's side, attached and filed; answers its id (0 when none could be made).
  int32_t CreateRecord();
  // Side, count, each record's own form, the tagged next free id. A count of 2^32 or more fails the
  // stream and writes nothing more. 1 when the stream is still good.
  int32_t Save(io::ostream& out) const;
  // Side; clear; count; each record, made, attached and read; the tagged next free id when there. The
  // first failure stops with the fail bit set. 1 when all was read.
  int32_t Load(io::istream& in);

  // Far beyond any pool of a game; a larger count is a damaged stream.
  static constexpr uint32_t kMaxLoadCount = 0x10000;

 protected:
  IdMap& MutableMembers() { return members_; }

 private:
  int32_t side_ = 0;
  AiWorldModel* model_ = nullptr;
  IdMap members_;
};

class AiPlannerPool : public AiOwnedPool {
 public:
  AiMissionPlanner* FindPlanner(int32_t id) const;
  // A new planner of the kind for the pool's side, attached to the model and the records; null when the
  // mission type and variant name no kind.
  std::unique_ptr<AiMissionPlanner> MakePlanner(int32_t mission_type, int32_t variant) const;
  // Makes, files and attaches one and marks the model changed; answers its id, or the variant unchanged
  // when none could be made.
  int32_t CreatePlanner(int32_t mission_type, int32_t variant);
  // Asks the planner to release; a system planner is handed back to its record, a free planner lowers
  // the model's counter of its kind. Nothing for id 0 or an unknown id.
  void ReleasePlanner(int32_t id);

  // A mission of the side changed: a mission the AI ordered (type 0x50 or above, not Mandatory, carrying
  // a planner's id as its UserID) is taken up by that planner, unless a planner holds it already.
  void NoteMission(ObjectKey key);
  // The first planner whose mission it is hears that it is gone, or its new status.
  void NoteMissionGone(ObjectKey key);
  void NoteTaskStatus(ObjectKey key, int32_t value);
  void NoteCompletion(ObjectKey key, int32_t value);
  // The first planner whose current mission is the key; null when none.
  AiMissionPlanner* FindByMission(ObjectKey key) const;

  // Side, count, then per planner its mission type code, its variant and its own form. Loading makes
  // each entry by its type and variant; an entry that names no kind fails the stream and stops the load,
  // since its body cannot be told from the next entry. 1 when all was read.
  int32_t Save(io::ostream& out) const;
  int32_t Load(io::istream& in);

  static constexpr uint32_t kMaxLoadCount = 0x10000;
};

class AiAgentPool : public AiOwnedPool {
 public:
  AiAgentBase* FindAgent(int32_t id) const;
  // A new agent of the kind (1, 3, 4, 5 or 6) for the pool's side, attached; null for any other kind.
  std::unique_ptr<AiAgentBase> MakeAgent(int32_t kind) const;
  // Makes, files and attaches one; answers its id, or the kind unchanged when none could be made.
  int32_t CreateAgent(int32_t kind);
  // A targeted agent is handed back to its system record; then every agent is asked to release. Nothing
  // for id 0 or an unknown id.
  void ReleaseAgent(int32_t id);

  // Side, count, then per agent its kind and its own form. Loading makes each entry by its kind; an
  // unknown kind fails the stream and stops the load. 1 when all was read.
  int32_t Save(io::ostream& out) const;
  int32_t Load(io::istream& in);

  static constexpr uint32_t kMaxLoadCount = 0x10000;
};

class AiSystemRecordPool : public AiRecordPool<AiSystemRecord> {
 public:
  // The first record (in id order) that claims the sector; null when none.
  AiSystemRecord* FindByKey(ObjectKey sector) const;
  // The first record (in id order) that stages at the system (its base); null when none.
  AiSystemRecord* FindByStagingSystem(ObjectKey system) const;
  // Dissolves, removes and deletes the first record (in id order) that claims no sector, or a sector
  // whose evaluation has a positive claim balance (claimed without a posture: nothing left to do); answers
  // its id, 0 when none qualifies.
  int32_t DropOne();
};

class AiTaskRecordPool : public AiRecordPool<AiTaskRecord> {
 public:
  // The record with the lowest id, unless it has a target system: released, removed and deleted; answers
  // its id, 0 when nothing was dropped.
  int32_t DropFirstIdle();
};

}  // namespace qor
