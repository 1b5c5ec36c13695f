// How the mission-repeat self-test works the real message index: open one message by picking it in the
// index's list, as a player does, and leave a capture of the index for review when a folder is named.
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

namespace qor::dialogs {
class MessageIndexWindow;
}

namespace qor::smoke {

// The index's list view, its selection cleared, the first item of the message selected as a click would,
// then its message view. Throws "the message index lists the message" when no item holds the message
// (the list view stays, nothing selected) and "the message index shows the message" when the view shows
// another one.
void SelectIndexMessage(dialogs::MessageIndexWindow& index, uint32_t message_id);

// With QOR_MISSION_REPEAT_REVIEW_DIR set and not empty: the folder made, the index and its text field
// repainted and the screen written there as `file_name`. Throws the file system's error when the folder
// cannot be made and the capture writer's when the file cannot be written.
void CaptureRepeatReview(dialogs::MessageIndexWindow& index, const std::string& file_name);

}  // namespace qor::smoke
