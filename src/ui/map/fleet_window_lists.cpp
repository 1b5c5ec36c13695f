/*
 * Builds the cell pictures of the fleet window's two lists and brings the fleet list in line with
 * a system's fleets without rebuilding it. Merge walks the fleets and the existing cells side by
 * side by ascending key, and one cursor, passed by reference through AddFleetHeader,
 * UpdateFleetRows and DeleteCell, marks how far the list has been matched. Cells that still match
 * are kept, with their expansion flag. Each fleet cell keeps its status flags in sort_key, and a
 * row or an existing header is composed again when those flags differ. Tree lines are drawn
 * through GDI, the rest by bitmap copies.
 */
#include "ui/map/fleet_window_lists.h"

#include <iterator>

#include "core/objects/child_iterator.h"
#include "core/objects/game_obj.h"
#include "minwin/device_context.h"
#include "minwin/draw_primitives.h"
#include "minwin/gdi_object.h"
#include "minwin/palette.h"
#include "ui/dialogs/fleet_description.h"
#include "ui/map/object_list_item_builder.h"
#include "ui/toolkit/qor_app.h"
#include "ui/toolkit/resource_slots.h"
#include "ui/toolkit/toolkit_state.h"

namespace qor::map {

namespace {

constexpr uint8_t kResourceLoad = 10;
constexpr uint16_t kSideArtStep = 50;
constexpr uint16_t kFleetIcon = 10400;
constexpr uint16_t kSelectedOverlay = 10401;
constexpr uint16_t kFleetEnrouteMark = 10423;
constexpr uint16_t kFleetDamagedMark = 10424;
constexpr uint16_t kContentsFrame = 10420;
constexpr int32_t kContentsPictureX = 28;
constexpr int32_t kContentsPictureY = 4;
constexpr int32_t kMarkX = 5;
constexpr int32_t kMarkY = 5;
constexpr int32_t kShipPictureX = 5;
constexpr int32_t kShipPictureY = 15;
// The columns the tree's vertical line runs in, cleared when a fleet collapses.
constexpr int32_t kTreeColumns = 3;

// One status icon: the flag that calls for it, its resource id for side 1 and its x in the cell.
// The y comes from the list the cell belongs to.
struct StatusIcon {
  int32_t flag;
  uint16_t side1_id;
  int32_t x;
};
// The icons stand 16 pixels apart, at 9, 25, 41 and 57. The en route, damaged and unfinished flags
// have no entry, so they draw nothing here, yet a change in them still counts as a change of
// status.
constexpr StatusIcon kStatusIcons[] = {
    {kCarriesSquadrons, 10404, 25}, {kCarriesTroops, 10405, 41}, {kCarriesCharacters, 10406, 57},
    {kUnitCannotTravel, 10430, 9}};

// Side 1 uses the id as it is and any other value adds the step, so 10404 stays 10404 for side 1
// and becomes 10454 for side 2.
uint16_t SideArt(int32_t side, uint16_t side1_id) {
  return side == 1 ? side1_id : static_cast<uint16_t>(side1_id + kSideArtStep);
}

std::unique_ptr<ui::DibBitmap> LoadStrategyArt(int32_t side, uint16_t side1_id) {
  return ui::DibBitmap::ConstructFromResourceId(ui::StrategyScreenLibrary(), SideArt(side, side1_id), kResourceLoad);
}

// A plain copy of a cell picture that keeps its transparent index.
std::unique_ptr<ui::DibBitmap> Duplicate(const ui::DibBitmap& picture) {
  auto copy = ui::DibBitmap::ConstructBlankLike(picture.Width(), picture.Height(), &picture);
  ui::DibBitmap::CopyTo(&picture, copy.get(), 0, 0, 0, 0, 0, 0);
  copy->SetKeyIndex(picture.KeyIndex());
  return copy;
}

// Falls back to index 0 when there is no loaded picture, so callers can fill a cell even if its
// art failed to load.
uint8_t KeyOf(const ui::DibBitmap* picture) {
  return picture != nullptr && picture->IsLoaded() ? picture->KeyIndex() : 0;
}

bool IsHeader(const dialogs::FleetListItem& cell) { return (cell.flag_word & kFleetCellHeader) != 0; }

void SetHidden(dialogs::FleetListItem& row, bool hidden) {
  row.flag_word = hidden ? row.flag_word | dialogs::kFleetItemHidden : row.flag_word & ~dialogs::kFleetItemHidden;
}

}  // namespace

// The flags are worked out afresh from the ship's children and state at each call. Callers compare
// the result with the one stored in a cell to decide whether its picture is out of date.
int32_t UnitStatusFlags(const GameObj& ship) {
  int32_t flags = 0;
  if (FightSquadIterator::Existing(&ship).Any() != 0) flags |= kCarriesSquadrons;
  if (TroopRegIterator::Existing(&ship).Any() != 0) flags |= kCarriesTroops;
  if (RoleIterator::Existing(&ship).Any() != 0) flags |= kCarriesCharacters;
  if (ship.GetEnroute() != 0) flags |= kUnitEnroute;
  if (ship.GetDamaged() != 0) flags |= kUnitDamaged;
  if (ship.GetCompleted() == 0) flags |= kUnitUnfinished;
  if (ship.GetTravelTimeFactor(1) == 0) flags |= kUnitCannotTravel;
  return flags;
}

void DrawStatusIcons(ui::DibBitmap* bitmap, int32_t side, int32_t flags, bool in_fleet_list) {
  const int32_t y = in_fleet_list ? kFleetListIconRow : kContentsIconRow;
  for (const StatusIcon& icon : kStatusIcons) {
    if ((flags & icon.flag) == 0) continue;
    ui::DibBitmap::CopyTransparent(LoadStrategyArt(side, icon.side1_id).get(), bitmap, icon.x, y);
  }
}

// The line break overwrites the character after the name instead of being inserted: with a
// five-letter name, text[5] becomes the newline. It falls in the right place only if the
// description begins with the name. A description no longer than the name is left as it is.
std::string CellCaption(const GameObj& object, bool enhancements) {
  if (!enhancements) return object.GetNameRef();
  std::string text = dialogs::DescribeFleet(object);
  const size_t name_length = object.GetNameRef().size();
  if (text.size() > name_length) text[name_length] = '\n';
  return text;
}

// The frame follows contents_side, while the status icons follow the object's own side. The
// selected picture is a copy of the finished normal one with the frame laid over it, so the icons
// have to be drawn before the copy is made.
std::unique_ptr<dialogs::FleetListItem> MakeContentsCell(ui::HMODULE pictures, const GameObj& object,
                                                         int32_t contents_side, bool enhancements) {
  auto cell = std::make_unique<dialogs::FleetListItem>(object.GetKey());
  cell->name = CellCaption(object, enhancements);
  const std::unique_ptr<ui::DibBitmap> picture = BuildObjectListItem(pictures, object.GetKey(), &object, 0, 1);
  const std::unique_ptr<ui::DibBitmap> frame = LoadStrategyArt(contents_side, kContentsFrame);
  // The blank cell is modelled on the frame, or on the object's picture when the frame did not
  // load.
  const ui::DibBitmap* model = frame->IsLoaded() ? frame.get() : picture.get();
  auto normal = ui::DibBitmap::ConstructBlankLike(kContentsCellWidth, kContentsCellHeight, model);
  ui::DibBitmap::FillRect(normal.get(), 0, 0, kContentsCellWidth, kContentsCellHeight, KeyOf(picture.get()));
  normal->SetKeyIndex(KeyOf(picture.get()));
  ui::DibBitmap::CopyTo(picture.get(), normal.get(), kContentsPictureX, kContentsPictureY, 0, 0, 0, 0);
  const uint32_t code = object.GetKey().GetTypeCode();
  // Objects with type codes outside 0x14 to 0x1B, both ends included, get no status icons and are
  // not asked for their status.
  if (code >= 0x14 && code <= 0x1B) {
    DrawStatusIcons(normal.get(), object.GetControlKind(), UnitStatusFlags(object), false);
  }
  auto selected = Duplicate(*normal);
  ui::DibBitmap::CopyTransparent(frame.get(), selected.get(), 1, 1);
  cell->SetBitmaps(std::move(normal), std::move(selected));
  return cell;
}

// work_ is built with cell_height_, so cell_height_ has to be declared before it in the class:
// members are initialised in declaration order, not in the order of this list.
FleetTree::FleetTree(ui::QorListItemList& items, ui::HMODULE pictures, const ui::DibBitmap* model, ui::HDC dc,
                     minwin::HPEN pen, int32_t player_side, bool enhancements)
    : items_(items),
      pictures_(pictures),
      model_(model),
      dc_(dc),
      pen_(pen),
      player_side_(player_side),
      enhancements_(enhancements),
      cell_height_(enhancements ? 70 : 50),
      work_(ui::DibBitmap::ConstructDibSectionLike(kFleetCellWidth, cell_height_, model, dc)) {
  // Index 0 is transparent in the scratch picture. Filling it with 0 and drawing a line leaves
  // just the line's pixels to be copied.
  work_->SetKeyIndex(0);
}

FleetTree::~FleetTree() = default;

// The node must not be the end of the list, since it is dereferenced unchecked.
dialogs::FleetListItem& FleetTree::Cell(ui::QorListItemList::Node node) {
  // The fleet items hold only the cells made here.
  return static_cast<dialogs::FleetListItem&>(**node);
}

// Draws straight into a picture that has a DIB section, because GDI needs a bitmap it can select;
// other pictures are skipped. With 50-pixel cells the full line runs from (2,0) to (2,50), one
// past the last pixel row, so it meets the line of the cell below.
void FleetTree::Draw(ui::DibBitmap* picture, TreeLine line) const {
  if (picture == nullptr || picture->DibSectionHandle() == 0) return;
  minwin::POINT points[2]{};
  const int32_t h = cell_height_;
  switch (line) {
    case TreeLine::kNewHeaderStub: points[0] = {2, 6}, points[1] = {5, 6}; break;
    case TreeLine::kRedrawnHeaderStub: points[0] = {2, 6}, points[1] = {6, 6}; break;
    case TreeLine::kExpandedHeader: points[0] = {2, 6}, points[1] = {2, h}; break;
    case TreeLine::kRowTop: points[0] = {2, 0}, points[1] = {2, 6}; break;
    case TreeLine::kRowStub: points[0] = {2, 6}, points[1] = {5, 6}; break;
    case TreeLine::kFullLine: points[0] = {2, 0}, points[1] = {2, h}; break;
  }
  const minwin::HGDIOBJ previous_bitmap = minwin::SelectObject(dc_, picture->DibSectionHandle());
  const ui::HPALETTE previous_palette = minwin::SelectPalette(dc_, ui::Toolkit().game_palette, 0);
  const minwin::HGDIOBJ previous_pen = minwin::SelectObject(dc_, pen_);
  // The gaps between the dots keep what lies under them.
  const int32_t previous_mode = minwin::SetBkMode(dc_, minwin::TRANSPARENT);
  minwin::Polyline(dc_, points, 2);
  minwin::SetBkMode(dc_, previous_mode);
  minwin::SelectObject(dc_, previous_pen);
  minwin::SelectPalette(dc_, previous_palette, 0);
  // The picture has to leave the device context again, as GDI cannot select a bitmap into a second
  // context while it is held by one.
  minwin::SelectObject(dc_, previous_bitmap);
}

// Stamps a line over both pictures of a cell, which must already be set. This can only add pixels:
// taking a line away needs the columns cleared or the picture composed again.
void FleetTree::CopyLine(ui::QorListItem& cell, TreeLine line) {
  ui::DibBitmap::FillRect(work_.get(), 0, 0, kFleetCellWidth, cell_height_, 0);
  Draw(work_.get(), line);
  ui::DibBitmap::CopyTransparent(work_.get(), cell.NormalBitmap(), 0, 0);
  ui::DibBitmap::CopyTransparent(work_.get(), cell.SelectedBitmap(), 0, 0);
}

void FleetTree::ExtendTreeLine(ui::QorListItem& row) { CopyLine(row, TreeLine::kFullLine); }

// A fresh header has no ships counted yet, so it gets neither status icons nor the line down to
// its rows. UpdateFleetRows composes it again with fresh false once the ships' flags are known and
// differ from those stored.
void FleetTree::ComposeHeader(const GameObj& fleet, dialogs::FleetListItem& header, bool fresh) {
  const int32_t side = fleet.GetControlKind();
  const std::unique_ptr<ui::DibBitmap> icon = LoadStrategyArt(side, kFleetIcon);
  auto normal = ui::DibBitmap::ConstructDibSectionLike(kFleetCellWidth, cell_height_, model_, dc_);
  ui::DibBitmap::FillRect(normal.get(), 0, 0, kFleetCellWidth, cell_height_, KeyOf(icon.get()));
  normal->SetKeyIndex(KeyOf(icon.get()));
  if (fleet.GetEnroute() != 0) {
    ui::DibBitmap::CopyTransparent(LoadStrategyArt(side, kFleetEnrouteMark).get(), normal.get(), kMarkX, kMarkY);
  }
  if (fleet.GetDamaged() != 0) {
    ui::DibBitmap::CopyTransparent(LoadStrategyArt(side, kFleetDamagedMark).get(), normal.get(), kMarkX, kMarkY);
  }
  // The icon goes on after the marks because all three share the same position; the marks show
  // where the icon is transparent.
  ui::DibBitmap::CopyTransparent(icon.get(), normal.get(), kMarkX, kMarkY);
  Draw(normal.get(), fresh ? TreeLine::kNewHeaderStub : TreeLine::kRedrawnHeaderStub);
  if (!fresh) {
    // A redrawn expanded header keeps its line down to its rows.
    if ((header.flag_word & kFleetCellExpanded) != 0) Draw(normal.get(), TreeLine::kExpandedHeader);
    DrawStatusIcons(normal.get(), side, header.sort_key, true);
  }
  auto selected = Duplicate(*normal);
  ui::DibBitmap::CopyTransparent(LoadStrategyArt(side, kSelectedOverlay).get(), selected.get(), 0, 0);
  header.SetBitmaps(std::move(normal), std::move(selected));
}

// row.sort_key must be set before the call, as the icons are drawn from it. The selection overlay
// takes the fleet's side, the icons the ship's own.
void FleetTree::ComposeRow(const GameObj& ship, int32_t fleet_side, dialogs::FleetListItem& row) {
  const std::unique_ptr<ui::DibBitmap> picture = BuildObjectListItem(pictures_, ship.GetKey(), &ship, 0, 1);
  auto normal = ui::DibBitmap::ConstructBlankLike(kFleetCellWidth, cell_height_, model_);
  ui::DibBitmap::FillRect(normal.get(), 0, 0, kFleetCellWidth, cell_height_, KeyOf(picture.get()));
  normal->SetKeyIndex(KeyOf(picture.get()));
  ui::DibBitmap::CopyTransparent(picture.get(), normal.get(), kShipPictureX, kShipPictureY);
  // The row's picture is not made as a DIB section, so each line is drawn on work_ and copied
  // over. Together they form a corner: down from (2,0) to (2,6), then right to (5,6).
  for (TreeLine line : {TreeLine::kRowTop, TreeLine::kRowStub}) {
    ui::DibBitmap::FillRect(work_.get(), 0, 0, kFleetCellWidth, cell_height_, 0);
    Draw(work_.get(), line);
    ui::DibBitmap::CopyTransparent(work_.get(), normal.get(), 0, 0);
  }
  DrawStatusIcons(normal.get(), ship.GetControlKind(), row.sort_key, true);
  auto selected = Duplicate(*normal);
  ui::DibBitmap::CopyTransparent(LoadStrategyArt(fleet_side, kSelectedOverlay).get(), selected.get(), 0, 0);
  row.SetBitmaps(std::move(normal), std::move(selected));
}

void FleetTree::DeleteCell(ui::QorListItemList::Node& position) {
  ui::QorListItem* cell = *position;
  // The cursor steps on before the cell is unlinked, because its old node goes with the cell.
  // Remove only unlinks, so the cell is deleted here.
  position = std::next(position);
  items_.Remove(cell);
  delete cell;
}

// Both sequences must ascend by key. With headers 3 and 5 in the list and fleets 3, 4 and 7 in the
// system, 3 is updated, 4 is inserted before 5, 5 is deleted with its rows when 7 comes up, and 7
// is appended.
int32_t FleetTree::Merge(const GameObj& system, const Watch& watch) {
  // The side to show is the system's own when it has no fleets, the player's when at least one
  // fleet is his, and otherwise the other side. For player side 1, fleets of side 2 alone give 2.
  int32_t shown = system.GetControlKind();
  bool any_fleet = false;
  ui::QorListItemList::Node position = items_.Begin();
  for (GameObj* fleet : FleetIterator::Existing(&system)) {
    if (!any_fleet) shown = player_side_ == 1 ? 2 : 1;
    any_fleet = true;
    if (fleet->GetControlKind() == player_side_) shown = player_side_;
    const uint32_t key = fleet->GetKey().Value();
    while (true) {
      if (position == items_.End()) {
        AddFleetHeader(*fleet, position, watch);
        break;
      }
      dialogs::FleetListItem& cell = Cell(position);
      const uint32_t header_key = cell.key.Value();
      if (!IsHeader(cell) || header_key < key) {
        // A fleet that left: its header and rows go.
        do {
          // Deletes before testing, since the cursor usually stands on the departed header itself,
          // which would end a plain while loop at once.
          DeleteCell(position);
        } while (position != items_.End() && !IsHeader(Cell(position)));
        // The cell reference points to a deleted item by now, so the loop starts over and reads
        // the cursor again for the same fleet.
        continue;
      }
      if (key < header_key) {
        AddFleetHeader(*fleet, position, watch);
      } else {
        // Called here for a matched fleet only; AddFleetHeader makes the call itself for a new
        // one.
        watch(fleet->GetKey());
        UpdateFleetRows(*fleet, position, watch);
      }
      break;
    }
  }
  while (position != items_.End()) DeleteCell(position);
  return shown;
}

void FleetTree::AddFleetHeader(const GameObj& fleet, ui::QorListItemList::Node& position, const Watch& watch) {
  watch(fleet.GetKey());
  auto* header = new dialogs::FleetListItem(fleet.GetKey());
  header->flag_word = kFleetCellHeader;
  if (fleet.GetControlKind() == player_side_) header->flag_word |= kFleetCellOwnSide;
  ComposeHeader(fleet, *header, true);
  header->name = CellCaption(fleet, enhancements_);
  // A null neighbour stands for the end of the list. When the insertion fails the header is still
  // owned here and is deleted, and the cursor stays where it was for the next fleet.
  if (items_.InsertBefore(header, position == items_.End() ? nullptr : *position) == 0) {
    delete header;
    return;
  }
  // UpdateFleetRows expects the cursor on the header. What follows the new header belongs to
  // another fleet or is the end, so all its ships are added as new rows.
  position = items_.FindNode(header);
  UpdateFleetRows(fleet, position, watch);
}

// Takes the cursor on the fleet's header and leaves it on the next header or at the end, which
// Merge relies on. Rows of a collapsed fleet are built and updated too, just hidden, so the
// header's status covers ships that are not on view.
void FleetTree::UpdateFleetRows(const GameObj& fleet, ui::QorListItemList::Node& position, const Watch& watch) {
  dialogs::FleetListItem& header = Cell(position);
  header.name = CellCaption(fleet, enhancements_);
  const bool expanded = (header.flag_word & kFleetCellExpanded) != 0;
  if (expanded) {
    CopyLine(header, TreeLine::kExpandedHeader);
  } else {
    for (ui::DibBitmap* picture : {header.NormalBitmap(), header.SelectedBitmap()}) {
      // Clears columns 0 to 2, where an earlier expansion left its line at x 2. The rest of the
      // stub, from x 3 on, stays.
      ui::DibBitmap::FillRect(picture, 0, 0, kTreeColumns, cell_height_, KeyOf(picture));
    }
  }
  ++position;
  const int32_t fleet_side = fleet.GetControlKind();
  dialogs::FleetListItem* previous = nullptr;
  int32_t status = 0;
  for (GameObj* ship : CapShipIterator::Existing(&fleet)) {
    watch(ship->GetKey());
    const int32_t flags = UnitStatusFlags(*ship);
    // The header shows the union of its ships' flags: one ship carrying troops and another
    // carrying characters give it both icons.
    status |= flags;
    const uint32_t key = ship->GetKey().Value();
    while (position != items_.End() && !IsHeader(Cell(position)) && Cell(position).key.Value() < key) {
      // A ship that left the fleet.
      DeleteCell(position);
    }
    if (position != items_.End() && !IsHeader(Cell(position)) && Cell(position).key.Value() == key) {
      dialogs::FleetListItem& row = Cell(position);
      // A row's line can run to its bottom edge only once another row is known to follow, so it is
      // extended when the next ship is reached. That also restores the line on a row that was just
      // composed again with its short corner.
      if (previous != nullptr) ExtendTreeLine(*previous);
      if (row.sort_key != flags) {
        row.sort_key = flags;
        ComposeRow(*ship, fleet_side, row);
      }
      row.name = CellCaption(*ship, enhancements_);
      SetHidden(row, !expanded);
      previous = &row;
      ++position;
      continue;
    }
    auto* row = new dialogs::FleetListItem(ship->GetKey());
    if (ship->GetControlKind() == player_side_) row->flag_word |= kFleetCellOwnSide;
    row->sort_key = flags;
    ComposeRow(*ship, fleet_side, *row);
    row->name = CellCaption(*ship, enhancements_);
    SetHidden(*row, !expanded);
    // The row goes in before the cursor, which therefore already stands on the cell to compare
    // with the next ship and is not moved.
    if (items_.InsertBefore(row, position == items_.End() ? nullptr : *position) == 0) {
      delete row;
      // previous is left alone, so no line is drawn down to a row that was not added.
      continue;
    }
    if (previous != nullptr) ExtendTreeLine(*previous);
    previous = row;
  }
  // Ships that left after the fleet's last one.
  while (position != items_.End() && !IsHeader(Cell(position))) DeleteCell(position);
  // This has to wait until the loop has seen all the ships. Passing false for fresh adds the icons
  // and, if the fleet is expanded, the line down to its rows, which the new picture would
  // otherwise lack.
  if (status != header.sort_key) {
    header.sort_key = status;
    ComposeHeader(fleet, header, false);
  }
}

}  // namespace qor::map
