// The in-process check of everything LAN play serialises: the message codec against the classic stream
// form, the key-pair notice against the legacy nullable-key form, a full save to memory and to a file, and
// the world replica on the live campaign (updates, identity, malformed packets, creation, a change of
// parent, deletion with retirement). It changes the campaign and puts it back through replica packets, so a
// pass leaves the campaign as it found it. Main thread, inside the running game's campaign.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "core/base/object_key.h"

namespace qor {
class GameManager;
class GameObj;
}  // namespace qor

namespace qor::app {
class QorvessanApplication;
}

namespace qor::net {
class WorldReplicaState;
}

namespace qor::smoke {

// Two lines on standard error on a pass; the first failed check throws std::runtime_error with
// "LAN replica smoke: " and the check's message.
void RunLanReplicaSmoke(app::QorvessanApplication& application);

// A leaf of the object tree whose three copies each have a parent and no children.
struct ThreeViewLeaf {
  ObjectKey key;
  GameObj* copies[3] = {nullptr, nullptr, nullptr};
  GameObj* parents[3] = {nullptr, nullptr, nullptr};
};

// The first such leaf depth first from `root` (parents before children, children in key order) that each
// side sees: no copy is stored under a side's root, so the status window that the self-test opens on its
// clone for the galaxy window's side has an object to show.
bool FindThreeViewLeaf(GameObj& root, ThreeViewLeaf& leaf);
// Applies a packet that must be refused: false, a diagnostic, and the world still captures as `baseline`.
void ExpectMalformedPacketRejected(net::WorldReplicaState& state, GameManager& manager,
                                   std::span<const uint8_t> packet, std::span<const uint8_t> baseline);
// The first fully registered object of the type code in the same walk, the root included, other than
// `excluded`; null when there is none.
GameObj* FindCompatibleParent(GameObj& root, const GameObj* excluded, uint32_t type_code);
// Moves each copy of the object under `key` under the same view's copy of `target`.
void ReparentSampleClone(ObjectKey key, GameObj& target);

// Whether a codec takes the bytes as one whole message.
using MessageBytesDecoder = std::function<bool(std::span<const uint8_t> bytes)>;
// A message's encoded bytes with a zero byte appended, then without their last byte, must both be refused:
// else "message accepted trailing bytes" or "message accepted truncated bytes". `encoded` is not empty.
void ExpectPartialMessagesRefused(std::span<const uint8_t> encoded, const MessageBytesDecoder& decodes);

}  // namespace qor::smoke
