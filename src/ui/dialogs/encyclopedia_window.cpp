/*
 * Shows the encyclopedia as one window with two views: an index (topic tabs, search field, list)
 * and an article (picture, text, step buttons). The entry the user is on is kept in `current_`, a
 * borrowed pointer into the galaxy window's list or into the window's own filtered copy; list
 * clicks, the search text and the step buttons move it. The constructor picks the starting entry
 * and view, and CreateControls builds both sets of controls hidden, fills the list and then picks
 * the mode tab. Tab choices arrive as commands in OnCommand, which calls SetMode or SelectTopic,
 * and SetMode calls ShowEntry to load the picture and article. The free functions at the top find
 * the picture library and turn an entry into a picture file on disk.
 */
#include "ui/dialogs/encyclopedia_window.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <span>
#include <tuple>
#include <utility>
#include <vector>

#include "app/qorvessan_application.h"
#include "core/base/registry_helpers.h"
#include "core/base/text_ref.h"
#include "core/objects/game_obj.h"
#include "core/objects/object_registry.h"
#include "core/objects/object_type_db.h"
#include "core/objects/typed_lookup.h"
#include "core/tables/dat_record.h"
#include "minwin/bitmap_blit.h"
#include "minwin/device_context.h"
#include "minwin/input_state.h"
#include "minwin/message_queue.h"
#include "minwin/text_draw.h"
#include "minwin/win32_messages.h"
#include "minwin/window_focus.h"
#include "minwin/window_lifetime.h"
#include "minwin/window_paint.h"
#include "sim/session_facade.h"
#include "ui/dialogs/finder_window.h"
#include "ui/map/galaxy_window.h"
#include "ui/player/classic_resources.h"
#include "ui/toolkit/qor_drag_list.h"
#include "ui/toolkit/qor_list_item.h"
#include "ui/toolkit/qor_list_item_list.h"
#include "ui/toolkit/qor_strobe_button.h"
#include "ui/toolkit/qor_string_field.h"
#include "ui/toolkit/qor_tab_control.h"
#include "ui/toolkit/resource_slots.h"
#include "ui/toolkit/text_scroll_field.h"
#include "world/manu_mgr.h"
#include "world/system.h"
#include "minwin/emulated_registry.h"
#include "minwin/module_cache.h"
#include "os/file_path.h"
#include "ui/toolkit/dib_bitmap.h"
#include "ui/toolkit/installation_folders.h"
#include "ui/toolkit/qor_app.h"
#include "ui/toolkit/startup_asset_store.h"

namespace qor::dialogs {

// The registry value wins, and the built-in default is used when that value is missing or empty.
// The result ends in a backslash unless both are empty, in which case a file name appended to it
// stands alone.
std::string EncyclopediaDataFolder() {
  const std::vector<uint8_t> bytes =
      ReadRegistryBinary(minwin::kProductKeyPath, ui::StartupText(ui::StartupAssetId::kEncyLocationValueName));
  std::string folder(bytes.begin(), bytes.end());
  // The value is read as raw bytes, so it may carry its terminator and whatever follows; "ENC\0xy"
  // becomes "ENC".
  if (const size_t end = folder.find('\0'); end != std::string::npos) folder.resize(end);
  if (folder.empty()) {
    const char* fallback = ui::StartupText(ui::StartupAssetId::kEncyDefaultDataDirectory);
    folder = fallback != nullptr ? fallback : "";
  }
  // Callers append the file name directly: without the separator "DATA" and "a.bmp" would give
  // "DATAa.bmp".
  if (!folder.empty() && folder.back() != '\\') folder += '\\';
  return folder;
}

// A library already held in the slot is reused. Otherwise it is opened into that slot, so this
// also works after the window's destructor has unloaded it.
ui::HMODULE EncyclopediaPictureLibrary() {
  if (ui::HMODULE held = ui::FindResourceModule(kEncyclopediaPictureSlot); held != nullptr) return held;
  const std::optional<std::string> folder = ui::ReadDllLocation();
  return ui::OpenResourceModule(folder ? folder->c_str() : nullptr,
                                ui::StartupText(ui::StartupAssetId::kEncyBitmapDllName), kEncyclopediaPictureSlot);
}

// The picture is found in two steps: `id` names a string in the library, and that string is the
// name of a file in the data folder. On a null module, an id outside 1 to 0xFFFF or a missing
// string the result is an empty bitmap rather than null, so callers test it with IsLoaded.
std::unique_ptr<ui::DibBitmap> LoadEncyclopediaPicture(int32_t id, ui::HMODULE module) {
  char name[260] = {};
  if (module == nullptr || id <= 0 || id > 0xFFFF ||
      minwin::LoadStringA(module, static_cast<minwin::UINT>(id), name, sizeof name) <= 0) {
    return std::make_unique<ui::DibBitmap>();
  }
  // The folder is written with DOS separators; the data path resolver finds the file on this disk.
  const std::string path = os::ResolveDataPath(EncyclopediaDataFolder() + name);
  return ui::DibBitmap::ConstructFromName(module, path.c_str(), ui::kBitmapFromFile);
}

}  // namespace qor::dialogs

namespace qor::dialogs {

namespace {

// Child and clip siblings and children, not yet visible.
constexpr int32_t kArticleBackground = 1;
constexpr int32_t kIndexBackground = 2;
// The two-element picture arrays are indexed by Side() - 1.
constexpr uint16_t kFrame[2] = {10335, 10336};
constexpr uint16_t kStrip[2] = {10585, 10589};
constexpr uint16_t kScrollBar = 10653;
constexpr uint16_t kClickSound = 608;
constexpr ui::WPARAM kBackToListCommand = 3006;

// Puts 2 in the high 16 bits and the string id in the low 16: Text(6210) is 0x21842.
constexpr TextRef Text(uint16_t id) { return (static_cast<TextRef>(2) << 16) | id; }

// A topic takes the type codes from `first_type` up to but not including `end_type`. `faces` is
// indexed by side - 1, then normal and pressed. Tabs are placed by `x` in steps of 52, whatever
// their order in the table; the last ends at 312 + 49 = 361, the width of the tab control.
struct TopicTab {
  int32_t id;
  int32_t x;
  uint32_t first_type;
  uint32_t end_type;
  uint16_t faces[2][2];
  uint16_t tooltip;
};
// In the order they are added.
constexpr TopicTab kTopicTabs[] = {
    {111, 0, 0x00, 0x100, {{10340, 10339}, {10340, 10339}}, 6224},
    {115, 208, 0x40, 0x80, {{11616, 11615}, {11618, 11617}}, 6225},
    {114, 156, 0x20, 0x30, {{10344, 10343}, {10356, 10355}}, 6226},
    {117, 312, 0x30, 0x40, {{10346, 10345}, {10358, 10357}}, 6227},
    {113, 104, 0x14, 0x20, {{10348, 10347}, {10360, 10359}}, 6228},
    {112, 52, 0x90, 0x98, {{10350, 10349}, {10350, 10349}}, 6229},
    {116, 260, 0x10, 0x14, {{10352, 10351}, {10362, 10361}}, 6230},
};

// Null for an id that is not a topic, which SelectTopic takes as a request to ignore.
const TopicTab* FindTopic(int32_t id) {
  for (const TopicTab& tab : kTopicTabs) {
    if (tab.id == id) return &tab;
  }
  return nullptr;
}

// The low 12 bits of the name text with 0x1000 set: a name text of 0x2005 gives entry 0x1005.
// Since that bit is set for every record, 0 can stand for "no record".
int32_t EntryNumberOf(const DatRecord* record) {
  return record != nullptr ? static_cast<int32_t>(0x1000 | (record->GetNameText() & 0xFFF)) : 0;
}

// The visible item next to the entry in the list, after or before it; null at either end.
ui::QorListItem* NeighbourOf(const ui::QorListItemList* list, const ui::QorListItem* entry, bool after) {
  if (list == nullptr || entry == nullptr) return nullptr;
  const auto& all = list->AllItems();
  // The entry is found by address, so one that belongs to another list has no neighbour here, even
  // if its id is the same.
  auto at = std::find(all.begin(), all.end(), entry);
  if (at == all.end()) return nullptr;
  if (after) {
    for (auto it = std::next(at); it != all.end(); ++it) {
      if ((*it)->IsVisible()) return *it;
    }
    return nullptr;
  }
  // Stepping back before looking keeps the walk off the entry itself and ends it after the first
  // item has been tested.
  while (at != all.begin()) {
    --at;
    if ((*at)->IsVisible()) return *at;
  }
  return nullptr;
}

}  // namespace

int32_t EncyclopediaPictureId(int32_t entry_number, ObjectKey key, int32_t side) {
  // Dropping the low three bits makes a group of eight codes compare as one: 0x90 to 0x97 all
  // become 0x90.
  const uint32_t type = key.GetTypeCode() & ~7u;
  if (type == 0x90) {
    const auto* system = static_cast<const System*>(FindObjectView(key, side));
    const int32_t p = system != nullptr ? system->GetPictureId() : 0;
    // Systems are shown by their own picture number: 1 to 23 give 11100 to 11122, while 24, 25 and
    // 26 do not follow on in order. A system that is not found, or any other number, gives 0,
    // which ShowEntry takes as no picture.
    if (p >= 1 && p <= 23) return p + 11099;
    if (p == 24) return 11125;
    if (p == 25) return 11123;
    if (p == 26) return 11124;
    return 0;
  }
  // These entries have a picture for each side, 0x1000 apart: entry 0x1005 gives 0x1005 for side 1
  // and 0x2005 for side 2. Other entries use their number unchanged.
  if ((key.Value() >> 30) == 1 || type == 0x08) return (entry_number & 0xFFF) + 0x1000 + (side == 2 ? 0x1000 : 0);
  return entry_number;
}

// Decides which entry to open on, from the object if it can be found and otherwise from the type.
// No child controls are made here; CreateControls does that and relies on `current_` and `mode_`
// being set.
EncyclopediaWindow::EncyclopediaWindow(ui::HMODULE module, int32_t x, int32_t y, int32_t width, int32_t height,
                                       map::GalaxyWindow* galaxy, int32_t id, ObjectKey object, TypeKey type)
    : QorGameWindow(module, x, y, width, height, galaxy, 0, ui::kStrategyScreenSlot, 0, id,
                    minwin::WS_CHILD | minwin::WS_CLIPSIBLINGS | minwin::WS_CLIPCHILDREN, 0, 0, 0),
      galaxy_(galaxy) {
  const int32_t side = Side();
  GameObj* subject = object.IsValid() ? FindObjectView(object, side) : nullptr;
  // The type counts only when the object gave nothing, so a caller may pass both.
  const DatRecord* record = subject == nullptr && type.Value() != 0 ? FindTypeRecord(type) : nullptr;
  if (subject == nullptr) {
    const int32_t number = EntryNumberOf(record);
    current_ = number != 0 && Entries() != nullptr ? Entries()->FindById(number) : nullptr;
  } else {
    current_ = EntryOfRecordOf(subject);
    if (current_ == nullptr) {
      ObjectKey replacement = subject->GetKey();
      // An object in this range without an entry of its own is replaced by something that may have
      // one: the product while objects remain to be made, otherwise the parent. With no queue or
      // no parent the key becomes null and the window opens on the index.
      if (replacement.GetTypeCode() >= 0xA0 && replacement.GetTypeCode() <= 0xAF) {
        const ManuMgr* queue = FindManuMgrView(side, replacement);
        if (queue == nullptr) {
          replacement = ObjectKey::Null();
        } else if (queue->GetRemainingGameObjCount() != 0) {
          replacement = queue->GetProductKey();
        } else {
          replacement = queue->GetParent() != nullptr ? queue->GetParent()->GetKey() : ObjectKey::Null();
        }
      }
      GameObj* shown = replacement.IsValid() ? FindObjectView(replacement, side) : nullptr;
      current_ = shown != nullptr ? EntryOfRecordOf(shown) : nullptr;
    }
  }
  // An article needs an entry, so without one the window starts on the index.
  mode_ = current_ != nullptr ? kArticleView : kIndexView;
  const std::optional<std::string> folder = ui::ReadDllLocation();
  const char* at = folder ? folder->c_str() : nullptr;
  // Both libraries are held in slots for the life of the window and released by the destructor;
  // ShowEntry finds the text library by its slot.
  ui::QorApp::LoadResourceModuleIfRunning(at, ui::StartupText(ui::StartupAssetId::kEncyTextDllName), kEncyclopediaTextSlot);
  ui::QorApp::LoadResourceModuleIfRunning(at, ui::StartupText(ui::StartupAssetId::kEncyBitmapDllName),
                                          kEncyclopediaPictureSlot);
}

EncyclopediaWindow::~EncyclopediaWindow() {
  // The list may show the topic list: it goes first.
  if (list_ != nullptr) CloseChild(kEncyclopediaList);
  list_ = nullptr;
  // This may point at an item of the topic list, so it is dropped before those items are cleared.
  current_ = nullptr;
  if (topic_list_ != nullptr) topic_list_->Clear();
  // The message index looks the picture library up again when it needs it.
  ui::QorApp::UnloadResourceModuleIfRunning(kEncyclopediaTextSlot);
  ui::QorApp::UnloadResourceModuleIfRunning(kEncyclopediaPictureSlot);
}

// A missing galaxy window and every value other than 2 count as side 1, so Side() - 1 is always 0
// or 1.
int32_t EncyclopediaWindow::Side() const { return galaxy_ != nullptr && galaxy_->Side() == 2 ? 2 : 1; }

// The full list comes from the galaxy window and can be null. This window shows and reads it but
// does not clear it; filtering works on copies.
ui::QorListItemList* EncyclopediaWindow::Entries() const {
  return galaxy_ != nullptr ? galaxy_->EncyclopediaTopics() : nullptr;
}

// Goes from the object to its type record and from there to the entry number, so objects that
// share a record share an entry. Null when any step fails.
ui::QorListItem* EncyclopediaWindow::EntryOfRecordOf(const GameObj* object) const {
  if (object == nullptr) return nullptr;
  const int32_t number = EntryNumberOf(object->GetTypeRecord());
  return number != 0 && Entries() != nullptr ? Entries()->FindById(number) : nullptr;
}

// Null when the control is missing or is not a strobe button, so callers must test the result.
ui::QorStrobeButton* EncyclopediaWindow::Button(int32_t id) const {
  return dynamic_cast<ui::QorStrobeButton*>(FindControl(id));
}

void EncyclopediaWindow::ShowControl(ui::QorWindow* control, bool shown) {
  // Controls that could not be created stay null, and SetMode passes them here without testing.
  if (control == nullptr) return;
  if (shown) {
    control->Show(minwin::SW_SHOW);
  } else {
    control->Hide();
  }
}

// Composes one bitmap for each view from the same frame and strip. Without the frame there is no
// background at all, while a missing inner piece or strip is just left out.
void EncyclopediaWindow::BuildBackgrounds() {
  const ui::HMODULE art = ui::StrategyScreenLibrary();
  const int32_t side = Side();
  const auto frame = ui::DibBitmap::ConstructFromResourceId(art, kFrame[side - 1], ui::kBitmapFromResource);
  if (!ui::IsLoaded(frame.get())) return;
  const auto strip = ui::DibBitmap::ConstructFromResourceId(art, kStrip[side - 1], ui::kBitmapFromResource);
  for (const auto& [id, inner, y] : {std::tuple{kArticleBackground, uint16_t{10337}, 14},
                                     std::tuple{kIndexBackground, uint16_t{10338}, 13}}) {
    const ui::HDC dc = minwin::GetDC(Handle());
    auto made = ui::DibBitmap::ConstructDibSectionLike(frame->Width(), frame->AbsHeight(), frame.get(), dc);
    minwin::ReleaseDC(Handle(), dc);
    if (!ui::IsLoaded(made.get())) continue;
    const auto piece = ui::DibBitmap::ConstructFromResourceId(art, inner, ui::kBitmapFromResource);
    if (ui::IsLoaded(piece.get())) ui::DibBitmap::CopyTo(piece.get(), made.get(), 12, y, 0, 0, 0, 0);
    // The frame goes over the inner piece, so the piece shows through the frame's transparent
    // pixels and is covered elsewhere. Copying the piece last would paint over the frame.
    ui::DibBitmap::CopyTransparent(frame.get(), made.get(), 0, 0);
    if (ui::IsLoaded(strip.get())) ui::DibBitmap::CopyTo(strip.get(), made.get(), 412, 0, 0, 0, 0, 0);
    // The label is drawn into the index bitmap itself, so Paint does not have to repeat it. It
    // must happen before the bitmap is handed over below.
    if (id == kIndexBackground && BeginOffscreenDraw(made.get())) {
      DrawStringResource(6211, ui::RECT{36, 48, 386, 64}, 4, ui::kPaletteWhite, minwin::DT_SINGLELINE);
      EndOffscreenDraw();
    }
    AddBackgroundBitmap(std::move(made), id);
  }
}

ui::QorTabControl* EncyclopediaWindow::AddTabControl(int32_t id, int32_t x, int32_t y, int32_t width, int32_t height,
                                                     ui::DibBitmap* background) {
  auto* tabs = new ui::QorTabControl(ui::StrategyScreenLibrary(), x, y, width, height, id, this, background);
  // A refused control has no other owner and is deleted here; callers get null and go on without
  // it.
  if (!Children().Insert(tabs)) {
    delete tabs;
    return nullptr;
  }
  tabs->Create(false);
  return tabs;
}

// Uses the background current at the time of the call, so CreateControls must select one first.
void EncyclopediaWindow::BuildModeTabs() {
  const bool one = Side() == 1;
  modes_ = one ? AddTabControl(kEncyclopediaModes, 423, 93, 32, 116, CurrentBackground())
               : AddTabControl(kEncyclopediaModes, 426, 89, 44, 136, CurrentBackground());
  if (modes_ == nullptr) return;
  struct ModeTab {
    int32_t id;
    int32_t y;
    uint16_t faces[2][2];
    uint16_t tooltip;
  };
  static constexpr ModeTab kModeTabs[] = {{kEncyclopediaIndexTab, 54, {{10372, 10373}, {10378, 10379}}, 6233},
                                          {kEncyclopediaArticleTab, 0, {{10374, 10375}, {10380, 10381}}, 6240}};
  const ui::HMODULE art = ui::StrategyScreenLibrary();
  for (const ModeTab& entry : kModeTabs) {
    const uint16_t* faces = entry.faces[one ? 0 : 1];
    auto* tab = new ui::QorStrobeButton(art, 0, entry.y, one ? 32 : 44, one ? 31 : 41, modes_,
                                        entry.id, faces[0], faces[1], modes_->BackgroundCopy(), 0, true);
    tab->Create(false);
    // SetMode disables the tab of the view on show, so giving the disabled face the pressed
    // picture makes that tab look held down.
    tab->SetStateImage(ui::kFaceDisabled, faces[1]);
    tab->SetClickSound(kClickSound);
    // The tab already has its window by now, so a refused one needs its handle destroyed before it
    // is deleted.
    if (modes_->AddTab(tab, false, false) == nullptr) {
      tab->DestroyHandle();
      delete tab;
      continue;
    }
    modes_->AddTooltipFromTextRef(tab, Text(entry.tooltip));
  }
}

void EncyclopediaWindow::BuildTopicTabs() {
  // The index background is fetched by id because the window may be opening on an article, with
  // the other background current.
  topics_ = AddTabControl(kEncyclopediaTopics, 36, 78, 361, 41, FindBackgroundBitmap(kIndexBackground));
  if (topics_ == nullptr) return;
  const ui::HMODULE art = ui::StrategyScreenLibrary();
  const int32_t side = Side();
  for (const TopicTab& entry : kTopicTabs) {
    const uint16_t* faces = entry.faces[side - 1];
    auto* tab = new ui::QorStrobeButton(art, entry.x, 0, 49, 41, topics_, entry.id, faces[0], faces[1],
                                        topics_->BackgroundCopy(), 0, true);
    tab->Create(false);
    if (topics_->AddTab(tab, entry.id == kAllEntriesTopic, false) == nullptr) {
      tab->DestroyHandle();
      delete tab;
      continue;
    }
    topics_->AddTooltipFromTextRef(tab, Text(entry.tooltip));
  }
  // Hidden until SetMode shows the index view.
  topics_->Hide();
}

// The order matters: backgrounds come first because the controls are given pointers to them, then
// the controls, then the topic that fills the list, and last the mode tab, which needs the list
// and `current_`.
void EncyclopediaWindow::CreateControls() {
  if (galaxy_ != nullptr) {
    const ui::RECT& area = galaxy_->MapRect();
    CenterIn(area.left, area.top, area.right, area.bottom);
  }
  BuildBackgrounds();
  SelectBackground(mode_ == kArticleView ? kArticleBackground : kIndexBackground);
  ui::DibBitmap* index_background = FindBackgroundBitmap(kIndexBackground);
  ui::DibBitmap* article_background = FindBackgroundBitmap(kArticleBackground);
  const bool one = Side() == 1;
  AddStrobeButton(one ? 423 : 426, one ? 25 : 21, one ? 10370 : 10376, one ? 10371 : 10377, kEncyclopediaClose, 6484, 0,
                  0, 0, 0, 0, true);
  if (ui::QorStrobeButton* close = Button(kEncyclopediaClose); close != nullptr) close->SetClickSound(kClickSound);

  title_ = std::make_unique<ui::TextLabel>(nullptr, 36, 14, 350, 0, minwin::DT_CENTER, ui::kLabelFixedWidth);
  title_->SetFont(5);
  title_->SetColour(ui::kPaletteWhite, 0);
  title_->SetText(LoadTextRef(Text(6210)).c_str());
  // Starts with the tooltip text of the all-entries tab; SelectTopic later replaces it with that
  // of the chosen tab.
  caption_ = std::make_unique<ui::TextLabel>(nullptr, 40, 119, 283, 0, minwin::DT_LEFT, ui::kLabelFixedWidth);
  caption_->SetFont(5);
  caption_->SetColour(ui::kPaletteWhite, 0);
  caption_->SetText(LoadTextRef(Text(6224)).c_str());

  BuildModeTabs();
  BuildTopicTabs();

  auto* search = new ui::QorStringField(nullptr, 143, 45, 245, 18, this, index_background, 0);
  search->SetId(kEncyclopediaSearch);
  // The member is set only once the child list has accepted the control, so a null member means
  // "not there" for the rest of the class.
  if (Children().Insert(search)) {
    search->Create(false);
    search->text_colour = 0xFFFFFF;
    search->Clear();
    search->Hide();
    search_ = search;
  } else {
    delete search;
  }

  auto* list = new ui::QorDragList(nullptr, 36, 137, 350, 160, this, index_background, kEncyclopediaList, 350, 20, 0,
                                   1, nullptr);
  if (Children().Insert(list)) {
    list->flags |= ui::kDragSingleSelection | ui::kDragDisabled;
    list->Create(false);
    list->SetItemTextColour(0xFFFFFF);
    list->SetSelectedTextColour(0xFFFFFF);
    list->SetCaptionFormat(minwin::DT_SINGLELINE | minwin::DT_VCENTER);
    list->SetCaptionOffset(5, 0);
    list->AttachVerticalScrollBar(ui::StrategyScreenLibrary(), list, ui::kStrategyScreenSlot, kScrollBar, 160, 0, 160,
                                  0, nullptr);
    list->Hide();
    list_ = list;
  } else {
    delete list;
  }

  auto* field = new ui::TextScrollField(nullptr, 17, 231, 395, 80, this, article_background, false);
  field->bar_slot = ui::kStrategyScreenSlot;
  field->bar_record = kScrollBar;
  if (Children().Insert(field)) {
    field->Create(false);
    field->Hide();
    text_field_ = field;
  } else {
    delete field;
  }

  struct StepButton {
    int32_t id;
    int32_t x;
    uint16_t normal, pressed, disabled, tooltip;
  };
  static constexpr StepButton kStepButtons[] = {{kEncyclopediaNext, 380, 10382, 10383, 10384, 6231},
                                                {kEncyclopediaPrevious, 28, 10385, 10386, 10387, 6232}};
  for (const StepButton& entry : kStepButtons) {
    auto* button = new ui::QorStrobeButton(ui::StrategyScreenLibrary(), entry.x, 14, 21, 17, this, entry.id,
                                           entry.normal, entry.pressed, article_background, 0, true);
    if (!Children().Insert(button)) {
      delete button;
      continue;
    }
    button->Create(false);
    // Needed because UpdateEntryButtons disables a button at its end of the list.
    button->SetStateImage(ui::kFaceDisabled, entry.disabled);
    AddTooltipFromTextRef(button, Text(entry.tooltip));
    button->Hide();
  }

  // Forced because the window may already be in article mode, where an ordinary topic change is
  // refused. In article mode the starting entry is kept; in index mode `current_` is cleared.
  SelectTopic(kAllEntriesTopic, true);
  if (modes_ != nullptr) {
    modes_->SelectTab(mode_ == kArticleView && current_ != nullptr ? kEncyclopediaArticleTab : kEncyclopediaIndexTab,
                      true);
  }
  // Paired with HumanRestoreSpeed in Close.
  HumanSuspendSpeed();
}

// Points the list at the full set of entries or at a filtered copy, then updates the caption.
// Unknown topics and the topic already chosen are ignored, the latter even with `force`; without
// `force`, so is any change in article view.
void EncyclopediaWindow::SelectTopic(int32_t topic, bool force) {
  const TopicTab* entry = FindTopic(topic);
  if (entry == nullptr || topic == topic_ || (!force && mode_ == kArticleView)) return;
  if (list_ != nullptr) {
    if (force || topic == kAllEntriesTopic) {
      list_->UseExternalList(Entries());
      list_->Refresh();
      if (force && mode_ != kArticleView) current_ = nullptr;
    }
    if (topic != kAllEntriesTopic) {
      // Made at the first filtered topic and refilled for later ones.
      if (topic_list_ == nullptr) topic_list_ = std::make_unique<ui::QorListItemList>(ui::kSortByName);
      // The list shows it again below; nothing of the old one may stay on show meanwhile.
      list_->UseExternalList(Entries());
      topic_list_->Clear();
      if (const ui::QorListItemList* all = Entries(); all != nullptr) {
        for (const ui::QorListItem* item : all->AllItems()) {
          const auto* object = static_cast<const ui::ObjectListItem*>(item);
          const uint32_t code = object->key.GetTypeCode();
          // The end is exclusive: for the range 0x20 to 0x30 code 0x2F is taken and 0x30 is not.
          if (code < entry->first_type || code >= entry->end_type) continue;
          // The full list keeps its own items, so the topic list gets copies. They carry the same
          // id, key and name, which is what ShowEntry and the lookups by id work from.
          auto* copy = new ui::ObjectListItem(object->item_id, object->key);
          copy->name = object->name;
          // An insert that returns 0 has not taken the copy, so it is freed here.
          if (topic_list_->Insert(copy) == 0) delete copy;
        }
      }
      list_->UseExternalList(topic_list_.get());
      list_->Refresh();
    }
  }
  topic_ = topic;
  ui::QorStrobeButton* tab = topics_ != nullptr ? topics_->Tab(topic) : nullptr;
  const char* text = tab != nullptr ? tab->TooltipText() : nullptr;
  if (caption_ != nullptr) caption_->SetText(text != nullptr ? text : "");
  // Covers the caption label alone: it starts at 40 and is 283 wide, so it ends at 323.
  const ui::RECT area{40, 119, 323, 138};
  minwin::InvalidateRect(Handle(), &area, 0);
}

// Swaps the two sets of controls, the background and the enabled mode tab, then fills the view. A
// request for the article without a current entry changes nothing.
void EncyclopediaWindow::SetMode(int32_t mode) {
  const bool article = mode == kArticleView;
  if (article && current_ == nullptr) return;
  SelectBackground(article ? kArticleBackground : kIndexBackground);
  ShowControl(list_, !article);
  ShowControl(search_, !article);
  ShowControl(topics_, !article);
  ShowControl(text_field_, article);
  ShowControl(Button(kEncyclopediaPrevious), article);
  ShowControl(Button(kEncyclopediaNext), article);
  ui::QorStrobeButton* article_tab = modes_ != nullptr ? modes_->Tab(kEncyclopediaArticleTab) : nullptr;
  ui::QorStrobeButton* index_tab = modes_ != nullptr ? modes_->Tab(kEncyclopediaIndexTab) : nullptr;
  if (article_tab != nullptr && index_tab != nullptr) {
    (article ? article_tab : index_tab)->Disable();
    (article ? index_tab : article_tab)->Enable();
  }
  mode_ = mode;
  if (article) {
    if (text_field_ != nullptr) minwin::SetFocus(text_field_->Handle());
    ShowEntry();
  } else {
    // Coming back from an article, the list and the search field are brought to the entry last
    // read, which Step may have moved.
    if (current_ != nullptr && list_ != nullptr) {
      list_->ClearSelection();
      list_->SelectById(current_->item_id, false);
      list_->ScrollIntoView(current_->item_id);
      if (search_ != nullptr) {
        search_->Clear();
        search_->SetText(current_->name.c_str());
        search_->SetSelection(0, 0);
      }
    }
    if (title_ != nullptr) title_->SetText(LoadTextRef(Text(6210)).c_str());
  }
  minwin::InvalidateRect(Handle(), nullptr, 0);
}

void EncyclopediaWindow::ShowEntry() {
  // The old picture goes first, so that it does not stay beside the next entry when that one has
  // no picture.
  picture_.reset();
  if (current_ == nullptr) return;
  // The cast relies on the lists holding ObjectListItem objects, as the copies made in SelectTopic
  // are.
  const auto* entry = static_cast<const ui::ObjectListItem*>(current_);
  const int32_t id = EncyclopediaPictureId(entry->item_id, entry->key, Side());
  if (id != 0) picture_ = LoadEncyclopediaPicture(id, EncyclopediaPictureLibrary());
  if (const ui::HMODULE texts = ui::QorApp::ResourceModuleIfRunning(kEncyclopediaTextSlot);
      texts != nullptr && text_field_ != nullptr) {
    // The article's resource number is the entry number itself: entry 0x1005 reads resource 4101.
    const std::span<const uint8_t> article = player::FindRcDataIn(texts, entry->item_id & 0xFFFF);
    if (!article.empty()) {
      // The text ends at its first zero byte or at the resource's end, whichever comes first.
      const auto end = std::find(article.begin(), article.end(), uint8_t{0});
      text_field_->text.assign(article.begin(), end);
      text_field_->Clear();
      text_field_->Show(minwin::SW_SHOW);
    }
  }
  UpdateEntryButtons(current_);
  if (title_ != nullptr) title_->SetText(current_->name.c_str());
}

// Uses the same neighbour search in the same list as Step, so a button is enabled exactly when its
// step has somewhere to go.
void EncyclopediaWindow::UpdateEntryButtons(const ui::QorListItem* entry) {
  const ui::QorListItemList* shown = list_ != nullptr ? list_->Items() : nullptr;
  for (const auto& [id, after] : {std::pair{kEncyclopediaPrevious, false}, std::pair{kEncyclopediaNext, true}}) {
    ui::QorStrobeButton* button = Button(id);
    if (button == nullptr) continue;
    if (entry != nullptr && NeighbourOf(shown, entry, after) != nullptr) {
      button->Enable();
    } else {
      button->Disable();
    }
  }
}

// The current entry follows the search text: without a match it becomes null, and Enter in the
// search field then does nothing. When there is no list the id is 0, which keeps the next line
// from using it.
void EncyclopediaWindow::MatchSearch(const std::string& text) {
  const int32_t id = list_ != nullptr ? list_->SelectByPrefix(text.c_str(), false, false) : 0;
  current_ = id != 0 && list_->Items() != nullptr ? list_->Items()->FindById(id) : nullptr;
}

// Moves through the list on show, so within a filtered topic it stays in that topic. At either end
// the entry is kept.
void EncyclopediaWindow::Step(bool forward) {
  if (list_ != nullptr) {
    if (ui::QorListItem* next = NeighbourOf(list_->Items(), current_, forward); next != nullptr) {
      current_ = next;
      // The hidden list and search field follow the step, so the index agrees with the article
      // when it is shown again.
      list_->ClearSelection();
      list_->SelectById(next->item_id, false);
      if (search_ != nullptr) search_->SetText(next->name.c_str());
      ShowEntry();
      // Just the picture area, 400 by 200 from the point where Paint draws it, and the title line
      // are redrawn.
      const ui::RECT picture{12, 31, 412, 231};
      const ui::RECT title{36, 14, 386, 30};
      minwin::InvalidateRect(Handle(), &picture, 0);
      minwin::InvalidateRect(Handle(), &title, 0);
    }
  }
  // Clicking a step button may take the focus, so it goes back to the text even when no step was
  // made.
  if (text_field_ != nullptr) minwin::SetFocus(text_field_->Handle());
}

// The low word is the id of the child that sent the command, the high word its code. For the tab
// controls the code is the id of the chosen tab: kEncyclopediaTopics with code 114 selects topic
// 114.
void EncyclopediaWindow::OnCommand(ui::WPARAM wParam, ui::LPARAM) {
  const auto command = static_cast<int32_t>(wParam & 0xFFFF);
  const auto code = static_cast<int32_t>((wParam >> 16) & 0xFFFF);
  switch (command) {
    case kEncyclopediaList: {
      if (list_ == nullptr || list_->Items() == nullptr) return;
      // The first item that is both selected and visible becomes current; if there is none, the
      // earlier entry stays.
      for (ui::QorListItem* item : list_->Items()->AllItems()) {
        if ((item->flags & ui::kItemSelected) != 0 && item->IsVisible()) {
          current_ = item;
          break;
        }
      }
      if (code == static_cast<int32_t>(ui::kNotifySelectionChanged) && current_ != nullptr && search_ != nullptr) {
        search_->SetText(current_->name.c_str());
      } else if (code == static_cast<int32_t>(ui::kNotifyActivate) && modes_ != nullptr) {
        // Activation goes through the mode tab rather than SetMode, so the tab and the view change
        // together.
        modes_->SelectTab(kEncyclopediaArticleTab, true);
      }
      return;
    }
    case kEncyclopediaModes:
      if (code == kEncyclopediaIndexTab) {
        SetMode(kIndexView);
        if (search_ != nullptr) minwin::SetFocus(search_->Handle());
      } else if (code == kEncyclopediaArticleTab) {
        if (current_ != nullptr) {
          SetMode(kArticleView);
          if (text_field_ != nullptr) minwin::SetFocus(text_field_->Handle());
        } else if (modes_ != nullptr) {
          // There is no article to show, so the index tab is selected again.
          modes_->SelectTab(kEncyclopediaIndexTab, true);
        }
      }
      return;
    case kEncyclopediaTopics:
      SelectTopic(code, false);
      // Must follow SelectTopic: `current_` may point at a copy that the topic list has just
      // cleared, and matching again sets it from the new list.
      MatchSearch(search_ != nullptr ? search_->Text() : std::string());
      if (search_ != nullptr) minwin::SetFocus(search_->Handle());
      return;
    case kEncyclopediaPrevious:
    case kEncyclopediaNext:
      Step(command == kEncyclopediaNext);
      return;
    case kEncyclopediaClose:
      Close();
      return;
    default:
      return;
  }
}

// Tab is swallowed, and keys without a meaning here are passed to the parent window.
void EncyclopediaWindow::OnKeyDown(ui::WPARAM wParam, ui::LPARAM lParam) {
  switch (wParam) {
    case minwin::VK_TAB:
      return;
    case minwin::VK_ESCAPE:
      Close();
      return;
    case minwin::VK_PRIOR:
    case minwin::VK_NEXT:
    case minwin::VK_UP:
    case minwin::VK_DOWN:
      if (list_ != nullptr) {
        // The list gets the focus and then the same key as a posted message, so this first press
        // acts on the list as well as the later ones.
        minwin::SetFocus(list_->Handle());
        minwin::PostMessageA(list_->Handle(), minwin::WM_KEYDOWN, wParam, lParam);
      }
      return;
    case minwin::VK_LEFT:
    case minwin::VK_RIGHT:
      if (mode_ == kArticleView) {
        // Takes the same path as a click on the step buttons; in the index view the arrows change
        // the topic instead.
        OnCommand(wParam == minwin::VK_RIGHT ? kEncyclopediaNext : kEncyclopediaPrevious, 0);
      } else if (topics_ != nullptr) {
        SelectNeighbourTab(*topics_, wParam == minwin::VK_RIGHT);
      }
      return;
    default:
      if (Parent() != nullptr) Parent()->WindowProc(minwin::WM_KEYDOWN, wParam, lParam);
      return;
  }
}

ui::LRESULT EncyclopediaWindow::WindowProc(uint32_t message, ui::WPARAM wParam, ui::LPARAM lParam) {
  if (message == ui::kEditEnterMessage && static_cast<int32_t>(wParam & 0xFFFF) == kEncyclopediaSearch) {
    // SetMode is called directly here and swaps the enabled mode tabs itself.
    if (current_ != nullptr) SetMode(kArticleView);
    return 0;
  }
  if (message == ui::kStringFieldChangedMessage && static_cast<int32_t>(wParam & 0xFFFF) == kEncyclopediaSearch) {
    // Each change of the search text moves the selection and `current_`, so Enter opens the entry
    // matched last.
    MatchSearch(search_ != nullptr ? search_->Text() : std::string());
    return 0;
  }
  if (message == ui::kCancelModeMessage) {
    Close();
    return 0;
  }
  if (message == app::kAcceleratorCommandMessage && wParam == kBackToListCommand) {
    // Goes through the tab, whose command brings the index view and the focus on the search field;
    // nothing happens when the index is already on show.
    if (mode_ != kIndexView && modes_ != nullptr) modes_->SelectTab(kEncyclopediaIndexTab, true);
    return 0;
  }
  return QorGameWindow::WindowProc(message, wParam, lParam);
}

void EncyclopediaWindow::Paint(ui::HDC dc) {
  if (mode_ == kArticleView && ui::IsLoaded(picture_.get())) {
    ui::DibBitmap::DrawToDc(picture_.get(), dc, 0, minwin::SRCCOPY, 12, 31, 0, 0, picture_->Width(),
                            picture_->AbsHeight());
  } else if (caption_ != nullptr) {
    caption_->Measure(dc);
    caption_->Draw(dc);
  }
  if (title_ != nullptr) {
    title_->Measure(dc);
    title_->Draw(dc);
  }
}

// The button, Escape and the cancel message all end here, so the speed suspended in CreateControls
// is restored whichever way the user closes the window.
void EncyclopediaWindow::Close() {
  HumanRestoreSpeed();
  QorGameWindow::Close();
}

}  // namespace qor::dialogs
