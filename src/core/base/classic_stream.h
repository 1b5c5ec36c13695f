// The classic stream layer: stream state, input and output streams and the buffer base they share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>

#include "core/base/vptr_recheck.h"

namespace qor::io {

using streampos = int32_t;
using streamoff = int32_t;

inline constexpr int kEof = -1;

class streambuf;
class ostream;

// State, format settings and the buffer of a stream; shared by an istream and an
// ostream as a virtual base. A stream without a buffer is bad.
// Each stream and each buffer carries its own lock, taken by every operation; a
// stream still belongs to one thread at a time.
class ios {
 public:
  // State word.
  static constexpr int goodbit = 0;
  static constexpr int eofbit = 0x1;
  static constexpr int failbit = 0x2;
  static constexpr int badbit = 0x4;

  // Format flags.
  static constexpr long skipws = 0x1;
  static constexpr long left = 0x2;
  static constexpr long right = 0x4;
  static constexpr long internal = 0x8;
  static constexpr long dec = 0x10;
  static constexpr long oct = 0x20;
  static constexpr long hex = 0x40;
  static constexpr long showbase = 0x80;
  static constexpr long uppercase = 0x200;
  static constexpr long showpos = 0x400;
  static constexpr long unitbuf = 0x2000;
  static constexpr long stdio = 0x4000;
  static constexpr long basefield = dec | oct | hex;
  static constexpr long adjustfield = left | right | internal;

  // Open modes.
  static constexpr int in = 0x1;
  static constexpr int out = 0x2;
  static constexpr int ate = 0x4;
  static constexpr int app = 0x8;
  static constexpr int trunc = 0x10;
  static constexpr int nocreate = 0x20;
  static constexpr int noreplace = 0x40;
  static constexpr int binary = 0x80;

  // Seek directions.
  static constexpr int beg = 0;
  static constexpr int cur = 1;
  static constexpr int end = 2;

  explicit ios(streambuf* buffer);
  ios(const ios&) = delete;
  ios& operator=(const ios&) = delete;
  virtual ~ios();

  // These accessors, the short way's test and the short ways themselves run for every word of a save or a
  // load and work on their own stream alone (QOR_NO_VPTR_RECHECK).
  QOR_NO_VPTR_RECHECK int rdstate() const { return state_; }
  // Replaces the state word; bad stays set while there is no buffer.
  void clear(int state = 0);
  void setstate(int bits) { clear(state_ | bits); }
  QOR_NO_VPTR_RECHECK int good() const { return state_ == 0; }
  QOR_NO_VPTR_RECHECK int eof() const { return state_ & eofbit; }
  QOR_NO_VPTR_RECHECK int fail() const { return state_ & (failbit | badbit); }
  QOR_NO_VPTR_RECHECK int bad() const { return state_ & badbit; }
  QOR_NO_VPTR_RECHECK explicit operator bool() const { return fail() == 0; }
  QOR_NO_VPTR_RECHECK bool operator!() const { return fail() != 0; }

  long flags() const { return flags_; }
  long flags(long value);
  long setf(long bits);
  // Sets the bits of `mask` to those of `bits`; answers the old flags.
  long setf(long bits, long mask);
  long unsetf(long bits);
  int width() const { return width_; }
  int width(int value);
  char fill() const { return fill_; }
  char fill(char value);
  int precision() const { return precision_; }
  int precision(int value);
  ostream* tie() const { return tie_; }
  ostream* tie(ostream* stream);

  QOR_NO_VPTR_RECHECK streambuf* rdbuf() const { return buffer_; }

  // Whether operations take the stream's lock (on from construction). Turned off only for a stream its
  // owner keeps to one thread, and only between operations: the in-memory streams of one save or one load,
  // whose words then go straight into their buffer's area (see Unguarded).
  void SetLocking(bool on) { lock_word_ = on ? -1 : 0; }
  bool Locking() const { return lock_word_ < 0; }

  // Deletes an owned buffer (once) and detaches it; the stream is bad afterwards.
  void Teardown();

 protected:
  // No buffer, state bad, precision 6, fill space, width 0, flags 0, no tie.
  ios();
  // Attaches a buffer (clearing bad); an owned buffer is deleted with the stream.
  void init(streambuf* buffer, bool owned = false);

  // Takes the stream's lock and its buffer's for the length of one operation.
  class Guard {
   public:
    explicit Guard(ios& stream);
    ~Guard();
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

   private:
    ios& stream_;
    streambuf* buffer_;
  };

  void FlushTie();

  // An unformatted operation on a stream that takes no lock, with state 0, no tie and neither unitbuf nor
  // stdio set has nothing to do before or after its copy: its bytes may go straight between the caller and
  // the buffer's area.
  QOR_NO_VPTR_RECHECK bool Unguarded() const {
    return lock_word_ >= 0 && state_ == 0 && tie_ == nullptr && (flags_ & (unitbuf | stdio)) == 0;
  }
  QOR_NO_VPTR_RECHECK void ClearWidth() { width_ = 0; }

 private:
  streambuf* buffer_ = nullptr;
  bool owns_buffer_ = false;
  int state_ = badbit;
  long flags_ = 0;
  int width_ = 0;
  char fill_ = ' ';
  int precision_ = 6;
  ostream* tie_ = nullptr;
  int lock_word_ = -1;  // negative: operations take lock_
  std::recursive_mutex lock_;
};

// The buffer under a stream: a get area and a put area over a buffer area, and
// the virtual operations that refill and drain them.
class streambuf {
 public:
  streambuf(const streambuf&) = delete;
  streambuf& operator=(const streambuf&) = delete;

  virtual ~streambuf();
  // 0 when nothing is pending; kEof when unread input or unwritten output remains.
  virtual int sync();
  // Refused (null) once an area is set; length > 0 makes it the buffer, else unbuffered.
  virtual streambuf* setbuf(char* area, int length);
  // Directions ios::beg/cur/end, modes ios::in/out. kEof: not seekable.
  virtual streampos seekoff(streamoff offset, int direction, int mode = ios::in | ios::out);
  virtual streampos seekpos(streampos position, int mode = ios::in | ios::out);
  // Answers the number of bytes put or taken.
  virtual int xsputn(const char* bytes, int n);
  virtual int xsgetn(char* buffer, int n);
  virtual int overflow(int c = kEof);
  // The next byte without taking it, or kEof.
  virtual int underflow();
  virtual int pbackfail(int c);
  // Allocates a 512-byte owned buffer area; answers 1, or kEof.
  virtual int doallocate();

  // The next byte (0-255) without taking it, or kEof.
  int sgetc() { return gptr_ < egptr_ ? static_cast<unsigned char>(*gptr_) : underflow(); }
  // Takes the next byte (0-255), or kEof.
  int sbumpc();
  // Puts one byte; answers it (0-255) or kEof.
  int sputc(int c);
  int sputn(const char* bytes, int n) { return xsputn(bytes, n); }
  int sgetn(char* buffer, int n) { return xsgetn(buffer, n); }
  // Steps back over `c`; kEof when that cannot be done.
  int sputbackc(char c);
  int in_avail() const { return static_cast<int>(egptr_ - gptr_); }
  int out_waiting() const { return static_cast<int>(pptr_ - pbase_); }

  void lock();
  void unlock();
  // Whether lock and unlock take the buffer's lock (on from construction); as ios::SetLocking.
  void SetLocking(bool on) { lock_word_ = on ? -1 : 0; }
  bool Locking() const { return lock_word_ < 0; }

  // The n bytes copied straight into the put area, or out of the get area, when the buffer takes no lock
  // and the area holds them all; false (nothing done) otherwise. This is what xsputn and xsgetn do then:
  // a buffer that overrides them keeps that, so that a stream may take the short way.
  // The stream that calls them takes no second look at its buffer: the one call on the buffer's own
  // part below is where the sanitized build checks the buffer, once a word.
  bool PutDirect(const void* bytes, int n) { return PutInArea(bytes, n); }
  bool GetDirect(void* bytes, int n) { return GetFromArea(bytes, n); }
  // The same short way for a caller that fills or reads the n bytes itself: room taken at the put area's
  // next byte, or the get area's next n bytes taken; null (nothing taken) where PutDirect or GetDirect
  // would refuse. A word stored or loaded there is one access the sanitized build checks in place, where
  // a copy of a few bytes through memcpy is a call into the sanitizer's runtime.
  QOR_NO_VPTR_RECHECK char* TakePutRoom(int n) {
    if (lock_word_ < 0 || n <= 0 || epptr_ - pptr_ < n) return nullptr;
    char* const at = pptr_;
    pptr_ += n;
    return at;
  }
  QOR_NO_VPTR_RECHECK const char* TakeGetBytes(int n) {
    if (lock_word_ < 0 || n <= 0 || egptr_ - gptr_ < n) return nullptr;
    const char* const at = gptr_;
    gptr_ += n;
    return at;
  }

 protected:
  streambuf();
  streambuf(char* area, int length);

  char* base() const { return base_; }
  char* ebuf() const { return ebuf_; }
  int blen() const { return static_cast<int>(ebuf_ - base_); }
  // Sets the buffer area; an owned area is freed with the buffer or on the next setb.
  void setb(char* area_begin, char* area_end, bool owned = false);
  char* eback() const { return eback_; }
  char* gptr() const { return gptr_; }
  char* egptr() const { return egptr_; }
  char* pbase() const { return pbase_; }
  char* pptr() const { return pptr_; }
  char* epptr() const { return epptr_; }
  void setg(char* begin, char* next, char* end);
  void setp(char* begin, char* end);
  void gbump(int n) { gptr_ += n; }
  void pbump(int n) { pptr_ += n; }
  // Allocates the buffer area through doallocate when there is none and buffering is on.
  int allocate();
  int unbuffered() const { return unbuffered_; }
  void unbuffered(int flag) { unbuffered_ = flag != 0; }

  static constexpr int kDefaultAreaSize = 512;

 private:
  char* base_ = nullptr;
  char* ebuf_ = nullptr;
  bool owns_area_ = false;
  bool unbuffered_ = false;
  char* eback_ = nullptr;
  char* gptr_ = nullptr;
  char* egptr_ = nullptr;
  char* pbase_ = nullptr;
  char* pptr_ = nullptr;
  char* epptr_ = nullptr;
  int lock_word_ = -1;
  std::recursive_mutex lock_;

  QOR_NO_VPTR_RECHECK bool PutInArea(const void* bytes, int n) {
    if (bytes == nullptr) return false;
    char* const at = TakePutRoom(n);
    if (at == nullptr) return false;
    std::memcpy(at, bytes, static_cast<size_t>(n));
    return true;
  }
  QOR_NO_VPTR_RECHECK bool GetFromArea(void* bytes, int n) {
    if (bytes == nullptr) return false;
    const char* const at = TakeGetBytes(n);
    if (at == nullptr) return false;
    std::memcpy(bytes, at, static_cast<size_t>(n));
    return true;
  }
};

// Formatted and unformatted input.
class istream : virtual public ios {
 public:
  // Attaches a caller's buffer (not owned); sets skipws.
  explicit istream(streambuf* buffer);
  ~istream() override;

  // Up to n bytes; fewer sets eof and fail. A stream whose state is not 0 gets fail.
  QOR_NO_VPTR_RECHECK istream& read(void* bytes, int n) {
    if (Unguarded() && rdbuf()->GetDirect(bytes, n)) {
      gcount_ = n;
      return *this;
    }
    return ReadGuarded(bytes, n);
  }
  // The next n bytes, taken from the buffer's area for the caller to read in place as a read of n bytes
  // would copy them (gcount n); null, nothing taken, where that read must go through read (see Unguarded).
  QOR_NO_VPTR_RECHECK const char* TakeBytes(int n) {
    if (!Unguarded()) return nullptr;
    const char* const at = rdbuf()->TakeGetBytes(n);
    if (at != nullptr) gcount_ = n;
    return at;
  }
  // Characters taken by the last unformatted input.
  QOR_NO_VPTR_RECHECK int gcount() const { return gcount_; }
  // One character (0-255) or kEof; kEof sets eof.
  int get();
  // At most n - 1 characters up to the delimiter, left in the stream; ends with a 0 byte.
  istream& get(char* buffer, int n, char delimiter = '\n');
  // As get, but the delimiter is taken and counted.
  istream& getline(char* buffer, int n, char delimiter = '\n');

  // Integers follow strtol: base from dec/hex/oct, else from the text.
  istream& operator>>(long& value);
  istream& operator>>(int& value);
  istream& operator>>(unsigned long& value);
  istream& operator>>(unsigned int& value);
  istream& operator>>(short& value);
  istream& operator>>(unsigned short& value);

  // A word (up to white space) into a buffer of `size` bytes, at most size - 1
  // characters (fewer when a width is set), always 0-terminated. A size below 2
  // or a null buffer is a failure.
  istream& extract(char* buffer, int size);
  template <int N>
  istream& operator>>(char (&buffer)[N]) {
    return extract(buffer, N);
  }

  istream& seekg(streampos position);
  istream& seekg(streamoff offset, int direction);
  // The read position, or kEof with fail set.
  streampos tellg();

 protected:
  istream();
  // The common input prefix: fails a stream whose state is not 0, flushes the
  // tie and, when asked and skipws is set, skips white space.
  bool ipfx(bool skip_white);

 private:
  istream& ReadGuarded(void* bytes, int n);
  istream& GetUntil(char* buffer, int n, char delimiter, bool take_delimiter);
  // Collects and converts one integer; answers false when nothing was stored.
  bool ExtractInteger(bool is_unsigned, int64_t& value, bool& range_error);

  int gcount_ = 0;
};

// Formatted and unformatted output.
class ostream : virtual public ios {
 public:
  // Attaches a caller's buffer (not owned).
  explicit ostream(streambuf* buffer);
  ~ostream() override;

  // Fewer bytes accepted sets fail and bad.
  QOR_NO_VPTR_RECHECK ostream& write(const void* bytes, int n) {
    if (Unguarded() && rdbuf()->PutDirect(bytes, n)) {
      ClearWidth();
      return *this;
    }
    return WriteGuarded(bytes, n);
  }
  // Room for n bytes in the buffer's area, taken for the caller to fill at once with what a write of n
  // bytes would copy; null, nothing taken, where that write must go through write (see Unguarded).
  QOR_NO_VPTR_RECHECK char* TakeRoom(int n) {
    if (!Unguarded()) return nullptr;
    char* const at = rdbuf()->TakePutRoom(n);
    if (at != nullptr) ClearWidth();
    return at;
  }
  ostream& operator<<(unsigned char c);
  ostream& operator<<(char c) { return *this << static_cast<unsigned char>(c); }
  ostream& operator<<(signed char c) { return *this << static_cast<unsigned char>(c); }
  // A null text is a failure.
  ostream& operator<<(const char* text);
  ostream& operator<<(long value);
  ostream& operator<<(int value);
  ostream& operator<<(unsigned long value);
  ostream& operator<<(unsigned int value);
  ostream& operator<<(ostream& (*manipulator)(ostream&)) { return manipulator(*this); }

  ostream& flush();
  ostream& seekp(streampos position);
  ostream& seekp(streamoff offset, int direction);
  // The write position, or kEof with fail set.
  streampos tellp();

 protected:
  ostream();
  // The common output prefix: fails a stream whose state is not 0 and flushes the tie.
  bool opfx();
  // The common output suffix: width back to 0, unitbuf and stdio flushing.
  void osfx();

 private:
  ostream& WriteGuarded(const void* bytes, int n);
  // Writes prefix (sign or base) and digits padded to the width.
  void PutPadded(const char* prefix, const char* digits);
  void PutFill(int count);
  ostream& PutInteger(bool negative, uint64_t magnitude, bool is_32bit);
};

ostream& endl(ostream& stream);
ostream& ends(ostream& stream);

// Input and output over one buffer.
class iostream : public istream, public ostream {
 public:
  explicit iostream(streambuf* buffer);
  ~iostream() override;

 protected:
  iostream();
};

// printf-style formatting into `buffer` of `capacity` bytes, always 0-terminated
// when capacity > 0. Answers the length, or -1 when the text does not fit (the
// buffer then holds its truncated start), the capacity is 0 or the buffer null.
int FormatToBuffer(char* buffer, size_t capacity, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

}  // namespace qor::io
