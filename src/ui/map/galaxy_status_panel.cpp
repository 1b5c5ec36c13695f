// The galaxy window's top strip: the three resource counters filled from the local side, the day and the
// speed picture, and the encyclopedia's topic list made with the first refresh.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/base/id_map.h"
#include "core/base/object_key.h"
#include "core/base/text_ref.h"
#include "core/objects/object_type_db.h"
#include "core/objects/typed_lookup.h"
#include "core/tables/dat_record.h"
#include "app/app_globals.h"
#include "app/qorvessan_application.h"
#include "minwin/window.h"
#include "minwin/window_paint.h"
#include "ui/map/galaxy_window.h"
#include "ui/player/galaxy_screen.h"
#include "ui/toolkit/dib_bitmap.h"
#include "ui/toolkit/qor_app.h"
#include "ui/toolkit/qor_list_item.h"
#include "ui/toolkit/qor_list_item_list.h"
#include "ui/toolkit/resource_slots.h"
#include "ui/toolkit/startup_asset_store.h"
#include "world/side.h"
#include "world/system.h"

namespace qor::map {

namespace {

constexpr int32_t kSpeedPictureY = 20;
// Both tables are indexed by side_ - 1. The x values are counted before the centring offset, which
// ShowDayAndSpeed adds; the y needs none.
constexpr int32_t kSpeedPictureX[2] = {167, 561};
// Levels 0-3, then level 4, by side.
constexpr uint16_t kSpeedPictures[2][5] = {{11580, 11581, 11582, 11583, 11588}, {11584, 11585, 11586, 11587, 11589}};

// Type names keep their string id with bit 15 inverted.
std::string LoadTypeNameText(TextRef packed) { return LoadTextRef((packed & 0xFFFF0000u) | ((packed & 0xFFFFu) ^ 0x8000u)); }

// The codes 0x20 and 0x21 fall between the two open ranges and are refused. From 0x50 to 0x7F the
// record's word 27 decides: 0x55 passes with a zero there and fails with a 3.
bool IsTopicType(const DatRecord& record) {
  const int32_t code = record.GetTypeCode();
  if ((code >= 0x08 && code <= 0x1F) || (code >= 0x22 && code <= 0x3F)) return true;
  return code >= 0x50 && code <= 0x7F && record.GetWord(27) == 0;
}

// One topic per name string: the first record or system with a name keeps its item.
void AddTopic(ui::QorListItemList& topics, const DatRecord& record, const std::string& fallback, ObjectKey key) {
  const TextRef name = record.GetNameText();
  // The low 12 bits with bit 12 set keep the ids between 0x1000 and 0x1FFF: a name ending in 0x234
  // gets 0x1234. Equal low bits count as the same name.
  const int32_t id = static_cast<int32_t>((name & 0xFFF) | 0x1000);
  if (topics.FindById(id) != nullptr) return;
  auto item = std::make_unique<ui::ObjectListItem>(id, key);
  item->name = LoadTypeNameText(name);
  if (item->name.empty()) item->name = fallback;
  // A nonzero result means the list has taken the item, so the pointer lets go; after a refusal it
  // still owns the item and frees it here.
  if (topics.Insert(item.get()) != 0) item.release();
}

}  // namespace

void GalaxyWindow::RefreshStatusPanel() {
  sector_items_.clear();
  // Dropped together with the items, because OnPaint reads the hovered sector's place and name
  // through this pointer.
  hovered_sector_ = nullptr;
  hover_label_.SetText(nullptr);
  BuildSectorItems();
  // The screen is made for the local side, so its own side names the Side to read.
  if (const qor::Side* side = FindSideView(side_, side_); side != nullptr) {
    SetResourceCounter(player::kRawCounter, side->GetRawMaterial(), 0);
    SetResourceCounter(player::kRefinedCounter, side->GetRefinedMaterial(), 0);
    const MaintPair maintenance = side->GetMaintState();
    // The value goes below zero when more is allocated than there is capacity: 50 against 62
    // passes -12, with 50 beside it.
    SetResourceCounter(player::kMaintenanceCounter, maintenance.capacity - maintenance.allocated, maintenance.capacity);
  }
  if (topic_list_ == nullptr) BuildTopicList();
  modal_wait_ = 0;
  EnableControls();
}

// Type records go first and systems second, and the order decides: AddTopic keeps the first item
// of a name, so a type wins over a system with the same name id.
void GalaxyWindow::BuildTopicList() {
  topic_list_ = std::make_unique<ui::QorListItemList>(ui::kSortByName);
  ObjectRefList records;
  ListAllTypeKeys(records);
  for (const auto& [id, node] : records.GetItems()) {
    const ObjectKey key = static_cast<const ObjectRefNode&>(*node).GetKey();
    const DatRecord* record = FindTypeRecord(TypeKey(key.Value()));
    if (record == nullptr || !IsTopicType(*record)) continue;
    // The type's topic carries no object: a null key with the type code on top.
    const ObjectKey topic = ObjectKey::Make(static_cast<uint32_t>(record->GetTypeCode()), 2);
    AddTopic(*topic_list_, *record, record->GetName(), topic);
  }
  for (System* system = FirstSystemView(side_); system != nullptr;
       system = NextObjectInTypeRange<System>(system, lookup_range::kSystem, 1)) {
    const DatRecord* record = FindTypeRecord(system->GetTypeKey());
    // A system's topic carries the system's own key. Its text still comes from the type record,
    // and the system's name serves only when that string is empty.
    if (record != nullptr) AddTopic(*topic_list_, *record, system->GetName(), system->GetKey());
  }
}

void GalaxyWindow::SetDayAndSpeed(int32_t day, int32_t speed) { ShowDayAndSpeed(day, speed, 0); }

// A day of 0 leaves the day label alone. A nonzero force redraws an unchanged level, which
// BuildBackground needs because a freshly composed background has no speed picture.
void GalaxyWindow::ShowDayAndSpeed(int32_t day, int32_t level, int32_t force) {
  if (day != 0) {
    day_label_.SetTextAndRefresh(Handle(), offscreen_dc_, std::to_string(static_cast<uint32_t>(day)).c_str());
  }
  // Placed before the early return, so the latency is renewed even when the speed has not changed.
  if ((app::AppGetStartFlags() & app::kStartLanSwitch) != 0) UpdateLatencyLabel();
  if (force == 0 && level == speed_level_) return;
  // Stored before the checks below, so a level that arrives while no background is loaded is drawn
  // by the next BuildBackground.
  speed_level_ = level;
  if (level < 0 || level > 4 || Background() == nullptr || !Background()->IsLoaded()) return;
  const auto picture = ui::DibBitmap::ConstructFromResourceId(
      ui::StrategyScreenLibrary(), kSpeedPictures[side_ - 1][level], ui::kBitmapFromResource);
  if (!picture->IsLoaded()) return;
  const int32_t x = CentringOffset() + kSpeedPictureX[side_ - 1];
  // The picture is copied into the background itself and stays there until that is composed anew.
  // For side 1 in an 800-wide window x is 80 + 167 = 247.
  ui::DibBitmap::CopyTo(picture.get(), Background(), x, kSpeedPictureY, 0, 0, picture->Width(), picture->AbsHeight());
  const ui::RECT area{x, kSpeedPictureY, x + picture->Width(), kSpeedPictureY + picture->AbsHeight()};
  if (Handle() != 0) minwin::InvalidateRect(Handle(), &area, 0);
}

void GalaxyWindow::UpdateLatencyLabel() {
  const char* lead = ui::StartupText(ui::StartupAssetId::kCurrentLatencyText);
  const std::string text = std::string(lead != nullptr ? lead : "") + std::to_string(app::AppCommLastRoundTrip());
  lan_status_label_.SetText(text.c_str());
  if (Handle() != 0) lan_status_label_.Invalidate(Handle(), false);
}

// Null counts as an empty text on both sides of the comparison, and an unchanged text causes no
// repaint.
void GalaxyWindow::SetLanStatusText(const char* text) {
  const char* now = text != nullptr ? text : "";
  const char* shown = lan_status_label_.Text();
  if (std::string_view(shown != nullptr ? shown : "") == now) return;
  lan_status_label_.SetText(now);
  if (Handle() == 0) return;
  const ui::RECT& rect = lan_status_label_.Rect();
  if (rect.right > rect.left && rect.bottom > rect.top) {
    lan_status_label_.Invalidate(Handle(), false);
    return;
  }
  // A label with an empty rectangle cannot name its own area, so the strip where CreateLabels
  // would put it is repainted: 150 to 650 in an 800-wide window.
  const int32_t offset = CentringOffset();
  const ui::RECT line{offset + 70, 0, offset + 570, 12};
  minwin::InvalidateRect(Handle(), &line, 0);
}

}  // namespace qor::map
