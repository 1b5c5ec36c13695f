// The context that travels with every change of a game object: refresh depth, visibility, who is told, cause.
#pragma once

#include <cstdint>

namespace qor {

class Crc32;
namespace io {
class istream;
class ostream;
}  // namespace io

// A small value object passed by reference and copied whenever a step needs a variant of it. The
// GameRoot keeps contexts in its saved state, so the six fields have a fixed 24-byte stream form.
class NotifyContext {
 public:
  NotifyContext() = default;
  NotifyContext(const NotifyContext& other) = default;
  NotifyContext& operator=(const NotifyContext& other) = default;
  virtual ~NotifyContext() = default;

  void CopyConstruct(const NotifyContext& other) { *this = other; }
  NotifyContext& Assign(const NotifyContext& other);

  // Side 1 answers notifySide1, side 2 notifySide2, any other side 0.
  int32_t NotifiesSide(int32_t side) const;
  // Sides other than 1 and 2 are ignored.
  void SetNotifiesSide(int32_t side, int32_t value);

  // The six fields as little-endian int32 in declaration order; errors show in the stream's fail bit.
  int32_t Read(io::istream& in);
  int32_t Write(io::ostream& out) const;
  int32_t AddToCrc(Crc32& crc) const;

  // What a view refresh copies: 1 every property, 2 the name only, anything else nothing.
  int32_t syncMode = 1;
  // Mask compared with a copy's visibility mode: 1 normal, 2 frozen copies only, 3 every copy.
  int32_t visibleSides = 1;
  int32_t notifySide1 = 1;
  int32_t notifySide2 = 1;
  // The command or event that caused the change; copied into every notification it posts.
  int32_t causeSerial = 0;
  int32_t causeCode = 0;
};

}  // namespace qor
