// The application's UI phases: the screens its shell switches between, the codes of GameShell's
// QuitToPhase and UiPhase. The game flow asks for some (the battle screen, the after-battle switch, the
// save and load screen, the quit question); the windows, the LAN game and the self-tests for the others.
#pragma once

#include <cstdint>

namespace qor {

inline constexpr int32_t kPhaseFirstMovie = 1;
inline constexpr int32_t kPhaseSecondMovie = 2;
inline constexpr int32_t kPhaseMainMenu = 3;
inline constexpr int32_t kPhaseLobby = 4;
inline constexpr int32_t kPhaseLobbyLaunch = 5;
inline constexpr int32_t kPhaseNewGame = 7;
inline constexpr int32_t kPhaseGalaxy = 8;
inline constexpr int32_t kPhaseBattle = 9;
// The switch after a battle: to the battle screen or back to the galaxy, as the flow's state says.
inline constexpr int32_t kPhaseBattleReturn = 10;
inline constexpr int32_t kPhaseSavedGames = 11;
inline constexpr int32_t kPhaseOptions = 12;
inline constexpr int32_t kPhaseQuitQuestion = 13;
inline constexpr int32_t kPhaseQuit = 14;

// The ends of a game as one side sees them (side 1 the Alliance, side 2 the Empire): each ends the running
// game and plays that side's closing movie. The two computers of a LAN game see one end from both sides.
inline constexpr int32_t kPhaseAllianceVictory = 16;
inline constexpr int32_t kPhaseAllianceDefeat = 17;
inline constexpr int32_t kPhaseEmpireVictory = 18;
inline constexpr int32_t kPhaseEmpireDefeat = 19;

constexpr bool IsGameEndPhase(int32_t phase) { return phase >= kPhaseAllianceVictory && phase <= kPhaseEmpireDefeat; }

// The same end seen from the other side; 0 for a phase that is no end of a game.
constexpr int32_t OtherSideEndPhase(int32_t phase) {
  switch (phase) {
    case kPhaseAllianceVictory:
      return kPhaseEmpireDefeat;
    case kPhaseAllianceDefeat:
      return kPhaseEmpireVictory;
    case kPhaseEmpireVictory:
      return kPhaseAllianceDefeat;
    case kPhaseEmpireDefeat:
      return kPhaseAllianceVictory;
    default:
      return 0;
  }
}

}  // namespace qor
