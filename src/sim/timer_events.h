// The timer event kinds: each follows one timer setting of its owner and runs the owner's step when it fires.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "core/objects/typed_lookup.h"
#include "data/rules/rules_mgr.h"
#include "core/posting/event_base.h"
#include "world/character.h"
#include "world/combat_unit.h"
#include "world/proc_facility.h"
#include "world/side.h"
#include "world/system.h"

namespace qor {

// What every kind shares. On its due day the event runs only while its target is of the kind's owner
// class, present and not Destroyed, and while the owner's live setting still carries the change count the
// event was made with; otherwise the queue deletes it without firing (whatever switched the setting on
// again scheduled a new event). After firing it asks to be filed again, due after the copy's base delay
// plus a draw over its spread, whatever the step answered.
class OwnedTimerEvent : public TimerEvent {
 public:
  // Refused (1, 0x17) for a target outside the owner's type range (answer 0), (1, 0x12) for an absent or
  // destroyed owner.
  int32_t Validate(CheckResult* out) override;
  int32_t ValidateForExecution(CheckResult* out) override { return Validate(out); }
  int32_t Execute() override;

  // The allowed type codes of the target.
  virtual TypeCodeRange TargetTypeRange() const = 0;
  // The owner's live setting; null unless the event is valid and the owner found.
  virtual const TimerSpec* TimerSpecOf() = 0;
  // The owner's step, with a copy of the event's context; 0 and nothing done without a valid owner.
  virtual int32_t Fire() = 0;

 protected:
  OwnedTimerEvent() = default;
  OwnedTimerEvent(const OwnedTimerEvent&) = default;

  // The owner master after both checks; null when either refuses.
  GameObj* FindOwner();
};

namespace timer_events_detail {
inline const TimerSpec* SpecPointer(const TimerSpec* spec) { return spec; }
inline const TimerSpec* SpecPointer(const TimerSpec& spec) { return &spec; }
}  // namespace timer_events_detail

// One kind: its code, the owner class and its type range, the owner's setting (a member or free function
// giving the TimerSpec) and the step (a member or free function of the owner and a context).
template <int32_t kCode, class Owner, TypeCodeRange kOwners, auto kSpecOf, auto kStep>
class TimerEventOf final : public OwnedTimerEvent {
 public:
  static constexpr int32_t kTypeId = kCode;

  TimerEventOf() = default;

  std::unique_ptr<EventBase> Clone() const override { return std::make_unique<TimerEventOf>(*this); }
  int32_t TypeId() const override { return kCode; }
  TypeCodeRange TargetTypeRange() const override { return kOwners; }
  const TimerSpec* TimerSpecOf() override {
    Owner* owner = static_cast<Owner*>(FindOwner());
    return owner != nullptr ? timer_events_detail::SpecPointer(std::invoke(kSpecOf, *owner)) : nullptr;
  }
  int32_t Fire() override {
    Owner* owner = static_cast<Owner*>(FindOwner());
    if (owner == nullptr) return 0;
    const NotifyContext ctx = GetContext();
    return std::invoke(kStep, *owner, ctx);
  }
};

// ---- the kinds, one line each ----

// The system's six timers; the system names their codes only through SystemTimerCode.
inline constexpr int32_t kUprisingEndTimerCode = 0x383;
inline constexpr int32_t kUprisingLoyaltyTimerCode = 0x384;
inline constexpr int32_t kAssaultLoyaltyTimerCode = 0x385;
inline constexpr int32_t kBlockadeLoyaltyTimerCode = 0x386;
inline constexpr int32_t kUprisingPulseTimerCode = 0x38D;
inline constexpr int32_t kInformantIncidentTimerCode = 0x38E;

// The discovery timer's step: the character manager looks for mystic users around the character. Without a
// manager nothing is looked for and the timer runs on (1).
int32_t RunVyreDiscovery(Character& character, const NotifyContext& ctx);

using FleetSlot138Timer = TimerEventOf<kRepairTimerCode, CombatUnit, lookup_range::kCombatUnit,
                                       &CombatUnit::GetRepairTimer, &CombatUnit::RepairStep>;
using SideResearchTimer = TimerEventOf<Side::kResearchTimerCode, Side, lookup_range::kSide,
                                       &Side::GetResearchTimer, &Side::RunResearchTimer>;
using SideScrapTimer = TimerEventOf<Side::kScrapTimerCode, Side, lookup_range::kSide, &Side::GetScrapTimer,
                                    &Side::RunScrapTimer>;
using UprisingEndTimer = TimerEventOf<kUprisingEndTimerCode, System, lookup_range::kSystem,
                                      &System::GetUprisingEndTimerSpec, &System::OnUprisingEndTimer>;
using UprisingLoyaltyTimer =
    TimerEventOf<kUprisingLoyaltyTimerCode, System, lookup_range::kSystem,
                 &System::GetUprisingLoyaltyTimerSpec, &System::OnUprisingLoyaltyTimer>;
using AssaultLoyaltyTimer = TimerEventOf<kAssaultLoyaltyTimerCode, System, lookup_range::kSystem,
                                         &System::GetAssaultLoyaltyTimerSpec, &System::OnAssaultLoyaltyTimer>;
using BlockadeLoyaltyTimer =
    TimerEventOf<kBlockadeLoyaltyTimerCode, System, lookup_range::kSystem,
                 &System::GetBlockadeLoyaltyTimerSpec, &System::OnBlockadeLoyaltyTimer>;
using HyperdriveTimer = TimerEventOf<kHyperdriveTimerCode, GameObj, lookup_range::kGameObj,
                                     &GameObj::GetHyperdriveTimer, &GameObj::StopHyperdrive>;
using CharacterInjuryTimer = TimerEventOf<kCharacterInjuryTimerCode, Character, lookup_range::kCharacter,
                                          &Character::GetHealTimer, &Character::HealStep>;
using CharacterTimer389 = TimerEventOf<kCharacterDiscoveryTimerCode, Character, lookup_range::kCharacter,
                                       &Character::GetDiscoveryTimer, &RunVyreDiscovery>;
using CharacterEscapeTimer = TimerEventOf<kCharacterEscapeTimerCode, Character, lookup_range::kCharacter,
                                          &Character::GetEscapeTimer, &Character::EscapeStep>;
using UprisingPulseTimer = TimerEventOf<kUprisingPulseTimerCode, System, lookup_range::kSystem,
                                        &System::GetUprisingPulseTimerSpec, &System::OnUprisingPulseTimer>;
using InformantIncidentTimer =
    TimerEventOf<kInformantIncidentTimerCode, System, lookup_range::kSystem,
                 &System::GetInformantIncidentTimerSpec, &System::OnInformantIncidentTimer>;
using SideStatATimer = TimerEventOf<kDisasterTimerCode, RulesMgr, lookup_range::kRulesMgr,
                                    &RulesMgr::GetDisasterTimer, &RunRandomDisasterIncident>;
using SideStatBTimer = TimerEventOf<kResourceTimerCode, RulesMgr, lookup_range::kRulesMgr,
                                    &RulesMgr::GetResourceTimer, &RunRandomResourceIncident>;
using ProcFacilTimer = TimerEventOf<kProcFacilTimerCode, ProcFacil, lookup_range::kProcFacil,
                                    &ProcFacil::GetProcessingTimer, &ProcFacil::OnTimerFired>;

}  // namespace qor
