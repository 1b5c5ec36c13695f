// The classic communication layer of the original multiplayer (lobby launch, connection state, player
// sessions, sends). This program never connects through it: the base answers as a layer without a
// connection does, and the application calls it only where its quit paths and services name it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace qor {
class PlayerController;
}

namespace qor::app {

class ClassicCommLayer {
 public:
  virtual ~ClassicCommLayer();
  // The lobby launch; never connects here (0).
  virtual int32_t ConnectLobby() { return 0; }
  virtual bool LobbyActive() { return false; }
  virtual void ClearLobby() {}
  virtual void Poll() {}
  // The state word; 2 is connected.
  virtual int32_t State() { return 0; }
  virtual void Reset() {}
  virtual void Shutdown() {}
  virtual void Log(const std::string& line) { (void)line; }
  // 0: nothing sent.
  virtual int32_t Send(const uint8_t* bytes, size_t length, uint32_t flags) {
    (void)bytes;
    (void)length;
    (void)flags;
    return 0;
  }
  virtual int32_t Flush() { return 1; }
  // The last measured round trip in milliseconds; 0 before any.
  virtual uint32_t LastRoundTrip() { return 0; }
  // Ends the player's session of the layer.
  virtual void PlayerQuitSession() {}
  // The controller (kind 2) of the side the other computer plays over this layer; null without one.
  virtual std::unique_ptr<PlayerController> CreateRemotePlayer(int32_t side);
};

}  // namespace qor::app
