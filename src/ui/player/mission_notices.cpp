/*
 * Turns the reports of finished, stopped or failed missions into notices for one side: title,
 * body, pictures, sound, the advisor's event and a spoken line. A notice built from a group runs
 * SendToListeners in its constructor, and the payload handler then looks up the mission, its
 * leader and its target in that side's view and picks text numbers by mission type and status. A
 * report that cannot be told clears the valid mark instead of raising an error, so the mark has to
 * be read after construction. The result notice can also hold a ready follow-up order, which is
 * submitted on accept, dropped on decline and made anew on load. Both kinds share the saved fields
 * and the search for where the team's members are now.
 */
#include "ui/player/mission_notices.h"

#include <array>
#include <utility>

#include "core/base/save_stream.h"
#include "core/objects/game_obj.h"
#include "core/objects/host_hooks.h"
#include "core/objects/notif_payload.h"
#include "core/objects/typed_lookup.h"
#include "missions/mission.h"
#include "missions/system_target_missions.h"
#include "sim/ai_notice_group.h"
#include "sim/message_factory.h"
#include "sim/order_base.h"
#include "sim/session_facade.h"
#include "ui/player/voice_lines.h"
#include "world/character.h"
#include "world/role.h"
#include "world/side.h"
#include "world/story_character.h"
#include "world/system.h"

namespace qor::player {

namespace {

constexpr int32_t kOfferTypeId = 0x250;
// Payloads with this code carry a system as their new key; the 0x52 result lists those systems.
constexpr int32_t kExtraSystemCode = 0x370;

// Wider than the voice table: a key can pass here and still get event 0 from StoryLeaderVoice, so
// callers test the event before they use the voice.
bool IsStoryLeader(ObjectKey key) { return KeyTypeIn(key, 0x30, 0x37); }

bool TarvoTrained(int32_t side) {
  const Tarvo* tarvo = FindTarvoView(side);
  return tarvo != nullptr && tarvo->GetZelvothCompleted() != 0;
}

// The type range is checked first because the cast to Role rests on it; a null object or one of
// another type counts as not captured.
bool IsCapturedPerson(const GameObj* object) {
  return object != nullptr && KeyTypeIn(object->GetKey(), 0x30, 0x3b) &&
         static_cast<const Role*>(object)->IsCaptured() != 0;
}

// The story instance's advisor event and voice list (the success list when `won`); event 0 for another
// key. Tarvo's lists depend on his Zelvoth training.
struct LeaderVoice {
  int32_t event = 0;
  int32_t voice = 0;
};

LeaderVoice StoryLeaderVoice(ObjectKey key, int32_t side, bool won, bool tarvo_trained_when_missing) {
  switch (key.GetInstance()) {
    case 576: return {23, won ? 242 : 243};
    case 577: return {24, won ? 222 : 223};
    case 578: {
      // Without a view of Tarvo the caller decides. For a lost mission and no view, the result
      // notice passes true and gets list 213, while the travel notice passes false and gets 203.
      const bool trained = FindTarvoView(side) != nullptr ? TarvoTrained(side) : tarvo_trained_when_missing;
      return {22, trained ? (won ? 212 : 213) : (won ? 202 : 203)};
    }
    case 579: return {25, won ? 232 : 233};
    case 640: return {26, won ? 262 : 263};
    case 641: return {27, won ? 252 : 253};
    default: return {};
  }
}

}  // namespace

// ---- the shared part ----

void MissionOutcomeNotice::OnKeyNotif(int32_t code, ObjectKey key, ObjectKey) {
  // The keys are gathered while the group is fed, so that ReleaseKeptObjects can later report each
  // of them to the session as ready for deletion.
  if (code == kDestroyedCode) destroyed_.InsertKey(key);
}

// Reads the fields in the order Save writes them, so both must change together. The single reads
// are not checked, because a failed stream stays failed and the last line reports it.
int32_t MissionOutcomeNotice::Load(io::istream& in) {
  UiTextNotice::Load(in);
  ReadInt32(in, first_);
  ReadInt32(in, type_word_);
  ReadInt32(in, mission_type_);
  ReadInt32(in, subject_word_);
  mission_key_.Read(in);
  leader_key_.Read(in);
  // The type word is the kind's own number: the map writes it as the notice's type, so another value would
  // save a notice that loads as another kind, or not at all.
  if (type_word_ != kind_type_) in.setstate(io::ios::failbit);
  return io::IsStreamGood(in);
}

int32_t MissionOutcomeNotice::Save(io::ostream& out) const {
  return SaveKindFields<UiTextNotice>(*this, out, first_, type_word_, mission_type_, subject_word_, mission_key_,
                                      leader_key_);
}

void MissionOutcomeNotice::ReleaseKeptObjects() {
  for (const auto& [key, node] : destroyed_.GetItems()) SessionSendReadyForDelete(GetSide(), key);
}

// Answers the place of the first team member who is in the side's view, not destroyed and not
// captured. The climb starts at the member itself and stops at the nearest fleet or system, so a
// member aboard a fleet that lies in a system gives the fleet. A member with neither above it is
// passed over for the next one; null means that no member gave a place.
GameObj* MissionOutcomeNotice::MembersPlace(const Mission& mission) const {
  for (const auto& [key, node] : mission.Team().GetItems()) {
    GameObj* member = ViewOf(GetSide(), key);
    if (member == nullptr || HasState(member, GameObjStateFlags::Destroyed) || IsCapturedPerson(member)) continue;
    for (GameObj* at = member; at != nullptr; at = at->GetParent()) {
      if (type_range::kFleets.Contains(at->GetTypeCode()) || type_range::kSystems.Contains(at->GetTypeCode())) {
        return at;
      }
    }
  }
  return nullptr;
}

// Adds nothing when no member has a place, unlike the travel notice, which then adds text 28903.
void MissionOutcomeNotice::AppendMembersLine(const Mission& mission) {
  if (GameObj* place = MembersPlace(mission)) ExpandInto(BodyText(), 28902, place);
}

// ---- 22: an agent mission's result ----

Notice22::Notice22() : NoticeKind(0, 22) {}

// During construction the call reaches this class's own SendToListeners, so the side given to the
// base must already be set: the views and pictures depend on it.
Notice22::Notice22(const AiNoticeGroup& group, int32_t side) : NoticeKind(side, 22) { SendToListeners(&group); }

Notice22::~Notice22() = default;

int32_t Notice22::SendToListeners(const AiNoticeGroup* group) {
  SetAdvisorEvent(20);
  // The group is borrowed for the length of the base call only. Build looks through its other
  // payloads while the result is handled, and the pointer is cleared so that it cannot outlive the
  // caller's group.
  feeding_ = group;
  const int32_t fed = UiTextNotice::SendToListeners(group);
  feeding_ = nullptr;
  return fed;
}

// Prepares the follow-up order for the same mission without sending it. mission_key_ must be set
// before the call, both when a result arrives and on load.
void Notice22::Offer() {
  std::unique_ptr<MessageBase> message = CreatePlayerMessage(kOfferTypeId);
  auto* order = dynamic_cast<OrderBase*>(message.get());
  // Set before the check below, so the word becomes 5 even when no order could be made.
  subject_word_ = 5;
  if (order == nullptr) return;
  // Ownership passes from the message pointer to offer_; without the release both would delete the
  // same object.
  message.release();
  offer_.reset(order);
  offer_->SetSide(GetSide());
  offer_->Objects().InsertValue(mission_key_, 0);
  offer_->SetTarget(ObjectKey::Null());
}

void Notice22::OnPayloadNotif(int32_t code, const NotifPayload& payload) {
  // first_ lets one result through: a second 0x1f0 payload would otherwise write over the first
  // one's mission and texts.
  if (code != 0x1f0 || first_ != 0) return;
  const auto& status = static_cast<const IntPairPayload&>(payload);
  const int32_t v = status.GetNewValue();
  mission_key_ = status.GetObjectKey();
  first_ = 1;
  SetValid(1);
  // Defaults by side, which the mission types below replace where they have their own. Type 0x51
  // shows 1044 for either side, while 0x54 keeps 1042 or 1043 at this point.
  SetMainPicture(BySide(GetSide(), 1042, 1043));
  SetSound(BySide(GetSide(), 1148, 1149));
  const uint32_t t = mission_key_.GetTypeCode();
  bool has_builder = true;
  switch (t) {
    case 0x51:
      SetMainPicture(1044), SetSound(1150);
      break;
    case 0x52:
      SetMainPicture(1045), SetSound(1152);
      break;
    case 0x53:
      SetMainPicture(1017), SetSound(1151);
      break;
    case 0x57:
      SetMainPicture(1010);
      break;
    case 0x54: case 0x55: case 0x56: case 0x58: case 0x61: case 0x62: case 0x63: case 0x69:
      break;
    case 0x6a:
      // Type 0x6a ends invalid for other statuses too, further down; no text is built for it.
      if (v == 3) SetValid(0);
      break;
    default:
      has_builder = false;
      SetValid(0);
      break;
  }
  GameObj* leader = nullptr;
  if (has_builder) {
    mission_type_ = static_cast<int32_t>(t);
    Mission* mission = FindMissionView(GetSide(), mission_key_);
    // A missing object leaves a notice invalid (the family's rule); the outcome goes on without a leader.
    if (mission == nullptr) SetValid(0);
    if (mission != nullptr) {
      // Holds the target only for the lookup below; the last line of the method replaces it with
      // the leader's key.
      SetSubjectKey(mission->GetTargetLocationKey());
      System* target = type_range::kSystems.Contains(SubjectKey()) ? SystemViewOf(GetSide(), SubjectKey()) : nullptr;
      // Every builder reads the target system; without the side's view of it the notice stays invalid.
      if (target == nullptr) SetValid(0);
      // The leader is read only while the notice is still valid, so after a failed lookup the
      // steps below run with a null leader and set no portrait.
      if (IsValid() != 0) {
        leader_key_ = mission->GetLeaderKey();
        leader = ViewOf(GetSide(), leader_key_);
        if (t == 0x6a) {
          SetValid(0);
        } else {
          Build(v, *mission, leader, target);
        }
      }
    }
  }
  if (!IsStoryLeader(leader_key_)) {
    SetAdvisorEvent(21);
  } else {
    // Only status 3 counts as won; 1 and 2 both take the lost list.
    const LeaderVoice voice = StoryLeaderVoice(leader_key_, GetSide(), v == 3, true);
    if (voice.event != 0) {
      SetAdvisorEvent(voice.event);
      SetVoiceLine(PickVoiceLine(voice.voice));
    }
  }
  if (leader != nullptr) {
    // A person's portrait goes beside the mission picture. Another kind of leader has its portrait
    // put in place of the mission picture, so this must come after Build, which sets main pictures
    // of its own.
    if (KeyTypeIn(leader_key_, 0x30, 0x3b)) {
      SetSubjectPicture(ObjectPortraitId(leader));
    } else {
      SetMainPicture(ObjectPortraitId(leader));
    }
  }
  SetSubjectKey(leader_key_);
}

// Fills the texts for one mission type. The caller has made sure that the target system is there,
// but the leader can be null. The casts to special mission classes rest on the type code of the
// case they stand in.
void Notice22::Build(int32_t v, Mission& mission, GameObj* l, System* s) {
  const bool story = IsStoryLeader(leader_key_);
  std::string& title = TitleText();
  std::string& text = BodyText();
  // A status the builder does not list makes the notice invalid.
  const auto by_status = [&](std::initializer_list<std::pair<int32_t, int32_t>> texts) -> int32_t {
    for (const auto& [status, id] : texts) {
      if (status == v) return id;
    }
    SetValid(0);
    return 0;
  };
  switch (mission.GetTypeCode()) {
    case 0x51: {
      Offer();
      if (story) {
        ExpandInto(title, 28880, l, s);
        if (const int32_t id = by_status({{3, 28881}, {2, 28882}, {1, 28883}})) ExpandInto(text, id, l, s);
      } else {
        ExpandInto(title, 28884, l, s);
        if (const int32_t id = by_status({{3, 28885}, {2, 28886}, {1, 28887}})) ExpandInto(text, id, s);
      }
      const int32_t held = s->GetControlData().GetL();
      ExpandInto(text, held == 1 ? 28889 : held == 2 ? 28888 : 28890);
      ExpandInto(text, 28891);
      break;
    }
    case 0x52: {
      subject_word_ = 3;
      SetValid(1);
      bool lines = false;
      if (story) {
        ExpandInto(title, 28936, l, s);
        if (const int32_t id = by_status({{3, 28937}, {2, 28938}})) ExpandInto(text, id, l, s);
      } else {
        ExpandInto(title, 28939, s);
        if (const int32_t id = by_status({{3, 28940}, {2, 28941}})) ExpandInto(text, id, s);
      }
      lines = v == 3;
      // Lists the further systems reported in the same group, on success only. The heading 28942
      // waits for the first system this side can view, so it never stands above an empty list.
      if (lines && feeding_ != nullptr) {
        bool first_line = true;
        for (const auto& payload : feeding_->Payloads()) {
          if (payload == nullptr || payload->GetCode() != kExtraSystemCode) continue;
          System* seen = SystemViewOf(GetSide(), static_cast<const KeyPairPayload&>(*payload).GetNewKey());
          if (seen == nullptr) continue;
          if (first_line) ExpandInto(text, 28942);
          first_line = false;
          ExpandInto(text, 28943, seen);
        }
      }
      AppendMembersLine(mission);
      break;
    }
    case 0x53: {
      Offer();
      // Chosen for the success text only; the failure text is the same either way.
      const bool ordered = static_cast<MissionResearch&>(mission).GetRdOrders() != 0;
      if (story) {
        ExpandInto(title, 28960, l, s, &mission);
        if (const int32_t id = by_status({{3, ordered ? 28962 : 28961}, {2, 28963}})) ExpandInto(text, id, l, s, &mission);
      } else {
        ExpandInto(title, 28964, s, &mission);
        if (const int32_t id = by_status({{3, ordered ? 28966 : 28965}, {2, 28967}})) ExpandInto(text, id, s, &mission);
      }
      ExpandInto(text, 28891);
      break;
    }
    case 0x54:
      if (l == nullptr) break;
      ExpandInto(title, 28904);
      if (const int32_t id = by_status({{3, 28905}, {2, 28906}})) ExpandInto(text, id, s);
      AppendMembersLine(mission);
      SetMainPicture(ObjectPortraitId(l));
      break;
    case 0x55:
      subject_word_ = 3;
      if (!story) break;
      if (v == 3) {
        GameObj* recruit = ViewOf(GetSide(), static_cast<MissionRecruit&>(mission).GetRecruitedCharacterKey());
        ExpandInto(title, 28955, l, s, recruit);
        ExpandInto(text, 28953, l, s, recruit);
      } else if (v == 2) {
        ExpandInto(title, 28952, l, s);
        ExpandInto(text, 28954, l, s);
      } else {
        SetValid(0);
      }
      break;
    case 0x56: {
      Offer();
      // Changes the failure text only: for a team without a story leader it is 28934 during an
      // uprising and 28933 otherwise.
      const bool rising = HasSystemFlag(s, SystemFlags::Uprising);
      if (story) {
        ExpandInto(title, 28928, l, s);
      } else {
        ExpandInto(title, 28931, s);
      }
      if (v == 3) {
        SetMainPicture(1005);
        if (story) {
          ExpandInto(text, 28929, l, s);
        } else {
          ExpandInto(text, 28932, s);
        }
        // Puts back the 5 that Offer wrote; the order itself stays in offer_.
        subject_word_ = 3;
      } else if (v == 2) {
        if (story) {
          ExpandInto(text, rising ? 28935 : 28930, l, s);
        } else {
          ExpandInto(text, rising ? 28934 : 28933, s);
        }
        ExpandInto(text, 28891);
      } else {
        SetValid(0);
      }
      break;
    }
    case 0x57:
      Offer();
      if (story) {
        ExpandInto(title, 28944, l, s);
      } else {
        ExpandInto(title, 28947, s);
      }
      if (v == 3) {
        SetSound(1109);
        SetMainPicture(BySide(GetSide(), 1011, 1012));
        if (story) {
          ExpandInto(text, 28945, l, s);
        } else {
          ExpandInto(text, 28948, s);
        }
        subject_word_ = 3;
      } else if (v == 2) {
        if (story) {
          ExpandInto(text, 28946, l, s);
        } else {
          ExpandInto(text, 28949, s);
        }
        ExpandInto(text, 28891);
        SetMainPicture(1010);
        SetSound(1108);
      } else {
        SetValid(0);
      }
      break;
    case 0x58: {
      subject_word_ = 3;
      GameObj* teacher = ViewOf(GetSide(), static_cast<MissionVelariTraining&>(mission).GetTeacherKey());
      if (story) {
        ExpandInto(title, 29120, l, s, teacher);
        if (const int32_t id = by_status({{3, 29121}, {2, 29122}})) ExpandInto(text, id, l, s, teacher);
      } else {
        ExpandInto(title, 29123, s, teacher);
        if (const int32_t id = by_status({{3, 29124}, {2, 29125}})) ExpandInto(text, id, s, teacher);
      }
      break;
    }
    case 0x61:
    case 0x62:
    case 0x63: {
      subject_word_ = 3;
      GameObj* x = ViewOf(GetSide(), mission.GetTargetKey());
      // The target's present state picks the wording. For type 0x62 won without a story leader, a
      // destroyed target gives 28919 and one still there gives 28916.
      const bool gone = HasState(x, GameObjStateFlags::Destroyed);
      struct Texts {
        int32_t story_title, story_won, story_lost, title, won, lost;
      };
      Texts texts{};
      const uint32_t type = mission.GetTypeCode();
      if (type == 0x61) {
        texts = {28976, 28977, 28978, 28979, 28980, 28981};
      } else if (type == 0x62) {
        texts = {28912, gone ? 28918 : 28913, 28914, 28915, gone ? 28919 : 28916, 28917};
      } else {
        texts = {28920, gone ? 28921 : 0, HasState(x, GameObjStateFlags::Damaged) ? 28927 : 28922,
                 28923, gone ? 28924 : 28926, 28925};
      }
      if (story) {
        ExpandInto(title, texts.story_title, l, s, x);
        if (const int32_t id = by_status({{3, texts.story_won}, {2, texts.story_lost}})) ExpandInto(text, id, l, s, x);
      } else {
        ExpandInto(title, texts.title, s, x);
        if (const int32_t id = by_status({{3, texts.won}, {2, texts.lost}})) ExpandInto(text, id, s, x);
      }
      AppendMembersLine(mission);
      break;
    }
    case 0x69: {
      subject_word_ = 3;
      SetValid(1);
      GameObj* x = ViewOf(GetSide(), mission.GetTargetKey());
      if (story) {
        ExpandInto(title, 28896, l, s);
        ExpandInto(text, 28899, l, s, x);
      } else {
        ExpandInto(title, 28897, s);
        ExpandInto(text, 28898, s, x);
      }
      // Title and first body line are already written here; a status other than 3 or 2 still makes
      // the notice invalid, undoing the mark set above.
      if (const int32_t id = by_status({{3, 28900}, {2, 28901}})) ExpandInto(text, id, x);
      AppendMembersLine(mission);
      break;
    }
    default:
      SetValid(0);
      break;
  }
}

// With the order gone, a later accept submits nothing and a save records that there is no offer.
void Notice22::OnDecline() { offer_.reset(); }

void Notice22::OnAccept() {
  // Moved out first, so a second accept finds nothing to send. If the mission has left the side's
  // view, the order is deleted unsent at the end of the method, and the accept is still reported
  // to the base.
  std::unique_ptr<OrderBase> order = std::move(offer_);
  if (order != nullptr && FindMissionView(GetSide(), mission_key_) != nullptr) {
    std::unique_ptr<MessageBase> message = std::move(order);
    HumanSubmitOrder(message, 1);
  }
  OnAccepted();
}

int32_t Notice22::Load(io::istream& in) {
  MissionOutcomeNotice::Load(in);
  // Only whether there was an offer is saved, because the order can be rebuilt from the side and
  // the mission key that the base load has just read.
  int32_t offered = 0;
  ReadInt32(in, offered);
  offer_.reset();
  if (io::IsStreamGood(in) && offered != 0) {
    // Offer overwrites the word with 5. A won 0x56 mission was saved with 3 and an offer, so
    // without this copy it would come back as 5.
    const int32_t subject = subject_word_;
    Offer();
    subject_word_ = subject;
  }
  return io::IsStreamGood(in);
}

int32_t Notice22::Save(io::ostream& out) const {
  MissionOutcomeNotice::Save(out);
  WriteInt32(out, offer_ != nullptr ? 1 : 0);
  return io::IsStreamGood(out);
}

// ---- 23: a mission's travel ended or it failed ----

Notice23::Notice23(const AiNoticeGroup& group, int32_t side) : NoticeKind(side, 23) { SendToListeners(&group); }

int32_t Notice23::SendToListeners(const AiNoticeGroup* group) {
  SetAdvisorEvent(20);
  return UiTextNotice::SendToListeners(group);
}

void Notice23::OnPayloadNotif(int32_t code, const NotifPayload& payload) {
  if (code != 0x1f1) return;
  const auto& status = static_cast<const IntPairPayload&>(payload);
  const int32_t v = status.GetNewValue();
  mission_key_ = status.GetObjectKey();
  Mission* mission = FindMissionView(GetSide(), mission_key_);
  if (mission == nullptr) return SetValid(0);
  // Invalid until proved otherwise: the early return below leaves it so, and the branches that
  // have something to tell set it again.
  SetValid(0);
  const ObjectKey lk = mission->GetLeaderKey();
  GameObj* l = ViewOf(GetSide(), lk);
  const int32_t control = ControlSide(mission);
  // A mission held by neither side 1 nor side 2 counts as the viewer's own. For side 1, control
  // values 1 and 3 are own and 2 is the opponent's.
  const bool own = (control != 1 && control != 2) || control == GetSide();
  SetSubjectKey(mission->GetTargetLocationKey());
  System* s = SystemViewOf(GetSide(), SubjectKey());
  if (l != nullptr && own) {
    if (!type_range::kSystems.Contains(SubjectKey())) return;
    SetValid(1);
    // The subject moves to the leader only while he is neither destroyed nor captured; otherwise
    // it stays on the target location.
    if (!HasState(l, GameObjStateFlags::Destroyed) && !IsCapturedPerson(l)) SetSubjectKey(lk);
    GameObj* members = MembersPlace(*mission);
    if (IsStoryLeader(lk)) {
      const LeaderVoice voice = StoryLeaderVoice(lk, GetSide(), false, false);
      if (voice.event != 0) {
        SetAdvisorEvent(voice.event);
        SetVoiceLine(PickVoiceLine(voice.voice));
      }
    } else if (KeyTypeIn(lk, 0x38, 0x3b)) {
      SetAdvisorEvent(21);
    }
    SetMainPicture(BySide(GetSide(), 1042, 1043));
    SetSound(BySide(GetSide(), 1148, 1149));
    bool picture = true;
    if (!KeyTypeIn(lk, 0x30, 0x3b)) {
      SetMainPicture(ObjectPortraitId(l));
      // A 0x54 mission keeps its leader's portrait as the main picture; for other types statuses 3
      // to 5 may replace it.
      picture = mission->GetTypeCode() != 0x54;
    } else {
      SetSubjectPicture(ObjectPortraitId(l));
    }
    const bool n = !IsStoryLeader(lk);
    const bool research = mission->GetTypeCode() == 0x53;
    switch (v) {
      case 3:
      case 4:
      case 5:
        ExpandInto(TitleText(), n ? 29002 : 29000, l, mission);
        ExpandInto(BodyText(), n ? 29003 : 29001, l, mission, s);
        SetSound(1152);
        if (picture) SetMainPicture(BySide(GetSide(), 1046, 1047));
        break;
      case 6:
      case 7:
      case 9:
      case 10:
        ExpandInto(TitleText(), n ? 28986 : 28984, l, mission);
        ExpandInto(BodyText(), n ? 28987 : 28985, l, mission, s);
        // Research is not told for these statuses; status 12 below tells it instead, with the same
        // titles, and is invalid for every other mission type.
        if (research) SetValid(0);
        break;
      case 8: {
        ExpandInto(TitleText(), n ? 28994 : 28992, l, mission);
        // The text names the target system's holder: without the side's view of it the notice stays invalid.
        if (s == nullptr) {
          SetValid(0);
          break;
        }
        const int32_t held = ControlSide(s);
        // A holder of 3 has no side to name, so its text is expanded without one.
        if (held != 3) {
          Side* w = SideObject(GetSide(), held == 1 ? 1 : 2);
          ExpandInto(BodyText(), n ? 28995 : 28993, l, mission, s, w);
        } else {
          ExpandInto(BodyText(), n ? 28997 : 28996, l, mission, s);
        }
        break;
      }
      case 12:
        if (!research) {
          SetValid(0);
          break;
        }
        ExpandInto(TitleText(), n ? 28986 : 28984, l, mission);
        ExpandInto(BodyText(), n ? 28989 : 28988, l, mission, s);
        break;
      default:
        SetValid(0);
        break;
    }
    // Closes the text whatever the status was, with the members' place or with the line for when
    // none was found.
    if (members != nullptr) {
      ExpandInto(BodyText(), 28902, members);
    } else {
      ExpandInto(BodyText(), 28903);
    }
    return;
  }
  // Reached with the viewer's own mission when its leader is not in view: nothing is told. The
  // lines below are for a mission of the other side, which is told for any status and without
  // naming the leader.
  if (own) return;
  SetValid(1);
  ExpandInto(TitleText(), 28990, mission);
  ExpandInto(BodyText(), 28991, mission, s);
  SetMainPicture(BySide(GetSide(), 1073, 1074));
  SetSound(BySide(GetSide(), 1148, 1149));
}

}  // namespace qor::player
