// File buffer over POSIX descriptors and the classic file streams on it.
#pragma once

#include <vector>

#include "core/base/classic_stream.h"

namespace qor::io {

// A buffer over a file descriptor (-1 while closed). In text mode a CR LF on
// disk is one LF in the stream, and an LF written goes to disk as CR LF.
class filebuf : public streambuf {
 public:
  // Default protection: shares the file with everyone.
  static constexpr int openprot = 0644;
  // Protection bits 9-11 that ask to deny others reading and writing, writing, reading.
  static constexpr int sh_none = 0x800;
  static constexpr int sh_read = 0xA00;
  static constexpr int sh_write = 0xC00;

  filebuf();
  ~filebuf() override;

  // Answers this, or null when the buffer is open already or the open failed.
  filebuf* open(const char* name, int mode, int protection = openprot);
  // Syncs and closes; null when either failed. The descriptor is released either
  // way, so a later close can never hit a descriptor reused by someone else.
  filebuf* close();
  int is_open() const { return fd_ != -1; }
  int fd() const { return fd_; }

  int sync() override;
  streampos seekoff(streamoff offset, int direction, int mode = ios::in | ios::out) override;
  int overflow(int c = kEof) override;
  int underflow() override;

 private:
  // Writes the put area (in text mode with LF as CR LF); false on a failed write.
  bool WritePending();
  bool WriteRaw(const char* bytes, size_t n);

  int fd_ = -1;
  bool text_mode_ = false;
  // Text mode: a CR that ended the last read, held until the next byte shows
  // whether it starts a CR LF.
  bool pending_cr_ = false;
  char single_[2] = {};  // the get area of an unbuffered buffer
  // Text mode: which bytes of the get area stand for a CR LF on disk.
  std::vector<bool> crlf_;
};

// The file part shared by the file streams: an owned filebuf.
class fstreambase : virtual public ios {
 public:
  ~fstreambase() override;

  // Opens the closed buffer; a failed open (or a buffer already open) sets fail.
  void open(const char* name, int mode, int protection = filebuf::openprot);
  // Syncs and closes the file; success clears the whole state word, failure sets fail.
  void close();
  int is_open() const { return rdbuf() != nullptr && rdbuf()->is_open(); }
  filebuf* rdbuf() const { return static_cast<filebuf*>(ios::rdbuf()); }

 protected:
  fstreambase();
};

class ifstream : public fstreambase, public istream {
 public:
  ifstream();
  // Opens with mode | in; a failed open sets fail.
  ifstream(const char* name, int mode = ios::in, int protection = filebuf::openprot);
  ~ifstream() override;

  void open(const char* name, int mode = ios::in, int protection = filebuf::openprot);
  filebuf* rdbuf() const { return fstreambase::rdbuf(); }
};

class ofstream : public fstreambase, public ostream {
 public:
  ofstream();
  // Opens with mode | out; a failed open sets fail.
  ofstream(const char* name, int mode = ios::out, int protection = filebuf::openprot);
  ~ofstream() override;

  void open(const char* name, int mode = ios::out, int protection = filebuf::openprot);
  filebuf* rdbuf() const { return fstreambase::rdbuf(); }
};

}  // namespace qor::io
