// The story characters: the unique major characters that carry story flags of their own.
#pragma once

#include <cstdint>
#include <memory>

#include "core/objects/property.h"
#include "world/character.h"

namespace qor {

// What the property lines post, declared only (see ui_notif.h); the rows are in character_notifs.h.
class UiNotif211;

// Bits of Tarvo's and Imsa's story flag words.
struct StoryFlags {
  static constexpr uint32_t KnowsHeritage = 1u << 0;
  // Tarvo only.
  static constexpr uint32_t FinalBattleReady = 1u << 1;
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
  uint32_t GetTypeCode() const override { return kTypeCode; }
  // The story character part and Vyre nonzero.
  int32_t Validate() const override;
  // The character part, then (sync mode 1) KnowsHeritage.
  int32_t SyncView(const NotifyContext& ctx) override;
  std::unique_ptr<GameObj> New() const override { return std::make_unique<Tarvo>(); }

  // Bit 0 of the story flags; set when he meets the Empire's mystic and learns who he is. The story
  // code ties the final-battle rule to it.
  QOR_PROPERTIES(Tarvo);
  QOR_FLAG(KnowsHeritage, hero_flags_, StoryFlags::KnowsHeritage, Posts<UiNotif211>());
  QOR_END_PROPERTIES();
};

// 0x31/577; learns her heritage when Tarvo, knowing his, discovers her potential.
class Imsa : public StoryCharacter {
 public:
  static constexpr uint32_t kTypeCode = type_code::kImsa;
  uint32_t GetTypeCode() const override { return kTypeCode; }
  int32_t SyncView(const NotifyContext& ctx) override;
  std::unique_ptr<GameObj> New() const override { return std::make_unique<Imsa>(); }

  // Bit 0 of the story flags; its handler only traces.
  QOR_PROPERTIES(Imsa);
  QOR_FLAG(KnowsHeritage, hero_flags_, StoryFlags::KnowsHeritage);
  QOR_END_PROPERTIES();
};

// 0x33/579; his flags belong to the bounty story.
class Doskel : public StoryCharacter {
 public:
  static constexpr uint32_t kTypeCode = type_code::kDoskel;
  uint32_t GetTypeCode() const override { return kTypeCode; }
  std::unique_ptr<GameObj> New() const override { return std::make_unique<Doskel>(); }
};

}  // namespace qor
