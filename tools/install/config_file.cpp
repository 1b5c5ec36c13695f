/*
 * Turns a folder path into a one-line setting, the path unaltered.
 */
#include "install/config_file.h"

namespace qor::install {

std::string ConfigText(const std::string& folder) { return "install_dir=" + folder + "\n"; }

}  // namespace qor::install
