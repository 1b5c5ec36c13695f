/*
 * Carries out the application's smaller requests: encoding and sending a player-information
 * message, raising and answering votes, showing the multiplayer waiting box and opening the help
 * file. The vote path starts with a notice and ends in a session call made inside the campaign's
 * scope. In game mode 2 an answer may also bring up the waiting box.
 */
#include "app/app_services.h"

#include <utility>

#include "app/app_globals.h"
#include "app/classic_comm_layer.h"
#include "app/qorvessan_application.h"
#include "core/base/campaign.h"
#include "core/base/save_stream.h"
#include "minwin/process_services.h"
#include "sim/game_step_driver.h"
#include "sim/message_lobby.h"
#include "sim/session_facade.h"
#include "ui/toolkit/installation_folders.h"

namespace qor::app {

namespace {

constexpr uint64_t kMaxMessageBytes = 4096;
constexpr uint32_t kSendFlags = 4;
constexpr uint32_t kHelpContents = 11;

}  // namespace

std::vector<uint8_t> EncodePlayerInfo(int32_t kind, int32_t slot, const std::string& name, int32_t stamp) {
  MpPlayerInfoMsg message;
  message.SetRequestKind(kind);
  message.SetSlot(slot);
  message.SetSaveName(name);
  message.SetValue(stamp);
  io::MemoryWriter writer(kMaxMessageBytes);
  WriteInt32(writer.Stream(), message.TypeId());
  message.Save(writer.Stream());
  // Any state bit discards the whole message. SendPlayerInfo takes the empty result as nothing to
  // send, so a half-written message never goes out.
  if (writer.Stream().rdstate() != 0) return {};
  return writer.TakeBytes();
}

void SendPlayerInfo(ClassicCommLayer& comm, int32_t kind, int32_t slot, std::string name, int32_t stamp) {
  const std::vector<uint8_t> bytes = EncodePlayerInfo(kind, slot, name, stamp);
  if (bytes.empty()) return;
  comm.Send(bytes.data(), bytes.size(), kSendFlags);
  comm.Flush();
}

void QorvessanApplication::ShowVoteNotice() {
  if (ui_phase_ == kPhaseSavedGames || ui_phase_ == kPhaseOptions) return;
  // A speaking advisor holds back the box, but the pending mark is set either way.
  if (!Extensions().AdvisorIsSpeaking()) AppShowNotice(kVoteNoticeCommand, 0, 4611, 6413);
  Extensions().AdvisorSetNoticePending(1);
}

void QorvessanApplication::AnswerVote() {
  CampaignScope scope(GetCampaign());
  if (game_mode_ == 1) {
    SessionAnswerVote(SessionLocalHumanSide());
    return;
  }
  if (game_mode_ != 2 || ui_phase_ != kPhaseGalaxy) return;
  SessionAnswerVote(SessionLocalHumanSide());
  if (GalaxyBlocking()) return;
  // The driver's flag alone opens the box; otherwise no player may be idle and the driver must be
  // at hold. Idle 0 with hold 1 opens it, while idle 2, hold 1 and flag 0 does not.
  if ((SessionPlayersIdle() == 0 && DriverAtHold() != 0) || DriverFlag() != 0) AppShowWait(0, 4614, 0);
}

void QorvessanApplication::ShowWaitDialogIfMultiplayer() {
  if (game_mode_ == 2) AppShowWait(0, 4614, 0);
}

std::string HelpFilePath() {
  std::string path = ui::ReadDllLocation().value_or("");
  if (!path.empty()) path += "\\";
  return path + "kvhelp.hlp";
}

int32_t QorvessanApplication::OpenHelp() {
  return minwin::WinHelpA(Handle(), HelpFilePath().c_str(), kHelpContents, 0);
}

}  // namespace qor::app
