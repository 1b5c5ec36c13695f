/*
 * Saves and loads the two notice bases, feeds notification groups into notices, and holds the
 * lookups that the notice kinds share. SendToListeners passes its own notice to FeedNoticeGroup,
 * which hands it to each payload in turn for dispatch. Each Save is the mirror of its Load, so a
 * change in field order has to be made in both.
 */
#include "ui/player/ui_text_notice.h"

#include "core/base/save_stream.h"
#include "core/objects/game_obj.h"
#include "core/objects/notif_payload.h"
#include "core/objects/typed_lookup.h"
#include "sim/ai_notice_group.h"
#include "ui/toolkit/text_template_engine.h"
#include "ui/toolkit/toolkit_state.h"
#include "core/objects/child_iterator.h"
#include "world/side.h"
#include "world/system.h"

namespace qor::player {

int32_t UiTextNotice::Load(io::istream& in) {
  UiNotice::Load(in);
  ReadString(in, title_);
  ReadString(in, text_);
  subject_key_.Read(in);
  ReadInt32(in, second_value_);
  return io::IsStreamGood(in);
}

int32_t UiTextNotice::Save(io::ostream& out) const {
  UiNotice::Save(out);
  WriteString(out, title_);
  WriteString(out, text_);
  subject_key_.Write(out);
  // The value is unsigned and the cast keeps its bits, so 0xFFFFFFFF goes out as -1 in the same
  // four bytes.
  WriteInt32(out, static_cast<int32_t>(second_value_));
  return io::IsStreamGood(out);
}

int32_t UiTextNotice::SendToListeners(const AiNoticeGroup* group) { return FeedNoticeGroup(*this, group); }

int32_t UiKeyNotice::Load(io::istream& in) {
  UiNotice::Load(in);
  ReadString(in, title_);
  ReadString(in, text_);
  // The movie number stands before the key here, while UiTextNotice has its key before the second
  // value.
  ReadInt32(in, movie_);
  subject_key_.Read(in);
  return io::IsStreamGood(in);
}

int32_t UiKeyNotice::Save(io::ostream& out) const {
  UiNotice::Save(out);
  WriteString(out, title_);
  WriteString(out, text_);
  WriteInt32(out, movie_);
  subject_key_.Write(out);
  return io::IsStreamGood(out);
}

int32_t UiKeyNotice::SendToListeners(const AiNoticeGroup* group) { return FeedNoticeGroup(*this, group); }

int32_t FeedNoticeGroup(UiNotice& notice, const AiNoticeGroup* group) {
  if (group == nullptr) return 0;
  for (const auto& payload : group->Payloads()) {
    if (payload != nullptr) payload->DispatchGeneric(&notice);
  }
  // Answers 1 for an empty group too: the result says that a group was given, not that a payload
  // was delivered.
  return 1;
}

int32_t ControlSide(const GameObj* object) { return object != nullptr ? object->GetControlKind() : 0; }

GameObj* SystemOf(GameObj* object) {
  for (GameObj* at = object; at != nullptr; at = at->GetParent()) {
    if (type_range::kSystems.Contains(at->GetTypeCode())) return at;
  }
  return nullptr;
}

int32_t OtherSide(int32_t side) { return side == 1 ? 2 : side == 2 ? 1 : 0; }

Side* SideObject(int32_t viewing_side, int32_t side) {
  // ControlSide can answer 0 or 3 for an object of neither side; such values stop here with null.
  if (side != 1 && side != 2) return nullptr;
  return FindSideView(viewing_side, side);
}

const ObjectBase* AsNamed(const GameObj* object) { return object; }

GameObj* ViewOf(int32_t side, ObjectKey key) { return FindGameObjView(side, key); }

System* SystemViewOf(int32_t side, ObjectKey key) { return FindSystemView(side, key); }

// The type code range is the only proof behind the static_cast, so it must be tested first.
System* AsSystem(GameObj* object) {
  return object != nullptr && type_range::kSystems.Contains(object->GetTypeCode()) ? static_cast<System*>(object)
                                                                                     : nullptr;
}

bool HasSystemFlag(const System* system, uint32_t mask) {
  return system != nullptr && (system->GetSystemFlags() & mask) != 0;
}

bool HasState(const GameObj* object, uint32_t mask) { return object != nullptr && object->TestStateFlag(mask) != 0; }

GameObj* FirstUsableChild(const GameObj* parent, const TypeCodeRange& range) {
  if (parent == nullptr) return nullptr;
  ChildIterator walk = ChildIterator::Usable(parent, range);
  walk.First();
  return walk.GetCurrent();
}

void ExpandInto(std::string& out, int32_t id, const GameObj* a, const GameObj* b, const GameObj* c,
                const GameObj* d) {
  // AsNamed makes the call pick the ObjectBase overload; plain GameObj pointers would select this
  // function again without end.
  ExpandInto(out, id, AsNamed(a), AsNamed(b), AsNamed(c), AsNamed(d));
}

void ExpandInto(std::string& out, int32_t id, const ObjectBase* a, const ObjectBase* b, const ObjectBase* c,
                const ObjectBase* d) {
  // Without the toolkit (a headless game) there is no template engine, and nothing to show a notice on.
  if (ui::CurrentToolkitState() == nullptr) return;
  // Only the low 16 bits of the id count: 0x10005 would expand template 5.
  ui::ExpandTextTemplate(out, static_cast<uint16_t>(id), a, b, c, d);
}

}  // namespace qor::player
