// The summing stream behind the campaign digests.
#include "support/crc_writer.h"

#include <cstring>

namespace qor::test {

CrcWriter::Buffer::Buffer() { setp(area_, area_ + kAreaSize); }

// Adds the gathered bytes to the CRC and empties the area. The count moves from the put pointer
// into summed_, so Position() is the same before and after.
void CrcWriter::Buffer::SumArea() {
  const int pending = static_cast<int>(pptr() - pbase());
  if (pending == 0) return;
  crc_.AddBytes(pbase(), pending);
  summed_ += static_cast<uint64_t>(pending);
  setp(area_, area_ + kAreaSize);
}

const Crc32& CrcWriter::Buffer::Sum() {
  SumArea();
  return crc_;
}

int CrcWriter::Buffer::xsputn(const char* bytes, int n) {
  if (n <= 0) return 0;
  // Gathered bytes are summed before a long write goes straight to the CRC, since the CRC depends
  // on byte order. A write of more than kAreaSize never fits the room left, so the area is already
  // empty when the direct path runs.
  if (epptr() - pptr() < n) SumArea();
  if (n > kAreaSize) {
    crc_.AddBytes(bytes, n);
    summed_ += static_cast<uint64_t>(n);
    return n;
  }
  std::memcpy(pptr(), bytes, static_cast<size_t>(n));
  pbump(n);
  return n;
}

int CrcWriter::Buffer::overflow(int c) {
  if (c == io::kEof) return 0;
  const char byte = static_cast<char>(c);
  return xsputn(&byte, 1) == 1 ? static_cast<unsigned char>(c) : io::kEof;
}

// Answers position queries only: a zero offset from the current place or the end gives Position(),
// and a seek from the beginning is refused even at offset 0.
io::streampos CrcWriter::Buffer::seekoff(io::streamoff offset, int direction, int mode) {
  if (!(mode & io::ios::out) || offset != 0 || direction == io::ios::beg) return io::kEof;
  return static_cast<io::streampos>(Position());
}

io::streampos CrcWriter::Buffer::seekpos(io::streampos position, int mode) {
  if (!(mode & io::ios::out) || position < 0 || static_cast<uint64_t>(position) != Position()) return io::kEof;
  return position;
}

// Owned by one test on its own thread: no locks, so that writes take the stream's short way.
CrcWriter::CrcWriter() : stream_(&buffer_) {
  buffer_.SetLocking(false);
  stream_.SetLocking(false);
}

}  // namespace qor::test
