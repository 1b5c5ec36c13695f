// The message trace's lines and window numbers.
#include "minwin/message_trace.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <mutex>
#include <set>
#include <string>

#include "minwin/win32_messages.h"
#include "minwin/window_manager.h"

namespace qor::minwin {
namespace {

// Each window manager has its own trace, and a run may make several in turn or side by side: the first to
// open a file starts it afresh, the rest add to it, so no trace of the run is lost to a later one.
bool StartsTraceFile(const std::string& path) {
  // The set is shared by every trace in the process, so the lock also covers managers that open
  // their traces on different threads. Paths are compared as plain text.
  static std::mutex mutex;
  static std::set<std::string> started;
  const std::lock_guard<std::mutex> lock(mutex);
  // The insertion reports true only when the path was not in the set yet, so one caller alone gets
  // to empty the file.
  return started.insert(path).second;
}

struct NamedMessage {
  UINT message;
  const char* name;
};

// The text comes from the macro argument as written, so a number and its name cannot drift apart.
#define QOR_NAMED(message) {message, #message}
constexpr NamedMessage kMessageNames[] = {
    QOR_NAMED(WM_CREATE),          QOR_NAMED(WM_DESTROY),         QOR_NAMED(WM_MOVE),
    QOR_NAMED(WM_SIZE),            QOR_NAMED(WM_ACTIVATE),        QOR_NAMED(WM_SETFOCUS),
    QOR_NAMED(WM_KILLFOCUS),       QOR_NAMED(WM_ENABLE),          QOR_NAMED(WM_SETREDRAW),
    QOR_NAMED(WM_SETTEXT),         QOR_NAMED(WM_GETTEXT),         QOR_NAMED(WM_GETTEXTLENGTH),
    QOR_NAMED(WM_PAINT),           QOR_NAMED(WM_CLOSE),           QOR_NAMED(WM_QUERYENDSESSION),
    QOR_NAMED(WM_QUIT),            QOR_NAMED(WM_QUERYOPEN),       QOR_NAMED(WM_ERASEBKGND),
    QOR_NAMED(WM_SHOWWINDOW),      QOR_NAMED(WM_ACTIVATEAPP),     QOR_NAMED(WM_SETCURSOR),
    QOR_NAMED(WM_MOUSEACTIVATE),   QOR_NAMED(WM_GETMINMAXINFO),   QOR_NAMED(WM_DRAWITEM),
    QOR_NAMED(WM_SETFONT),         QOR_NAMED(WM_WINDOWPOSCHANGING), QOR_NAMED(WM_WINDOWPOSCHANGED),
    QOR_NAMED(WM_NCCREATE),        QOR_NAMED(WM_NCDESTROY),       QOR_NAMED(WM_NCCALCSIZE),
    QOR_NAMED(WM_NCHITTEST),       QOR_NAMED(WM_NCPAINT),         QOR_NAMED(WM_NCACTIVATE),
    QOR_NAMED(WM_NCMOUSEMOVE),     QOR_NAMED(WM_NCLBUTTONDOWN),   QOR_NAMED(WM_NCLBUTTONDBLCLK),
    QOR_NAMED(WM_KEYDOWN),         QOR_NAMED(WM_KEYUP),           QOR_NAMED(WM_CHAR),
    QOR_NAMED(WM_SYSKEYDOWN),      QOR_NAMED(WM_SYSKEYUP),        QOR_NAMED(WM_COMMAND),
    QOR_NAMED(WM_SYSCOMMAND),      QOR_NAMED(WM_TIMER),           QOR_NAMED(WM_MOUSEMOVE),
    QOR_NAMED(WM_LBUTTONDOWN),     QOR_NAMED(WM_LBUTTONUP),       QOR_NAMED(WM_LBUTTONDBLCLK),
    QOR_NAMED(WM_RBUTTONDOWN),     QOR_NAMED(WM_RBUTTONUP),       QOR_NAMED(WM_CAPTURECHANGED),
    QOR_NAMED(WM_QUERYNEWPALETTE), QOR_NAMED(WM_PALETTECHANGED),
};
#undef QOR_NAMED
// Adding or removing a name means changing this count as well.
static_assert(std::size(kMessageNames) == 53);

// Messages whose lParam is an address.
bool CarriesPointer(UINT message) {
  // Addresses differ between runs, so ParameterText prints them as "ptr" to keep traces
  // comparable. The two style messages are listed here although kMessageNames has no entry for
  // them; their lines show a hexadecimal number instead of a name.
  switch (message) {
    case WM_CREATE:
    case WM_SETTEXT:
    case WM_GETTEXT:
    case WM_GETMINMAXINFO:
    case WM_DRAWITEM:
    case WM_WINDOWPOSCHANGING:
    case WM_WINDOWPOSCHANGED:
    case WM_STYLECHANGING:
    case WM_STYLECHANGED:
    case WM_NCCREATE:
    case WM_NCCALCSIZE:
      return true;
    default:
      return false;
  }
}

// The program defines what these messages carry, so Message treats both of their parameters as
// possible addresses.
bool IsUserMessage(UINT message) { return message >= WM_USER && message <= 0xFFFF; }

// Below this a parameter is a number, not an address: no address lies in the first 64 KB.
constexpr uint64_t kLowestAddress = 0x10000;

}  // namespace

const char* MessageName(UINT message) {
  for (const NamedMessage& entry : kMessageNames) {
    if (entry.message == message) return entry.name;
  }
  return nullptr;
}

MessageTrace::~MessageTrace() {
  if (file_ != nullptr) std::fclose(file_);
}

void MessageTrace::Open(const std::string& path, bool with_handles) {
  // Reopening closes the earlier file but keeps handles_, so window numbers carry on in the new
  // one.
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
  if (!path.empty()) {
    // Every trace appends, so that two open at once each write at the file's end.
    if (StartsTraceFile(path)) {
      if (std::FILE* emptied = std::fopen(path.c_str(), "w")) std::fclose(emptied);
    }
    file_ = std::fopen(path.c_str(), "a");
  }
  // Either result leaves the undecided state, so an Open made before the first message keeps IsOn
  // from reading the environment.
  state_ = file_ != nullptr ? State::kOn : State::kOff;
  with_handles_ = with_handles;
}

bool MessageTrace::IsOn() {
  if (state_ == State::kUndecided) {
    const char* path = std::getenv("QOR_MSG_TRACE");
    const char* handles = std::getenv("QOR_MSG_TRACE_HANDLES");
    // An unset path variable becomes an empty path, which turns the trace off. Only the first
    // character of the handles variable is looked at.
    Open(path != nullptr ? path : "", handles != nullptr && handles[0] == '1');
  }
  return state_ == State::kOn;
}

// A window's number is its position in handles_ plus one, which leaves 0 free to mean a null or
// unknown handle.
int MessageTrace::NumberOf(HWND hwnd) const {
  if (hwnd == 0) return 0;
  for (size_t i = 0; i < handles_.size(); ++i) {
    if (handles_[i] == hwnd) return static_cast<int>(i + 1);
  }
  return 0;
}

int MessageTrace::NumberOrNew(HWND hwnd) {
  if (hwnd == 0) return 0;
  if (const int number = NumberOf(hwnd); number != 0) return number;
  // Slots cleared by WM_NCDESTROY still count towards the limit, because numbers are never given
  // out twice: after two windows, the next is number 3 even if the first is gone.
  if (handles_.size() >= kMaxHandles) return 0;
  handles_.push_back(hwnd);
  return static_cast<int>(handles_.size());
}

// A known window handle is recognised first and printed as its number, such as H3; the lookup
// never assigns a new one. In a pointer message 0x10000 then becomes "ptr" while 0xFFFF prints as
// "ffff". Anything else prints its low 32 bits in hexadecimal.
std::string MessageTrace::ParameterText(uint64_t value, bool pointer_message) const {
  char text[32];
  if (const int number = NumberOf(value); number != 0) {
    std::snprintf(text, sizeof text, "H%d", number);
  } else if (pointer_message && value >= kLowestAddress) {
    return "ptr";
  } else {
    std::snprintf(text, sizeof text, "%" PRIx32, static_cast<uint32_t>(value));
  }
  return text;
}

void MessageTrace::Message(std::string_view class_name, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                           int32_t depth) {
  if (!IsOn()) return;
  // The receiving window is numbered before the parameters are formatted, so a parameter that
  // holds its own handle already prints as a number.
  const int number = NumberOrNew(hwnd);
  char message_text[16];
  const char* name = MessageName(message);
  if (name == nullptr) {
    std::snprintf(message_text, sizeof message_text, "0x%x", message);
    name = message_text;
  }
  const std::string wparam_text = ParameterText(wParam, IsUserMessage(message));
  const std::string lparam_text =
      ParameterText(static_cast<uint64_t>(lParam), IsUserMessage(message) || CarriesPointer(message));
  // Spaces separate the fields of a line, so those inside a class name become underscores. Names
  // are cut to 63 characters.
  std::string class_text(class_name.substr(0, 63));
  for (char& c : class_text) {
    if (c == ' ') c = '_';
  }
  std::fprintf(file_, "%d %s #%d %s %s %s", depth, class_text.c_str(), number, name, wparam_text.c_str(),
               lparam_text.c_str());
  if (with_handles_) std::fprintf(file_, " @%" PRIx32, static_cast<uint32_t>(hwnd));
  std::fputc('\n', file_);
  // Flushing each line keeps the trace complete up to the last message if the program ends
  // abruptly.
  std::fflush(file_);
  // This runs after the line is written, so the destruction itself still shows the window's
  // number. The slot is zeroed rather than erased, since erasing would shift the numbers of all
  // later windows.
  if (message == WM_NCDESTROY) {
    // The handle may come back for a new window, which must not inherit this one's number.
    for (HWND& entry : handles_) {
      if (entry == hwnd) entry = 0;
    }
  }
}

void MessageTrace::Comment(std::string_view text) {
  if (!IsOn()) return;
  // The view need not end in a null character, so its length is passed as the precision. The
  // leading '#' sets comments apart from message lines, which start with the depth.
  std::fprintf(file_, "# %.*s\n", static_cast<int>(text.size()), text.data());
  std::fflush(file_);
}

bool IsMessageTraceOn() {
  WindowManager* manager = CurrentWindowManager();
  // Asking can itself settle an undecided trace and so open its file.
  return manager != nullptr && manager->trace.IsOn();
}

void TraceMessage(std::string_view class_name, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                  int32_t depth) {
  WindowManager* manager = CurrentWindowManager();
  if (manager != nullptr) manager->trace.Message(class_name, hwnd, message, wParam, lParam, depth);
}

void TraceComment(std::string_view text) {
  WindowManager* manager = CurrentWindowManager();
  if (manager != nullptr) manager->trace.Comment(text);
}

}  // namespace qor::minwin
