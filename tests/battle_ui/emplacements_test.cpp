// The planetary defence emplacements' shared operations: which a side sees, and their guns in words.
#include "battle_ui/plane/emplacements.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qor::battle_ui {
namespace {

BatteryView Emplacement(uint8_t side, bool ion, std::string label = {}) {
  BatteryView e;
  e.side = side;
  e.ion = ion ? 1 : 0;
  e.label = std::move(label);
  return e;
}

// knownAlliance counts for side 0 and knownEmpire for side 1. An emplacement of side 0 that its
// own side knows of stays hidden from side 1 until knownEmpire is set.
TEST(EmplacementsTest, ASideSeesItsOwnDetectedOrFiredEmplacements) {
  BatteryView hidden = Emplacement(1, false);
  EXPECT_FALSE(EmplacementVisibleTo(hidden, 0));
  EXPECT_TRUE(EmplacementVisibleTo(hidden, 1));
  BatteryView detected = hidden;
  detected.knownAlliance = 1;
  EXPECT_TRUE(EmplacementVisibleTo(detected, 0));
  BatteryView detectedByOther = Emplacement(0, false);
  detectedByOther.knownAlliance = 1;
  EXPECT_FALSE(EmplacementVisibleTo(detectedByOther, 1));
  detectedByOther.knownEmpire = 1;
  EXPECT_TRUE(EmplacementVisibleTo(detectedByOther, 1));
  BatteryView fired = hidden;
  // Neither known flag is set here: a shot alone, with 0 as the time since it, shows the
  // emplacement to the other side.
  fired.sinceFired = 0;
  EXPECT_TRUE(EmplacementVisibleTo(fired, 0));
}

// Name and kind together form an entry, so a Hall ion cannon and a Hall battery stay apart. The
// list Hall, ion, Hall, unnamed, Hall gives 3, 1 and 1, with a comma between the first two, "and"
// before the last and "batteries" for the 3.
TEST(EmplacementsTest, TheSummaryCountsEqualNamesAndKindsInOrderOfFirstAppearance) {
  struct Case {
    std::vector<BatteryView> list;
    std::string text;
  };
  const Case cases[] = {
      {{}, ""},
      {{Emplacement(0, true)}, "1 ion cannon"},
      {{Emplacement(0, true), Emplacement(0, true), Emplacement(0, false)}, "2 ion cannons and 1 arclance battery"},
      {{Emplacement(0, false, "Hall"), Emplacement(0, true), Emplacement(0, false, "Hall"), Emplacement(0, false),
        Emplacement(0, false, "Hall")},
       "3 Hall arclance batteries, 1 ion cannon and 1 arclance battery"},
      {{Emplacement(0, false, "Hall"), Emplacement(0, false, "Gate")}, "1 Hall arclance battery and 1 Gate arclance battery"},
      {{Emplacement(0, true, "Hall"), Emplacement(0, false, "Hall")}, "1 Hall ion cannon and 1 Hall arclance battery"},
  };
  for (const Case& c : cases) EXPECT_EQ(WeaponSummaryText(c.list), c.text);
}

}  // namespace
}  // namespace qor::battle_ui
