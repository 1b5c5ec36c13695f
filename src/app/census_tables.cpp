/*
 * Turns the matches' tallies, maps from dotted names to counts, into one plain-text report.
 * CensusTables walks the matches again for each table, reads single entries with Get and whole
 * families with SumOf, and lets TextTable align the cells. The family walks need the tally sorted
 * by name: they start at lower_bound of a prefix and stop at the first name without it. A missing
 * entry reads as 0, or as -1 where "never happened" must differ from 0. The final table merges the
 * matches and counts missions by kind and AI.
 */
#include "app/census_tables.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <set>

#include "data/rules/victory.h"

namespace qor::app {

namespace {

// The names added up in the facilities column. Mines and refineries are among them, so the
// separate mines column repeats a part of that sum and must not be added to it.
const char* const kFacilities[] = {"headquarters", "defence",  "shipyard", "training",
                                   "construction", "mine",     "refinery", "facility"};

// Looks up without inserting. Callers pass -1 as the fallback for days, because day 0 would
// otherwise look like a missing entry.
int64_t Get(const Tally& tally, const std::string& name, int64_t otherwise = 0) {
  const auto found = tally.find(name);
  return found != tally.end() ? found->second : otherwise;
}

// Side 1 gives "s1.", the start of each of that side's names.
std::string S(int32_t side) { return "s" + std::to_string(side) + "."; }

std::string Number(int64_t value) { return std::to_string(value); }

// Rows of cells, each column as wide as its widest cell, two blanks apart.
class TextTable {
 public:
  // The heading is stored as the first row, so it counts towards the column widths like any other
  // row.
  explicit TextTable(std::vector<std::string> heading) { rows_.push_back(std::move(heading)); }
  void Add(std::vector<std::string> row) { rows_.push_back(std::move(row)); }
  std::string Text() const {
    std::vector<size_t> widths;
    for (const auto& row : rows_) {
      // Rows may differ in length: the list only grows, and a new column starts at width 0.
      widths.resize(std::max(widths.size(), row.size()));
      for (size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], row[i].size());
    }
    std::string text;
    for (const auto& row : rows_) {
      std::string line;
      for (size_t i = 0; i < row.size(); ++i) {
        line += row[i];
        // Pads to the column's width plus two: in a column 7 wide, "12" gets 7 - 2 + 2 = 7 blanks.
        // The last cell gets none, so lines have no trailing blanks.
        if (i + 1 < row.size()) line += std::string(widths[i] - row[i].size() + 2, ' ');
      }
      text += line + "\n";
    }
    return text;
  }

 private:
  std::vector<std::vector<std::string>> rows_;
};

// Gives the systems, pairing and seed cells, so the heading of a table using it must begin with
// these three.
std::vector<std::string> MatchCells(const MatchRecord& match) {
  return {Number(match.systems), match.ai1 + "/" + match.ai2, Number(match.seed)};
}

std::string Percent(int64_t part, int64_t whole) {
  // Avoids a division by zero; otherwise 1 of 3 gives "33.3%".
  if (whole == 0) return "-";
  char text[16];
  std::snprintf(text, sizeof text, "%.1f%%", 100.0 * double(part) / double(whole));
  return text;
}

// The victory word's bits of the other side's two leaders that the side holds captive.
std::array<int64_t, 2> EnemyLeaderBits(int32_t side) {
  if (side == 1) return {VictoryBits::MajorChar35Captured, VictoryBits::MajorChar34Captured};
  return {VictoryBits::TarvoCaptured, VictoryBits::MajorChar30Captured};
}

// Counts the set bits of the side's pair, giving 0 to 2. Without a recorded victory word the count
// is 0.
int64_t LeadersHeld(const Tally& tally, int32_t side) {
  const int64_t word = Get(tally, "victory_word");
  int64_t held = 0;
  for (const int64_t bit : EnemyLeaderBits(side)) held += (word & bit) != 0 ? 1 : 0;
  return held;
}

// Whether the side won by holding both of the other side's leaders (victory mode 0).
bool LeadersCaptured(const Tally& tally, int32_t side) { return LeadersHeld(tally, side) == 2; }

// An undecided game of victory mode 0 may stand halfway: a capital taken or a headquarters lost with the
// leaders still free. Which half stands, and how many leaders each side holds, tells what the war lacks.
std::string HowUndecided(const Tally& tally) {
  std::string how = "undecided";
  // The fallback -1 makes a tally without a recorded mode stop here too, rather than pass for mode
  // 0.
  if (Get(tally, "victory_mode", -1) != 0) return how;
  const int64_t word = Get(tally, "victory_word");
  std::vector<std::string> halves;
  // Either bit is enough, so a destroyed capital is also reported as taken.
  if ((word & (VictoryBits::CapitalHeldBySide1 | VictoryBits::CapitalDestroyed)) != 0) {
    halves.push_back("capital taken");
  }
  if ((word & VictoryBits::HeadquartersLost) != 0) halves.push_back("HQ lost");
  for (int32_t side : {1, 2}) {
    const int64_t held = LeadersHeld(tally, side);
    if (held > 0) halves.push_back((side == 1 ? "A holds " : "E holds ") + Number(held) + " of 2 leaders");
  }
  // The first part follows a colon and later ones a comma, as in "undecided: capital taken, A
  // holds 1 of 2 leaders". With no parts the word stands alone.
  for (size_t i = 0; i < halves.size(); ++i) how += (i == 0 ? ": " : ", ") + halves[i];
  return how;
}

// Builds the "how" cell from the winner and whichever causes the tally records, so several can
// appear together. A win by side 1 with the capital taken on day 412 and both leaders held reads
// "Alliance, capital taken day 412, leaders captured".
std::string HowDecided(const Tally& tally) {
  const int64_t winner = Get(tally, "winner");
  if (winner == 0) return HowUndecided(tally);
  std::string how = winner == 1 ? "Alliance" : "Empire";
  const int64_t capital = Get(tally, "capital.taken.day", -1);
  const int64_t hq = Get(tally, "headquarters.lost.day", -1);
  if (winner == 1 && capital >= 0) how += ", capital taken day " + Number(capital);
  if (LeadersCaptured(tally, int32_t(winner))) how += ", leaders captured";
  // The headquarters clause is written for a win by side 2 only. A reason that was not recorded
  // prints as 0.
  if (winner == 2 && hq >= 0) {
    how += ", HQ lost (reason " + Number(Get(tally, "headquarters.lost.reason")) +
           (Get(tally, "headquarters.lost.side") == 2 ? ", in the Empire's hands)" : ")");
  }
  return how;
}

}  // namespace

// Separates wins by enemy action from other wins. Side 1 needs the capital or both leaders; side 2
// needs both leaders, the headquarters in its own hands, or one of the listed loss reasons. A loss
// for reason 12 counts, one for reason 4 does not, unless another condition holds. Without a
// winner the answer is false.
bool DecidedByTheWar(const Tally& tally) {
  const int64_t winner = Get(tally, "winner");
  if (winner == 1) return tally.contains("capital.taken.day") || LeadersCaptured(tally, 1);
  if (winner != 2) return false;
  if (LeadersCaptured(tally, 2)) return true;
  // Taken with its system before it went.
  if (Get(tally, "headquarters.lost.side") == 2) return true;
  switch (Get(tally, "headquarters.lost.reason")) {
    case 6:   // sabotage
    case 7:   // assassination
    case 12:  // battle
    case 13:  // running a blockade
    case 14:  // assault
    case 15:  // the enemy's bombardment
      return true;
    default:
      return false;
  }
}

namespace {

std::string Reasons(const Tally& tally, int32_t side) {
  // The losses of every kind of unit by reason, the largest first.
  std::map<std::string, int64_t> by_reason;
  const std::string prefix = S(side) + "lost.";
  for (auto it = tally.lower_bound(prefix); it != tally.end() && it->first.compare(0, prefix.size(), prefix) == 0;
       ++it) {
    // The text after the last dot is the reason, so "s1.lost.ship.12" and "s1.lost.squadron.12"
    // add to the same entry.
    const size_t dot = it->first.rfind('.');
    by_reason[it->first.substr(dot + 1)] += it->second;
  }
  std::vector<std::pair<int64_t, std::string>> sorted;
  // Negated counts make the ascending sort put the largest first, and equal counts fall back to
  // the reason's text. Counts of 9 for "3", 9 for "12" and 2 for "4" print as "12:9 3:9 4:2".
  for (const auto& [reason, count] : by_reason) sorted.emplace_back(-count, reason);
  std::sort(sorted.begin(), sorted.end());
  std::string text;
  // Only the four largest are shown, so the cell need not add up to the side's total losses.
  for (size_t i = 0; i < sorted.size() && i < 4; ++i) {
    if (!text.empty()) text += " ";
    text += sorted[i].second + ":" + Number(-sorted[i].first);
  }
  return text.empty() ? "-" : text;
}

}  // namespace

// Adds the entries whose names start with the prefix and end with the suffix. With "s1.orders."
// and ".nothing", a name ending in ".201.nothing" counts and one ending in ".201" does not.
int64_t SumOf(const Tally& tally, const std::string& prefix, const std::string& suffix) {
  int64_t sum = 0;
  for (auto it = tally.lower_bound(prefix); it != tally.end() && it->first.compare(0, prefix.size(), prefix) == 0;
       ++it) {
    const std::string& name = it->first;
    // The length test must come first: for a name shorter than the suffix the unsigned subtraction
    // would wrap around.
    if (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
      sum += it->second;
    }
  }
  return sum;
}

// Each table follows the same pattern: a heading, then one row per match or per match and side.
// Cells are matched to headings by position only, so a new column needs its heading and its
// push_back at the same place.
std::string CensusTables(const std::vector<MatchRecord>& matches) {
  std::string text;

  TextTable outcome({"systems", "pairing", "seed", "days", "decided", "how", "by war", "battles", "A force/upr/loy",
                     "E force/upr/loy", "A held", "E held", "A at capital"});
  for (const MatchRecord& match : matches) {
    const Tally& t = match.tally;
    std::vector<std::string> row = MatchCells(match);
    row.push_back(Number(Get(t, "days")));
    const int64_t decided = Get(t, "decided.day", -1);
    row.push_back(decided >= 0 ? "day " + Number(decided) : "-");
    row.push_back(HowDecided(t));
    // An undecided match shows "-", which keeps it apart from a win that the war did not bring
    // about.
    row.push_back(Get(t, "winner") == 0 ? "-" : DecidedByTheWar(t) ? "yes" : "no");
    row.push_back(Number(Get(t, "battles")));
    for (int32_t side : {1, 2}) {
      row.push_back(Number(Get(t, S(side) + "taken.force")) + "/" + Number(Get(t, S(side) + "taken.uprising")) + "/" +
                    Number(Get(t, S(side) + "taken.loyalty")));
    }
    for (int32_t side : {1, 2}) row.push_back(Number(Get(t, S(side) + "systems.held")));
    row.push_back(Number(Get(t, "s1.capital.assaults")) + "/" + Number(Get(t, "s1.capital.bombards")));
    outcome.Add(row);
  }
  int64_t by_war = 0;
  std::string days;
  for (const MatchRecord& match : matches) {
    // Uses the same test as the "by war" column, so the summary line agrees with the rows. The
    // days are listed in match order, not sorted.
    if (!DecidedByTheWar(match.tally)) continue;
    ++by_war;
    days += (days.empty() ? "" : ", ") + Number(Get(match.tally, "decided.day"));
  }
  text += "Outcome (decided: the day a side won; by war: a capital taken, or the headquarters destroyed by the enemy;"
          " force/upr/loy: systems taken by troops, in an uprising, by loyalty; held: systems at the end; at capital: the"
          " Alliance's assault/bombardment orders on the Empire's capital)\n" +
          outcome.Text() + "Decided by the war: " + Number(by_war) + " of " + Number(int64_t(matches.size())) +
          (days.empty() ? std::string() : " (days " + days + ")") + "\n\n";

  TextTable forces({"systems", "pairing", "seed", "side", "ships +/-", "squadrons +/-", "regiments +/-",
                    "facilities +/-", "mines+ref +/-", "losses by reason"});
  for (const MatchRecord& match : matches) {
    const Tally& t = match.tally;
    for (int32_t side : {1, 2}) {
      std::vector<std::string> row = MatchCells(match);
      row.push_back(side == 1 ? "A" : "E");
      for (const char* unit : {"ship", "squadron", "regiment"}) {
        // The dot after the unit matters: without it the prefix for "ship" would also take in the
        // losses of "shipyard".
        row.push_back(Number(Get(t, S(side) + "built." + unit)) + "/" + Number(SumOf(t, S(side) + "lost." + unit + ".")));
      }
      int64_t built = 0;
      int64_t lost = 0;
      for (const char* facility : kFacilities) {
        // Built counts are single entries, while losses are split by reason and have to be summed.
        built += Get(t, S(side) + "built." + facility);
        lost += SumOf(t, S(side) + "lost." + facility + ".");
      }
      row.push_back(Number(built) + "/" + Number(lost));
      row.push_back(Number(Get(t, S(side) + "built.mine") + Get(t, S(side) + "built.refinery")) + "/" +
                    Number(SumOf(t, S(side) + "lost.mine.") + SumOf(t, S(side) + "lost.refinery.")));
      row.push_back(Reasons(t, side));
      forces.Add(row);
    }
  }
  text += "Forces built/lost (reasons: 3 control lost, 4 excess, 20 scrapped, 21 maintenance autoscrap, others as the"
          " game numbers them; gone: left the registry unseen)\n" + forces.Text() + "\n";

  TextTable economy({"systems", "pairing", "seed", "side", "short days", "longest", "longest w/ means",
                     "cap/req y1", "y5", "y10", "y20", "refined y1", "y10", "y20"});
  for (const MatchRecord& match : matches) {
    const Tally& t = match.tally;
    for (int32_t side : {1, 2}) {
      std::vector<std::string> row = MatchCells(match);
      row.push_back(side == 1 ? "A" : "E");
      row.push_back(Number(Get(t, S(side) + "maint.short_days")));
      row.push_back(Number(Get(t, S(side) + "maint.longest_short")));
      row.push_back(Number(Get(t, S(side) + "maint.longest_short_with_means")));
      for (int32_t year : {1, 5, 10, 20}) {
        const std::string y = S(side) + "y" + Number(year) + ".";
        // Tests for the entry itself, so a year without a sample shows "-" while a sampled
        // capacity of 0 still shows as a number.
        row.push_back(t.contains(y + "capacity")
                          ? Number(Get(t, y + "capacity")) + "/" + Number(Get(t, y + "required"))
                          : "-");
      }
      for (int32_t year : {1, 10, 20}) {
        const std::string y = S(side) + "y" + Number(year) + ".refined";
        row.push_back(t.contains(y) ? Number(Get(t, y)) : "-");
      }
      economy.Add(row);
    }
  }
  text += "Maintenance (days its capacity was below its requirement, in all and the longest run, and the longest while"
          " it had a construction yard and refined material; capacity/requirement at the years' samples)\n" +
          economy.Text() + "\n";

  TextTable orders({"systems", "pairing", "seed", "side", "orders", "changed nothing", "moves", "moves nothing",
                    "destinations", "dest. nothing", "dropped unsent", "most dropped", "refused"});
  for (const MatchRecord& match : matches) {
    const Tally& t = match.tally;
    for (int32_t side : {1, 2}) {
      std::vector<std::string> row = MatchCells(match);
      row.push_back(side == 1 ? "A" : "E");
      const std::string prefix = S(side) + "orders.";
      const int64_t nothing = SumOf(t, prefix, ".nothing");
      const int64_t dropped = SumOf(t, prefix, ".dropped");
      // The prefix sum also contains the ".nothing" and ".dropped" entries, so both are taken out.
      // Entries of 10 plain, 4 nothing and 3 dropped sum to 17, and 17 - 4 - 3 gives 10 orders
      // sent.
      const int64_t all = SumOf(t, prefix) - nothing - dropped;
      row.push_back(Number(all));
      row.push_back(Number(nothing) + " (" + Percent(nothing, all) + ")");
      // Names ending in ".201.nothing" or ".201.dropped" do not end in ".201", so this is the
      // plain count alone.
      row.push_back(Number(SumOf(t, prefix, ".201")));
      row.push_back(Number(SumOf(t, prefix, ".201.nothing")));
      row.push_back(Number(SumOf(t, prefix, ".214")));
      row.push_back(Number(SumOf(t, prefix, ".214.nothing")));
      row.push_back(Number(dropped));
      // The maker and kind whose orders were dropped most.
      std::string worst = "-";
      int64_t most = 0;
      for (auto it = t.lower_bound(prefix); it != t.end() && it->first.compare(0, prefix.size(), prefix) == 0; ++it) {
        const std::string& name = it->first;
        constexpr size_t kSuffix = 8;  // ".dropped"
        // The strict comparison with a start of 0 passes over empty counts and keeps the first
        // name in sort order on a tie.
        if (name.size() > kSuffix && name.compare(name.size() - kSuffix, kSuffix, ".dropped") == 0 && it->second > most) {
          most = it->second;
          // Cuts off the prefix and the suffix: "s1.orders.x.201.dropped" becomes "x.201",
          // followed by its count.
          worst = name.substr(prefix.size(), name.size() - kSuffix - prefix.size()) + " " + Number(most);
        }
      }
      row.push_back(worst);
      row.push_back(Number(SumOf(t, S(side) + "refused.")));
      orders.Add(row);
    }
  }
  text += "Orders sent (kinds in hex: 201 move, 214 destination, 211 shipyard build, 220-223 bombard, 234 assault, 270"
          " carrier move; a maker is a classic task or the admiral's step; dropped: made, but unsent as it would"
          " change nothing; refused: made, but refused by the game's check)\n" + orders.Text() + "\n";

  TextTable leaders({"systems", "pairing", "seed", "side", "1st taken/days", "2nd taken/days", "both held days",
                      "both first day"});
  for (const MatchRecord& match : matches) {
    const Tally& t = match.tally;
    for (int32_t side : {1, 2}) {
      std::vector<std::string> row = MatchCells(match);
      row.push_back(side == 1 ? "A" : "E");
      // The order of each pair decides which leader fills the "1st" and which the "2nd" column.
      for (const char* leader : side == 1 ? std::array{"35", "34"} : std::array{"32", "30"}) {
        const std::string name = S(side) + "leader." + leader + ".";
        row.push_back(Number(Get(t, name + "captured")) + "/" + Number(Get(t, name + "held_days")));
      }
      row.push_back(Number(Get(t, S(side) + "leaders.both_held_days")));
      // The fallback -1 keeps "never held both" apart from a first day of 0.
      const int64_t first = Get(t, S(side) + "leaders.both_held.day", -1);
      row.push_back(first >= 0 ? Number(first) : "-");
      leaders.Add(row);
    }
  }
  text += "Leaders held (the other side's two leaders, the Empire's Warlord and Regent for A, the Alliance's Heir and"
          " Commander for E: times taken captive and days held, the days both were held at once and the first)\n" +
          leaders.Text() + "\n";

  // Missions by kind over every match: the kinds the data lets either side order, and what each AI did.
  std::set<std::string> kinds;
  std::map<std::string, std::map<std::string, std::pair<int64_t, int64_t>>> by_ai;  // kind -> ai -> sent, won
  std::map<std::string, std::string> data_kinds;
  for (const MatchRecord& match : matches) {
    const Tally& t = match.tally;
    for (const auto& [name, value] : t) {
      if (name.compare(0, 13, "data.mission.") == 0) {
        // 13 is the length of "data.mission.". From "data.mission.52.1" the rest is "52.1", which
        // splits into kind "52" and side "1".
        const std::string rest = name.substr(13);
        const std::string kind = rest.substr(0, rest.find('.'));
        kinds.insert(kind);
        std::string& sides = data_kinds[kind];
        const std::string side = rest.substr(rest.find('.') + 1);
        // The same entry turns up in many matches, so a side already in the list is not added
        // again. Sides "1" and "2" end up as "1,2".
        if (sides.find(side) == std::string::npos) sides += sides.empty() ? side : "," + side;
      }
    }
    for (int32_t side : {1, 2}) {
      const std::string& ai = side == 1 ? match.ai1 : match.ai2;
      // The side is part of the key, so an AI that played both sides gets two columns.
      const std::string who = ai + (side == 1 ? " (A)" : " (E)");
      for (const char* what : {"mission.sent.", "mission.won."}) {
        const std::string prefix = S(side) + what;
        for (auto it = t.lower_bound(prefix); it != t.end() && it->first.compare(0, prefix.size(), prefix) == 0;
             ++it) {
          const std::string kind = it->first.substr(prefix.size());
          kinds.insert(kind);
          // The first access creates the cell with 0 sent and 0 won, so a kind recorded under only
          // one of the two names still has both numbers.
          auto& cell = by_ai[kind][who];
          (std::string_view(what) == "mission.sent." ? cell.first : cell.second) += it->second;
        }
      }
    }
  }
  std::set<std::string> ais;
  for (const auto& [kind, row] : by_ai) {
    // Columns come from the AIs that have at least one mission entry; an AI without any gets no
    // column.
    for (const auto& [ai, cell] : row) ais.insert(ai);
  }
  std::vector<std::string> heading = {"kind", "in the data for"};
  for (const std::string& ai : ais) heading.push_back(ai + " sent/won");
  TextTable missions(heading);
  // Walks the set of kinds rather than by_ai, so a kind known from the data but never ordered
  // still gets a row.
  for (const std::string& kind : kinds) {
    std::vector<std::string> row = {kind, data_kinds.contains(kind) ? data_kinds[kind] : "-"};
    for (const std::string& ai : ais) {
      // This access inserts a zero cell where an AI has none, which prints as "0/0". The cells
      // follow the order of ais, as the headings do.
      const auto& cell = by_ai[kind][ai];
      row.push_back(Number(cell.first) + "/" + Number(cell.second));
    }
    missions.Add(row);
  }
  text += "Missions by kind over every match (hex type codes; 52 espionage; won: the task succeeded)\n" +
          missions.Text();
  return text;
}

}  // namespace qor::app
