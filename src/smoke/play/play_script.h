// A play script: what a person does in the program's windows and what each action must bring about, one
// row a line ("verb arguments", '#' starts a comment). The rows are read whole before anything runs, so a
// mistyped row is refused with its line before the program starts playing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qor::smoke {

enum class PlayVerb {
  kClick,        // click X Y, or click TARGET: the left button pressed and let go there
  kRightClick,   // rclick X Y | TARGET
  kDoubleClick,  // dclick X Y | TARGET
  kDrag,         // drag X Y X Y, or drag TARGET TARGET: pressed at the first point, moved, let go at the second
  kKey,          // key NAME: an SDL key name ("3", "Escape", "Return"), down and up, with its text
  kFrames,       // frames N: N pumps of the host's events go by
  kPhase,        // phase NAME: the application shows that screen (menu, galaxy, battle, saved, options, newgame)
  kSide,         // side N: the local human plays side N (1 the Alliance, 2 the Empire)
  kDay,          // day N: the game's day counter reaches N
  kDays,         // days N: N days pass from the row's start
  kTicks,        // ticks N: the game steps N times from the row's start
  kSpeed,        // speed N: the local human plays at speed level N (1 slowest .. 4 fastest)
  kWindow,       // window KIND: a window of that kind is open on the galaxy screen
  kNoWindow,     // nowindow KIND: none is
  kDialog,       // dialog: a question or notice of the application is open
  kNoDialog,     // nodialog: none is
  kRemember,     // remember: the day and the kinds of the open windows are kept
  kSame,         // same: the day and the open windows' kinds are the kept ones
  kDecided,      // decided: the battle on the battle screen is decided, its outcome shown
  kSee,          // see NAME: the screen is written as NAME.bmp into the output folder (the battle screen as NAME.png)
};

// Where a pointer row aims: a game-surface point, or a place the galaxy screen shows (a sector's label by
// its rank among the screen's sectors, or a system's icon by its rank among the screen's systems).
struct PlayTarget {
  enum class Kind { kPoint, kSector, kSystem };
  Kind kind = Kind::kPoint;
  int32_t x = 0;  // the point, or the rank (from 1)
  int32_t y = 0;
};

struct PlayStep {
  int32_t line = 0;
  std::string text;  // the row as written, without its comment: how a failure names the step
  PlayVerb verb = PlayVerb::kFrames;
  std::vector<PlayTarget> targets;
  int32_t number = 0;
  std::string name;
  // How long a waiting row may take before it fails ("within S" at the row's end), in seconds.
  int32_t within_seconds = 0;
};

// The default limit of a waiting row: generous, as the sanitized build plays slowly.
inline constexpr int32_t kDefaultPlayWaitSeconds = 120;

// The steps, or nothing and `error` naming the first refused line and why.
std::optional<std::vector<PlayStep>> ParsePlayScript(std::string_view text, std::string* error);

}  // namespace qor::smoke
