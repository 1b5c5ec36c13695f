/*
 * Passes communication calls on to a CommMgr that is built on demand, so even a question such as
 * the player count can create one. The clock and notice sink are kept here because each later
 * manager is given copies of them. PumpComm is the regular drive: it receives first, so that fresh
 * acknowledgements spare needless resends, and flushes last, so that what was queued goes out in
 * the same call.
 */
#include "net/classic_comm.h"

#include <algorithm>
#include <utility>

#include "net/remote_player.h"

namespace qor::net {

ClassicComm::ClassicComm(CommMgr::Clock clock, CommMgr::NoticeSink notices)
    : clock_(std::move(clock)), notices_(std::move(notices)) {}

ClassicComm::~ClassicComm() { DestroyCommMgr(); }

CommMgr& ClassicComm::GetCommMgr() {
  if (manager_ == nullptr) manager_ = std::make_unique<CommMgr>(clock_, notices_);
  return *manager_;
}

int32_t ClassicComm::ConnectCommLobby() { return GetCommMgr().ConnectThroughLobby(); }

int32_t ClassicComm::IsCommLobbyConnected() { return GetCommMgr().Lobby().connected ? 1 : 0; }

ClassicComm& ClassicComm::ResetCommLobbyFlag() {
  GetCommMgr().ClearLobbyFlag();
  return *this;
}

int32_t ClassicComm::CommCleanUp() { return GetCommMgr().CleanUp(); }

void ClassicComm::DestroyCommMgr() {
  // Tested directly, since GetCommMgr would build a manager just to destroy it. CleanUp must come
  // before the reset: the manager's destructor empties its tables but does not close the
  // transport.
  if (manager_ == nullptr) return;
  manager_->CleanUp();
  manager_.reset();
}

int32_t ClassicComm::CommPlayerCount() { return static_cast<int32_t>(GetCommMgr().ActiveCount()); }

void ClassicComm::ClearCategory(int32_t category) { GetCommMgr().ClearCategory(category); }

void ClassicComm::CommTrace(const std::string&) {}

uint32_t ClassicComm::CommSendMessage(const uint8_t* data, uint32_t size, uint32_t category) {
  return GetCommMgr().SendMessage(data, size, category, true);
}

std::unique_ptr<CommMessageRecord> ClassicComm::CommTakeMessage(int32_t category) {
  return GetCommMgr().ReceiveMessage(category);
}

int32_t ClassicComm::CommResendPending() { return GetCommMgr().ResendOverdue() == CommMgr::kTransportGone ? 1 : 0; }

int32_t ClassicComm::CommFlush() {
  CommMgr& manager = GetCommMgr();
  if (!manager.HasTransport()) return 1;
  return manager.FlushAll();
}

uint32_t ClassicComm::CommLastRoundTrip() { return GetCommMgr().LastRoundTrip(); }

void ClassicComm::PumpComm() {
  CommMgr& manager = GetCommMgr();
  if (!manager.HasTransport()) return;
  manager.PumpReceive();
  manager.ResendOverdue();
  manager.FlushAll();
}

void ClassicComm::PlayerQuitSession() { GetCommMgr().PlayerQuitSession(); }

int32_t ClassicComm::Send(const uint8_t* bytes, size_t length, uint32_t flags) {
  // The length is tested before the cast to 32 bits, which could otherwise turn a huge value into
  // a small one.
  if (length > kCommMaxMessageBytes) return 0;
  return static_cast<int32_t>(CommSendMessage(bytes, static_cast<uint32_t>(length), flags & 0xF));
}

std::unique_ptr<PlayerController> ClassicComm::CreateRemotePlayer(int32_t side) {
  return std::make_unique<RemotePlayer>(side, this);
}

}  // namespace qor::net
