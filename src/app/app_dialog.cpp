/*
 * Opens the game's modal message boxes, draws them and turns a button or key into an answer. The
 * openers at the end take the running application's dialog state, build the fitting dialog and
 * pass it to OpenDialog, which stores it with its command id and shows its window. The handlers
 * end in Answer, which posts messages to the window AnswerWindow names, so the dialog stays open
 * until a later message closes it. The command id must stay in the state until the answer is
 * posted.
 */
#include "app/app_dialog.h"

#include <string>
#include <utility>

#include "app/app_globals.h"
#include "app/qorvessan_application.h"
#include "minwin/device_context.h"
#include "minwin/gdi_object.h"
#include "minwin/input_state.h"
#include "minwin/message_delivery.h"
#include "minwin/palette.h"
#include "minwin/text_draw.h"
#include "minwin/window.h"
#include "minwin/window_focus.h"
#include "minwin/window_lifetime.h"
#include "minwin/window_paint.h"
#include "minwin/window_position.h"
#include "ui/toolkit/qor_app.h"
#include "ui/toolkit/qor_window.h"
#include "ui/toolkit/toolkit_state.h"

namespace qor::app {

namespace {

constexpr uint32_t kDialogStyle = minwin::WS_CHILD | minwin::WS_CLIPSIBLINGS;
constexpr int32_t kDialogSlot = 12;
constexpr uint32_t kTextColour = 0x02F0FBFF;
constexpr int32_t kTextFont = 5;
constexpr uint32_t kTitleFormat = 17;  // centred, word break
constexpr uint32_t kBodyFormat = 37;   // centred both ways, one line
constexpr int32_t kYesCommand = 101;
constexpr int32_t kNoCommand = 102;
constexpr minwin::RECT kTitleRect{43, 25, 368, 86};
constexpr minwin::RECT kBodyUnderTitle{43, 87, 368, 112};
// The two areas above taken together, from the title's top at 25 to the body's bottom at 112, so a
// body without a title is centred over the whole text space.
constexpr minwin::RECT kBodyAlone{43, 25, 368, 112};

AppDialogState* RunningState() {
  QorvessanApplication* application = CurrentApplication();
  return application != nullptr ? &application->Dialogs() : nullptr;
}

// The command id is the low 16 bits of wParam; Windows puts a notification code in the high ones.
// 0x00010065 gives 101.
int32_t CommandOf(minwin::WPARAM wParam) { return static_cast<int32_t>(wParam & 0xFFFF); }

// An id's string as DrawStringResource draws it.
std::string DialogString(uint32_t id) {
  char text[255] = {};
  ui::LoadDialogString(id, text, sizeof text);
  return text;
}

// A text (not a string id) drawn into the bitmap as DrawStringResource draws an id's text.
void DrawTextInto(ui::QorWindow& window, ui::DibBitmap& bitmap, const std::string& text, minwin::RECT rect,
                  uint32_t format) {
  // The window's DC serves only as the model for a memory DC and goes back at once; the drawing
  // goes to the bitmap, not to the screen.
  const minwin::HDC window_dc = minwin::GetDC(window.Handle());
  const minwin::HDC dc = minwin::CreateCompatibleDC(window_dc);
  minwin::ReleaseDC(window.Handle(), window_dc);
  if (dc == 0) return;
  // The displaced objects are kept and put back at the end, because the bitmap, palette and font
  // are not this function's own and must be out of the DC before DeleteDC.
  const minwin::HGDIOBJ displaced_bitmap = minwin::SelectObject(dc, bitmap.DibSectionHandle());
  const minwin::HPALETTE displaced_palette = minwin::SelectPalette(dc, ui::Toolkit().game_palette, 0);
  const minwin::HGDIOBJ displaced_font = minwin::SelectObject(dc, ui::QorApp::GetFont(kTextFont));
  minwin::SetTextColor(dc, kTextColour);
  minwin::SetBkMode(dc, minwin::TRANSPARENT);
  minwin::DrawTextA(dc, text.c_str(), -1, &rect, format);
  minwin::SelectObject(dc, displaced_font);
  minwin::SelectPalette(dc, displaced_palette, 0);
  minwin::SelectObject(dc, displaced_bitmap);
  minwin::DeleteDC(dc);
}

// Makes the dialog the open one and shows it; `question` adds the ready check and the owner's 1145.
int32_t OpenDialog(AppDialogState& state, std::unique_ptr<AppDialog> dialog, int32_t command_id, bool question) {
  // Precondition: no dialog is open. Were one still held, the assignment below would delete it,
  // and its destructor would clear the command id just stored.
  state.pending_command = command_id;
  state.current = std::move(dialog);
  AppDialog& opened = *state.current;
  if (question && opened.ReadyToOpen() == 0) {
    // The dialog's destructor clears the pending command too, so a failed opening leaves the state
    // empty.
    state.current.reset();
    return 0;
  }
  if (!opened.Create(false)) {
    state.current.reset();
    return 0;
  }
  opened.CenterOnParent();
  if (question) {
    opened.ShowDialog(minwin::SW_SHOW);
    // With 0 as the window to insert after, this raises the dialog to the top; the flags make it
    // ignore the zero position and size.
    minwin::SetWindowPos(opened.Handle(), 0, 0, 0, 0, 0,
                         minwin::SWP_NOSIZE | minwin::SWP_NOMOVE | minwin::SWP_SHOWWINDOW);
    // Sent, not posted: the owner has handled it before the opener returns.
    if (opened.Parent() != nullptr) minwin::SendMessageA(opened.Parent()->Handle(), kDialogOpenedMessage, 0, 0);
  } else {
    minwin::SetWindowPos(opened.Handle(), 0, 0, 0, 0, 0, minwin::SWP_NOSIZE | minwin::SWP_NOMOVE);
    opened.ShowDialog(minwin::SW_SHOW);
  }
  // Showing a modal window can hand the focus back to the main child; the keys are the dialog's.
  if (minwin::GetFocus() != opened.Handle()) opened.TakeFocus();
  return 1;
}

}  // namespace

AppDialogState::AppDialogState() = default;
// Deletes the dialog here rather than in the implicit member destruction, since its destructor
// still writes pending_command.
AppDialogState::~AppDialogState() {
  if (current != nullptr) current->DestroyHandle();
  current.reset();
}

// ---------------------------------------------------------------------------------------------
// The question

AppDialog::AppDialog(AppDialogState& state, ui::QorWindow* owner, int32_t background_id, int32_t title_id,
                     int32_t body_id, std::string title_text, std::string body_text)
    : ui::QorGameWindow(owner->Module(), 0, 0, kAppDialogWidth, kAppDialogHeight, owner, kDialogSlot, kDialogSlot,
                        background_id, kAppDialogId, kDialogStyle, ui::kDialogModal, 0, 0),
      state_(&state),
      title_id_(title_id),
      body_id_(body_id),
      title_text_(std::move(title_text)),
      body_text_(std::move(body_text)) {}

// Writes through the stored pointer, so the state must outlive the dialog.
AppDialog::~AppDialog() { state_->pending_command = 0; }

// Takes the focus so that Return and Escape reach OnKeyDown.
void AppDialog::CreateControls() { TakeFocus(); }

// Draws in two passes: strings named by id go through the offscreen drawing, ready texts follow
// after EndOffscreenDraw. DrawTextInto selects the background bitmap into its own DC, which GDI
// allows only while no other DC holds it. A non-empty text wins over its id.
void AppDialog::DrawStaticText() {
  ui::DibBitmap* background = CurrentBackground();
  if (!BeginOffscreenDraw(nullptr)) return;
  const bool titled = !title_text_.empty() || title_id_ != 0;
  const minwin::RECT body = titled ? kBodyUnderTitle : kBodyAlone;
  // The given text comes first and an id's string replaces it below; with neither, the shown text
  // is empty.
  shown_title_ = title_text_;
  shown_body_ = body_text_;
  if (title_text_.empty() && title_id_ != 0) {
    DrawStringResource(static_cast<uint32_t>(title_id_), kTitleRect, kTextFont, kTextColour, kTitleFormat);
    shown_title_ = DialogString(static_cast<uint32_t>(title_id_));
  }
  if (body_text_.empty() && body_id_ != 0) {
    DrawStringResource(static_cast<uint32_t>(body_id_), body, kTextFont, kTextColour, kBodyFormat);
    shown_body_ = DialogString(static_cast<uint32_t>(body_id_));
  }
  EndOffscreenDraw();
  if (!title_text_.empty()) DrawTextInto(*this, *background, title_text_, kTitleRect, kTitleFormat);
  if (!body_text_.empty()) DrawTextInto(*this, *background, body_text_, body, kBodyFormat);
}

void AppDialog::CreateButtons() {
  AddStrobeButton(138, 135, 10625, 10624, kYesCommand, 4864, 0, 0, 0, 0, 0, true);
  AddStrobeButton(229, 135, 10627, 10626, kNoCommand, 4865, 0, 0, 0, 0, 0, true);
}

// 0 without a parent; AppPostDialogResult then falls back to the application's window.
minwin::HWND AppDialog::AnswerWindow() const { return Parent() != nullptr ? Parent()->Handle() : 0; }

// Posts and returns with the dialog still alive, so the handlers below can call it from inside the
// dialog's own message.
void AppDialog::Answer(bool yes) const { AppPostDialogResult(yes ? 1 : 0, AnswerWindow()); }

void AppDialog::OnCommand(minwin::WPARAM wParam, minwin::LPARAM) {
  if (CommandOf(wParam) == kYesCommand) Answer(true);
  if (CommandOf(wParam) == kNoCommand) Answer(false);
}

void AppDialog::OnKeyDown(minwin::WPARAM wParam, minwin::LPARAM) {
  if (wParam == static_cast<minwin::WPARAM>(minwin::VK_RETURN)) Answer(true);
  if (wParam == static_cast<minwin::WPARAM>(minwin::VK_ESCAPE)) Answer(false);
}

// ---------------------------------------------------------------------------------------------
// The notice and the waiting box

AppNoticeDialog::AppNoticeDialog(AppDialogState& state, ui::QorWindow* owner, int32_t title_id, int32_t body_id,
                                 int32_t button_tooltip_id)
    : AppDialog(state, owner, kNoticeBackground, title_id, body_id, {}, {}), button_tooltip_id_(button_tooltip_id) {}

// The single button carries the yes command, so acknowledging a notice counts as yes.
void AppNoticeDialog::CreateButtons() {
  AddStrobeButton(176, 134, 10625, 10624, kYesCommand, static_cast<uint32_t>(button_tooltip_id_), 0, 0, 0, 0, 0,
                  true);
}

// Answer calls this virtually, so a notice reports to the application's window whoever owns it.
minwin::HWND AppNoticeDialog::AnswerWindow() const {
  QorvessanApplication* application = CurrentApplication();
  return application != nullptr ? application->Handle() : 0;
}

void AppNoticeDialog::OnCommand(minwin::WPARAM wParam, minwin::LPARAM) {
  if (CommandOf(wParam) == kYesCommand) Answer(true);
}

void AppNoticeDialog::OnKeyDown(minwin::WPARAM wParam, minwin::LPARAM) {
  if (wParam == static_cast<minwin::WPARAM>(minwin::VK_RETURN)) Answer(true);
}

AppWaitDialog::AppWaitDialog(AppDialogState& state, ui::QorWindow* owner, int32_t title_id, int32_t body_id)
    : AppDialog(state, owner, kWaitBackground, title_id, body_id, {}, {}) {}

minwin::HWND AppWaitDialog::AnswerWindow() const {
  QorvessanApplication* application = CurrentApplication();
  return application != nullptr ? application->Handle() : 0;
}

// The box makes no button of its own for this command. The answer is no, the same one
// AppCloseWaitDialog gives.
void AppWaitDialog::OnCommand(minwin::WPARAM wParam, minwin::LPARAM) {
  if (CommandOf(wParam) == kYesCommand) Answer(false);
}

// ---------------------------------------------------------------------------------------------
// The openers

int32_t ShowConfirmDialog(int32_t command_id, ui::QorWindow* owner, int32_t title_id, int32_t body_id) {
  // Empty texts make DrawStaticText use the ids.
  return ShowAppDialog(command_id, owner, title_id, body_id, {}, {});
}

int32_t ShowConfirmDialogTexts(int32_t command_id, ui::QorWindow* owner, int32_t title_id, int32_t body_id,
                               std::string title_text, std::string body_text) {
  return ShowAppDialog(command_id, owner, title_id, body_id, std::move(title_text), std::move(body_text));
}

int32_t ShowAppDialog(int32_t command_id, ui::QorWindow* owner, int32_t title_id, int32_t body_id,
                      std::string title_text, std::string body_text) {
  AppDialogState* state = RunningState();
  // Refused rather than replaced: the open dialog's command id is still needed for its answer.
  if (owner == nullptr || state == nullptr || state->current != nullptr) return 0;
  auto dialog = std::make_unique<AppDialog>(*state, owner, kQuestionBackground, title_id, body_id,
                                            std::move(title_text), std::move(body_text));
  return OpenDialog(*state, std::move(dialog), command_id, true);
}

int32_t ShowNoticeDialog(int32_t command_id, ui::QorWindow* owner, int32_t title_id, int32_t body_id,
                         int32_t button_tooltip_id) {
  AppDialogState* state = RunningState();
  if (state == nullptr) return 0;
  // Closing comes before the owner test, so a call without an owner still closes the open dialog
  // and answers 0.
  CloseAppDialog();
  if (owner == nullptr) return 0;
  auto dialog = std::make_unique<AppNoticeDialog>(*state, owner, title_id, body_id, button_tooltip_id);
  return OpenDialog(*state, std::move(dialog), command_id, false);
}

int32_t ShowWaitDialog(ui::QorWindow* owner, int32_t title_id, int32_t body_id) {
  AppDialogState* state = RunningState();
  if (state == nullptr) return 0;
  CloseAppDialog();
  if (owner == nullptr) return 0;
  auto dialog = std::make_unique<AppWaitDialog>(*state, owner, title_id, body_id);
  // The fixed command id is how AppCloseWaitDialog tells this box from other dialogs.
  return OpenDialog(*state, std::move(dialog), kWaitDialogCommand, false);
}

int32_t CloseAppDialog() {
  AppDialogState* state = RunningState();
  if (state == nullptr || state->current == nullptr) return 0;
  state->pending_command = 0;
  // Taken out of the state before its window goes, so code that runs during the destruction finds
  // no open dialog, and a nested call answers 0 instead of destroying it twice.
  std::unique_ptr<AppDialog> dialog = std::move(state->current);
  dialog->DestroyHandle();
  dialog.reset();
  return 1;
}

void CenterAppDialog() {
  if (AppDialog* dialog = CurrentAppDialog()) dialog->CenterOnParent();
}

AppDialog* CurrentAppDialog() {
  AppDialogState* state = RunningState();
  return state != nullptr ? state->current.get() : nullptr;
}

int32_t PendingDialogCommand() {
  AppDialogState* state = RunningState();
  return state != nullptr ? state->pending_command : 0;
}

}  // namespace qor::app
