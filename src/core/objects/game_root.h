// The GameRoot at the top of every object tree, the settings that choose a campaign, and the
// campaign's whole stream form (deleted keys, then the three trees).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/objects/game_obj.h"
#include "core/base/id_map.h"
#include "core/base/notify_context.h"
#include "core/base/object_key.h"

namespace qor {

class Campaign;
class RandomGenerator;

// Galaxy size, victory mode, difficulty and random seed; the names are those of the simulation result
// file and the command line.
class GameSettings {
 public:
  static constexpr int32_t kDefaultDifficulty = 7;

  GameSettings() = default;
  GameSettings(int32_t galaxy, int32_t victory, int32_t level, int32_t random_seed)
      : galaxy_size(galaxy), victory_mode(victory), difficulty(level), seed(random_seed) {}
  GameSettings(const GameSettings&) = default;
  GameSettings& operator=(const GameSettings&) = default;
  virtual ~GameSettings() = default;

  // The four values as int32 in field order; 1 when the stream is still good.
  virtual int32_t Read(io::istream& in);
  virtual int32_t Write(io::ostream& out) const;
  // The four values as 32-bit words in field order; 1.
  virtual int32_t AddToCrc(Crc32& crc) const;

  friend bool operator==(const GameSettings& a, const GameSettings& b) {
    return a.galaxy_size == b.galaxy_size && a.victory_mode == b.victory_mode &&
           a.difficulty == b.difficulty && a.seed == b.seed;
  }

  // 1, 2 or 3 for a game that is started; selects the sectors and the galaxy-size parameter column.
  int32_t galaxy_size = 0;
  // 0 or 1, read by the victory evaluation.
  int32_t victory_mode = 0;
  // 0..7, the column of the rule parameter tables.
  int32_t difficulty = kDefaultDifficulty;
  // Outside 1..0x7FFFFFFE (0 included) the generator seeds itself from the clock.
  int32_t seed = 0;
};

// The objects with fixed keys that the master points at (not owned; they live in its tree).
enum class FixedObject : int32_t {
  kSideRoot,
  kAllFacility,
  kMissionMgr,
  kRulesMgr,
  kCharacterMgr,
  kSide1,
  kSide2,
  kRoleContainer1088,
  kRoleContainer1089,
  kRoleContainer1090,
  kRoleContainer1152,
  kRoleContainer1153,
};
inline constexpr int32_t kFixedObjectCount = 12;
// The key each fixed object carries: SideRoot 0xF2/3, AllFacility 0x20/5, MissionMgr 0xF8/6, RulesMgr
// 0xF9/7, CharacterMgr 0xFA/8, the Sides 0xF3/15 and 0xF3/16, the role containers 0x98/1088 ... 1153.
ObjectKey FixedObjectKey(FixedObject which);

// The scratch lists of the new-game system shares, in this order.
enum class SetupSystemList : int32_t {
  kSide2ShareA,
  kSide2ShareB,
  kSide1ShareA,
  kSide1ShareB,
  kNeutralShare,
  kOtherSectorSystems,
  kHeadquartersSystems,
};
inline constexpr int32_t kSetupSystemListCount = 7;

// Type 0xF1, instance 4: one identity with three copies. The master holds the settings, the campaign
// counters, the rules' random generator and the pointers to the fixed top-level objects, and owns the
// master tree and the two views; each view owns its side's tree. The views carry only the GameObj part.
//
// The master that began a new game, or that a campaign load built, is its campaign's running root: it
// answers NextGameRootSerial, and its destruction tears that campaign's game down (the two views, the
// type database, the rules tables unless the campaign shares them, the generator, the registry and the
// deleted keys; the setup stage goes back to 1), whichever campaign is current then. Destroying any
// other GameRoot frees only what it owns. A root belongs to the campaign current when it was made (or
// began its game) and must go before that campaign does. Game thread only.
class GameRoot : public GameObj {
 public:
  static constexpr int32_t kInstance = 4;
  // Objects whose class fixes no instance number are numbered from here.
  static constexpr int32_t kFirstFreeInstance = 0x500;
  static constexpr int32_t kPerStepCounterCount = 4;

  GameRoot();
  ~GameRoot() override;

  static constexpr uint32_t kTypeCode = type_code::kGameRoot;
  uint32_t GetTypeCode() const override { return kTypeCode; }
  // The GameObj part; on the master then: a generator made afresh from the settings' seed, the settings,
  // the eight counters, the battle system key, the battle context and the generator state (a state other
  // than -1 and 1..0x7FFFFFFE sets the fail bit). 0 when a piece or the stream failed.
  int32_t Read(io::istream& in) override;
  // The mirror image; 0 on a master without a generator.
  int32_t Write(io::ostream& out) const override;
  // As Write but without the generator state.
  int32_t AddToCrc(Crc32& crc) const override;
  // The whole campaign's consistency: the GameObj part, the fixed pointers (master), units being built
  // filed with their build queue, lock counts equal to the missions and roles holding them, and what is
  // parked under the SideRoot copies. Every check runs; 1 only when all pass.
  int32_t Validate() const override;
  // Only the GameObj part, only on a view; 0 on the master.
  int32_t SyncView(const NotifyContext& ctx) override;
  int32_t IsPermanent() const override { return 1; }
  // Nothing: the root is set up by the new-game stages instead.
  int32_t Initialize(int32_t side, const NotifyContext& ctx) override;
  std::unique_ptr<GameObj> New() const override { return std::make_unique<GameRoot>(); }

  // The new-game entry, after the chosen settings were copied in: all-default settings (0, 0, 7, 0)
  // get galaxy size 1; the setup stage becomes 2; this becomes the running root. Answers 1.
  int32_t BeginNewGame();
  void CopySettingsIn(const GameSettings& settings) { settings_ = settings; }
  const GameSettings& GetSettings() const { return settings_; }

  // The master takes ownership of the two views that GameObj::InitializeBase created and filed for it
  // (a GameRoot is attached nowhere, so nothing else owns them). Answers 1 when it holds both.
  int32_t AdoptViews();
  // The view of side 1 or 2 that the master owns; null otherwise.
  GameRoot* GetOwnedView(int32_t side) const;
  int32_t IsRunningRoot() const;

  // ---- campaign counters ----
  int32_t GetNextInstanceNumber() const { return next_instance_; }
  void SetNextInstanceNumber(int32_t value) { next_instance_ = value; }
  // The current number, then counts on; 0 (no count) when the counter has left 1..0xFFFFFF, so the
  // registry numbers the object itself rather than reusing a taken key.
  int32_t TakeNextInstanceNumber();
  int32_t GetBattleInProgress() const { return battle_in_progress_; }
  void SetBattleInProgress(int32_t value) { battle_in_progress_ = value; }
  int32_t GetVictoryWord() const { return victory_word_; }
  void SetVictoryWord(int32_t value) { victory_word_ = value; }
  int32_t GetStepStamp() const { return step_stamp_; }
  void SetStepStamp(int32_t value) { step_stamp_ = value; }
  // Index 0..3 (two per side); 0 and nothing stored for another index.
  int32_t GetPerStepCounter(int32_t index) const;
  int32_t SetPerStepCounter(int32_t index, int32_t value);
  ObjectKey GetCurrentBattleSystem() const { return current_battle_system_; }
  void SetCurrentBattleSystem(ObjectKey key) { current_battle_system_ = key; }
  // The context of the new-game stages, later of the battle being settled.
  NotifyContext& BattleContext() { return contexts_[0]; }
  const NotifyContext& BattleContext() const { return contexts_[0]; }
  // The context of the last change of the victory word.
  NotifyContext& GetVictoryContext() { return contexts_[3]; }

  // ---- the rules' random generator ----
  RandomGenerator* GetRandomGenerator() const { return random_.get(); }
  // Deletes the generator and makes one seeded with `seed`, the one the root's campaign's rules draw
  // from. Answers 1.
  int32_t ReplaceRandomGenerator(int32_t seed);
  // Deletes the generator; the rules no longer draw from it.
  void DeleteRandomGenerator();

  // ---- fixed top-level objects and the new-game scratch state ----
  GameObj* GetFixedObject(FixedObject which) const { return fixed_[static_cast<size_t>(which)]; }
  void SetFixedObject(FixedObject which, GameObj* object) { fixed_[static_cast<size_t>(which)] = object; }
  // Points every fixed object at the master filed under its key (null when there is none).
  void LookUpFixedObjects();
  ObjectRefList& GetSetupSystemList(SetupSystemList which) {
    return system_lists_[static_cast<size_t>(which)];
  }
  TypeKey GetStartSystemType() const { return start_system_type_; }
  void SetStartSystemType(TypeKey key) { start_system_type_ = key; }
  ObjectKey GetStartSystem() const { return start_system_; }
  void SetStartSystem(ObjectKey key) { start_system_ = key; }
  GameObj* GetSetupCursor() const { return setup_cursor_; }
  void SetSetupCursor(GameObj* system) { setup_cursor_ = system; }

 private:
  friend int32_t LoadCampaignTree(io::istream& in, std::unique_ptr<GameRoot>* out, std::string* failure,
                                  const std::function<int32_t(io::istream&)>& read_rest);

  void TearDownRunningGame();
  // Makes this root's generator the one its campaign's rules draw from (none when it has none).
  void InstallGeneratorForRules();
  // The root and its views belong to the campaign from now on.
  void MoveToCampaign(Campaign& campaign);

  Campaign* campaign_;
  GameSettings settings_;
  int32_t next_instance_ = kFirstFreeInstance;
  int32_t battle_in_progress_ = 0;
  int32_t victory_word_ = 0;
  int32_t step_stamp_ = 0;
  std::array<int32_t, kPerStepCounterCount> per_step_counters_{};
  ObjectKey current_battle_system_;
  std::unique_ptr<RandomGenerator> random_;
  std::array<GameObj*, kFixedObjectCount> fixed_{};
  std::array<ObjectRefList, kSetupSystemListCount> system_lists_;
  TypeKey start_system_type_;
  ObjectKey start_system_;
  GameObj* setup_cursor_ = nullptr;
  // [0] the battle context; [1] and [2] are only constructed; [3] the victory context.
  std::array<NotifyContext, 4> contexts_;
  std::unique_ptr<GameRoot> views_[2];
};

// The settings of the root, or the defaults without one (no game runs).
GameSettings CopySettingsOut(const GameRoot* root);

// The objects the running game's GameRoot holds; null when no game runs (no running root) or the root
// does not hold one yet. GetSide answers null for a side other than 1 and 2.
GameRoot* GetGameRoot();
GameObj* GetSideRoot();
GameObj* GetMissionMgr();
GameObj* GetRulesMgr();
GameObj* GetCharacterMgr();
GameObj* GetSide(int32_t side);
GameObj* GetRoleContainer1153();

// From now on the current campaign's running root numbers the objects made (NextGameRootSerial), until
// its game is torn down (new-game stage 2 and the load).
void InstallNextGameRootSerial();

// ---- the campaign's stream form, for the game manager's save, load and checksum ----

// The DeletedObjectKeys set, then for the master, the Alliance view and the Empire view the copy's
// Write and its child tree. 1 only when every part was written and both views exist.
int32_t SaveCampaignTree(const GameRoot& master, io::ostream& out);
// For the master, view 1 and view 2: the copy's AddToCrc and its tree checksum. 0 without both views.
// kKept appends the copies' kept runs (see GameObj::MarkChanged); kWhole sums every object and keeps
// nothing, the same bytes.
enum class CampaignTreeSum { kKept, kWhole };
int32_t AddCampaignTreeToCrc(const GameRoot& master, Crc32& crc, CampaignTreeSum sum = CampaignTreeSum::kKept);
// The first copy whose kept run no longer matches its subtree; null when all hold.
const GameObj* FindStaleCampaignRun(const GameRoot& master);
// Reads a saved campaign into a campaign of its own and makes it the current campaign's running game only
// when all of it loaded. While it reads: setup stage 27, a fresh registry and the root numbering; the
// type database and the rules tables built unless the current campaign runs a game or shares static data
// (they are the same release's data, and its objects point into them); the deleted keys read; then three
// GameRoots read with their trees (each must be the GameRoot identity with view index 0, 1, 2 in turn,
// else the fail bit is set). Then the fixed pointers are looked up, the rules manager rebuilds the
// neighbour table and the rules are loaded for the loaded difficulty.
// Success (1): the setup stage is 26, `out` receives the master, the new running root, and a game that
// ran before no longer runs: its objects are filed nowhere and its root only frees what it owns (discard
// it). Failure (0): everything read is deleted and the current campaign is untouched (registry,
// numbering, generator, parameters, static data, setup stage); `out` is left alone and `failure`, when
// given, says why. A bad saved game never costs the running campaign. `out` must not be null.
// `read_rest`, when given, reads what follows the tree in the same stream, inside the load's own campaign,
// before anything is committed: its 0 fails the load like a damaged tree, so a saved game whose later parts
// are damaged costs nothing either.
int32_t LoadCampaignTree(io::istream& in, std::unique_ptr<GameRoot>* out, std::string* failure = nullptr,
                         const std::function<int32_t(io::istream&)>& read_rest = {});

}  // namespace qor
