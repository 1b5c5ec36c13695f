// The GameRoot and its settings: identity, new-game entry, numbering and saved form. The running campaign's
// stream, validation and teardown are shown over a whole campaign (tests/campaign/game_root_test.cpp).
#include "core/objects/game_root.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/base/campaign.h"
#include "core/base/crc32.h"
#include "core/objects/host_hooks.h"
#include "core/base/object_key_set.h"
#include "core/objects/object_registry.h"
#include "core/objects/object_type_db.h"
#include "core/base/random_generator.h"
#include "core/base/save_stream.h"
#include "core/tables/checked_arithmetic.h"
#include "core/tables/g_data_tables.h"
#include "core/tables/game_parameters.h"
#include "os/calendar_clock.h"
#include "support/saved_form.h"
#include "core/objects/campaign_objects.h"

namespace qor {
namespace {

using Bytes = std::vector<uint8_t>;

// Checksums a whole byte buffer in one call, so a test can compare what a value's AddToCrc adds
// with the checksum of the bytes its Write produced.
uint32_t CrcOfBytes(const Bytes& bytes) {
  Crc32 crc;
  crc.AddBytes(bytes.data(), static_cast<int>(bytes.size()));
  return crc.Value();
}

// ---------------------------------------------------------------------------------------------------------
// GameSettings

TEST(GameSettingsTest, DefaultsAreTheClassicNewGameChoice) {
  const GameSettings settings;
  EXPECT_EQ(settings, GameSettings(0, 0, 7, 0));
}

TEST(GameSettingsTest, EqualityNeedsAllFourValues) {
  const GameSettings base(2, 1, 5, 99);
  // Each of these differs from base in exactly one position and by one, so a comparison that left
  // out a value would call one of them equal.
  for (const GameSettings& other : {GameSettings(3, 1, 5, 99), GameSettings(2, 0, 5, 99),
                                    GameSettings(2, 1, 4, 99), GameSettings(2, 1, 5, 98)}) {
    EXPECT_FALSE(base == other);
  }
  GameSettings copy;
  copy = base;
  // The reference gives the same object a second name, so the next line runs the assignment with
  // source and target identical. The values must survive it.
  const GameSettings& same = copy;  // assigned to itself
  copy = same;
  EXPECT_EQ(copy, base);
}

TEST(GameSettingsTest, StreamFormAndChecksumAreTheFourWordsInOrder) {
  // The negative last value shows that the sign survives both the written word and the read back.
  const GameSettings settings(2, 1, 5, -3);
  const Bytes bytes = test::WrittenBytes([&](io::ostream& out) { return settings.Write(out); });
  ASSERT_EQ(bytes.size(), 16u);
  EXPECT_EQ(test::WordAt(bytes, 0), 2);
  EXPECT_EQ(test::WordAt(bytes, 4), 1);
  EXPECT_EQ(test::WordAt(bytes, 8), 5);
  EXPECT_EQ(test::WordAt(bytes, 12), -3);
  Crc32 crc;
  EXPECT_EQ(settings.AddToCrc(crc), 1);
  // AddToCrc has to cover the same 16 bytes, in the same order, that Write puts on the stream. A
  // changed word order in either one alone breaks this equality.
  EXPECT_EQ(crc.Value(), CrcOfBytes(bytes));

  GameSettings read;
  io::MemoryReader reader(bytes.data(), bytes.size());
  EXPECT_EQ(read.Read(reader.Stream()), 1);
  EXPECT_EQ(read, settings);

  // Fifteen bytes cut the fourth word, which starts at offset 12, one byte short. Read answers 0
  // even though the first three words are whole.
  io::MemoryReader short_reader(bytes.data(), 15);
  EXPECT_EQ(GameSettings().Read(short_reader.Stream()), 0);
}

// ---------------------------------------------------------------------------------------------------------
// The root alone

TEST(GameRootTest, ConstructionGivesTheFixedIdentityAndCounters) {
  GameRoot root;
  // The top byte is the type code 0xF1 and the low 24 bits are the instance number 4. The number
  // belongs to the root from construction and is not drawn from its own counter, which starts at
  // 1280.
  EXPECT_EQ(root.GetKey(), ObjectKey(0xF1000004u));
  EXPECT_EQ(root.IsMaster(), 1);
  EXPECT_EQ(root.IsPermanent(), 1);
  EXPECT_EQ(root.GetParent(), nullptr);
  EXPECT_EQ(root.GetSettings(), GameSettings());
  EXPECT_EQ(root.GetNextInstanceNumber(), 1280);
  EXPECT_FALSE(root.GetCurrentBattleSystem().IsValid());
  EXPECT_EQ(root.GetRandomGenerator(), nullptr);
  EXPECT_EQ(root.Initialize(3, NotifyContext()), 1);
  EXPECT_EQ(root.New()->GetKey(), root.GetKey());
  // A null root is a valid argument here and gives the default settings.
  EXPECT_EQ(CopySettingsOut(nullptr), GameSettings());
}

TEST(GameRootTest, MasterWithoutGeneratorWritesAndChecksumsNothingOfItsOwn) {
  GameRoot root;
  io::MemoryWriter writer(1 << 16);
  EXPECT_EQ(root.Write(writer.Stream()), 0);
  Crc32 crc;
  EXPECT_EQ(root.AddToCrc(crc), 0);
  EXPECT_EQ(root.SyncView(NotifyContext()), 0);  // the master never syncs as a view
}

// The size is filled in only when all four values are the defaults: (0, 0, 7, 0) becomes size 1,
// while (0, 0, 7, 5) and (0, 0, 6, 0) each differ in one value and keep size 0. A size already
// chosen, such as 3, stays.
TEST(GameRootTest, BeginNewGameFillsInTheGalaxySizeOnlyForAllDefaults) {
  const struct {
    GameSettings chosen;
    int32_t galaxy_size;
  } cases[] = {
      {GameSettings(0, 0, 7, 0), 1},
      {GameSettings(0, 0, 7, 5), 0},
      {GameSettings(0, 0, 6, 0), 0},
      {GameSettings(3, 1, 2, 9), 3},
  };
  for (const auto& c : cases) {
    // BeginNewGame is expected to leave the stage at 2, so every round starts again from 1.
    SetSetupStage(1);
    {
      // The inner block ends the root's life before the stage is checked again, because it is the
      // destructor that puts the stage back to 1.
      GameRoot root;
      root.CopySettingsIn(c.chosen);
      EXPECT_EQ(root.BeginNewGame(), 1);
      EXPECT_EQ(root.GetSettings().galaxy_size, c.galaxy_size);
      EXPECT_EQ(root.GetSettings().difficulty, c.chosen.difficulty);
      EXPECT_EQ(GetSetupStage(), 2);
      EXPECT_EQ(root.IsRunningRoot(), 1);
      EXPECT_EQ(CopySettingsOut(&root), root.GetSettings());
    }
    EXPECT_EQ(GetSetupStage(), 1);  // the running root's teardown
  }
}

TEST(GameRootTest, DefaultSeedGivesAClockSeededGenerator) {
  // The fixed clock of a deterministic run, so the clock's seed is known.
  const char* was = std::getenv("QOR_DETERMINISTIC");
  // The text is copied before setenv runs, since changing the environment may invalidate what
  // getenv returned. Afterwards the old pointer serves only to tell a variable that was set from
  // one that was not.
  const std::string previous = was != nullptr ? was : "";
  setenv("QOR_DETERMINISTIC", "1", 1);
  // The reset follows each change of the variable, here and after it is put back, so that the new
  // value takes effect.
  os::ResetDeterministicModeForTesting();
  RandomGenerator clock_seeded;
  // Seed 0 asks for the clock's seed. With the clock fixed, this generator holds the state that
  // the root's generator must match.
  clock_seeded.Seed(0);

  GameRoot root;
  // Seeds from 1 to 0x7FFFFFFE are used as given. The default lies outside that range, which is
  // why the clock decides.
  EXPECT_FALSE(root.GetSettings().seed >= 1 && root.GetSettings().seed <= 0x7FFFFFFE) << "a seed of its own";
  ASSERT_EQ(root.ReplaceRandomGenerator(root.GetSettings().seed), 1);
  ASSERT_NE(root.GetRandomGenerator(), nullptr);
  EXPECT_EQ(root.GetRandomGenerator()->GetState(), clock_seeded.GetState());

  if (was != nullptr) {
    setenv("QOR_DETERMINISTIC", previous.c_str(), 1);
  } else {
    unsetenv("QOR_DETERMINISTIC");
  }
  os::ResetDeterministicModeForTesting();

  GameRoot a;
  GameRoot b;
  // 12345 lies in the range of usable seeds, so both generators start alike whatever the clock
  // says. The normal clock mode is already back here.
  a.ReplaceRandomGenerator(12345);
  b.ReplaceRandomGenerator(12345);
  EXPECT_EQ(a.GetRandomGenerator()->GetState(), b.GetRandomGenerator()->GetState());
}

TEST(GameRootTest, NextGameRootSerialCountsOnTheRunningRootOnly) {
  InstallNextGameRootSerial();
  EXPECT_EQ(NextGameRootSerial(nullptr), 0);  // no game runs
  {
    GameRoot root;
    root.BeginNewGame();
    // The number is handed out first and the counter moved on afterwards: two calls give 1280 and
    // 1281 and leave 1282 as the next.
    EXPECT_EQ(NextGameRootSerial(nullptr), 1280);
    EXPECT_EQ(NextGameRootSerial(nullptr), 1281);
    EXPECT_EQ(root.GetNextInstanceNumber(), 1282);
    // A counter that has left the 24-bit instance range numbers nothing, rather than reuse a taken key.
    for (const int32_t exhausted : {0, -5, 0x1000000}) {
      root.SetNextInstanceNumber(exhausted);
      EXPECT_EQ(NextGameRootSerial(nullptr), 0);
      // A refusal leaves the counter as it was, so the next call is refused as well.
      EXPECT_EQ(root.GetNextInstanceNumber(), exhausted);
    }
    // 0xFFFFFF is the largest number that fits in 24 bits and is still handed out. 0x1000000, one
    // more, was refused above.
    root.SetNextInstanceNumber(0xFFFFFF);
    EXPECT_EQ(NextGameRootSerial(nullptr), 0xFFFFFF);
  }
  // The teardown ends the root's numbering too.
  EXPECT_EQ(NextGameRootSerial(nullptr), 0);
  EXPECT_FALSE(ObjectsOf(CurrentCampaign()).root_numbering);
}

TEST(GameRootTest, PerStepCountersRefuseOtherIndexes) {
  GameRoot root;
  EXPECT_EQ(root.SetPerStepCounter(3, 9), 1);
  EXPECT_EQ(root.GetPerStepCounter(3), 9);
  EXPECT_EQ(root.SetPerStepCounter(4, 9), 0);
  EXPECT_EQ(root.SetPerStepCounter(-1, 9), 0);
  // Reading a bad index gives 0, the same as a counter holding zero, so only the setter's answer
  // tells a refused index.
  EXPECT_EQ(root.GetPerStepCounter(4), 0);
}

TEST(GameRootGettersTest, NoGameMeansNull) {
  EXPECT_EQ(GetGameRoot(), nullptr);
  EXPECT_EQ(GetSideRoot(), nullptr);
  EXPECT_EQ(GetRulesMgr(), nullptr);
  EXPECT_EQ(GetSide(1), nullptr);
  EXPECT_EQ(GetRoleContainer1153(), nullptr);
}

}  // namespace
}  // namespace qor
