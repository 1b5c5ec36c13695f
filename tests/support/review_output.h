// What a review run leaves for its tests to read: the lines it printed and the names of the files it wrote.
#pragma once

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace qor::test {

inline std::vector<std::string> OutputLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

inline std::set<std::string> FileNamesIn(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

}  // namespace qor::test
