/*
 * Composes the bitmap for one game object by stacking resource pictures on a blank sheet the size
 * of the object's own picture. BuildObjectListItem finds the object's view and copies the facts
 * that matter into a Subject, from which the choosers pick an Art by type-code range, side and
 * size. The order of drawing carries meaning: underlay, state marks, main picture, then the
 * captured mark on top. The main picture must load because it gives the size and the key colour,
 * while a missing mark is simply skipped.
 */
#include "ui/map/object_list_item_builder.h"

#include <optional>
#include <string>

#include "core/objects/game_obj.h"
#include "core/objects/object_registry.h"
#include "ui/map/galaxy_window.h"
#include "ui/toolkit/installation_folders.h"
#include "ui/toolkit/qor_app.h"
#include "ui/toolkit/resource_slots.h"
#include "ui/toolkit/startup_asset_store.h"
#include "world/character.h"

namespace qor::map {

// A module already open in the slot is reused before anything else is asked for. A missing folder
// does not stop the attempt: it is passed on as null.
ui::HMODULE UnitPictureLibrary() {
  if (ui::HMODULE open = ui::QorApp::ResourceModuleIfRunning(ui::kUnitPictureSlot)) return open;
  if (ui::QorApp::Current() == nullptr) return nullptr;
  const std::optional<std::string> folder = ui::ReadDllLocation();
  return ui::OpenResourceModule(folder.has_value() ? folder->c_str() : nullptr,
                                ui::StartupText(ui::StartupAssetId::kUnitpictDllName), ui::kUnitPictureSlot);
}

namespace {

constexpr uint8_t kResourceLoad = 10;
constexpr uint16_t kAllianceFleetSmall = 10400;
constexpr uint16_t kEmpireFleetSmall = 10450;
constexpr uint16_t kLargeFleetStep = 25;
constexpr uint16_t kUnfinishedMark = 11570;
constexpr uint32_t kSpecialForcesUnderwayTypes[] = {0x3C000003u, 0x3C000005u};
constexpr uint32_t kTroopUnderwayTypes[] = {0x10000002u, 0x10000008u};

// Both ends count, so 0x08 to 0x0F takes in 0x0F.
bool Within(uint32_t code, uint32_t low, uint32_t high) { return code >= low && code <= high; }

template <size_t N>
bool OneOf(uint32_t value, const uint32_t (&values)[N]) {
  for (uint32_t candidate : values) {
    if (candidate == value) return true;
  }
  return false;
}

// A picture and the library it comes from; id 0 for none.
struct Art {
  ui::HMODULE module = nullptr;
  uint16_t id = 0;
};

std::unique_ptr<ui::DibBitmap> Load(const Art& art) {
  return ui::DibBitmap::ConstructFromResourceId(art.module, art.id, kResourceLoad);
}

// Marks that fail to load are left out.
void DrawMark(const Art& art, ui::DibBitmap* result) {
  if (art.id == 0) return;
  const std::unique_ptr<ui::DibBitmap> mark = Load(art);
  // A failed load is recognised by IsLoaded, not by a null pointer.
  if (mark->IsLoaded()) ui::DibBitmap::CopyTransparent(mark.get(), result, 0, 0);
}

const GameObj* Resolve(ObjectKey key, const GameObj* object) {
  if (object != nullptr && object->GetKey() == key) return object;
  // Without a galaxy window there is no side to look the key up under, so only a caller's object
  // with the matching key can be used.
  const GalaxyWindow* galaxy = GetGalaxyWindow();
  return galaxy != nullptr ? FindObjectView(key, galaxy->Side()) : nullptr;
}

// The facts of one object the choices below depend on.
struct Subject {
  uint32_t code = 0;
  // Kept to 12 bits, so the picture offsets, which start at 0x1000, never overlap it.
  uint16_t n = 0;
  uint32_t type_key = 0;
  bool alliance = false;
  bool empire = false;
  bool large = false;
  ui::HMODULE own = nullptr;
  ui::HMODULE strategy = nullptr;

  Art Own(uint16_t id) const { return Art{own, id}; }
  Art Strategy(uint16_t small_id, uint16_t large_id) const { return Art{strategy, large ? large_id : small_id}; }
  // n + offset, plus the small-picture offset when small.
  Art OwnSized(uint16_t offset) const {
    // With n 0x123 the damaged offset 0x2000 gives 0x2123 large and 0x6123 small. The largest sum
    // used here is 0x6FFF, so the cast loses nothing.
    return Own(static_cast<uint16_t>(n + offset + (large ? 0 : kSmallPictureOffset)));
  }
  // The caller's under-way mark: n + 0x5000 small, n + 0x1000 large.
  Art OwnUnderway() const { return OwnSized(kUnderwayPictureOffset); }
};

Art MainPicture(const Subject& s) {
  // For these codes the side picks the picture: the Empire's main art sits at the offset that
  // other kinds use for their under-way mark. With neither side the plain n is used for both
  // sizes.
  if (Within(s.code, 0x40, 0x7F)) {
    if (s.empire) return s.OwnSized(kUnderwayPictureOffset);
    if (s.alliance) return s.OwnSized(0);
    return s.Own(s.n);
  }
  if (Within(s.code, 0x08, 0x0F)) {
    const uint16_t small = s.alliance ? kAllianceFleetSmall : kEmpireFleetSmall;
    // The Alliance gets 10400 small and 10425 large, any other side 10450 and 10475.
    return Art{s.strategy, static_cast<uint16_t>(small + (s.large ? kLargeFleetStep : 0))};
  }
  return s.OwnSized(0);
}

Art Underlay(const Subject& s) {
  // An Art with id 0 means no picture, so the large form of these kinds has no underlay.
  if (Within(s.code, 0x30, 0x3F)) return s.large ? Art{} : Art{s.strategy, 11500};
  if (Within(s.code, 0x10, 0x13)) return s.Strategy(11513, 11514);
  return Art{};
}

Art UnderwayMark(const Subject& s) {
  if (Within(s.code, 0x3C, 0x3F)) {
    return OneOf(s.type_key, kSpecialForcesUnderwayTypes) ? s.OwnUnderway() : s.Strategy(11501, 11520);
  }
  if (Within(s.code, 0x30, 0x3B)) return s.large ? Art{} : Art{s.strategy, 11501};
  // Must come before the wider 0x20 to 0x2F test, which then catches only 0x20, 0x21 and 0x28 to
  // 0x2F.
  if (Within(s.code, 0x22, 0x27)) return s.Strategy(11509, 11510);
  if (Within(s.code, 0x20, 0x2F)) return s.Strategy(11505, 11506);
  if (Within(s.code, 0x10, 0x13)) {
    return OneOf(s.type_key, kTroopUnderwayTypes) ? s.OwnUnderway() : s.Strategy(11515, 11516);
  }
  if (Within(s.code, 0x08, 0x0F)) return s.alliance ? s.Strategy(10423, 10426) : s.Strategy(10473, 10476);
  return s.OwnUnderway();
}

Art DamagedMark(const Subject& s) {
  if (Within(s.code, 0x30, 0x3F)) return s.large ? Art{} : Art{s.strategy, 11502};
  if (Within(s.code, 0x08, 0x0F)) return s.alliance ? s.Strategy(10424, 10427) : s.Strategy(10474, 10477);
  // Kinds without a shared mark take one from the caller's library, at 0x2000 large or 0x6000
  // small above n.
  return s.OwnSized(kDamagedPictureOffset);
}

}  // namespace

std::unique_ptr<ui::DibBitmap> BuildObjectListItem(ui::HMODULE module, ObjectKey key, const GameObj* object,
                                                   int32_t large, int32_t marks) {
  const GameObj* subject_object = Resolve(key, object);
  if (subject_object == nullptr) return nullptr;
  const int32_t side = subject_object->GetControlKind();
  Subject s;
  s.code = key.GetTypeCode();
  s.n = static_cast<uint16_t>(subject_object->GetNameTextId() & 0xFFF);
  s.type_key = subject_object->GetTypeKey().Value();
  s.alliance = side == 1;
  s.empire = side == 2;
  s.large = large != 0;
  s.own = module;
  s.strategy = ui::StrategyScreenLibrary();

  std::unique_ptr<ui::DibBitmap> main = Load(MainPicture(s));
  if (!main->IsLoaded()) return nullptr;
  auto result = ui::DibBitmap::ConstructBlankLike(main->Width(), main->Height(), main.get());
  // Filling with the main picture's key index leaves unpainted pixels transparent. AbsHeight is
  // used because a DIB's height may be negative when its rows run top-down.
  ui::DibBitmap::FillRect(result.get(), 0, 0, main->Width(), main->AbsHeight(), main->KeyIndex());
  if (const Art underlay = Underlay(s); underlay.id != 0) {
    ui::DibBitmap::CopyTo(Load(underlay).get(), result.get(), 0, 0, 0, 0, 0, 0);
  }
  const uint32_t state = subject_object->GetStateFlags();
  if (marks != 0) {
    // Destroyed suppresses only the under-way mark; the damaged and unfinished marks do not look
    // at it.
    if ((state & GameObjStateFlags::Enroute) != 0 && (state & GameObjStateFlags::Destroyed) == 0) {
      DrawMark(UnderwayMark(s), result.get());
    }
    if ((state & GameObjStateFlags::Damaged) != 0) DrawMark(DamagedMark(s), result.get());
    if ((state & GameObjStateFlags::Completed) == 0) {
      // The four ids are 11570 small and 11571 large for the Alliance, 11572 and 11573 for any
      // other side.
      DrawMark(Art{s.strategy, static_cast<uint16_t>(kUnfinishedMark + (s.large ? 1 : 0) + (s.alliance ? 0 : 2))},
               result.get());
    }
  }
  // The marks above lie behind the object's own picture and show only around it.
  ui::DibBitmap::CopyTransparent(main.get(), result.get(), 0, 0);
  main.reset();
  // The code range is tested before the cast, which is valid only for characters. Drawn after the
  // main picture, this mark lies over it.
  if (marks != 0 && !s.large && Within(s.code, 0x30, 0x3B) &&
      static_cast<const Character*>(subject_object)->GetCaptured() != 0) {
    // n has no bits above the low 12, so the OR acts as an addition: 0x123 becomes 0x7123.
    DrawMark(s.Own(static_cast<uint16_t>(s.n | kCapturedPictureBits)), result.get());
  }
  return result;
}

}  // namespace qor::map
