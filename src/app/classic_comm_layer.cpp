/*
 * Holds what needs the complete PlayerController type; no side gets a remote player.
 */
#include "app/classic_comm_layer.h"

#include "sim/player_controller.h"

namespace qor::app {

ClassicCommLayer::~ClassicCommLayer() = default;

std::unique_ptr<PlayerController> ClassicCommLayer::CreateRemotePlayer(int32_t) { return nullptr; }

}  // namespace qor::app
