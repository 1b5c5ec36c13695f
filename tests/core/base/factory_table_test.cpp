// The one factory table: a class registers under the key it carries, the first registration of a key
// stays, unknown keys create nothing, the capacity bounds the table, and a class may name several keys.
#include "core/base/factory_table.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace qor {
namespace {

// A small product family of its own: the table is generic, so these stand for no class of the game.
struct Shape {
  virtual ~Shape() = default;
  virtual std::string Name() const = 0;
  int32_t marks = 0;  // changed by a test, to tell one made shape from another
};
struct Square : Shape {
  static constexpr int32_t kCode = 4;
  std::string Name() const override { return "square"; }
};
struct Triangle : Shape {
  static constexpr int32_t kCode = 3;
  std::string Name() const override { return "triangle"; }
};
// Claims the square's code: registered after it, it must not replace it.
struct Impostor : Shape {
  static constexpr int32_t kCode = 4;
  std::string Name() const override { return "impostor"; }
};
// Answers for two keys at once.
struct Polygon : Shape {
  static constexpr std::array<int32_t, 2> kCodes{5, 6};
  std::string Name() const override { return "polygon"; }
};

struct ShapeKeys {
  using Key = int32_t;
  template <class T>
  static constexpr auto KeysOf() {
    if constexpr (requires { T::kCodes; }) {
      return T::kCodes;
    } else {
      return std::array<Key, 1>{T::kCode};
    }
  }
};

using ShapeFactory = std::unique_ptr<Shape> (*)();
using ShapeTable = FactoryTable<ShapeFactory, 4, ShapeKeys>;

std::string NameOf(const ShapeTable& table, int32_t code) {
  std::unique_ptr<Shape> shape = table.Create(code);
  return shape != nullptr ? shape->Name() : "";
}

std::unique_ptr<Shape> MakeImpostor() { return std::make_unique<Impostor>(); }

TEST(FactoryTableTest, AClassRegistersUnderItsOwnCodeAndTheFirstRegistrationStays) {
  ShapeTable table;
  EXPECT_TRUE(table.Register<Square>());
  EXPECT_TRUE(table.Register<Triangle>());
  EXPECT_FALSE(table.Register<Impostor>());
  EXPECT_FALSE(table.Register(Square::kCode, &MakeImpostor));
  EXPECT_FALSE(table.Register<Square>());
  EXPECT_EQ(table.Count(), 2);
  EXPECT_EQ(NameOf(table, 4), "square");
  EXPECT_EQ(NameOf(table, 3), "triangle");
  // Each creation is a new object: a mark on one made shape is not on the next.
  std::unique_ptr<Shape> marked = table.Create(4);
  ASSERT_NE(marked, nullptr);
  marked->marks = 3;
  std::unique_ptr<Shape> next = table.Create(4);
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->marks, 0);
  EXPECT_EQ(marked->marks, 3);
}

TEST(FactoryTableTest, UnknownCodesAndNullFactoriesCreateNothing) {
  ShapeTable table;
  EXPECT_EQ(table.Create(4), nullptr);
  EXPECT_EQ(table.Find(4), nullptr);
  EXPECT_FALSE(table.Register(7, nullptr));
  EXPECT_EQ(table.Count(), 0);
  table.RegisterEach<Square, Triangle>();
  for (int32_t code : {0, 1, 2, 5, 7, -1, 0x104}) {
    EXPECT_EQ(table.Create(code), nullptr) << code;
    EXPECT_EQ(table.Find(code), nullptr) << code;
  }
}

// Small keys are answered from a table by key, the others by the sorted search: both find the first
// registration, and a key between registered ones finds nothing.
TEST(FactoryTableTest, KeysNearAndFarFindTheirFirstFactory) {
  using FarTable = FactoryTable<ShapeFactory, 8, ShapeKeys>;
  FarTable table;
  const auto square = &MakeFactoryProduct<Square, Shape>;
  const auto triangle = &MakeFactoryProduct<Triangle, Shape>;
  for (int32_t code : {0, 4095, 4096, 0x7fffffff, -1, -0x7fffffff}) {
    EXPECT_TRUE(table.Register(code, square)) << code;
    EXPECT_FALSE(table.Register(code, triangle)) << code;
    EXPECT_EQ(table.Find(code), square) << code;
  }
  for (int32_t code : {1, 4094, 4097, 0x7ffffffe, -2}) EXPECT_EQ(table.Find(code), nullptr) << code;
}

TEST(FactoryTableTest, AClassOfSeveralKeysFillsOneEntryPerKeyUpToTheCapacity) {
  ShapeTable table;
  table.RegisterEach<Square, Triangle, Polygon>();
  EXPECT_EQ(table.Count(), 4);
  EXPECT_EQ(NameOf(table, 5), "polygon");
  EXPECT_EQ(NameOf(table, 6), "polygon");
  // The table is full: nothing more is filed, and what is there stays.
  EXPECT_FALSE(table.Register(8, &MakeImpostor));
  EXPECT_EQ(table.Count(), 4);
  EXPECT_EQ(table.Find(8), nullptr);
  EXPECT_EQ(NameOf(table, 4), "square");
}

TEST(FactoryTableTest, ATableOfRepeatedKeysCountsEachButFindsTheFirst) {
  FactoryTable<ShapeFactory, 3, ShapeKeys, RepeatedKeys::kAppend> table;
  EXPECT_TRUE(table.Register<Square>());
  EXPECT_TRUE(table.Register<Impostor>());
  EXPECT_EQ(table.Count(), 2);
  std::unique_ptr<Shape> shape = table.Create(4);
  ASSERT_NE(shape, nullptr);
  EXPECT_EQ(shape->Name(), "square");
  EXPECT_TRUE(table.Register<Impostor>());
  EXPECT_FALSE(table.Register<Impostor>());
  EXPECT_EQ(table.Count(), 3);
}

// Factories that take arguments pass them on; a class's own factory ignores them.
struct Counted {
  virtual ~Counted() = default;
  int32_t argument = 0;  // what the factory was handed; 0 when it took nothing
};
struct One : Counted {
  static constexpr int32_t kCode = 1;
};
struct CountedKeys {
  using Key = int32_t;
  template <class T>
  static constexpr std::array<Key, 1> KeysOf() {
    return {T::kCode};
  }
};
std::unique_ptr<Counted> MakeNoting(int32_t argument) {
  auto product = std::make_unique<One>();
  product->argument = argument;
  return product;
}

TEST(FactoryTableTest, CreateHandsItsArgumentsToTheFactory) {
  FactoryTable<std::unique_ptr<Counted> (*)(int32_t), 4, CountedKeys> table;
  EXPECT_TRUE(table.Register<One>());
  EXPECT_TRUE(table.Register(2, &MakeNoting));
  const std::unique_ptr<Counted> own = table.Create(1, 77);
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(own->argument, 0);
  const std::unique_ptr<Counted> noting = table.Create(2, 0x302);
  ASSERT_NE(noting, nullptr);
  EXPECT_EQ(noting->argument, 0x302);
}

}  // namespace
}  // namespace qor
