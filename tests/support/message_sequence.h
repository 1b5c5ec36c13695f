// Window-message tests as data: a recording window procedure and a checker that holds what it recorded
// against a table of expected messages, each flagged sent or posted, optional, and with the parameters to
// compare. Also an installed window manager per test and window records built without CreateWindowExA.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "minwin/window.h"
#include "minwin/window_manager.h"

namespace qor::test {

enum MessageFlag : uint32_t {
  kSent = 1u << 0,      // delivered by a send (a direct procedure call)
  kPosted = 1u << 1,    // dispatched from the queue
  kOptional = 1u << 2,  // may be missing
  kWParam = 1u << 3,    // wParam must match
  kLParam = 1u << 4,    // lParam must match
};

struct ExpectedMessage {
  minwin::HWND hwnd = 0;  // 0 matches any window
  minwin::UINT message = 0;
  uint32_t flags = kSent;
  minwin::WPARAM wParam = 0;
  minwin::LPARAM lParam = 0;
};

struct RecordedMessage {
  minwin::HWND hwnd = 0;
  minwin::UINT message = 0;
  minwin::WPARAM wParam = 0;
  minwin::LPARAM lParam = 0;
  bool posted = false;
};

// Records every message that reaches RecordingWindowProc while it is alive (one at a time), then lets the
// test's reaction answer or hands the message to the default procedure.
class MessageRecorder {
 public:
  // Runs after the message is recorded; an answer replaces the default procedure's.
  using Reaction = std::function<std::optional<minwin::LRESULT>(minwin::HWND, minwin::UINT, minwin::WPARAM,
                                                                minwin::LPARAM)>;

  MessageRecorder();
  ~MessageRecorder();
  MessageRecorder(const MessageRecorder&) = delete;
  MessageRecorder& operator=(const MessageRecorder&) = delete;

  static minwin::LRESULT RecordingWindowProc(minwin::HWND hwnd, minwin::UINT message, minwin::WPARAM wParam,
                                             minwin::LPARAM lParam);

  // For one window, or every window with hwnd 0; the window's own reaction wins.
  void React(minwin::HWND hwnd, minwin::UINT message, Reaction reaction);
  // Delivered as usual but left out of the record.
  void Ignore(minwin::UINT message) { ignored_.insert(message); }
  // Delivers a message taken from the queue, recorded as posted.
  minwin::LRESULT DispatchPosted(const minwin::MSG& message);

  const std::vector<RecordedMessage>& messages() const { return messages_; }
  void Clear() { messages_.clear(); }

 private:
  minwin::LRESULT Receive(minwin::HWND hwnd, minwin::UINT message, minwin::WPARAM wParam, minwin::LPARAM lParam);

  MessageRecorder* previous_;
  std::vector<RecordedMessage> messages_;
  std::map<std::pair<minwin::HWND, minwin::UINT>, Reaction> reactions_;
  std::set<minwin::UINT> ignored_;
  bool next_is_posted_ = false;
};

// Walks both lists: an expected message that does not match is skipped when optional, else the sequence
// fails; recorded messages left over fail it too. The failure lists both sequences.
::testing::AssertionResult MatchesSequence(const std::vector<RecordedMessage>& recorded,
                                           const std::vector<ExpectedMessage>& expected);
// Checks the recorder against the table and clears it for the next step.
::testing::AssertionResult TakeSequence(MessageRecorder& recorder, const std::vector<ExpectedMessage>& expected);

// A window manager of the test's own, installed for the test's life.
class InstalledWindowManager {
 public:
  InstalledWindowManager() : previous_(minwin::InstallWindowManager(&manager_)) {}
  ~InstalledWindowManager() { minwin::InstallWindowManager(previous_); }
  InstalledWindowManager(const InstalledWindowManager&) = delete;
  InstalledWindowManager& operator=(const InstalledWindowManager&) = delete;

  minwin::WindowManager& operator*() { return manager_; }
  minwin::WindowManager* operator->() { return &manager_; }

 private:
  minwin::WindowManager manager_;
  minwin::WindowManager* previous_;
};

// A window record made and linked directly, for tests below window creation: at the top of its parent's
// list (the top-level list without one), alive, with a handle, and sent nothing.
struct WindowSpec {
  minwin::Window* parent = nullptr;
  minwin::DWORD style = minwin::WS_VISIBLE;
  minwin::DWORD ex_style = 0;
  minwin::WNDPROC window_proc = &MessageRecorder::RecordingWindowProc;
  minwin::WindowClass* window_class = nullptr;
  minwin::RECT frame{0, 0, 100, 100};  // in the parent's client coordinates
  minwin::RECT client{0, 0, 100, 100};  // relative to the window's top-left
  int32_t extra_size = 0;
};
minwin::Window* MakeWindowRecord(const WindowSpec& spec);

}  // namespace qor::test
