// The tests' folders, found at run time.
#include "support/test_folders.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace qor::test {
namespace {

namespace fs = std::filesystem;

// The test programs are linked into the tests' build folder, beside the configure step's note.
fs::path ProgramFolder() {
  std::error_code error;
  // On Linux this link names the running executable, so the result does not depend on the working
  // folder.
  const fs::path program = fs::read_symlink("/proc/self/exe", error);
  if (error) throw std::runtime_error("the test program's folder is unknown: /proc/self/exe cannot be read");
  return program.parent_path();
}

fs::path SourceRoot() {
  // A variable that is set but empty counts as unset and falls through to the note.
  if (const char* root = std::getenv("QOR_TEST_SRCDIR"); root != nullptr && *root != '\0') return root;
  const fs::path note = ProgramFolder() / "test_source_dir.txt";
  std::ifstream in(note);
  std::string root;
  // Only the first line is used. A note that could not be opened makes getline fail just as an
  // empty one does, so one check covers both.
  if (!std::getline(in, root) || root.empty()) {
    throw std::runtime_error("the source folder is unknown: QOR_TEST_SRCDIR is unset and " + note.string() +
                             " is missing or empty");
  }
  return root;
}

}  // namespace

std::string SourceFolder(std::string_view folder) {
  const fs::path path = SourceRoot() / "tests" / folder;
  std::error_code error;
  // With the error_code form a missing folder and a failed lookup both answer false, and so both
  // reach the exception that names the folder.
  if (!fs::is_directory(path, error)) {
    throw std::runtime_error("the tests' folder tests/" + std::string(folder) + " is not at " + path.string());
  }
  return path.string();
}

// Unlike SourceFolder, this does not check that the folder exists, so a caller may get the path of
// one still to be made.
std::string BuildFolder(std::string_view folder) { return (ProgramFolder() / folder).string(); }

}  // namespace qor::test
