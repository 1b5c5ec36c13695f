// Multiplayer saved-game stamps: a slot agrees only when both computers hold the same non-zero stamp.
#include "net/mp_save_stamp.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <map>
#include <vector>

#include "app/saved_game.h"

namespace qor::net {
namespace {

// The application's saved-game information as a table of stamps by slot; it notes every slot read.
struct FakeSavedGames {
  std::map<int32_t, int32_t> stamps;
  std::vector<int32_t> read;

  SavedGameInfoReader Reader() {
    return [this](int32_t slot, int32_t multiplayer_names) {
      EXPECT_EQ(multiplayer_names, 1);
      read.push_back(slot);
      app::SavedGameInfo info;
      const auto found = stamps.find(slot);
      if (found != stamps.end()) {
        info.name = "Game";
        info.gameMode = 2;
        info.slot = slot;
        info.saveStamp = found->second;
      }
      return info;
    };
  }
};

TEST(MultiplayerSlotStampTest, SlotsOutsideTheTableHaveNoStampAndNeverAgree) {
  FakeSavedGames games;
  games.stamps = {{0, 5}, {6, 9}};
  PeerSlotStamps peer;
  peer.stamps = {5, 0, 0, 0, 0, 0, 9};
  for (const int32_t slot : {7, -1, 100, INT32_MIN}) {
    EXPECT_EQ(MultiplayerSlotStamp(slot, games.Reader()), 0) << slot;
    EXPECT_FALSE(MultiplayerSlotAgrees(slot, peer, games.Reader())) << slot;
  }
  EXPECT_TRUE(games.read.empty());
  EXPECT_EQ(MultiplayerSlotStamp(6, games.Reader()), 9);
  EXPECT_TRUE(MultiplayerSlotAgrees(6, peer, games.Reader()));
  EXPECT_TRUE(MultiplayerSlotAgrees(0, peer, games.Reader()));
}

TEST(MultiplayerSlotStampTest, OnlyEqualNonZeroStampsAgree) {
  FakeSavedGames games;
  games.stamps = {{1, 41}, {2, 42}, {3, 0}};
  const struct {
    int32_t slot;
    int32_t peer_stamp;
    bool agrees;
  } cases[] = {
      {1, 41, true},   // the same game on both computers
      {1, 40, false},  // another game in the slot there
      {2, 0, false},   // nothing known of the other computer's slot
      {3, 0, false},   // saved without a stamp: empty on both sides still does not agree
      {4, 0, false},   // empty here and there
      {4, 7, false},   // empty here only
  };
  for (const auto& c : cases) {
    PeerSlotStamps peer;
    peer.stamps[static_cast<size_t>(c.slot)] = c.peer_stamp;
    EXPECT_EQ(MultiplayerSlotAgrees(c.slot, peer, games.Reader()), c.agrees) << c.slot << " " << c.peer_stamp;
  }
  // As at start: every peer stamp 0, no slot agrees.
  const PeerSlotStamps unknown;
  for (int32_t slot = 0; slot < kStampSlots; ++slot) EXPECT_FALSE(MultiplayerSlotAgrees(slot, unknown, games.Reader()));
}

}  // namespace
}  // namespace qor::net
