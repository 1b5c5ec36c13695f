// QOR_PLAY: the program played from its main menu by a script of a person's clicks and keys. The runner
// pushes each action's events into SDL's queue at the start of a host pump, so they come in as the host's
// own (the pointer mapped onto the game surface, the keys translated, focus and hit-testing as for a
// person), and it checks what each row must bring about through the game's own state: the screen shown, the
// day, the windows open. The first row that does not happen in time ends the program with the self-test
// code 9 and a line naming it. UI thread only.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <SDL3/SDL_events.h>

#include "minwin/host_clock.h"
#include "smoke/play/play_script.h"

namespace qor::app {
class QorvessanApplication;
}

namespace qor::smoke {

// The exit code of a failed row, the runner's self-test failure code.
inline constexpr int32_t kPlayFailedExit = 9;
// A script that cannot be read.
inline constexpr int32_t kPlayScriptRefusedExit = 2;

// The program's time in a play: one frame's worth on every host pump and what the program asks to sleep,
// never the machine's clock, so a loaded machine plays the same run, only slower. The host's timers,
// message times and presents, the game's tick gate, the movies and the battle screen's frames all read it.
class PlayClock : public minwin::HostClock {
 public:
  // A sixtieth of a second: the game's quarter-second tick opens every fifteenth pump.
  static constexpr uint64_t kPumpNanoseconds = 16666667;

  // From the machine's clock's reading when it takes over, so that the timers already set come due.
  void Start(uint64_t nanoseconds) { now_ = nanoseconds; }
  uint64_t Milliseconds() override { return now_.load() / 1000000; }
  uint64_t Nanoseconds() override { return now_.load(); }
  void SleepNanoseconds(uint64_t nanoseconds) override { now_ += nanoseconds; }
  void Pump() {
    now_ += kPumpNanoseconds;
    ++pumps_;
  }
  uint64_t Pumps() const { return pumps_; }

 private:
  std::atomic<uint64_t> now_{0};
  uint64_t pumps_ = 0;
};

class PlayRunner {
 public:
  // `output` gets the "see" rows' pictures (the working folder when empty).
  PlayRunner(app::QorvessanApplication& application, std::vector<PlayStep> steps, std::filesystem::path output);

  // One host pump: the play clock moves on a frame, then the current row's next event, or its check. Ends
  // the program when the script is done or a row failed. The first pump puts the play clock under the
  // window manager and the tick gate.
  void OnPump();
  // The window manager and the tick gate back on the machine's clock.
  void ReleaseClock();
  bool Finished() const { return finished_; }
  int32_t ExitCode() const { return exit_code_; }

  // The kinds (kPlayWindowKinds; "inprogress" the battle in progress panel, "battle" the battle's result
  // window) of the windows open now, by kind with their counts.
  std::map<std::string, int32_t> OpenWindowKinds() const;

 private:
  struct Scheduled {
    // The whole union zeroed: braces alone set only its first member.
    Scheduled() { SDL_zero(event); }
    SDL_Event event;
    int32_t pumps_after = 0;
  };

  void StartStep(const PlayStep& step);
  // True when the row's condition holds now; `why` says what is seen instead.
  bool Holds(const PlayStep& step, std::string* why);
  bool Act(const PlayStep& step, std::string* why);
  bool QueuePointer(const PlayStep& step, std::string* why);
  void QueueKey(const std::string& name, std::string* why);
  bool PlaceOf(const PlayTarget& target, int32_t* x, int32_t* y, std::string* why) const;
  // The rank of the system a target names: its own, or the one its pick row chose.
  int32_t RankOf(const PlayTarget& target) const;
  bool Pick(const PlayStep& step, std::string* why);
  void Pass(const PlayStep& step);
  void Fail(const PlayStep& step, const std::string& why);
  void End(int32_t code);

  app::QorvessanApplication& application_;
  std::vector<PlayStep> steps_;
  std::filesystem::path output_;
  size_t current_ = 0;
  bool started_ = false;
  bool finished_ = false;
  int32_t exit_code_ = 0;
  PlayClock clock_;
  bool clock_installed_ = false;
  uint64_t step_start_ns_ = 0;
  int32_t start_day_ = 0;
  int32_t start_tick_ = 0;
  int32_t pumps_left_ = 0;
  std::deque<Scheduled> events_;
  int32_t remembered_day_ = -1;
  std::map<std::string, int32_t> remembered_windows_;
  std::map<std::string, int32_t> picks_;  // the systems' ranks, by the pick rows' names
  // What the count rows would have counted at each system (by verb and rank) when the play remembered.
  std::map<std::pair<PlayVerb, int32_t>, int32_t> remembered_counts_;
};

// With QOR_PLAY naming a script file: the application's interactive run driven by it (QOR_PLAY_OUTPUT names
// the pictures' folder); its exit code (0 when every row happened). Without it: the run as it is.
int32_t RunInteractiveWithPlayScript(app::QorvessanApplication& application, int32_t show_mode);

}  // namespace qor::smoke
