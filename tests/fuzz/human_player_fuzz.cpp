// Fuzzes the saved form of the human player: the input is read as a saved game restores a human (blank,
// then loaded, its advisor made for the side read) over parts whose own records are a bounded word list;
// whatever loads must save back to a form that loads again to the same bytes.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/base/campaign.h"
#include "core/base/save_stream.h"
#include "missions/game_classes.h"
#include "sim/ai_notice_group.h"
#include "sim/order_base.h"
#include "support/fuzz_round_trip.h"
#include "ui/player/human_player.h"

namespace {

using qor::player::HumanPlayer;

// A count of at most 16 words, then the words.
struct WordRecord {
  // Starts empty, so a part that was made but never loaded saves as a lone count of zero, which
  // Load accepts.
  std::vector<int32_t> words;
  // Save doesn't check the limit of 16 itself. It holds because Load is what fills the list and
  // refuses a longer one, so a saved count is one that Load takes back.
  int32_t Save(qor::io::ostream& out) const {
    qor::WriteInt32(out, static_cast<int32_t>(words.size()));
    for (const int32_t word : words) qor::WriteInt32(out, word);
    return qor::io::IsStreamGood(out);
  }
  int32_t Load(qor::io::istream& in) {
    int32_t count = 0;
    qor::ReadInt32(in, &count);
    // The count must be checked before it sizes the list: cast to size_t, a negative one would ask
    // for an enormous allocation. Counts 0 and 16 pass, while -1 and 17 are refused with the old
    // words left as they were.
    if (!qor::io::IsStreamGood(in) || count < 0 || count > 16) return 0;
    // Replaces whatever the record held, so loading twice doesn't append.
    words.assign(static_cast<size_t>(count), 0);
    for (int32_t& word : words) qor::ReadInt32(in, &word);
    // One check after the loop covers every word. A count of 3 followed by only two words fails
    // here, with the list already resized to three.
    return qor::io::IsStreamGood(in);
  }
};

// Stands in for the advisor with calls that do nothing or give a fixed answer. Its only state is
// the record, so its saved bytes depend on nothing but what was loaded.
class Advisor : public qor::player::AdvisorBase {
 public:
  int32_t SetUpStep() override { return 1; }
  int32_t Step() override { return 1; }
  void Tick() override {}
  void EndStep() override {}
  void NoteObject(qor::ObjectKey) override {}
  void OnOrderRefused(const qor::OrderBase&, const qor::CheckResult&) override {}
  void ForgetLastRefusal() override {}
  void OnOrderSubmitted(const qor::OrderBase*) override {}
  void NoteResourceTotal(const int32_t*) override {}
  void NoteResourceValue(int32_t) override {}
  void OnVictory(int32_t) override {}
  void OnNoticeEvent(int32_t) override {}
  qor::AdvisorWorldModel* WorldModel() override { return nullptr; }
  void SetSuggestionMode(int32_t) override {}
  void ToggleTask(int32_t) override {}
  void ToggleOption(int32_t) override {}
  int32_t IsSuggestionTaskIdle() override { return 1; }
  int32_t IsTaskOn(int32_t) override { return 0; }
  int32_t ChooseMusicTrack() override { return 0; }
  void RaiseTipTopic(int32_t) override {}
  void Poke() override {}
  void SetPendingAction(int32_t, int32_t) override {}
  void LinkNoticeQueue(qor::player::NoticeQueue*) override {}
  int32_t Save(qor::io::ostream& out) const override { return record.Save(out); }
  int32_t Load(qor::io::istream& in, HumanPlayer&) override { return record.Load(in); }
  WordRecord record;
};

// Keeps a record of its own, apart from the advisor's, so the two lists can differ in length and
// content within one input.
class Queue : public qor::player::NoticeQueue {
 public:
  void LinkAdvisor(qor::player::AdvisorBase*) override {}
  void SetSide(int32_t) override {}
  void ClearNotices() override {}
  void TakeGroup(qor::AiNoticeGroup&) override {}
  void ShowNext() override {}
  int32_t IsIdle() override { return 1; }
  void PostOrderNotice(std::unique_ptr<qor::OrderBase>) override {}
  void PostBattleQuestion(qor::ObjectKey, int32_t) override {}
  void SetBattleWindowReady(int32_t) override {}
  void PostChat(const qor::MpChatMsg&) override {}
  void OnAnswered(qor::UiNotice*) override {}
  void PostTip(int32_t) override {}
  qor::NoticeMap* MessageStore() override { return nullptr; }
  void DeleteMessage(int32_t) override {}
  void SetHold(int32_t) override {}
  int32_t GetCategoryBits(int32_t) override { return 0; }
  void SetCategoryBits(int32_t, int32_t) override {}
  int32_t DefaultCategoryBits() override { return 0; }
  void ResetCategories(int32_t) override {}
  void ClearUnread(int32_t) override {}
  void SendChat(const char*) override {}
  int32_t Save(qor::io::ostream& out) const override { return record.Save(out); }
  int32_t Load(qor::io::istream& in) override { return record.Load(in); }
  WordRecord record;
};

// Takes no room in the saved form: Save writes nothing, Load reads nothing, and both report
// success. The two must stay matched, or whatever is read after this part would shift.
class Repeats : public qor::player::MissionRepeats {
 public:
  bool IsEmpty() const override { return true; }
  void Clear() override {}
  int32_t Save(qor::io::ostream&) const override { return 1; }
  int32_t Load(qor::io::istream&) override { return 1; }
  void OnPlayerOrder(const qor::OrderBase*) override {}
  void Poll(HumanPlayer&) override {}
  int32_t HasOffer(int32_t) override { return 0; }
  int32_t Request(HumanPlayer&, int32_t) override { return 0; }
  void LinkPlayer(HumanPlayer*) override {}
  void ResetSeen(HumanPlayer&) override {}
};

class Parts : public qor::player::HumanPlayerParts {
 public:
  // The side is ignored, so any side number read from the input gets the same kind of advisor.
  std::unique_ptr<qor::player::AdvisorBase> MakeAdvisor(int32_t, HumanPlayer&) override {
    return std::make_unique<Advisor>();
  }
  std::unique_ptr<qor::player::NoticeQueue> MakeNoticeQueue() override { return std::make_unique<Queue>(); }
  std::unique_ptr<qor::player::MissionRepeats> MakeMissionRepeats() override { return std::make_unique<Repeats>(); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qor::Campaign campaign;
  qor::CampaignScope scope(campaign);
  // The static runs the registration on the first input only, while the campaign above is built
  // anew for each one.
  static const bool registered = (qor::RegisterGameClasses(), true);
  (void)registered;
  Parts parts;
  qor::test::FuzzForm<HumanPlayer> form;
  // The lambda holds parts by reference, so parts is declared before the form and outlives it.
  form.make = [&parts] { return std::make_unique<HumanPlayer>(parts); };
  // Only a result of exactly 1 counts as loaded; any other value is a refusal.
  form.read = [](HumanPlayer& player, qor::io::istream& in) { return player.Load(in) == 1; };
  form.write = [](const HumanPlayer& player, qor::io::ostream& out) { return player.Save(out) == 1; };
  form.writer_limit = 0x4000000;
  // No byte is set aside to pick a class, so the whole input, even an empty one, is the saved
  // form.
  qor::test::FuzzRoundTrip(std::span<const uint8_t>(data, size), form);
  return 0;
}
