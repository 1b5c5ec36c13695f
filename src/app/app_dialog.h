// The application's own message boxes in the game's style: a yes/no question (AppDialog), a notice with one
// button (AppNoticeDialog) and a waiting box without buttons (AppWaitDialog). At most one is open anywhere;
// each carries its opener's command id, and its answer comes back later as a message with that id, so no
// opener waits. The open dialog and its command id belong to the application. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "ui/toolkit/qor_game_window.h"

namespace qor::app {

// The dialogs' window id, and the code of 0x405 that closes them.
inline constexpr int32_t kAppDialogId = 13;
inline constexpr int32_t kWaitDialogCommand = 1138;
// To the owner when a question opens, and first of an answer's three messages.
inline constexpr uint32_t kDialogOpenedMessage = 0x479;
inline constexpr uint32_t kDialogAnsweredMessage = 0x47A;
inline constexpr uint32_t kYesMessage = 0x46A;
inline constexpr uint32_t kNoMessage = 0x46B;

inline constexpr int32_t kAppDialogWidth = 412;
inline constexpr int32_t kAppDialogHeight = 176;
inline constexpr int32_t kQuestionBackground = 10623;
inline constexpr int32_t kNoticeBackground = 10622;
inline constexpr int32_t kWaitBackground = 10621;

class AppDialog;

// The one open application dialog (owned) and its command id, 0 when none.
struct AppDialogState {
  AppDialogState();
  ~AppDialogState();
  std::unique_ptr<AppDialog> current;
  int32_t pending_command = 0;
};

class AppDialog : public ui::QorGameWindow {
 public:
  AppDialog(AppDialogState& state, ui::QorWindow* owner, int32_t background_id, int32_t title_id, int32_t body_id,
            std::string title_text, std::string body_text);
  // Clears the pending command.
  ~AppDialog() override;

  void CreateControls() override;
  void DrawStaticText() override;
  void CreateButtons() override;
  void OnCommand(minwin::WPARAM wParam, minwin::LPARAM lParam) override;
  void OnKeyDown(minwin::WPARAM wParam, minwin::LPARAM lParam) override;
  int32_t ReadyToOpen() override { return ready_; }

  int32_t TitleId() const { return title_id_; }
  int32_t BodyId() const { return body_id_; }
  const std::string& TitleText() const { return title_text_; }
  const std::string& BodyText() const { return body_text_; }
  // The title and body as drawn: the texts, or their ids' strings; empty before the first drawing.
  const std::string& ShownTitle() const { return shown_title_; }
  const std::string& ShownBody() const { return shown_body_; }

 protected:
  // Where the answer goes: the parent for a question.
  virtual minwin::HWND AnswerWindow() const;
  void Answer(bool yes) const;

 private:
  AppDialogState* state_;
  int32_t ready_ = 1;
  int32_t title_id_ = 0;
  int32_t body_id_ = 0;
  std::string title_text_;
  std::string body_text_;
  std::string shown_title_;
  std::string shown_body_;
};

class AppNoticeDialog : public AppDialog {
 public:
  AppNoticeDialog(AppDialogState& state, ui::QorWindow* owner, int32_t title_id, int32_t body_id,
                  int32_t button_tooltip_id);
  void CreateButtons() override;
  void OnCommand(minwin::WPARAM wParam, minwin::LPARAM lParam) override;
  void OnKeyDown(minwin::WPARAM wParam, minwin::LPARAM lParam) override;
  int32_t ButtonTooltipId() const { return button_tooltip_id_; }

 protected:
  // The application window.
  minwin::HWND AnswerWindow() const override;

 private:
  int32_t button_tooltip_id_ = 0;
};

class AppWaitDialog : public AppDialog {
 public:
  AppWaitDialog(AppDialogState& state, ui::QorWindow* owner, int32_t title_id, int32_t body_id);
  void CreateButtons() override {}
  // Command 101 answers no.
  void OnCommand(minwin::WPARAM wParam, minwin::LPARAM lParam) override;
  // Keys are ignored.
  void OnKeyDown(minwin::WPARAM, minwin::LPARAM) override {}

 protected:
  minwin::HWND AnswerWindow() const override;
};

// The openers, on the running application's dialog state; 1 when the dialog opened. A question is refused
// while another dialog is open (or without an owner); notices and waiting boxes replace the open one.
int32_t ShowConfirmDialog(int32_t command_id, ui::QorWindow* owner, int32_t title_id, int32_t body_id);
int32_t ShowConfirmDialogTexts(int32_t command_id, ui::QorWindow* owner, int32_t title_id, int32_t body_id,
                               std::string title_text, std::string body_text);
int32_t ShowAppDialog(int32_t command_id, ui::QorWindow* owner, int32_t title_id, int32_t body_id,
                      std::string title_text, std::string body_text);
int32_t ShowNoticeDialog(int32_t command_id, ui::QorWindow* owner, int32_t title_id, int32_t body_id,
                         int32_t button_tooltip_id);
int32_t ShowWaitDialog(ui::QorWindow* owner, int32_t title_id, int32_t body_id);
// 1 when a dialog was open: its command cleared, its window destroyed and the object deleted.
int32_t CloseAppDialog();
void CenterAppDialog();
// The open dialog and its command id (null and 0 without an application).
AppDialog* CurrentAppDialog();
int32_t PendingDialogCommand();

}  // namespace qor::app
