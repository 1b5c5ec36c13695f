// Memory buffer and the classic string streams on it.
#include "core/base/strstream.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace qor::io {

namespace {

// First area of a dynamic buffer; it doubles from there.
constexpr int kFirstDynamicSize = 128;

}  // namespace

// No area is allocated here; the first character put goes through overflow, which makes one.
strstreambuf::strstreambuf() : dynamic_(true) {}

// The size hint is not used: the first area has kFirstDynamicSize bytes whatever is passed.
strstreambuf::strstreambuf(int) : dynamic_(true) {}

// A null area or a size of 0 or less leaves a static buffer without any area, on which puts and
// reads answer kEof.
strstreambuf::strstreambuf(char* area, int size, char* put_start) {
  if (area == nullptr || size <= 0) return;
  char* end = area + size;
  setb(area, end, false);
  // Without a usable put_start the whole area is readable and nothing can be put. Otherwise
  // put_start splits it: with size 10 and put_start at area + 4, 4 bytes can be read at once and 6
  // can be written.
  if (put_start == nullptr || put_start < area || put_start > end) {
    setg(area, area, end);
    high_water_ = end;
  } else {
    setg(area, area, put_start);
    setp(put_start, end);
    high_water_ = put_start;
  }
}

// Read only: the area is never written through (there is no put area).
strstreambuf::strstreambuf(const char* area, int size) : strstreambuf(const_cast<char*>(area), size, nullptr) {}

strstreambuf::~strstreambuf() {
  // A static area belongs to the caller, and a frozen one to whoever called str().
  if (dynamic_ && !frozen_) delete[] base();
}

// A put moves only pptr, so the get area lags behind what was written. This runs before a read, a
// seek or a growth relies on either end.
void strstreambuf::TrackHighWater() {
  if (pptr() != nullptr && pptr() > high_water_) high_water_ = pptr();
  if (eback() != nullptr && egptr() < high_water_) setg(eback(), gptr(), high_water_);
}

int strstreambuf::pcount() const {
  if (base() == nullptr) return 0;
  char* furthest = std::max(high_water_, pptr());
  return static_cast<int>(furthest - base());
}

char* strstreambuf::str() {
  // Freezing stops both growth and the delete in the destructor, so the answered pointer stays
  // valid after the buffer is gone.
  freeze(1);
  TrackHighWater();
  return base();
}

void strstreambuf::freeze(int n) {
  if (dynamic_) frozen_ = n != 0;
}

int strstreambuf::overflow(int c) {
  // kEof carries no character to store, so there is nothing to do and the call succeeds.
  if (c == kEof) return 0;
  if (pptr() != nullptr && pptr() < epptr()) return sputc(c);
  if (!dynamic_ || frozen_) return kEof;
  TrackHighWater();
  int64_t old_size = blen();
  if (old_size >= std::numeric_limits<int32_t>::max()) return kEof;
  // Sizes run 128, 256, 512 and so on; the 64-bit arithmetic lets the doubling pass the int limit
  // before it is cut back to it.
  int64_t new_size = std::min<int64_t>(std::max<int64_t>(old_size * 2, kFirstDynamicSize),
                                       std::numeric_limits<int32_t>::max());
  char* fresh = new (std::nothrow) char[static_cast<size_t>(new_size)];
  if (fresh == nullptr) return kEof;
  char* old = base();
  // Positions are kept as offsets, because the pointers into the old area mean nothing once it is
  // deleted.
  int put = old ? static_cast<int>(pptr() - old) : 0;
  int get = (old && gptr()) ? static_cast<int>(gptr() - old) : 0;
  int written = old ? static_cast<int>(high_water_ - old) : 0;
  if (written > 0) std::memcpy(fresh, old, static_cast<size_t>(written));
  delete[] old;
  setb(fresh, fresh + new_size, false);
  setp(fresh, fresh + new_size);
  // setp puts pptr back at the start of the area, so the put position has to be restored by hand.
  pbump(put);
  high_water_ = fresh + written;
  setg(fresh, fresh + get, high_water_);
  return sputc(c);
}

int strstreambuf::underflow() {
  TrackHighWater();
  if (gptr() != nullptr && gptr() < egptr()) return static_cast<unsigned char>(*gptr());
  return kEof;
}

streampos strstreambuf::seekoff(streamoff offset, int direction, int mode) {
  if (!(mode & (ios::in | ios::out))) return kEof;
  if (direction != ios::beg && direction != ios::cur && direction != ios::end) return kEof;
  TrackHighWater();
  // The bounds come from the bytes written and not from the area's size, so a seek cannot expose
  // bytes that were never set.
  int64_t extent = base() ? high_water_ - base() : 0;
  streampos result = kEof;
  if (mode & ios::in) {
    int64_t current = gptr() ? gptr() - eback() : 0;
    int64_t from = direction == ios::beg ? 0 : direction == ios::cur ? current : extent;
    int64_t position = from + offset;
    if (position < 0 || position > extent) return kEof;
    if (eback() != nullptr) setg(eback(), eback() + position, high_water_);
    result = static_cast<streampos>(position);
  }
  if (mode & ios::out) {
    // A read-only buffer has no put area; an empty dynamic one has none yet.
    if (pbase() == nullptr && !(dynamic_ && base() == nullptr)) return kEof;
    // Put positions count from pbase, which in a static buffer with a put_start lies beyond the
    // start of the area that get positions count from.
    int64_t written = pbase() ? high_water_ - pbase() : 0;
    int64_t current = pbase() ? pptr() - pbase() : 0;
    int64_t from = direction == ios::beg ? 0 : direction == ios::cur ? current : written;
    int64_t position = from + offset;
    if (position < 0 || position > written) return kEof;
    if (pbase() != nullptr) {
      char* start = pbase();
      // pptr is moved by resetting it to the start and bumping it forward; high_water_ stays, so
      // seeking back does not shorten the text.
      setp(start, epptr());
      pbump(static_cast<int>(position));
    }
    result = static_cast<streampos>(position);
  }
  return result;
}

// ---------------------------------------------------------------- string streams

strstream::strstream() { init(new strstreambuf, true); }

strstream::~strstream() = default;

ostrstream::ostrstream() { init(new strstreambuf, true); }

ostrstream::~ostrstream() = default;

namespace {

int TextSize(const char* text, int size) {
  if (text == nullptr) return 0;
  // A negative size would let reads run past the caller's array: bound it by the 0 byte instead.
  if (size <= 0) return static_cast<int>(std::min<size_t>(std::strlen(text), std::numeric_limits<int>::max()));
  return size;
}

}  // namespace

istrstream::istrstream(const char* text) : istrstream(text, 0) {}

istrstream::istrstream(const char* text, int size) {
  init(new strstreambuf(text, TextSize(text, size)), true);
}

istrstream::~istrstream() = default;

}  // namespace qor::io
