// The classic stream layer: state, buffer base, formatted and unformatted input and output.
#include "core/base/classic_stream.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace qor::io {

// ---------------------------------------------------------------- ios

ios::ios() = default;

ios::ios(streambuf* buffer) { init(buffer); }

ios::~ios() { Teardown(); }

// Eof and fail bits from earlier use are kept; only bad is masked out, and clear puts it back when
// the new buffer is null. A previously owned buffer is deleted unless the same pointer is attached
// again, in which case only the ownership flag changes.
void ios::init(streambuf* buffer, bool owned) {
  if (owns_buffer_ && buffer_ != buffer) delete buffer_;
  buffer_ = buffer;
  owns_buffer_ = buffer != nullptr && owned;
  clear(state_ & ~badbit);
}

// Runs from the destructor and may also be called earlier. Ownership and pointer are dropped after
// the delete, so a second call deletes nothing.
void ios::Teardown() {
  if (owns_buffer_) delete buffer_;
  owns_buffer_ = false;
  buffer_ = nullptr;
  state_ |= badbit;
}

// The one place where bits are masked and bad is tied to the missing buffer: clear(0) on a stream
// without one leaves 4. Together with Teardown this gives the rule the operations rely on, that
// state 0 means rdbuf() is not null.
void ios::clear(int state) { state_ = (state & (eofbit | failbit | badbit)) | (buffer_ ? 0 : badbit); }

long ios::flags(long value) {
  long old = flags_;
  flags_ = value;
  return old;
}

long ios::setf(long bits) { return flags(flags_ | bits); }

// Bits outside the mask survive, and bits of the argument outside the mask are ignored. With flags
// 0x12 (left and dec), setf(right, adjustfield) keeps 0x10 and adds 0x4, giving 0x14.
long ios::setf(long bits, long mask) { return flags((flags_ & ~mask) | (bits & mask)); }

long ios::unsetf(long bits) { return flags(flags_ & ~bits); }

int ios::width(int value) {
  int old = width_;
  width_ = value;
  return old;
}

char ios::fill(char value) {
  char old = fill_;
  fill_ = value;
  return old;
}

int ios::precision(int value) {
  int old = precision_;
  precision_ = value;
  return old;
}

ostream* ios::tie(ostream* stream) {
  ostream* old = tie_;
  tie_ = stream;
  return old;
}

// The tie is compared as an ios because the ostream part of an object and its shared ios base can
// lie at different addresses. A stream tied to itself is therefore recognised and not flushed.
void ios::FlushTie() {
  if (tie_ != nullptr && static_cast<ios*>(tie_) != this) tie_->flush();
}

// Locks the stream first and the buffer second. The buffer pointer is remembered so that the
// destructor unlocks the same buffer that was locked here.
ios::Guard::Guard(ios& stream) : stream_(stream), buffer_(stream.buffer_) {
  if (stream_.lock_word_ < 0) stream_.lock_.lock();
  if (buffer_ != nullptr) buffer_->lock();
}

// Releases in reverse order. The lock words are read again here, so locking must not be switched
// on or off while a Guard lives, or lock and unlock would no longer pair up.
ios::Guard::~Guard() {
  if (buffer_ != nullptr) buffer_->unlock();
  if (stream_.lock_word_ < 0) stream_.lock_.unlock();
}

// ---------------------------------------------------------------- streambuf

streambuf::streambuf() = default;

// During construction this virtual call reaches streambuf's own setbuf, not an override in a
// derived class.
streambuf::streambuf(char* area, int length) { setbuf(area, length); }

streambuf::~streambuf() {
  if (owns_area_) delete[] base_;
}

void streambuf::lock() {
  if (lock_word_ < 0) lock_.lock();
}

void streambuf::unlock() {
  if (lock_word_ < 0) lock_.unlock();
}

// Frees the previous area if it was owned and differs from the new one. The get and put pointers
// are left as they were, so a caller that replaces the area must also reset them with setg and
// setp, or they point into the old one.
void streambuf::setb(char* area_begin, char* area_end, bool owned) {
  if (owns_area_ && base_ != area_begin) delete[] base_;
  base_ = area_begin;
  ebuf_ = area_begin ? area_end : nullptr;
  owns_area_ = area_begin != nullptr && owned;
}

void streambuf::setg(char* begin, char* next, char* end) {
  eback_ = begin;
  gptr_ = next;
  egptr_ = end;
}

// The next-byte pointer goes back to the start, so bytes still waiting in the put area are
// forgotten unless they were drained before.
void streambuf::setp(char* begin, char* end) {
  pbase_ = begin;
  pptr_ = begin;
  epptr_ = end;
}

// Answers 0 when an area already exists or the buffer is unbuffered, 1 when doallocate supplied
// one, and kEof when an override of it failed.
int streambuf::allocate() {
  if (base_ != nullptr || unbuffered_) return 0;
  return doallocate() == kEof ? kEof : 1;
}

int streambuf::doallocate() {
  char* area = new char[kDefaultAreaSize];
  setb(area, area + kDefaultAreaSize, true);
  return 1;
}

// The base class has nowhere to send or return bytes, so anything still pending counts as a
// failure.
int streambuf::sync() { return (gptr_ < egptr_ || pptr_ > pbase_) ? kEof : 0; }

streambuf* streambuf::setbuf(char* area, int length) {
  if (base_ != nullptr) return nullptr;
  if (area == nullptr || length <= 0) {
    // Leaves base_ null, so allocate does nothing from now on, while a later setbuf with a real
    // area is still accepted.
    unbuffered_ = true;
  } else {
    unbuffered_ = false;
    setb(area, area + length, false);
  }
  return this;
}

streampos streambuf::seekoff(streamoff, int, int) { return kEof; }

// Expressed through seekoff, so a derived buffer that overrides only seekoff can seek both ways.
streampos streambuf::seekpos(streampos position, int mode) { return seekoff(position, ios::beg, mode); }

// Fills the put area in blocks and hands one byte to overflow whenever it is full; if overflow
// makes room, block copying resumes. With room for 4 of 10 bytes, 4 are copied, the fifth goes to
// overflow and the loop goes on with the sixth. A refusal ends it with a short count.
int streambuf::xsputn(const char* bytes, int n) {
  int put = 0;
  while (put < n) {
    if (pptr_ < epptr_) {
      int room = static_cast<int>(std::min<ptrdiff_t>(epptr_ - pptr_, n - put));
      std::memcpy(pptr_, bytes + put, static_cast<size_t>(room));
      pptr_ += room;
      put += room;
    } else {
      // The cast keeps a 0xFF byte at 255, so it cannot be taken for kEof (-1).
      if (overflow(static_cast<unsigned char>(bytes[put])) == kEof) break;
      ++put;
    }
  }
  return put;
}

// underflow only makes bytes available; they are taken by the copy on the next pass. A short count
// means the source ran out.
int streambuf::xsgetn(char* buffer, int n) {
  int taken = 0;
  while (taken < n) {
    if (gptr_ < egptr_) {
      int have = static_cast<int>(std::min<ptrdiff_t>(egptr_ - gptr_, n - taken));
      std::memcpy(buffer + taken, gptr_, static_cast<size_t>(have));
      gptr_ += have;
      taken += have;
    } else if (underflow() == kEof || gptr_ >= egptr_) {
      break;  // the end, or a buffer that can only peek
    }
  }
  return taken;
}

int streambuf::overflow(int) { return kEof; }

int streambuf::underflow() { return kEof; }

// Steps back one byte within the get area, and fails at its start. A c other than kEof overwrites
// the byte stepped onto, so the area must be writable in that case; kEof steps back without
// writing.
int streambuf::pbackfail(int c) {
  if (gptr_ == nullptr || gptr_ <= eback_) return kEof;
  --gptr_;
  if (c != kEof) *gptr_ = static_cast<char>(c);
  return static_cast<unsigned char>(*gptr_);
}

int streambuf::sbumpc() {
  if (gptr_ >= egptr_ && underflow() == kEof) return kEof;
  // underflow may answer a byte without setting up a get area, so the pointers are tested again
  // before one is read.
  if (gptr_ >= egptr_) return kEof;
  return static_cast<unsigned char>(*gptr_++);
}

int streambuf::sputc(int c) {
  if (pptr_ < epptr_) {
    *pptr_++ = static_cast<char>(c);
    return static_cast<unsigned char>(c);
  }
  return overflow(static_cast<unsigned char>(c));
}

// When the previous byte already equals c, stepping back is enough and the area is not written.
// Otherwise pbackfail decides, and the base version stores c there.
int streambuf::sputbackc(char c) {
  if (gptr_ != nullptr && gptr_ > eback_ && gptr_[-1] == c) {
    --gptr_;
    return static_cast<unsigned char>(c);
  }
  return pbackfail(static_cast<unsigned char>(c));
}

// ---------------------------------------------------------------- istream

istream::istream() { setf(skipws); }

// ios is a virtual base constructed by the most derived class, so the buffer is attached in the
// body and not through an ios constructor.
istream::istream(streambuf* buffer) {
  init(buffer);
  setf(skipws);
}

istream::~istream() = default;

bool istream::ipfx(bool skip_white) {
  // Any set bit refuses the input, eof alone included, which is how a read after the end comes to
  // fail. Past this test the state is 0, so rdbuf() can be used without a null check.
  if (rdstate() != 0) {
    setstate(failbit);
    return false;
  }
  // The tied output is flushed before input is touched, so a prompt is out before the read can
  // wait.
  FlushTie();
  if (skip_white && (flags() & skipws)) {
    for (;;) {
      // Each character is looked at first and taken only if it is white space, so the first
      // character of the value stays in the stream. Input that ends while skipping sets fail as
      // well as eof, since there is nothing to convert.
      int c = rdbuf()->sgetc();
      if (c == kEof) {
        setstate(eofbit | failbit);
        return false;
      }
      if (!std::isspace(c)) break;
      rdbuf()->sbumpc();
    }
  }
  return true;
}

istream& istream::ReadGuarded(void* bytes, int n) {
  Guard guard(*this);
  gcount_ = 0;
  // A null pointer is accepted for a read of 0 bytes only.
  if (n < 0 || (n > 0 && bytes == nullptr)) {
    setstate(failbit);
    return *this;
  }
  if (!ipfx(false)) return *this;
  gcount_ = rdbuf()->sgetn(static_cast<char*>(bytes), n);
  if (gcount_ < n) setstate(eofbit | failbit);
  return *this;
}

int istream::get() {
  Guard guard(*this);
  gcount_ = 0;
  if (!ipfx(false)) return kEof;
  int c = rdbuf()->sbumpc();
  if (c == kEof) {
    // Only eof is set here; a further get then fails in ipfx.
    setstate(eofbit);
  } else {
    gcount_ = 1;
  }
  return c;
}

// Shared by get and getline. From "ab\ncd", getline stores "ab" with gcount 3 and the next read
// starts at 'c'; get stores "ab" with gcount 2 and leaves the newline, so another get stops at
// once with an empty text.
istream& istream::GetUntil(char* buffer, int n, char delimiter, bool take_delimiter) {
  Guard guard(*this);
  gcount_ = 0;
  if (buffer == nullptr || n <= 0) {
    setstate(failbit);
    return *this;
  }
  buffer[0] = 0;
  if (!ipfx(false)) return *this;
  int taken = 0;
  for (;;) {
    int c = rdbuf()->sgetc();
    if (c == kEof) {
      // A last line without a delimiter is still a success: fail is added only when no character
      // came before the end.
      setstate(taken == 0 ? (eofbit | failbit) : eofbit);
      break;
    }
    // Tested before the length limit, so a line that exactly fills the buffer still loses its
    // delimiter: with n = 4, getline on "abc\n" stores "abc" and takes the newline too.
    if (c == static_cast<unsigned char>(delimiter)) {
      if (take_delimiter) {
        rdbuf()->sbumpc();
        ++gcount_;
      }
      break;
    }
    // A longer line stops here without setting fail, and its remainder stays in the stream for the
    // next call.
    if (taken >= n - 1) break;
    buffer[taken++] = static_cast<char>(c);
    rdbuf()->sbumpc();
    ++gcount_;
  }
  buffer[taken] = 0;
  return *this;
}

istream& istream::get(char* buffer, int n, char delimiter) { return GetUntil(buffer, n, delimiter, false); }

istream& istream::getline(char* buffer, int n, char delimiter) { return GetUntil(buffer, n, delimiter, true); }

namespace {

bool IsDigitIn(int c, int base) {
  if (c >= '0' && c <= '9') return c - '0' < (base == 0 ? 10 : base);
  if (base == 16) return (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  return false;
}

}  // namespace

// Collects the longest acceptable text one peeked character at a time, converts it with strtoll
// and clamps the result to 32 bits. Range trouble is reported through range_error, not the state,
// so that callers can store the clamped value first and then set fail.
bool istream::ExtractInteger(bool is_unsigned, int64_t& value, bool& range_error) {
  range_error = false;
  if (!ipfx(true)) return false;
  int base = 0;
  // If several base flags are set, dec wins over hex and hex over oct. With none set, base 0 lets
  // the text decide, here and in strtoll.
  if (flags() & dec) {
    base = 10;
  } else if (flags() & hex) {
    base = 16;
  } else if (flags() & oct) {
    base = 8;
  }
  // At most 15 characters: enough for every 32-bit value in every base, and the
  // collected text always converts without 64-bit overflow.
  constexpr int kMaxChars = 15;
  char text[kMaxChars + 1];
  int length = 0;
  int digit_base = base;  // the base the next digit must be valid in (0: not decided yet)
  int digits = 0;
  bool leading_zero = false;
  streambuf* buffer = rdbuf();
  int c = buffer->sgetc();
  if (c == '+' || c == '-') {
    text[length++] = static_cast<char>(c);
    buffer->sbumpc();
    c = buffer->sgetc();
  } else if (!IsDigitIn(c, base == 0 ? 10 : base)) {
    // Collection still goes on, but the loop stops at once on the same character. The empty text
    // converts to 0, which the caller stores, and the offending character stays in the stream.
    setstate(failbit);
  }
  while (length < kMaxChars && c != kEof) {
    // With base 0, "0x1F" runs as follows: '0' sets digit_base to 8, 'x' straight after it
    // switches to 16, then '1' and 'F' are accepted and strtoll gives 31.
    if (digits == 1 && leading_zero && (c == 'x' || c == 'X') && (base == 0 || base == 16)) {
      digit_base = 16;
    } else if (IsDigitIn(c, digit_base == 0 ? 10 : digit_base)) {
      if (digits == 0) leading_zero = c == '0';
      // The first digit settles an open base. For "089" the zero selects octal, '8' is refused,
      // and the result is 0 with "89" left in the stream.
      if (digit_base == 0) digit_base = leading_zero ? 8 : 10;
      ++digits;
    } else {
      break;
    }
    text[length++] = static_cast<char>(c);
    buffer->sbumpc();
    c = buffer->sgetc();
  }
  if (c == kEof) setstate(eofbit);
  text[length] = 0;
  // strtoll sets errno on overflow but does not reset it on success, so an old ERANGE would look
  // like a new one.
  errno = 0;
  char* end = nullptr;
  int64_t parsed = std::strtoll(text, &end, base);
  range_error = errno == ERANGE;
  if (is_unsigned) {
    // strtoul on a 32-bit unsigned long: the magnitude must fit, then the sign negates modulo 2^32.
    uint64_t magnitude = parsed < 0 ? 0 - static_cast<uint64_t>(parsed) : static_cast<uint64_t>(parsed);
    if (range_error || magnitude > 0xFFFFFFFFull) {
      range_error = true;
      value = 0xFFFFFFFFll;
    } else {
      // A minus sign is accepted and wraps: "-1" gives 4294967295 with no range error, while
      // "4294967296" is caught above and clamped.
      value = static_cast<uint32_t>(parsed < 0 ? 0u - static_cast<uint32_t>(magnitude)
                                               : static_cast<uint32_t>(magnitude));
    }
  } else if (range_error || parsed > std::numeric_limits<int32_t>::max()) {
    range_error = true;
    value = parsed < 0 ? std::numeric_limits<int32_t>::min() : std::numeric_limits<int32_t>::max();
  } else if (parsed < std::numeric_limits<int32_t>::min()) {
    range_error = true;
    value = std::numeric_limits<int32_t>::min();
  } else {
    value = parsed;
  }
  return true;
}

// The value is limited to 32 bits even where long is wider: "3000000000" stores 2147483647 and
// sets fail. When the prefix check fails, the variable is left untouched.
istream& istream::operator>>(long& value) {
  Guard guard(*this);
  int64_t parsed = 0;
  bool range_error = false;
  if (!ExtractInteger(false, parsed, range_error)) return *this;
  value = static_cast<long>(parsed);
  if (range_error) setstate(failbit);
  return *this;
}

istream& istream::operator>>(int& value) {
  Guard guard(*this);
  int64_t parsed = 0;
  bool range_error = false;
  if (!ExtractInteger(false, parsed, range_error)) return *this;
  value = static_cast<int>(parsed);
  if (range_error) setstate(failbit);
  return *this;
}

// Here too the limit is 32 bits whatever the width of unsigned long, so the largest result is
// 4294967295.
istream& istream::operator>>(unsigned long& value) {
  Guard guard(*this);
  int64_t parsed = 0;
  bool range_error = false;
  if (!ExtractInteger(true, parsed, range_error)) return *this;
  value = static_cast<unsigned long>(parsed);
  if (range_error) setstate(failbit);
  return *this;
}

istream& istream::operator>>(unsigned int& value) {
  Guard guard(*this);
  int64_t parsed = 0;
  bool range_error = false;
  if (!ExtractInteger(true, parsed, range_error)) return *this;
  value = static_cast<unsigned int>(parsed);
  if (range_error) setstate(failbit);
  return *this;
}

istream& istream::operator>>(short& value) {
  Guard guard(*this);
  int64_t parsed = 0;
  bool range_error = false;
  if (!ExtractInteger(false, parsed, range_error)) return *this;
  // A second clamp, for values that fit 32 bits but not a short: "40000" stores 32767 and sets
  // fail.
  if (parsed > std::numeric_limits<short>::max()) {
    value = std::numeric_limits<short>::max();
    range_error = true;
  } else if (parsed < std::numeric_limits<short>::min()) {
    value = std::numeric_limits<short>::min();
    range_error = true;
  } else {
    value = static_cast<short>(parsed);
  }
  if (range_error) setstate(failbit);
  return *this;
}

istream& istream::operator>>(unsigned short& value) {
  Guard guard(*this);
  int64_t parsed = 0;
  bool range_error = false;
  if (!ExtractInteger(true, parsed, range_error)) return *this;
  // The unsigned result read as a signed 32-bit value must lie in -32768 .. 65535.
  int32_t as_signed = static_cast<int32_t>(static_cast<uint32_t>(parsed));
  // "-1" arrives as 4294967295, reads as -1 and is stored as 65535 without failure. "70000" is out
  // of range, so it stores 65535 and sets fail.
  if (range_error || as_signed < -32768 || as_signed > 65535) {
    value = 65535;
    range_error = true;
  } else {
    value = static_cast<unsigned short>(as_signed);
  }
  if (range_error) setstate(failbit);
  return *this;
}

istream& istream::extract(char* buffer, int size) {
  Guard guard(*this);
  int limit = size;
  // The width counts the terminating 0, so a width of 5 takes at most 4 characters. It is reset
  // before the checks below, and so is used up even when the extraction fails.
  if (width() > 0 && width() < limit) limit = width();
  width(0);
  if (buffer == nullptr || limit < 2) {
    if (buffer != nullptr && limit == 1) buffer[0] = 0;
    setstate(failbit);
    return *this;
  }
  buffer[0] = 0;
  bool was_good = rdstate() == 0;
  if (!ipfx(true)) {
    // Tells a stream that ran out while skipping white space, which ends with eof, fail and bad
    // all set, from one that was already in error before this call.
    if (was_good && eof()) setstate(badbit);
    return *this;
  }
  int taken = 0;
  int c = rdbuf()->sgetc();
  while (taken < limit - 1 && c != kEof && !std::isspace(c)) {
    buffer[taken++] = static_cast<char>(c);
    rdbuf()->sbumpc();
    c = rdbuf()->sgetc();
  }
  buffer[taken] = 0;
  // An empty word gets this far only with skipws off, because otherwise ipfx stops at a character
  // that is not white space. A word cut off by the limit is no failure; its rest stays in the
  // stream.
  if (taken == 0) setstate(c == kEof ? (eofbit | failbit | badbit) : failbit);
  else if (c == kEof) setstate(eofbit);
  return *this;
}

// The state is neither tested nor cleared: a stream at its end can be repositioned, but reads go
// on failing until clear() is called.
istream& istream::seekg(streampos position) {
  Guard guard(*this);
  if (rdbuf() == nullptr || rdbuf()->seekpos(position, in) == kEof) setstate(failbit);
  return *this;
}

istream& istream::seekg(streamoff offset, int direction) {
  Guard guard(*this);
  if (rdbuf() == nullptr || rdbuf()->seekoff(offset, direction, in) == kEof) setstate(failbit);
  return *this;
}

streampos istream::tellg() {
  Guard guard(*this);
  streampos position = rdbuf() == nullptr ? kEof : rdbuf()->seekoff(0, cur, in);
  if (position == kEof) setstate(failbit);
  return position;
}

// ---------------------------------------------------------------- ostream

ostream::ostream() = default;

ostream::ostream(streambuf* buffer) { init(buffer); }

ostream::~ostream() = default;

bool ostream::opfx() {
  if (rdstate() != 0) {
    setstate(failbit);
    return false;
  }
  FlushTie();
  return true;
}

// Runs after the bytes of an operation, so a width lasts for one output. An operation refused by
// opfx never gets here and leaves the width set.
void ostream::osfx() {
  width(0);
  if ((flags() & unitbuf) && rdbuf()->sync() == kEof) clear(failbit | badbit);
  if (flags() & stdio) {
    std::fflush(stdout);
    std::fflush(stderr);
  }
}

ostream& ostream::WriteGuarded(const void* bytes, int n) {
  Guard guard(*this);
  if (n < 0 || (n > 0 && bytes == nullptr)) {
    setstate(failbit);
    return *this;
  }
  if (!opfx()) return *this;
  // A write of 0 bytes skips the buffer but still flushes the tie and runs the suffix.
  if (n > 0 && rdbuf()->sputn(static_cast<const char*>(bytes), n) < n) setstate(failbit | badbit);
  osfx();
  return *this;
}

// Pads in runs of up to 64 bytes: a count of 150 goes out as 64, 64 and 22. A short write sets the
// state, which ends the loop.
void ostream::PutFill(int count) {
  char run[64];
  std::memset(run, fill(), sizeof(run));
  while (count > 0 && rdstate() == 0) {
    int n = std::min<int>(count, sizeof(run));
    if (rdbuf()->sputn(run, n) < n) setstate(failbit | badbit);
    count -= n;
  }
}

// Width 8 with "-" and "42" leaves 5 fill characters: after the number for left, between sign and
// digits for internal, in front otherwise. Text longer than the width is written whole.
void ostream::PutPadded(const char* prefix, const char* digits) {
  int prefix_length = static_cast<int>(std::strlen(prefix));
  int digits_length = static_cast<int>(std::strlen(digits));
  int pad = std::max(0, width() - prefix_length - digits_length);
  long adjust = flags() & adjustfield;
  // Checks the state before each piece, so nothing follows a piece that failed.
  auto put = [this](const char* text, int n) {
    if (n > 0 && rdstate() == 0 && rdbuf()->sputn(text, n) < n) setstate(failbit | badbit);
  };
  if (adjust & left) {
    put(prefix, prefix_length);
    put(digits, digits_length);
    PutFill(pad);
  } else if (adjust & internal) {
    put(prefix, prefix_length);
    PutFill(pad);
    put(digits, digits_length);
  } else {
    PutFill(pad);
    put(prefix, prefix_length);
    put(digits, digits_length);
  }
}

ostream& ostream::operator<<(unsigned char c) {
  Guard guard(*this);
  if (!opfx()) return *this;
  int pad = std::max(0, width() - 1);
  bool left_adjust = (flags() & left) != 0;
  if (!left_adjust) PutFill(pad);
  // A refused byte is offered a second time, and the stream is marked only if that fails as well.
  if (rdstate() == 0 && rdbuf()->sputc(c) == kEof && rdbuf()->sputc(c) == kEof) setstate(failbit | badbit);
  if (left_adjust) PutFill(pad);
  osfx();
  return *this;
}

ostream& ostream::operator<<(const char* text) {
  Guard guard(*this);
  if (text == nullptr) {
    setstate(failbit);
    return *this;
  }
  if (!opfx()) return *this;
  // Text has no sign or base prefix: internal padding goes in front.
  long saved = flags();
  // Replaces the adjustment for this one call; the saved flags are put back before the suffix
  // runs.
  if (flags() & internal) setf(right, adjustfield);
  PutPadded("", text);
  flags(saved);
  osfx();
  return *this;
}

// Builds the sign or base prefix apart from the digits so that internal padding can go between
// them: 255 with hex, showbase, internal, width 10 and fill '0' comes out as 0x000000ff.
ostream& ostream::PutInteger(bool negative, uint64_t magnitude, bool is_32bit) {
  Guard guard(*this);
  if (!opfx()) return *this;
  char prefix[4] = "";
  char digits[32];
  long base_flags = flags() & basefield;
  bool upper = (flags() & uppercase) != 0;
  // Compared for equality, so having both oct and hex set falls through to decimal.
  if (base_flags == oct || base_flags == hex) {
    // Octal and hex show the value's two's-complement bit pattern.
    uint64_t bits = negative ? 0 - magnitude : magnitude;
    // Negation happens in 64 bits, so an int is cut back to its own width: -1 prints as ffffffff
    // and not as sixteen f's.
    if (is_32bit) bits &= 0xFFFFFFFFull;
    if (base_flags == oct) {
      std::snprintf(digits, sizeof(digits), "%llo", static_cast<unsigned long long>(bits));
      if ((flags() & showbase) && bits != 0) std::strcpy(prefix, "0");
    } else {
      std::snprintf(digits, sizeof(digits), upper ? "%llX" : "%llx", static_cast<unsigned long long>(bits));
      if ((flags() & showbase) && bits != 0) std::strcpy(prefix, upper ? "0X" : "0x");
    }
  } else {
    std::snprintf(digits, sizeof(digits), "%llu", static_cast<unsigned long long>(magnitude));
    if (negative) {
      std::strcpy(prefix, "-");
    } else if ((flags() & showpos) && magnitude != 0) {
      std::strcpy(prefix, "+");
    }
  }
  PutPadded(prefix, digits);
  osfx();
  return *this;
}

namespace {

uint64_t Magnitude(int64_t value) {
  // Negating in unsigned arithmetic keeps the smallest int64_t defined, where -value would
  // overflow; it yields 2 to the power 63.
  return value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
}

}  // namespace

ostream& ostream::operator<<(long value) { return PutInteger(value < 0, Magnitude(value), false); }

ostream& ostream::operator<<(int value) { return PutInteger(value < 0, Magnitude(value), true); }

ostream& ostream::operator<<(unsigned long value) { return PutInteger(false, value, false); }

ostream& ostream::operator<<(unsigned int value) { return PutInteger(false, value, true); }

// Does not go through opfx, so the buffer is synced even when the stream is already in error.
// FlushTie relies on this for tied streams.
ostream& ostream::flush() {
  Guard guard(*this);
  if (rdbuf() == nullptr || rdbuf()->sync() == kEof) setstate(failbit);
  return *this;
}

ostream& ostream::seekp(streampos position) {
  Guard guard(*this);
  if (rdbuf() == nullptr || rdbuf()->seekpos(position, out) == kEof) setstate(failbit);
  return *this;
}

ostream& ostream::seekp(streamoff offset, int direction) {
  Guard guard(*this);
  if (rdbuf() == nullptr || rdbuf()->seekoff(offset, direction, out) == kEof) setstate(failbit);
  return *this;
}

// Asks for a move of 0 bytes from the current position in out mode, so a buffer with separate read
// and write positions can answer for the write side.
streampos ostream::tellp() {
  Guard guard(*this);
  streampos position = rdbuf() == nullptr ? kEof : rdbuf()->seekoff(0, cur, out);
  if (position == kEof) setstate(failbit);
  return position;
}

ostream& endl(ostream& stream) {
  // The newline is ordinary formatted output, so a pending width pads it and is then reset.
  stream << '\n';
  return stream.flush();
}

// The char overload is chosen, so one 0 byte is written; an empty string would write nothing.
ostream& ends(ostream& stream) { return stream << '\0'; }

// ---------------------------------------------------------------- iostream

iostream::iostream() = default;

// Both stream halves share one ios and are default-constructed, so one init attaches the buffer
// for input and output alike. skipws was already set by the istream constructor.
iostream::iostream(streambuf* buffer) { init(buffer); }

iostream::~iostream() = default;

// ---------------------------------------------------------------- FormatToBuffer

int FormatToBuffer(char* buffer, size_t capacity, const char* format, ...) {
  if (buffer == nullptr || capacity == 0 || format == nullptr) return -1;
  va_list args;
  va_start(args, format);
  int length = std::vsnprintf(buffer, capacity, format, args);
  va_end(args);
  if (length < 0) {
    buffer[0] = 0;
    return -1;
  }
  // vsnprintf answers the length the full text needs without the 0. Eight characters into a
  // capacity of 8 therefore do not fit: the buffer holds the first seven and the answer is -1.
  return static_cast<size_t>(length) < capacity ? length : -1;
}

}  // namespace qor::io
