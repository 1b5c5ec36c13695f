// The AI kind table, the option texts, the AI factory and the AI shell.
#include "ai/ai_kinds.h"

#include <cstring>
#include <new>

#include "ai/ai_player.h"
#include "ai/alternative_ai_players.h"

namespace qor {

namespace {

// Maps AI kinds to option texts and labels, and builds the players. The parser, the name lookup
// and the menu list read one table, while the factory has its own switch, so a new kind needs an
// entry in both. The shell asks the table first: a named kind goes to the factory, any other to
// the base shell.
constexpr AiKindRow kAiKindTable[] = {
    {PlayerController::kAiKind, "classic", "Classic (game default)"},
    {PlayerController::kQuarnAiKind, "quarn", "Quarn Strategist"},
    {PlayerController::kZorrinAiKind, "zorrin", "Zorrin Admiral"},
};

template <class Player>
std::unique_ptr<PlayerController> MakePlayer(int32_t side) {
  // Side 0 takes the default constructor. A failed allocation gives a null pointer instead of an
  // exception, so callers must test the result.
  if (side == 0) return std::unique_ptr<PlayerController>(new (std::nothrow) Player());
  return std::unique_ptr<PlayerController>(new (std::nothrow) Player(side));
}

}  // namespace

void DescribeAiKindTable(AiKindList* out) {
  if (out == nullptr) return;
  out->rows = kAiKindTable;
  out->count = static_cast<int32_t>(std::size(kAiKindTable));
}

int32_t ParseAiKind(const char* text) {
  if (text == nullptr) return 0;
  for (const AiKindRow& row : kAiKindTable) {
    if (std::strcmp(text, row.option_text) == 0) return row.kind;
  }
  return 0;
}

const char* AiKindName(int32_t kind) {
  for (const AiKindRow& row : kAiKindTable) {
    if (row.kind == kind) return row.option_text;
  }
  return nullptr;
}

std::unique_ptr<PlayerController> CreateAiPlayer(int32_t kind, int32_t side) {
  if (side < 0 || side > 2) return nullptr;
  switch (kind) {
    case PlayerController::kAiKind:
      return MakePlayer<AiPlayer>(side);
    case PlayerController::kQuarnAiKind:
      return MakePlayer<QuarnAiPlayer>(side);
    case PlayerController::kZorrinAiKind:
      return MakePlayer<ZorrinAiPlayer>(side);
    default:
      return nullptr;
  }
}

std::unique_ptr<PlayerController> AiGameShell::CreateController(int32_t kind, int32_t side) {
  // The leading :: is needed, because inside the class the plain name would find the member
  // function AiKindName.
  if (::qor::AiKindName(kind) != nullptr) return CreateAiPlayer(kind, side);
  return GameShell::CreateController(kind, side);
}

int32_t AiGameShell::ConfiguredAiKind(int32_t side) {
  if (side != 1 && side != 2) return PlayerController::kAiKind;
  const int32_t kind = ParseAiKind(ConfiguredAiOption(side));
  // ParseAiKind returns 0 for an unknown text, and no row uses 0 as its kind.
  return kind != 0 ? kind : PlayerController::kAiKind;
}

const char* AiGameShell::AiKindName(int32_t kind) { return ::qor::AiKindName(kind); }

const char* AiGameShell::ConfiguredAiOption(int32_t) { return "classic"; }

}  // namespace qor
