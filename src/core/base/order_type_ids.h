// The order type ids the code names: each order's message type id, which is also the command code its
// target's class accepts or refuses (OrderOrigin::orderTypeId). Each id is written here once, since the
// world's classes name the orders they accept below the rank of the order classes; an order class and its
// command take their kTypeId from this name, never from a number of their own. A command built by more
// than one order, or whose code is no order's id, has a name of its own at the end.
#pragma once

#include <cstdint>

namespace qor {

inline constexpr int32_t kScrapOrder = 0x200;
inline constexpr int32_t kMoveOrder = 0x201;
inline constexpr int32_t kConfirmedMoveOrder = 0x202;
inline constexpr int32_t kRenameOrder = 0x203;
inline constexpr int32_t kObjectMoveOrder = 0x204;
inline constexpr int32_t kReadyForDeleteOrder = 0x205;
// The build-queue managers' orders: the build order of the construction yard, the shipyard and the
// training facility, then cancel, destination, rename (the shipyard's products) and hold.
inline constexpr int32_t kManufactureOrder210 = 0x210;
inline constexpr int32_t kManufactureOrder211 = 0x211;
inline constexpr int32_t kManufactureOrder212 = 0x212;
inline constexpr int32_t kCancelBuildOrder = 0x213;
inline constexpr int32_t kDestinationOrder = 0x214;
inline constexpr int32_t kManagerRenameOrder = 0x215;
inline constexpr int32_t kHoldBuildOrder = 0x216;
// The four bombardment orders, kinds 0 to 3 in this order.
inline constexpr int32_t kOrder220 = 0x220;
inline constexpr int32_t kOrder221 = 0x221;
inline constexpr int32_t kOrder222 = 0x222;
inline constexpr int32_t kOrder223 = 0x223;
inline constexpr int32_t kOrder234 = 0x234;
// A character joins a mission.
inline constexpr int32_t kMissionOrder = 0x240;
// A mission team moves; characters and special forces travel under it.
inline constexpr int32_t kMissionTeamOrder = 0x241;
inline constexpr int32_t kOrder242 = 0x242;
inline constexpr int32_t kOrder250 = 0x250;
// The character command orders: relieve, then the command kinds 1 to 3 (a fleet command is kind 2).
inline constexpr int32_t kRelieveOrder = 0x260;
inline constexpr int32_t kRootOrder261 = 0x261;
inline constexpr int32_t kFleetCommandOrder = 0x262;
inline constexpr int32_t kRootOrder263 = 0x263;
inline constexpr int32_t kOrder268 = 0x268;
// The AI's move into carriers: a system offers the moving side's spare fleet as its standing fleet, where
// the object move offers the holding fleet.
inline constexpr int32_t kCarrierMoveOrder = 0x270;
// The payload event's placement checks run as an order of its own event code.
inline constexpr int32_t kPayloadEventOrder = 0x3F0;

// The command codes that are not the id of the one order that builds them. A move command of any of the
// move orders, and a build command of any of the three build orders, carries the first order's id.
inline constexpr int32_t kMoveCommand = kMoveOrder;
inline constexpr int32_t kManufactureCommand = kManufactureOrder210;
inline constexpr int32_t kRenameCommand = 0x202;
// The fleet's Bombard flag (set by every bombardment order), then its Assault flag.
inline constexpr int32_t kFleetCommand220 = 0x220;
inline constexpr int32_t kFleetCommand221 = 0x221;
// The system's bombardment, then its assault.
inline constexpr int32_t kSystemCommand224 = 0x224;
inline constexpr int32_t kSystemCommand225 = 0x225;
// A character dismissed by its role's activity rule.
inline constexpr int32_t kRoleActivityCommand = 0x230;
// A character given or relieved of a command role, by any of the character command orders.
inline constexpr int32_t kRootCommand240 = 0x240;
// A target revealed to a character's side.
inline constexpr int32_t kRootCommand242 = 0x242;
// The mission manager creates a mission for a team (built by both mission orders).
inline constexpr int32_t kMissionOrderCommand = 0x250;
// A running mission ends its wait at the target (built by the mission activity order).
inline constexpr int32_t kMissionActivityCommand = 0x261;

}  // namespace qor
