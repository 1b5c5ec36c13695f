// The self-test of the Saved Games screen over a running game: its six slots, their delete buttons and
// the questions that guard overwriting, loading over the game and deleting. It presses the screen's
// buttons as clicks would and answers its questions as the player would. Meant for a scratch install: it
// deletes slot 5's save and writes "Smoke save" into slot 6. Main thread.
#pragma once

#include <string>

namespace qor::app {
class GameOptionsWindow;
class QorvessanApplication;
}  // namespace qor::app

namespace qor::smoke {

class ScreenCapture;

// The text the name of slot 5's save holds in the scratch install, gone from the row once it is deleted.
inline constexpr const char* kDeletedSaveStem = "Deletion";

// True when every check passed; else false with the failed check's label (or the error of a review
// picture) in `error`. The screen stays open either way.
bool RunSaveSlotsSmoke(app::QorvessanApplication& application, std::string& error);

// With QOR_SAVE_SLOTS_REVIEW_DIR set and not empty: the screen, its sliders and name fields and the open
// dialog repainted, then the screen written as `file_name` in that folder (made when missing). Throws the
// file system's error when the folder cannot be made. `capture` keeps its buffers for the visit's next shot.
void CaptureSaveSlotsReview(app::GameOptionsWindow& screen, const std::string& file_name, ScreenCapture& capture);

}  // namespace qor::smoke
