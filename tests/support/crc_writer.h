// A stream that sums a saved form instead of keeping it: its length and CRC, as a memory writer's bytes
// would give them, without growing a buffer of the whole form (a campaign tree is a megabyte, and the
// long campaign tests digest one every few days).
#pragma once

#include <cstdint>

#include "core/base/classic_stream.h"
#include "core/base/crc32.h"

namespace qor::test {

class CrcWriter {
 public:
  CrcWriter();
  CrcWriter(const CrcWriter&) = delete;
  CrcWriter& operator=(const CrcWriter&) = delete;

  io::ostream& Stream() { return stream_; }
  // Bytes written so far.
  uint64_t Length() const { return buffer_.Position(); }
  // The CRC of the bytes written so far, as Crc32::AddBytes over all of them gives it.
  uint32_t Value() { return buffer_.Sum().Value(); }

 private:
  // Bytes gather in a fixed area and are summed when it fills. The only seek a saved form makes is a
  // position marker's tellp; a seek that would move back over summed bytes is refused.
  class Buffer : public io::streambuf {
   public:
    Buffer();
    int sync() override { return 0; }
    io::streampos seekoff(io::streamoff offset, int direction, int mode = io::ios::in | io::ios::out) override;
    io::streampos seekpos(io::streampos position, int mode = io::ios::in | io::ios::out) override;
    int xsputn(const char* bytes, int n) override;
    int overflow(int c = io::kEof) override;

    uint64_t Position() const { return summed_ + static_cast<uint64_t>(pptr() - pbase()); }
    const Crc32& Sum();

   private:
    void SumArea();

    static constexpr int kAreaSize = 1 << 16;
    Crc32 crc_;
    uint64_t summed_ = 0;
    char area_[kAreaSize];
  };

  Buffer buffer_;
  io::ostream stream_;
};

}  // namespace qor::test
