// A process-wide factory table held for one test: what the test files in it goes when the scope ends.
#pragma once

#include <utility>

namespace qor::test {

enum class TableStart { kAsItIs, kEmpty };

// Keeps a copy of the table as it is when the scope opens and puts it back when the scope ends, so a
// stand-in, a faulty factory or a table filled to its capacity never reaches the tests that run after
// (in any order, and when the program runs its tests again). TableStart::kEmpty starts the test on an empty table,
// for tests that count what a registration files. Whatever the test relies on from the game's own
// registrations it registers before it opens the scope.
template <class Table>
class FactoryTableScope {
 public:
  explicit FactoryTableScope(Table& table, TableStart start = TableStart::kAsItIs) : table_(table), saved_(table) {
    if (start == TableStart::kEmpty) table_ = Table();
  }
  ~FactoryTableScope() { table_ = std::move(saved_); }
  FactoryTableScope(const FactoryTableScope&) = delete;
  FactoryTableScope& operator=(const FactoryTableScope&) = delete;

 private:
  Table& table_;
  Table saved_;
};

}  // namespace qor::test
