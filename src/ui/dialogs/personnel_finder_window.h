// The personnel finder (PersonnelFinderWindow): the characters of the side its side tabs choose, each with
// where it is and in what state, or the systems and fleets that hold that side's special forces with their
// counts by type; it takes the player to the chosen row. Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "ui/dialogs/finder_window.h"
#include "ui/toolkit/qor_list_item_list.h"

namespace qor {
class Character;
}

namespace qor::ui {
class ObjectListItem;
}

namespace qor::dialogs {

inline constexpr int32_t kPersonnelCategories = 110;
inline constexpr int32_t kPlacesCategory = 2;
inline constexpr int32_t kCharactersCategory = 3;
// The special-force types of each side in display order (record type 0x3c, record ids).
inline constexpr uint32_t kSpecialForceTypes[2][4] = {{4, 2, 1, 3}, {7, 6, 8, 5}};

// The row text of a character and whether its row shows (the item's visible word).
void DescribePersonnel(const Character& character, ui::ObjectListItem& item);
// Appends the detail between the start-up texts that open and close a detail.
void AppendDetail(std::string& text, const std::string& detail);
void DrawSpecialForceCounts(const FinderBrushes& brushes, const GameObj& location, int32_t side, ui::HDC dc);

class PersonnelFinderWindow : public FinderWindow {
 public:
  PersonnelFinderWindow(ui::HMODULE module, int32_t x, int32_t y, int32_t width, int32_t height,
                        map::GalaxyWindow* galaxy, int32_t window_id);
  ~PersonnelFinderWindow() override;

  ui::LRESULT WindowProc(uint32_t message, ui::WPARAM wParam, ui::LPARAM lParam) override;
  void CreateControls() override;
  void OnCommand(ui::WPARAM wParam, ui::LPARAM lParam) override;

  // Refills the list (the character or the location list) for the chosen side and shows it.
  void Fill(ui::VisibleItemList& list);

  ui::VisibleItemList& Characters() { return characters_; }
  ui::VisibleItemList& Locations() { return locations_; }
  ui::QorTabControl* Categories() const { return categories_; }

 private:
  void Refill() override;
  void FillForTab(int32_t tab) override;
  bool MatchesAfterTabChange() const override { return false; }
  void OnGoToButton() override;
  // Closes only when the screen could show the object.
  void OnFieldEnter() override;
  void OnRowActivated() override { GoTo(SelectedKey()); }
  // The field takes the object's name (a character's type name), not the row's text.
  void OnRowChosen() override;
  int32_t ChosenSide() const;
  int32_t Category() const;

  ui::QorTabControl* categories_ = nullptr;
  ui::VisibleItemList characters_;
  ui::VisibleItemList locations_;
  FinderBrushes brushes_{};
};

}  // namespace qor::dialogs
