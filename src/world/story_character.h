// The story characters: the unique major characters that carry story flags of their own.
#pragma once

#include <cstdint>
#include <memory>

#include "core/objects/property.h"
#include "world/character.h"

namespace qor {

// What the property lines post, declared only (see ui_notif.h); the rows are in character_notifs.h.
class UiNotif210;
class UiNotif211;
class UiNotif212;

// Bits of a story character's own flag word (the mission manager keeps the campaign's story flags).
struct HeroFlags {
  static constexpr uint32_t KnowsHeritage = 1u << 0;
  // Tarvo's bits 1 and 3 (bit 2 carries nothing).
  static constexpr uint32_t FinalBattleReady = 1u << 1;
  static constexpr uint32_t ZelvothCompleted = 1u << 3;
  // Doskel's.
  static constexpr uint32_t BountyAttack = 1u << 0;
  static constexpr uint32_t CapturedByBountyHunters = 1u << 1;
};

// A major character with a word of story flags after the character fields; the flags are properties of
// the concrete classes. The story code adds the rules that read them.
class StoryCharacter : public MajorCharacter {
 public:
  ~StoryCharacter() override = default;

  // The character part, then the story flag word as one 32-bit value.
  int32_t Read(io::istream& in) override;
  int32_t Write(io::ostream& out) const override;
  int32_t AddToCrc(Crc32& crc) const override;
  // The character part and not Destroyed.
  int32_t Validate() const override;

  uint32_t GetHeroFlags() const { return hero_flags_; }

 protected:
  StoryCharacter() = default;

  uint32_t hero_flags_ = 0;
};

// The hero (0x32/578); he must carry the mystic power.
class Tarvo : public StoryCharacter {
 public:
  static constexpr uint32_t kTypeCode = type_code::kTarvo;
  // His name once the Zelvoth training is behind him.
  static constexpr int32_t kTrainedNameTextId = 2128;

  uint32_t GetTypeCode() const override { return kTypeCode; }
  // The story character part and Vyre nonzero.
  int32_t Validate() const override;
  // The character part, then (sync mode 1) his three flags.
  int32_t SyncView(const NotifyContext& ctx) override;
  int32_t GetNameTextId() const override;
  std::unique_ptr<GameObj> New() const override { return std::make_unique<Tarvo>(); }
  // A withstood encounter: the major character's reaction, then VyreExperience grows by general
  // parameter 3081.
  int32_t OnDefeated(const NotifyContext& ctx) override;

  // Bit 0: set when he meets the Empire's mystic and learns who he is. Bit 1 follows KnowsHeritage and
  // his Vyre (UpdateFinalBattleReady); each change of it tells the mission manager through event 0x313.
  QOR_PROPERTIES(Tarvo);
  QOR_FLAG(KnowsHeritage, hero_flags_, HeroFlags::KnowsHeritage, Posts<UiNotif211>(), Hooked());
  QOR_FLAG(FinalBattleReady, hero_flags_, HeroFlags::FinalBattleReady, Hooked());
  QOR_FLAG(ZelvothCompleted, hero_flags_, HeroFlags::ZelvothCompleted, Posts<UiNotif210>());
  QOR_END_PROPERTIES();

  // FinalBattleReady := KnowsHeritage and Vyre at least general parameter 3078.
  int32_t UpdateFinalBattleReady(const NotifyContext& ctx);
  virtual int32_t OnKnowsHeritageChanged(int32_t flag, const NotifyContext& ctx);
  virtual int32_t OnFinalBattleReadyChanged(int32_t flag, const NotifyContext& ctx);
  int32_t OnVyreChanged(int32_t old_value, int32_t new_value, const NotifyContext& ctx) override;
};

// 0x31/577; learns her heritage when Tarvo, knowing his, discovers her potential.
class Imsa : public StoryCharacter {
 public:
  static constexpr uint32_t kTypeCode = type_code::kImsa;
  uint32_t GetTypeCode() const override { return kTypeCode; }
  int32_t SyncView(const NotifyContext& ctx) override;
  std::unique_ptr<GameObj> New() const override { return std::make_unique<Imsa>(); }
  // A withstood encounter: the major character's reaction, then, while she is aware of the mystic power,
  // VyreExperience grows by general parameter 3082.
  int32_t OnDefeated(const NotifyContext& ctx) override;

  // Bit 0 of the story flags; its handler only traces.
  QOR_PROPERTIES(Imsa);
  QOR_FLAG(KnowsHeritage, hero_flags_, HeroFlags::KnowsHeritage);
  QOR_END_PROPERTIES();
};

// 0x33/579; his flags belong to the bounty story.
class Doskel : public StoryCharacter {
 public:
  static constexpr uint32_t kTypeCode = type_code::kDoskel;
  uint32_t GetTypeCode() const override { return kTypeCode; }
  // The character part, then (sync mode 1) his two flags.
  int32_t SyncView(const NotifyContext& ctx) override;
  std::unique_ptr<GameObj> New() const override { return std::make_unique<Doskel>(); }

  // Raised while bounty hunters attack him, which both sides learn of; the second while the hunters
  // hold him.
  QOR_PROPERTIES(Doskel);
  QOR_FLAG(BountyAttack, hero_flags_, HeroFlags::BountyAttack, Posts<UiNotif212>(), Hooked());
  QOR_FLAG(CapturedByBountyHunters, hero_flags_, HeroFlags::CapturedByBountyHunters);
  QOR_END_PROPERTIES();

  // Brings the attack into both side views whatever they see of him.
  virtual int32_t OnBountyAttackChanged(int32_t flag, const NotifyContext& ctx);
  // The character's reaction; a release ends the hunters' hold.
  int32_t OnCapturedChanged(int32_t flag, const NotifyContext& ctx) override;
};

}  // namespace qor
