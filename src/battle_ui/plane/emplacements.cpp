/*
 * Decides whether a side may see a planetary emplacement, and turns a group of emplacements into a
 * counted phrase; the two functions share no state.
 */
#include "battle_ui/plane/emplacements.h"

#include <vector>

namespace qor::battle_ui {

bool EmplacementVisibleTo(const BatteryView& emplacement, uint8_t side) {
  const uint8_t detected = side == 0 ? emplacement.knownAlliance : emplacement.knownEmpire;
  return emplacement.side == side || detected != 0 || emplacement.sinceFired >= 0;
}

std::string WeaponSummaryText(std::span<const BatteryView> emplacements) {
  // Borrows the label from the caller's span, so an entry must not outlive the emplacements it was
  // built from.
  struct Entry {
    const std::string* name;
    bool ion;
    int32_t count;
  };
  std::vector<Entry> entries;
  for (const BatteryView& e : emplacements) {
    const bool ion = e.ion == 1;
    bool joined = false;
    for (Entry& entry : entries) {
      if (*entry.name == e.label && entry.ion == ion) {
        ++entry.count;
        joined = true;
        break;
      }
    }
    if (!joined) entries.push_back({&e.label, ion, 1});
  }
  std::string text;
  for (size_t i = 0; i < entries.size(); ++i) {
    const Entry& entry = entries[i];
    // Only the last entry is joined by " and ": three entries read "a, b and c", two read "a and
    // b".
    if (i > 0) text += i + 1 == entries.size() ? " and " : ", ";
    text += std::to_string(entry.count);
    if (!entry.name->empty()) text += " " + *entry.name;
    const bool plural = entry.count > 1;
    text += entry.ion ? (plural ? " ion cannons" : " ion cannon") : (plural ? " arclance batteries" : " arclance battery");
  }
  return text;
}

}  // namespace qor::battle_ui
