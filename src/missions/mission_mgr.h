// The mission manager: the one object that owns every mission of a campaign, the story's flags and
// timers, the table of mission kinds the order checks consult, and the services that create missions,
// follow their phase changes and keep them consistent with the world around them.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/base/check_result.h"
#include "core/base/object_key.h"
#include "core/base/object_key_set.h"
#include "core/base/order_origin.h"
#include "core/base/timer_spec.h"
#include "core/objects/game_obj.h"
#include "core/objects/property.h"
#include "missions/mission.h"
#include "missions/mission_events.h"
#include "missions/mission_kinds.h"
#include "sim/object_change_events_listeners.h"
#include "sim/orders/mission_order.h"

namespace qor {

class DatRecord;
class Role;
class StatusIdMap;
class UiNotif220;
class UiNotif221;

// The fixed keys the manager's services use.
namespace mission_key {
inline constexpr TypeKey kTravel = TypeKey(0x41000001);          // Mission41
inline constexpr TypeKey kReturnTrip = TypeKey(0x42000002);      // Mission42
inline constexpr TypeKey kAutoroute = TypeKey(0x43000003);       // MissionAutoroute
inline constexpr TypeKey kAdrift = TypeKey(0x44000004);          // MissionAdrift
inline constexpr TypeKey kPalace = TypeKey(0x64000044);          // MissionPalace
inline constexpr TypeKey kBounty = TypeKey(0x65000083);          // MissionBounty
inline constexpr TypeKey kZelvoth = TypeKey(0x71000043);         // ZelvothMission
inline constexpr TypeKey kPickup = TypeKey(0x73000082);          // MissionPickup
inline constexpr TypeKey kBountyHunters = TypeKey(0x3c000009);   // the bounty hunters' special forces
inline constexpr ObjectKey kDoskel = ObjectKey(0x33000243);
inline constexpr ObjectKey kGrummal = ObjectKey(0x38000343);
// The story's fixed places: where the Empire holds its prisoners, where Tarvo trains, where he rests.
inline constexpr ObjectKey kPalaceContainer = ObjectKey(0x98000481);
inline constexpr ObjectKey kZelvothContainer = ObjectKey(0x98000441);
inline constexpr ObjectKey kVacationContainer = ObjectKey(0x98000442);
inline constexpr ObjectKey kSide1RoleContainer = ObjectKey(0x98000440);
inline constexpr ObjectKey kSide2RoleContainer = ObjectKey(0x98000480);
}  // namespace mission_key

// The mission-kind type codes the services single out.
namespace mission_kind {
inline constexpr uint32_t kResearch = 0x53;
inline constexpr uint32_t kIncite = 0x56;
inline constexpr uint32_t kSubdue = 0x57;
inline constexpr uint32_t kVelariTraining = 0x58;
inline constexpr uint32_t kAbduction = 0x62;
inline constexpr uint32_t kBounty = 0x65;
}  // namespace mission_kind

// One mission kind the order checks know: its type record's TypeKey and its two functions. A kind whose
// object could not be made keeps the null key and no functions, so no lookup finds it.
struct MissionKindEntry {
  TypeKey key = TypeKey(0);
  MissionKindFunctions functions;
};

// What a running mission is judged on: the team summary of its three lists. Refuses (1, 0x14) for
// members of both sides and (1, 0x16) for members of neither; 0 when a key names no role of either side.
int32_t SummariseMissionTeam(const ObjectKeyValueSet& team, const ObjectKeyValueSet& decoys,
                             const ObjectKeyValueSet& captives, MissionTeamSummary* summary, CheckResult* out);

// Role lookups: the master of a key of types 0x30-0x3F, split into special forces (0x3C-0x3F) and
// character (0x30-0x3B); the type record of a role type, split likewise. 1 when found, else 0 with nulls.
int32_t FindRoleMaster(ObjectKey key, Role** role);
int32_t FindRoleMasterSplit(ObjectKey key, Role** role, Role** special_forces, Role** character);
int32_t FindRoleTypeRecord(TypeKey key, const DatRecord** record);
int32_t FindRoleTypeRecordSplit(TypeKey key, const DatRecord** record, const DatRecord** special_forces,
                                const DatRecord** character);

// Type 0xF8, instance 6: one per campaign, made by set-up stage 9. Only the master creates missions and
// runs the services; the views carry the story flags. Every service answers 0 when something it needs is
// missing or a step it calls failed, carries on with its remaining steps and undoes nothing.
class MissionMgr : public GameObj, public MissionChangeReceiver, public MissionMgrTimers, public MissionOrderServices {
 public:
  static constexpr uint32_t kTypeCode = type_code::kMissionMgr;
  static constexpr int32_t kInstance = 6;

  MissionMgr();
  ~MissionMgr() override;

  // ---- the object part ----
  uint32_t GetTypeCode() const override { return kTypeCode; }
  // The manager is nowhere.
  int32_t GetLocationKey(ObjectKey* out) const override;
  int32_t IsPermanent() const override { return 1; }
  // The GameObj part, the story flags, the two timer settings; a master rebuilds its kind table after a
  // load. The kind table is never saved: the static data gives it.
  int32_t Read(io::istream& in) override;
  int32_t Write(io::ostream& out) const override;
  int32_t AddToCrc(Crc32& crc) const override;
  // The GameObj part, then every role master with a mission key must name a mission that lists it.
  int32_t Validate() const override;
  // The GameObj part, then (sync mode 1, visible sides permitting) the story flags in bit order.
  int32_t SyncView(const NotifyContext& ctx) override;
  // No command is accepted: every order aimed at the manager is refused (1, 0x17).
  int32_t GetAllowedCommands(int32_t selection, CommandCodeMap* out) const override;
  int32_t CheckCommandAllowed(int32_t selection, int32_t command_code, CheckResult* out) const override;
  int32_t InheritsObservation() const override { return 0; }
  // Both sides always see the manager.
  int32_t RecomputeObservedByAlliance(const NotifyContext& ctx) override;
  int32_t RecomputeObservedByEmpire(const NotifyContext& ctx) override;
  // The GameObj part; on the master the kind table; both story timers set up from the rules, the Zelvoth
  // timer started, and BountyHuntersActive set (which starts the bounty timer).
  int32_t Initialize(int32_t side, const NotifyContext& ctx) override;
  std::unique_ptr<GameObj> New() const override { return std::make_unique<MissionMgr>(); }

  // ---- the kind table (master only) ----
  // One entry per mission type record, in list order; 1 (an empty table) without records.
  int32_t BuildKindTable();
  // 0 for an empty table, a key below 0x40000000 taken signed, or no entry with exactly that key.
  int32_t FindKindEntry(TypeKey key, MissionKindEntry* out) const;
  const std::vector<MissionKindEntry>& KindTable() const { return kind_table_; }

  // ---- the story flags ----
  QOR_PROPERTIES(MissionMgr);
  QOR_FIELD(uint32_t, story_flags_);
  QOR_FLAG(TarvoZelvothRequired, story_flags_, 1u << 0, Hooked());
  QOR_FLAG(TarvoZelvoth, story_flags_, 1u << 2, Posts<UiNotif221>(), Hooked());
  QOR_FLAG(TarvoPalace, story_flags_, 1u << 5, Hooked());
  QOR_FLAG(DoskelCapturedAtPalace, story_flags_, 1u << 6, Hooked());
  QOR_FLAG(ImsaPalace, story_flags_, 1u << 7, Hooked());
  QOR_FLAG(GrummalPalace, story_flags_, 1u << 8, Hooked());
  QOR_FLAG(VantorPickup, story_flags_, 1u << 9, Hooked());
  QOR_FLAG(VantorToTarvoFinalBattle, story_flags_, 1u << 10, Hooked());
  QOR_FLAG(VantorToEmperorFinalBattle, story_flags_, 1u << 11, Hooked());
  QOR_FLAG(FinalBattleReady, story_flags_, 1u << 12);
  QOR_FLAG(FinalBattle, story_flags_, 1u << 13, Posts<UiNotif220>(), Hooked());
  QOR_FLAG(BountyHuntersActive, story_flags_, 1u << 14, Hooked());
  QOR_END_PROPERTIES();
  uint32_t GetStoryFlags() const { return story_flags_; }
  // The story's hooks (story_triggers.cpp): each acts on the rise of its flag only. The pulsed flags start
  // a story mission or a journey; the Zelvoth requirement stops its timer; Doskel held at the palace stops
  // the bounty hunts and shows him to side 1; FinalBattle fights the final battle.
  virtual int32_t OnTarvoZelvothRequiredChanged(int32_t flag, const NotifyContext& ctx);
  virtual int32_t OnTarvoZelvothChanged(int32_t flag, const NotifyContext& ctx);
  virtual int32_t OnTarvoPalaceChanged(int32_t flag, const NotifyContext& ctx);
  virtual int32_t OnDoskelCapturedAtPalaceChanged(int32_t flag, const NotifyContext& ctx);
  virtual int32_t OnImsaPalaceChanged(int32_t flag, const NotifyContext& ctx);
  virtual int32_t OnGrummalPalaceChanged(int32_t flag, const NotifyContext& ctx);
  virtual int32_t OnVantorPickupChanged(int32_t flag, const NotifyContext& ctx);
  virtual int32_t OnVantorToTarvoFinalBattleChanged(int32_t flag, const NotifyContext& ctx);
  virtual int32_t OnVantorToEmperorFinalBattleChanged(int32_t flag, const NotifyContext& ctx);
  virtual int32_t OnFinalBattleChanged(int32_t flag, const NotifyContext& ctx);
  // Switches the bounty timer with the flag.
  virtual int32_t OnBountyHuntersActiveChanged(int32_t flag, const NotifyContext& ctx);

  // ---- the two story timers (MissionMgrTimers) ----
  TimerSpec* GetZelvothTimer() override { return &zelvoth_timer_; }
  TimerSpec* GetBountyTimer() override { return &bounty_timer_; }
  // Timer 0x392: the Zelvoth mission becomes required.
  int32_t RequireZelvoth(const NotifyContext& ctx) override;
  // Timer 0x393: with the rules' chance, bounty hunters set out after Doskel.
  int32_t AttemptBountyHunt(const NotifyContext& ctx) override;
  // Tarvo takes the injury of a lost final battle.
  int32_t InjureTarvoAfterDefeat(const NotifyContext& ctx);

  // ---- mission creation (1 on success) ----
  // Checks first: a side of 1 or 2, a rules manager, a team, the side's view of the objective with a
  // location, and a system origin; nothing is made otherwise. A mission that was made but cannot be
  // started is destroyed again. Answers 0 for every refusal.
  int32_t CreateMission(int32_t user_id, int32_t user_id2, int32_t side, ObjectKey objective_key, TypeKey kind,
                        ObjectKey target_key, ObjectKey origin_key, const ObjectKeyValueSet& team,
                        const ObjectKeyValueSet& decoys, const MissionPhaseLevels* levels, int32_t implied_team,
                        int32_t mandatory, const NotifyContext& ctx);
  // The mission command's creation: from the team's common location, aimed at the order's target and
  // travelling to the carrier.
  virtual int32_t CreateMissionForTeam(const OrderOrigin& origin, int32_t param1, int32_t param2, int32_t side,
                                       TypeKey kind, ObjectKey carrier_key, const ObjectKeyValueSet& team,
                                       const ObjectKeyValueSet& decoys, const NotifyContext& ctx);
  int32_t StartStoryMission(ObjectKey target_key, TypeKey kind, ObjectKey member_key, const NotifyContext& ctx);
  int32_t SendTeamTo(int32_t side, ObjectKey destination, const ObjectKeyValueSet& team, const NotifyContext& ctx);
  // As SendTeamTo, with every encounter level 0.
  int32_t SendTeamHome(int32_t side, ObjectKey destination, const ObjectKeyValueSet& team,
                       const NotifyContext& ctx);
  // A newly completed role travels from its builder's place to where it was placed.
  int32_t SendNewRoleToPost(Role& role, const NotifyContext& ctx);
  int32_t CreateReturnMission(int32_t side, const MissionPhaseLevels& levels, ObjectKey destination,
                              const ObjectKeyValueSet& team, int32_t mandatory, const NotifyContext& ctx);
  int32_t CreateAutorouteMission(int32_t side, ObjectKey destination, const ObjectKeyValueSet& team,
                                 int32_t implied, const NotifyContext& ctx);
  int32_t CreateAdriftMission(int32_t side, ObjectKey destination, const ObjectKeyValueSet& team,
                              const NotifyContext& ctx);

  // ---- after a mission's phase change ----
  // The encounter, the departures, the hyperdrive modifiers (phase 2), the unrest, the Zelvoth story,
  // then Mission::ReadyUnlessWaiting, whose answer it gives; 0 for a key that names no mission.
  int32_t HandlePhaseChange(ObjectKey mission_key, int32_t old_phase, int32_t new_phase, const NotifyContext& ctx);
  // The encounter at the mission's place (encounter_runner.cpp).
  int32_t RunMissionEncounter(Mission& mission, const NotifyContext& ctx);
  // Members that leave without travelling are taken off; those that travel go home group by group, one
  // destination a pass, until a pass hands nobody over or changes nothing.
  int32_t ProcessDepartures(Mission& mission, const NotifyContext& ctx);
  // One pass: the members bound for the first member's destination leave together.
  int32_t ReturnLeavingMembers(Mission& mission, int32_t* handled, const NotifyContext& ctx);
  int32_t ReleaseCaptives(const ObjectKeyValueSet& roles, const NotifyContext& ctx);
  // Each role is left where it is and routed home on its own.
  int32_t StrandMembers(const ObjectKeyValueSet& roles, const NotifyContext& ctx);
  int32_t SetTeamHyperdriveModifiers(Mission& mission, const NotifyContext& ctx);
  // The incite and subdue totals of the mission's target system, when the mission enters or leaves the
  // phases 8 to 10.
  int32_t UpdateSystemUnrest(Mission& mission, int32_t old_phase, int32_t new_phase);
  int32_t OnZelvothMissionPhase(Mission& mission, int32_t old_phase, int32_t new_phase, const NotifyContext& ctx);

  // ---- evacuation ----
  int32_t EvacuateStrandedRoles(ObjectKey place_key, const NotifyContext& ctx);
  int32_t SendStrandedRolesHome(GameObj& place, int32_t* handled, const NotifyContext& ctx);
  // The Adrift roles aboard an object, added to the set.
  int32_t CollectAdriftRoles(GameObj& object, ObjectKeySet* roles);
  int32_t OnRoleStranded(ObjectKey role_key, const NotifyContext& ctx);

  // ---- reactions to object-change events ----
  // The master's entry for the change handlers: one reaction per MissionReaction.
  int32_t OnMissionChange(const MissionChange& change, const NotifyContext& ctx) override;
  int32_t OnObjectExistingChanged(ObjectKey key, int32_t flag, const NotifyContext& ctx);
  int32_t OnObjectUsableChanged(ObjectKey key, int32_t flag, const NotifyContext& ctx);
  int32_t OnObjectControlChanged(ObjectKey key, int32_t old_value, int32_t new_value, const NotifyContext& ctx);
  int32_t OnObjectParentChanged(ObjectKey key, ObjectKey old_parent, ObjectKey new_parent,
                                const NotifyContext& ctx);
  int32_t OnSystemUprisingChanged(ObjectKey key, int32_t flag, const NotifyContext& ctx);
  int32_t OnSystemBattlePendingChanged(ObjectKey key, int32_t flag, const NotifyContext& ctx);
  int32_t OnSystemBlockadeChanged(ObjectKey key, int32_t flag, const NotifyContext& ctx);
  int32_t OnSystemAssaultChanged(ObjectKey key, int32_t flag, const NotifyContext& ctx);
  int32_t OnSystemBombardChanged(ObjectKey key, int32_t flag, const NotifyContext& ctx);
  int32_t OnRoleTransitChanged(ObjectKey key, int32_t flag, const NotifyContext& ctx);
  int32_t OnRoleRoutingChanged(ObjectKey key, int32_t flag, const NotifyContext& ctx);
  int32_t OnRoleCompleted(ObjectKey key, int32_t flag, const NotifyContext& ctx);
  int32_t OnCharacterStateChanged(ObjectKey key, int32_t old_state, int32_t new_state, const NotifyContext& ctx);
  int32_t OnStoryFlagEvent(ObjectKey key, int32_t flag, const NotifyContext& ctx);
  int32_t OnRoleRemoveRequest(ObjectKey key, int32_t flag, const NotifyContext& ctx);
  int32_t OnRoleResignRequest(ObjectKey key, int32_t flag, const NotifyContext& ctx);
  int32_t OnRoleOnMissionChanged(ObjectKey key, int32_t flag, const NotifyContext& ctx);

  // ---- the story (story_triggers.cpp) ----
  // The story's ten checks in order, after a change that concerns one of its characters; 1 only when every
  // check answered 1. Each check recomputes or pulses its flag and answers 0 only when a lookup it needs
  // failed, leaving its flag as it was.
  int32_t RunStoryChecks(const NotifyContext& ctx);
  int32_t CheckDoskelCapturedAtPalace(const NotifyContext& ctx);
  // Cleared for good once the final battle was fought.
  int32_t CheckFinalBattleReady(const NotifyContext& ctx);
  int32_t CheckTarvoZelvoth(const NotifyContext& ctx);
  // With Doskel held at the palace, Tarvo is sent there; a Zelvoth training waiting at its place is broken
  // off first, so that a later check finds him free.
  int32_t CheckTarvoPalace(const NotifyContext& ctx);
  int32_t CheckImsaPalace(const NotifyContext& ctx);
  int32_t CheckGrummalPalace(const NotifyContext& ctx);
  // With the heroes all prisoners and a captive of side 2 at the palace, Vantor goes to collect them; busy
  // on another mission, he is asked to resign from it.
  int32_t CheckVantorPickup(const NotifyContext& ctx);
  int32_t CheckVantorToTarvoFinalBattle(const NotifyContext& ctx);
  int32_t CheckVantorToEmperorFinalBattle(const NotifyContext& ctx);
  int32_t CheckFinalBattle(const NotifyContext& ctx);
  // The six characters the story follows: Imsa, Tarvo, Doskel, the Emperor, Vantor and Grummal.
  static int32_t IsStoryCharacterKey(ObjectKey key);

  // ---- where members travel from and return to ----
  // The one place every member with a place stands at: (0x40, 3) for two places, (1, 0x16) for none; the
  // place found is given even with a refusal.
  int32_t FindTeamLocation(const ObjectKeyValueSet& members, ObjectKey* location, CheckResult* out) const;
  // The travel rating of a team: general parameter 1, or 3083 with Doskel free among the members and no
  // special forces; 0 when Doskel is counted but missing.
  int32_t TeamHyperdriveModifier(int32_t doskel_free_member, int32_t special_forces, int32_t* value) const;
  // Where a role goes when it leaves a mission or a place; the null key when nowhere will take it.
  int32_t FindReturnDestination(const Role& role, int32_t flag, ObjectKey* out) const;
  int32_t FindMemberReturnDestination(const Role& role, const Mission& mission, int32_t flag,
                                      ObjectKey* out) const;
  // One group of stranded roles directly under the place: the first fixes side, adrift state and
  // destination, the others that match join it. The outputs carry over from call to call (start with
  // `found` 0), so one group can be gathered over a place and the ships there.
  int32_t CollectStrandedRoles(GameObj& place, int32_t* found, int32_t* side, int32_t* adrift,
                               ObjectKey* destination, ObjectKeyValueSet* out_set, const NotifyContext& ctx);

  // ---- mission order validation (mission_order_validation.cpp) ----
  // Each presets its check to no objection; a refusal answers 1 with the reason in `out`, 0 means the
  // check could not be made.
  int32_t GatherTeam(const OrderOrigin& origin, const ObjectKeyValueSet& team, const ObjectKeyValueSet& decoys,
                     ObjectKeyValueSet* out_team, ObjectKeyValueSet* out_decoys, ObjectKeyValueSet* out_captives,
                     ObjectKeyValueSet* out_all, CheckResult* out) const;
  int32_t CheckTeamForCommand(const OrderOrigin& origin, const ObjectKeyValueSet& members, CheckResult* out) const;
  int32_t CheckTeamReady(const OrderOrigin& origin, const ObjectKeyValueSet& team, const ObjectKeyValueSet& decoys,
                         const ObjectKeyValueSet& captives, CheckResult* out) const;
  int32_t CheckKindForTeam(int32_t side, const ObjectKeyValueSet& team, const ObjectKeyValueSet& decoys,
                           const ObjectKeyValueSet& captives, const MissionTeamSummary& summary,
                           const DatRecord* kind_record, CheckResult* out) const;
  int32_t CheckKindAgainstTarget(int32_t side, const ObjectKeyValueSet& team, const ObjectKeyValueSet& decoys,
                                 const ObjectKeyValueSet& captives, const MissionTeamSummary& summary,
                                 const GameObj* target, const DatRecord* kind_record, CheckResult* out) const;
  int32_t CheckOrderTarget(int32_t side, TypeKey kind, const GameObj* candidate, GameObj** target,
                           CheckResult* out) const override;
  int32_t ListOrderMissionTypes(const OrderOrigin& origin, const ObjectKeyValueSet& team,
                                const ObjectKeyValueSet& decoys, StatusIdMap* out_list,
                                CheckResult* out) const override;
  int32_t ListOrderTargets(const OrderOrigin& origin, const ObjectKeyValueSet& team,
                           const ObjectKeyValueSet& decoys, StatusIdMap* out_list, CheckResult* out) const override;
  int32_t EstimateOrderArrivals(const OrderOrigin& origin, ObjectKey destination, const ObjectKeyValueSet& team,
                                const ObjectKeyValueSet& decoys, ObjectKeyValueSet* out_set,
                                CheckResult* out) const override;
  int32_t CheckMissionCommandTeam(const OrderOrigin& origin, int32_t param1, int32_t param2,
                                  const ObjectKeyValueSet& team, const ObjectKeyValueSet& decoys,
                                  CheckResult* out) const;
  int32_t ValidateMissionCommand(const OrderOrigin& origin, int32_t param1, int32_t param2, TypeKey kind,
                                 ObjectKey carrier_key, const ObjectKeyValueSet& team,
                                 const ObjectKeyValueSet& decoys, CheckResult* out) const;

 private:
  TimerSpec zelvoth_timer_;
  TimerSpec bounty_timer_;
  std::vector<MissionKindEntry> kind_table_;
};

// The running game's mission manager; null without one (or when the fixed object is no MissionMgr).
MissionMgr* FindMissionMgr();

}  // namespace qor
