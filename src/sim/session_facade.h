// The flat layer through which the interface, the application and the game flow reach the running game
// session and its local human: free functions over plain values and opaque pointers, each finding the
// session of the current campaign's step driver and answering a fixed value when there is none (or, for
// the Human ones, when the session has no local human).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/base/object_key.h"
#include "sim/game_session.h"

namespace qor {

namespace io {
class istream;
class ostream;
}  // namespace io

class MessageBase;
class NoticeMap;
class ObjectKeyValueSet;
class SidedMessage;
class UiNotice;

// ---- the session: the player phases (the step driver's), each answering its default without one ----
int32_t SessionSetupStep(int32_t* flag);     // 1
int32_t SessionStepHandshake(uint32_t step);  // 1
int32_t SessionDeliverQueued();               // 1
int32_t SessionResetQueues();                 // 1
int32_t SessionRoundStep();                   // 0
void SessionRefreshDay();
void SessionDailyUpdate();
int32_t SessionPlayersInStep();  // 1
void SessionPollPlayers();
int32_t SessionPlayersIdle();  // 0

// ---- the session: messages, votes, holds, battles ----
// Without a session the message is deleted.
void SessionDeliverMessage(std::unique_ptr<MessageBase> message, int32_t side);
// Releases the session's held message of the id.
void SessionDropNoticeGroup(uint32_t id);
// The ids of the held messages, in id order; empty without a session.
std::vector<uint32_t> SessionNoticeGroupIds();
int32_t SessionStartVote(uint32_t step);  // 0
void SessionAnswerVote(int32_t side);
void SessionSetPlayersHold(int32_t value);
void SessionAcknowledge(UiNotice* notice);
// (SessionSendReadyForDelete is the object model's hook, core/objects/host_hooks.h, which the game
// manager's services answer through the session.)
void SessionAskBattleType(int32_t tick, ObjectKey battle_key, int32_t value);
void SessionCollectBattleType(int32_t* decided, int32_t* all_resolve, float* side1_weight, float* side2_weight);
void SessionAskBattleDone(int32_t tick, ObjectKey battle_key, int32_t value);
void SessionCollectBattleDone(int32_t* done);
// Files a non-null message in the running game's pending store.
void PostGameMessage(std::unique_ptr<SidedMessage> message);

// ---- the session: other services ----
// Has the step driver make an empty session when none exists, then loads it; 0 when there is still none.
int32_t SessionLoad(io::istream& in);
int32_t SessionSave(io::ostream& out);  // 0
// Answers the session; null (nothing stored) without one.
GameSession* SessionSetDisplayReady(int32_t value);
int32_t SessionRandom(int32_t n);       // 0
int32_t SessionLocalHumanSide();        // 0
int32_t SessionOpponentIsAi();          // 0
uint32_t SessionNextId();               // 0
// The advisors' shared timer, as the advisor animations' callbacks (the value is not read): a step,
// answering the chance that an advisor speaks (0 without a session), and a reset, answering the session.
int32_t SessionAdvisorTimerStep(int32_t unused);
GameSession* SessionAdvisorTimerReset(int32_t unused);
// The local human's pending advisor request; nothing without a human.
void SessionSetAdvisorValues(int32_t kind, int32_t argument);

// ---- the local human, each doing nothing (or answering the value given) without one ----
void HumanCommand(int32_t command, const ObjectKeyValueSet& objects, ObjectKey key, const char* text);
// Hands the order over (the pointer is then empty); without a human the caller keeps it.
void HumanSubmitOrder(std::unique_ptr<MessageBase>& order, int32_t no_confirmation);
void HumanSuspendSpeed();
void HumanRestoreSpeed();
int32_t HumanChooseMusicTrack();  // 0
int32_t HumanIsBusy();            // 0
void HumanChooseBattleType(int32_t resolve, int32_t heavy, UiNotice* question);
void HumanConfirmBattleDone(UiNotice* result);
void HumanAdvisorNote(ObjectKey key);
void HumanAdvisorTopic(int32_t bits);
void HumanSetAdvisorMute(int32_t on);
// With `refresh` nonzero the advisors are also poked.
void HumanUpdateAdvisorMenu(MenuItemStates* states, int32_t refresh);
void HumanUpdateOptionsMenu(MenuItemStates* states);
NoticeMap* HumanMessageStore();  // null
void HumanQueueSelect(int32_t notice_id);
void HumanQueueHold(int32_t on);
void HumanQueueSetEntry(int32_t category, int32_t bits);
int32_t HumanQueueGetEntry(int32_t category);  // 0
int32_t HumanQueueCount();                     // 0
void HumanQueueReset(int32_t bits);
void HumanClearQueueFlags(int32_t mask);
void HumanSendChat(const char* text);
int32_t HumanQueueIsIdle();  // 1

}  // namespace qor
