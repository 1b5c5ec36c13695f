// File buffer over POSIX descriptors and the classic file streams on it.
#include "core/base/file_stream.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

namespace qor::io {

// ---------------------------------------------------------------- filebuf

filebuf::filebuf() = default;

filebuf::~filebuf() {
  // Pending output has to go out here, while sync is still this class's own; a failed write cannot
  // be reported from a destructor.
  if (fd_ != -1) close();
}

filebuf* filebuf::open(const char* name, int mode, int) {
  // Sharing (protection bits 9-11) has no counterpart in POSIX descriptors: others are never denied.
  if (fd_ != -1 || name == nullptr) return nullptr;
  // app or trunc alone counts as a request to write, so it passes the next test.
  if (mode & (ios::app | ios::trunc)) mode |= ios::out;
  if (!(mode & (ios::in | ios::out))) return nullptr;
  // One flag demands that the file exists, the other that it does not.
  if ((mode & ios::nocreate) && (mode & ios::noreplace)) return nullptr;
  int flags = O_CLOEXEC;
  if ((mode & ios::in) && (mode & ios::out)) {
    flags |= O_RDWR;
  } else {
    flags |= (mode & ios::out) ? O_WRONLY : O_RDONLY;
  }
  // This holds for reading too: ios::in on a missing name creates an empty file unless nocreate is
  // given.
  if (!(mode & ios::nocreate)) flags |= O_CREAT;
  if (mode & ios::noreplace) flags |= O_EXCL;
  // Plain ios::out empties an existing file, while in | out, app or ate without trunc keeps its
  // contents.
  bool truncate = (mode & ios::trunc) ||
                  ((mode & ios::out) && !(mode & (ios::in | ios::app | ios::ate | ios::noreplace)));
  if (truncate) flags |= O_TRUNC;
  if (mode & ios::app) flags |= O_APPEND;
  int fd;
  do {
    fd = ::open(name, flags, 0600);
  } while (fd == -1 && errno == EINTR);
  if (fd == -1) return nullptr;
  // ate moves to the end once, whereas O_APPEND does so before each write. fd_ is not set yet, so
  // a failed seek must release the descriptor itself.
  if ((mode & ios::ate) && ::lseek(fd, 0, SEEK_END) < 0) {
    ::close(fd);
    return nullptr;
  }
  fd_ = fd;
  text_mode_ = !(mode & ios::binary);
  pending_cr_ = false;
  allocate();
  // Empty areas send the first read to underflow and the first write to overflow, which set up the
  // real ones.
  setg(nullptr, nullptr, nullptr);
  setp(nullptr, nullptr);
  return this;
}

filebuf* filebuf::close() {
  if (fd_ == -1) return nullptr;
  // sync needs the open descriptor, and its failure is only remembered so that the descriptor is
  // still released.
  bool synced = sync() != kEof;
  bool closed = ::close(fd_) == 0;
  fd_ = -1;
  setg(nullptr, nullptr, nullptr);
  setp(nullptr, nullptr);
  pending_cr_ = false;
  return synced && closed ? this : nullptr;
}

bool filebuf::WriteRaw(const char* bytes, size_t n) {
  while (n > 0) {
    ssize_t written = ::write(fd_, bytes, n);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // A write that makes no progress counts as failed, or the loop would never end.
    if (written == 0) return false;
    bytes += written;
    n -= static_cast<size_t>(written);
  }
  return true;
}

bool filebuf::WritePending() {
  const char* begin = pbase();
  const char* end = pptr();
  // The area is dropped before writing, so after a failure its bytes are lost rather than written
  // twice by a later sync.
  setp(nullptr, nullptr);
  if (!text_mode_) return WriteRaw(begin, static_cast<size_t>(end - begin));
  char expanded[2 * kDefaultAreaSize];
  size_t used = 0;
  for (const char* at = begin; at < end; ++at) {
    // One character may take two places, so room for both is made before it is looked at.
    if (used + 2 > sizeof(expanded)) {
      if (!WriteRaw(expanded, used)) return false;
      used = 0;
    }
    if (*at == '\n') expanded[used++] = '\r';
    expanded[used++] = *at;
  }
  return WriteRaw(expanded, used);
}

int filebuf::sync() {
  if (fd_ == -1) return kEof;
  int result = 0;
  if (pptr() > pbase() && !WritePending()) result = kEof;
  if (gptr() < egptr() || pending_cr_) {
    // Give the unread input back to the file, counting the disk bytes it stands for.
    off_t unread = egptr() - gptr();
    // Example: "a\r\nb" was read and only 'a' taken. Two characters are unread, the CR LF adds
    // one, and the seek of -3 from offset 4 lands on offset 1.
    if (text_mode_) {
      for (ptrdiff_t i = gptr() - eback(); i < egptr() - eback(); ++i) unread += crlf_[i] ? 1 : 0;
      // The held CR has been read from disk but is not in the get area.
      unread += pending_cr_ ? 1 : 0;
    }
    if (::lseek(fd_, -unread, SEEK_CUR) < 0) result = kEof;
  }
  setg(nullptr, nullptr, nullptr);
  pending_cr_ = false;
  return result;
}

streampos filebuf::seekoff(streamoff offset, int direction, int) {
  // sync first brings the descriptor to the stream's logical position, so ios::cur counts from
  // there. Offsets are disk bytes, also in text mode.
  if (fd_ == -1 || sync() == kEof) return kEof;
  int whence = direction == ios::beg ? SEEK_SET : direction == ios::cur ? SEEK_CUR : SEEK_END;
  // An unknown direction was mapped to SEEK_END above and is refused here, before the file moves.
  if (direction != ios::beg && direction != ios::cur && direction != ios::end) return kEof;
  off_t position = ::lseek(fd_, offset, whence);
  if (position < 0 || position > std::numeric_limits<streampos>::max()) return kEof;
  return static_cast<streampos>(position);
}

int filebuf::overflow(int c) {
  // This empties a full put area and gives back read-ahead, so the new byte lands where the reader
  // stopped.
  if (fd_ == -1 || sync() == kEof) return kEof;
  if (unbuffered() || base() == nullptr) {
    if (c == kEof) return 0;
    char byte = static_cast<char>(c);
    bool ok = (text_mode_ && byte == '\n') ? WriteRaw("\r\n", 2) : WriteRaw(&byte, 1);
    // The cast keeps bytes from 0x80 up from coming back as negative numbers.
    return ok ? static_cast<unsigned char>(c) : kEof;
  }
  setp(base(), ebuf());
  if (c == kEof) return 0;
  *pptr() = static_cast<char>(c);
  pbump(1);
  return static_cast<unsigned char>(c);
}

int filebuf::underflow() {
  if (gptr() < egptr()) return static_cast<unsigned char>(*gptr());
  if (fd_ == -1) return kEof;
  // Input and output share base(), so pending output must be written before a read overwrites it.
  if (pptr() > pbase()) {
    if (!WritePending()) return kEof;
  }
  setp(nullptr, nullptr);
  bool buffered = !unbuffered() && base() != nullptr;
  // single_ has two places: one for a held CR and one for the byte read after it.
  char* area = buffered ? base() : single_;
  int capacity = buffered ? blen() : static_cast<int>(sizeof(single_));
  if (text_mode_ && static_cast<int>(crlf_.size()) < capacity) crlf_.assign(static_cast<size_t>(capacity), false);
  for (;;) {
    int start = 0;
    if (pending_cr_) {
      area[start++] = '\r';
      pending_cr_ = false;
    }
    int want = buffered ? capacity - start : 1;
    ssize_t got = ::read(fd_, area + start, static_cast<size_t>(want));
    if (got < 0) {
      if (errno == EINTR) {
        // The held CR was already moved into the area, so it is marked again for the retry.
        pending_cr_ = start > 0;
        continue;
      }
      // Any other read error is treated as end of file, after a held CR has been delivered.
      got = 0;
    }
    int raw = start + static_cast<int>(got);
    if (raw == 0) {
      setg(nullptr, nullptr, nullptr);
      return kEof;
    }
    // Binary bytes are the data as read; only text walks them for its line ends.
    if (!text_mode_) {
      setg(area, area, area + raw);
      return static_cast<unsigned char>(area[0]);
    }
    int length = 0;
    for (int i = 0; i < raw; ++i) {
      char byte = area[i];
      if (text_mode_ && byte == '\r') {
        if (i + 1 < raw && area[i + 1] == '\n') {
          area[length] = '\n';
          crlf_[length++] = true;
          ++i;
          continue;
        }
        // Example: a read ending in "x\r" delivers x and holds the CR; if the next one starts with
        // "\n", the two become one LF. At end of file got is 0, and the CR is delivered as it is.
        if (i + 1 == raw && got > 0) {
          pending_cr_ = true;
          break;
        }
      }
      area[length] = byte;
      crlf_[length++] = false;
    }
    // A read of a lone CR yields no character yet, so the loop reads on instead of returning an
    // empty area.
    if (length > 0) {
      setg(area, area, area + length);
      return static_cast<unsigned char>(area[0]);
    }
  }
}

// ---------------------------------------------------------------- file streams

fstreambase::fstreambase() { init(new filebuf, true); }

fstreambase::~fstreambase() = default;

void fstreambase::open(const char* name, int mode, int protection) {
  Guard guard(*this);
  if (rdbuf() == nullptr || rdbuf()->open(name, mode, protection) == nullptr) setstate(failbit);
}

void fstreambase::close() {
  Guard guard(*this);
  if (rdbuf() != nullptr && rdbuf()->close() != nullptr) {
    clear();
  } else {
    setstate(failbit);
  }
}

ifstream::ifstream() = default;

ifstream::ifstream(const char* name, int mode, int protection) { open(name, mode, protection); }

ifstream::~ifstream() = default;

void ifstream::open(const char* name, int mode, int protection) {
  fstreambase::open(name, mode | ios::in, protection);
}

ofstream::ofstream() = default;

ofstream::ofstream(const char* name, int mode, int protection) { open(name, mode, protection); }

ofstream::~ofstream() = default;

void ofstream::open(const char* name, int mode, int protection) {
  // A mode of just ios::binary becomes binary | out and so empties an existing file.
  fstreambase::open(name, mode | ios::out, protection);
}

}  // namespace qor::io
