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
  kDialog,       // dialog [WORDS]: a question or notice of the application is open (that shows the words)
  kNoDialog,     // nodialog: none is
  kRemember,     // remember: the day, the kinds of the open windows and the count rows' counts are kept
  kSame,         // same: the day and the open windows' kinds are the kept ones
  kDecided,      // decided: the battle on the battle screen is decided, its outcome shown
  kSee,          // see NAME: the screen is written as NAME.bmp into the output folder (the battle screen as NAME.png)
  kFleets,       // fleets system:N COUNT: the local side has COUNT fleets ready (not en route) at that system
  kQueue,        // queue system:N COUNT: that system's build queues hold COUNT items still to make
  kUnits,        // units system:N COUNT: the local side has COUNT units ready there (ships, troops, characters)
  kMissions,     // missions system:N COUNT: the local side has COUNT missions under way at that system
                 // (a COUNT of +K: K more than the remember row before it kept)
  kPick,         // pick NAME RULE...: NAME stands for the first system (by rank) that every rule fits, of
                 // the open sector window, or of the galaxy when none is open
};

// What a pick row asks of a system, for the local side: its control (own, enemy, nobody), what it holds
// (fleet: a fleet ready; people: a character or special forces ready and on no mission; yard: a shipyard),
// explored: the side has explored it, and other: none of the systems picked before; nofleet, nopeople,
// noyard and noexplored ask the opposite. The rows that follow then name it instead of its rank, so a
// script follows the galaxy's data to the system that has what the step needs.
inline constexpr std::string_view kPlayPickRules[] = {"own",     "enemy",    "nobody", "fleet",      "people",
                                                      "yard",    "explored", "other",  "nofleet",    "nopeople",
                                                      "noyard",  "noexplored"};

// Where a pointer row aims: a game-surface point, or a place the program shows, found through the windows
// open when the row starts, so that the rows follow the galaxy's data wherever it puts things:
//   sector:N     a sector's label on the galaxy screen, by its rank among the screen's sectors;
//   system:N     a system's icon on the galaxy screen, by its rank among the screen's systems;
//   picture:N    that system's picture in the open sector window showing it;
//   facilities:N, forces:N, fleets:N, missions:N   that system's indicator there;
//   system:NAME, picture:NAME, facilities:NAME ...   the same for the system a pick row named, and
//   sector:NAME  the label of the sector that holds it;
//   menu:ID      the entry of the open popup menu (or of a cascade open from it) whose command is ID;
//   choice:TEXT  the row of the open drop-down list whose caption begins with TEXT ('_' a space);
//   KIND@X,Y     the point X, Y of the open window of that kind (of its client area, the topmost of several;
//                a negative Y is on its title above).
struct PlayTarget {
  enum class Kind { kPoint, kSector, kSystem, kPicture, kIndicator, kMenuEntry, kWindowPoint, kChoice };
  Kind kind = Kind::kPoint;
  int32_t x = 0;  // the point, the rank (from 1) or the command
  int32_t y = 0;
  // kIndicator: which indicator ("fleets"); kWindowPoint: the window's kind; kChoice: the caption's start
  std::string name;
  std::string pick;  // a system's target: the pick row's name that stands for it, instead of the rank
};

struct PlayStep {
  int32_t line = 0;
  std::string text;  // the row as written, without its comment: how a failure names the step
  PlayVerb verb = PlayVerb::kFrames;
  std::vector<PlayTarget> targets;  // the pointer rows' places; the count rows' system
  int32_t number = 0;
  bool more = false;  // a count row's +K
  std::string name;
  std::vector<std::string> rules;  // a pick row's
  // How long a waiting row may take before it fails ("within S" at the row's end), in seconds.
  int32_t within_seconds = 0;
};

// The kinds of window the rows name, as `window` and KIND@X,Y take them.
inline constexpr std::string_view kPlayWindowKinds[] = {"sector",     "system", "fleet", "forces",  "missions",
                                                        "options",    "vote",   "inprogress", "battle", "build",
                                                        "mission",    "menu",   "report"};

// The default limit of a waiting row: generous, as the sanitized build plays slowly.
inline constexpr int32_t kDefaultPlayWaitSeconds = 120;

// The steps, or nothing and `error` naming the first refused line and why.
std::optional<std::vector<PlayStep>> ParsePlayScript(std::string_view text, std::string* error);

}  // namespace qor::smoke
