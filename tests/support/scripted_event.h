// Events of test codes (none of the game's) whose execution is the test's, and the record of what ran.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "core/base/check_result.h"
#include "core/posting/event_base.h"

namespace qor::test {

// The codes of the scripted events that ran, in their order; a test clears it.
std::vector<int32_t>& ScriptedRuns();

// An event of one of the event bases: it validates, records its code when it runs and answers its body's
// result (no body: run once and be deleted).
template <class Base>
class ScriptedEvent : public Base {
 public:
  using Body = std::function<int32_t(ScriptedEvent&)>;

  explicit ScriptedEvent(int32_t code, Body body = nullptr) : code_(code), body_(std::move(body)) {}
  std::unique_ptr<EventBase> Clone() const override { return std::make_unique<ScriptedEvent>(*this); }
  int32_t Validate(CheckResult* out) override {
    out->SetAccepted();
    return 1;
  }
  int32_t ValidateForExecution(CheckResult* out) override { return Validate(out); }
  int32_t Execute() override {
    ScriptedRuns().push_back(code_);
    return body_ != nullptr ? body_(*this) : 0;
  }
  int32_t TypeId() const override { return code_; }

 private:
  int32_t code_;
  Body body_;
};

// A scripted plain event of a priority.
class ScriptedPlainEvent : public ScriptedEvent<PlainEvent> {
 public:
  ScriptedPlainEvent(int32_t code, int32_t priority, Body body = nullptr)
      : ScriptedEvent(code, std::move(body)), priority_(priority) {}
  std::unique_ptr<EventBase> Clone() const override { return std::make_unique<ScriptedPlainEvent>(*this); }
  int32_t Priority() const override { return priority_; }

 private:
  int32_t priority_;
};

}  // namespace qor::test
