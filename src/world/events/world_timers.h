// The timer event kinds of the world's objects, one line each; each kind's code is written here only.
#pragma once

#include <cstdint>

#include "core/base/class_code.h"
#include "core/objects/typed_lookup.h"
#include "core/posting/owned_timer_event.h"
#include "world/character.h"
#include "world/combat_unit.h"
#include "world/proc_facility.h"
#include "world/side.h"
#include "world/system.h"

namespace qor {

// The discovery timer's step: the character manager looks for mystic users around the character. Without a
// manager nothing is looked for and the timer runs on (1).
int32_t RunVyreDiscovery(Character& character, const NotifyContext& ctx);

using FleetSlot138Timer = TimerEventOf<0x380, CombatUnit, lookup_range::kCombatUnit,
                                       &CombatUnit::GetRepairTimer, &CombatUnit::RepairStep>;
using SideResearchTimer = TimerEventOf<0x381, Side, lookup_range::kSide, &Side::GetResearchTimer,
                                       &Side::RunResearchTimer>;
using SideScrapTimer = TimerEventOf<0x382, Side, lookup_range::kSide, &Side::GetScrapTimer, &Side::RunScrapTimer>;
using UprisingEndTimer = TimerEventOf<0x383, System, lookup_range::kSystem, &System::GetUprisingEndTimerSpec,
                                      &System::OnUprisingEndTimer>;
using UprisingLoyaltyTimer = TimerEventOf<0x384, System, lookup_range::kSystem,
                                          &System::GetUprisingLoyaltyTimerSpec, &System::OnUprisingLoyaltyTimer>;
using AssaultLoyaltyTimer = TimerEventOf<0x385, System, lookup_range::kSystem,
                                         &System::GetAssaultLoyaltyTimerSpec, &System::OnAssaultLoyaltyTimer>;
using BlockadeLoyaltyTimer = TimerEventOf<0x386, System, lookup_range::kSystem,
                                          &System::GetBlockadeLoyaltyTimerSpec, &System::OnBlockadeLoyaltyTimer>;
using CharacterInjuryTimer = TimerEventOf<0x388, Character, lookup_range::kCharacter, &Character::GetHealTimer,
                                          &Character::HealStep>;
using CharacterTimer389 = TimerEventOf<0x389, Character, lookup_range::kCharacter, &Character::GetDiscoveryTimer,
                                       &RunVyreDiscovery>;
using CharacterEscapeTimer = TimerEventOf<0x38A, Character, lookup_range::kCharacter,
                                          &Character::GetEscapeTimer, &Character::EscapeStep>;
using UprisingPulseTimer = TimerEventOf<0x38D, System, lookup_range::kSystem, &System::GetUprisingPulseTimerSpec,
                                        &System::OnUprisingPulseTimer>;
using InformantIncidentTimer = TimerEventOf<0x38E, System, lookup_range::kSystem,
                                            &System::GetInformantIncidentTimerSpec,
                                            &System::OnInformantIncidentTimer>;
using ProcFacilTimer = TimerEventOf<0x394, ProcFacil, lookup_range::kProcFacil, &ProcFacil::GetProcessingTimer,
                                    &ProcFacil::OnTimerFired>;

// The timer kind each of the system's six settings drives.
ClassCode SystemTimerCode(SystemTimer timer);

}  // namespace qor
