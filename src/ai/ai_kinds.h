// The AI kinds: the table that names the three strategies, the parsing of their option texts, the
// factory that makes a player of a kind, and the shell through which the game session gets them.
#pragma once

#include <cstdint>
#include <memory>

#include "sim/game_session.h"

namespace qor {

class PlayerController;

struct AiKindRow {
  int32_t kind;
  // The text of the configuration keys alliance_ai and empire_ai.
  const char* option_text;
  const char* display_label;
};

// The rows and their count, for the side/controller menu.
struct AiKindList {
  const AiKindRow* rows = nullptr;
  int32_t count = 0;
};

// Fills the list with the kind table's three rows.
void DescribeAiKindTable(AiKindList* out);
// 3 "classic", 4 "quarn", 5 "zorrin", compared exactly; 0 for any other text and for null.
int32_t ParseAiKind(const char* text);
// The option text of kinds 3, 4 and 5; null for any other kind, which is how callers tell an AI kind.
const char* AiKindName(int32_t kind);
// A new player of the kind: side 1 or 2 the fresh form for that side, side 0 the blank form a saved
// game fills; null when the kind is not 3, 4 or 5 or the side is not 0, 1 or 2.
std::unique_ptr<PlayerController> CreateAiPlayer(int32_t kind, int32_t side);

// The shell whose AI controllers are the AI players and whose configured kinds come from the option
// texts. The application derives from it and adds the human and the network players.
class AiGameShell : public GameShell {
 public:
  // An AI player for an AI kind; the base shell's answer for any other kind.
  std::unique_ptr<PlayerController> CreateController(int32_t kind, int32_t side) override;
  // The parsed option text of side 1 or 2; 3 when it does not parse, and for any other side.
  int32_t ConfiguredAiKind(int32_t side) override;
  const char* AiKindName(int32_t kind) override;
  // The option text configured for side 1 (alliance_ai) or side 2 (empire_ai); "classic" here.
  virtual const char* ConfiguredAiOption(int32_t side);
};

}  // namespace qor
