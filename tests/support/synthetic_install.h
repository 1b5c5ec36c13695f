// An invented installation of the classic release, whole enough for the program to start and play a
// headless AI match: a PE32 RORUZU.EXE with invented start-up texts at their places and the data files'
// name texts as RCDATA, the data files of the AI campaign's synthetic data, the strategy texts library
// with the texts the order windows show, empty placeholders for the other libraries and the large data,
// and a config.ini that points at it.
#pragma once

#include <cstdint>
#include <string>

#include "support/pe_image_builder.h"
#include "support/startup_asset_builder.h"

namespace qor::test {

// The start-up values of the invented install: FullStartupValues with the registry's product key and the
// names of the option values.
StartupValues SyntheticInstallStartupValues();
// The executable's image: the start-up texts at their places, the RCDATA texts 1552-1554 (the save slots'
// folder and stems), 1602 and those naming the data files.
Bytes SyntheticInstallExecutable(const StartupValues& values);
// Writes the install into `folder` (made when missing; its game files replaced) with the AI campaign's
// data of `system_count` systems; config.ini in the folder names it. True when everything was written, else
// false and why.
bool WriteSyntheticInstall(const std::string& folder, int32_t system_count, std::string* failure);

}  // namespace qor::test
