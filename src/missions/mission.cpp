// The mission object: its saved form, checksum, view sync, queries and the objective's lock.
#include "missions/mission.h"

#include "core/base/save_stream.h"
#include "core/objects/object_registry.h"
#include "core/objects/saved_fields.h"

namespace qor {

namespace {

// The phases that have an encounter level, and where each sits in the level word.
constexpr int32_t kLevelPhases[] = {2, 3, 7, 9};

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Encounter levels

int32_t MissionPhaseLevels::LevelOf(int32_t phase) const {
  for (int32_t i = 0; i < 4; ++i) {
    if (kLevelPhases[i] == phase) return static_cast<int32_t>((word_ >> (4 * i)) & 0xFu);
  }
  return 0;
}

int32_t MissionPhaseLevels::Read(io::istream& in) {
  ReadInt32(in, &word_);
  return in.good() ? 1 : 0;
}

int32_t MissionPhaseLevels::Write(io::ostream& out) const {
  WriteInt32(out, static_cast<int32_t>(word_));
  return out.good() ? 1 : 0;
}

int32_t MissionPhaseLevels::AddToCrc(Crc32& crc) const {
  crc.AddUInt32s(word_ & 0xFu, (word_ >> 4) & 0xFu, (word_ >> 8) & 0xFu, (word_ >> 12) & 0xFu);
  return 1;
}

// ---------------------------------------------------------------------------------------------------------
// The master's record

int32_t MissionData::Read(io::istream& in) {
  if (!GameObjData::Read(in)) return 0;
  ReadInt32(in, &all_arrived_);
  ReadInt32(in, &last_phase_);
  phase_timer_.Read(in);
  removal_timer_.Read(in);
  levels_.Read(in);
  return in.good() ? 1 : 0;
}

int32_t MissionData::Write(io::ostream& out) const {
  if (!GameObjData::Write(out)) return 0;
  WriteInt32(out, all_arrived_);
  WriteInt32(out, last_phase_);
  phase_timer_.Write(out);
  removal_timer_.Write(out);
  levels_.Write(out);
  return out.good() ? 1 : 0;
}

int32_t MissionData::AddToCrc(Crc32& crc) const {
  GameObjData::AddToCrc(crc);
  crc.AddUInt32s(static_cast<uint32_t>(all_arrived_), static_cast<uint32_t>(last_phase_));
  phase_timer_.AddToCrc(crc);
  removal_timer_.AddToCrc(crc);
  return levels_.AddToCrc(crc);
}

// ---------------------------------------------------------------------------------------------------------
// The mission

// The saved form splits around the four lists, which stream in their own form.
struct Mission::SavedParts {
  using Head = SavedFields<&Mission::user_id_, &Mission::user_id2_, &Mission::task_status_,
                           &Mission::completion_status_, &Mission::phase_, &Mission::origin_location_key_,
                           &Mission::objective_key_, &Mission::target_key_, &Mission::target_location_key_,
                           &Mission::leader_key_, &Mission::leader_seed_key_>;
  using Tail = SavedFields<&Mission::mission_flags_>;
};

int32_t Mission::GetLocationKey(ObjectKey* out) const {
  if (out != nullptr) *out = ObjectKey::Null();
  return 1;
}

// A short or failed list read fails the whole load, so a cut save never leaves a half-read mission
// behind a success.
int32_t Mission::Read(io::istream& in) {
  if (!ReadBase(in)) return 0;
  if (!SavedParts::Head::Read(in, *this)) return 0;
  for (ObjectKeyValueSet* list : {&team_, &decoys_, &captured_, &finished_}) {
    if (!list->Read(in) || !in.good()) return 0;
  }
  return SavedParts::Tail::Read(in, *this);
}

int32_t Mission::Write(io::ostream& out) const {
  if (!WriteBase(out)) return 0;
  if (!SavedParts::Head::Write(out, *this)) return 0;
  for (const ObjectKeyValueSet* list : {&team_, &decoys_, &captured_, &finished_}) {
    if (!list->Write(out)) return 0;
  }
  return SavedParts::Tail::Write(out, *this);
}

int32_t Mission::AddToCrc(Crc32& crc) const {
  int32_t result = AddToCrcBase(crc);
  SavedParts::Head::AddToCrc(crc, *this);
  for (const ObjectKeyValueSet* list : {&team_, &decoys_, &captured_, &finished_}) {
    if (!list->AddToCrc(crc)) result = 0;
  }
  SavedParts::Tail::AddToCrc(crc, *this);
  return result;
}

int32_t Mission::SyncView(const NotifyContext& ctx) {
  return PropertyTable<Mission>::SyncViewAfter(SyncViewBase(ctx), *this, ctx);
}

int32_t Mission::GetLastPhase() const {
  const MissionData* data = GetMissionData();
  return data != nullptr ? data->GetLastPhase() : 0;
}

int32_t Mission::CountPersonMembers() const {
  return static_cast<int32_t>(team_.Size() + decoys_.Size() + captured_.Size());
}

int32_t Mission::GetEncounterLevel() const {
  const MissionData* data = GetMissionData();
  if (data == nullptr || data->GetAllArrived() != 1) return 0;
  return data->GetLevels().LevelOf(GetPhase());
}

int32_t Mission::OnDestroyedChanged(int32_t flag, const NotifyContext& ctx) {
  const int32_t result = GameObj::OnDestroyedChanged(flag, ctx);
  if (flag != 0) SetObjectiveKey(ObjectKey::Null(), ctx);
  return result;
}

int32_t Mission::OnObjectiveKeyChanged(ObjectKey old_key, ObjectKey new_key, const NotifyContext& ctx) {
  if (old_key.IsValid()) {
    if (GameObj* old_objective = FindObject(old_key)) old_objective->ReleaseLock(ctx);
  }
  if (new_key.IsValid()) {
    if (GameObj* new_objective = FindObject(new_key)) new_objective->AddLock(ctx);
  }
  return 1;
}

}  // namespace qor
