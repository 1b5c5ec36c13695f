// The detail pages of the object status window: for each kind of game object, its page title and the
// label and value rows a player reads about it (StatusPage, BuildStatusPage). Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "ui/toolkit/qor_list_item_list.h"

namespace qor {
class GameObj;
}

namespace qor::map {

// Two row lists ordered by item id: a row is the label item and the value item with its number.
class StatusPage {
 public:
  StatusPage();
  // A font slot of 0 draws the row in the rows' own font.
  void Add(int32_t row, const std::string& label, const std::string& value, int32_t font_slot = 0);

  ui::QorListItemList& Labels() { return labels_; }
  ui::QorListItemList& Values() { return values_; }
  // The rows' texts in order, label first.
  std::vector<std::pair<std::string, std::string>> Texts() const;

  std::string title;
  // Build queues name themselves in up to two lines.
  bool two_line_title = false;

 private:
  ui::QorListItemList labels_{ui::kSortById};
  ui::QorListItemList values_{ui::kSortById};
};

// Fills the page of the subject's kind, as the side sees it; false for a kind without a page. A mission
// of a type the page does not describe has a page without rows.
bool BuildStatusPage(const GameObj& subject, int32_t side, StatusPage& page);

// A strategy text (slot 2) by its number.
std::string StrategyText(uint32_t id);

}  // namespace qor::map
