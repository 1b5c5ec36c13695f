// The one way this program's logs tell a line that comes again and again: once, then counted.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace qor {

// Folds runs of one repeated line, so that a loop logging the same line on every pass costs a line per
// tenfold rather than a line per pass. The first line of a run is written as it is; its repeats are
// counted, not written, and the count is told as "<line> (N times so far)" when the run reaches 10, 100,
// 1000, ... lines, and as "<line> (N times in all)" when another line ends the run, unless that count was
// just told. Not thread-safe: each log keeps its own.
class RepeatedLines {
 public:
  // Hands `line` (or the lines that tell the run it ends) to `write`, a callable taking a const char*.
  template <class Write>
  void Log(std::string_view line, Write&& write) {
    if (count_ > 0 && line == last_) {
      ++count_;
      if (count_ == next_mark_) {
        Tell(" times so far)", write);
        next_mark_ = next_mark_ <= UINT64_MAX / 10 ? next_mark_ * 10 : UINT64_MAX;
      }
      return;
    }
    if (count_ > told_) Tell(" times in all)", write);
    last_.assign(line);
    count_ = 1;
    told_ = 1;
    next_mark_ = 10;
    write(last_.c_str());
  }

  // The lines of the run now going, the first included; 0 before any line.
  uint64_t RunLength() const { return count_; }

 private:
  template <class Write>
  void Tell(const char* tail, Write& write) {
    char count[32];
    std::snprintf(count, sizeof count, " (%llu", static_cast<unsigned long long>(count_));
    write((last_ + count + tail).c_str());
    told_ = count_;
  }

  std::string last_;
  uint64_t count_ = 0;
  uint64_t told_ = 0;
  uint64_t next_mark_ = 10;
};

}  // namespace qor
