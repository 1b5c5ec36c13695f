/*
 * Turns a play script's text into a list of steps, and refuses the whole script at the first row
 * that does not fit. ParsePlayScript cuts a line into words, takes off the optional time limit,
 * looks the verb up in kVerbs and leaves the rest to ReadArguments, which fills the step's fields
 * by verb. Places go through ReadTarget, which tells their form by an '@' or a ':' in the word.
 * Ranks, window kinds and pick names are checked for form only, not against a running game. The
 * pick names seen so far are carried from row to row, so a pick row must stand before the rows
 * that use its name.
 */
#include "smoke/play/play_script.h"

#include <array>
#include <charconv>
#include <set>
#include <string>
#include <utility>

namespace qor::smoke {

namespace {

struct VerbRow {
  std::string_view word;
  PlayVerb verb;
};

// The size is written out: a row too many does not compile, and a row too few leaves an entry with
// an empty word, which no script word matches.
constexpr std::array<VerbRow, 25> kVerbs = {{{"click", PlayVerb::kClick},
                                             {"rclick", PlayVerb::kRightClick},
                                             {"dclick", PlayVerb::kDoubleClick},
                                             {"drag", PlayVerb::kDrag},
                                             {"key", PlayVerb::kKey},
                                             {"frames", PlayVerb::kFrames},
                                             {"phase", PlayVerb::kPhase},
                                             {"side", PlayVerb::kSide},
                                             {"day", PlayVerb::kDay},
                                             {"days", PlayVerb::kDays},
                                             {"ticks", PlayVerb::kTicks},
                                             {"speed", PlayVerb::kSpeed},
                                             {"window", PlayVerb::kWindow},
                                             {"nowindow", PlayVerb::kNoWindow},
                                             {"dialog", PlayVerb::kDialog},
                                             {"nodialog", PlayVerb::kNoDialog},
                                             {"remember", PlayVerb::kRemember},
                                             {"same", PlayVerb::kSame},
                                             {"decided", PlayVerb::kDecided},
                                             {"see", PlayVerb::kSee},
                                             {"fleets", PlayVerb::kFleets},
                                             {"queue", PlayVerb::kQueue},
                                             {"units", PlayVerb::kUnits},
                                             {"missions", PlayVerb::kMissions},
                                             {"pick", PlayVerb::kPick}}};

// The step keeps the name as text. ReadArguments lists the same names by hand in its refusal, so a
// new one goes in both places.
constexpr std::array<std::string_view, 6> kPhaseNames = {"menu", "galaxy", "battle", "saved", "options", "newgame"};
// These are place prefixes as well: "fleets:3" is an indicator target whose name is "fleets".
constexpr std::array<std::string_view, 4> kIndicatorNames = {"facilities", "forces", "fleets", "missions"};

// Exact, case-sensitive comparison. A template, because the lists are std::array here and plain
// arrays in the header.
template <class Words>
bool OneOf(std::string_view word, const Words& words) {
  for (std::string_view known : words) {
    if (known == word) return true;
  }
  return false;
}

// The words are views into the line, so they last only as long as the script's text. A carriage
// return counts as a blank, so a line ending in CR LF leaves no stray character on its last word.
std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t' || line[at] == '\r')) ++at;
    size_t end = at;
    while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '\r') ++end;
    // Blanks at the line's end leave end equal to at, and no empty word is added for them.
    if (end > at) words.push_back(line.substr(at, end - at));
    at = end;
  }
  return words;
}

// A whole decimal number within 0..limit.
bool ReadNumber(std::string_view word, int32_t limit, int32_t* value) {
  int32_t parsed = 0;
  // from_chars skips no blanks and takes no plus sign, and it stops at the first character that is
  // not a digit. "12a" therefore fails on the end test, "-1" on the range test and a number too
  // big for 32 bits on the status. The caller's value is written only on success.
  const auto [end, status] = std::from_chars(word.data(), word.data() + word.size(), parsed);
  if (status != std::errc() || end != word.data() + word.size() || parsed < 0 || parsed > limit) return false;
  *value = parsed;
  return true;
}

// Screen points stay on the 640 x 480 surface's widest form; ranks and commands in 16 bits.
constexpr int32_t kMaxCoordinate = 4096;
constexpr int32_t kMaxRank = 0xFFFF;  // a menu's command too
// Limits the frames, day, days and ticks rows as well as the counts of the count rows.
constexpr int32_t kMaxCount = 1000000;

// A pick's name: lower-case letters, so that it is never read as a rank.
bool IsPickName(std::string_view word) {
  if (word.empty() || word.size() > 32) return false;
  for (char c : word) {
    if (c < 'a' || c > 'z') return false;
  }
  return true;
}

// A system's place of the form PREFIX:RANK or PREFIX:NAME (a pick's).
bool ReadSystemOf(std::string_view rest, PlayTarget* target) {
  // The name is tried first, and digits can never pass as one. "sector:home" sets pick and leaves
  // x at 0; "sector:7" sets x to 7 and leaves pick empty. "sector:0" is refused, as ranks start at
  // 1.
  if (IsPickName(rest)) {
    target->pick.assign(rest);
    return true;
  }
  return ReadNumber(rest, kMaxRank, &target->x) && target->x >= 1;
}

// KIND@X,Y: a point of an open window of a kind the rows name.
bool ReadWindowPoint(std::string_view word, PlayTarget* target) {
  const size_t at = word.find('@');
  // The comma is looked for from the '@' on, so that the length taken between the two below cannot
  // go negative.
  const size_t comma = word.find(',', at == std::string_view::npos ? 0 : at);
  if (at == std::string_view::npos || comma == std::string_view::npos) return false;
  if (!OneOf(word.substr(0, at), kPlayWindowKinds)) return false;
  target->kind = PlayTarget::Kind::kWindowPoint;
  target->name.assign(word.substr(0, at));
  // Above or left of the client area (a negative number) is the window's title and frame.
  auto coordinate = [](std::string_view text, int32_t* value) {
    const bool above = !text.empty() && text[0] == '-';
    // One minus sign is taken off here, and ReadNumber refuses a second: "--5" reaches it as "-5".
    if (!ReadNumber(above ? text.substr(1) : text, kMaxCoordinate, value)) return false;
    if (above) *value = -*value;
    return true;
  };
  // "options@15,-8" gives the kind "options", x 15 and y -8. A second comma stays in the last part
  // and fails as a number.
  return coordinate(word.substr(at + 1, comma - at - 1), &target->x) && coordinate(word.substr(comma + 1), &target->y);
}

// A place of one word (PlayTarget's forms), or the two words X Y; answers how many words it took (0: none
// fits).
size_t ReadTarget(const std::vector<std::string_view>& words, size_t at, PlayTarget* target) {
  if (at >= words.size()) return 0;
  const std::string_view word = words[at];
  // The '@' is tested before the ':', so a word that holds both is read as a window point or
  // refused. A refused place may leave the target half filled; the callers drop it.
  if (word.find('@') != std::string_view::npos) return ReadWindowPoint(word, target) ? 1 : 0;
  if (const size_t colon = word.find(':'); colon != std::string_view::npos) {
    const std::string_view prefix = word.substr(0, colon);
    const std::string_view rest = word.substr(colon + 1);
    // A menu's command has the range of a rank, 1 to 65535, but no pick name can stand for it.
    auto rank = [&] { return ReadNumber(rest, kMaxRank, &target->x) && target->x >= 1; };
    if (prefix == "sector") {
      target->kind = PlayTarget::Kind::kSector;
      return ReadSystemOf(rest, target) ? 1 : 0;
    }
    if (prefix == "menu") {
      target->kind = PlayTarget::Kind::kMenuEntry;
      return rank() ? 1 : 0;
    }
    if (prefix == "choice") {
      target->kind = PlayTarget::Kind::kChoice;
      // Words are split at blanks, so a caption's space has to be written as '_':
      // "choice:Very_large" looks for "Very large".
      for (char c : rest) target->name += c == '_' ? ' ' : c;
      return target->name.empty() ? 0 : 1;
    }
    if (prefix == "system") {
      target->kind = PlayTarget::Kind::kSystem;
    } else if (prefix == "picture") {
      target->kind = PlayTarget::Kind::kPicture;
    } else if (OneOf(prefix, kIndicatorNames)) {
      target->kind = PlayTarget::Kind::kIndicator;
      target->name.assign(prefix);
    } else {
      return 0;
    }
    return ReadSystemOf(rest, target) ? 1 : 0;
  }
  // A plain point needs a second word. "click 100" ends here, while "click 100 200" answers 2, the
  // number of words used.
  if (at + 1 >= words.size()) return 0;
  target->kind = PlayTarget::Kind::kPoint;
  return ReadNumber(word, kMaxCoordinate, &target->x) && ReadNumber(words[at + 1], kMaxCoordinate, &target->y) ? 2 : 0;
}

// The row's arguments after its verb; false with the reason.
bool ReadArguments(PlayStep& step, const std::vector<std::string_view>& words, std::string* why) {
  const size_t count = words.size() - 1;
  // The count is tested before the word is touched, so a row without arguments gets the refusal
  // text and no read past the list. An accepting function both checks the word and stores it in
  // the step.
  auto one_word = [&](auto accept, const char* expected) {
    if (count != 1 || !accept(words[1])) {
      *why = expected;
      return false;
    }
    return true;
  };
  switch (step.verb) {
    case PlayVerb::kClick:
    case PlayVerb::kRightClick:
    case PlayVerb::kDoubleClick:
    case PlayVerb::kDrag: {
      const size_t wanted = step.verb == PlayVerb::kDrag ? 2 : 1;
      // Each place moves the position on by the words it used. For "drag 10 20 sector:3" it goes
      // from 1 to 3 to 4, the size of the list, so the row fits.
      size_t at = 1;
      for (size_t i = 0; i < wanted; ++i) {
        PlayTarget target;
        const size_t used = ReadTarget(words, at, &target);
        if (used == 0) break;
        step.targets.push_back(target);
        at += used;
      }
      // Both tests are needed: the first catches a missing or misread place, the second words left
      // over, as in "click 10 20 30".
      if (step.targets.size() != wanted || at != words.size()) {
        *why = wanted == 2 ? "expected two places (X Y, or a place the program shows: sector:N, KIND@X,Y ...)"
                           : "expected a place (X Y, or a place the program shows: sector:N, KIND@X,Y ...)";
        return false;
      }
      return true;
    }
    case PlayVerb::kKey:
      return one_word([&](std::string_view word) { return step.name.assign(word), true; }, "expected a key name");
    case PlayVerb::kFrames:
    case PlayVerb::kDay:
    case PlayVerb::kDays:
    case PlayVerb::kTicks:
      return one_word([&](std::string_view word) { return ReadNumber(word, kMaxCount, &step.number); },
                      "expected a whole number");
    case PlayVerb::kSide:
      return one_word([&](std::string_view word) { return ReadNumber(word, 2, &step.number) && step.number >= 1; },
                      "expected side 1 or 2");
    case PlayVerb::kSpeed:
      return one_word([&](std::string_view word) { return ReadNumber(word, 4, &step.number) && step.number >= 1; },
                      "expected speed 1 to 4");
    case PlayVerb::kPhase:
      // The size of the assigned name is never 0 here, as OneOf has matched a listed word; it only
      // makes the expression true.
      return one_word([&](std::string_view word) { return OneOf(word, kPhaseNames) && step.name.assign(word).size(); },
                      "expected menu, galaxy, battle, saved, options or newgame");
    case PlayVerb::kWindow:
    case PlayVerb::kNoWindow:
      return one_word([&](std::string_view word) { return OneOf(word, kPlayWindowKinds) && step.name.assign(word).size(); },
                      "expected sector, system, fleet, forces, missions, options, vote, inprogress, battle, build, mission, menu or report");
    case PlayVerb::kFleets:
    case PlayVerb::kQueue:
    case PlayVerb::kUnits:
    case PlayVerb::kMissions: {
      PlayTarget system;
      // The count is tested first, as words[2] need not exist. For "+3" the plus is cut off below,
      // because ReadNumber would refuse it, and the step holds more with number 3.
      step.more = count == 2 && words[2].starts_with('+');
      if (count != 2 || ReadTarget(words, 1, &system) != 1 || system.kind != PlayTarget::Kind::kSystem ||
          !ReadNumber(step.more ? words[2].substr(1) : words[2], kMaxCount, &step.number)) {
        *why = "expected system:N and a count";
        return false;
      }
      step.targets.push_back(system);
      return true;
    }
    case PlayVerb::kSee:
      return one_word(
          [&](std::string_view word) {
            // A file name in the output folder: no folders, no hidden names.
            if (word.empty() || word[0] == '.') return false;
            for (char c : word) {
              const bool plain = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.';
              if (!plain) return false;
            }
            step.name.assign(word);
            return true;
          },
          "expected a picture name of a-z, 0-9, '_', '-' and '.'");
    case PlayVerb::kPick:
      // A name alone is refused: at least one rule must follow it.
      if (count < 2 || !IsPickName(words[1])) {
        *why = "expected a name of a-z and the rules a system must fit";
        return false;
      }
      step.name.assign(words[1]);
      for (size_t i = 2; i < words.size(); ++i) {
        // Rules are compared whole, so "nofleet" is an entry of its own in the list, not "no" put
        // before "fleet".
        if (!OneOf(words[i], kPlayPickRules)) {
          *why = "no rule \"" + std::string(words[i]) + "\" (expected own, enemy, nobody, fleet, people, yard, explored, other, or no before fleet, people, yard or explored)";
          return false;
        }
        step.rules.emplace_back(words[i]);
      }
      return true;
    case PlayVerb::kDialog:
      // The words its title or text shows, when any are given.
      for (size_t i = 1; i < words.size(); ++i) step.name += std::string(i > 1 ? " " : "") + std::string(words[i]);
      return true;
    case PlayVerb::kNoDialog:
    case PlayVerb::kRemember:
    case PlayVerb::kSame:
    case PlayVerb::kDecided:
      if (count != 0) {
        *why = "takes no arguments";
        return false;
      }
      return true;
  }
  // Every verb returns inside the switch. A new one needs its own case there, or its rows are
  // refused with the reason "unknown verb".
  return false;
}

}  // namespace

// The steps hold copies of their words, so they may outlive the text. An empty script, or one of
// comments only, gives an empty list and not a refusal. The error is written only when nothing is
// returned.
std::optional<std::vector<PlayStep>> ParsePlayScript(std::string_view text, std::string* error) {
  std::vector<PlayStep> steps;
  std::set<std::string, std::less<>> picked;
  int32_t line_number = 0;
  size_t at = 0;
  // The test includes the size itself, so the last line is read without a newline after it. Once
  // that line is done, the position is one past the size and the loop ends.
  while (at <= text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    // Counted before blank and comment lines are skipped, so the number matches the line in the
    // script file.
    ++line_number;
    // Cut before the words are split, so no argument can contain a '#'.
    if (const size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    std::vector<std::string_view> words = Words(line);
    if (words.empty()) continue;
    PlayStep step;
    step.line = line_number;
    step.within_seconds = kDefaultPlayWaitSeconds;
    // Three words are the least that leave a verb once the limit is off. "day 5 within 30" becomes
    // "day 5" with 30 seconds; the step's text is joined afterwards and does not show the limit.
    if (words.size() >= 3 && words[words.size() - 2] == "within") {
      if (!ReadNumber(words.back(), 3600, &step.within_seconds) || step.within_seconds == 0) {
        *error = "line " + std::to_string(line_number) + ": \"within\" expects 1 to 3600 seconds";
        return std::nullopt;
      }
      words.resize(words.size() - 2);
    }
    for (size_t i = 0; i < words.size(); ++i) {
      if (i > 0) step.text += ' ';
      step.text += words[i];
    }
    bool known = false;
    for (const VerbRow& row : kVerbs) {
      if (row.word != words[0]) continue;
      step.verb = row.verb;
      known = true;
    }
    std::string why = "unknown verb";
    bool read = known && ReadArguments(step, words, &why);
    // A pick's name is known only after its row: a mistyped one is refused before the play starts.
    for (const PlayTarget& target : step.targets) {
      // A row that has already failed keeps its first reason.
      if (read && !target.pick.empty() && !picked.contains(target.pick)) {
        why = "no pick row before it names \"" + target.pick + "\"";
        read = false;
      }
    }
    if (!read) {
      *error = "line " + std::to_string(line_number) + ": \"" + step.text + "\": " + why;
      return std::nullopt;
    }
    // Added only after the row was read whole. The same name may be picked again by a later row.
    if (step.verb == PlayVerb::kPick) picked.insert(step.name);
    steps.push_back(std::move(step));
  }
  return steps;
}

}  // namespace qor::smoke
