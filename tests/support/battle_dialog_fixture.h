// What the vote and battle windows' tests run over: the dialogs' world and screen, a running game whose
// local human notes what the windows ask of it, a current sound manager whose music the windows switch,
// and a LAN game the test can switch on.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/base/object_key_set.h"
#include "media/sound_host.h"
#include "media/sound_manager.h"
#include "sim/game_manager.h"
#include "support/finder_fixture.h"
#include "support/test_players.h"
#include "ui/player/player_host.h"

namespace qor {
class GameStepDriver;
}

namespace qor::player {
class Notice1;
class Notice2;
}  // namespace qor::player

namespace qor::test {

// A LAN game that is set up while `active` is.
class SwitchedLanGame : public player::LanGame {
 public:
  int32_t IsActive() override { return active; }
  int32_t IsGuest() override { return 0; }
  int32_t IsCampaignRunning() override { return 1; }
  int32_t IsPaused() override { return 0; }
  int32_t IsLinkUp() override { return 1; }
  void SendBattleDecision() override { ++decisions; }
  void TogglePause() override {}
  int32_t active = 1;
  int32_t decisions = 0;
};

// The fields of a battle result as a saved game holds them (no first own fleet, no withdrawn characters).
struct ResultFields {
  ObjectKey system;
  int32_t side = 1;
  int32_t winner = 0;
  int32_t withdrawer = 0;
  ObjectKeySet withdrawn_fleets;
  ObjectKeySet withdrawn_squadrons;
  ObjectKeySet side1_losses;
  ObjectKeySet side2_losses;
  std::string title = "Battle at Home";
  std::string headline = "The battle is over";
  std::string body = "Both fleets fought hard.";
  std::string summary = "The system holds.";
  std::string closing = "On to the next day.";
};
std::unique_ptr<player::Notice1> MakeResult(const ResultFields& fields);

// The fields of a battle question as a saved game holds them.
struct QuestionFields {
  ObjectKey system;
  int32_t side = 1;
  int32_t permit = 1;
  ObjectKeySet side1_forces;
  ObjectKeySet side2_forces;
  std::string title = "Battle at Home";
  std::string text = "Enemy ships have entered the system. How will you fight?";
};
std::unique_ptr<player::Notice2> MakeQuestion(const QuestionFields& fields);

class BattleDialogFixture {
 public:
  BattleDialogFixture();
  ~BattleDialogFixture();
  BattleDialogFixture(const BattleDialogFixture&) = delete;
  BattleDialogFixture& operator=(const BattleDialogFixture&) = delete;

  FinderFixture& f() { return f_; }
  // A named object (see FinderFixture::Named) that is ready for battle: usable and existing.
  GameObj* Unit(uint32_t code, int32_t side, uint16_t n, const std::string& name, GameObj* parent = nullptr);
  TestHuman& Human();
  media::SoundManager& Sound() { return sound_; }
  // The track the music last started (0 none).
  int32_t MusicTrack() { return sound_.music().resource_id() - 1; }
  bool MusicRepeats() const { return (sound_.music_flags() & media::kMusicRepeatBit) != 0; }
  // A LAN game from now on (null: none).
  void SetLanGame(SwitchedLanGame* lan) { host_.lan = lan; }

 private:
  class Host : public player::PlayerHost {
   public:
    int32_t PlayerSide() override { return 1; }
    player::LanGame* CurrentLanGame() override { return lan; }
    SwitchedLanGame* lan = nullptr;
  };
  class QuietSounds : public media::SoundHost {
   public:
    const char* StartupAssetValue(const char*) override { return nullptr; }
    std::string ReadTooBigLocation() override { return {}; }
    uint32_t GetDisplayOptions() override { return media::kNoHostDisplayOptions; }
    void SetDisplayOptions(uint32_t) override {}
  };

  FinderFixture f_;
  GameManager manager_;
  TestShell shell_;
  GameStepDriver* driver_ = nullptr;
  Host host_;
  player::PlayerHost* previous_host_ = nullptr;
  QuietSounds sound_host_;
  media::SoundManager sound_{&sound_host_};
  media::SoundManager* previous_sound_ = nullptr;
};

}  // namespace qor::test
