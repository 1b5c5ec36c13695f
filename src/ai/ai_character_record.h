// The AI's records of the persons its side can see (characters and special forces): whose hands a
// person is in, what it is doing, what it is rated at and which missions it could lead; and the set that
// keeps them and answers the ranked queries that pick people for missions.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "core/base/object_key.h"
#include "core/base/object_key_set.h"

namespace qor {

class AiRankedList;
class AiWorldModel;

// Keyed by the person's key. The 64-bit flag word is the person flags (low) and the mission-kinds word
// (high). Once made, the record itself never touches the assignment word, the owner id, the reservation
// word or the flags kSentOnMission and kAvailable: the planners and agents that take and give back
// persons do.
class AiCharacterRecord : public ObjectKeyNode {
 public:
  // Person flags.
  static constexpr uint32_t kNotCompleted = 0x1;
  // The hands bits, fixed when the record is made: kOwnHands when whether the person is captured differs
  // from whether its allegiance is the side's (a free person of the side, or a captive of another
  // allegiance); kOtherHands otherwise.
  static constexpr uint32_t kOwnHands = 0x2;
  static constexpr uint32_t kOtherHands = 0x4;
  static constexpr uint32_t kFixedPerson = 0x8;
  static constexpr uint32_t kInjured = 0x10;
  static constexpr uint32_t kEnRoute = 0x20;
  static constexpr uint32_t kCaptured = 0x40;
  static constexpr uint32_t kOnMission = 0x80;
  static constexpr uint32_t kVyreUser = 0x100;
  static constexpr uint32_t kVyreMaster = 0x200;
  static constexpr uint32_t kHiddenPerson = 0x400;
  static constexpr uint32_t kSentOnMission = 0x4000;
  static constexpr uint32_t kOnMandatoryMission = 0x400000;
  static constexpr uint32_t kAvailable = 0x800000;
  static constexpr uint32_t kCommandKind2 = 0x1000000;
  static constexpr uint32_t kCommandKind3 = 0x2000000;
  static constexpr uint32_t kCommandKind1 = 0x4000000;
  static constexpr uint32_t kUseful = 0x8000000;
  static constexpr uint32_t kSpecialForce = 0x10000000;
  static constexpr uint32_t kCharacter = 0x20000000;
  static constexpr uint32_t kStoryPerson = 0x40000000;
  static constexpr uint32_t kChanged = 0x80000000;
  // What a refresh keeps; the rest it recomputes.
  static constexpr uint32_t kKeptFlags = kOwnHands | kOtherHands | kFixedPerson | kHiddenPerson | kSentOnMission |
                                         kAvailable | kSpecialForce | kCharacter | kStoryPerson;

  // Mission-kinds word: one bit per mission type the side could order with the person alone.
  static constexpr uint32_t kLeadsDiplomacy = 0x1;
  static constexpr uint32_t kLeadsShipyardResearch = 0x800;
  static constexpr uint32_t kLeadsTrainingResearch = 0x1000;
  static constexpr uint32_t kLeadsConstructionResearch = 0x2000;

  // Rating columns: 0-7 the eight Enhanced ratings (diplomacy, espionage, shipyard, training facility,
  // construction yard research, combat, leadership, loyalty), 8 Vyre, 9 maintenance cost (special forces).
  static constexpr int32_t kRatingCount = 10;
  static constexpr int32_t kDiplomacyRating = 0;
  static constexpr int32_t kVyreRating = 8;
  static constexpr int32_t kMaintenanceRating = 9;

  // A blank record for loading.
  AiCharacterRecord() = default;
  // The record of the person (found in the side's view) for the side: allegiance, hands bits, kind and
  // trait bits and the mission kinds; available; nothing refreshed yet.
  AiCharacterRecord(ObjectKey person, int32_t side, AiWorldModel* model);
  ~AiCharacterRecord() override = default;

  // Recomputes a changed record from the side's view of the person: 1 when it was refreshed or the person
  // is gone (then only the kept flags remain, ratings 0), 0 when it was not marked changed.
  int32_t Refresh();
  // Marks the record, the model and the record at its location changed.
  void MarkChanged();

  // Key, side, allegiance, assignment word, owner id, reservation word, flags, mission kinds, location,
  // the ten ratings. Loading attaches the model and keeps the changed mark as read; 1 when all was read.
  int32_t Load(io::istream& in, AiWorldModel* model);
  int32_t Save(io::ostream& out) const;

  int32_t GetSide() const { return side_; }
  int32_t GetAllegiance() const { return allegiance_; }
  int32_t GetAssignment() const { return assignment_; }
  void SetAssignment(int32_t id) { assignment_ = id; }
  int32_t GetOwnerId() const { return owner_id_; }
  void SetOwnerId(int32_t id) { owner_id_ = id; }
  int32_t GetReservation() const { return reservation_; }
  void SetReservation(int32_t value) { reservation_ = value; }
  uint32_t GetFlags() const { return flags_; }
  void SetFlags(uint32_t flags) { flags_ = flags; }
  void AddFlags(uint32_t bits) { flags_ |= bits; }
  void ClearFlags(uint32_t bits) { flags_ &= ~bits; }
  bool HasFlags(uint32_t bits) const { return (flags_ & bits) == bits; }
  uint32_t GetMissionKinds() const { return mission_kinds_; }
  void SetMissionKinds(uint32_t kinds) { mission_kinds_ = kinds; }
  // Flags low, mission kinds high.
  uint64_t GetFlagWord() const { return uint64_t(mission_kinds_) << 32 | flags_; }
  ObjectKey GetLocation() const { return location_; }
  void SetLocation(ObjectKey location) { location_ = location; }
  int32_t GetRating(int32_t index) const;
  void SetRating(int32_t index, int32_t value);
  AiWorldModel* GetModel() const { return model_; }
  void SetModel(AiWorldModel* model) { model_ = model; }

 private:
  int32_t side_ = 0;
  int32_t allegiance_ = 0;
  int32_t assignment_ = 0;
  int32_t owner_id_ = 0;
  int32_t reservation_ = 0;
  uint32_t flags_ = 0;
  uint32_t mission_kinds_ = 0;
  ObjectKey location_;
  AiWorldModel* model_ = nullptr;
  std::array<int32_t, kRatingCount> ratings_{};
};

// The records by person key, built one person per call, kept current by the model's notifications.
class AiCharacterRecordSet : public ObjectKeySet {
 public:
  AiCharacterRecordSet() = default;
  ~AiCharacterRecordSet() override = default;
  AiCharacterRecordSet(const AiCharacterRecordSet&) = delete;
  AiCharacterRecordSet& operator=(const AiCharacterRecordSet&) = delete;

  void SetSide(int32_t side) { side_ = side; }
  int32_t GetSide() const { return side_; }
  void SetModel(AiWorldModel* model) { model_ = model; }
  AiWorldModel* GetModel() const { return model_; }
  int32_t IsBuilt() const { return built_; }
  // The catalogue's character type count for the side, less one per own free ordinary character found.
  int32_t GetOpenRecruitment() const { return open_recruitment_; }
  void SetOpenRecruitment(int32_t count) { open_recruitment_ = count; }

  AiCharacterRecord* FindRecord(ObjectKey key) const;

  // One person per call in key order through the side's views: the first call empties the set and
  // answers 0; each later one files a record for the cursor's person (unless one exists) and moves on;
  // 1 once the walk is done (the set is then built).
  int32_t BuildStep();
  // A person changed: its record is marked; a person first seen after the build gets a record.
  void NoteCharacter(ObjectKey key);
  void NoteParentChanged(ObjectKey key, ObjectKey old_parent, ObjectKey new_parent);
  void Forget(ObjectKey key);

  // Ranked queries: new lists for the caller, numbered. A record passes when its 64-bit flag word holds
  // every required bit and none of the excluded ones.
  // Passing records whose rating at the index lies in [minimum, maximum], scored by it.
  std::unique_ptr<AiRankedList> RankByRating(uint32_t required_low, uint32_t required_high, uint32_t excluded_low,
                                             uint32_t excluded_high, int32_t rating, int32_t minimum, int32_t maximum,
                                             int32_t order) const;
  // The same, of records available or reserved above the threshold.
  std::unique_ptr<AiRankedList> RankAvailable(int32_t threshold, uint32_t required_low, uint32_t required_high,
                                              uint32_t excluded_low, uint32_t excluded_high, int32_t rating,
                                              int32_t minimum, int32_t maximum, int32_t order) const;
  // Passing persons whose parent chain reaches a system with a system record, scored by the squared map
  // distance to the system that holds the key.
  std::unique_ptr<AiRankedList> RankByDistance(ObjectKey key, uint32_t required_low, uint32_t required_high,
                                               uint32_t excluded_low, uint32_t excluded_high, int32_t order) const;

  // Side, open recruitment count, record count, each record, built flag. Loading stops at the first
  // record that fails to read (the fail bit tells); a repeated key is dropped. 1 when all was read.
  int32_t Load(io::istream& in);
  int32_t Save(io::ostream& out) const;
  // The key set's stream slots are the record set's form, so no reader can fill the set with bare keys.
  int Read(io::istream& in) override { return Load(in); }
  int Write(io::ostream& out) const override { return Save(out); }

  // No side sees this many persons; a larger count is a damaged stream.
  static constexpr uint32_t kMaxLoadCount = 0x10000;

 private:
  // RankByRating, and with `thresholded` RankAvailable.
  std::unique_ptr<AiRankedList> RankRated(bool thresholded, int32_t threshold, uint32_t required_low,
                                          uint32_t required_high, uint32_t excluded_low, uint32_t excluded_high,
                                          int32_t rating, int32_t minimum, int32_t maximum, int32_t order) const;
  // Files a new record for the person and marks it; an own free ordinary character lowers the open
  // recruitment count.
  void AddRecord(ObjectKey key);

  int32_t side_ = 0;
  int32_t built_ = 0;
  AiWorldModel* model_ = nullptr;
  // The build's cursor: the key of the next person to file; null between builds.
  ObjectKey cursor_;
  bool building_ = false;
  int32_t open_recruitment_ = 0;
};

}  // namespace qor
