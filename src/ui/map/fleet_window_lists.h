// The fleet window's fleet list as a small tree (FleetTree): a header cell per fleet of the system, in key
// order, followed by a row per capital ship that shows while the fleet is expanded, each cell's two pictures
// composed once when it is made or its status changes; and the pieces its contents list shares: a unit's
// status flags, the status icons, the cell captions. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/base/object_key.h"
#include "minwin/win32_types.h"
#include "ui/dialogs/fleet_list_item.h"
#include "ui/toolkit/dib_bitmap.h"
#include "ui/toolkit/qor_list_item_list.h"
#include "ui/toolkit/qor_window.h"

namespace qor {
class GameObj;
}

namespace qor::map {

// A unit's status flags, kept in its cell's sort key (a header's are its ships' flags together).
inline constexpr int32_t kCarriesSquadrons = 0x1;
inline constexpr int32_t kCarriesTroops = 0x2;
inline constexpr int32_t kCarriesCharacters = 0x4;
inline constexpr int32_t kUnitEnroute = 0x8;
inline constexpr int32_t kUnitDamaged = 0x10;
inline constexpr int32_t kUnitUnfinished = 0x20;
inline constexpr int32_t kUnitCannotTravel = 0x40;

// The flag word of a fleet-list cell beyond the hidden bit.
inline constexpr uint32_t kFleetCellExpanded = 0x2;
inline constexpr uint32_t kFleetCellHeader = 0x4;
inline constexpr uint32_t kFleetCellOwnSide = 0x8;

inline constexpr int32_t kFleetCellWidth = 91;
// The icon row of the status icons in fleet-list cells and in contents cells.
inline constexpr int32_t kFleetListIconRow = 33;
inline constexpr int32_t kContentsIconRow = 23;

// What a capital ship carries and how it stands (the flags above).
int32_t UnitStatusFlags(const GameObj& ship);
// The squadron, troop, character and no-travel icons of `flags` in side 1's art for side 1, else side 2's.
void DrawStatusIcons(ui::DibBitmap* bitmap, int32_t side, int32_t flags, bool in_fleet_list);
// With enhancements the description, broken into two lines right after the name; else the display name.
std::string CellCaption(const GameObj& object, bool enhancements);

inline constexpr int32_t kContentsCellWidth = 125;
inline constexpr int32_t kContentsCellHeight = 50;

// A contents cell of the object with its caption: its small picture at (28, 4) over the cell's picture, a
// ship's status icons, and on the selected picture the contents frame of `contents_side`, the side whose
// contents are shown.
std::unique_ptr<dialogs::FleetListItem> MakeContentsCell(ui::HMODULE pictures, const GameObj& object,
                                                         int32_t contents_side, bool enhancements);

// The dotted segments of the tree, at cell height H.
enum class TreeLine {
  kNewHeaderStub,      // (2, 6) to (5, 6)
  kRedrawnHeaderStub,  // (2, 6) to (6, 6)
  kExpandedHeader,     // (2, 6) to (2, H)
  kRowTop,             // (2, 0) to (2, 6)
  kRowStub,            // (2, 6) to (5, 6)
  kFullLine,           // (2, 0) to (2, H)
};

class FleetTree {
 public:
  // Called with every key the lists show, so the window watches it.
  using Watch = std::function<void(ObjectKey)>;

  // `items` are the fleet list's cells; `pictures` the window's unit picture library; `model` the window's
  // background, whose format the cell pictures take; `dc` the window's memory DC and `pen` its dotted pen
  // (both the window's). `player_side` is 1 or 2; enhancements choose cells 70 high (else 50) and captions.
  FleetTree(ui::QorListItemList& items, ui::HMODULE pictures, const ui::DibBitmap* model, ui::HDC dc,
            minwin::HPEN pen, int32_t player_side, bool enhancements);
  ~FleetTree();
  FleetTree(const FleetTree&) = delete;
  FleetTree& operator=(const FleetTree&) = delete;

  // Brings the cells in line with the system's fleets (its view for the player side): a header added at
  // its key's place for a fleet that arrived, the header and rows of one that left deleted, every fleet's
  // rows updated. Answers the shown side: the player side when it has a fleet there, else the other side
  // when fleets are present, else the system's allegiance.
  int32_t Merge(const GameObj& system, const Watch& watch);
  // A new collapsed header for the fleet before `position` (the end appends) with its rows; `position`
  // moves to the header and, through UpdateFleetRows, past the fleet's rows.
  void AddFleetHeader(const GameObj& fleet, ui::QorListItemList::Node& position, const Watch& watch);
  // From the fleet's header at `position`: renews its caption and tree line, adds, updates and deletes the
  // rows of its ships, redraws the header when their status changed; `position` ends past the rows.
  void UpdateFleetRows(const GameObj& fleet, ui::QorListItemList::Node& position, const Watch& watch);
  // The full line onto both pictures of a row that another row follows.
  void ExtendTreeLine(ui::QorListItem& row);

  int32_t CellHeight() const { return cell_height_; }

 private:
  static dialogs::FleetListItem& Cell(ui::QorListItemList::Node node);
  // Draws the segment straight into a DIB section.
  void Draw(ui::DibBitmap* picture, TreeLine line) const;
  // Draws the segment into the work picture and copies it onto both pictures of the cell.
  void CopyLine(ui::QorListItem& cell, TreeLine line);
  void ComposeHeader(const GameObj& fleet, dialogs::FleetListItem& header, bool fresh);
  void ComposeRow(const GameObj& ship, int32_t fleet_side, dialogs::FleetListItem& row);
  void DeleteCell(ui::QorListItemList::Node& position);

  ui::QorListItemList& items_;
  ui::HMODULE pictures_ = nullptr;
  const ui::DibBitmap* model_ = nullptr;
  ui::HDC dc_ = 0;
  minwin::HPEN pen_ = 0;
  int32_t player_side_ = 1;
  bool enhancements_ = true;
  int32_t cell_height_ = 70;
  std::unique_ptr<ui::DibBitmap> work_;
};

}  // namespace qor::map
