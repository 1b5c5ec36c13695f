// The recording window procedure, the sequence checker and the window-record builder.
#include "support/message_sequence.h"

#include <cstdio>

#include "minwin/default_window_proc.h"
#include "minwin/message_delivery.h"
#include "minwin/message_trace.h"

namespace qor::test {
namespace {

// The recorder RecordingWindowProc reports to: a plain function pointer cannot carry one. Tests nest
// recorders at most by accident; the newest one records.
MessageRecorder* g_recorder = nullptr;

// Formats one line of a failure listing. A message without a known name is shown in hex, so 1025
// becomes 0x401; number is declared outside the branch because name may still point into it.
std::string Describe(minwin::HWND hwnd, minwin::UINT message, minwin::WPARAM wParam, minwin::LPARAM lParam,
                     const char* how) {
  char text[160];
  const char* name = minwin::MessageName(message);
  char number[16];
  if (name == nullptr) {
    std::snprintf(number, sizeof number, "0x%x", message);
    name = number;
  }
  std::snprintf(text, sizeof text, "  %-22s hwnd %#llx wParam %#llx lParam %#llx %s\n", name,
                static_cast<unsigned long long>(hwnd), static_cast<unsigned long long>(wParam),
                static_cast<unsigned long long>(lParam), how);
  return text;
}

// Parameters count only when their flag is set. With neither kSent nor kPosted either kind of
// delivery matches, which is what flags of kWParam alone give, since they replace the default
// kSent. With both set nothing can match.
bool Matches(const RecordedMessage& got, const ExpectedMessage& want) {
  if (got.message != want.message) return false;
  if (want.hwnd != 0 && got.hwnd != want.hwnd) return false;
  if ((want.flags & kPosted) != 0 && !got.posted) return false;
  if ((want.flags & kSent) != 0 && got.posted) return false;
  if ((want.flags & kWParam) != 0 && got.wParam != want.wParam) return false;
  if ((want.flags & kLParam) != 0 && got.lParam != want.lParam) return false;
  return true;
}

}  // namespace

// Recorders form a stack through previous_, so they must be destroyed in the reverse order of
// their making for g_recorder to stay valid.
MessageRecorder::MessageRecorder() : previous_(g_recorder) { g_recorder = this; }

MessageRecorder::~MessageRecorder() { g_recorder = previous_; }

minwin::LRESULT MessageRecorder::RecordingWindowProc(minwin::HWND hwnd, minwin::UINT message,
                                                     minwin::WPARAM wParam, minwin::LPARAM lParam) {
  if (g_recorder == nullptr) return minwin::DefWindowProcA(hwnd, message, wParam, lParam);
  return g_recorder->Receive(hwnd, message, wParam, lParam);
}

void MessageRecorder::React(minwin::HWND hwnd, minwin::UINT message, Reaction reaction) {
  // A second call for the same window and message replaces the first reaction.
  reactions_[{hwnd, message}] = std::move(reaction);
}

minwin::LRESULT MessageRecorder::DispatchPosted(const minwin::MSG& message) {
  // Receive reads this flag for the first message to arrive and clears it, so it must be set just
  // before the call.
  next_is_posted_ = true;
  const minwin::LRESULT result = minwin::CallWindowProcedure(minwin::LookupWindow(message.hwnd), message.message,
                                                             message.wParam, message.lParam);
  // Cleared again for a window whose procedure never reaches Receive; otherwise the next sent
  // message would be recorded as posted.
  next_is_posted_ = false;
  return result;
}

minwin::LRESULT MessageRecorder::Receive(minwin::HWND hwnd, minwin::UINT message, minwin::WPARAM wParam,
                                         minwin::LPARAM lParam) {
  // Recorded before the reaction runs, so a message stands ahead of those it sends in turn. An
  // ignored message still goes on to its reaction.
  if (ignored_.count(message) == 0) messages_.push_back({hwnd, message, wParam, lParam, next_is_posted_});
  next_is_posted_ = false;  // whatever this message sends in turn is sent
  auto reaction = reactions_.find({hwnd, message});
  // The reaction for every window is only a fallback when the window has none of its own. It is
  // not tried when the window's own reaction gives no answer; the default procedure follows then.
  if (reaction == reactions_.end()) reaction = reactions_.find({0, message});
  if (reaction != reactions_.end()) {
    // A copy: the reaction may replace itself.
    const Reaction react = reaction->second;
    if (const std::optional<minwin::LRESULT> answer = react(hwnd, message, wParam, lParam)) return *answer;
  }
  return minwin::DefWindowProcA(hwnd, message, wParam, lParam);
}

::testing::AssertionResult MatchesSequence(const std::vector<RecordedMessage>& recorded,
                                           const std::vector<ExpectedMessage>& expected) {
  // The walk never goes back: an optional entry takes the first message that fits. One recorded A
  // against an optional A and then a required A fails, because the optional entry has used it up
  // and entry 1 finds nothing.
  size_t got = 0;
  size_t want = 0;
  std::string problem;
  while (want < expected.size() && problem.empty()) {
    if (got < recorded.size() && Matches(recorded[got], expected[want])) {
      ++got;
      ++want;
    } else if ((expected[want].flags & kOptional) != 0) {
      // Only the expected side moves on, so the same recorded message is held against the next
      // entry.
      ++want;
    } else {
      problem = "expected message " + std::to_string(want) + " missing or different";
    }
  }
  // Positions in the problem text count from 0, so an extra message after two matched ones is
  // reported as number 2.
  if (problem.empty() && got < recorded.size()) problem = "unexpected message " + std::to_string(got);
  if (problem.empty()) return ::testing::AssertionSuccess();
  std::string listing = problem + "\nexpected:\n";
  for (const ExpectedMessage& m : expected) {
    listing += Describe(m.hwnd, m.message, m.wParam, m.lParam,
                        (m.flags & kOptional) != 0 ? "(optional)" : ((m.flags & kPosted) != 0 ? "posted" : "sent"));
  }
  listing += "recorded:\n";
  for (const RecordedMessage& m : recorded) {
    listing += Describe(m.hwnd, m.message, m.wParam, m.lParam, m.posted ? "posted" : "sent");
  }
  return ::testing::AssertionFailure() << listing;
}

::testing::AssertionResult TakeSequence(MessageRecorder& recorder, const std::vector<ExpectedMessage>& expected) {
  ::testing::AssertionResult result = MatchesSequence(recorder.messages(), expected);
  recorder.Clear();
  return result;
}

// Builds the record field by field, links it and then admits it to the window manager. The sizes
// are differences of edges, so a frame from 10 to 110 is 100 wide. Answers null when admission
// fails.
minwin::Window* MakeWindowRecord(const WindowSpec& spec) {
  auto* window = new minwin::Window{};
  window->style = spec.style;
  window->ex_style = spec.ex_style;
  window->window_proc = spec.window_proc;
  window->window_class = spec.window_class;
  window->x = spec.frame.left;
  window->y = spec.frame.top;
  window->width = spec.frame.right - spec.frame.left;
  window->height = spec.frame.bottom - spec.frame.top;
  window->client_x = spec.client.left;
  window->client_y = spec.client.top;
  window->client_width = spec.client.right - spec.client.left;
  window->client_height = spec.client.bottom - spec.client.top;
  window->extra_size = spec.extra_size;
  window->extra.assign(static_cast<size_t>(spec.extra_size), 0);
  minwin::LinkWindow(window, spec.parent, nullptr);
  if (!minwin::AdmitWindow(window)) {
    // The record is already in its parent's list, so it must be unlinked before the delete or the
    // list would keep a dangling pointer.
    minwin::UnlinkWindow(window);
    delete window;
    return nullptr;
  }
  return window;
}

}  // namespace qor::test
