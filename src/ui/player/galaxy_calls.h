// The calls from the game to the strategic screen: each reaches one operation of the galaxy window and
// does nothing when there is no window (GalaxyIsReady then answers 0, OpenManufactureOrderWindow 0).
// Orders handed over are the window's afterwards; without a window they are deleted.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "core/base/object_key.h"

namespace qor {
class GameObj;
class OrderBase;
class UiNotice;
}  // namespace qor

namespace qor::player {

// ---- production rows of the open system windows ----
void GalaxySetProductionItem(ObjectKey queue, ObjectKey deployment);
void GalaxySetProductionText(ObjectKey queue, const std::string& text);
// The row reloads, then the queue is refreshed (the count is not used).
void GalaxyProductionChanged(ObjectKey queue, int32_t count);
void GalaxySetProductionProgress(ObjectKey queue, int32_t value);

// ---- the map, its object windows and the status panel ----
void GalaxyObjectChanged(ObjectKey key, GameObj* object = nullptr);
void GalaxyObjectMoved(ObjectKey key, GameObj* object, ObjectKey from, ObjectKey from_system = ObjectKey());
void GalaxyRefreshObject(ObjectKey key, GameObj* object = nullptr);
void GalaxyRefreshObjectWindows();
void GalaxySetRawCounter(int32_t value, int32_t total);
void GalaxySetRefinedCounter(int32_t value, int32_t total);
void GalaxySetMaintenanceCounter(int32_t value, int32_t total);
void GalaxySectorSystemStatus(ObjectKey system, int32_t value, int32_t maximum);
void GalaxySectorSystemProgress(ObjectKey system, int32_t value, int32_t maximum);
void GalaxySetDayAndSpeed(int32_t day, int32_t speed);
int32_t GalaxyIsReady();

// ---- orders ----
void GalaxyBeginOrderTargeting(std::unique_ptr<OrderBase> order);
void GalaxyOrderIssued(std::unique_ptr<OrderBase> order);
int32_t OpenManufactureOrderWindow(std::unique_ptr<OrderBase> order);

// ---- the advisor's stages: the script's header (RCDATA of slot 13 with the flag, else 9) gives the
// step kind, its resource and the defaults of a p1 or p2 of 0; nothing without the header ----
void GalaxyPlayAdvisorScript(int32_t script_id, int32_t p1, int32_t p2, int32_t introduction_library);
void GalaxyPlaySecondScript(int32_t script_id, int32_t p1, int32_t p2);

// ---- dialogs and notices ----
void GalaxyOpenEncyclopedia(ObjectKey object, TypeKey type);
void GalaxyPostBattleNotice(UiNotice* question);
void GalaxyOpenBattleWindow(UiNotice* result);
void GalaxyUpdateVoteWindow(int32_t which, int32_t disable);
// The message index opens with mode a and filter tab b (both 16-bit).
void GalaxyPostStatusEvent(int32_t a, int32_t b);
void GalaxyPostOrderNotice(UiNotice* order_notice);
void GalaxyPostTextNotice(UiNotice* notice);
// The key's object status window; the key travels in the message itself.
void GalaxyPostKeyNotice(ObjectKey key);
// False when there is no galaxy window to play the alert's movie (the headless runner's game).
bool GalaxyPostAlertNotice(UiNotice* alert);
void GalaxyRefreshMessageIndex();

// ---- the map's commands and category buttons ----
void GalaxySendMapCommandWithValue(int32_t code, int32_t parameter, int32_t value);
void GalaxySendMapCommand(int32_t code, int32_t parameter);
// A display mode for a set of systems (instance numbers) with a caption: the window reads the set while it
// takes the command.
void GalaxySendMapCommandWithSet(int32_t code, const std::set<int32_t>* systems, int32_t value);
void GalaxyStrobeButtons(int32_t category_bits);
void GalaxyStopStrobeButtons(int32_t category_bits);

// ---- the end of a step ----
void GalaxySuppressResume();
// The pending end-of-game phase from the victory word and the screen's side: bit 20 gives 17 (side 1)
// or 18, else bit 24 gives 16 (side 1) or 19, else none (0).
void GalaxyUpdate(int32_t victory_word);
// After the battles of a step: a pending end-of-game phase is posted (alert message, code 0) unless the
// window is inside its notice loop; otherwise a pending resume that is not suppressed sends the resume
// command. The pending resume is cleared either way.
void GalaxyBattlesFinished();

}  // namespace qor::player
