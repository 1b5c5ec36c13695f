/*
 * Answers small Win32 calls: most ignore their arguments and return a constant, and the extended
 * frame call forwards to AdjustWindowRect. The two string queries at the end copy into the
 * caller's buffer and treat a short one differently: the environment value is withheld, the module
 * path is cut.
 */
#include "minwin/process_services.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "minwin/module_cache.h"
#include "minwin/window.h"

namespace qor::minwin {

BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD ex_style) {
  (void)ex_style;
  return AdjustWindowRect(rect, style, menu);
}

HMENU GetMenu(HWND hwnd) {
  (void)hwnd;
  return 0;
}

UINT timeBeginPeriod(UINT period) {
  (void)period;
  return TIMERR_NOERROR;
}

UINT timeEndPeriod(UINT period) {
  (void)period;
  return TIMERR_NOERROR;
}

BOOL FreeResource(HGLOBAL resource) {
  (void)resource;
  return FALSE;
}

BOOL MessageBeep(UINT type) {
  (void)type;
  return TRUE;
}

BOOL WinHelpA(HWND hwnd, const char* file, UINT command, ULONG_PTR data) {
  (void)hwnd;
  (void)file;
  (void)command;
  (void)data;
  return TRUE;
}

DWORD GetEnvironmentVariableA(const char* name, char* buffer, DWORD size) {
  if (name == nullptr) return 0;
  const char* value = std::getenv(name);
  if (value == nullptr) return 0;
  const size_t length = std::strlen(value);
  // From this length on, length + 1 no longer fits a DWORD and would wrap to 0.
  if (length >= 0xFFFFFFFFu) return 0;
  // The value "abc" needs size 4: size 3 answers 4, size 4 copies and answers 3.
  if (buffer == nullptr || size <= length) return static_cast<DWORD>(length + 1);
  std::memcpy(buffer, value, length + 1);
  return static_cast<DWORD>(length);
}

namespace {

std::string OwnProgramPath() {
  std::string path(4096, '\0');
  const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
  // readlink cuts silently, so a completely filled buffer may hold a partial path and counts as
  // unknown.
  if (length <= 0 || static_cast<size_t>(length) >= path.size()) return {};
  path.resize(static_cast<size_t>(length));
  return path;
}

}  // namespace

DWORD GetModuleFileNameA(HMODULE module, char* buffer, DWORD size) {
  if (buffer == nullptr || size == 0) return 0;
  const std::string path = module == nullptr ? OwnProgramPath() : ToModule(module)->path();
  if (path.empty()) {
    buffer[0] = '\0';
    return 0;
  }
  const size_t copied = path.size() < size ? path.size() : size - 1;
  std::memcpy(buffer, path.data(), copied);
  buffer[copied] = '\0';
  return static_cast<DWORD>(copied);
}

}  // namespace qor::minwin
