// The order base: commands built one per expanded object, the general refusals, execution posting the
// commands under the cause serial drawn, IsDone, the saved form, and the chat line.
#include "sim/order_base.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/base/notify_context.h"
#include "core/base/save_stream.h"
#include "core/objects/child_iterator.h"
#include "sim/command.h"
#include "sim/event_queue.h"
#include "sim/message_factory.h"
#include "support/resolver_world.h"
#include "support/saved_form.h"
#include "support/synthetic_forces.h"
#include "support/test_host.h"
#include "world/cap_ship.h"
#include "world/fleet.h"
#include "world/system.h"
#include "support/rank_classes.h"

namespace qor {
namespace {

// The concrete orders and commands come with their own kinds; these two stand in for any of them under a
// type id no class of the game uses.
constexpr int32_t kProbeTypeId = 0x2FE;

// A command whose satisfaction, clone status and checks a test sets.
class ProbeCommand : public Command {
 public:
  static constexpr int32_t kTypeId = kProbeTypeId;

  // Commands hold a pointer to this script, not a copy, so a test that changes it after an order
  // is built also steers the commands that order already holds.
  struct Script {
    std::vector<ObjectKey> satisfied;
    uint32_t clone_status = 1;
    CheckResult execution_verdict = CheckResult::Accepted();
  };

  // The script is not owned and is read without a null check, so it must be non-null and outlive
  // every command cloned from this one.
  explicit ProbeCommand(const Script* script) : script_(script) {}

  // The copy takes over the script pointer and all other fields, then its status is overwritten. A
  // clone_status of 0 thus gives the order a clone that counts as not built, which its checks
  // refuse with kReasonCheckFailed.
  std::unique_ptr<EventBase> Clone() const override {
    auto clone = std::make_unique<ProbeCommand>(*this);
    clone->SetStatus(script_->clone_status);
    return clone;
  }
  // Answers by target: a command is satisfied when the object it is aimed at is listed in the
  // script, so one script can satisfy some commands of an order and not others.
  int32_t IsSatisfied() const override {
    for (ObjectKey key : script_->satisfied) {
      if (key == GetTarget()) return 1;
    }
    return 0;
  }
  // Accepts whatever the script says, so a refusal from the order's Validate comes from the
  // order's own checks and not from this command.
  int32_t Validate(CheckResult* out) override {
    out->SetAccepted();
    return 1;
  }
  // Returns 1 even when the scripted verdict is a refusal. The verdict travels only in the out
  // parameter, so a caller that looked at the return value alone would miss it.
  int32_t ValidateForExecution(CheckResult* out) override {
    *out = script_->execution_verdict;
    return 1;
  }
  // The fixture's host only collects posted commands, so no test here depends on this having an
  // effect.
  int32_t Execute() override { return 0; }
  int32_t TypeId() const override { return kTypeId; }

 private:
  const ProbeCommand::Script* script_;
};

// An order with as little of its own as possible: it supplies the prototype and the all-or-any
// rule, and the expansion, checks, posting and saved form under test come from OrderBase.
class ProbeOrder : public OrderBase {
 public:
  static constexpr int32_t kTypeId = kProbeTypeId;

  // The null default serves two uses: an order without a command kind, and an empty order to load
  // a saved form into, which needs no script.
  explicit ProbeOrder(const ProbeCommand::Script* script = nullptr) : script_(script) {}

  int32_t TypeId() const override { return kTypeId; }
  // Without a script the order has no command kind, as the base.
  std::unique_ptr<Command> MakeCommandPrototype() const override {
    return script_ != nullptr ? std::make_unique<ProbeCommand>(script_) : nullptr;
  }
  int32_t RequiresAllCommands() const override { return all_; }
  void SetRequiresAll(int32_t all) { all_ = all; }

 private:
  const ProbeCommand::Script* script_;
  // Starts in the mode where every command must be satisfied; only the IsDone test switches it.
  int32_t all_ = 1;
};

// Saves the message, checks the answer Save gave, and copies the bytes out because the writer ends
// with this function. The 1 MiB limit leaves ample room for the longest chat text of 65535
// characters.
std::vector<uint8_t> OrderFormBytes(const MessageBase& message, int32_t expected_answer = 1) {
  io::MemoryWriter writer(1 << 20);
  EXPECT_EQ(message.Save(writer), expected_answer);
  const auto bytes = writer.GetBytes();
  return {bytes.begin(), bytes.end()};
}

// Overwrites one 32-bit word, low byte first. The index counts words, not bytes: word 8 covers
// bytes 32 to 35, and 0x7FFFFFFF is written there as FF FF FF 7F. There is no range check, so the
// form must already reach that far.
void PutFormWord(std::vector<uint8_t>& bytes, std::size_t word, uint32_t value) {
  for (int b = 0; b < 4; ++b) bytes[word * 4 + b] = static_cast<uint8_t>(value >> (8 * b));
}

// Two fleets of side 1 and one of side 2 in a system of side 1; commands posted to the game and cause
// serials drawn are recorded.
class OrderBaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::RegisterTestClasses();
    world_.AddSides();
    system_ = world_.AddSystem(test::resolver_world::kSystem100, 1);
    ASSERT_NE(system_, nullptr);
    fleet1_ = world_.AddFleet(system_, 1);
    fleet1b_ = world_.AddFleet(system_, 1);
    fleet2_ = world_.AddFleet(system_, 2);
    ASSERT_NE(fleet1_, nullptr);
    ASSERT_NE(fleet1b_, nullptr);
    ASSERT_NE(fleet2_, nullptr);
    // Set-up ends before the two host hooks go in, so posted_ and cause_serial_ record only what
    // happens after this point.
    world_.FinishSetup();
    // Takes over each posted command, which keeps it readable after the order's own queue has been
    // emptied.
    host_.post_command_event = [this](std::unique_ptr<EventBase> event) { posted_.push_back(std::move(event)); };
    // Increments before answering: from 40 the first serial drawn is 41, and a counter still at 40
    // shows that none was drawn.
    host_.next_cause_serial = [this] { return ++cause_serial_; };
  }

  // Builds an order aimed at the system, with each object stored under value 0. It shares the
  // fixture's script, so later changes to script_ reach it.
  std::unique_ptr<ProbeOrder> OrderOf(const std::vector<ObjectKey>& objects, int32_t side = 1) {
    auto order = std::make_unique<ProbeOrder>(&script_);
    order->SetSide(side);
    order->SetTarget(system_->GetKey());
    for (ObjectKey key : objects) order->Objects().InsertValue(key, 0);
    return order;
  }

  // The checksums of the objects the orders name and of their system.
  std::vector<uint32_t> SceneCrcs() const {
    return {test::ObjectCrc(*system_), test::ObjectCrc(*fleet1_), test::ObjectCrc(*fleet1b_),
            test::ObjectCrc(*fleet2_)};
  }

  test::ResolverWorld world_;
  test::TestHost host_;
  System* system_ = nullptr;
  Fleet* fleet1_ = nullptr;
  Fleet* fleet1b_ = nullptr;
  Fleet* fleet2_ = nullptr;
  ProbeCommand::Script script_;
  std::vector<std::unique_ptr<EventBase>> posted_;
  int32_t cause_serial_ = 40;
};

TEST_F(OrderBaseTest, TheGeneralRefusals) {
  // Carries a real fleet's type code with a number no fleet of this scene has, so the key looks
  // like a fleet's but leads to no object.
  const ObjectKey never_made = ObjectKey::Make(fleet1_->GetTypeCode(), 0xFFF0);
  struct Case {
    const char* what;
    std::vector<ObjectKey> objects;
    int32_t ok;
    bool prototype;
    uint32_t clone_status;
    CheckResult expected;
  };
  // Each refused row departs from the accepted last row in what its name says, so the expected
  // reason can be tied to a single cause.
  const Case cases[] = {
      {"no objects", {}, 1, true, 1, CheckResult::General(kReasonNothingToOrder)},
      {"mixed allegiance", {fleet1_->GetKey(), fleet2_->GetKey()}, 1, true, 1,
       CheckResult::General(kReasonMixedAllegiance)},
      {"an object that does not exist", {fleet1_->GetKey(), never_made}, 1, true, 1,
       CheckResult::General(kReasonObjectGone)},
      {"not built", {fleet1_->GetKey()}, 0, true, 1, CheckResult::General(kReasonCheckFailed)},
      {"no command kind", {fleet1_->GetKey()}, 1, false, 1, CheckResult::General(kReasonCheckFailed)},
      {"a clone that could not be built", {fleet1_->GetKey()}, 1, true, 0, CheckResult::General(kReasonCheckFailed)},
      {"one side", {fleet1_->GetKey(), fleet1b_->GetKey()}, 1, true, 1, CheckResult::Accepted()},
  };
  const std::vector<uint32_t> scene_before = SceneCrcs();
  for (const Case& c : cases) {
    script_.clone_status = c.clone_status;
    // The order without a prototype is default-constructed, so OrderOf's side and target are not
    // set on it; only the objects are copied over, from a temporary that lives to the end of that
    // statement.
    std::unique_ptr<ProbeOrder> order = c.prototype ? OrderOf(c.objects) : std::make_unique<ProbeOrder>();
    if (!c.prototype) order->CopyObjects(OrderOf(c.objects)->Objects());
    order->SetOk(c.ok);
    // Both checks answer 1 for accepted and 0 for refused. Execute differs: it answers 1 for a
    // refused order too.
    const int32_t answer = c.expected.IsAccepted() ? 1 : 0;
    CheckResult result;
    EXPECT_EQ(order->Validate(&result), answer) << c.what;
    EXPECT_EQ(result, c.expected) << c.what;
    CheckResult execution;
    EXPECT_EQ(order->ValidateForExecution(&execution), answer) << c.what;
    EXPECT_EQ(execution, c.expected) << c.what;
  }
  EXPECT_TRUE(posted_.empty());
  EXPECT_EQ(cause_serial_, 40) << "validation draws no serial";
  EXPECT_EQ(SceneCrcs(), scene_before) << "validation changes nothing in the game";
}

TEST_F(OrderBaseTest, ExecutionPostsOneCommandPerObjectUnderTheSerialDrawn) {
  // The later fleet is given first on purpose, so that the key order checked at the end cannot
  // simply be the order of insertion.
  std::unique_ptr<ProbeOrder> order = OrderOf({fleet1b_->GetKey(), fleet1_->GetKey()});
  // Every validation builds the commands afresh.
  CheckResult given;
  ASSERT_EQ(order->Validate(&given), 1);
  ASSERT_EQ(order->Validate(&given), 1);
  // Two validations of two objects leave 2 commands, not 4: the second run replaced the first
  // run's queue.
  EXPECT_EQ(order->Commands()->Size(), 2u);
  // Starts as a refusal, so finding it accepted afterwards shows that Execute wrote the result.
  CheckResult result = CheckResult::General(9);
  EXPECT_EQ(order->Execute(&result), 1);
  EXPECT_EQ(result, CheckResult::Accepted());
  EXPECT_EQ(order->GetSerial(), 41);
  // Posting hands the commands over to the host, which leaves the order's queue empty.
  EXPECT_TRUE(order->Commands()->Empty());
  ASSERT_EQ(posted_.size(), 2u);
  std::vector<ObjectKey> targets;
  for (const auto& event : posted_) {
    const auto* command = dynamic_cast<const ProbeCommand*>(event.get());
    ASSERT_NE(command, nullptr);
    targets.push_back(command->GetTarget());
    EXPECT_EQ(command->GetOrigin().serial, 41);
    EXPECT_EQ(command->GetOrigin().side, 1);
    // The origin keeps the order's target, here the system, while the command's own target is the
    // single object it was built for.
    EXPECT_EQ(command->GetOrigin().targetKey, system_->GetKey());
    EXPECT_EQ(command->GetOrigin().orderTypeId, ProbeOrder::kTypeId);
    EXPECT_EQ(command->GetContext().causeSerial, 41);
    EXPECT_EQ(command->GetContext().causeCode, ProbeCommand::kTypeId);
  }
  // Key order, whatever order the objects were given in.
  EXPECT_EQ(targets, (std::vector<ObjectKey>{fleet1_->GetKey(), fleet1b_->GetKey()}));
}

// The objects expand under the order's origin: ordered onto a fleet, a fleet stands for its own side's
// ships, and a command is built and posted for each of them.
TEST_F(OrderBaseTest, TheObjectsExpandUnderTheOrdersOrigin) {
  CapShip* ship_a = world_.AddShip(test::forces::kCruiser, fleet1_, 1);
  CapShip* ship_b = world_.AddShip(test::forces::kCruiser, fleet1_, 1);
  ASSERT_NE(ship_a, nullptr);
  ASSERT_NE(ship_b, nullptr);
  const std::vector<ObjectKey> ships = {ship_a->GetKey(), ship_b->GetKey()};
  std::unique_ptr<ProbeOrder> order = OrderOf({fleet1_->GetKey()});
  // Lists the keys in the set's own iteration order, so the comparisons below check order as well
  // as content.
  const auto keys_of = [](const ObjectKeySet& set) {
    std::vector<ObjectKey> keys;
    for (const auto& [key, node] : set.GetItems()) keys.push_back(key);
    return keys;
  };
  ObjectKeySet expanded;
  expanded.InsertKey(fleet2_->GetKey());  // cleared first
  CheckResult result;
  // Aimed at the system, the fleet stands for itself: one fleet key goes in and the same key comes
  // out.
  EXPECT_EQ(order->ExpandObjects(&expanded, &result), 1);
  EXPECT_EQ(result, CheckResult::Accepted());
  EXPECT_EQ(keys_of(expanded), std::vector<ObjectKey>{fleet1_->GetKey()});

  // The object list stays as it was and only the target changes, yet the one fleet key now expands
  // to two ship keys.
  order->SetTarget(fleet1b_->GetKey());
  EXPECT_EQ(order->ExpandObjects(&expanded, &result), 1);
  EXPECT_EQ(keys_of(expanded), ships);
  // Validate was not called on this order, so Execute has to expand the objects and build the
  // commands itself.
  EXPECT_EQ(order->Execute(&result), 1);
  EXPECT_EQ(result, CheckResult::Accepted());
  std::vector<ObjectKey> targets;
  for (const auto& event : posted_) targets.push_back(event->GetTarget());
  EXPECT_EQ(targets, ships);
}

// Valid when given; refused at execution, posting nothing and drawing no serial.
TEST_F(OrderBaseTest, AnOrderThatNoLongerHoldsAtExecutionPostsNothing) {
  struct Case {
    const char* what;
    bool destroy;
    CheckResult command_verdict;
    CheckResult expected;
  };
  const Case cases[] = {
      {"object destroyed since", true, CheckResult::Accepted(), CheckResult::General(kReasonObjectGone)},
      {"command refuses now", false, CheckResult{0x90, 5}, CheckResult{0x90, 5}},
  };
  for (const Case& c : cases) {
    // Each round needs a new fleet, because the first round destroys the one it uses.
    Fleet* fleet = world_.AddFleet(system_, 1);
    ASSERT_NE(fleet, nullptr);
    std::unique_ptr<ProbeOrder> order = OrderOf({fleet->GetKey(), fleet1_->GetKey()});
    CheckResult given;
    ASSERT_EQ(order->Validate(&given), 1) << c.what;
    // Destroyed between the accepted Validate and Execute, so only a check repeated at execution
    // can notice it.
    if (c.destroy) fleet->SetDestroyed(1, NotifyContext());
    script_.execution_verdict = c.command_verdict;
    CheckResult result;
    // The answer is 1 although the order is refused; the refusal shows only in the result.
    EXPECT_EQ(order->Execute(&result), 1) << c.what;
    EXPECT_EQ(result, c.expected) << c.what;
    EXPECT_TRUE(posted_.empty()) << c.what;
    EXPECT_EQ(cause_serial_, 40) << c.what;
    // The serial keeps its initial 0, since a serial is given to the order only once it passes the
    // execution checks.
    EXPECT_EQ(order->GetSerial(), 0) << c.what;
    script_.execution_verdict = CheckResult::Accepted();
  }
}

// No Validate runs before IsDone here, so IsDone cannot rely on a queue filled by an earlier call.
TEST_F(OrderBaseTest, IsDoneNeedsEveryCommandOrAnyOne) {
  std::unique_ptr<ProbeOrder> order = OrderOf({fleet1_->GetKey(), fleet1b_->GetKey()});
  struct Case {
    std::vector<ObjectKey> satisfied;
    int32_t requires_all;
    int32_t done;
  };
  // With two commands, one satisfied is enough only when not all are required. None satisfied is
  // not done in either mode.
  const Case cases[] = {
      {{}, 1, 0},
      {{}, 0, 0},
      {{fleet1_->GetKey()}, 1, 0},
      {{fleet1_->GetKey()}, 0, 1},
      {{fleet1_->GetKey(), fleet1b_->GetKey()}, 1, 1},
  };
  for (const Case& c : cases) {
    script_.satisfied = c.satisfied;
    order->SetRequiresAll(c.requires_all);
    EXPECT_EQ(order->IsDone(), c.done) << c.satisfied.size() << " satisfied, all " << c.requires_all;
  }
  // An order that was not built completely is never done.
  order->SetOk(0);
  // The last round left both commands satisfied, a state that answered 1 a moment ago, so the
  // cleared ok flag alone turns the answer to 0.
  EXPECT_EQ(order->IsDone(), 0);
}

TEST_F(OrderBaseTest, FirstObjectSideAndCollectedKeys) {
  std::unique_ptr<ProbeOrder> order = OrderOf({fleet2_->GetKey()});
  CheckResult result;
  // Called only to fill the command queue that FirstObjectSide reads; whether the order is
  // accepted does not matter here.
  order->Validate(&result);
  int32_t side = 0;
  EXPECT_EQ(FirstObjectSide(*order->Commands(), &side), 1);
  EXPECT_EQ(side, 2);
  // A destroyed object still counts.
  fleet2_->SetDestroyed(1, NotifyContext());
  // Reset so that the 2 expected below must be written again and is not left over from the first
  // call.
  side = 0;
  EXPECT_EQ(FirstObjectSide(*order->Commands(), &side), 1);
  EXPECT_EQ(side, 2);
  CommandQueue empty;
  EXPECT_EQ(FirstObjectSide(empty, &side), 0);

  // Into a value set the keys go as value elements of value 0, so the set keeps its saved form.
  auto fleets = FleetIterator::AnyState(system_);
  fleets.First();
  ObjectKeyValueSet all;
  EXPECT_EQ(CollectIteratedKeys(fleets, &all, 0, 0), 1);
  // The three are fleet1_, fleet1b_ and fleet2_, which was destroyed above: the any-state iterator
  // still visits it.
  EXPECT_EQ(all.Size(), 3u);
  for (const auto& [key, node] : all.GetItems()) {
    const auto* valued = dynamic_cast<const ObjectKeyValueNode*>(node.get());
    ASSERT_NE(valued, nullptr);
    EXPECT_EQ(valued->GetValue(), 0);
  }
  ObjectKeyValueSet own;
  // The same iterator is used again without a call to First in between, and still gives a full
  // walk. With 1, 1 in place of 0, 0 fleet2_ drops out, being both destroyed and of side 2, and
  // two keys remain.
  EXPECT_EQ(CollectIteratedKeys(fleets, &own, 1, 1), 1);
  EXPECT_EQ(own.Size(), 2u);
  EXPECT_EQ(own.Find(fleet2_->GetKey()), nullptr);
}

TEST_F(OrderBaseTest, TheTargetIsCopiedOutAndAnswered) {
  auto order = OrderOf({fleet1_->GetKey()});
  ObjectKey out(0x08000001u);
  order->GetTarget(&out);
  EXPECT_EQ(out, system_->GetKey());
  // Set back to a different key, because GetTarget has already left the right one in it and the
  // next check would pass without a write.
  out = ObjectKey(0x08000001u);
  EXPECT_EQ(order->TargetValue(&out), system_->GetKey());
  EXPECT_EQ(out, system_->GetKey());
  // Without an out both only read; TargetRef writes the field itself.
  order->GetTarget(nullptr);
  EXPECT_EQ(order->TargetValue(nullptr), system_->GetKey());
  order->TargetRef() = fleet2_->GetKey();
  EXPECT_EQ(order->TargetValue(&out), fleet2_->GetKey());
  EXPECT_EQ(out, fleet2_->GetKey());
}

TEST_F(OrderBaseTest, SerialAndSpareAreWrittenBeforeTheTarget) {
  // The objects belong to both sides, which validation would refuse; saving and loading do not
  // judge the objects.
  std::unique_ptr<ProbeOrder> order = OrderOf({fleet1_->GetKey(), fleet2_->GetKey()});
  order->SetMessageId(6);
  order->SetSerial(17);
  order->SetOrderSpare(3);
  const std::vector<uint8_t> bytes = OrderFormBytes(*order);
  // Thirteen words for two objects: 5 for the sided part, 3 for serial, spare and target, 1 for
  // the count and 2 for each object. Another object would add 8 bytes.
  const std::vector<int32_t> words = test::SavedWords(bytes);
  // id, ok, side, forward, spare; serial, spare, target; count, (key, value) per object.
  ASSERT_EQ(words.size(), 13u);
  EXPECT_EQ(words[0], 6);
  EXPECT_EQ(words[2], 1);
  EXPECT_EQ(words[5], 17);
  EXPECT_EQ(words[6], 3);
  EXPECT_EQ(static_cast<uint32_t>(words[7]), system_->GetKey().Value());
  // The object count sits in word 8, the word that the bad-form tests overwrite.
  EXPECT_EQ(words[8], 2);

  io::MemoryReader reader(bytes);
  ProbeOrder copy;
  ASSERT_EQ(copy.Load(reader), 1);
  EXPECT_EQ(reader.AtEnd(), 1);
  EXPECT_EQ(copy.GetMessageId(), 6u);
  EXPECT_EQ(copy.GetSide(), 1);
  EXPECT_EQ(copy.GetSerial(), 17);
  EXPECT_EQ(copy.GetOrderSpare(), 3);
  EXPECT_EQ(copy.GetTarget(), system_->GetKey());
  EXPECT_TRUE(copy.Objects().Equals(order->Objects()));
  // Saving the copy again must give the same bytes, which also covers the words not compared one
  // by one above, such as ok and forward.
  EXPECT_EQ(OrderFormBytes(copy), bytes);
}

// A peer's order form cut short or carrying a hostile object count fails with the stream.
TEST_F(OrderBaseTest, ABadOrderFormFails) {
  // One object makes a form of 11 words, 44 bytes. A cut at 14 falls inside the fourth word, one
  // at 24 falls right after the serial, and one at 42 splits the object's value.
  const std::vector<uint8_t> good = OrderFormBytes(*OrderOf({fleet1_->GetKey()}));
  std::vector<uint8_t> hostile = good;
  // Claims 2147483647 objects where the form holds the 8 bytes of one, so the load has to run out
  // of input and answer 0.
  PutFormWord(hostile, 8, 0x7FFFFFFF);
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"empty", {}},
      {"cut in the sided part", {good.begin(), good.begin() + 14}},
      {"cut before the target", {good.begin(), good.begin() + 24}},
      {"cut in the objects", {good.begin(), good.end() - 2}},
      {"a hostile object count", hostile},
  };
  for (const auto& c : cases) {
    io::MemoryReader reader(c.bytes);
    ProbeOrder copy;
    EXPECT_EQ(copy.Load(reader), 0) << c.what;
  }
}

TEST(ChatLineTest, IsAcceptedWithoutCommandsAndChangesNothing) {
  test::RegisterTestClasses();
  std::unique_ptr<MessageBase> made = CreatePlayerMessage(MpChatMsg::kTypeId);
  // The cast only looks at the message as a chat line; made still owns it.
  auto* chat = dynamic_cast<MpChatMsg*>(made.get());
  ASSERT_NE(chat, nullptr);
  chat->SetSide(2);
  chat->SetText("hello");
  test::TestHost host;
  int32_t drawn = 0;
  int32_t posted = 0;
  host.next_cause_serial = [&drawn] { return ++drawn; };
  host.post_command_event = [&posted](std::unique_ptr<EventBase>) { ++posted; };
  using Check = int32_t (MpChatMsg::*)(CheckResult*);
  // The casts give all three methods one member pointer type, so a single loop can run them, and
  // each starts from a refusal that it has to overwrite.
  for (Check check : {static_cast<Check>(&MpChatMsg::Validate), static_cast<Check>(&MpChatMsg::ValidateForExecution),
                      static_cast<Check>(&MpChatMsg::Execute)}) {
    CheckResult result = CheckResult::General(9);
    EXPECT_EQ((chat->*check)(&result), 1);
    EXPECT_EQ(result, CheckResult::Accepted());
  }
  EXPECT_TRUE(chat->Commands()->Empty());
  EXPECT_EQ(drawn, 0);
  EXPECT_EQ(posted, 0);
}

TEST(ChatLineTest, TheTextFollowsTheOrderForm) {
  test::RegisterTestClasses();
  MpChatMsg chat;
  chat.SetMessageId(4);
  chat.SetSide(1);
  const struct {
    const char* what;
    std::string text;
  } cases[] = {{"short", "hello"}, {"empty", ""}, {"longest", std::string(0xFFFF, 'x')}};
  for (const auto& c : cases) {
    chat.SetText(c.text);
    const std::vector<uint8_t> bytes = OrderFormBytes(chat);
    // The order form: the sided part (5 words), serial, spare, target and an empty object list's count.
    const std::size_t order_form = 9 * 4;
    // After the 36 bytes of the order form come a 2-byte length and the characters, with no
    // terminator: "hello" makes 43 bytes, the empty text 38.
    ASSERT_EQ(bytes.size(), order_form + 2 + c.text.size()) << c.what;
    EXPECT_EQ(test::SavedWords(bytes)[2], 1) << c.what;
    // The length is stored low byte first. For the longest text both bytes are 0xFF, which reads
    // back as 65535, the largest length two bytes can hold.
    EXPECT_EQ(bytes[order_form] | bytes[order_form + 1] << 8, static_cast<int>(c.text.size())) << c.what;
    EXPECT_EQ(std::string(bytes.begin() + order_form + 2, bytes.end()), c.text) << c.what;
    io::MemoryReader reader(bytes);
    MpChatMsg copy;
    EXPECT_EQ(copy.Load(reader), 1) << c.what;
    EXPECT_EQ(reader.AtEnd(), 1) << c.what;
    EXPECT_EQ(copy.GetText(), c.text) << c.what;
    EXPECT_EQ(copy.GetSide(), 1) << c.what;
  }

  // Longer than a 16-bit length can say: the save answers the text operation's 0.
  chat.SetText(std::string(0x10000, 'x'));
  // The text is 65536 characters, one more than the length field can hold, while the writer has
  // room for 1 MiB, so the failure is not for want of space.
  io::MemoryWriter writer(1 << 20);
  EXPECT_EQ(chat.Save(writer), 0);

  // A text cut short, and a good text after a failed order part, both answer 0.
  chat.SetText("hello");
  const std::vector<uint8_t> bytes = OrderFormBytes(chat);
  // Drops the final character while the stored length still says 5, so the reader finds only 4
  // characters left.
  const std::vector<uint8_t> cut(bytes.begin(), bytes.end() - 1);
  io::MemoryReader cut_reader(cut);
  MpChatMsg copy;
  EXPECT_EQ(copy.Load(cut_reader), 0);
  std::vector<uint8_t> hostile = bytes;
  PutFormWord(hostile, 8, 0x7FFFFFFF);
  io::MemoryReader hostile_reader(hostile);
  EXPECT_EQ(copy.Load(hostile_reader), 0);
}

// The chat line is the one lobby message a game's stores may hold.
TEST(ChatLineTest, ASavedStoreOfChatLinesLoadsBack) {
  test::RegisterTestClasses();
  MessageStore store;
  // The ids leave a gap, so a store that renumbered its messages on loading would fail the check
  // of the ids.
  for (uint32_t id : {3u, 8u}) {
    auto chat = std::make_unique<MpChatMsg>();
    chat->SetMessageId(id);
    chat->SetSide(2);
    chat->SetText("line " + std::to_string(id));
    // Filing moves the message into the store, which owns it from then on, so id, side and text
    // are set beforehand.
    ASSERT_EQ(store.FileMessage(std::move(chat)), 1);
  }
  io::MemoryWriter writer(1 << 16);
  ASSERT_EQ(store.SaveMessages(writer), 1);
  const auto span = writer.GetBytes();
  const std::vector<uint8_t> bytes(span.begin(), span.end());
  io::MemoryReader reader(bytes);
  MessageStore loaded;
  ASSERT_EQ(loaded.LoadMessages(reader), 1);
  ASSERT_EQ(loaded.Ids(), (std::vector<uint32_t>{3, 8}));
  const auto* chat = dynamic_cast<const MpChatMsg*>(loaded.Find(8));
  ASSERT_NE(chat, nullptr);
  EXPECT_EQ(chat->GetText(), "line 8");
  EXPECT_EQ(chat->GetSide(), 2);
}

}  // namespace
}  // namespace qor
