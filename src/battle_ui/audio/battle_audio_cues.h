// The battle's sounds: what changed between two snapshots (shots landing, hits, explosions, launches,
// tractor beams) and the spoken reports of the player's side, as cues waiting for the host's cue player.
// A cue names a WAVE resource of one of three libraries by a battle sound id. Main thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "battle_ui/battle_screen_contracts.h"

namespace qor::battle_ui {

// Battle sound ids carry the resource number in the high 16 bits and the bank in the low 16.
constexpr uint32_t BattleSoundId(uint32_t resource, uint32_t bank) { return resource << 16 | bank; }
// The library of a bank: effects, the Alliance's voices, the Empire's voices; empty for any other bank.
std::string_view BattleSoundLibrary(uint32_t bank);

struct EffectCueRow {
  uint32_t base;
  uint32_t variants;
};
// The effect cues by number, all in bank 0.
extern const EffectCueRow kEffectCueTable[34];

// A voice of `side` for a variant word (selector in the low byte, index in the high byte); none when the
// side has no such voice.
std::optional<uint32_t> LookupVoiceCue(uint8_t side, int cue, uint32_t variant);
// The Alliance's flight report `report` (0..3) of the flight with index 0..3.
uint32_t FlightVoiceId(uint32_t flightIndex, uint32_t report);
// The unit's group as a variant word: selector 1 for a task force, 2 for a flight; 0 without one.
uint32_t GroupVariant(const UnitFacts& row, const ScreenFrame& frame);

class BattleAudioCues {
 public:
  // Effect cues stop being queued once this many wait; voices are never held back by it.
  static constexpr size_t kEffectQueueLimit = 256;

  explicit BattleAudioCues(uint8_t playerSide) : playerSide_(playerSide) {}

  // Queues the cues of what changed since the previous snapshot, then keeps a copy of this one.
  void Update(const ScreenFrame& frame);
  // The acknowledgement of an accepted command of the player's side.
  void OnCommand(const BattleCommand& command, const ScreenFrame& frame);
  // The queued cues, oldest first; the queue is empty afterwards.
  std::vector<AudioCue> TakeCues();

 private:
  void QueueEffect(int cue, Vec2 at);
  void QueueVoice(int cue, Vec2 at, uint32_t variant, uint8_t urgent = 0);
  void QueueGroupVoice(uint32_t report, const UnitFacts& row, const ScreenFrame& frame);
  void QueueResult(const ScreenFrame& frame);
  void ShotLanded(const ShotView& shot, const ScreenFrame& frame);
  void QueueShots(const ScreenFrame& frame);
  void QueueUnits(const ScreenFrame& frame);
  void Start(const ScreenFrame& frame);

  uint8_t playerSide_ = 0;
  ScreenFrame previous_;
  bool primed_ = false;
  std::vector<ShotView> pending_;
  std::vector<AudioCue> queue_;
  int32_t counter_ = 0;
  bool done_ = false;
};

}  // namespace qor::battle_ui
