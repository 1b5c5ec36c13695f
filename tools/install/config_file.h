// The configuration file of the invented installation: config.ini, the program's settings, naming the folder
// the installation lies in.
#pragma once

#include <string>

namespace qor::install {

// The file's name in the installation's folder.
inline constexpr const char* kConfigFileName = "config.ini";

// The settings of an installation in `folder` (an absolute path).
std::string ConfigText(const std::string& folder);

}  // namespace qor::install
