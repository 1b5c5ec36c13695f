// The owner of everything one campaign holds, the parts the layers above hang on it, and the scope that
// makes a campaign the current one on a thread.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/base/repeated_lines.h"

namespace qor {

namespace os {
struct ModuleTag;
}

class Campaign;
class ObjectKeySet;
class PlatformServices;
class RandomGenerator;

// What a layer above this one hangs on a campaign, of a type this floor need not know: its own state,
// which the campaign owns (Campaign::Attach), or a service someone else owns and installs for a while
// (Campaign::Install), as the step driver installs the game loop's. A campaign holds at most one part of
// each type, owned or not, and finds either kind the same way (Campaign::Find).
class CampaignPart {
 public:
  CampaignPart() = default;
  CampaignPart(const CampaignPart&) = delete;
  CampaignPart& operator=(const CampaignPart&) = delete;
  virtual ~CampaignPart();
};

// One campaign: its deleted keys, the rules' random generator, the set-up stage, the data-file helpers'
// state, its platform and its log's run of repeated lines, and the parts the layers above attach (the
// object model's registry, running root and static data; the rules tables and parameters; the game manager
// and step driver) or install (the game loop's services). The free functions of
// the object model (GetGameRoot, CurrentObjectRegistry, GetObjectTypeDb, GetGDataTables, GetSetupStage,
// GetGameDay, ...) answer through the current campaign, so two campaigns can stand side by side in one
// process: whatever runs inside a CampaignScope sees only that campaign. There is no campaign without a
// scope, and a campaign belongs to the thread whose scope holds it: a getter called with no scope open, or
// a campaign reached from another thread while a scope holds it, stops the program with a message.
//
// The campaign owns its deleted keys and its attached parts; the generator is the running root's, and the
// platform and the installed parts (the services) are the application's, the step driver's or the test's.
// Owned parts go in the reverse order of their attaching, with the campaign current, before the deleted keys: a part attaches the parts it still reaches when it goes before
// itself, so the game manager and step driver go first and the registry before the tables.
class Campaign {
 public:
  Campaign();
  ~Campaign();
  Campaign(const Campaign&) = delete;
  Campaign& operator=(const Campaign&) = delete;

  // ---- the parts ----
  // The campaign's part of type T, owned or installed; null when it has none.
  template <class T>
  T* Find() const {
    // A part found before, asked of the thread's current campaign (which that thread's scope holds), is
    // answered here: the object lookups of a game step ask for the same few parts over and over.
    const PartKeyType key = PartKey<T>();
    const FoundPart& found = found_[FoundSlot(key)];
    if (found.key == key && this == CurrentOnThisThread()) return static_cast<T*>(found.part);
    CampaignPart* part = FindPart(key);
    return part != nullptr ? static_cast<T*>(part) : nullptr;
  }
  // Attaches the part for the campaign to own (none of type T may be there yet) and answers it.
  template <class T>
  T& Attach(std::unique_ptr<T> part) {
    T& attached = *part;
    AttachPart(PartKey<T>(), std::move(part));
    return attached;
  }
  // Installs a part the campaign does not own in place of the installed one of type T (null: none) and
  // answers the one it replaces (null when there was none). Its owner uninstalls it before it goes. A part
  // of type T that the campaign owns cannot be replaced.
  template <class T>
  T* Install(T* part) {
    return static_cast<T*>(InstallPart(PartKey<T>(), part));
  }

  // ---- the objects' deleted keys ----
  ObjectKeySet* GetDeletedKeys() const { return deleted_keys_.get(); }
  void ResetDeletedKeys(bool create);

  // ---- rules ----
  // The generator the rules draw from (not owned); null when none.
  RandomGenerator* GetRulesGenerator() const { return rules_generator_; }
  void SetRulesGenerator(RandomGenerator* generator) { rules_generator_ = generator; }
  // Why the rules tables last failed to load ("" when they did not).
  std::string& DataTablesFailure() { return data_tables_failure_; }

  // ---- progress and helpers ----
  int32_t GetSetupStage() const { return setup_stage_; }
  void SetSetupStage(int32_t stage) { setup_stage_ = stage; }
  os::ModuleTag* GetFileResourceModule() const { return file_resource_module_; }
  void SetFileResourceModule(os::ModuleTag* module) { file_resource_module_ = module; }
  int32_t GetFileErrorCode() const { return file_error_code_; }
  void SetFileErrorCode(int32_t code) { file_error_code_ = code; }

  // Takes over what this floor keeps of the game another campaign loaded: its deleted keys, generator,
  // set-up stage and data-file helpers' state. The object model moves its parts (AdoptLoadedGame).
  void AdoptGame(Campaign& loaded);
  // The data-file helpers' state and the rules tables' failure text of another campaign, as when the
  // helpers ran in this one.
  void TakeFileState(const Campaign& other);

  // ---- the services ----
  // The platform's services (texts, resource modules, data folder, log). Never null: without one
  // installed, the headless answers (DefaultPlatformServices).
  PlatformServices& GetPlatform() const { return *platform_; }
  // The run of repeated lines of the campaign's log (SimLogLine).
  RepeatedLines& LogRepeats() { return log_repeats_; }
  // Installs the platform (null: the headless one) and answers the one it replaces.
  PlatformServices* SetPlatform(PlatformServices* platform);
  // The game loop's services are an installed part (GameServices, core/objects/game_services.h).
  // The services of another campaign, for a campaign that loads on its behalf: its platform and every part
  // it has installed, in place of this one's.
  void ShareServices(const Campaign& other);

 private:
  friend class CampaignScope;
  // One tag per part type, the same in every source. Its slot among the found parts is handed out when the
  // type is first asked for, so part types never share a slot while there are fewer of them than slots
  // (a slot picked from the tag's address left that to where the linker put it).
  struct PartTag {
    size_t slot;
  };
  using PartKeyType = const PartTag*;
  template <class T>
  static PartKeyType PartKey() {
    static_assert(std::is_base_of_v<CampaignPart, T>);
    static const PartTag tag{NextFoundSlot()};
    return &tag;
  }
  static size_t NextFoundSlot();
  struct PartEntry {
    PartKeyType key;
    CampaignPart* part;
    bool owned;
  };
  CampaignPart* FindPart(PartKeyType key) const;
  static const Campaign* CurrentOnThisThread();
  void AttachPart(PartKeyType key, std::unique_ptr<CampaignPart> part);
  CampaignPart* InstallPart(PartKeyType key, CampaignPart* part);
  // Stops the program when a scope of another thread holds the campaign.
  void CheckThread(const char* what) const;

  // In the order of their attaching or installing; the owned ones are deleted by the destructor.
  std::vector<PartEntry> parts_;
  // The parts found before, each in the slot its key picks: the lookups of the current game's parts come
  // from every object lookup of a game step, and a few part types make nearly all of them. Emptied
  // whenever parts_ changes; an empty slot has a null key. Two keys that pick one slot take it in turn.
  struct FoundPart {
    PartKeyType key = nullptr;
    CampaignPart* part = nullptr;
  };
  static constexpr size_t kFoundSlots = 32;
  static size_t FoundSlot(PartKeyType key) { return key->slot; }
  mutable std::array<FoundPart, kFoundSlots> found_{};
  std::unique_ptr<ObjectKeySet> deleted_keys_;
  RandomGenerator* rules_generator_ = nullptr;
  std::string data_tables_failure_;
  // Nothing runs before a campaign exists.
  int32_t setup_stage_ = 1;
  os::ModuleTag* file_resource_module_ = nullptr;
  int32_t file_error_code_ = 0;
  PlatformServices* platform_;
  RepeatedLines log_repeats_;
  // The thread whose scopes hold the campaign (none while no scope is open) and how many of them do.
  std::atomic<std::thread::id> owner_{};
  int32_t scope_depth_ = 0;
};

namespace campaign_detail {
// The calling thread's innermost scope's campaign; null when no scope is open on the thread. Each thread
// has its own, so a thread sees no other thread's campaign. Only CampaignScope sets it.
extern constinit thread_local Campaign* t_current_campaign;
[[noreturn]] void StopWithoutCampaign(const char* asker_function, const char* asker_file, int asker_line);
}  // namespace campaign_detail

// The current campaign: the one of the calling thread's innermost CampaignScope. With no scope open on
// the thread it stops the program, naming the function that asked (the caller by default).
// (The call site comes from the compiler's builtins rather than std::source_location, which the clang of
// the libFuzzer build lacks.)
inline Campaign& CurrentCampaign(const char* asker_function = __builtin_FUNCTION(),
                                 const char* asker_file = __builtin_FILE(), int asker_line = __builtin_LINE()) {
  Campaign* current = campaign_detail::t_current_campaign;
  if (current == nullptr) campaign_detail::StopWithoutCampaign(asker_function, asker_file, asker_line);
  return *current;
}

inline const Campaign* Campaign::CurrentOnThisThread() { return campaign_detail::t_current_campaign; }

// Makes the campaign current on this thread while it lives and puts the previous one back; scopes nest.
// A scope opened on a campaign that another thread's scope holds stops the program, and so does a scope
// closed on another thread than the one that opened it.
class CampaignScope {
 public:
  explicit CampaignScope(Campaign& campaign);
  ~CampaignScope();
  CampaignScope(const CampaignScope&) = delete;
  CampaignScope& operator=(const CampaignScope&) = delete;

 private:
  Campaign* campaign_;
  Campaign* previous_;
};

}  // namespace qor
