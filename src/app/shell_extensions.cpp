#include "app/shell_extensions.h"

#include <cstdio>
#include <cstdlib>

namespace qor::app {

LanSession::~LanSession() = default;
ShellExtensions::~ShellExtensions() = default;
SoundSystemHooks::~SoundSystemHooks() = default;

DemoRunResult ShellExtensions::RunBattleDemoIfRequested() {
  DemoRunResult result;
  const char* value = std::getenv("QOR_SPACE_BATTLE_DEMO");
  if (value == nullptr || *value == '\0') return result;
  std::fputs("QOR_SPACE_BATTLE_DEMO: the battle demonstration is not part of this program\n", stderr);
  result.claimed = true;
  result.exit_code = 1;
  return result;
}

std::unique_ptr<LanSession> ShellExtensions::CreateLanSession() { return std::make_unique<LanSession>(); }

int32_t ShellExtensions::RunLanLobbySmoke(QorvessanApplication& application) {
  (void)application;
  std::fputs("QOR_LAN_LOBBY_SMOKE: the LAN lobby self-test is not part of this program\n", stderr);
  return 1;
}

int32_t ShellExtensions::RunLanSmoke(QorvessanApplication& application) {
  (void)application;
  std::fputs("QOR_LAN_SMOKE: the LAN self-test is not part of this program\n", stderr);
  return 1;
}

ShellExtensions& DefaultShellExtensions() {
  static ShellExtensions extensions;
  return extensions;
}

SoundSystemHooks& NoSoundSystem() {
  static SoundSystemHooks hooks;
  return hooks;
}

}  // namespace qor::app
