// The Side object's property table, saved form, view refresh, naming, timer set-up, checks, research lines
// by index and unit numbering.
#include "world/side.h"

#include <algorithm>
#include <limits>
#include <new>

#include "core/posting/event_posting.h"
#include "core/base/exact_cast.h"
#include "core/objects/object_registry.h"
#include "core/objects/object_type_db.h"
#include "core/objects/property.h"
#include "core/objects/saved_fields.h"
#include "core/base/save_stream.h"
#include "core/base/string_utils.h"
#include "core/base/text_ref.h"
#include "core/tables/dat_record.h"
#include "core/tables/game_parameters.h"
#include "world/events/world_timers.h"

namespace qor {

namespace {

// The side's texts in resource module 2; each odd id is the side-2 text of the even one below it.
constexpr TextRef kTextModule = TextRef(2) << 16;
// These name ids carry no module number; FormatName adds it after choosing the text of the side.
constexpr int32_t kShortNameText = 19792;
constexpr int32_t kLongNameText = 19808;
constexpr int32_t kMemberNameText = 19824;
constexpr int32_t kFirstNumberedText = 19840;
// The articles stand outside the even and odd pairing: the first letter of the name selects one,
// not the side, and the module is already part of the value.
constexpr TextRef kConsonantArticle = 19873 | kTextModule;
constexpr TextRef kVowelArticle = 19874 | kTextModule;

// The text id of a name form, or 0 for a form the side has no text for.
int32_t NameTextOf(int32_t form) {
  // Forms 32 and 33 share the texts of forms 1 and 2; the article that sets them apart is added by
  // FormatName.
  switch (form) {
    case 1:
    case 32:
      return kShortNameText;
    case 2:
    case 33:
      return kLongNameText;
    case 4:
      return kMemberNameText;
    default:
      // The step of two leaves room for the side-2 text after each entry: form 18 gives 19840 + 2
      // * 2 = 19844, and side 2 reads 19845.
      return form >= 16 && form <= 25 ? kFirstNumberedText + 2 * (form - 16) : 0;
  }
}

// The trace text of a maintenance pair: "(capacity/allocated)".
std::string PairText(MaintPair pair) {
  return "(" + std::to_string(pair.capacity) + "/" + std::to_string(pair.allocated) + ")";
}

// The trace text of the victory word: one three-letter code per victory bit, three blanks for a clear bit.
std::string VictoryText(int32_t word) {
  struct Bit {
    int shift;
    const char* code;
  };
  // Headquarters lost, four leaders captured, the capital held by side 1 or destroyed, side 2 or side 1
  // won, the game decided.
  static constexpr Bit kBits[] = {{0, "HQL"},  {4, "TCP"},  {5, "LCP"},  {8, "CAP"},  {9, "CDS"},
                                  {12, "ECP"}, {13, "XCP"}, {20, "S2W"}, {24, "S1W"}, {28, "DEC"}};
  // Each bit adds three characters whether set or clear, so a text is always 30 characters long
  // and the old and new words line up in the trace.
  std::string text;
  for (const Bit& bit : kBits) text += (static_cast<uint32_t>(word) >> bit.shift) & 1u ? bit.code : "   ";
  return text;
}

}  // namespace

// The saved fields form two runs because Write puts the two material lines between them. The order
// of the members here is the order in the save and in the checksum, so moving one changes both. It
// differs from the order of the property lines, which only the view refresh follows.
struct Side::SavedParts {
  using Counters = SavedFields<&Side::maint_required_, &Side::refinery_maint_required_, &Side::raw_material_,
                               &Side::refined_material_, &Side::refinery_queue_count_,
                               &Side::manufacturer_queue_count_>;
  using Research = SavedFields<&Side::shipyard_rd_points_, &Side::training_facil_rd_points_,
                               &Side::construction_yard_rd_points_, &Side::shipyard_rd_order_,
                               &Side::training_facil_rd_order_, &Side::construction_yard_rd_order_,
                               &Side::maint_deficit_, &Side::shipyard_rd_done_, &Side::training_facil_rd_done_,
                               &Side::construction_yard_rd_done_, &Side::recruitment_done_,
                               &Side::victory_conditions_, &Side::research_cost_scale_, &Side::tick_pace_>;
};

namespace {

// The pairs' handler: their capacities and texts traced, (capacity, allocated) old and new posted.
int32_t NotifyMaintPair(const Side& copy, const PropertyNotif& labels, MaintPair old_value, MaintPair new_value,
                        const NotifyContext& ctx) {
  const std::string old_text = PairText(old_value);
  const std::string new_text = PairText(new_value);
  if (!TracePropertyNotif(copy, labels,
                          {.old_value = old_value.capacity, .new_value = new_value.capacity,
                           .old_text = old_text.c_str(), .new_text = new_text.c_str()},
                          ctx)) {
    return 0;
  }
  // The mine and refinery pairs declare no posted event, so for them the trace is the whole job
  // and ending here counts as success.
  if (!labels.code.Posts()) return 1;
  return PostIntQuadNotif(labels.code.Get(), copy, old_value.capacity, old_value.allocated, new_value.capacity,
                          new_value.allocated, ctx);
}

}  // namespace

int32_t Side::MaintStateNotif(MaintPair old_value, MaintPair new_value, const NotifyContext& ctx) {
  return NotifyMaintPair(*this, MaintStateProperty().labels, old_value, new_value, ctx);
}
int32_t Side::MineMaintStateNotif(MaintPair old_value, MaintPair new_value, const NotifyContext& ctx) {
  return NotifyMaintPair(*this, MineMaintStateProperty().labels, old_value, new_value, ctx);
}
int32_t Side::RefineryMaintStateNotif(MaintPair old_value, MaintPair new_value, const NotifyContext& ctx) {
  return NotifyMaintPair(*this, RefineryMaintStateProperty().labels, old_value, new_value, ctx);
}

int32_t Side::VictoryConditionsNotif(int32_t old_value, int32_t new_value, const NotifyContext& ctx) {
  const PropertyNotif& labels = VictoryConditionsProperty().labels;
  const std::string old_text = VictoryText(old_value);
  const std::string new_text = VictoryText(new_value);
  if (!TracePropertyNotif(*this, labels,
                          {.old_value = old_value, .new_value = new_value, .old_text = old_text.c_str(),
                           .new_text = new_text.c_str()},
                          ctx)) {
    return 0;
  }
  // No Posts test is needed as in the pair handler, since the victory property declares its event.
  return PostIntPairNotif(labels.code.Get(), *this, old_value, new_value, ctx);
}

Side::Side() {
  // A side without its parts reports itself unusable; Validate, Write and AddToCrc fail on it too.
  if (!CreateOwnedParts()) status_ &= ~kStatusBit31;
}

Side::~Side() = default;

// Each allocation may yield null instead of throwing, and the answer is 1 only when all three
// parts exist. Calling it again replaces the parts with empty ones, which Read relies on.
int32_t Side::CreateOwnedParts() {
  refinery_line_.reset(new (std::nothrow) FacilityRequestQueue());
  manufacturing_line_.reset(new (std::nothrow) FacilityRequestQueue());
  unit_numbers_.reset(new (std::nothrow) ObjectRefList());
  return refinery_line_ && manufacturing_line_ && unit_numbers_ ? 1 : 0;
}

Side* FindSideMaster(int32_t side) {
  // Other side numbers stop here; otherwise the choice below would take them for side 2.
  if (side != 1 && side != 2) return nullptr;
  const int32_t instance = side == 1 ? Side::kSide1Instance : Side::kSide2Instance;
  return ExactOrDynamicCast<Side>(FindObject(ObjectKey::Make(type_code::kSide, instance)));
}

// The answer comes from the instance number, not from the control kind.
int32_t Side::GetSideNumber() const {
  if (GetId() == kSide1Instance) return 1;
  if (GetId() == kSide2Instance) return 2;
  return 0;
}

int32_t Side::Initialize(int32_t side, const NotifyContext& ctx) {
  if (side < 1 || side > 3) return 0;
  // The instance number is set before the base initialization, so that step already runs under the
  // final id.
  SetId(side == 1 ? kSide1Instance : kSide2Instance);
  if (!InitializeBase(side, ctx)) return 0;
  return SetControlKind(side, ctx);
}

// The scrap timer waits for a deficit (its hook arms it); the research timer runs from now on. The
// research timer is switched off and on so that exactly one event with its new setting is scheduled.
int32_t Side::OnExistingChanged(int32_t flag, const NotifyContext& ctx) {
  int32_t ok = GameObj::OnExistingChanged(flag, ctx);
  // Timers belong to the master alone, and a side that ceases to exist gets only the base
  // behaviour.
  if (!flag || IsView()) return ok;
  // The call stands before "&& ok" so that it runs even when an earlier step failed; the failure
  // still reaches the answer.
  ok = SetTimerDelay(scrap_timer_, CodeOf<SideScrapTimer>(), GetGeneralParamSlot(param::kScrapTimerDelay), this, ctx) && ok;
  research_timer_.SetBase(GetGeneralParamSlot(param::kResearchTimerDelay));
  research_timer_.SetSpread(GetGeneralParamSlot(param::kResearchTimerSpread));
  research_timer_.SetActiveBit(0);
  return SetTimerActive(research_timer_, CodeOf<SideResearchTimer>(), 1, this, ctx) && ok;
}

void Side::FormatName(std::string& out, int32_t code, uint8_t /*escape*/) const {
  int32_t text = NameTextOf(code);
  // An unknown form leaves the output untouched, without an article or a blank.
  if (text == 0) return;
  // The base ids are even, so setting the lowest bit moves to the side-2 text, for example from
  // 19808 to 19809. Any control kind other than 1 takes that text.
  if (GetControlKind() != 1) text |= 1;
  const std::string name = LoadTextRef(static_cast<TextRef>(text) | kTextModule);
  // The name is loaded before this because the article depends on its first letter, yet the
  // article has to be appended first.
  if (code == 32 || code == 33) out += LoadTextRef(StartsWithNonVowel(name) ? kConsonantArticle : kVowelArticle);
  out += name;
}

int32_t Side::AddClamped(int32_t value, int64_t amount) {
  // The sum is formed in 64 bits so that it can pass the int32 limits before it is clamped:
  // 2147483000 + 1000 gives 2147483647 instead of a negative number.
  const int64_t sum = int64_t{value} + amount;
  return static_cast<int32_t>(std::clamp<int64_t>(sum, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

// The order of the reads must match Write step by step, since the parts follow each other without
// any names or tags written here.
int32_t Side::Read(io::istream& in) {
  if (!ReadBase(in)) return 0;
  // Fresh parts replace those from the constructor, so nothing queued or numbered before the load
  // survives into the loaded side.
  if (!CreateOwnedParts()) return 0;
  for (MaintPair* pair : {&maint_state_, &mine_maint_state_, &refinery_maint_state_}) {
    // The results of the pair reads are not looked at one by one; the stream state tested at the
    // end answers for them.
    ReadInt32(in, &pair->capacity);
    ReadInt32(in, &pair->allocated);
  }
  if (!SavedParts::Counters::Read(in, *this)) return 0;
  if (!refinery_line_->Read(in) || !manufacturing_line_->Read(in)) return 0;
  if (!SavedParts::Research::Read(in, *this)) return 0;
  if (!unit_numbers_->ReadObjectRefs(in)) return 0;
  if (!scrap_timer_.Read(in) || !research_timer_.Read(in)) return 0;
  return in.fail() ? 0 : 1;
}

int32_t Side::Write(io::ostream& out) const {
  // The parts are tested before the first byte goes out, so a side without them leaves no partial
  // record in the stream.
  if (!refinery_line_ || !manufacturing_line_ || !unit_numbers_) return 0;
  if (!WriteBase(out)) return 0;
  for (const MaintPair* pair : {&maint_state_, &mine_maint_state_, &refinery_maint_state_}) {
    WriteInt32(out, pair->capacity);
    WriteInt32(out, pair->allocated);
  }
  if (!SavedParts::Counters::Write(out, *this)) return 0;
  if (!refinery_line_->Write(out) || !manufacturing_line_->Write(out)) return 0;
  if (!SavedParts::Research::Write(out, *this)) return 0;
  if (!unit_numbers_->WriteObjectRefs(out)) return 0;
  if (!scrap_timer_.Write(out) || !research_timer_.Write(out)) return 0;
  return out.fail() ? 0 : 1;
}

// The checksum takes the same values in the same order as Write. The kept unit roster and the flag
// of a running pass are left out of both, so a rebuilt roster does not change the sum.
int32_t Side::AddToCrc(Crc32& crc) const {
  if (!refinery_line_ || !manufacturing_line_ || !unit_numbers_) return 0;
  if (!AddToCrcBase(crc)) return 0;
  for (const MaintPair* pair : {&maint_state_, &mine_maint_state_, &refinery_maint_state_}) {
    crc.AddUInt32(static_cast<uint32_t>(pair->capacity));
    crc.AddUInt32(static_cast<uint32_t>(pair->allocated));
  }
  SavedParts::Counters::AddToCrc(crc, *this);
  refinery_line_->AddToCrc(crc);
  manufacturing_line_->AddToCrc(crc);
  SavedParts::Research::AddToCrc(crc, *this);
  unit_numbers_->ObjectRefsAddToCrc(crc);
  return scrap_timer_.AddToCrc(crc) && research_timer_.AddToCrc(crc) ? 1 : 0;
}

int32_t Side::Validate() const {
  if (!ValidateBase()) return 0;
  if (!refinery_line_ || !manufacturing_line_ || !unit_numbers_) return 0;
  // The world walks compare against the masters; a view only mirrors the properties.
  if (IsView()) return 1;
  return ValidateMaintenanceTotals() && ValidateLines() ? 1 : 0;
}

int32_t Side::SyncView(const NotifyContext& ctx) {
  if (!IsView()) return 0;
  int32_t ok = SyncViewBase(ctx);
  // Mode 2 refreshes only the parent and the control kind, mode 1 goes through the whole property
  // table, and any other mode ends with the base refresh. The "&=" does not short-circuit, so a
  // failed step does not keep the later ones from running.
  if (ctx.syncMode == 2) {
    ok &= SyncParent(ctx);
    ok &= SyncControlKind(ctx);
  } else if (ctx.syncMode == 1) {
    ok &= PropertyTable<Side>::SyncAll(*this, ctx);
  }
  return ok;
}

// The return value tells whether the question could be answered; a refusal comes through the
// result, together with a return of 1.
int32_t Side::CheckMaintenanceRoom(TypeKey type, int32_t count, CheckResult& result) const {
  result = CheckResult::Accepted();
  const uint32_t code = type.GetTypeCode();
  if (code < 0x10 || code > 0x3F) return 1;
  const ObjectTypeDb* db = GetObjectTypeDb();
  const DatRecord* record = db != nullptr ? db->FindRecord(type) : nullptr;
  if (record == nullptr) return 0;
  // 64 bits: a hostile count times a large cost must not wrap into a small need.
  const int64_t need = int64_t{count} * record->GetWord(23);
  // The room turns negative when more is allocated than the capacity holds.
  const int64_t room = int64_t{maint_state_.capacity} - maint_state_.allocated;
  // With capacity 100 and 90 allocated the room is 10, so three units costing 4 each need 12 and
  // are refused. A need of 0 passes even when the room is negative, so units without maintenance
  // are never blocked.
  if (need != 0 && room < need) result.Set(type_code::kSide, kNoMaintenanceRoomReason);
  return 1;
}

// Each successful call uses up a number, as the counter is raised at once and nothing here gives
// it back. The counters are saved and part of the checksum, so numbering goes on after a load.
int32_t Side::NextUnitNumber(TypeKey type, int32_t& number) {
  number = 0;
  if (!refinery_line_ || !manufacturing_line_ || !unit_numbers_) return 0;
  // The type's value serves as the key of its list node, which makes one counter per type rather
  // than per object.
  const ObjectKey key(type.Value());
  ObjectRefNode* found = nullptr;
  // The node ids say nothing about the type, so the ids handed out so far are searched from 1
  // upwards; an id without a node is skipped.
  for (uint32_t id = 1; id < unit_numbers_->GetNextFreeId() && found == nullptr; ++id) {
    ObjectRefNode* node = unit_numbers_->FindAs<ObjectRefNode>(id);
    if (node != nullptr && node->GetKey() == key) found = node;
  }
  if (found == nullptr) {
    found = unit_numbers_->AddObjectRef(key);
    if (found == nullptr) return 0;
    found->SetValue(0);
  }
  // The counter holds the last number given out, so it is raised before it is read: a new type
  // starts at 0 and gets 1, and the next call gets 2.
  found->SetValue(found->GetValue() + 1);
  number = found->GetValue();
  return 1;
}

// The line index follows its own order, with the construction yard before the training facility,
// unlike the properties and the saved fields. The setters have change hooks, so storing points
// here can also advance the research of the line.
int32_t Side::SetRdPointsByLine(int32_t line, int32_t value, const NotifyContext& ctx) {
  switch (line) {
    case 0: return SetShipyardRdPoints(value, ctx);
    case 1: return SetConstructionYardRdPoints(value, ctx);
    case 2: return SetTrainingFacilRdPoints(value, ctx);
    default: return 0;
  }
}

// Builds the by-line getters from one switch, so they cannot drift apart in their line order,
// which must match SetRdPointsByLine. An unknown line sets the value to 0 and answers 0, so the
// caller can tell it from a real 0.
#define QOR_SIDE_BY_LINE(Getter, What)                                   \
  int32_t Side::Getter(int32_t line, int32_t& value) const {             \
    switch (line) {                                                      \
      case 0: value = GetShipyard##What(); return 1;                     \
      case 1: value = GetConstructionYard##What(); return 1;             \
      case 2: value = GetTrainingFacil##What(); return 1;                \
      default: value = 0; return 0;                                      \
    }                                                                    \
  }
QOR_SIDE_BY_LINE(GetRdPointsByLine, RdPoints)
QOR_SIDE_BY_LINE(GetRdOrderByLine, RdOrder)
QOR_SIDE_BY_LINE(GetRdDoneByLine, RdDone)
#undef QOR_SIDE_BY_LINE

}  // namespace qor
