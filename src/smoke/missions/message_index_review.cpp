/*
 * Drives the message index window through its own list and modes, so that a self-test opens a
 * message by the route a player takes, and can save the resulting screen as a capture.
 */
#include "smoke/missions/message_index_review.h"

#include <filesystem>
#include <stdexcept>

#include "smoke/review/screen_capture.h"
#include "smoke/ui/review_env.h"
#include "ui/dialogs/message_index_window.h"
#include "ui/toolkit/qor_drag_list.h"
#include "ui/toolkit/qor_list_item.h"
#include "ui/toolkit/qor_list_item_list.h"
#include "ui/toolkit/text_scroll_field.h"

namespace qor::smoke {

void SelectIndexMessage(dialogs::MessageIndexWindow& index, uint32_t message_id) {
  using Mode = dialogs::MessageIndexWindow;
  // The list view comes first, because the message is picked from its list. Clearing the old
  // selection keeps an earlier pick from being taken for this one.
  index.SetMode(Mode::kListView);
  ui::QorDragList* list = index.List();
  if (list != nullptr) list->ClearSelection();
  const ui::MessageListItem* found = nullptr;
  if (list != nullptr && list->Items() != nullptr) {
    for (const ui::QorListItem* item : list->Items()->AllItems()) {
      // Items that are not message items give null here and are passed over.
      const auto* message = dynamic_cast<const ui::MessageListItem*>(item);
      if (message != nullptr && static_cast<uint32_t>(message->item_id) == message_id) {
        found = message;
        break;
      }
    }
  }
  if (found == nullptr) throw std::runtime_error("the message index lists the message");
  list->SelectById(found->item_id, true);
  index.SetMode(Mode::kDetailView);
  // Read back from the window instead of assumed from the selection, so a switch of view that did
  // not follow the pick is caught.
  const ui::MessageListItem* shown = index.ShownMessage();
  if (shown == nullptr || static_cast<uint32_t>(shown->item_id) != message_id) {
    throw std::runtime_error("the message index shows the message");
  }
}

void CaptureRepeatReview(dialogs::MessageIndexWindow& index, const std::string& file_name) {
  const char* value = ReviewVariable("QOR_MISSION_REPEAT_REVIEW_DIR");
  if (value == nullptr) return;
  const std::filesystem::path folder = ReviewFolder(value);
  std::filesystem::create_directories(folder);
  // Repainted before the capture, so that the picture shows the message just opened.
  RepaintWindowTree(index);
  if (ui::TextScrollField* text = index.TextField()) RepaintWindowTree(*text);
  WriteScreenCapture(folder / file_name);
}

}  // namespace qor::smoke
