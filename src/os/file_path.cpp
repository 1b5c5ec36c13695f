// Case-insensitive, backslash-tolerant lookup of data file paths.
#include "os/file_path.h"

#include <dirent.h>
#include <sys/stat.h>

#include <optional>
#include <utility>
#include <vector>

namespace qor::os {

namespace {

char FoldCase(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (FoldCase(a[i]) != FoldCase(b[i])) return false;
  return true;
}

bool Exists(const std::string& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0;
}

// The entry of `folder` whose name matches `name` ignoring case; the smallest in byte order wins.
std::optional<std::string> FindEntryIgnoringCase(const std::string& folder, std::string_view name) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return std::nullopt;
  std::optional<std::string> best;
  while (const dirent* entry = ::readdir(dir)) {
    std::string_view entry_name(entry->d_name);
    if (!EqualsIgnoringCase(entry_name, name)) continue;
    if (!best || entry_name < *best) best = std::string(entry_name);
  }
  ::closedir(dir);
  return best;
}

}  // namespace

std::string ResolveDataPath(std::string_view path) {
  std::string slashed(path);
  for (char& c : slashed)
    if (c == '\\') c = '/';
  if (slashed.empty()) return slashed;

  const bool absolute = slashed.front() == '/';
  const bool trailing = slashed.back() == '/';
  std::vector<std::string_view> parts;
  std::string_view rest(slashed);
  while (!rest.empty()) {
    size_t cut = rest.find('/');
    std::string_view part = rest.substr(0, cut);
    if (!part.empty()) parts.push_back(part);
    if (cut == std::string_view::npos) break;
    rest.remove_prefix(cut + 1);
  }

  // A path present as written has every component present as written: one look answers for them all,
  // as a loader asks for the same files again and again.
  std::string joined = absolute ? "/" : "";
  for (size_t i = 0; i < parts.size(); ++i) {
    joined += parts[i];
    if (i + 1 < parts.size() || trailing) joined += '/';
  }
  if (parts.empty() || Exists(joined)) return joined;

  // A path resolves only through folders that are there, so the components present as written are those
  // of the longest prefix that exists: it is looked for from the end, where a miss mostly lies (a data
  // file asked for in capitals, in a folder that is there as written), one look each instead of one for
  // every folder from the top.
  std::string result = absolute ? "/" : "";
  size_t kept = parts.size() - 1;
  for (; kept > 0; --kept) {
    std::string prefix = result;
    for (size_t i = 0; i < kept; ++i) {
      prefix += parts[i];
      if (i + 1 < kept) prefix += '/';
    }
    if (Exists(prefix)) {
      result = std::move(prefix) + '/';
      break;
    }
  }
  // The component after the prefix was looked at on the way (the whole path too, unless it ends in '/').
  const bool next_missing = kept + 1 < parts.size() || !trailing;
  bool matching = true;
  for (size_t i = kept; i < parts.size(); ++i) {
    std::string_view part = parts[i];
    std::string chosen(part);
    if (matching && part != "." && part != "..") {
      std::string folder = result.empty() ? "." : result;
      std::string candidate = result + chosen;
      if ((i == kept && next_missing) || !Exists(candidate)) {
        if (auto found = FindEntryIgnoringCase(folder, part))
          chosen = *found;
        else
          matching = false;
      }
    }
    result += chosen;
    if (i + 1 < parts.size() || trailing) result += '/';
  }
  return result;
}

}  // namespace qor::os
