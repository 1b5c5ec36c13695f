// Fuzz target: messages a remote player receives from the other computer, decoded by the message codec and
// carried out as its poll does, in a classic two-player session where that player has side 2 and a battle
// question is open. The input is a run of messages, each a 16-bit length (little endian) and that many
// bytes of codec form. Whatever arrives, the decision store keeps to its bounds and the session's queues
// hold only messages of their own side.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/base/campaign.h"
#include "missions/game_classes.h"
#include "net/message_codec.h"
#include "net/remote_player.h"
#include "sim/game_session.h"
#include "support/fuzz_targets.h"
#include "support/test_players.h"

namespace {

class RemoteSideShell : public qor::test::TestShell {
 public:
  std::unique_ptr<qor::PlayerController> CreateController(int32_t kind, int32_t side) override {
    if (kind == qor::PlayerController::kRemoteKind) return std::make_unique<qor::net::RemotePlayer>(side, nullptr);
    return TestShell::CreateController(kind, side);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qor;
  Campaign campaign;
  CampaignScope scope(campaign);
  RegisterGameClasses();
  RemoteSideShell shell;
  GameSession session(shell, 2, 1);
  auto* remote = dynamic_cast<net::RemotePlayer*>(session.GetController(2));
  if (remote == nullptr) __builtin_trap();
  remote->AskBattleChoice(30, ObjectKey(0x90000011u), 0);
  size_t at = 0;
  while (size - at >= 2) {
    const size_t length = data[at] | static_cast<size_t>(data[at + 1]) << 8;
    at += 2;
    const size_t take = length < size - at ? length : size - at;
    net::MessageCodec codec;
    codec.SetBytes(data + at, take);
    at += take;
    std::unique_ptr<MessageBase> message;
    if (!codec.Decode(&message)) continue;
    test::NoteFuzzInputAccepted();
    remote->Dispatch(std::move(message));
    int32_t tick = 0;
    ObjectKey key;
    float weight = 0.0f;
    const int32_t choice = remote->GetBattleChoice(&tick, &key, &weight);
    if (choice != 0 && tick != 30) __builtin_trap();
  }
  if (remote->Decisions().Size() > AiMissionHistoryStore::kMaxEntries) __builtin_trap();
  for (const int32_t side : {1, 2}) {
    const MessageStore& queued = session.GetController(side)->Messages();
    for (const uint32_t id : queued.Ids()) {
      if (queued.Find(id)->GetSide() != side) __builtin_trap();
    }
  }
  return 0;
}
