// A host clock moved by hand and a host event source run by the test, installed on a window manager for
// the test's life: message retrieval, timers and pacing then run without real time or sleeps.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "minwin/host_clock.h"
#include "minwin/window_manager.h"

namespace qor::test {

class FakeHostClock : public minwin::HostClock {
 public:
  // Starts well past 0, so a due tick before the start is still a plain number.
  explicit FakeHostClock(uint64_t start_ms = 1000) : now_ns_(start_ms * 1000000) {}

  uint64_t Milliseconds() override { return now_ns_ / 1000000; }
  uint64_t Nanoseconds() override { return now_ns_; }
  // A sleep passes at once, moving the clock on by its length.
  void SleepNanoseconds(uint64_t nanoseconds) override {
    sleeps_.push_back(nanoseconds);
    now_ns_ += nanoseconds;
  }

  void AdvanceMilliseconds(uint64_t milliseconds) { now_ns_ += milliseconds * 1000000; }
  void AdvanceNanoseconds(uint64_t nanoseconds) { now_ns_ += nanoseconds; }
  const std::vector<uint64_t>& sleeps() const { return sleeps_; }

 private:
  uint64_t now_ns_;
  std::vector<uint64_t> sleeps_;
};

// Each pump runs the test's feeder (which may queue input); a wait moves the clock on and is recorded.
class FakeHostEvents : public minwin::HostEventSource {
 public:
  explicit FakeHostEvents(FakeHostClock& clock) : clock_(clock) {}

  void PumpEvents() override {
    ++pumps_;
    if (feeder_) feeder_();
  }
  void WaitForEvents(uint32_t milliseconds) override {
    waits_.push_back(milliseconds);
    clock_.AdvanceMilliseconds(milliseconds);
  }

  void Feed(std::function<void()> feeder) { feeder_ = std::move(feeder); }
  int pumps() const { return pumps_; }
  const std::vector<uint32_t>& waits() const { return waits_; }

 private:
  FakeHostClock& clock_;
  std::function<void()> feeder_;
  int pumps_ = 0;
  std::vector<uint32_t> waits_;
};

// Installs both on the manager and takes them off again.
class InstalledFakeHost {
 public:
  explicit InstalledFakeHost(minwin::WindowManager& manager) : manager_(manager), events(clock) {
    manager_.host_clock = &clock;
    manager_.host_events = &events;
  }
  ~InstalledFakeHost() {
    manager_.host_clock = nullptr;
    manager_.host_events = nullptr;
  }
  InstalledFakeHost(const InstalledFakeHost&) = delete;
  InstalledFakeHost& operator=(const InstalledFakeHost&) = delete;

 private:
  minwin::WindowManager& manager_;

 public:
  FakeHostClock clock;
  FakeHostEvents events;
};

}  // namespace qor::test
