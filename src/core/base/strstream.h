// Memory buffer and the classic string streams on it.
#pragma once

#include "core/base/classic_stream.h"

namespace qor::io {

// A memory buffer, either dynamic (grows as written; owned unless frozen) or
// static (over a caller's array, never grown).
class strstreambuf : public streambuf {
 public:
  // Dynamic.
  strstreambuf();
  explicit strstreambuf(int initial_size);
  // Static over [area, area + size); the put area starts at put_start (none when null).
  strstreambuf(char* area, int size, char* put_start = nullptr);
  // Static, read only.
  strstreambuf(const char* area, int size);
  ~strstreambuf() override;

  // Freezes a dynamic buffer and answers its area (null when nothing was written);
  // the caller then owns it (delete[]) unless it unfreezes the buffer.
  char* str();
  // Freeze (n != 0) or unfreeze (n == 0) a dynamic buffer.
  void freeze(int n = 1);
  // Bytes written so far (the furthest put position).
  int pcount() const;

  int sync() override { return 0; }
  streampos seekoff(streamoff offset, int direction, int mode = ios::in | ios::out) override;
  int overflow(int c = kEof) override;
  int underflow() override;

 private:
  // Extends the get area to everything written.
  void TrackHighWater();

  bool dynamic_ = false;
  bool frozen_ = false;
  char* high_water_ = nullptr;  // furthest byte ever put (dynamic and writable static)
};

// Input and output over an owned dynamic buffer.
class strstream : public iostream {
 public:
  strstream();
  ~strstream() override;

  strstreambuf* rdbuf() const { return static_cast<strstreambuf*>(ios::rdbuf()); }
  char* str() { return rdbuf()->str(); }
  int pcount() const { return rdbuf()->pcount(); }
};

// Output over an owned dynamic buffer.
class ostrstream : public ostream {
 public:
  ostrstream();
  ~ostrstream() override;

  strstreambuf* rdbuf() const { return static_cast<strstreambuf*>(ios::rdbuf()); }
  char* str() { return rdbuf()->str(); }
  int pcount() const { return rdbuf()->pcount(); }
};

// Input over a caller's character array, read in place (the array must outlive
// the stream). Size 0, or a negative size, reads up to the array's 0 byte.
class istrstream : public istream {
 public:
  explicit istrstream(const char* text);
  istrstream(const char* text, int size);
  ~istrstream() override;

  strstreambuf* rdbuf() const { return static_cast<strstreambuf*>(ios::rdbuf()); }
};

}  // namespace qor::io
