/*
 * Sets up everything an object window needs to draw: art and text modules in their slots, a
 * private config store, loaded rules and one system to hold objects. The constructor does this in
 * a fixed order, with classes registered and rules loaded before the world is finished and the
 * system added. Object then places objects and gives each a type record made for it, which the
 * fixture owns and the object and its side views only point at. GiveRecord replaces or removes
 * that record later, and OpenGalaxyWindow opens the screen over the result.
 */
#include "support/object_window_fixture.h"

#include <gtest/gtest.h>

#include "core/objects/game_obj.h"
#include "core/tables/dat_record.h"
#include "install/object_picture_art.h"
#include "install/strategy_screen_art.h"
#include "minwin/window_lifetime.h"
#include "support/rank_classes.h"
#include "support/rules_tables_builder.h"
#include "support/type_record_builder.h"
#include "ui/map/galaxy_window.h"
#include "ui/toolkit/resource_slots.h"
#include "ui/toolkit/text_ref_loader.h"
#include "world/system.h"

namespace qor::test {

namespace {

// The seed family of a type code's records.
struct Family {
  // The first code of the family; high is one past its last.
  int32_t low;
  int32_t high;
};
// The ranges adjoin from 0x08 to 0x7F, so code 0x15 gives {0x14, 0x1C}; a code outside them gives
// {0, 0}.
Family FamilyOf(uint32_t code) {
  for (const Family& family : {Family{0x08, 0x10}, Family{0x10, 0x14}, Family{0x14, 0x1C}, Family{0x1C, 0x20},
                               Family{0x20, 0x22}, Family{0x22, 0x28}, Family{0x28, 0x2C}, Family{0x2C, 0x30}, Family{0x30, 0x38},
                               Family{0x38, 0x3C}, Family{0x3C, 0x40}, Family{0x40, 0x80}}) {
    if (static_cast<int32_t>(code) >= family.low && static_cast<int32_t>(code) < family.high) return family;
  }
  return Family{0, 0};
}

// The unit pictures of every picture number the world's classes use.
void BuildUnitPictures(install::ResourceLibrary& units) {
  for (uint16_t n = install::kFirstPictureNumber; n <= install::kLastPictureNumber; ++n) {
    // One picture number gets the extra mission pictures and one a nonzero transparent index, so
    // tests can tell these cases from the plain ones.
    install::AddUnitPictures(units, n, n == ObjectWindowFixture::kMissionPicture,
                             n == ObjectWindowFixture::kKeyedPicture ? ObjectWindowFixture::kKeyedPictureKey : 0);
  }
}

}  // namespace

ObjectWindowFixture::ObjectWindowFixture() {
  platform_.load_text = [](TextRef ref, int size, char* buffer) { return ui::TextRefLoaderCallback(ref, size, buffer); };
  install::AddStrategyScreenArt(art_, texts_);
  install::AddObjectMarkArt(art_);
  install::AddFleetListArt(art_);
  install::AddBuiltOnce<&BuildUnitPictures>(units_);
  EXPECT_NE(fixture_.OpenArt(art_, "strategy.dll", ui::kStrategyScreenSlot), nullptr);
  EXPECT_NE(fixture_.OpenArt(texts_, "texts.dll", ui::kStrategyTextSlot), nullptr);
  units_module_ = fixture_.OpenArt(units_, "units.dll", ui::kUnitPictureSlot);
  EXPECT_NE(units_module_, nullptr);
  // The store that was installed before is kept so that the destructor can put it back.
  previous_store_ = minwin::InstallConfigStore(&store_);
  RegisterClassesUpToMissions();
  EXPECT_EQ(galaxy_.LoadRules(RulesTablesBuilder()), 1);
  galaxy_.world().FinishSetup();
  system_ = galaxy_.AddSystem(0x90000064, 1);
  EXPECT_NE(system_, nullptr);
}

ObjectWindowFixture::~ObjectWindowFixture() {
  // The window goes first, while the modules, host and config store it was opened over are still
  // in place.
  if (window_ != nullptr) window_->DestroyHandle();
  window_.reset();
  minwin::InstallConfigStore(previous_store_);
}

GameObj* ObjectWindowFixture::Object(uint32_t code, int32_t side, uint16_t n, uint32_t record, GameObj* parent) {
  GameObj* object = galaxy_.world().NewPlacedObject(code, parent != nullptr ? parent : system_, side);
  EXPECT_NE(object, nullptr);
  if (object == nullptr) return nullptr;
  // For these codes the record id must be the instance number, which is known only once the object
  // exists, so the argument is overwritten here.
  if (code >= 0x30 && code <= 0x3B) record = static_cast<uint32_t>(object->GetId());
  AssignRecord(object, TypeKey::Make(code, record), {}, n);
  // Shows that the new record reached the object, since the name text id is read through it.
  EXPECT_EQ(object->GetNameTextId(), n);
  return object;
}

void ObjectWindowFixture::AssignRecord(GameObj* object, TypeKey type, const RecordWords& words, uint16_t n,
                                       const std::string& record_name) {
  const Family family = FamilyOf(type.GetTypeCode());
  std::unique_ptr<DatRecord> made = MakeTypeRecord(family.low, family.high, type, words);
  EXPECT_NE(made, nullptr);
  if (made == nullptr) return;
  EXPECT_TRUE(FillTypeRecord(*made, type, words, n));
  if (!record_name.empty()) made->SetName(record_name);
  // Copies made from a record share it; this object got its record after it was made.
  object->SetTypeRecord(made.get());
  // Each side's view holds its own record pointer and is changed along with the master; a side
  // without a view is skipped.
  for (int32_t side_view = 1; side_view <= 2; ++side_view) {
    if (GameObj* view = object->GetView(side_view)) view->SetTypeRecord(made.get());
  }
  // Moving the pointer leaves the record at the same address, so the pointers set above stay
  // valid. Replaced records also stay in the list until the fixture ends.
  records_.push_back(std::move(made));
}

// The type key and name id come from the present record. An object without one therefore ends up
// without one even when words are passed, and a record once removed cannot be given back through
// this method.
void ObjectWindowFixture::GiveRecord(GameObj* object, const RecordWords* words, const std::string& record_name) {
  const DatRecord* old = object->GetTypeRecord();
  if (words != nullptr && old != nullptr) {
    AssignRecord(object, old->GetTypeKey(), *words, old->GetNameStringId(), record_name);
    return;
  }
  object->SetTypeRecord(nullptr);
  for (int32_t side_view = 1; side_view <= 2; ++side_view) {
    if (GameObj* view = object->GetView(side_view)) view->SetTypeRecord(nullptr);
  }
}

void ObjectWindowFixture::Set(GameObj* object, uint32_t flags, int32_t on) {
  // Flags are set one bit at a time, lowest first, until the shift runs out of the 32 bits: 0x5
  // makes two calls, for 1 and 4. The first refused bit ends the loop and leaves the higher ones
  // as they were.
  for (uint32_t bit = 1; bit != 0; bit <<= 1) {
    if ((flags & bit) != 0) {
      ASSERT_EQ(object->SetStateFlag(bit, on, NotifyContext{}), 1);
    }
  }
}

// The fixture owns the window, so the reference holds until the next call or the fixture's end.
map::GalaxyWindow& ObjectWindowFixture::OpenGalaxyWindow(int32_t side) {
  window_ = std::make_unique<map::GalaxyWindow>(nullptr, 0, 0, 640, 480, &fixture_.app(), side, 0);
  EXPECT_TRUE(window_->Create(false));
  window_->Show(minwin::SW_SHOW);
  fixture_.Pump();
  return *window_;
}

}  // namespace qor::test
