// What the tests of the strategic screen's object pictures and lists run over: the toolkit's windows, the
// strategy library (slot 7) with the screen's art and the invented object pictures and marks, the strategy
// texts (slot 2), a unit picture library (slot 10) holding every invented picture number, and a synthetic
// galaxy with one Alliance system to put objects in.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/base/notify_context.h"
#include "minwin/config_store.h"
#include "support/art_library.h"
#include "support/fake_host.h"
#include "support/game_window_fixture.h"
#include "support/synthetic_galaxy.h"
#include "support/test_platform.h"
#include "support/type_record_builder.h"

namespace qor {
class DatRecord;
class GameObj;
class System;
}  // namespace qor

namespace qor::map {
class GalaxyWindow;
}

namespace qor::test {

class ObjectWindowFixture {
 public:
  // The picture number whose n + 0x1000 and n + 0x5000 are a mission's own pictures.
  static constexpr uint16_t kMissionPicture = 0x10F;
  // The picture number whose pictures have transparent index kKeyedPictureKey instead of 0.
  static constexpr uint16_t kKeyedPicture = 0x10E;
  static constexpr uint8_t kKeyedPictureKey = 9;

  ObjectWindowFixture();
  ~ObjectWindowFixture();
  ObjectWindowFixture(const ObjectWindowFixture&) = delete;
  ObjectWindowFixture& operator=(const ObjectWindowFixture&) = delete;

  // A new object of the code for the side under the parent (the system when null), Created and Completed,
  // with picture number n: its type record's name text. `record` is the record's id (a character's is its
  // instance number, whatever is passed).
  GameObj* Object(uint32_t code, int32_t side, uint16_t n, uint32_t record = 1, GameObj* parent = nullptr);
  // The object (and its views) given a type record of its own type and picture number with these words
  // and, when one is given, this display name; null words leave it without a record.
  void GiveRecord(GameObj* object, const RecordWords* words, const std::string& record_name = "");
  // Sets or clears each state flag of `flags` on the master.
  static void Set(GameObj* object, uint32_t flags, int32_t on = 1);
  // The strategic screen of the side, open and shown.
  map::GalaxyWindow& OpenGalaxyWindow(int32_t side);

  GameWindowFixture& windows() { return fixture_; }
  SyntheticGalaxy& galaxy() { return galaxy_; }
  System* system() const { return system_; }
  minwin::HMODULE units() const { return units_module_; }

 private:
  void AssignRecord(GameObj* object, TypeKey type, const RecordWords& words, uint16_t n,
                    const std::string& record_name = "");

  GameWindowFixture fixture_;
  InstalledFakeHost host_{fixture_.toolkit().manager()};
  TestPlatform platform_;
  ArtLibrary art_;
  ArtLibrary texts_;
  ArtLibrary units_;
  minwin::HMODULE units_module_ = nullptr;
  minwin::ConfigStore store_;
  minwin::ConfigStore* previous_store_ = nullptr;
  // Outlive the galaxy, whose objects point at them.
  std::vector<std::unique_ptr<DatRecord>> records_;
  SyntheticGalaxy galaxy_;
  System* system_ = nullptr;
  std::unique_ptr<map::GalaxyWindow> window_;
};

}  // namespace qor::test
