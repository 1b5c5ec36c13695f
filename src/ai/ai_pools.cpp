// The world model's pools: filing, making members by kind, release, the missions' way to their
// planners, dropping records and the saved forms.
#include "ai/ai_pools.h"

#include <new>

#include "ai/ai_agent.h"
#include "ai/ai_mission_planner.h"
#include "ai/ai_sector_eval.h"
#include "ai/ai_system_record.h"
#include "ai/ai_world_model.h"
#include "ai/tasks/ai_task_record.h"
#include "core/base/id_map.h"
#include "core/base/save_stream.h"
#include "core/objects/typed_lookup.h"
#include "missions/mission.h"

namespace qor {

namespace {

// Missions the AI orders have types from 0x50 up; the ones below are the game's own.
constexpr uint32_t kFirstPlannedMissionKey = 0x50000000u;

// Files a loaded member; a refused one (an id already filed) fails the stream.
template <class Member>
bool FileLoaded(IdMap& members, std::unique_ptr<Member> member, io::istream& in) {
  if (members.Insert(member.get()) == 0) {
    in.setstate(io::ios::failbit);
    return false;
  }
  member.release();
  return true;
}

// The next free id after a pool's members, as a tag word and the id. Members retired since the pool began
// leave gaps above the highest id left, which the next member must not take: else a loaded game numbers
// its next planner, agent or record below the saved game's, and its choices part from the saved game's.
// A form without the tag (saved before the id was kept) keeps the next id its members give.
constexpr int32_t kNextIdTag = 0x4449584E;

void WriteNextId(io::ostream& out, const IdMap& members) {
  WriteInt32(out, kNextIdTag);
  WriteInt32(out, static_cast<int32_t>(members.GetNextFreeId()));
}

bool ReadNextId(io::istream& in, IdMap& members) {
  if (!io::IsStreamGood(in)) return false;
  // The stream is good here, so a look at the next word can be undone without losing an earlier failure.
  const io::streampos position = in.tellg();
  int32_t tag = 0;
  ReadInt32(in, &tag);
  if (!io::IsStreamGood(in) || tag != kNextIdTag) {
    in.clear();
    in.seekg(position);
    return io::IsStreamGood(in);
  }
  int32_t next = 0;
  ReadInt32(in, &next);
  // Never below an id the members hold.
  if (!io::IsStreamGood(in) || next < 1 || static_cast<uint32_t>(next) < members.GetNextFreeId()) {
    in.setstate(io::ios::failbit);
    return false;
  }
  if (static_cast<uint32_t>(next) > members.GetNextFreeId()) {
    // The map moves its next id past any id filed: file a stand-in just below and take it out again.
    IdNode stand_in(next - 1);
    if (members.Insert(&stand_in) == 0) {
      in.setstate(io::ios::failbit);
      return false;
    }
    members.Remove(static_cast<uint32_t>(next - 1));
  }
  return true;
}

}  // namespace

// ---- owned pools ----

int32_t AiOwnedPool::Insert(std::unique_ptr<IdNode> member) {
  if (!member) return 0;
  const uint32_t id = members_.Insert(member.get());
  if (id == 0) return 0;
  member.release();
  return int32_t(id);
}

std::unique_ptr<IdNode> AiOwnedPool::Detach(int32_t id) {
  if (id <= 0) return nullptr;
  return std::unique_ptr<IdNode>(members_.Remove(uint32_t(id)));
}

template <class Member, class WriteKind>
int32_t AiOwnedPool::SaveMembers(io::ostream& out, WriteKind write_kind) const {
  WriteInt32(out, side_);
  if (!WriteCount(out, members_.Size())) return 0;
  for (const auto& [id, node] : members_.GetItems()) {
    const auto& member = static_cast<const Member&>(*node);
    write_kind(member);
    member.Save(out);
  }
  WriteNextId(out, members_);
  return io::IsStreamGood(out);
}

template <class Member, class MakeNext>
int32_t AiOwnedPool::LoadMembers(io::istream& in, uint32_t max_count, MakeNext make_next) {
  ReadInt32(in, &side_);
  members_.Clear();
  uint32_t count = 0;
  if (!id_map_detail::ReadCount(in, count, max_count)) return 0;
  for (uint32_t i = 0; i < count; ++i) {
    std::unique_ptr<Member> member = make_next();
    if (!io::IsStreamGood(in)) return 0;
    // An entry of no kind has a body of unknown length: reading on would take it for the next entry.
    if (!member) {
      in.setstate(io::ios::failbit);
      return 0;
    }
    if (!member->Load(in) || !FileLoaded(members_, std::move(member), in)) return 0;
  }
  return ReadNextId(in, members_) ? 1 : 0;
}

// ---- record pools ----

template <class Record>
int32_t AiRecordPool<Record>::CreateRecord() {
  std::unique_ptr<Record> record(new (std::nothrow) Record(side_, model_));
  if (!record) return 0;
  const uint32_t id = members_.Insert(record.get());
  if (id == 0) return 0;
  record.release();
  return int32_t(id);
}

template <class Record>
int32_t AiRecordPool<Record>::Save(io::ostream& out) const {
  WriteInt32(out, side_);
  if (!WriteCount(out, members_.Size())) return 0;
  for (const auto& [id, member] : members_.GetItems()) static_cast<const Record&>(*member).Save(out);
  WriteNextId(out, members_);
  return io::IsStreamGood(out);
}

template <class Record>
int32_t AiRecordPool<Record>::Load(io::istream& in) {
  ReadInt32(in, &side_);
  members_.Clear();
  uint32_t count = 0;
  if (!id_map_detail::ReadCount(in, count, kMaxLoadCount)) return 0;
  for (uint32_t i = 0; i < count; ++i) {
    std::unique_ptr<Record> record(new (std::nothrow) Record());
    if (!record) {
      in.setstate(io::ios::failbit);
      return 0;
    }
    record->Attach(model_);
    if (!record->Load(in) || !FileLoaded(members_, std::move(record), in)) return 0;
  }
  return ReadNextId(in, members_) ? 1 : 0;
}

template class AiRecordPool<AiSystemRecord>;
template class AiRecordPool<AiTaskRecord>;

// ---- planners ----

AiMissionPlanner* AiPlannerPool::FindPlanner(int32_t id) const { return static_cast<AiMissionPlanner*>(Find(id)); }

std::unique_ptr<AiMissionPlanner> AiPlannerPool::MakePlanner(int32_t mission_type, int32_t variant) const {
  std::unique_ptr<AiMissionPlanner> planner = MakePlannerOfKind(mission_type, variant);
  if (planner) planner->Attach(GetSide(), Model(), Records());
  return planner;
}

int32_t AiPlannerPool::CreatePlanner(int32_t mission_type, int32_t variant) {
  std::unique_ptr<AiMissionPlanner> planner = MakePlanner(mission_type, variant);
  if (!planner) return variant;
  const int32_t id = Insert(std::move(planner));
  if (id == 0) return variant;
  if (Model() != nullptr) Model()->MarkChanged();
  return id;
}

void AiPlannerPool::ReleasePlanner(int32_t id) {
  AiMissionPlanner* planner = FindPlanner(id);
  if (planner == nullptr) return;
  planner->RequestRelease();
  if (Model() == nullptr) return;
  if (planner->Family() == AiMissionPlanner::kSystemPlanner) {
    if (AiSystemRecord* record = Model()->SystemRecords().Find(planner->GetSystemRecordId())) {
      record->RemovePlanner(planner);
    }
  } else if (planner->Family() == AiMissionPlanner::kFreePlanner) {
    Model()->AddToPlannerCounter(planner->KindIndex(), -1);
  }
}

AiMissionPlanner* AiPlannerPool::FindByMission(ObjectKey key) const {
  for (const auto& [id, member] : Members().GetItems()) {
    auto* planner = static_cast<AiMissionPlanner*>(member.get());
    if (planner->GetMission() == key) return planner;
  }
  return nullptr;
}

void AiPlannerPool::NoteMission(ObjectKey key) {
  if (FindByMission(key) != nullptr || key.Value() < kFirstPlannedMissionKey) return;
  const Mission* mission = FindMissionView(GetSide(), key);
  if (mission == nullptr || mission->GetMandatory() != 0 || mission->GetUserID() == 0) return;
  // Only a mission of the pool's own side: a UserID on an enemy mission is the enemy's planner's id.
  if (mission->GetControlKind() != GetSide()) return;
  AiMissionPlanner* planner = FindPlanner(mission->GetUserID());
  if (planner == nullptr) return;
  planner->NoteMission(key);
  if (Model() != nullptr) Model()->MarkChanged();
}

void AiPlannerPool::NoteMissionGone(ObjectKey key) {
  if (AiMissionPlanner* planner = FindByMission(key)) planner->MissionEnded();
}

void AiPlannerPool::NoteTaskStatus(ObjectKey key, int32_t value) {
  if (AiMissionPlanner* planner = FindByMission(key)) planner->NoteTaskStatus(value);
}

void AiPlannerPool::NoteCompletion(ObjectKey key, int32_t value) {
  if (AiMissionPlanner* planner = FindByMission(key)) planner->OnCompletionStatus(value);
}

int32_t AiPlannerPool::Save(io::ostream& out) const {
  return SaveMembers<AiMissionPlanner>(out, [&out](const AiMissionPlanner& planner) {
    WriteInt32(out, planner.MissionTypeCode());
    WriteInt32(out, planner.Variant());
  });
}

int32_t AiPlannerPool::Load(io::istream& in) {
  return LoadMembers<AiMissionPlanner>(in, kMaxLoadCount, [&] {
    int32_t mission_type = 0;
    int32_t variant = 0;
    ReadInt32(in, &mission_type);
    ReadInt32(in, &variant);
    return io::IsStreamGood(in) ? MakePlanner(mission_type, variant) : nullptr;
  });
}

// ---- agents ----

AiAgentBase* AiAgentPool::FindAgent(int32_t id) const { return static_cast<AiAgentBase*>(Find(id)); }

std::unique_ptr<AiAgentBase> AiAgentPool::MakeAgent(int32_t kind) const {
  std::unique_ptr<AiAgentBase> agent = MakeAgentOfKind(kind);
  if (agent) agent->Attach(GetSide(), Model(), Records());
  return agent;
}

int32_t AiAgentPool::CreateAgent(int32_t kind) {
  std::unique_ptr<AiAgentBase> agent = MakeAgent(kind);
  if (!agent) return kind;
  const int32_t id = Insert(std::move(agent));
  return id != 0 ? id : kind;
}

void AiAgentPool::ReleaseAgent(int32_t id) {
  AiAgentBase* agent = FindAgent(id);
  if (agent == nullptr) return;
  if (agent->Family() == AiAgentBase::kTargeted && Model() != nullptr) {
    if (AiSystemRecord* record = Model()->SystemRecords().Find(agent->GetSystemRecordId())) {
      record->RemoveAgent(agent);
    }
  }
  agent->RequestRelease();
}

int32_t AiAgentPool::Save(io::ostream& out) const {
  return SaveMembers<AiAgentBase>(out, [&out](const AiAgentBase& agent) { WriteInt32(out, agent.Kind()); });
}

int32_t AiAgentPool::Load(io::istream& in) {
  return LoadMembers<AiAgentBase>(in, kMaxLoadCount, [&] {
    int32_t kind = 0;
    ReadInt32(in, &kind);
    return io::IsStreamGood(in) ? MakeAgent(kind) : nullptr;
  });
}

// ---- system and task records ----

AiSystemRecord* AiSystemRecordPool::FindByKey(ObjectKey sector) const {
  for (const auto& [id, member] : Members().GetItems()) {
    auto* record = static_cast<AiSystemRecord*>(member.get());
    if (record->GetKey() == sector) return record;
  }
  return nullptr;
}

AiSystemRecord* AiSystemRecordPool::FindByStagingSystem(ObjectKey system) const {
  for (const auto& [id, member] : Members().GetItems()) {
    auto* record = static_cast<AiSystemRecord*>(member.get());
    if (record->GetStagingSystem() == system) return record;
  }
  return nullptr;
}

int32_t AiSystemRecordPool::DropOne() {
  for (const auto& [id, member] : Members().GetItems()) {
    auto* record = static_cast<AiSystemRecord*>(member.get());
    const ObjectKey key = record->GetKey();
    bool drop = !type_range::kSectors.Contains(key);
    if (!drop && Model() != nullptr) {
      const AiSectorEval* sector = Model()->FindSectorEval(key);
      drop = sector != nullptr && sector->GetClaimBalance() > 0;
    }
    if (!drop) continue;
    const uint32_t dropped = id;
    record->Dissolve();
    std::unique_ptr<IdNode> gone(MutableMembers().Remove(dropped));
    return int32_t(dropped);
  }
  return 0;
}

int32_t AiTaskRecordPool::DropFirstIdle() {
  if (Members().Empty()) return 0;
  const auto& [id, member] = *Members().GetItems().begin();
  auto* record = static_cast<AiTaskRecord*>(member.get());
  if (record->HasTargetSystem()) return 0;
  const uint32_t dropped = id;
  record->Release();
  std::unique_ptr<IdNode> gone(MutableMembers().Remove(dropped));
  return int32_t(dropped);
}

}  // namespace qor
