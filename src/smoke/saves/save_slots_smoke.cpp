/*
 * Drives the Saved Games screen through its own button messages and checks what it asks, saves,
 * loads and deletes. RunSaveSlotsSmoke turns a failed check's exception into an error text;
 * RunChecks makes sure there are saves, opens the screen over the galaxy phase and works through
 * overwrite, load, delete and a new save before leaving by Back. The steps build on each other:
 * slot 5 is emptied by the delete check, and slot 6 must be empty until the save check fills it.
 * When the review folder is set, pictures are taken along the way.
 */
#include "smoke/saves/save_slots_smoke.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "app/app_dialog.h"
#include "app/app_globals.h"
#include "app/game_options_window.h"
#include "app/native_settings.h"
#include "app/qorvessan_application.h"
#include "core/base/campaign.h"
#include "minwin/win32_messages.h"
#include "minwin/message_delivery.h"
#include "minwin/window.h"
#include "sim/game_session.h"
#include "sim/game_step_driver.h"
#include "sim/player_controller.h"
#include "smoke/review/screen_capture.h"
#include "ui/toolkit/qor_slider.h"
#include "ui/toolkit/qor_string_field.h"

namespace qor::smoke {

namespace {

using app::GameOptionsWindow;

constexpr int32_t kRows = GameOptionsWindow::kRowCount;

void Check(bool holds, const std::string& label) {
  if (!holds) throw std::runtime_error(label);
}

bool Occupied(int32_t slot) { return app::AppGetSavedGameMode(slot, 0) != 0; }

bool Visible(const ui::QorWindow* window) {
  return window != nullptr && minwin::IsWindowVisible(window->Handle()) != 0;
}

// The messages queued so far, taken as the run loop would.
void PumpMessages(app::QorvessanApplication& application) {
  // Application code handles the messages; the quit flag it may set is not looked at here.
  minwin::MSG message{};
  int32_t quit = 0;
  application.PumpMessages(&message, &quit);
}

// The screen and what its questions and the application show, as the self-test drives them.
class SavedGamesVisit {
 public:
  SavedGamesVisit(app::QorvessanApplication& application, GameOptionsWindow& screen)
      : application_(application), screen_(screen) {}

  // The messages the press or answer posted, taken as the run loop would.
  void Pump() { PumpMessages(application_); }
  void Press(int32_t id) {
    minwin::SendMessageA(screen_.Handle(), minwin::WM_COMMAND, static_cast<minwin::WPARAM>(id), 0);
    Pump();
  }
  // The open question closed and its answer sent to the screen, as the dialog reports one to its owner.
  void Answer(bool yes) {
    // Read before the dialog closes, because the pending command belongs to the open question and
    // the screen needs it to know which question was answered.
    const int32_t command = app::PendingDialogCommand();
    app::CloseAppDialog();
    minwin::SendMessageA(screen_.Handle(), yes ? app::kYesMessage : app::kNoMessage,
                         static_cast<minwin::WPARAM>(command), 0);
    Pump();
  }
  static int32_t Asked() { return app::PendingDialogCommand(); }
  static std::string FirstLine() {
    const app::AppDialog* dialog = app::CurrentAppDialog();
    return dialog != nullptr ? dialog->TitleText() : std::string();
  }
  static std::string SecondLine() {
    const app::AppDialog* dialog = app::CurrentAppDialog();
    return dialog != nullptr ? dialog->BodyText() : std::string();
  }
  ui::QorWindow* Control(int32_t id) const { return screen_.Children().Find(id); }
  std::string SlotName(int32_t slot) const {
    const ui::QorStringField* field = screen_.NameField(slot);
    return field != nullptr ? field->Text() : std::string();
  }
  void Review(const char* file_name) { CaptureSaveSlotsReview(screen_, file_name, capture_); }

  app::QorvessanApplication& application_;
  GameOptionsWindow& screen_;
  ScreenCapture capture_;
};

// A fresh installation, whose slots hold nothing of a player's, gets the saves the checks need first: the
// running game saved into slots 1, 2 and 5 under the names they look for, as the screen's Save writes one.
// An installation with any save is taken as it is.
void SaveIntoFreshSlots(app::QorvessanApplication& application) {
  // One occupied slot is enough to leave the whole installation alone, so a player's names are
  // never mixed with these.
  for (int32_t slot = 1; slot <= kRows; ++slot) {
    if (Occupied(slot)) return;
  }
  const std::pair<int32_t, std::string> saves[] = {
      {1, "Alfa"}, {2, "Qorvans_plane"}, {5, std::string(kDeletedSaveStem) + " run"}};
  for (const auto& [slot, name] : saves) {
    // The request only records slot and name; the next call carries it out, one save at a time.
    application.SetPendingSave(slot, name);
    application.ProcessPendingSaveLoad();
    Check(Occupied(slot), "the fresh installation's slot " + std::to_string(slot) + " takes its save");
  }
}

// The pause the screen asks for when it opens, taken back when the visit ends: the vote the player would
// answer on the galaxy screen at the next step, which no step reaches before a later self-test.
class PauseOfTheVisit {
 public:
  PauseOfTheVisit() {
    // Read in the constructor, so the object has to exist before the screen opens and asks for its
    // pause. Without a driver or a controller the value stays 0, and TakeBack skips whatever is
    // missing then.
    if (GameStepDriver* driver = CurrentStepDriver()) hold_ = driver->GetHoldStep();
    // Sides count from 1 and the array from 0, hence side - 1.
    for (int32_t side = 1; side <= 2; ++side) {
      if (const PlayerController* controller = Controller(side)) holds_[side - 1] = controller->GetHoldValue();
    }
  }
  void TakeBack() const {
    if (GameStepDriver* driver = CurrentStepDriver()) driver->SetHoldStep(hold_);
    for (int32_t side = 1; side <= 2; ++side) {
      if (PlayerController* controller = Controller(side)) controller->SetHoldValue(holds_[side - 1]);
    }
  }

 private:
  static PlayerController* Controller(int32_t side) {
    GameSession* session = CurrentGameSession();
    return session != nullptr ? session->GetController(side) : nullptr;
  }
  uint32_t hold_ = 0;
  int32_t holds_[2] = {};
};

void RunChecks(app::QorvessanApplication& application) {
  SaveIntoFreshSlots(application);
  // Must stand before QuitQorvessan opens the screen, or it would record the pause itself as the
  // state to return to.
  const PauseOfTheVisit pause;
  app::OverrideEnhancements(true);
  application.SetUiPhase(kPhaseGalaxy);
  // The phase change is followed by pumping the messages, after which the main child is expected
  // to be the options screen.
  application.QuitQorvessan(kPhaseOptions);
  PumpMessages(application);
  auto* screen = dynamic_cast<GameOptionsWindow*>(application.MainChild());
  Check(screen != nullptr, "the Saved Games screen opens");
  SavedGamesVisit visit(application, *screen);
  Check(screen->GameWasRunning(), "the screen knows a game is running");
  for (int32_t slot = 1; slot <= kRows; ++slot) {
    const ui::QorWindow* button = visit.Control(app::kOptionsDeleteButton + slot);
    Check(button != nullptr, "every slot has a delete button");
    // Compares both ways: a button on an empty slot fails just as a missing one on an occupied
    // slot does.
    Check(Visible(button) == Occupied(slot),
          "a delete button shows exactly on an occupied slot (" + std::to_string(slot) + ")");
  }
  // The steps below rely on these slots: 1 is overwritten, 2 loaded, 5 deleted and 6 saved into
  // for the first time.
  Check(Occupied(1) && Occupied(2) && Occupied(5) && !Occupied(6), "the scratch install has saves 1-5 only");
  visit.Review("screen.bmp");

  // The name is read from the field at run time, since an installation that already had saves may
  // use another one for slot 1.
  const std::string first_name = visit.SlotName(1);
  visit.Press(app::kOptionsSaveButton + 1);
  Check(visit.Asked() == app::kReplaceQuestion, "saving over slot 1 asks first");
  Check(visit.FirstLine().find("\"" + first_name + "\"") != std::string::npos, "the overwrite question names the save");
  visit.Review("overwrite.bmp");
  visit.Answer(false);
  // Slots start at 1, so 0 means that no request is waiting.
  Check(application.PendingSaveSlot() == 0, "declining the overwrite saves nothing");

  visit.Press(app::kOptionsLoadButton + 2);
  Check(visit.Asked() == app::kLoadQuestion, "loading over the running game asks first");
  Check(visit.SecondLine().find("\"Qorvans_plane\"") != std::string::npos, "the load question names the save");
  visit.Review("load.bmp");
  visit.Answer(false);
  Check(application.PendingLoadSlot() == 0, "declining the load loads nothing");

  visit.Press(app::kOptionsDeleteButton + 5);
  Check(visit.Asked() == app::kDeleteQuestion, "deleting asks first");
  visit.Review("delete.bmp");
  visit.Answer(false);
  Check(Occupied(5), "declining the delete keeps the save");
  // Asked a second time because declining closed the first question; this time the answer is yes.
  visit.Press(app::kOptionsDeleteButton + 5);
  visit.Answer(true);
  Check(!Occupied(5), "accepting the delete removes the save file");
  Check(!Visible(visit.Control(app::kOptionsDeleteButton + 5)), "the deleted slot loses its delete button");
  const ui::QorWindow* load_five = visit.Control(app::kOptionsLoadButton + 5);
  // Either form will do: no load button at all, or one that is disabled.
  Check(load_five == nullptr || minwin::IsWindowEnabled(load_five->Handle()) == 0, "the deleted slot cannot be loaded");
  Check(visit.SlotName(5).find(kDeletedSaveStem) == std::string::npos, "the deleted slot's name is cleared");
  visit.Review("deleted.bmp");

  if (ui::QorStringField* field = screen->NameField(6)) field->SetText("Smoke save");
  visit.Press(app::kOptionsSaveButton + 6);
  // A question would stand between the press and the request, so the test for none comes before
  // the pending slot is read.
  Check(visit.Asked() == 0, "saving into an empty slot does not ask");
  Check(application.PendingSaveSlot() == 6, "the save is requested");
  // Pressing Save only left a request. It is carried out here, and the pump after it lets the
  // screen react and show its notice.
  application.ProcessPendingSaveLoad();
  visit.Pump();
  Check(visit.Asked() == app::kSavedNotice, "the save reports success");
  // The notice is closed directly, without sending an answer, as it asks nothing.
  app::CloseAppDialog();
  visit.Pump();
  Check(Occupied(6) && Visible(visit.Control(app::kOptionsDeleteButton + 6)), "the new save gets a delete button");
  // Slot 6 is occupied now, as slot 1 was when it asked; the difference is that this save was made
  // during the visit.
  visit.Press(app::kOptionsSaveButton + 6);
  Check(visit.Asked() == 0, "saving again over this visit's own save does not ask");
  // The press above may leave a request for slot 6, which is dropped here without being carried
  // out.
  application.SetPendingSave(0, std::string());
  visit.Press(app::kOptionsLoadButton + 1);
  Check(visit.Asked() == 0, "after saving this visit, loading does not warn about unsaved progress");
  // Clears the load request in the same way, so the running game is not replaced by slot 1.
  application.SetPendingLoad(0);
  visit.Review("saved.bmp");

  // The visit ends as the player ends it, by the screen's Back button: the game it paused goes on, and a
  // self-test after this one finds the galaxy screen it left.
  visit.Press(app::kOptionsBackButton);
  Check(application.GetUiPhase() == kPhaseGalaxy && dynamic_cast<GameOptionsWindow*>(application.MainChild()) == nullptr,
        "Back returns to the galaxy screen");
  // Restores the values read before the screen opened: the driver's hold step and the hold values
  // of both sides.
  pause.TakeBack();
}

}  // namespace

void CaptureSaveSlotsReview(GameOptionsWindow& screen, const std::string& file_name, ScreenCapture& capture) {
  const char* value = std::getenv("QOR_SAVE_SLOTS_REVIEW_DIR");
  const std::string folder_text = value != nullptr ? value : "";
  // Unset and empty both mean no pictures; the checks around the call run just the same.
  if (folder_text.empty()) return;
  // The bytes of the variable are taken as UTF-8, whatever narrow encoding the platform uses for
  // paths.
  const std::filesystem::path folder(std::u8string(folder_text.begin(), folder_text.end()));
  std::filesystem::create_directories(folder);
  RepaintWindowTree(screen);
  // The sliders and name fields are repainted once more after the whole screen; a control that
  // does not exist is null and skipped.
  std::vector<ui::QorWindow*> controls = {screen.Slider(app::kOptionsMusicVolumeSlider),
                                          screen.Slider(app::kOptionsVolumeSlider)};
  for (int32_t slot = 1; slot <= kRows; ++slot) controls.push_back(screen.NameField(slot));
  for (ui::QorWindow* control : controls) {
    if (control != nullptr) RepaintWindowTree(*control);
  }
  // An open question is repainted last, after the screen and the controls beneath it.
  if (app::AppDialog* dialog = app::CurrentAppDialog()) RepaintWindowTree(*dialog);
  capture.Write(folder / file_name);
}

bool RunSaveSlotsSmoke(app::QorvessanApplication& application, std::string& error) {
  // Stands outside the try block, so the campaign stays in scope for the whole run and is released
  // on success and failure alike.
  CampaignScope scope(application.GetCampaign());
  try {
    RunChecks(application);
  } catch (const std::exception& failure) {
    error = failure.what();
    return false;
  }
  return true;
}

}  // namespace qor::smoke
