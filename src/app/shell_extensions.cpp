/*
 * Supplies the fallback behaviour of the shell's extension interfaces, used wherever a derived
 * class does not override it. Requests for a layer that is absent are answered at once: factories
 * return null or a plain base object, self-tests report failure, and a movie ends as soon as it is
 * asked for. Menu and resource library calls are instead forwarded to the free functions of the
 * side controller menu, and the interactive run goes to the application. Two accessors at the end
 * hand out shared default instances that live until the program exits.
 */
#include "app/shell_extensions.h"

#include <cstdio>
#include <cstdlib>

#include "app/qorvessan_application.h"
#include "app/side_controller_menu.h"
#include "minwin/message_queue.h"
#include "sim/player_controller.h"
#include "ui/toolkit/game_window_object.h"
#include "ui/toolkit/qor_window.h"

namespace qor::app {

LanSession::~LanSession() = default;
ShellExtensions::~ShellExtensions() = default;
SoundSystemHooks::~SoundSystemHooks() = default;
MovieService::~MovieService() = default;

std::unique_ptr<ui::QorWindow> MovieService::CreateMovieWindow(const MovieRequest& request,
                                                              QorvessanApplication& application) {
  // The completion runs inside this call, before the message is queued, so whatever it changes is
  // already in place when the window handles the end of the movie.
  if (request.finished != nullptr) request.finished();
  minwin::PostMessageA(application.Handle(), ui::kCloseChildMessage, kMovieEndedCode,
                       static_cast<minwin::LPARAM>(request.movie_id));
  return nullptr;
}

std::unique_ptr<MovieService> ShellExtensions::CreateMovieService(QorvessanApplication& application) {
  (void)application;
  return std::make_unique<MovieService>();
}

DemoRunResult ShellExtensions::RunBattleDemoIfRequested() {
  DemoRunResult result;
  const char* value = std::getenv("QOR_SPACE_BATTLE_DEMO");
  // A variable set to an empty string counts as unset: the result keeps claimed false and exit
  // code 0.
  if (value == nullptr || *value == '\0') return result;
  std::fputs("QOR_SPACE_BATTLE_DEMO: the battle demonstration is not part of this program\n", stderr);
  result.claimed = true;
  result.exit_code = 1;
  return result;
}

std::unique_ptr<LanSession> ShellExtensions::CreateLanSession() { return std::make_unique<LanSession>(); }

std::unique_ptr<ClassicCommLayer> ShellExtensions::CreateClassicComm() { return nullptr; }

int32_t ShellExtensions::RunLanLobbySmoke(QorvessanApplication& application) {
  (void)application;
  std::fputs("QOR_LAN_LOBBY_SMOKE: the LAN lobby self-test is not part of this program\n", stderr);
  // As an exit code, 1 means failure here, unlike the bool self-tests below, where false does.
  return 1;
}

int32_t ShellExtensions::RunLanSmoke(QorvessanApplication& application) {
  (void)application;
  std::fputs("QOR_LAN_SMOKE: the LAN self-test is not part of this program\n", stderr);
  return 1;
}

std::unique_ptr<PlayerController> LanSession::CreateLanPlayer(int32_t side) {
  (void)side;
  return nullptr;
}

std::unique_ptr<ui::QorWindow> LanSession::CreateLobbyWindow(QorvessanApplication& application, int32_t x,
                                                             int32_t y, int32_t width, int32_t height) {
  (void)application;
  (void)x;
  (void)y;
  (void)width;
  (void)height;
  return nullptr;
}

std::unique_ptr<PlayerController> ShellExtensions::CreateHumanController(QorvessanApplication& application,
                                                                        int32_t side) {
  (void)application;
  (void)side;
  return nullptr;
}

bool ShellExtensions::OpenSideControllerMenu(ui::QorWindow& owner, int32_t x, int32_t y, int32_t art_slot,
                                             bool with_switch_entry) {
  // The pointer form of the cast yields null instead of throwing when the owner is not a
  // GameWindowObject, and that null is passed on.
  return app::OpenSideControllerMenu(dynamic_cast<ui::GameWindowObject*>(&owner), x, y, art_slot, with_switch_entry);
}

void ShellExtensions::SideControllerMenuCommand(int32_t command, int32_t first, int32_t second) {
  (void)first;
  (void)second;
  app::SideControllerMenuCommand(command);
}

void ShellExtensions::SwitchSideResourceLibraries(int32_t side, int32_t flag) {
  // The app:: qualifier is essential: the unqualified name would find this member, whose
  // parameters match, and recurse without end.
  app::SwitchSideResourceLibraries(side, flag);
}

namespace {

// Always returns false so that a self-test can fill in its reason and fail in one statement; a
// null error skips the text. For "the save slots self-test" the reason reads "the save slots
// self-test is not part of this program".
bool Missing(const char* name, std::string* error) {
  if (error != nullptr) *error = std::string(name) + " is not part of this program";
  return false;
}

}  // namespace

bool ShellExtensions::RunLiveBattleSmoke(QorvessanApplication&, const std::string&, const SelfTestCallbacks&,
                                         std::string* error) {
  return Missing("the live battle self-test", error);
}

bool ShellExtensions::RunStalemateRoutingSmoke(QorvessanApplication&, std::string* error) {
  return Missing("the stalemate routing self-test", error);
}

void ShellExtensions::RunLanReplicaSmoke(QorvessanApplication&) {}

bool ShellExtensions::RunSwitchSidesSmoke(QorvessanApplication&) { return false; }

bool ShellExtensions::RunMissionRepeatSmoke(const SelfTestCallbacks&, std::string* error) {
  return Missing("the mission repeat self-test", error);
}

bool ShellExtensions::RunSaveSlotsSmoke(QorvessanApplication&, std::string* error) {
  return Missing("the save slots self-test", error);
}

bool ShellExtensions::RunNativeUiSmoke(QorvessanApplication&) { return false; }

int32_t ShellExtensions::RunInteractive(QorvessanApplication& application, int32_t show_mode) {
  return application.Run(show_mode);
}

ShellExtensions& DefaultShellExtensions() {
  // Built on the first call and shared by all callers, so a pending advisor notice set through one
  // reference is seen through every other.
  static ShellExtensions extensions;
  return extensions;
}

SoundSystemHooks& NoSoundSystem() {
  static SoundSystemHooks hooks;
  return hooks;
}

}  // namespace qor::app
