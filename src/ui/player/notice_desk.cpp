/*
 * Turns the groups of payloads that the simulation reports for one side into notices, and holds
 * those notices until the player has dealt with them. TakeGroup classifies a group, builds the
 * notice of that kind and files it in one of the maps by its subject kind, while the Post methods
 * bring in notices that come from no group. Filing and ShowNext share the bits of queue_flags_:
 * filing marks what waits, ShowNext hands it to the galaxy screen, and OnAnswered must follow to
 * free or move what was shown. An answered battle question is kept because the later result notice
 * is built from it. Save and Load must walk the same fields in the same order.
 */
#include "ui/player/notice_desk.h"

#include <utility>

#include "core/base/save_stream.h"
#include "core/objects/game_obj.h"
#include "core/objects/notif_payload.h"
#include "core/objects/typed_lookup.h"
#include "missions/mission.h"
#include "sim/ai_notice_group.h"
#include "sim/order_base.h"
#include "sim/session_facade.h"
#include "ui/player/advisor_base.h"
#include "ui/player/battle_notices.h"
#include "ui/player/character_notices.h"
#include "ui/player/galaxy_calls.h"
#include "ui/player/mission_notices.h"
#include "ui/player/player_host.h"
#include "ui/player/system_notices.h"
#include "world/notif_payload_types.h"
#include "world/system.h"

namespace qor::player {

namespace {

// A message that expires without this bit still gets OnAccepted before PruneMessages deletes it.
constexpr uint32_t kViewedFlag = 1u << 0;
// Keeps a message's category strobing: PruneMessages rebuilds the strobe mask from the messages
// that have this bit.
constexpr uint32_t kUnreadFlag = 1u << 4;
// The assault of this system that the Empire's story stages makes no notice.
constexpr uint32_t kStoryAssaultSystem = 0x90000109u;

bool In(ObjectKey key, TypeCodeRange range) { return range.Contains(key.GetTypeCode()); }

// What one payload says about the group: a deciding kind, or a fallback for when nothing decides.
struct Verdict {
  // Any value but 0 ends the classification at once; 0 lets the next payload speak.
  int32_t kind = 0;
  int32_t fallback = -1;  // -1: leaves the fallback alone
};

// True only when the side has a view of the mission, so a caller that got true may use
// FindMissionView for the same side and key without a null check.
bool MissionIsReported(int32_t side, ObjectKey key) {
  if (In(key, TypeCodeRange{0x40, 0x50})) return false;
  const Mission* mission = FindMissionView(side, key);
  return mission != nullptr && mission->KindWord(mission_word::kHidden) == 0;
}

// The numbers returned are the notice kinds that BuildNotice takes. A result with one number
// leaves the fallback at -1, so it either decides or says nothing; the incoming fallback matters
// to code 0x200 alone.
Verdict ValueVerdict(const IntPairPayload& payload, int32_t side, int32_t fallback) {
  const ObjectKey key = payload.GetObjectKey();
  const int32_t old_value = payload.GetOldValue();
  const int32_t new_value = payload.GetNewValue();
  switch (payload.GetCode()) {
    case 0x100: return {In(key, type_range::kSystems) ? 4 : 0};
    // The conditional binds last, so 13 needs all three: the value fell to 0, the side has a view
    // of the object, and its deployment count is not 1.
    case 0x105: {
      const GameObj* view = FindGameObjView(side, key);
      return {new_value == 0 && view != nullptr && view->GetDeploymentCount() != 1 ? 13 : 0};
    }
    // A person gives 26 whatever the new value is; other objects count only when the value reaches
    // 0.
    case 0x106:
      if (In(key, type_range::kPersons)) return {26};
      return {new_value == 0 ? 6 : 0};
    case 0x107: return {14};
    case 0x125: case 0x126: case 0x127: return {5};
    // Only bits that have just been set count, and bit 0 goes first. From 0x000 to 0x101 gives 31;
    // from 0x001 to 0x101 gives 30, since bit 0 was set already; from 0x101 to 0x001 gives
    // nothing.
    case 0x128: {
      const auto was = static_cast<uint32_t>(old_value);
      const auto now = static_cast<uint32_t>(new_value);
      if ((now & 1u) != 0 && (was & 1u) == 0) return {31};
      return {(now & 0x100u) != 0 && (was & 0x100u) == 0 ? 30 : 0};
    }
    case 0x129: case 0x12A: case 0x12B: return {44};
    case 0x12C: return {45};
    case 0x145: return {9};
    case 0x148: return {11};
    case 0x14B: return {3};
    case 0x14D: return {1};
    case 0x14E: return {7};
    // A system the side has no view of is treated as not destroyed, so it still gives 15.
    case 0x14F: {
      if (new_value != 0) return {};
      const GameObj* system = FindGameObjView(side, key);
      return {system == nullptr || !HasState(system, GameObjStateFlags::Destroyed) ? 15 : 0};
    }
    case 0x150: {
      // The silence needs the change from 2 to another nonzero value and a visible system with
      // control kind 1. Any other change here, or a missing view, still makes notice 15.
      if (key.Value() == kStoryAssaultSystem && new_value != 0 && old_value == 2) {
        const GameObj* system = FindGameObjView(side, key);
        if (system != nullptr && system->GetControlKind() == 1) return {};
      }
      return {15};
    }
    case 0x153: return {24};
    case 0x154: case 0x155: return {32};
    case 0x160: return {new_value == 0 ? 33 : 0};
    case 0x1E0: return {25};
    case 0x1E1: return {29};
    case 0x1F0: {
      // This test has to come before the control check below, which uses the mission view without
      // testing it for null.
      if (new_value == 0 || !MissionIsReported(side, key)) return {};
      if (key.GetTypeCode() == 0x6A && new_value == 3) return {};
      // Sides 1 and 2 hear only of missions under their own control; any other side value skips
      // the check.
      if ((side == 1 || side == 2) && FindMissionView(side, key)->GetControlKind() != side) return {};
      return {22};
    }
    case 0x1F1:
      if (new_value == 0 || !MissionIsReported(side, key)) return {};
      return {FindMissionView(side, key)->GetTaskStatus() == 0 ? 23 : 0};
    case 0x200: {
      const auto* role = dynamic_cast<const UiNotif200*>(&payload);
      const ObjectKey mission = role != nullptr ? role->GetMissionKey() : ObjectKey::Null();
      if (mission.GetTypeCode() == 0x64 && new_value != 0) return {40};
      // The fallback is set only while none is held, so a 34 from an earlier payload is not
      // replaced by 20. Special forces write 0, which leaves the way open for a later payload of
      // the group to set 20.
      if (In(mission, TypeCodeRange{0x40, 0x50}) && new_value == 0 && fallback == 0) {
        return {0, In(key, type_range::kSpecialForces) ? 0 : 20};
      }
      return {};
    }
    case 0x210: case 0x221: return {37};
    case 0x212: return {27};
    case 0x220: return {36};
    case 0x230: return {38};
    case 0x231: return {41};
    default: return {};
  }
}

Verdict KeyVerdict(const KeyPairPayload& payload) {
  const ObjectKey key = payload.GetObjectKey();
  switch (payload.GetCode()) {
    case 0x302: return {In(key, type_range::kSystems) ? 21 : 0};
    case 0x303: return {16};
    case 0x304: return {12};
    // A battle station decides the group. Anything else only proposes 34, which replaces an
    // earlier 20 but gives way to a later payload that decides.
    case 0x305:
      if (In(key, type_range::kBattleStations)) return {35};
      return {0, 34};
    case 0x306: return {43};
    case 0x340: return {19};
    case 0x360: return {36};
    case 0x361: return {39};
    case 0x362: return {28};
    default: return {};
  }
}

// Lets the switch below name just the class; each class used with it needs a constructor taking
// the group and the side.
template <class Kind>
std::unique_ptr<UiNotice> Make(const AiNoticeGroup& group, int32_t side) {
  return std::make_unique<Kind>(group, side);
}

// The kinds a group builds through their group constructors; null for the others.
std::unique_ptr<UiNotice> MakeFromGroup(int32_t kind, const AiNoticeGroup& group, int32_t side) {
  switch (kind) {
    case 3: return Make<Notice3>(group, side);
    case 4: return Make<Notice4>(group, side);
    case 5: return Make<Notice5>(group, side);
    case 6: return Make<Notice6>(group, side);
    case 7: return Make<Notice7>(group, side);
    case 9: return Make<Notice9>(group, side);
    case 11: return Make<Notice11>(group, side);
    case 12: return Make<Notice12>(group, side);
    case 13: return Make<Notice13>(group, side);
    case 14: return Make<Notice14>(group, side);
    case 15: return Make<Notice15>(group, side);
    case 16: return Make<Notice16>(group, side);
    case 19: return Make<Notice19>(group, side);
    case 20: return Make<Notice20>(group, side);
    case 21: return Make<Notice21>(group, side);
    case 22: return Make<Notice22>(group, side);
    case 23: return Make<Notice23>(group, side);
    case 24: return Make<Notice24>(group, side);
    case 25: return Make<Notice25>(group, side);
    // The class numbers part from the kinds here: kind 26 builds Notice26b and kind 27 builds
    // Notice26a.
    case 26: return Make<Notice26b>(group, side);
    case 27: return Make<Notice26a>(group, side);
    case 28: return Make<Notice28>(group, side);
    case 29: return Make<Notice29>(group, side);
    case 30: return Make<Notice30>(group, side);
    case 31: return Make<Notice31>(group, side);
    case 32: return Make<Notice32>(group, side);
    case 33: return Make<Notice33>(group, side);
    case 34: return Make<Notice34>(group, side);
    case 35: return Make<Notice35>(group, side);
    case 36: return Make<Notice36>(group, side);
    case 37: return Make<Notice37>(group, side);
    case 38: return Make<Notice38>(group, side);
    case 39: return Make<Notice39>(group, side);
    case 40: return Make<Notice40>(group, side);
    case 41: return Make<Notice41>(group, side);
    case 43: return Make<Notice43>(group, side);
    case 44: return Make<Notice44>(group, side);
    case 45: return Make<Notice45>(group, side);
    default: return nullptr;
  }
}

// The kinds built from a group by their group constructors (the battle result aside).
bool BuildsFromGroup(int32_t kind) {
  // Has to agree with the cases of MakeFromGroup. A kind added there but refused here would never
  // be built, because TakeGroup asks this first and dispatches the group without a notice.
  return kind >= 3 && kind <= 45 && kind != 8 && kind != 10 && kind != 17 && kind != 18 && kind != 42;
}

void DispatchWithoutNotice(const AiNoticeGroup& group) {
  for (const auto& payload : group.Payloads()) payload->DispatchGeneric(nullptr);
}

}  // namespace

NoticeDesk::~NoticeDesk() = default;

// Payload order matters: the first one with a deciding kind wins and the rest are not looked at. A
// 0x305 for something other than a battle station followed by 0x14B gives 34 as fallback, then
// returns 3; without the second payload the result is 34. An empty group, or one where nothing
// speaks, gives 0.
int32_t NoticeDesk::ClassifyGroup(const AiNoticeGroup& group, int32_t side) {
  int32_t fallback = 0;
  for (const auto& payload : group.Payloads()) {
    Verdict verdict;
    if (const auto* values = dynamic_cast<const IntPairPayload*>(payload.get())) {
      verdict = ValueVerdict(*values, side, fallback);
    } else if (const auto* keys = dynamic_cast<const KeyPairPayload*>(payload.get())) {
      verdict = KeyVerdict(*keys);
    }
    if (verdict.kind != 0) return verdict.kind;
    if (verdict.fallback >= 0) fallback = verdict.fallback;
  }
  return fallback;
}

// Takes the notice over in either case. The map owns it once Insert has given a nonzero id, so the
// pointer is released only then; on 0 the notice is deleted here, and a raw pointer the caller
// kept may be used only after a nonzero return.
uint32_t NoticeDesk::Keep(NoticeMap& map, std::unique_ptr<UiNotice> notice) {
  const uint32_t id = map.Insert(notice.get());
  if (id == 0) {
    DeleteNoticeInPlay(std::move(notice));
    return 0;
  }
  notice.release();
  return id;
}

// Returns a valid notice with its id set, or null after deleting whatever it had made.
std::unique_ptr<UiNotice> NoticeDesk::BuildNotice(int32_t kind, const AiNoticeGroup& group) {
  std::unique_ptr<UiNotice> notice;
  if (kind == 1) {
    if (answered_.Empty()) return nullptr;
    const uint32_t first = answered_.GetItems().begin()->first;
    // The question leaves the map for good, even if the result notice then turns out invalid, so
    // each answered question serves one result at most.
    std::unique_ptr<UiNotice> question(static_cast<UiNotice*>(answered_.Remove(first)));
    const auto* asked = dynamic_cast<const Notice2*>(question.get());
    if (asked != nullptr) notice = std::make_unique<Notice1>(group, side_, *asked);
    // Deleted only after the result notice is constructed, since that constructor reads the
    // question.
    DeleteNoticeInPlay(std::move(question));
  } else {
    notice = MakeFromGroup(kind, group, side_);
  }
  if (notice == nullptr) return nullptr;
  if (notice->IsValid() == 0) {
    DeleteNoticeInPlay(std::move(notice));
    return nullptr;
  }
  // The id is drawn after the validity check, so an invalid notice uses up no session id.
  notice->SetId(static_cast<int32_t>(SessionNextId()));
  return notice;
}

// The same check and numbering as in BuildNotice, for notices constructed directly. The notice
// must not be null.
void NoticeDesk::FileIfValid(std::unique_ptr<UiNotice> notice) {
  if (notice->IsValid() == 0) {
    DeleteNoticeInPlay(std::move(notice));
    return;
  }
  notice->SetId(static_cast<int32_t>(SessionNextId()));
  FileNotice(std::move(notice));
}

// Takes ownership on every path: the notice ends in a map or is deleted. A waiting flag is raised
// only if the map kept the notice, so ShowNext is not sent after one that is gone.
void NoticeDesk::FileNotice(std::unique_ptr<UiNotice> notice) {
  if (notice == nullptr) return;
  switch (notice->SubjectKind()) {
    case 1:
      if (Keep(battle_notices_, std::move(notice)) != 0) queue_flags_ |= kResultWaits;
      return;
    case 2:
      if (Keep(battle_notices_, std::move(notice)) != 0) queue_flags_ |= kQuestionWaits;
      return;
    case 6:
      Keep(alerts_, std::move(notice));
      return;
    case 7: {
      // Taken before the move, because the galaxy call needs the notice after the map owns it.
      UiNotice* report = notice.get();
      if (Keep(messages_, std::move(notice)) != 0) GalaxyPostTextNotice(report);
      return;
    }
    case 3:
    case 4:
    case 5:
    case 8: {
      if (notice->Title().empty()) {
        DeleteNoticeInPlay(std::move(notice));
      } else {
        // Category and event are read while the notice is still at hand; the move below empties
        // the pointer, and a refused notice is deleted.
        const int32_t category = notice->GetCategory();
        const int32_t event = notice->GetAdvisorEvent();
        const int32_t bits = GetCategoryBits(category);
        if (Keep(messages_, std::move(notice)) != 0) {
          // Unless the desk is on hold, PruneMessages below rebuilds this mask, so the bit lasts
          // only if a message of the category is unread.
          strobe_mask_ |= category;
          GalaxyStrobeButtons(category);
          // The hidden bit of a category silences the advisor but not the button.
          if ((bits & kHiddenBit) == 0 && event != 0 && advisor_ != nullptr) advisor_->OnNoticeEvent(event);
        }
      }
      PruneMessages();
      GalaxyRefreshMessageIndex();
      return;
    }
    default:
      DeleteNoticeInPlay(std::move(notice));
      return;
  }
}

void NoticeDesk::TakeGroup(AiNoticeGroup& group) {
  const int32_t kind = ClassifyGroup(group, side_);
  // A group that no notice takes in must still release the destroyed objects it reports; a notice that
  // takes it in and comes out invalid releases them when it is deleted.
  const bool fed = kind == 1 ? !answered_.Empty() : BuildsFromGroup(kind);
  if (!fed) {
    DispatchWithoutNotice(group);
    return;
  }
  if (std::unique_ptr<UiNotice> notice = BuildNotice(kind, group)) FileNotice(std::move(notice));
}

// Shows at most one thing a call. Alerts come first, and while one is held no battle notice is
// opened; after them results go before questions.
void NoticeDesk::ShowNext() {
  if (!alerts_.Empty()) {
    if ((queue_flags_ & kAlertShown) == 0) {
      auto* alert = static_cast<UiNotice*>(alerts_.GetItems().begin()->second.get());
      // Set before posting, so that the OnAnswered call below can clear it again. In the other
      // order the flag would stay up after the alert was deleted, and IsIdle would keep answering
      // 0.
      queue_flags_ |= kAlertShown;
      // With no galaxy screen (a headless run's game) no movie plays and nothing would ever answer the
      // alert: it passes as one whose movie ended at once, or the step would wait for it for good.
      if (!GalaxyPostAlertNotice(alert)) OnAnswered(alert);
    }
    queue_flags_ &= ~kAlertWaits;
    return;
  }
  if (queue_flags_ == 0) return;
  // Gives null until the battle window and the galaxy screen are both ready and a battle notice is
  // held. The waiting flag is then left set, and a later call tries again.
  const auto first_battle_notice = [this]() -> UiNotice* {
    if (battle_window_ready_ == 0 || GalaxyIsReady() == 0 || battle_notices_.Empty()) return nullptr;
    return static_cast<UiNotice*>(battle_notices_.GetItems().begin()->second.get());
  };
  if ((queue_flags_ & kResultWaits) != 0) {
    UiNotice* notice = first_battle_notice();
    if (notice != nullptr && notice->NoticeType() == Notice1::kNoticeType) {
      GalaxyOpenBattleWindow(notice);
      // Holds back further battle notices until the window is marked ready again.
      battle_window_ready_ = 0;
      queue_flags_ &= ~kResultWaits;
    }
  } else if ((queue_flags_ & kQuestionWaits) != 0) {
    UiNotice* notice = first_battle_notice();
    if (notice != nullptr && notice->NoticeType() == Notice2::kNoticeType) {
      GalaxyPostBattleNotice(notice);
      battle_window_ready_ = 0;
      queue_flags_ &= ~kQuestionWaits;
    }
  } else if ((queue_flags_ & kBattleCycle) != 0) {
    queue_flags_ &= ~(kResultWaits | kQuestionWaits | kBattleCycle);
  }
}

// Not a pure query: when an alert is held but not yet on the screen, it raises kAlertWaits, which
// ShowNext clears.
int32_t NoticeDesk::IsIdle() {
  if ((queue_flags_ & kAlertShown) != 0) return 0;
  if (!alerts_.Empty()) {
    queue_flags_ |= kAlertWaits;
    return 0;
  }
  return 1;
}

// Alerts and answered questions stay.
void NoticeDesk::ClearNotices() {
  // The game goes on: what the dropped notices kept for the player is handed back.
  for (NoticeMap* map : {&messages_, &battle_notices_}) {
    while (!map->Empty()) map->DeleteInPlay(map->GetItems().begin()->first);
  }
}

// The notice goes straight to the window and enters none of the desk's maps. If there is no
// window, the order is destroyed on return.
void NoticeDesk::PostOrderNotice(std::unique_ptr<OrderBase> order) {
  if (order == nullptr) return;
  // The confirmation window takes the notice and its order; without a window nothing would.
  if (GetGalaxyWindow() == nullptr) return;
  auto notice = std::make_unique<Notice8>(side_, order.release());
  GalaxyPostOrderNotice(notice.release());
}

// A key that is no system is ignored. The choice value has to be set before filing, which gives
// the notice away.
void NoticeDesk::PostBattleQuestion(ObjectKey battle, int32_t permit) {
  if (!In(battle, type_range::kSystems)) return;
  auto question = std::make_unique<Notice2>(battle, side_);
  question->SetChoiceValue(permit);
  FileIfValid(std::move(question));
}

void NoticeDesk::PostChat(const MpChatMsg& message) {
  // SendChat stamps its messages with this side, so the player's own lines make no notice if they
  // come back here.
  if (message.GetSide() == side_) return;
  FileIfValid(std::make_unique<Notice10>(message.GetText(), side_, 1));
}

void NoticeDesk::PostTip(int32_t tip) { FileIfValid(std::make_unique<Notice42>(side_, tip)); }

// A deleted alert or result is gone when this returns, so the caller must not touch the pointer
// afterwards.
void NoticeDesk::OnAnswered(UiNotice* notice) {
  if (notice == nullptr) return;
  const auto id = static_cast<uint32_t>(notice->GetId());
  switch (notice->SubjectKind()) {
    case 6:
      // Only a notice the desk holds is deleted: any other pointer is not the desk's to free.
      if (alerts_.FindNotice(id) == notice) alerts_.DeleteInPlay(id);
      // Cleared even if the pointer was not the desk's, so that the next alert can be shown.
      queue_flags_ &= ~kAlertShown;
      return;
    case 2:
      if (battle_notices_.FindNotice(id) == notice) {
        // Remove gives the question up without deleting it, and Keep moves it to answered_, where
        // BuildNotice looks for it when the result arrives.
        battle_notices_.Remove(id);
        Keep(answered_, std::unique_ptr<UiNotice>(notice));
      }
      return;
    case 1:
      if (battle_notices_.FindNotice(id) == notice) battle_notices_.DeleteInPlay(id);
      return;
    default:
      return;
  }
}

// Drops expired messages and recomputes which categories strobe. During a hold it does nothing, so
// expired messages stay and the mask keeps its value.
void NoticeDesk::PruneMessages() {
  if ((queue_flags_ & kHold) != 0) return;
  strobe_mask_ = 0;
  // Ids are collected first because removing a message inside the loop would disturb the
  // iteration.
  std::vector<uint32_t> expired;
  for (const auto& [id, node] : messages_.GetItems()) {
    const auto* notice = static_cast<const UiNotice*>(node.get());
    if (notice->IsExpired()) {
      expired.push_back(id);
    } else if ((notice->GetFlags() & kUnreadFlag) != 0) {
      strobe_mask_ |= notice->GetCategory();
    }
  }
  for (const uint32_t id : expired) {
    std::unique_ptr<UiNotice> notice(static_cast<UiNotice*>(messages_.Remove(id)));
    // Runs after the notice has left the map but before its deletion, so a message the player
    // never viewed still takes effect as accepted.
    if ((notice->GetFlags() & kViewedFlag) == 0) notice->OnAccepted();
    DeleteNoticeInPlay(std::move(notice));
  }
  // With every bit set there is nothing to stop, and the complement would be 0, the value
  // ClearUnread passes to stop all strobing. A mask of 5 stops every category but bits 0 and 2,
  // then strobes those two.
  if (strobe_mask_ == -1) {
    GalaxyStrobeButtons(-1);
    return;
  }
  GalaxyStopStrobeButtons(~strobe_mask_);
  GalaxyStrobeButtons(strobe_mask_);
}

void NoticeDesk::DeleteMessage(int32_t notice_id) { messages_.DeleteInPlay(static_cast<uint32_t>(notice_id)); }

void NoticeDesk::SetHold(int32_t on) {
  if (on != 0) {
    queue_flags_ |= kHold;
    return;
  }
  queue_flags_ &= ~kHold;
  // Catches up at once on the messages that expired during the hold.
  PruneMessages();
}

// The category is looked up as a whole number, not bit by bit; one without an entry gets the
// default bits.
int32_t NoticeDesk::GetCategoryBits(int32_t category) {
  const auto it = categories_.find(static_cast<uint32_t>(category));
  return it != categories_.end() ? it->second : default_bits_;
}

// Category 0 asks for a new entry, numbered one above the largest: with 1 and 8 present it becomes
// 9, and in an empty table 1.
void NoticeDesk::SetCategoryBits(int32_t category, int32_t bits) {
  auto key = static_cast<uint32_t>(category);
  if (key == 0) {
    if (categories_.empty()) {
      key = 1;
    } else {
      const uint32_t largest = categories_.rbegin()->first;
      // One more would wrap to 0, so the request is dropped.
      if (largest == 0xFFFFFFFFu) return;
      key = largest + 1;
    }
  }
  categories_[key] = bits;
}

void NoticeDesk::ResetCategories(int32_t bits) {
  categories_.clear();
  default_bits_ = bits;
}

// A mask of 0 means all categories. With 3 strobing, a mask of 6 stops the shared bit 2 and leaves
// 1.
void NoticeDesk::ClearUnread(int32_t mask) {
  if (mask == 0) {
    strobe_mask_ = 0;
    GalaxyStopStrobeButtons(0);
  } else if ((mask & strobe_mask_) != 0) {
    strobe_mask_ &= ~mask;
    GalaxyStopStrobeButtons(mask);
  }
  for (const auto& [id, node] : messages_.GetItems()) {
    auto* notice = static_cast<UiNotice*>(node.get());
    // Done even if nothing was strobing, or the next PruneMessages would light the category again
    // from messages still marked unread.
    if (mask == 0 || (notice->GetCategory() & mask) != 0) notice->SetFlags(notice->GetFlags() & ~kUnreadFlag);
  }
}

void NoticeDesk::SendChat(const char* text) {
  if (text == nullptr) return;
  auto chat = std::make_unique<MpChatMsg>();
  chat->SetText(text);
  chat->SetSide(side_);
  std::unique_ptr<MessageBase> message = std::move(chat);
  // The pointer is passed by reference, not moved, so a message the call leaves in it is freed on
  // return.
  HumanSubmitOrder(message, 0);
}

// ---------------------------------------------------------------------------------------------
// The saved record

int32_t NoticeDesk::Save(io::ostream& out) const {
  WriteInt32(out, side_);
  WriteInt32(out, queue_flags_);
  messages_.Save(out);
  battle_notices_.Save(out);
  // The count is stored in 16 bits. A table over the limit fails the stream instead of being cut
  // short, and the return value reports it.
  if (categories_.size() > kMaxSavedCategories) {
    out.setstate(io::ios::failbit);
  } else {
    WriteUInt16(out, static_cast<uint16_t>(categories_.size()));
    for (const auto& [category, bits] : categories_) {
      WriteInt32(out, category);
      WriteInt32(out, bits);
    }
  }
  WriteInt32(out, default_bits_);
  WriteInt32(out, battle_window_ready_);
  WriteInt32(out, strobe_mask_);
  answered_.Save(out);
  return io::IsStreamGood(out);
}

int32_t NoticeDesk::Load(io::istream& in) {
  messages_.Clear();
  battle_notices_.Clear();
  alerts_.Clear();
  answered_.Clear();
  categories_.clear();
  ReadInt32(in, side_);
  // The flags for a waiting result or question survive the load together with battle_notices_, so
  // ShowNext can take up where it was.
  ReadInt32(in, queue_flags_);
  // The alerts are not saved: a loaded desk has none on the screen and none waiting.
  queue_flags_ &= ~(kAlertShown | kAlertWaits);
  messages_.Load(in);
  battle_notices_.Load(in);
  uint16_t count = 0;
  ReadUInt16(in, count);
  uint32_t next = 1;
  for (uint16_t i = 0; i < count && in.good(); ++i) {
    uint32_t category = 0;
    int32_t bits = 0;
    ReadInt32(in, category);
    ReadInt32(in, bits);
    if (!in.good()) break;
    // An entry saved with category 0 is numbered as SetCategoryBits would do it: after 5, a 0
    // becomes 6.
    if (category == 0) category = next;
    // The category is still 0 here only if the numbering wrapped past 0xFFFFFFFF. That, or a
    // category that appears twice, fails the load.
    if (category == 0 || !categories_.emplace(category, bits).second) {
      in.setstate(io::ios::failbit);
      break;
    }
    if (category >= next) next = category + 1;
  }
  ReadInt32(in, default_bits_);
  ReadInt32(in, battle_window_ready_);
  ReadInt32(in, strobe_mask_);
  // A record that broke off before this point lights no buttons.
  if (in.good()) GalaxyStrobeButtons(strobe_mask_);
  answered_.Load(in);
  return io::IsStreamGood(in);
}

}  // namespace qor::player
