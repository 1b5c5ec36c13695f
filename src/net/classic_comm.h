// The classic two-player layer as the application holds it: the one communication manager, made on first
// use and destroyed on request, behind the entries the application, its windows and the remote player
// call, and the other computer's saved-game stamps. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/classic_comm_layer.h"
#include "net/comm_mgr.h"
#include "net/mp_save_stamp.h"

namespace qor::net {

class ClassicComm final : public app::ClassicCommLayer {
 public:
  // Each manager made gets the clock and the notice sink (defaults: GetTickCount, nowhere).
  explicit ClassicComm(CommMgr::Clock clock = {}, CommMgr::NoticeSink notices = {});
  ~ClassicComm() override;

  // The manager, made when there is none.
  CommMgr& GetCommMgr();
  int32_t ConnectCommLobby();
  int32_t IsCommLobbyConnected();
  ClassicComm& ResetCommLobbyFlag();
  int32_t CommCleanUp();
  // Cleans up and deletes the manager; the next entry makes a fresh one.
  void DestroyCommMgr();
  int32_t CommPlayerCount();
  void ClearCategory(int32_t category);
  void CommTrace(const std::string& text);
  // The message id, 0 when nothing was sent. The bytes are copied.
  uint32_t CommSendMessage(const uint8_t* data, uint32_t size, uint32_t category);
  // The next complete message of the category, the caller's; null when none.
  std::unique_ptr<CommMessageRecord> CommTakeMessage(int32_t category);
  int32_t CommResendPending();
  int32_t CommFlush();
  uint32_t CommLastRoundTrip();
  uint32_t LastRoundTrip() override { return CommLastRoundTrip(); }
  void PumpComm();
  void PlayerQuitSession() override;

  PeerSlotStamps& PeerStamps() { return peer_stamps_; }
  const PeerSlotStamps& PeerStamps() const { return peer_stamps_; }

  // ---- the application's view of the layer ----
  int32_t ConnectLobby() override { return ConnectCommLobby(); }
  bool LobbyActive() override { return IsCommLobbyConnected() != 0; }
  void ClearLobby() override { ResetCommLobbyFlag(); }
  void Poll() override { PumpComm(); }
  int32_t State() override { return CommPlayerCount(); }
  void Reset() override { CommCleanUp(); }
  void Shutdown() override { DestroyCommMgr(); }
  void Log(const std::string& line) override { CommTrace(line); }
  // The flags word is the category.
  int32_t Send(const uint8_t* bytes, size_t length, uint32_t flags) override;
  int32_t Flush() override { return CommFlush(); }
  // A remote player over this layer.
  std::unique_ptr<PlayerController> CreateRemotePlayer(int32_t side) override;

 private:
  CommMgr::Clock clock_;
  CommMgr::NoticeSink notices_;
  std::unique_ptr<CommMgr> manager_;
  PeerSlotStamps peer_stamps_;
};

}  // namespace qor::net
