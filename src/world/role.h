// The common base of everything that goes on missions (characters and special forces): Base ratings,
// the mission links and the mission-membership flags.
#pragma once

#include <cstdint>
#include <memory>

#include "core/base/check_result.h"
#include "core/objects/property.h"
#include "core/objects/unit_obj_base.h"
#include "core/objects/unit_obj_data.h"
#include "core/base/order_origin.h"

namespace qor {

// What the property lines post, declared only (see ui_notif.h); the rows are in character_notifs.h.
class UiNotif380;

// Bits of the role flag word.
struct RoleFlags {
  static constexpr uint32_t Decoy = 1u << 0;
  static constexpr uint32_t MovingBetweenMissions = 1u << 1;
  static constexpr uint32_t MissionRemoveRequest = 1u << 2;
  static constexpr uint32_t MissionResignRequest = 1u << 3;
  static constexpr uint32_t CanResignFromMission = 1u << 4;
  static constexpr uint32_t IsDecoying = 1u << 5;
  static constexpr uint32_t Adrift = 1u << 6;
  static constexpr uint32_t OnMission = 1u << 7;
  static constexpr uint32_t OnHiddenMission = 1u << 8;
  static constexpr uint32_t OnMandatoryMission = 1u << 9;
};

// The data record of a role master: the unit record with nothing added.
class RoleData : public UnitObjData {
 public:
  RoleData() = default;
  ~RoleData() override = default;
};

// Research lines of the research mission: 0 shipyard, 1 construction yard, 2 training facility.
inline constexpr int32_t kResearchShipyard = 0;
inline constexpr int32_t kResearchConstructionYard = 1;
inline constexpr int32_t kResearchTrainingFacil = 2;

// A role joins a mission when the mission code sets MissionKey; OnMission follows it (or
// MovingBetweenMissions, which keeps a role on its way between two missions counted as away) and
// records the parent it left from. Leaving clears the per-mission flags. A role is scrapped only
// through the role activity command (ScrapOnCommand), never by a scrap order.
class Role : public UnitObjBase {
 public:
  ~Role() override = default;

  // ---- saved form: the GameObj part, then the eight ratings, the four mission links and the flag word ----
  int32_t Read(io::istream& in) override;
  int32_t Write(io::ostream& out) const override;
  int32_t AddToCrc(Crc32& crc) const override;
  // The unit part, then (sync mode 1) the 22 role properties in table order.
  int32_t SyncView(const NotifyContext& ctx) override;
  // The common part of the concrete classes' Validate: a role adrift is invalid; one on a mission needs
  // a parent; any other needs a live parent, unless it is itself Destroyed and Locked.
  int32_t ValidateRole() const;

  // ---- operations of GameObj with the role behaviour ----
  // The general default factor while Existing, whatever the flag.
  int32_t GetTravelTimeFactor(int32_t flag) const override;
  int32_t GetAllowedCommands(int32_t selection, CommandCodeMap* out) const override;
  int32_t CheckCommandAllowed(int32_t selection, int32_t command_code, CheckResult* out) const override;
  int32_t InheritsObservation() const override { return 0; }
  // A role's mission holds a lock on it, counted on its views by the campaign check.
  ObjectKey GetHeldLockKey() const override { return GetMissionKey(); }
  int32_t CheckMoveRule(const OrderOrigin& request, CheckResult* out) const override;
  // The move rule, then the common order check; (1, 1) and 0 when either cannot be carried out.
  int32_t CheckMove(const OrderOrigin& request, CheckResult* out) const override;
  // On a view: clears the master's MissionKey, then syncs this view's MissionKey notifying both sides.
  int32_t OnDestroyedInView(const NotifyContext& ctx) override;
  std::unique_ptr<GameObjData> NewData() const override;
  // A settled role that is not adrift reports failure when it moves while not on a mission.
  int32_t OnParentChanged(GameObj* old_parent, GameObj* new_parent, const NotifyContext& ctx) override;
  // The unit step, then the Base ratings rolled from the type record; 0 without a record.
  int32_t OnCreatedChanged(int32_t flag, const NotifyContext& ctx) override;
  // A destroyed role on a mission asks to be removed from it, and is no longer adrift.
  int32_t OnDestroyedChanged(int32_t flag, const NotifyContext& ctx) override;
  int32_t EnrouteActiveNotif(int32_t flag, const NotifyContext& ctx) override;

  // ---- operations the role adds ----
  // The common order check; with no objection, (0x30, 1) while on a mission.
  virtual int32_t CheckActivityRule(const OrderOrigin& command, CheckResult* out) const;
  // Presets no objection and runs CheckActivityRule.
  virtual int32_t CheckActivity(const OrderOrigin& command, CheckResult* out) const;
  virtual int32_t CheckMissionRule(const OrderOrigin& order, CheckResult* out) const;
  virtual int32_t CheckMission(const OrderOrigin& order, int32_t decoy, CheckResult* out) const;
  virtual int32_t IsMinorRole() const { return 1; }
  virtual int32_t IsCaptured() const { return 0; }
  virtual int32_t IsCharacter() const { return 0; }
  // The ratings rules and missions use.
  virtual int32_t GetDiplomacy() const = 0;
  virtual int32_t GetEspionage() const = 0;
  virtual int32_t GetShipyardRD() const = 0;
  virtual int32_t GetTrainingFacilRD() const = 0;
  virtual int32_t GetConstructionYardRD() const = 0;
  virtual int32_t GetCombat() const = 0;
  virtual int32_t GetLeadership() const = 0;
  virtual int32_t GetLoyalty() const = 0;
  // The mission leader is the candidate of highest rank (ties: higher leadership).
  virtual int32_t GetRoleRank() const = 0;
  // The execution of the role activity command: CheckActivity, then ScrapRole when nothing objects;
  // otherwise the check's own answer.
  virtual int32_t ScrapOnCommand(const OrderOrigin& command, const NotifyContext& ctx);
  // Scrap (destroyed reason 20).
  virtual int32_t ScrapRole(const NotifyContext& ctx);
  // A role that may resign from its mission asks to.
  virtual int32_t OnDefeated(const NotifyContext& ctx);
  virtual int32_t Capture(ObjectKey captor_key, const NotifyContext& ctx);
  virtual int32_t Free(ObjectKey key, const NotifyContext& ctx);
  virtual int32_t Escape(const NotifyContext& ctx);
  virtual int32_t Release(const NotifyContext& ctx);
  // One duel of an encounter, rolled on data table 13 against the opponent's combat rating: a duel held
  // runs OnDefeated (the wound of a fight), a duel lost Capture by the opponent. 0 without a table entry.
  // Special forces fight the same duel as characters.
  int32_t ResolveDuel(ObjectKey opponent_key, int32_t opponent_combat, const NotifyContext& ctx);

  // Research ratings by line (kResearch...): 0 with output 0 for another line.
  int32_t GetResearchRating(int32_t line, int32_t* out) const;
  int32_t GetBaseResearchRating(int32_t line, int32_t* out) const;
  int32_t SetBaseResearchRating(int32_t line, int32_t value, const NotifyContext& ctx);
  // OnMission := MissionKey not null, or MovingBetweenMissions.
  int32_t RecomputeOnMission(const NotifyContext& ctx);

  // ---- properties, in table order ----
  QOR_PROPERTIES(Role);
  QOR_INT(BaseDiplomacy, int16_t, base_diplomacy_, Hooked());
  QOR_INT(BaseEspionage, int16_t, base_espionage_, Hooked());
  QOR_INT(BaseShipyardRD, int16_t, base_shipyard_rd_, Hooked());
  QOR_INT(BaseTrainingFacilRD, int16_t, base_training_facil_rd_, Hooked());
  QOR_INT(BaseConstructionYardRD, int16_t, base_construction_yard_rd_, Hooked());
  QOR_INT(BaseCombat, int16_t, base_combat_, Hooked());
  QOR_INT(BaseLeadership, int16_t, base_leadership_, Hooked());
  QOR_INT(BaseLoyalty, int16_t, base_loyalty_, Between(0, 100), Hooked());
  // Posts the key pair 0x380 and the event 0x321.
  QOR_KEY(MissionKey, mission_key_, PropertyName("Mission"), Posts<UiNotif380>(), Hooked(), OwnNotif());
  QOR_VALUE(MissionSeedKey, TypeKey, mission_seed_key_, PropertyName("MissionSeed"));
  QOR_KEY(ParentAtMissionCompletionKey, parent_at_mission_completion_key_,
          PropertyName("ParentAtMissionCompletion"), Hooked());
  QOR_KEY(LocationAtMissionCompletionKey, location_at_mission_completion_key_,
          PropertyName("LocationAtMissionCompletion"));
  QOR_FIELD(uint32_t, role_flags_);
  QOR_FLAG(Decoy, role_flags_, RoleFlags::Decoy);
  QOR_FLAG(MovingBetweenMissions, role_flags_, RoleFlags::MovingBetweenMissions, Hooked());
  QOR_FLAG(MissionRemoveRequest, role_flags_, RoleFlags::MissionRemoveRequest, Hooked());
  QOR_FLAG(MissionResignRequest, role_flags_, RoleFlags::MissionResignRequest, Hooked());
  QOR_FLAG(CanResignFromMission, role_flags_, RoleFlags::CanResignFromMission);
  QOR_FLAG(IsDecoying, role_flags_, RoleFlags::IsDecoying);
  QOR_FLAG(Adrift, role_flags_, RoleFlags::Adrift, Hooked());
  QOR_FLAG(OnMission, role_flags_, RoleFlags::OnMission, Hooked());
  QOR_FLAG(OnHiddenMission, role_flags_, RoleFlags::OnHiddenMission);
  QOR_FLAG(OnMandatoryMission, role_flags_, RoleFlags::OnMandatoryMission);
  QOR_END_PROPERTIES();
  uint32_t GetRoleFlags() const { return role_flags_; }

  // Master hooks; their results do not count for the setters. A role itself does nothing when a base
  // rating changes: a character recomputes its Enhanced rating.
  virtual int32_t OnBaseDiplomacyChanged(int32_t, int32_t, const NotifyContext&) { return 1; }
  virtual int32_t OnBaseEspionageChanged(int32_t, int32_t, const NotifyContext&) { return 1; }
  virtual int32_t OnBaseShipyardRDChanged(int32_t, int32_t, const NotifyContext&) { return 1; }
  virtual int32_t OnBaseTrainingFacilRDChanged(int32_t, int32_t, const NotifyContext&) { return 1; }
  virtual int32_t OnBaseConstructionYardRDChanged(int32_t, int32_t, const NotifyContext&) { return 1; }
  virtual int32_t OnBaseCombatChanged(int32_t, int32_t, const NotifyContext&) { return 1; }
  virtual int32_t OnBaseLeadershipChanged(int32_t, int32_t, const NotifyContext&) { return 1; }
  virtual int32_t OnBaseLoyaltyChanged(int32_t, int32_t, const NotifyContext&) { return 1; }
  virtual int32_t OnMissionKeyChanged(ObjectKey old_key, ObjectKey new_key, const NotifyContext& ctx);
  virtual int32_t OnParentAtMissionCompletionKeyChanged(ObjectKey old_key, ObjectKey new_key, const NotifyContext& ctx);
  virtual int32_t OnMovingBetweenMissionsChanged(int32_t flag, const NotifyContext& ctx);
  virtual int32_t OnMissionRemoveRequestChanged(int32_t flag, const NotifyContext& ctx);
  virtual int32_t OnMissionResignRequestChanged(int32_t flag, const NotifyContext& ctx);
  virtual int32_t OnAdriftChanged(int32_t flag, const NotifyContext& ctx);
  virtual int32_t OnOnMissionChanged(int32_t flag, const NotifyContext& ctx);
  virtual int32_t MissionKeyNotif(ObjectKey old_key, ObjectKey new_key, const NotifyContext& ctx);

 protected:
  Role() = default;

  // A word of the type record; 0 without a record.
  int32_t TypeWord(int label) const;

};

// The accepted orders of every role: 513, 514, 516, 576, 577, 578.
const CommandCodeTable& RoleCommands();

}  // namespace qor
