// Each layer's registration list files its own classes and no other layer's; the game's step files them all.
#include "missions/game_classes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "core/objects/object_factory.h"
#include "core/posting/core_classes.h"
#include "core/posting/event_base.h"
#include "data/rules/rules_classes.h"
#include "missions/mission_classes.h"
#include "sim/message_base.h"
#include "sim/message_factory.h"
#include "sim/sim_classes.h"
#include "world/world_classes.h"

namespace qor {
namespace {

// Made afresh for each layer in the first test, so codes filed by one layer cannot show up in the
// comparison for the next. The process-wide tables could not give that separation.
struct Tables {
  GameObjFactoryTable objects;
  EventFactoryTable events;
  MessageFactoryTable messages;
};

// The codes a table files among 0..0xFFF.
template <class Table>
std::set<int32_t> Filed(const Table& table) {
  // Probing code by code needs nothing from a table but Find. The highest code expected below is
  // 0x3F0, so scanning up to 0xFFF also turns up a stray class filed well above the known ones.
  std::set<int32_t> codes;
  for (int32_t code = 0; code < 0x1000; ++code) {
    if (table.Find(code) != nullptr) codes.insert(code);
  }
  return codes;
}

// The fill function takes all three tables, though some registration steps need only two, so that
// one loop can serve every layer. An empty set is a claim as well: the layer must file nothing in
// that table.
struct Layer {
  const char* name;
  std::function<void(Tables&)> fill;
  std::set<int32_t> objects;
  std::set<int32_t> events;
  std::set<int32_t> messages;
};

// Built on the first call and shared by the tests that loop over it. The three tables number their
// classes independently: 0x200 is both an event and a message of the simulation, and 0x261 is an
// event of the missions but a message of the simulation. Within one table no two layers list the
// same code.
const std::vector<Layer>& Layers() {
  static const std::vector<Layer> layers = {
      // The object-change kinds are the core's: what they run is installed by the simulation.
      {"core",
       [](Tables& t) { RegisterCoreClasses(t.objects, t.events); },
       {0xF1, 0xF2},
       {0x300, 0x301, 0x302, 0x303, 0x304, 0x305, 0x306, 0x307, 0x308, 0x309, 0x30A, 0x30B, 0x30E, 0x30F,
        0x310, 0x311, 0x312, 0x313, 0x314, 0x315, 0x316, 0x317, 0x318, 0x319, 0x31A, 0x31B, 0x31D, 0x320,
        0x321, 0x372, 0x387},
       {}},
      {"world",
       [](Tables& t) { RegisterWorldClasses(t.objects, t.events); },
       {0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x38, 0x3C, 0x08, 0x10, 0x14, 0x18, 0x1C, 0x20, 0x22, 0x23,
        0x24, 0x25, 0x28, 0x29, 0x2A, 0x2C, 0x2D, 0x80, 0x90, 0x92, 0x98, 0xA0, 0xA2, 0xA4, 0xF3, 0xFA},
       {0x370, 0x371, 0x373, 0x380, 0x381, 0x382, 0x383, 0x384, 0x385, 0x386, 0x388, 0x389, 0x38A, 0x38D,
        0x38E, 0x394},
       {}},
      {"rules", [](Tables& t) { RegisterRulesClasses(t.objects, t.events); }, {0xF9}, {0x38F, 0x390}, {}},
      {"sim",
       [](Tables& t) { RegisterSimClasses(t.events, t.messages); },
       {},
       {0x200, 0x201, 0x202, 0x205, 0x210, 0x213, 0x214, 0x215, 0x216, 0x220, 0x221, 0x224, 0x225, 0x230, 0x240, 0x242,
        0x3F0},
       {1, 2, 3, 4, 5, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x200, 0x201, 0x202, 0x203, 0x204, 0x205, 0x210, 0x211, 0x212,
        0x213, 0x214, 0x215, 0x216, 0x220, 0x221, 0x222, 0x223, 0x234, 0x240, 0x241, 0x242, 0x260, 0x261, 0x262, 0x263,
        0x268, 0x270, 0x280}},
      {"missions",
       [](Tables& t) { RegisterMissionClasses(t.objects, t.events, t.messages); },
       {0x41, 0x42, 0x43, 0x44, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x61, 0x62, 0x63, 0x64, 0x65, 0x69,
        0x6A, 0x71, 0x72, 0x73, 0xF8},
       {0x250, 0x261, 0x30C, 0x30D, 0x38B, 0x38C, 0x392, 0x393},
       {0x250}},
  };
  return layers;
}

TEST(GameClassesTest, EachLayerFilesExactlyItsOwnClasses) {
  for (const Layer& layer : Layers()) {
    SCOPED_TRACE(layer.name);
    Tables tables;
    layer.fill(tables);
    // Comparing whole sets fails both for a class that is missing and for one that does not belong
    // to the layer.
    EXPECT_EQ(Filed(tables.objects), layer.objects);
    EXPECT_EQ(Filed(tables.events), layer.events);
    EXPECT_EQ(Filed(tables.messages), layer.messages);
    // A filed code does not yet show which class stands behind it, so each event is created and
    // asked for its own code.
    for (int32_t code : layer.events) EXPECT_EQ(tables.events.Create(code, code)->TypeId(), code) << code;
  }
}

// The process tables are shared, so this asks only that each listed code is present; further
// entries would not fail it.
TEST(GameClassesTest, TheGameStepFilesEveryLayersClassesInTheProcessTables) {
  RegisterGameClasses();
  for (const Layer& layer : Layers()) {
    SCOPED_TRACE(layer.name);
    for (int32_t code : layer.objects) EXPECT_NE(GameObjFactories().Find(code), nullptr) << code;
    for (int32_t code : layer.events) EXPECT_NE(EventFactories().Find(code), nullptr) << code;
    for (int32_t code : layer.messages) EXPECT_NE(MessageFactories().Find(code), nullptr) << code;
  }
}

// Every event and command code, and every message id, that the game files: with the game's registration step
// each creates its own class.
constexpr int32_t kGameEventCodes[] = {
    0x200, 0x201, 0x202, 0x205, 0x210, 0x213, 0x214, 0x215, 0x216, 0x220, 0x221, 0x224, 0x225, 0x230, 0x240,
    0x242, 0x250, 0x261, 0x300, 0x301, 0x302, 0x303, 0x304, 0x305, 0x306, 0x307, 0x308, 0x309, 0x30A, 0x30B,
    0x30C, 0x30D, 0x30E, 0x30F, 0x310, 0x311, 0x312, 0x313, 0x314, 0x315, 0x316, 0x317, 0x318, 0x319, 0x31A,
    0x31B, 0x31D, 0x320, 0x321, 0x370, 0x371, 0x372, 0x373, 0x380, 0x381, 0x382, 0x383, 0x384, 0x385, 0x386,
    0x387, 0x388, 0x389, 0x38A, 0x38B, 0x38C, 0x38D, 0x38E, 0x38F, 0x390, 0x392, 0x393, 0x394, 0x3F0};
// The union of the message sets in Layers(): the simulation's ids plus 0x250 from the missions. A
// new message has to be added in both places, and the same goes for the event codes above.
constexpr int32_t kGameMessageIds[] = {
    1,     2,     3,     4,     5,     0x10,  0x11,  0x12,  0x13,  0x14,  0x15,  0x200, 0x201, 0x202,
    0x203, 0x204, 0x205, 0x210, 0x211, 0x212, 0x213, 0x214, 0x215, 0x216, 0x220, 0x221, 0x222, 0x223,
    0x234, 0x240, 0x241, 0x242, 0x250, 0x260, 0x261, 0x262, 0x263, 0x268, 0x270, 0x280};

// Registers for itself so that it can run alone. In a full run the step is then carried out more
// than once, so it has to bear repetition.
TEST(GameClassesTest, EveryCodeOfTheGameCreatesItsOwnClass) {
  RegisterGameClasses();
  for (int32_t code : kGameEventCodes) {
    std::unique_ptr<EventBase> event = CreateEvent(code);
    // Must stop the test, because the next line dereferences the event. The code is printed in hex
    // to match the lists above.
    ASSERT_NE(event, nullptr) << std::hex << code;
    EXPECT_EQ(event->TypeId(), code);
  }
  for (int32_t id : kGameMessageIds) {
    std::unique_ptr<MessageBase> message = CreateMessage(id);
    ASSERT_NE(message, nullptr) << std::hex << id;
    EXPECT_EQ(message->TypeId(), id);
  }
}

}  // namespace
}  // namespace qor
