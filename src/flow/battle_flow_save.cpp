// The game flow's block in saved games: the flow's words, the strategic game, the screen state and, for a
// game saved inside a live battle, the battle itself ("QSLV"), with the battle options as a line of text.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <locale>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "battle/battle.h"
#include "battle/battle_state.h"
#include "battle/world.h"
#include "core/base/campaign.h"
#include "core/base/save_stream.h"
#include "core/objects/campaign_objects.h"
#include "core/tables/campaign_tables.h"
#include "flow/battle_engine.h"
#include "flow/battle_flow.h"
#include "flow/battle_presentation.h"
#include "flow/battle_snapshot.h"
#include "flow/live_battle_session.h"
#include "sim/game_session.h"
#include "sim/game_step_driver.h"

namespace qor {

namespace {

constexpr char kLiveBattleMagic[4] = {'Q', 'S', 'L', 'V'};
constexpr int32_t kLiveBattleVersion = 1;
// A blob is read in pieces of this size, so a count the stream cannot back costs no more than it holds.
constexpr size_t kBlobReadPiece = 1 << 16;

uint32_t FloatBits(float value) {
  uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

float BitsFloat(uint32_t bits) {
  float value = 0;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// A count, then the bytes; refused (nothing written) above the blob bound.
bool WriteBlob(io::ostream& out, std::span<const uint8_t> bytes) {
  if (bytes.size() > kMaxFlowBlobBytes) return false;
  WriteInt32(out, static_cast<uint32_t>(bytes.size()));
  if (!bytes.empty()) out.write(bytes.data(), static_cast<int>(bytes.size()));
  return io::IsStreamGood(out) != 0;
}

bool WriteBlob(io::ostream& out, std::string_view text) {
  return WriteBlob(out, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

std::string_view AsText(const std::vector<uint8_t>& bytes) {
  return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

void AppendFloat(std::string& text, float value) {
  char buffer[32];
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 9);
  text.append(buffer, written.ptr);
}

template <class Int>
void AppendInt(std::string& text, Int value) {
  char buffer[24];
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
  text.append(buffer, written.ptr);
}

bool IsCommanderByte(int value) { return value >= 0 && value <= 2; }

}  // namespace

bool ReadFlowBlob(io::istream& in, std::vector<uint8_t>* blob) {
  uint32_t count = 0;
  ReadInt32(in, &count);
  if (!io::IsStreamGood(in) || count > kMaxFlowBlobBytes) return false;
  blob->clear();
  // The bytes are kept only as they arrive, so a count the stream cannot back costs no more than it holds.
  while (blob->size() < count) {
    const size_t piece = std::min<size_t>(kBlobReadPiece, count - blob->size());
    const size_t at = blob->size();
    blob->resize(at + piece);
    in.read(blob->data() + at, static_cast<int>(piece));
    if (!io::IsStreamGood(in)) return false;
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// The battle options text

std::string WriteBattleOptionsText(const battle::BattleOptions& options, int32_t player_side) {
  std::string text;
  AppendInt(text, player_side);
  for (uint8_t flag : options.aiControlled) {
    text += ' ';
    text += flag != 0 ? '1' : '0';
  }
  text += ' ';
  AppendFloat(text, options.autoWithdrawRatio);
  text += ' ';
  AppendInt(text, options.tickLimit);
  text += ' ';
  AppendFloat(text, options.angle);
  for (const battle::CommanderSettings& settings : options.commanderSettings) {
    text += ' ';
    AppendInt(text, static_cast<int>(settings.commanderProfile));
    text += ' ';
    AppendInt(text, static_cast<int>(settings.commanderPace));
  }
  return text;
}

bool ParseBattleOptionsText(std::string_view text, battle::BattleOptions* options, int32_t* player_side) {
  std::istringstream in{std::string(text)};
  in.imbue(std::locale::classic());
  int side = 0;
  bool ai[2] = {false, false};
  float ratio = 0;
  int64_t tick_limit = 0;
  float angle = 0;
  int bytes[4] = {0, 0, 0, 0};
  in >> side >> ai[0] >> ai[1] >> ratio >> tick_limit >> angle;
  for (int& value : bytes) in >> value;
  if (in.fail()) return false;
  for (char c = 0; in.get(c);) {
    if (c != ' ' && c != '\t') return false;
  }
  if (side != 0 && side != 1) return false;
  if (std::isnan(ratio) || std::isinf(ratio) || ratio < 0) return false;
  if (tick_limit <= 0) return false;
  if (std::isnan(angle) || std::isinf(angle)) return false;
  for (int value : bytes) {
    if (!IsCommanderByte(value)) return false;
  }
  if (options != nullptr) {
    options->aiControlled = {static_cast<uint8_t>(ai[0] ? 1 : 0), static_cast<uint8_t>(ai[1] ? 1 : 0)};
    options->autoWithdrawRatio = ratio;
    options->tickLimit = tick_limit;
    options->angle = angle;
    for (size_t s = 0; s < 2; ++s) {
      options->commanderSettings[s].commanderProfile = static_cast<uint8_t>(bytes[2 * s]);
      options->commanderSettings[s].commanderPace = static_cast<uint8_t>(bytes[2 * s + 1]);
    }
  }
  if (player_side != nullptr) *player_side = side;
  return true;
}

// ---------------------------------------------------------------------------------------------
// Save

bool BattleFlow::InsideLiveBattle() const {
  return state_ == kFlowTact && session_ != nullptr && engine_ != nullptr && engine_->GetBattle() != nullptr;
}

int32_t BattleFlow::Save(io::ostream& out) {
  const bool live = InsideLiveBattle();
  if (ok_ == 0 || (state_ != kFlowStrat && !live)) return 0;
  CampaignScope scope(*campaign_);
  WritePositionMarker(out);
  WriteInt32(out, ok_);
  WriteInt32(out, live ? kFlowSavedInLiveBattle : kFlowStrat);
  WriteInt32(out, FloatBits(side1_weight_));
  WriteInt32(out, FloatBits(side2_weight_));
  const int32_t saved = SaveGame(out);
  if (!live) return saved != 0 && io::IsStreamGood(out) ? 1 : 0;
  if (saved == 0) return 0;
  return SaveLiveBattle(out);
}

int32_t BattleFlow::SaveGame(io::ostream& out) {
  CampaignScope scope(*campaign_);
  GameStepDriver* driver = GetStepDriver();
  WritePositionMarker(out);
  const int32_t game_saved = driver != nullptr ? driver->Save(out) : 0;
  WritePositionMarker(out);
  const int32_t screen_saved = shell_->SaveScreenState(out);
  WritePositionMarker(out);
  const bool saved = game_saved != 0 && (screen_saved != 0 || session_ == nullptr);
  return saved && io::IsStreamGood(out) ? 1 : 0;
}

int32_t BattleFlow::SaveLiveBattle(io::ostream& out) {
  const battle::Battle& battle = *engine_->GetBattle();
  out.write(kLiveBattleMagic, sizeof kLiveBattleMagic);
  WriteInt32(out, kLiveBattleVersion);
  if (!io::IsStreamGood(out)) return 0;
  // Each blob is built only when the one before it was written.
  if (!WriteBlob(out, battle::WriteBattleSnapshot(battle::SetupCopyOf(battle.GetWorld())))) return 0;
  if (!WriteBlob(out, battle.SaveState())) return 0;
  if (!WriteBlob(out, battle::WriteCommandLog(battle.GetCommandLog()))) return 0;
  if (!WriteBlob(out, session_->SaveScreenState())) return 0;
  if (!WriteBlob(out, WriteBattleOptionsText(battle.GetOptions(), session_->PlayerSide()))) return 0;
  WritePositionMarker(out);
  return io::IsStreamGood(out) ? 1 : 0;
}

// ---------------------------------------------------------------------------------------------
// Restore

namespace {

// The presentation of a restore that only checks the save: screens are made and read back through the
// application's presentation, but nothing is shown and the host window stays as it is.
class CheckingPresentation final : public BattlePresentation {
 public:
  explicit CheckingPresentation(BattlePresentation& shown) : shown_(&shown) {}
  bool ScreenCapable() const override { return shown_->ScreenCapable(); }
  bool IsOpen() const override { return false; }
  bool Open() override { return false; }
  void Close() noexcept override {}
  std::vector<BattleHostEvent> TakeEvents() override { return {}; }
  std::unique_ptr<BattleScreenView> CreateScreen(battle::Battle& battle, const BattleScreenOptions& options,
                                                 BattleHost& host) override {
    return shown_->CreateScreen(battle, options, host);
  }
  void AttachCommandHud(BattleScreenView& screen, BattleHost& host) override { shown_->AttachCommandHud(screen, host); }

 private:
  BattlePresentation* shown_;
};

// A restore's failure: the reason goes to `why` and the answer is false.
bool Refuse(std::string* why, std::string_view reason) {
  why->assign(reason);
  return false;
}

}  // namespace

int32_t BattleFlow::Restore(io::istream& in) {
  CampaignScope scope(*campaign_);
  std::string why;
  const io::streampos start = in.tellg();
  // The save is read through once into a flow and campaign of their own; only when every part of it loaded
  // does it replace what this flow holds, read again from where it began.
  bool restored = start != io::kEof || Refuse(&why, "the saved game cannot be read from its start again");
  restored = restored && CheckRestore(in, &why);
  if (restored) {
    in.clear();
    in.seekg(start);
    restored = RestoreHere(in, &why);
  }
  if (!restored) std::fprintf(stderr, "battle: the saved game did not load: %s\n", why.c_str());
  restore_refusal_ = restored ? std::string() : why;
  return restored ? 1 : 0;
}

bool BattleFlow::CheckSaved(std::span<const uint8_t> save, size_t block_at, std::string* why) {
  std::string reason;
  if (why == nullptr) why = &reason;
  CampaignScope scope(*campaign_);
  io::MemoryReader reader(save);
  io::istream& in = reader.Stream();
  if (block_at > save.size() ||
      in.seekg(static_cast<io::streampos>(block_at)).tellg() != static_cast<io::streampos>(block_at)) {
    return Refuse(why, "the saved game holds no game block where it was written");
  }
  return CheckRestore(in, why);
}

bool BattleFlow::CheckRestore(io::istream& in, std::string* why) {
  BattlePresentation* shown = campaign_->Find<BattlePresentation>();
  std::optional<CheckingPresentation> checking;
  if (shown != nullptr) checking.emplace(*shown);
  // The staging campaign stands on what this one has: its static data (the running game's objects point
  // into its type records), its platform and the services installed on it.
  Campaign staging;
  ShareStaticData(staging, SharedStaticData(*campaign_));
  if (SharedStaticData(*campaign_) == nullptr) {
    ObjectsOf(staging).type_db = HeldTypeDb(*campaign_);
    TablesOf(staging).data_tables = HeldDataTables(*campaign_);
  }
  staging.ShareServices(*campaign_);
  staging.TakeFileState(*campaign_);
  if (checking.has_value()) staging.Install<BattlePresentation>(&*checking);
  BattleFlow check(staging, *shell_);
  check.checking_ = true;
  return check.RestoreHere(in, why);
}

bool BattleFlow::RestoreHere(io::istream& in, std::string* why) {
  CampaignScope scope(*campaign_);
  ok_ = 0;
  state_ = kFlowNone;
  DropGame();
  // An entry left open by an earlier battle is not the loaded battle's.
  corpus_.Reset();
  if (ReadPositionMarker(in) == 0) return Refuse(why, "the saved game is damaged at its start");
  uint32_t ok = 0;
  int32_t state = 0;
  uint32_t weights[2] = {0, 0};
  ReadInt32(in, &ok);
  ReadInt32(in, &state);
  ReadInt32(in, &weights[0]);
  ReadInt32(in, &weights[1]);
  ok_ = ok;
  state_ = state;
  side1_weight_ = BitsFloat(weights[0]);
  side2_weight_ = BitsFloat(weights[1]);
  if (!io::IsStreamGood(in)) {
    ok_ = 0;
    return Refuse(why, "the saved game is truncated");
  }
  if (ok == 0 || (state != kFlowStrat && state != kFlowSavedInLiveBattle)) {
    ok_ = 0;
    return Refuse(why, "the saved game was saved neither in strategic play nor in a battle on screen");
  }
  ok_ = 0;
  if (ResetStepDriver() == 0) return Refuse(why, "no step driver could be made for it");
  if (ReadPositionMarker(in) == 0) return Refuse(why, "the saved game is damaged before its strategic game");
  std::string game_why;
  if (driver_->Load(in, &game_why) == 0) return Refuse(why, game_why.empty() ? "the strategic game did not load" : game_why);
  if (ReadPositionMarker(in) == 0) return Refuse(why, "the saved game is damaged after its strategic game");
  // The check only reads the screen state: the application's screens are the running game's until the
  // save has loaded whole.
  const int32_t screen_read = checking_ ? shell_->CheckScreenState(in) : shell_->LoadScreenState(in);
  if (screen_read == 0) return Refuse(why, "the screen state did not load");
  if (ReadPositionMarker(in) == 0) return Refuse(why, "the saved game is damaged after its screen state");
  if (!io::IsStreamGood(in)) return Refuse(why, "the saved game is truncated");
  ok_ = 1;
  if (state_ == kFlowStrat) {
    ReleaseIntroductionHalt();
    return true;
  }
  // From here on a failure leaves ok 0 and the state word 276, which is no state: the flow stands still.
  ok_ = 0;
  return RestoreLiveBattle(in, why);
}

// In strategic play the halt can only be a new game's: the day's battles release theirs before the flow is
// back in this state. Once the human's introduction is over (or there is no human to speak one) nothing
// else would release it; games saved while the halt outlived an introduction that played nothing need this
// as well.
void BattleFlow::ReleaseIntroductionHalt() {
  if (driver_ == nullptr || driver_->GetHalt() == 0) return;
  const GameSession* session = driver_->GetSession();
  HumanSeat* seat = session != nullptr ? session->GetLocalSeat() : nullptr;
  if (seat != nullptr && seat->IntroductionToCome() != 0) return;
  driver_->SetHalt(0);
}

bool BattleFlow::RestoreLiveBattle(io::istream& in, std::string* why) {
  char magic[sizeof kLiveBattleMagic] = {};
  int32_t version = 0;
  in.read(magic, sizeof magic);
  ReadInt32(in, &version);
  if (!io::IsStreamGood(in)) return Refuse(why, "the battle on screen is missing from the saved game");
  if (std::memcmp(magic, kLiveBattleMagic, sizeof magic) != 0 || version != kLiveBattleVersion) {
    return Refuse(why, "the battle on screen is saved in a form this program does not read");
  }
  std::vector<uint8_t> setup_text, state_bytes, log_bytes, screen_text, options_text;
  for (std::vector<uint8_t>* blob : {&setup_text, &state_bytes, &log_bytes, &screen_text, &options_text}) {
    if (!ReadFlowBlob(in, blob)) return Refuse(why, "the battle on screen is truncated or one of its parts too large");
  }
  if (ReadPositionMarker(in) == 0) return Refuse(why, "the battle on screen is damaged at its end");

  std::string setup_error;
  std::optional<battle::BattleSetup> setup = battle::TryReadBattleSnapshot(AsText(setup_text), &setup_error);
  if (!setup.has_value()) return Refuse(why, "the battle's description did not read: " + setup_error);
  battle::BattleOptions options;
  for (battle::CommanderSettings& settings : options.commanderSettings) settings = {1, 1};
  if (!battle::ReadCommandLog(log_bytes).has_value()) return Refuse(why, "the battle's command log is damaged");
  int32_t player_side = 0;
  if (!ParseBattleOptionsText(AsText(options_text), &options, &player_side)) {
    return Refuse(why, "the battle's options are damaged");
  }

  engine_ = CreateSpaceBattleEngine();
  if (!engine_->RestoreState(*setup, state_bytes, options)) {
    DropEngine();
    return Refuse(why, "the battle's saved state was refused");
  }
  // The battle must hold exactly the commands the save recorded.
  if (battle::WriteCommandLog(engine_->GetBattle()->GetCommandLog()) != log_bytes) {
    DropEngine();
    return Refuse(why, "the battle's commands differ from its command log");
  }
  battle_held_ = true;
  session_ = std::make_unique<LiveBattleSession>(*engine_->GetBattle(), player_side, true);
  if (!session_->RestoreScreenState(AsText(screen_text))) {
    DropSession();
    DropEngine();
    return Refuse(why, "the battle screen's state was refused");
  }
  state_ = kFlowTact;
  // A restore that only checks the save shows nothing.
  if (checking_) {
    ok_ = io::IsStreamGood(in) ? 1 : 0;
  } else if (LiveBattleAvailable(*campaign_)) {
    shell_->QuitToPhase(kPhaseBattle);
    ok_ = session_->OpenPresentation() && io::IsStreamGood(in) ? 1 : 0;
    if (ok_ == 0) return Refuse(why, "the battle screen did not open");
  } else {
    // Nowhere to show it: the battle is resolved at once and finished through the live road.
    session_->ResolveNow();
    ok_ = io::IsStreamGood(in) ? 1 : 0;
  }
  return ok_ != 0 || Refuse(why, "the saved game is truncated");
}

}  // namespace qor
