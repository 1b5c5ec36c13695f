// Characters: the rated, injurable, capturable people of the game with the mystic power, and the concrete
// major and minor character classes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/objects/property.h"
#include "core/base/timer_spec.h"
#include "world/role.h"

namespace qor {

// What the property lines post, declared only (see ui_notif.h); the rows are in character_notifs.h.
class UiNotif1e0;
class UiNotif1e1;
class UiNotif1e2;
class UiNotif1e3;
class UiNotif1e4;
class UiNotif1e5;
class UiNotif360;
class UiNotif361;
class UiNotif362;

// Timer events of a character's three timers.

// The largest injury a character can carry.
inline constexpr int32_t kMaxInjury = 0x7FFF;

// Capture states (State).
inline constexpr int32_t kStateCaptured = 0;
inline constexpr int32_t kStateEscaped = 1;
inline constexpr int32_t kStateReleased = 2;
inline constexpr int32_t kStateFreed = 3;
inline constexpr int32_t kStateNeverCaptured = 4;

// Bits of the character flag word (bit 3 is not used).
struct CharacterFlags {
  static constexpr uint32_t Captured = 1u << 0;
  static constexpr uint32_t CanHeal = 1u << 1;
  static constexpr uint32_t FastHeal = 1u << 2;
  static constexpr uint32_t VyreAware = 1u << 4;
  static constexpr uint32_t VyrePotential = 1u << 5;
  static constexpr uint32_t Healing = 1u << 6;
  static constexpr uint32_t DiscoveringVyreUser = 1u << 7;
  static constexpr uint32_t CanEscape = 1u << 8;
  static constexpr uint32_t EscapeRequest = 1u << 9;
  static constexpr uint32_t EscapeAttempt = 1u << 10;
};

// The record of a character master: the role record, then the three timer settings, the key of the
// captor (or of whoever freed the character) and the cause serial of a pending encounter.
class CharacterData : public RoleData {
 public:
  CharacterData() = default;
  ~CharacterData() override = default;

  int32_t Read(io::istream& in) override;
  int32_t Write(io::ostream& out) const override;
  int32_t AddToCrc(Crc32& crc) const override;

  TimerSpec* GetHealTimer() { return &heal_timer_; }
  TimerSpec* GetDiscoveryTimer() { return &discovery_timer_; }
  TimerSpec* GetEscapeTimer() { return &escape_timer_; }
  const TimerSpec* GetHealTimer() const { return &heal_timer_; }
  const TimerSpec* GetDiscoveryTimer() const { return &discovery_timer_; }
  const TimerSpec* GetEscapeTimer() const { return &escape_timer_; }
  ObjectKey GetStateSourceKey() const { return state_source_key_; }
  void SetStateSourceKey(ObjectKey key) { state_source_key_ = key; }
  int32_t GetEncounterSerial() const { return encounter_serial_; }
  void SetEncounterSerial(int32_t serial) { encounter_serial_ = serial; }

 private:
  TimerSpec heal_timer_;
  TimerSpec discovery_timer_;
  TimerSpec escape_timer_;
  ObjectKey state_source_key_;
  int32_t encounter_serial_ = 0;
};

// Characters keep Enhanced ratings derived from their Base ratings and the mystic rating Vyre
// (VyreExperience + VyreTraining); every derived value is stored through its own setter, so hooks and
// notifications follow each step. Injury is kept within 0..kMaxInjury. A destroyed character stays
// registered. The rules that involve several characters are the character manager's; it calls these.
class Character : public Role {
 public:
  ~Character() override = default;

  // ---- saved form: the role part, then sixteen 16-bit values, four keys and the flag word ----
  int32_t Read(io::istream& in) override;
  int32_t Write(io::ostream& out) const override;
  int32_t AddToCrc(Crc32& crc) const override;
  // The role part, then (sync mode 1) the thirty character properties in table order.
  int32_t SyncView(const NotifyContext& ctx) override;
  // ValidateRole, with no pending encounter, and a state source only while captured or freed.
  int32_t ValidateCharacter() const;
  int32_t Initialize(int32_t side, const NotifyContext& ctx) override { return InitializeTimers(side, ctx); }
  // The GameObj initialisation, then the base delays and spreads of the three timers and
  // DiscoveringVyreUser.
  int32_t InitializeTimers(int32_t side, const NotifyContext& ctx);

  // ---- operations of GameObj and the role with the character behaviour ----
  // Stores the record, then takes its id as instance number.
  int32_t SetTypeRecord(const DatRecord* record) override;
  int32_t TakesRecordId() const override { return 1; }
  // MissionHyperdriveModifier while Existing, else 0.
  int32_t GetTravelTimeFactor(int32_t flag) const override;
  int32_t GetAllowedCommands(int32_t selection, CommandCodeMap* out) const override;
  int32_t CheckCommandAllowed(int32_t selection, int32_t command_code, CheckResult* out) const override;
  int32_t IsDeletedWhenDestroyed() const override { return 0; }
  // Sides 1 and 2, whatever the record says.
  int32_t CanBeControlledBy(int32_t side) const override;
  int32_t OnParentControlChanged(const NotifyContext& ctx) override;
  int32_t OnParentDestroyed(const NotifyContext& ctx) override;
  int32_t DestroyAsExcess(const NotifyContext&) override { return 1; }
  std::unique_ptr<GameObjData> NewData() const override;
  int32_t OnParentChanged(GameObj* old_parent, GameObj* new_parent, const NotifyContext& ctx) override;
  int32_t OnUsableChanged(int32_t flag, const NotifyContext& ctx) override;
  int32_t OnCreatedChanged(int32_t flag, const NotifyContext& ctx) override;
  int32_t OnDestroyedChanged(int32_t flag, const NotifyContext& ctx) override;
  int32_t OnEnrouteChanged(int32_t flag, const NotifyContext& ctx) override;
  // Code 7 appends the text of the mystic rank; other codes as GameObj.
  void FormatName(std::string& out, int32_t code, uint8_t escape) const override;

  int32_t CheckActivityRule(const OrderOrigin& command, CheckResult* out) const override;
  int32_t CheckMissionRule(const OrderOrigin& order, CheckResult* out) const override;
  int32_t IsCaptured() const override { return GetCaptured(); }
  int32_t IsCharacter() const override { return 1; }
  int32_t GetDiplomacy() const override { return GetEnhancedDiplomacy(); }
  int32_t GetEspionage() const override { return GetEnhancedEspionage(); }
  int32_t GetShipyardRD() const override { return GetEnhancedShipyardRD(); }
  int32_t GetTrainingFacilRD() const override { return GetEnhancedTrainingFacilRD(); }
  int32_t GetConstructionYardRD() const override { return GetEnhancedConstructionYardRD(); }
  int32_t GetCombat() const override { return GetEnhancedCombat(); }
  int32_t GetLeadership() const override { return GetEnhancedLeadership(); }
  int32_t GetLoyalty() const override { return GetEnhancedLoyalty(); }
  int32_t OnDefeated(const NotifyContext& ctx) override;
  int32_t Capture(ObjectKey captor_key, const NotifyContext& ctx) override;
  int32_t Free(ObjectKey key, const NotifyContext& ctx) override;
  int32_t Escape(const NotifyContext& ctx) override;
  int32_t Release(const NotifyContext& ctx) override;
  // A base rating change recomputes the Enhanced rating.
  int32_t OnBaseDiplomacyChanged(int32_t old_value, int32_t new_value, const NotifyContext& ctx) override;
  int32_t OnBaseEspionageChanged(int32_t old_value, int32_t new_value, const NotifyContext& ctx) override;
  int32_t OnBaseShipyardRDChanged(int32_t old_value, int32_t new_value, const NotifyContext& ctx) override;
  int32_t OnBaseTrainingFacilRDChanged(int32_t old_value, int32_t new_value, const NotifyContext& ctx) override;
  int32_t OnBaseConstructionYardRDChanged(int32_t old_value, int32_t new_value, const NotifyContext& ctx) override;
  int32_t OnBaseCombatChanged(int32_t old_value, int32_t new_value, const NotifyContext& ctx) override;
  int32_t OnBaseLeadershipChanged(int32_t old_value, int32_t new_value, const NotifyContext& ctx) override;
  int32_t OnBaseLoyaltyChanged(int32_t old_value, int32_t new_value, const NotifyContext& ctx) override;
  int32_t OnMissionKeyChanged(ObjectKey old_key, ObjectKey new_key, const NotifyContext& ctx) override;
  int32_t OnMovingBetweenMissionsChanged(int32_t flag, const NotifyContext& ctx) override;
  int32_t OnAdriftChanged(int32_t flag, const NotifyContext& ctx) override;
  int32_t OnOnMissionChanged(int32_t flag, const NotifyContext& ctx) override;

  // ---- operations the character adds ----
  // Flag := the order's command kind is the one held, and nonzero; 0 when CheckCommand objects.
  virtual int32_t IsCommandSatisfied(const OrderOrigin& order, int32_t* flag) const;
  // The common order check; then (0x30, 1) on a mission, (0x30, 3) injured, (0x30, 2) captured; the
  // order must be 608..611 (else 0); relieving needs a command held, the others the record's trait for it,
  // else (0x30, 4).
  virtual int32_t CheckCommandRule(const OrderOrigin& order, CheckResult* out) const;
  virtual int32_t CheckCommand(const OrderOrigin& order, CheckResult* out) const;
  // As the command rule's first part, then (0x30, 6) below the mystic rating the reveal order needs.
  virtual int32_t CheckRevealRule(const OrderOrigin& order, CheckResult* out) const;
  virtual int32_t CheckReveal(const OrderOrigin& order, CheckResult* out) const;
  // Whether an injury kills the character; 0 here.
  virtual int32_t DiesOfInjury() const { return 0; }
  // Injury rolls; a nonzero amount goes to AddInjury.
  virtual int32_t RollDefeatInjury(const NotifyContext& ctx);
  virtual int32_t RollShipLossInjury(const NotifyContext& ctx);
  virtual int32_t RollAssassinationInjury(const NotifyContext& ctx);
  // 0 does nothing (1), a negative amount fails; otherwise Injury grows (up to kMaxInjury) and, when
  // DiesOfInjury answers 1, the character is destroyed with the reason.
  virtual int32_t AddInjury(int32_t amount, int32_t destroyed_reason, const NotifyContext& ctx);
  // CheckCommand; with no objection and an order of 608..611, ApplyCommandKind.
  virtual int32_t ExecuteCommandOrder(const OrderOrigin& order, ObjectKey commanding_key, const NotifyContext& ctx);
  // The kind already held is relieved (CommandKind := 0); another kind is taken with its commanding key.
  virtual int32_t ApplyCommandKind(int32_t kind, ObjectKey commanding_key, const NotifyContext& ctx);

  // The action of the heal timer: Injury falls by the fast or slow amount, never below 0.
  int32_t HealStep(const NotifyContext& ctx);
  // The action of the escape timer: pulses EscapeAttempt while CanEscape.
  int32_t EscapeStep(const NotifyContext& ctx);
  // Side 1 or 2 (else 0): BaseLoyalty moves by the amount toward the side (0..100); characters whose
  // record exempts them keep their loyalty.
  int32_t ShiftLoyalty(int32_t amount, int32_t side, const NotifyContext& ctx);
  // Flag := the record's discovery trait and Vyre at the mystic-user threshold; answers 1.
  int32_t MeetsVyreThreshold(int32_t* flag) const;
  // 1 when only the side-1 word of the record is set, 2 when only the side-2 word is, else 0.
  int32_t GetTypeSide() const;
  // Record words 46, 47, 48 (the three command traits), 49 (loyalty-shift exemption), 50 (discovery).
  int32_t GetTypeExt25Word4() const { return TypeWord(46); }
  int32_t GetTypeExt25Word5() const { return TypeWord(47); }
  int32_t GetTypeExt25Word6() const { return TypeWord(48); }
  int32_t GetTypeExt25Word7() const { return TypeWord(49); }
  int32_t GetTypeExt25Word8() const { return TypeWord(50); }
  // Characters may go on every mission kind the mission code knows by this mask.
  static constexpr int32_t kMissionCapabilityMask = 0x10000;
  int32_t GetMissionCapabilityMask() const { return kMissionCapabilityMask; }

  // The master's data record; null on a view.
  const CharacterData* GetCharacterData() const;
  // For a write into the record: the copy is marked changed.
  CharacterData* MutableCharacterData();
  // The record's three timer settings; null on a view. The mutable ones mark the copy changed.
  const TimerSpec* GetHealTimer() const {
    const CharacterData* data = GetCharacterData();
    return data != nullptr ? data->GetHealTimer() : nullptr;
  }
  TimerSpec* MutableHealTimer() {
    CharacterData* data = MutableCharacterData();
    return data != nullptr ? data->GetHealTimer() : nullptr;
  }
  const TimerSpec* GetDiscoveryTimer() const {
    const CharacterData* data = GetCharacterData();
    return data != nullptr ? data->GetDiscoveryTimer() : nullptr;
  }
  TimerSpec* MutableDiscoveryTimer() {
    CharacterData* data = MutableCharacterData();
    return data != nullptr ? data->GetDiscoveryTimer() : nullptr;
  }
  const TimerSpec* GetEscapeTimer() const {
    const CharacterData* data = GetCharacterData();
    return data != nullptr ? data->GetEscapeTimer() : nullptr;
  }
  TimerSpec* MutableEscapeTimer() {
    CharacterData* data = MutableCharacterData();
    return data != nullptr ? data->GetEscapeTimer() : nullptr;
  }
  // Null key / 0 without a record; the setters answer 0 without one.
  ObjectKey GetStateSourceKey() const;
  int32_t SetStateSourceKey(ObjectKey key);
  int32_t GetEncounterSerial() const;
  int32_t SetEncounterSerial(int32_t serial);

  // ---- derived state: each stores through the property's setter ----
  int32_t RecomputeEnhancedDiplomacy(const NotifyContext& ctx);
  int32_t RecomputeEnhancedEspionage(const NotifyContext& ctx);
  int32_t RecomputeEnhancedShipyardRD(const NotifyContext& ctx);
  int32_t RecomputeEnhancedTrainingFacilRD(const NotifyContext& ctx);
  int32_t RecomputeEnhancedConstructionYardRD(const NotifyContext& ctx);
  int32_t RecomputeEnhancedCombat(const NotifyContext& ctx);
  int32_t RecomputeEnhancedLeadership(const NotifyContext& ctx);
  int32_t RecomputeEnhancedLoyalty(const NotifyContext& ctx);
  int32_t RecomputeVyre(const NotifyContext& ctx);
  // Needs a parent (else 0, nothing stored): a parent of the same allegiance, not captured, not Destroyed.
  int32_t RecomputeCanHeal(const NotifyContext& ctx);
  int32_t RecomputeFastHeal(const NotifyContext& ctx);
  int32_t RecomputeHealing(const NotifyContext& ctx);
  int32_t RecomputeDiscoveringVyreUser(const NotifyContext& ctx);
  // A captive serves the side its record does not; otherwise its record's side.
  int32_t RecomputeControlKind(const NotifyContext& ctx);
  // A command lapses when its holder is injured, captured, not Existing or on a mission of kind 0x50 up.
  int32_t CheckCommandEligibility(const NotifyContext& ctx);
  // A captive that is Usable, asked to escape and not on a mission escapes.
  int32_t CheckEscape(const NotifyContext& ctx);
  // The first VyreExperience of an aware character with the potential; otherwise the value is kept.
  int32_t InitVyreExperience(const NotifyContext& ctx);

  // ---- properties, in table order ----
  QOR_PROPERTIES(Character);
  QOR_INT(EnhancedDiplomacy, int16_t, enhanced_diplomacy_);
  QOR_INT(EnhancedEspionage, int16_t, enhanced_espionage_);
  QOR_INT(EnhancedShipyardRD, int16_t, enhanced_shipyard_rd_);
  QOR_INT(EnhancedTrainingFacilRD, int16_t, enhanced_training_facil_rd_);
  QOR_INT(EnhancedConstructionYardRD, int16_t, enhanced_construction_yard_rd_);
  QOR_INT(EnhancedCombat, int16_t, enhanced_combat_);
  QOR_INT(EnhancedLeadership, int16_t, enhanced_leadership_);
  QOR_INT(EnhancedLoyalty, int16_t, enhanced_loyalty_, Between(0, 100),
          Message("charac: Invalid EnhancedLoyalty value!"));
  QOR_INT(Vyre, int16_t, vyre_, Posts<UiNotif1e1>(), Hooked());
  QOR_INT(VyreExperience, int16_t, vyre_experience_, Posts<UiNotif1e4>(), Hooked());
  QOR_INT(VyreTraining, int16_t, vyre_training_, Posts<UiNotif1e5>(), Hooked());
  QOR_INT(LeadershipAdjustment, int16_t, leadership_adjustment_, Hooked());
  // Injury never goes negative and never past kMaxInjury.
  QOR_INT(Injury, int16_t, injury_, Between(0, kMaxInjury), Posts<UiNotif1e3>(), Hooked());
  QOR_INT(CommandKind, int16_t, command_kind_, AtLeastZero(), Posts<UiNotif1e2>(), Hooked());
  // Its handler posts without tracing.
  QOR_INT(State, int16_t, state_, Between(0, 4), Posts<UiNotif1e0>(), Initially(kStateNeverCaptured), Hooked(),
          OwnNotif());
  QOR_INT(MissionHyperdriveModifier, int16_t, mission_hyperdrive_modifier_, AtLeastZero(),
          NotifName("MissionHyperdriveModifierNotif"));
  QOR_KEY(EncounterKey, encounter_key_, PropertyName("Encounter"), Posts<UiNotif360>(), Hooked());
  QOR_KEY(TraitorDiscoveredKey, traitor_discovered_key_, PropertyName("TraitorDiscovered"), Posts<UiNotif361>());
  QOR_KEY(VyreUserDiscoveredKey, vyre_user_discovered_key_, PropertyName("VyreUserDiscovered"), Posts<UiNotif362>());
  QOR_KEY(CommandingKey, commanding_key_, PropertyName("Commanding"), Posts<UiNotif362>());
  QOR_FIELD(uint32_t, character_flags_);
  QOR_FLAG(Captured, character_flags_, CharacterFlags::Captured, Hooked());
  QOR_FLAG(CanHeal, character_flags_, CharacterFlags::CanHeal, Hooked());
  QOR_FLAG(FastHeal, character_flags_, CharacterFlags::FastHeal, Hooked());
  QOR_FLAG(VyreAware, character_flags_, CharacterFlags::VyreAware, Hooked());
  QOR_FLAG(VyrePotential, character_flags_, CharacterFlags::VyrePotential, Hooked());
  QOR_FLAG(Healing, character_flags_, CharacterFlags::Healing, Hooked());
  QOR_FLAG(DiscoveringVyreUser, character_flags_, CharacterFlags::DiscoveringVyreUser, Hooked());
  QOR_FLAG(CanEscape, character_flags_, CharacterFlags::CanEscape, Hooked());
  QOR_FLAG(EscapeRequest, character_flags_, CharacterFlags::EscapeRequest, Hooked());
  QOR_FLAG(EscapeAttempt, character_flags_, CharacterFlags::EscapeAttempt, Hooked());
  QOR_END_PROPERTIES();
  uint32_t GetCharacterFlags() const { return character_flags_; }

  // Master hooks.
  virtual int32_t OnVyreChanged(int32_t old_value, int32_t new_value, const NotifyContext& ctx);
  virtual int32_t OnVyreExperienceChanged(int32_t old_value, int32_t new_value, const NotifyContext& ctx);
  virtual int32_t OnVyreTrainingChanged(int32_t old_value, int32_t new_value, const NotifyContext& ctx);
  virtual int32_t OnLeadershipAdjustmentChanged(int32_t old_value, int32_t new_value, const NotifyContext& ctx);
  virtual int32_t OnInjuryChanged(int32_t old_value, int32_t new_value, const NotifyContext& ctx);
  virtual int32_t OnCommandKindChanged(int32_t old_value, int32_t new_value, const NotifyContext& ctx);
  virtual int32_t OnStateChanged(int32_t old_value, int32_t new_value, const NotifyContext& ctx);
  virtual int32_t OnEncounterKeyChanged(ObjectKey old_key, ObjectKey new_key, const NotifyContext& ctx);
  virtual int32_t OnCapturedChanged(int32_t flag, const NotifyContext& ctx);
  virtual int32_t OnCanHealChanged(int32_t flag, const NotifyContext& ctx);
  virtual int32_t OnFastHealChanged(int32_t flag, const NotifyContext& ctx);
  virtual int32_t OnVyreAwareChanged(int32_t flag, const NotifyContext& ctx);
  virtual int32_t OnVyrePotentialChanged(int32_t flag, const NotifyContext& ctx);
  virtual int32_t OnHealingChanged(int32_t flag, const NotifyContext& ctx);
  virtual int32_t OnDiscoveringVyreUserChanged(int32_t flag, const NotifyContext& ctx);
  virtual int32_t OnCanEscapeChanged(int32_t flag, const NotifyContext& ctx);
  virtual int32_t OnEscapeRequestChanged(int32_t flag, const NotifyContext& ctx);
  virtual int32_t OnEscapeAttemptChanged(int32_t flag, const NotifyContext& ctx);
  virtual int32_t StateNotif(int32_t old_value, int32_t new_value, const NotifyContext& ctx);

 protected:
  Character();

  // The first check of the command and reveal rules; answers the common order check's result.
  int32_t CheckAvailability(const OrderOrigin& order, CheckResult* out) const;

 private:
  // Index 0..7 of the Enhanced rating in field order.
  int32_t RecomputeEnhanced(int index, const NotifyContext& ctx);
  int32_t IsInjured() const { return GetInjury() != 0 ? 1 : 0; }
};

// The accepted orders of every character: those of a role and 608, 609, 610, 611, 616.
const CommandCodeTable& CharacterCommands();

// The named, unique or important characters (types 0x30-0x35): never scrapped by the role activity
// command, never killed by their wounds, and leading missions before anyone else.
class MajorCharacter : public Character {
 public:
  ~MajorCharacter() override = default;

  // Always (0x30, 1).
  int32_t CheckActivityRule(const OrderOrigin& command, CheckResult* out) const override;
  int32_t IsMinorRole() const override { return 0; }
  int32_t GetRoleRank() const override { return 3; }
  int32_t DiesOfInjury() const override { return 0; }

 protected:
  MajorCharacter() = default;
};

// Every major character record of type 0x30.
class MajorChar30 : public MajorCharacter {
 public:
  static constexpr uint32_t kTypeCode = type_code::kMajorChar30;
  uint32_t GetTypeCode() const override { return kTypeCode; }
  // The character part and not Destroyed.
  int32_t Validate() const override;
  std::unique_ptr<GameObj> New() const override { return std::make_unique<MajorChar30>(); }
};

// The unique major characters 0x34/640 and 0x35/641; they must carry the mystic power.
class MajorChar34 : public MajorCharacter {
 public:
  static constexpr uint32_t kTypeCode = type_code::kMajorChar34;
  uint32_t GetTypeCode() const override { return kTypeCode; }
  // The character part, not Destroyed and Vyre nonzero.
  int32_t Validate() const override;
  std::unique_ptr<GameObj> New() const override { return std::make_unique<MajorChar34>(); }
};

class MajorChar35 : public MajorCharacter {
 public:
  static constexpr uint32_t kTypeCode = type_code::kMajorChar35;
  uint32_t GetTypeCode() const override { return kTypeCode; }
  int32_t Validate() const override;
  std::unique_ptr<GameObj> New() const override { return std::make_unique<MajorChar35>(); }
};

// The minor characters: recruited, and killed by a wound with the chance of general parameter 2577.
class Character38 : public Character {
 public:
  static constexpr uint32_t kTypeCode = type_code::kCharacter38;
  uint32_t GetTypeCode() const override { return kTypeCode; }
  // The character part; a destroyed minor character stays valid.
  int32_t Validate() const override { return ValidateCharacter(); }
  std::unique_ptr<GameObj> New() const override { return std::make_unique<Character38>(); }
  int32_t IsMinorRole() const override { return 1; }
  int32_t GetRoleRank() const override { return 2; }
  int32_t DiesOfInjury() const override;
};

}  // namespace qor
