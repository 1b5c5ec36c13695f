// The message trace: with QOR_MSG_TRACE naming a file, every message a window procedure receives is
// written there as one line (nesting depth, class, a short stable window number, message name and
// parameters), so two runs compare line by line. Raw handles differ between runs, so windows are numbered
// in order of first appearance; QOR_MSG_TRACE_HANDLES=1 adds the raw handle. UI thread only.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "minwin/win32_types.h"

namespace qor::minwin {

// The standard name of a traced message, or null for a number the trace prints as hexadecimal.
const char* MessageName(UINT message);

class MessageTrace {
 public:
  // Past this many distinct windows the trace prints number 0: the numbers are searched linearly.
  static constexpr size_t kMaxHandles = 4096;

  MessageTrace() = default;
  ~MessageTrace();
  MessageTrace(const MessageTrace&) = delete;
  MessageTrace& operator=(const MessageTrace&) = delete;

  // Decides now, and for good, from an explicit path (an empty path or a failed open turns it off). The
  // process's first trace of a file empties it; later ones, of this manager or another, add to it.
  void Open(const std::string& path, bool with_handles);
  // Decided on the first call from QOR_MSG_TRACE and QOR_MSG_TRACE_HANDLES; later calls repeat the answer.
  bool IsOn();
  void Message(std::string_view class_name, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
               int32_t depth);
  void Comment(std::string_view text);

 private:
  enum class State { kUndecided, kOn, kOff };

  int NumberOf(HWND hwnd) const;  // 0 when the handle has none
  int NumberOrNew(HWND hwnd);
  std::string ParameterText(uint64_t value, bool pointer_message) const;

  State state_ = State::kUndecided;
  std::FILE* file_ = nullptr;
  bool with_handles_ = false;
  std::vector<HWND> handles_;
};

// Through the installed window manager's trace; off without one.
bool IsMessageTraceOn();
void TraceMessage(std::string_view class_name, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                  int32_t depth);
void TraceComment(std::string_view text);

}  // namespace qor::minwin
