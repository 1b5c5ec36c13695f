// The recording galaxy window, the LAN game and the host of the player bridge's tests.
#include "support/player_test_host.h"

#include <cstdio>

#include "sim/order_base.h"

namespace qor::test {

// The value is padded with zeros to eight upper-case hex digits, so 0x1A2B gives "00001A2B". Eight
// digits and the closing zero fit well inside the 16 characters.
std::string KeyText(ObjectKey key) {
  char text[16];
  std::snprintf(text, sizeof text, "%08X", key.Value());
  return text;
}

// Each value is printed in signed decimal after one space, so LogLine("Counter", {2, -5, 10})
// gives "Counter 2 -5 10". An empty list leaves the name alone.
std::string LogLine(const std::string& name, std::initializer_list<int64_t> values) {
  std::string line = name;
  for (const int64_t value : values) line += " " + std::to_string(value);
  return line;
}

namespace {

// All the keys come before all the numbers, whatever order the logged call takes them in. With a
// system key of 0x12, a value of 3 and a maximum of 10, the status line reads "Status 00000012 3
// 10".
std::string KeyLine(const std::string& name, std::initializer_list<ObjectKey> keys,
                    std::initializer_list<int64_t> values = {}) {
  std::string line = name;
  for (const ObjectKey key : keys) line += " " + KeyText(key);
  for (const int64_t value : values) line += " " + std::to_string(value);
  return line;
}

// Reads the order through a plain pointer and takes no ownership, so callers must build the line
// before they move the order away. A null order still gives a line, such as "Issued none".
std::string OrderLine(const std::string& name, const OrderBase* order) {
  if (order == nullptr) return name + " none";
  return name + " " + std::to_string(order->TypeId()) + " " + KeyText(order->GetTarget());
}

}  // namespace

void RecordingGalaxyWindow::PostMessage(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  // The casts are needed because a braced list of int64_t refuses a narrowing conversion from
  // uintptr_t. The message number widens without one and prints as a positive number.
  Write(LogLine("Post", {message, static_cast<int64_t>(wparam), static_cast<int64_t>(lparam)}));
}

void RecordingGalaxyWindow::SendCommand(uintptr_t wparam, intptr_t lparam) {
  Write(LogLine("Command", {static_cast<int64_t>(wparam), static_cast<int64_t>(lparam)}));
}

void RecordingGalaxyWindow::SetResourceCounter(int32_t counter, int32_t value, int32_t total) {
  Write(LogLine("Counter", {counter, value, total}));
}

void RecordingGalaxyWindow::SetDayAndSpeed(int32_t day, int32_t speed) { Write(LogLine("Day", {day, speed})); }

void RecordingGalaxyWindow::ObjectChanged(ObjectKey key, GameObj*) { Write(KeyLine("Changed", {key})); }

// Only the object's key and the place it left reach the log; the last key, from_system in the
// declaration, is dropped, so a test cannot check it here.
void RecordingGalaxyWindow::ObjectMoved(ObjectKey key, GameObj*, ObjectKey from, ObjectKey) {
  Write(KeyLine("Moved", {key, from}));
}

void RecordingGalaxyWindow::RefreshObject(ObjectKey key, GameObj*) { Write(KeyLine("Refresh", {key})); }

void RecordingGalaxyWindow::RefreshObjectWindows() { Write("RefreshWindows"); }

void RecordingGalaxyWindow::SectorSystemStatus(ObjectKey system, int32_t value, int32_t maximum) {
  Write(KeyLine("Status", {system}, {value, maximum}));
}

void RecordingGalaxyWindow::SectorSystemProgress(ObjectKey system, int32_t value, int32_t maximum) {
  Write(KeyLine("Progress", {system}, {value, maximum}));
}

void RecordingGalaxyWindow::SetProductionItem(ObjectKey queue, ObjectKey deployment) {
  Write(KeyLine("ProductionItem", {queue, deployment}));
}

void RecordingGalaxyWindow::SetProductionText(ObjectKey queue, const std::string& text) {
  // The text goes last and unquoted because it may hold spaces itself. An empty text leaves the
  // line ending in a space.
  Write(KeyLine("ProductionText", {queue}) + " " + text);
}

void RecordingGalaxyWindow::RefreshProductionRow(ObjectKey queue) { Write(KeyLine("ProductionRow", {queue})); }

void RecordingGalaxyWindow::SetProductionProgress(ObjectKey queue, int32_t value) {
  Write(KeyLine("ProductionProgress", {queue}, {value}));
}

void RecordingGalaxyWindow::BeginOrderTargeting(std::unique_ptr<OrderBase> order) {
  Write(OrderLine("Targeting", order.get()));
  // The line above had to be written first, since the move empties `order`. A null order is logged
  // but not kept, so `orders` can be shorter than the run of order lines in the log.
  if (order != nullptr) orders.push_back(std::move(order));
}

void RecordingGalaxyWindow::EndOrderTargeting() { Write("EndTargeting"); }

// Shares `orders` with the targeting and manufacture calls; only the log line's first word tells
// which call brought an order.
void RecordingGalaxyWindow::OrderIssued(std::unique_ptr<OrderBase> order) {
  Write(OrderLine("Issued", order.get()));
  if (order != nullptr) orders.push_back(std::move(order));
}

int32_t RecordingGalaxyWindow::OpenManufactureOrderWindow(std::unique_ptr<OrderBase> order) {
  Write(OrderLine("Manufacture", order.get()));
  if (order != nullptr) orders.push_back(std::move(order));
  // The result is 1 for a null order too.
  return 1;
}

void RecordingGalaxyWindow::OpenEncyclopedia(ObjectKey object, TypeKey type) {
  // The object is written in hex but the type in decimal, so a type value of 16 shows as 16 and
  // not as 10.
  Write(KeyLine("Encyclopedia", {object}, {type.Value()}));
}

void RecordingGalaxyWindow::CloseChild(int32_t child_id) { Write(LogLine("CloseChild", {child_id})); }

void RecordingGalaxyWindow::OpenBattleWindow(UiNotice* result) {
  // The notice is logged by its address in decimal and is neither read nor owned. A test has to
  // build the expected line from the same pointer; null shows as 0.
  Write(LogLine("BattleWindow", {reinterpret_cast<intptr_t>(result)}));
}

void RecordingGalaxyWindow::UpdateVoteWindow(int32_t which, int32_t disable) {
  Write(LogLine("Vote", {which, disable}));
}

void RecordingGalaxyWindow::KeepAlertNotice(UiNotice* alert) {
  Write(LogLine("KeepAlert", {reinterpret_cast<intptr_t>(alert)}));
}

void RecordingGalaxyWindow::RefreshMessageIndex() { Write("RefreshMessageIndex"); }

void RecordingGalaxyWindow::StoreMapValue(int32_t value) { Write(LogLine("MapValue", {value})); }

void RecordingGalaxyWindow::StrobeButtons(int32_t category_bits) { Write(LogLine("Strobe", {category_bits})); }

void RecordingGalaxyWindow::StopStrobeButtons(int32_t category_bits) {
  Write(LogLine("StopStrobe", {category_bits}));
}

void RecordingGalaxyWindow::PlayScript(int32_t animator, uint32_t step, int32_t kind, int32_t p1, int32_t p2) {
  Write(LogLine("Script", {animator, step, kind, p1, p2}));
}

void RecordingGalaxyWindow::StopAdvisorAnimations() { Write("StopAnimations"); }

// `previous_` is declared after the public fields, so those already have their defaults when the
// host is installed.
PlayerTestHost::PlayerTestHost() : previous_(player::InstallPlayerHost(this)) {}

// Hosts that overlap must go in the reverse order of their making. If A were destroyed before a
// later B, B's destructor would put back the pointer to the dead A.
PlayerTestHost::~PlayerTestHost() { player::InstallPlayerHost(previous_); }

}  // namespace qor::test
