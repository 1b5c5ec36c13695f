// The reasons of a refused check (CheckResult::reason), one name per reason: the general reasons of
// CheckResult::kGeneralDomain, then each class's own reasons under its type code as domain.
#pragma once

#include <cstdint>

namespace qor {

// The check itself failed: an order without its command queue or prototype, commands that could not
// be built, an object lookup of the wrong type, a step that did not finish.
inline constexpr int32_t kReasonCheckFailed = 1;
// The object is not Completed.
inline constexpr int32_t kReasonNotCompleted = 0x10;
// The object is Enroute.
inline constexpr int32_t kReasonEnroute = 0x11;
// The object is missing or destroyed.
inline constexpr int32_t kReasonObjectGone = 0x12;
// The objects are not all of one allegiance, or not controlled by the ordering side.
inline constexpr int32_t kReasonMixedAllegiance = 0x14;
// Too many objects for the order.
inline constexpr int32_t kReasonTooManyObjects = 0x15;
// Nothing to order: no object or no command.
inline constexpr int32_t kReasonNothingToOrder = 0x16;
// The object's class does not accept the order's command (or the event's target is of another kind).
inline constexpr int32_t kReasonCommandNotAccepted = 0x17;
// The rules' move legality check refuses: no travel capability.
inline constexpr int32_t kReasonCannotTravel = 0x18;
// The unit's type lies in no capacity category.
inline constexpr int32_t kReasonNotCountable = 0x19;
// The unit is not yet Created.
inline constexpr int32_t kReasonNotCreated = 0x1A;
// The carrier or destination is not Completed.
inline constexpr int32_t kReasonCarrierNotCompleted = 0x20;
// The carrier or destination is Enroute.
inline constexpr int32_t kReasonCarrierEnroute = 0x21;
// The carrier or destination is destroyed, or the target is missing or not visible to the ordering side.
inline constexpr int32_t kReasonTargetGone = 0x22;
// The target's location is not visible to the ordering side.
inline constexpr int32_t kReasonLocationNotVisible = 0x23;
// The allegiances differ: may not enter.
inline constexpr int32_t kReasonOtherAllegiance = 0x24;
// The carrier or place has no room for that kind of unit.
inline constexpr int32_t kReasonNoRoom = 0x25;
// A move whose target is one of the moving objects.
inline constexpr int32_t kReasonMovesOntoItself = 0x26;
// No capacity applies, or the category is full.
inline constexpr int32_t kReasonNoCapacity = 0x27;
// Not the moving side.
inline constexpr int32_t kReasonNotMovingSide = 0x28;
// The capacity slots of an excluded carrier.
inline constexpr int32_t kReasonExcluded = 0x29;

// ---- fleets (domain 8) ----
inline constexpr int32_t kFleetDomain = 8;
// The fleet holds nothing Existing.
inline constexpr int32_t kFleetEmpty = 1;
// An assault by blockading fleets with no Usable regiment aboard.
inline constexpr int32_t kFleetNoTroopsToLand = 5;
// A bombardment by fleets without bombardment strength.
inline constexpr int32_t kFleetNoBombardStrength = 6;
// An assault from a fleet that does not blockade.
inline constexpr int32_t kFleetNotBlockading = 7;
// A battle station's strike from a fleet without a Usable battle station.
inline constexpr int32_t kFleetNoBattleStation = 8;

// ---- capital-ship berths (domain 0x14) ----
inline constexpr int32_t kCapShipBerthDomain = 0x14;
inline constexpr int32_t kNoSquadronBerth = 1;
inline constexpr int32_t kNoTroopBerth = 2;

// ---- roles and characters (domain 0x30) ----
inline constexpr int32_t kRoleCheckDomain = 0x30;
// On a mission, in command, or a major character.
inline constexpr int32_t kRoleBusyReason = 1;
inline constexpr int32_t kCapturedReason = 2;
inline constexpr int32_t kInjuredReason = 3;
// The command does not suit the character, or its place has no system for it.
inline constexpr int32_t kCommandNotPossibleReason = 4;
// A fleet command for a character that is not aboard a fleet.
inline constexpr int32_t kNotAboardFleetReason = 5;
inline constexpr int32_t kVyreTooLowReason = 6;

// ---- missions, every kind (domain 0x40) ----
inline constexpr int32_t kMissionDomain = 0x40;
// The team's member kinds or side are not allowed for the kind.
inline constexpr int32_t kMissionTeamNotAllowed = 0x01;
// The members do not all stand at one place.
inline constexpr int32_t kMissionTeamApart = 0x03;
// A research team member without a rating in the kind's line of research.
inline constexpr int32_t kMissionNoResearchRating = 0x04;
// A Velari training member with no Vyre at all.
inline constexpr int32_t kMissionNoVyre = 0x05;
// A recruiter who is not a major character.
inline constexpr int32_t kMissionNotMajorCharacter = 0x06;
// A Velari training member whose Vyre already matches the teacher's.
inline constexpr int32_t kMissionVyreNotBelowTeacher = 0x0d;
inline constexpr int32_t kMissionTargetNotSystem = 0x10;
inline constexpr int32_t kMissionTargetNotExplored = 0x11;
inline constexpr int32_t kMissionTargetDestroyed = 0x12;
inline constexpr int32_t kMissionTargetEnroute = 0x13;
inline constexpr int32_t kMissionTargetNotPopulated = 0x16;
// The objective has no location, is not at the target, or its uprising state is not allowed.
inline constexpr int32_t kMissionObjectiveAway = 0x20;
inline constexpr int32_t kMissionObjectiveDestroyed = 0x21;
inline constexpr int32_t kMissionObjectiveEnroute = 0x22;
inline constexpr int32_t kMissionObjectiveAllegiance = 0x23;
inline constexpr int32_t kMissionObjectiveNotSystem = 0x24;
// A sabotage aimed at a character.
inline constexpr int32_t kMissionObjectiveIsCharacter = 0x25;
inline constexpr int32_t kMissionObjectiveNotCharacter = 0x26;
// Not a unit, role or facility.
inline constexpr int32_t kMissionObjectiveNotObject = 0x27;
inline constexpr int32_t kMissionObjectiveCaptured = 0x2a;
// A plain sabotage aimed at a battle station, and a battle-station sabotage aimed at anything else.
inline constexpr int32_t kMissionObjectiveIsBattleStation = 0x28;
inline constexpr int32_t kMissionObjectiveNotBattleStation = 0x29;
inline constexpr int32_t kMissionObjectiveFree = 0x2b;
// The research target has no facility of the kind's line.
inline constexpr int32_t kMissionNoResearchFacility = 0x2c;
inline constexpr int32_t kMissionObjectiveNotStoryPlace = 0x2d;
// The side has finished the kind's line of research already.
inline constexpr int32_t kMissionResearchDone = 0x32;
// The system is wholly loyal to the mission's side: diplomacy has nothing left to win.
inline constexpr int32_t kMissionLoyaltyComplete = 0x33;
inline constexpr int32_t kMissionObjectiveNotCompleted = 0x34;
// The side has no one left to recruit.
inline constexpr int32_t kMissionRecruitmentDone = 0x35;
// An activity command while the team travels, and in any other phase but the wait at the target.
inline constexpr int32_t kMissionActivityInTransit = 0x40;
inline constexpr int32_t kMissionActivityNotWaiting = 0x41;
// A mission order: no team member is left once the captives are set apart.
// A Velari training team without a teacher.
inline constexpr int32_t kMissionNoTeacher = 0x90;
inline constexpr int32_t kMissionNoTeam = 0x91;
// A mission order names no kind, or a kind without a type record.
inline constexpr int32_t kMissionNoKind = 0x92;
inline constexpr int32_t kMissionKindUnknown = 0x93;
// The story kinds: a member of another kind than the story kind takes (Tarvo, the palace's rescuers, the
// bounty hunters, Vantor), a decoy or a captive among the members, an objective other than the kind's fixed
// place, a palace order whose target is not the palace, and an order aimed at Doskel.
inline constexpr int32_t kMissionStoryMemberNotTarvo = 0x07;
inline constexpr int32_t kMissionStoryMemberDecoy = 0x08;
inline constexpr int32_t kMissionStoryMemberCaptured = 0x09;
inline constexpr int32_t kMissionStoryMemberNotRescuer = 0x0a;
inline constexpr int32_t kMissionStoryMemberNotHunter = 0x0b;
inline constexpr int32_t kMissionStoryMemberNotVantor = 0x0c;
inline constexpr int32_t kMissionPalaceTargetElsewhere = 0x15;
inline constexpr int32_t kMissionVacationObjectiveElsewhere = 0x2e;
inline constexpr int32_t kMissionZelvothObjectiveElsewhere = 0x2f;
inline constexpr int32_t kMissionStoryObjectiveDoskel = 0x30;
inline constexpr int32_t kMissionPickupObjectiveElsewhere = 0x31;
// A Velari training team too small to have a pupil.
inline constexpr int32_t kMissionTeamTooSmall = 0x94;

// ---- systems (domain 0x90) ----
inline constexpr int32_t kSystemDomain = 0x90;
// No energy left for another facility.
inline constexpr int32_t kNoEnergyReason = 1;
// No raw material left for another mine or refinery.
inline constexpr int32_t kNoRawMaterialReason = 2;
// The system's one battle station is already there.
inline constexpr int32_t kStationTakenReason = 3;
// The system is blockaded: nothing but characters, missions and fleets enters, no headquarters leaves.
inline constexpr int32_t kBlockadedReason = 4;
// The system's shield facilities hold off an assault.
inline constexpr int32_t kDefencesHoldReason = 5;
// An assault needs a blockade.
inline constexpr int32_t kNotBlockadedReason = 6;

// ---- build-queue managers (domain 0xA0) ----
inline constexpr int32_t kManuMgrDomain = 0xA0;
inline constexpr int32_t kNoProductReason = 1;
inline constexpr int32_t kNoFacilityReason = 3;
inline constexpr int32_t kNoneProducingReason = 4;
inline constexpr int32_t kNotQueuedReason = 5;
inline constexpr int32_t kOnlyWaitingReason = 6;

// ---- sides (domain 0xF3) ----
// A manufacture order the side cannot maintain.
inline constexpr int32_t kNoMaintenanceRoomReason = 1;

}  // namespace qor
