/*
 * Draws a character's list picture at rest and again en route, and compares the two pixel by
 * pixel. OrdinaryCharactersOfSide collects the characters and RunCharacterTransitReview hands each
 * to ReviewCharacter, which writes the travel state on the object found by key and draws with the
 * view it was given. A TransitRecord holds the changed words for the length of one character's
 * checks, so a check that throws still leaves them as they were.
 */
#include "smoke/ui/character_transit_review.h"

#include <cstdint>
#include <memory>

#include "core/base/notify_context.h"
#include "core/objects/typed_lookup.h"
#include "smoke/ui/review_env.h"
#include "smoke/ui/smoke_check.h"
#include "ui/map/object_list_item_builder.h"
#include "ui/toolkit/dib_bitmap.h"
#include "world/character.h"

namespace qor::smoke {

namespace {

constexpr int32_t kTransitEtaDay = 413;
constexpr uint8_t kResourceLoad = 10;
constexpr uint16_t kPortraitBits = 0x4000;
// The special-forces leaders' types, which have no portrait of their own.
constexpr uint32_t kLeaderTypeCode = 0x3C;
// A null bitmap counts as having no HD pixels.
bool HasHdPixels(const ui::DibBitmap* bitmap) { return bitmap != nullptr && !bitmap->HighResPixels().empty(); }

// The portrait's opaque HD pixels are all in the composite, at the same place.
bool PortraitUnchanged(const ui::DibBitmap& portrait, const ui::DibBitmap& transit) {
  // The buffers are compared by flat index, so the dimensions and byte counts must agree first;
  // otherwise one index would mean two places, or run past the end of the transit buffer.
  const std::vector<uint8_t>& p = portrait.HighResPixels();
  const std::vector<uint8_t>& t = transit.HighResPixels();
  if (portrait.Width() != transit.Width() || portrait.AbsHeight() != transit.AbsHeight() || p.size() != t.size()) {
    return false;
  }
  for (size_t i = 0; i < p.size(); ++i) {
    // Only key-coloured portrait pixels may differ. With a key index of 0, portrait 0 against
    // transit 7 passes, while portrait 5 against transit 7 fails.
    if (p[i] != portrait.KeyIndex() && p[i] != t[i]) return false;
  }
  return true;
}

// A character's four words, written back when its checks end, passed or failed.
class TransitRecord {
 public:
  // Reads the words at construction, so it must exist before the first setter runs.
  explicit TransitRecord(Character& master)
      : master_(master),
        enroute_(master.GetEnroute()),
        eta_(master.GetETA()),
        destination_(master.GetDestinationLocationAtDepartureKey()),
        captured_(master.GetCaptured()) {}
  ~TransitRecord() {
    const NotifyContext ctx{};
    master_.SetEnroute(enroute_, ctx);
    master_.SetETA(eta_, ctx);
    master_.SetDestinationLocationAtDepartureKey(destination_, ctx);
    master_.SetCaptured(captured_, ctx);
  }
  // A copy would write the words back a second time, whenever the copy ended.
  TransitRecord(const TransitRecord&) = delete;
  TransitRecord& operator=(const TransitRecord&) = delete;

 private:
  // Held by reference: the character must outlive the record.
  Character& master_;
  int32_t enroute_;
  int32_t eta_;
  ObjectKey destination_;
  int32_t captured_;
};

void ReviewCharacter(Character& view) {
  Character* found = FindCharacter(view.GetKey());
  RequireSmokeCheck(found != nullptr, "ordinary character transit composites load from UNITPICT");
  Character& master = *found;
  const TransitRecord record(master);
  const NotifyContext ctx{};
  const ui::HMODULE pictures = map::UnitPictureLibrary();
  // Both pictures are drawn uncaptured, which leaves the en-route state and the arrival day as the
  // only words changed between them.
  master.SetCaptured(0, ctx);
  master.SetEnroute(0, ctx);
  const std::unique_ptr<ui::DibBitmap> stationary = map::BuildObjectListItem(pictures, view.GetKey(), &view, 0, 1);
  master.SetEnroute(1, ctx);
  master.SetETA(kTransitEtaDay, ctx);
  const std::unique_ptr<ui::DibBitmap> transit = map::BuildObjectListItem(pictures, view.GetKey(), &view, 0, 1);
  // The pointers are tested here because every later check dereferences them.
  RequireSmokeCheck(stationary != nullptr && transit != nullptr && stationary->IsLoaded() && transit->IsLoaded(),
                    "ordinary character transit composites load from UNITPICT");
  RequireSmokeCheck(transit->Width() > 0 && transit->AbsHeight() > 0,
                    "ordinary character transit picture composes backdrop and portrait");
  RequireSmokeCheck(HasHdPixels(transit.get()), "character transit composite carries high-resolution pixels");
  RequireSmokeCheck(stationary->Width() == transit->Width() && stationary->AbsHeight() == transit->AbsHeight(),
                    "transit overlay is clipped to the character picture bounds");
  RequireSmokeCheck(stationary->HighResPixels() != transit->HighResPixels(),
                    "transit state adds HD detail to the composed character picture");
  // The low 12 bits of the name's text id select the portrait: text id 0x1234 gives 0x234, and
  // with the portrait bit the resource id 0x4234.
  const auto portrait_id = static_cast<uint16_t>(kPortraitBits | (view.GetNameTextId() & 0xFFF));
  const std::unique_ptr<ui::DibBitmap> portrait =
      ui::DibBitmap::ConstructFromResourceId(pictures, portrait_id, kResourceLoad);
  // The scales must match, as PortraitUnchanged compares by index and knows nothing of scale.
  RequireSmokeCheck(portrait != nullptr && portrait->IsLoaded() && HasHdPixels(portrait.get()) &&
                        portrait->HighResScale() == transit->HighResScale(),
                    "ordinary character portrait detail loads at the transit composite scale");
  RequireSmokeCheck(PortraitUnchanged(*portrait, *transit),
                    "transit backdrop leaves every opaque portrait pixel unchanged");
}

}  // namespace

bool IsLeaderType(const GameObj& object) {
  const TypeKey type = object.GetTypeKey();
  return type.GetTypeCode() == kLeaderTypeCode && (type.GetRecordId() == 3 || type.GetRecordId() == 5);
}

std::vector<Character*> OrdinaryCharactersOfSide(int32_t side) {
  std::vector<Character*> ordinary;
  // Stops at the second match; a side with fewer gives a shorter list, which the caller has to
  // check.
  for (Character* character = SideFirstInTypeRange<Character>(side, lookup_range::kCharacter, 1);
       character != nullptr && ordinary.size() < 2;
       character = NextObjectInTypeRange<Character>(character, lookup_range::kCharacter, 1)) {
    // The type's own side is compared as well as the side walked, so a character of another side's
    // type is passed over.
    if (character->GetTypeSide() == side && !IsLeaderType(*character)) ordinary.push_back(character);
  }
  return ordinary;
}

void RunCharacterTransitReview(const std::vector<Character*>& ordinary) {
  // Tested before the count, so a side with too few characters fails only when the review was
  // asked for.
  if (ReviewVariable("QOR_CHARACTER_TRANSIT_REVIEW_DIR") == nullptr) return;
  RequireSmokeCheck(ordinary.size() == 2, "character transit review has two ordinary characters");
  for (Character* character : ordinary) ReviewCharacter(*character);
}

}  // namespace qor::smoke
