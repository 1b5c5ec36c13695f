/*
 * Diverts settings writes to a throwaway copy for as long as the object lives. The constructor
 * saves first and switches second, and the destructor undoes this in reverse.
 */
#include "smoke/ui/temporary_config.h"

#include <chrono>
#include <filesystem>
#include <system_error>

#include "smoke/ui/smoke_check.h"

namespace qor::smoke {

namespace {

void RemoveCopy(const std::string& path) {
  // The error-code form does not throw on a failed removal, which matters in a destructor.
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}

}  // namespace

std::string TemporaryConfigPath() {
  const auto now = std::chrono::duration_cast<std::chrono::nanoseconds>(
      std::chrono::steady_clock::now().time_since_epoch());
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::temp_directory_path(error);
  // Without a temporary folder there is no copy: never one in the working folder, beside the user's.
  if (error) return std::string();
  return (folder / ("qorvessan_ai_menu_smoke_" + std::to_string(now.count()) + ".ini")).string();
}

TemporaryConfig::TemporaryConfig() : user_path_(minwin::ResolveConfigPath()), path_(TemporaryConfigPath()) {
  const minwin::ConfigStore empty;
  const minwin::ConfigStore* store = minwin::GetConfigStore();
  const bool saved = (store != nullptr ? *store : empty).SaveToFile(path_);
  if (saved) switch_ = minwin::SwitchConfigFile(path_);
  // A constructor that throws gets no destructor call, so the copy is removed here.
  if (switch_ == nullptr) RemoveCopy(path_);
  RequireSmokeCheck(switch_ != nullptr, "temporary config created");
}

TemporaryConfig::~TemporaryConfig() {
  // The settings must leave the copy before it is deleted.
  switch_.reset();
  RemoveCopy(path_);
}

}  // namespace qor::smoke
