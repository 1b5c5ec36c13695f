// Why a file the program means to read is of no use, in words that follow the file's name in a message.
#pragma once

#include <string>

namespace qor::os {

enum class FileState { kReadable, kMissing, kFolder, kEmpty, kUnreadable };

struct FileCheck {
  FileState state = FileState::kReadable;
  // Empty when readable; else "there is no such file", "it is a folder, not a file", "it is empty" or "it
  // cannot be read (" + the system's reason + ")".
  std::string reason;
};

// The file at the path as it is written (no letter case or separator matching): whether it is there, a
// file, openable for reading and not empty.
FileCheck CheckFile(const std::string& path);

}  // namespace qor::os
