// The review variables of the interface self-test: a variable counts only when it is set and not empty;
// a folder is read as UTF-8 and a file name joined to it as a file-system path.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

namespace qor::smoke {

// The variable's value, or null when it is unset or empty.
inline const char* ReviewVariable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] != '\0' ? value : nullptr;
}

inline std::filesystem::path ReviewFolder(const char* folder) {
  const std::string text(folder);
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

}  // namespace qor::smoke
