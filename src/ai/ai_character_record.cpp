// Character records: what a record is made with, its refresh, the set's build and notes, the ranked
// queries and the saved forms.
#include "ai/ai_character_record.h"

#include <algorithm>
#include <climits>
#include <new>

#include "ai/ai_ranked_list.h"
#include "ai/ai_system_eval.h"
#include "ai/ai_unit_class_catalogue.h"
#include "ai/ai_world_model.h"
#include "core/base/id_map.h"
#include "core/base/save_stream.h"
#include "core/objects/typed_lookup.h"
#include "core/objects/unit_obj_data.h"
#include "sim/orders/mission_order.h"
#include "world/character.h"
#include "world/role.h"
#include "world/special_forces.h"

namespace qor {

namespace {

// Keeps one side's record of each person its role views show, and answers ranked queries over
// those records. A record is made with the bits that stay fixed, then only marked when something
// changes; Refresh later rebuilds the rest from the view. The queries read the cached flag words
// and ratings without refreshing, so their answers are as fresh as the last Refresh. The set
// starts a build on one BuildStep call, files one person on each later call, and after that grows
// through NoteCharacter. Save and Load must keep the same field order.
constexpr ObjectKey kFixedPersons[] = {ObjectKey(0x30000240), ObjectKey(0x31000241), ObjectKey(0x32000242),
                                       ObjectKey(0x33000243), ObjectKey(0x34000280), ObjectKey(0x35000281)};
// Persons the story keeps out of play while the victory mode bit is clear.
constexpr ObjectKey kStoryPersons[] = {ObjectKey(0x30000240), ObjectKey(0x32000242), ObjectKey(0x34000280),
                                       ObjectKey(0x35000281)};
// The hidden person, and the two whose Vyre marks a master rather than a user.
constexpr ObjectKey kHiddenPersonKey(0x34000280);
constexpr ObjectKey kVyreMasters[] = {ObjectKey(0x32000242), ObjectKey(0x35000281)};

template <std::size_t N>
bool IsOneOf(ObjectKey key, const ObjectKey (&keys)[N]) {
  return std::find(std::begin(keys), std::end(keys), key) != std::end(keys);
}

// The mission types a person could order alone, one bit each.
struct MissionKindBit {
  uint32_t type_key;
  uint32_t bit;
};
// The bits must agree with the header's kLeads constants: 0x1 is kLeadsDiplomacy, and the last
// three entries are the shipyard, training and construction research bits 0x800, 0x1000 and
// 0x2000. The word is saved with the record, so renumbering a bit changes what an older save
// means.
constexpr MissionKindBit kMissionKindBits[] = {
    {0x51000010, 0x1},   {0x61000011, 0x2},   {0x69000012, 0x4},    {0x52000013, 0x8},    {0x62000017, 0x10},
    {0x57000080, 0x20},  {0x63000081, 0x40},  {0x6a000041, 0x80},   {0x56000040, 0x100},  {0x54000015, 0x200},
    {0x55000016, 0x400}, {0x53000020, 0x800}, {0x53000022, 0x1000}, {0x53000021, 0x2000},
};

// The special-forces kind bit of a unit's type record key.
uint32_t SpecialForceKindBit(TypeKey key) {
  // A negative index means the type is no special-forces kind and adds no bit. Kind 0 gives
  // 0x10000000 and kind 3 gives 0x80000000, the last one that fits the 32-bit word.
  const int32_t kind = AiSpecialForceClass::KindIndex(key);
  return kind >= 0 ? 0x10000000u << kind : 0;
}

// Finds the kinds by trial: a local order is given the side and this person alone, and is asked
// which mission types it could be. Listed types without an entry in kMissionKindBits are dropped.
// The order goes away with the call.
uint32_t ListedMissionKinds(ObjectKey person, int32_t side) {
  MissionOrder240 order;
  order.SetSide(side);
  order.Objects().InsertValue(person, 0);
  StatusIdMap kinds;
  order.ListMissionTypes(&kinds);
  uint32_t bits = 0;
  for (const auto& [id, node] : kinds.GetItems()) {
    const uint32_t key = static_cast<const ObjectRefNode&>(*node).GetKey().Value();
    for (const MissionKindBit& entry : kMissionKindBits) {
      if (entry.type_key == key) bits |= entry.bit;
    }
  }
  return bits;
}

// A bit that is both required and excluded lets nothing pass. For example, with 0x20000000
// required and 0x40 excluded in the low half, a captured character's 0x20000040 fails while a free
// one's 0x20000000 passes.
bool Passes(uint64_t word, uint32_t required_low, uint32_t required_high, uint32_t excluded_low,
            uint32_t excluded_high) {
  const uint64_t required = uint64_t(required_high) << 32 | required_low;
  const uint64_t excluded = uint64_t(excluded_high) << 32 | excluded_low;
  return (word & required) == required && (word & excluded) == 0;
}

}  // namespace

// The record starts without kChanged, so Refresh would do nothing until MarkChanged is called;
// AddRecord does that once the record is filed. Without a view the allegiance stays 0.
AiCharacterRecord::AiCharacterRecord(ObjectKey person, int32_t side, AiWorldModel* model)
    : ObjectKeyNode(person), side_(side), flags_(kAvailable), model_(model) {
  const Role* view = FindRoleView(side, person);
  if (view != nullptr) allegiance_ = view->GetControlKind();
  const bool own_allegiance = allegiance_ == side;
  // For special forces the hands bits follow allegiance alone; capture is looked at only for the
  // other persons.
  if (type_range::kSpecialForces.Contains(person)) {
    flags_ |= kSpecialForce;
    if (own_allegiance) {
      flags_ |= kOwnHands;
      if (view != nullptr) mission_kinds_ |= SpecialForceKindBit(view->GetTypeKey());
    } else {
      flags_ |= kOtherHands;
    }
  } else {
    flags_ |= kCharacter;
    const bool captured = view != nullptr && view->IsCaptured() != 0;
    // A free person of the side gives false != true, own hands; the same person captured gives
    // true != true, other hands; a captive of another allegiance gives true != false, own hands
    // again.
    flags_ |= captured != own_allegiance ? kOwnHands : kOtherHands;
    if (captured) flags_ |= kCaptured;
    bool traits = true;
    // A missing model counts as victory mode being off. The story and hidden bits set here are
    // among the kept flags, so a later change of mode does not alter a record already made.
    if (model == nullptr || (model->GetFlags() & AiWorldModel::kVictoryMode) == 0) {
      if (IsOneOf(person, kStoryPersons)) flags_ |= kStoryPerson;
      if (person == kHiddenPersonKey) {
        flags_ |= kHiddenPerson | kFixedPerson;
        // Skips the block below, since the hidden person has its kFixedPerson bit already. In
        // victory mode this branch is not taken, and the same person gets kFixedPerson through
        // kFixedPersons instead.
        traits = false;
      }
    }
    if (traits) {
      if (IsOneOf(person, kFixedPersons)) {
        flags_ |= kFixedPerson;
      } else if (const auto* character = static_cast<const Character*>(view);
                 character != nullptr && type_range::kCharacters.Contains(person)) {
        // These three bits share the word with the mission kinds, above the mission bits (up to
        // 0x2000) and below the special-forces kind bits. Refresh never rewrites the word, so they
        // last as long as the record unless SetMissionKinds replaces them.
        if (character->GetTypeExt25Word4() != 0) mission_kinds_ |= 0x1000000;
        if (character->GetTypeExt25Word5() != 0) mission_kinds_ |= 0x2000000;
        if (character->GetTypeExt25Word6() != 0) mission_kinds_ |= 0x4000000;
      }
    }
  }
  // Added with OR because the word may already hold a special-forces kind bit or trait bits.
  mission_kinds_ |= ListedMissionKinds(person, side);
}

// An index outside the columns reads as 0, so a ranked query on a bad column scores every record 0
// instead of failing.
int32_t AiCharacterRecord::GetRating(int32_t index) const {
  return index >= 0 && index < kRatingCount ? ratings_[size_t(index)] : 0;
}

void AiCharacterRecord::SetRating(int32_t index, int32_t value) {
  if (index >= 0 && index < kRatingCount) ratings_[size_t(index)] = value;
}

int32_t AiCharacterRecord::Refresh() {
  if ((flags_ & kChanged) == 0) return 0;
  // kChanged is not among the kept flags, so this also takes the mark off, and the next call
  // returns 0 until the record is marked again. Every other dropped bit has to be earned again
  // below.
  flags_ &= kKeptFlags;
  ratings_.fill(0);
  const Role* view = FindRoleView(side_, GetKey());
  if (view == nullptr || view->GetDestroyed() != 0) return 1;
  // Allegiance is read anew, but the hands bits keep the value they got when the record was made.
  allegiance_ = view->GetControlKind();
  if (view->GetOnMission() != 0) flags_ |= kOnMission;
  if (view->GetOnMandatoryMission() != 0) flags_ |= kOnMandatoryMission;
  if (view->GetEnroute() != 0) flags_ |= kEnRoute;
  if (view->GetCompleted() == 0) flags_ |= kNotCompleted;
  if ((flags_ & kCharacter) != 0 && type_range::kCharacters.Contains(GetKey()) &&
      !type_range::kSpecialForces.Contains(GetKey())) {
    const auto& character = static_cast<const Character&>(*view);
    if (character.GetCaptured() != 0) flags_ |= kCaptured;
    if (character.GetInjury() != 0) flags_ |= kInjured;
    const uint32_t done = model_ != nullptr ? model_->GetFlags() : 0;
    // A person able to lead a research line counts as useful only while that line is not done.
    // With mission kinds 0x800 and kShipyardLineDone clear the test is true; once the model sets
    // that bit, the next refresh drops kUseful unless another reason holds. Without a model all
    // three lines count as open.
    const bool open_line =
        ((mission_kinds_ & kLeadsShipyardResearch) && !(done & AiWorldModel::kShipyardLineDone)) ||
        ((mission_kinds_ & kLeadsTrainingResearch) && !(done & AiWorldModel::kTrainingLineDone)) ||
        ((mission_kinds_ & kLeadsConstructionResearch) && !(done & AiWorldModel::kConstructionLineDone));
    if (open_line) flags_ |= kUseful;
    // The flag bits do not follow the kind numbers: kind 1 is the highest of the three, 0x4000000,
    // and kind 2 the lowest. Other kinds set none.
    switch (character.GetCommandKind()) {
      case 1:
        flags_ |= kCommandKind1;
        break;
      case 2:
        flags_ |= kCommandKind2;
        break;
      case 3:
        flags_ |= kCommandKind3;
        break;
      default:
        break;
    }
    const int32_t vyre = character.GetVyre();
    ratings_[kVyreRating] = vyre;
    const bool master = IsOneOf(GetKey(), kVyreMasters);
    // The two bits exclude each other and leave gaps: a person outside kVyreMasters at 100 or more
    // gets neither, and so does a master at 99 or less.
    if (!master && vyre >= 1 && vyre <= 99) flags_ |= kVyreUser;
    if (master && vyre >= 100) flags_ |= kVyreMaster;
  } else if ((flags_ & kSpecialForce) != 0) {
    ratings_[kMaintenanceRating] = GetMaintenanceCost(*view);
  }
  ratings_[0] = view->GetDiplomacy();
  ratings_[1] = view->GetEspionage();
  ratings_[2] = view->GetShipyardRD();
  ratings_[3] = view->GetTrainingFacilRD();
  ratings_[4] = view->GetConstructionYardRD();
  ratings_[5] = view->GetCombat();
  ratings_[6] = view->GetLeadership();
  ratings_[7] = view->GetLoyalty();
  // The first rating that qualifies is 80. This must follow the rating reads above, as the column
  // was zeroed at the start, and it applies to special forces as well as characters.
  if ((mission_kinds_ & kLeadsDiplomacy) != 0 && ratings_[kDiplomacyRating] > 79) flags_ |= kUseful;
  // Only an empty location is filled from the view. Later moves come through NoteParentChanged,
  // which must therefore set the location itself.
  if (!location_.IsValid()) {
    if (const GameObj* parent = view->GetParent()) location_ = parent->GetKey();
  }
  return 1;
}

void AiCharacterRecord::MarkChanged() {
  flags_ |= kChanged;
  if (model_ == nullptr) return;
  // Only a location whose type code lies in 1 to 254 is passed on to the model; with codes 0 and
  // 255 just the record and the model are marked.
  const uint32_t type = location_.GetTypeCode();
  if (type >= 1 && type <= 254) model_->NoteObjectChanged(location_);
  model_->MarkChanged();
}

// Reads nineteen values in the order Save writes them. The fields are filled in place, so after a
// 0 the record is partly overwritten and should be dropped; key, location and model are set only
// once the whole read has succeeded.
int32_t AiCharacterRecord::Load(io::istream& in, AiWorldModel* model) {
  uint32_t key = 0;
  uint32_t location = 0;
  ReadInt32(in, &key);
  ReadInt32(in, &side_);
  ReadInt32(in, &allegiance_);
  ReadInt32(in, &assignment_);
  ReadInt32(in, &owner_id_);
  ReadInt32(in, &reservation_);
  ReadInt32(in, &flags_);
  ReadInt32(in, &mission_kinds_);
  ReadInt32(in, &location);
  for (int32_t& rating : ratings_) ReadInt32(in, &rating);
  if (!io::IsStreamGood(in)) return 0;
  SetKey(ObjectKey(key));
  location_ = ObjectKey(location);
  model_ = model;
  return 1;
}

int32_t AiCharacterRecord::Save(io::ostream& out) const {
  for (int32_t word : {int32_t(GetKey().Value()), side_, allegiance_, assignment_, owner_id_, reservation_,
                       int32_t(flags_), int32_t(mission_kinds_), int32_t(location_.Value())}) {
    WriteInt32(out, word);
  }
  for (int32_t rating : ratings_) WriteInt32(out, rating);
  return io::IsStreamGood(out);
}

// ---- the set ----

AiCharacterRecord* AiCharacterRecordSet::FindRecord(ObjectKey key) const {
  return static_cast<AiCharacterRecord*>(Find(key));
}

// The set takes ownership only when Insert succeeds; otherwise the record is freed and neither the
// marks nor the count change.
void AiCharacterRecordSet::AddRecord(ObjectKey key) {
  std::unique_ptr<AiCharacterRecord> record(new (std::nothrow) AiCharacterRecord(key, side_, model_));
  if (!record || Insert(record.get()) == 0) return;
  AiCharacterRecord& filed = *record.release();
  filed.MarkChanged();
  const uint32_t flags = filed.GetFlags();
  // kOwnHands also covers a captive of another allegiance, so such a person lowers the count too.
  // With a catalogue count of 30 and four persons passing this test, 26 remain.
  if ((flags & AiCharacterRecord::kCharacter) != 0 && (flags & AiCharacterRecord::kOwnHands) != 0 &&
      (flags & AiCharacterRecord::kFixedPerson) == 0) {
    --open_recruitment_;
  }
}

int32_t AiCharacterRecordSet::BuildStep() {
  // With three persons in view and no changes on the way, call 1 resets, calls 2 to 4 file one
  // each and call 5 returns 1. One more call after that would clear the set and start again, so
  // the caller must stop at 1.
  if (!building_) {
    Clear();
    // While this is 0, NoteCharacter files no new persons and leaves them to the walk.
    built_ = 0;
    open_recruitment_ = model_ != nullptr ? model_->Catalogue().GetCharacterTypeCount() : 0;
    const GameObj* first = FirstRoleView(side_);
    cursor_ = first != nullptr ? first->GetKey() : ObjectKey::Null();
    building_ = true;
    return 0;
  }
  if (!cursor_.IsValid()) {
    building_ = false;
    built_ = 1;
    return 1;
  }
  const GameObj* view = FindRoleView(side_, cursor_);
  if (view != nullptr) {
    if (FindRecord(cursor_) == nullptr) AddRecord(cursor_);
  } else {
    // The cursor's person went between two steps: go on from the first person after its key.
    view = FirstRoleView(side_);
    while (view != nullptr && view->GetKey() < cursor_) view = NextObjectInTypeRange(view, lookup_range::kRole, 1);
    // FindRoleView gave nothing for this key, so staying on it would bring the walk back here on
    // every call; step past it. This call files nobody, and the person found is filed by the next
    // one.
    if (view != nullptr && view->GetKey() == cursor_) view = NextObjectInTypeRange(view, lookup_range::kRole, 1);
    cursor_ = view != nullptr ? view->GetKey() : ObjectKey::Null();
    return 0;
  }
  const GameObj* next = NextObjectInTypeRange(view, lookup_range::kRole, 1);
  cursor_ = next != nullptr ? next->GetKey() : ObjectKey::Null();
  return 0;
}

void AiCharacterRecordSet::NoteCharacter(ObjectKey key) {
  // A known person is marked even when its view is destroyed; Refresh then strips the record down,
  // and only Forget removes it.
  if (AiCharacterRecord* record = FindRecord(key)) {
    record->MarkChanged();
    return;
  }
  if (built_ == 0) return;
  const Role* view = FindRoleView(side_, key);
  if (view == nullptr || view->GetDestroyed() != 0) return;
  AddRecord(key);
}

void AiCharacterRecordSet::NoteParentChanged(ObjectKey key, ObjectKey, ObjectKey new_parent) {
  AiCharacterRecord* record = FindRecord(key);
  if (record == nullptr) return;
  // AddFlags marks the record alone, so unlike MarkChanged it tells the model nothing. If the new
  // parent is null, the next Refresh takes the location from the view.
  record->AddFlags(AiCharacterRecord::kChanged);
  record->SetLocation(new_parent);
}

void AiCharacterRecordSet::Forget(ObjectKey key) { Erase(key); }

std::unique_ptr<AiRankedList> AiCharacterRecordSet::RankByRating(uint32_t required_low, uint32_t required_high,
                                                                 uint32_t excluded_low, uint32_t excluded_high,
                                                                 int32_t rating, int32_t minimum, int32_t maximum,
                                                                 int32_t order) const {
  return RankRated(false, 0, required_low, required_high, excluded_low, excluded_high, rating, minimum, maximum, order);
}

std::unique_ptr<AiRankedList> AiCharacterRecordSet::RankAvailable(int32_t threshold, uint32_t required_low,
                                                                  uint32_t required_high, uint32_t excluded_low,
                                                                  uint32_t excluded_high, int32_t rating,
                                                                  int32_t minimum, int32_t maximum,
                                                                  int32_t order) const {
  return RankRated(true, threshold, required_low, required_high, excluded_low, excluded_high, rating, minimum, maximum,
                   order);
}

std::unique_ptr<AiRankedList> AiCharacterRecordSet::RankRated(bool thresholded, int32_t threshold,
                                                              uint32_t required_low, uint32_t required_high,
                                                              uint32_t excluded_low, uint32_t excluded_high,
                                                              int32_t rating, int32_t minimum, int32_t maximum,
                                                              int32_t order) const {
  std::unique_ptr<AiRankedList> list(new (std::nothrow) AiRankedList(order));
  if (!list) return nullptr;
  for (const auto& [key, node] : GetItems()) {
    const auto& record = static_cast<const AiCharacterRecord&>(*node);
    if (!Passes(record.GetFlagWord(), required_low, required_high, excluded_low, excluded_high)) continue;
    // With a threshold of 5, an unavailable record reserved at 5 is skipped and one at 6 stays; an
    // available record stays whatever its reservation.
    if (thresholded && (record.GetFlags() & AiCharacterRecord::kAvailable) == 0 &&
        record.GetReservation() <= threshold) {
      continue;
    }
    const int32_t value = record.GetRating(rating);
    if (value < minimum || value > maximum) continue;
    list->Add(key, value);
  }
  // Positions are numbered after the last Add. No match gives an empty list; null means only that
  // the list could not be allocated.
  list->NumberPositions();
  return list;
}

std::unique_ptr<AiRankedList> AiCharacterRecordSet::RankByDistance(ObjectKey key, uint32_t required_low,
                                                                   uint32_t required_high, uint32_t excluded_low,
                                                                   uint32_t excluded_high, int32_t order) const {
  std::unique_ptr<AiRankedList> list(new (std::nothrow) AiRankedList(order));
  if (!list) return nullptr;
  const AiSystemEval* from = model_ != nullptr ? model_->HoldingSystemEval(key) : nullptr;
  // Without a model, or when no system evaluation holds the key, the caller gets an empty list,
  // not null. Inside this block model_ cannot be null, because `from` came from it.
  if (from != nullptr) {
    for (const auto& [person, node] : GetItems()) {
      const auto& record = static_cast<const AiCharacterRecord&>(*node);
      if (!Passes(record.GetFlagWord(), required_low, required_high, excluded_low, excluded_high)) continue;
      const AiSystemEval* to = model_->HoldingSystemEval(person);
      if (to != nullptr) list->Add(person, SquaredMapDistance(*from, *to));
    }
  }
  list->NumberPositions();
  return list;
}

int32_t AiCharacterRecordSet::Save(io::ostream& out) const {
  WriteInt32(out, side_);
  WriteInt32(out, open_recruitment_);
  if (!WriteCount(out, Size())) return 0;
  // The single results can be ignored because a failed stream stays failed, and the check at the
  // end sees it.
  for (const auto& [key, node] : GetItems()) static_cast<const AiCharacterRecord&>(*node).Save(out);
  WriteInt32(out, built_);
  return io::IsStreamGood(out);
}

int32_t AiCharacterRecordSet::Load(io::istream& in) {
  ReadInt32(in, &side_);
  ReadInt32(in, &open_recruitment_);
  Clear();
  // The walk's position is not saved, so a half-done build is dropped here and the next BuildStep
  // starts from the beginning.
  building_ = false;
  cursor_ = ObjectKey::Null();
  uint32_t count = 0;
  if (!id_map_detail::ReadCount(in, count, kMaxLoadCount)) return 0;
  for (uint32_t i = 0; i < count; ++i) {
    std::unique_ptr<AiCharacterRecord> record(new (std::nothrow) AiCharacterRecord());
    if (!record) {
      in.setstate(io::ios::failbit);
      return 0;
    }
    if (!record->Load(in, model_)) return 0;
    // The repeated record has been read in full, so the stream already stands at the next one; the
    // first record with the key wins.
    if (FindRecord(record->GetKey()) != nullptr) continue;
    if (Insert(record.get()) == 0) {
      in.setstate(io::ios::failbit);
      return 0;
    }
    // The changed mark reads as saved, so that a loaded model refreshes what the saved one would have.
    record.release();
  }
  ReadInt32(in, &built_);
  return io::IsStreamGood(in);
}

}  // namespace qor
