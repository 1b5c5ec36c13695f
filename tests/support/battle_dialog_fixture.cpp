/*
 * Makes battle notices for the dialog tests and sets up the game they are shown in. A notice is
 * written field by field as saved-game bytes and read back through its own Load, so the write
 * order here has to follow the order Load reads. The fixture hooks its manager, step driver,
 * player host and sound manager into shared state, and its destructor unhooks them in reverse
 * order.
 */
#include "support/battle_dialog_fixture.h"

#include <utility>

#include "core/base/campaign.h"
#include "core/base/save_stream.h"
#include "core/objects/game_obj.h"
#include "sim/campaign_game.h"
#include "sim/game_session.h"
#include "sim/game_step_driver.h"
#include "ui/player/battle_notices.h"

namespace qor::test {

namespace {

// A notice's own part as a saved game holds it: ready, side, tick, reserved, valid, event, four media
// ids, category, flags.
void WriteNoticePart(io::ostream& out, int32_t side) {
  // The values make a notice that is ready (1) at tick 0, valid (1), with event 0, zero media ids,
  // category 1 and no flags; only the side varies.
  for (const int32_t word : {1, side, 0}) WriteInt32(out, word);
  WriteUInt16(out, uint16_t{0});
  for (const int32_t word : {1, 0}) WriteInt32(out, word);
  for (int32_t i = 0; i < 4; ++i) WriteUInt16(out, uint16_t{0});
  for (const int32_t word : {1, 0}) WriteInt32(out, word);
}

template <class Notice>
std::unique_ptr<Notice> ReadBack(const io::MemoryWriter& writer) {
  auto notice = std::make_unique<Notice>();
  io::MemoryReader reader(writer.GetBytes());
  // A failed load marks the test as failed, but the notice is still returned and is never null.
  EXPECT_EQ(notice->Load(reader), 1);
  return notice;
}

}  // namespace

std::unique_ptr<player::Notice1> MakeResult(const ResultFields& fields) {
  io::MemoryWriter writer(io::MemoryWriter::kMaxLimit);
  WriteNoticePart(writer, fields.side);
  fields.system.Write(writer);
  ObjectKey::Null().Write(writer);
  WriteInt32(writer, fields.winner);
  WriteInt32(writer, fields.withdrawer);
  WriteInt32(writer, fields.side);
  // The sets share one type, as do the texts below, so the compiler cannot catch a swapped pair.
  for (const ObjectKeySet* set :
       {&fields.withdrawn_fleets, &fields.withdrawn_squadrons, &fields.side1_losses, &fields.side2_losses}) {
    set->Write(writer);
  }
  for (const std::string* text : {&fields.title, &fields.headline, &fields.body, &fields.summary, &fields.closing}) {
    WriteString(writer, *text);
  }
  return ReadBack<player::Notice1>(writer);
}

std::unique_ptr<player::Notice2> MakeQuestion(const QuestionFields& fields) {
  io::MemoryWriter writer(io::MemoryWriter::kMaxLimit);
  WriteNoticePart(writer, fields.side);
  fields.system.Write(writer);
  for (const int32_t word : {fields.side, fields.permit, 0}) WriteInt32(writer, word);
  fields.side1_forces.Write(writer);
  fields.side2_forces.Write(writer);
  WriteString(writer, fields.title);
  WriteString(writer, fields.text);
  return ReadBack<player::Notice2>(writer);
}

BattleDialogFixture::BattleDialogFixture() {
  GameOf(CurrentCampaign()).SetGameManager(&manager_, false);
  manager_.MutableCounters().step = 5;
  // The campaign is handed the driver; the destructor takes it back to destroy it while the
  // manager is still set.
  driver_ = InstallStepDriver(CurrentCampaign(), std::make_unique<GameStepDriver>(CurrentCampaign(), shell_));
  driver_->NewGameSession(kLocalGameKind, 1);
  previous_host_ = player::InstallPlayerHost(&host_);
  previous_sound_ = media::SetCurrentSoundManager(&sound_);
}

BattleDialogFixture::~BattleDialogFixture() {
  // The windows go before the game and the sound they reach.
  f_.ReopenScreen(1);
  // Shut down while still the current manager, before the previous one is restored.
  media::ShutdownSoundManager(sound_);
  media::SetCurrentSoundManager(previous_sound_);
  player::InstallPlayerHost(previous_host_);
  TakeStepDriver(CurrentCampaign()).reset();
  GameOf(CurrentCampaign()).SetGameManager(nullptr, false);
}

GameObj* BattleDialogFixture::Unit(uint32_t code, int32_t side, uint16_t n, const std::string& name, GameObj* parent) {
  GameObj* object = f_.Named(code, side, n, name, parent);
  // A null from Named is passed on, so callers may get null.
  if (object != nullptr) {
    ObjectWindowFixture::Set(object, GameObjStateFlags::Usable | GameObjStateFlags::Existing);
  }
  return object;
}

TestHuman& BattleDialogFixture::Human() {
  // The session must have a local human; one that is not a TestHuman throws std::bad_cast.
  return dynamic_cast<TestHuman&>(*driver_->GetSession()->GetLocalHuman());
}

}  // namespace qor::test
