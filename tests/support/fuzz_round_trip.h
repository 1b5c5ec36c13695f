// The one round trip every fuzz target checks on what it read: read, write, read the written bytes, write
// again; the second written form must equal the first.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "core/base/classic_stream.h"
#include "core/base/crc32.h"
#include "core/objects/object_registry.h"
#include "core/base/save_stream.h"
#include "support/fuzz_targets.h"

namespace qor::test {

// A fault a fuzz target found: the replay driver and libFuzzer both stop on it.
[[noreturn]] inline void FuzzFault() { __builtin_trap(); }

// One saved form a target reads: how to make an empty thing, read it from a stream and write it to one
// (each answering whether it went well), what to ask of the first thing read, and what to do before a
// thing is freed.
template <class T>
struct FuzzForm {
  std::function<std::unique_ptr<T>()> make;
  std::function<bool(T&, io::istream&)> read;
  std::function<bool(const T&, io::ostream&)> write;
  // Checksums, validation and queries on the first thing read, after it was written; may be empty.
  std::function<void(T&)> probe;
  // Before a thing is freed, and before the second read (a game object leaves the registry, so the
  // second copy can take its key); may be empty.
  std::function<void(T&)> release;
  // Big enough for any form a target reads; a form past it is a fault (writing failed).
  uint64_t writer_limit = uint64_t{1} << 24;
};

// The bytes `form` writes for `thing`; a failed write is a fault: whatever was read can be written again.
template <class T>
std::vector<uint8_t> FuzzWritten(const T& thing, const FuzzForm<T>& form) {
  io::MemoryWriter writer(form.writer_limit);
  if (!form.write(thing, writer.Stream()) || !io::IsStreamGood(writer.Stream())) FuzzFault();
  return writer.TakeBytes();
}

// Everything left in the stream, for a form whose reader takes bytes or text rather than a stream.
// Read straight into the vector's storage: a chunk copied over from char to uint8_t is a loop a byte at a
// time in the unoptimised test build, a tenth of a battle-state round. The first chunk is all the stream
// says it holds, so a memory stream's rest takes one block, not a chain of them grown chunk by chunk.
inline std::vector<uint8_t> FuzzStreamRest(io::istream& in) {
  constexpr size_t kChunk = 4096;
  std::vector<uint8_t> bytes;
  size_t chunk = std::max(kChunk, static_cast<size_t>(std::max(in.rdbuf()->in_avail(), 0)) + 1);
  while (true) {
    const size_t had = bytes.size();
    bytes.resize(had + chunk);
    in.read(bytes.data() + had, static_cast<int>(chunk));
    const int got = std::max(in.gcount(), 0);
    bytes.resize(had + static_cast<size_t>(got));
    if (got < static_cast<int>(chunk)) break;
    chunk = kChunk;
  }
  return bytes;
}

// Reads `bytes` into a new thing. When that fails: false, nothing else. Otherwise the input is noted as
// accepted (NoteFuzzInputAccepted), and the thing is written, probed, its written bytes read into a second
// new thing and written again; that read must succeed and the second form must equal the first, else it is
// a fault. Answers true then.
template <class T>
bool FuzzRoundTrip(std::span<const uint8_t> bytes, const FuzzForm<T>& form) {
  std::unique_ptr<T> first = form.make();
  if (first == nullptr) FuzzFault();
  bool read = false;
  {
    io::MemoryReader reader(bytes);
    read = form.read(*first, reader.Stream());
  }
  if (!read) {
    if (form.release) form.release(*first);
    return false;
  }
  NoteFuzzInputAccepted();
  std::vector<uint8_t> once = FuzzWritten(*first, form);
  if (form.probe) form.probe(*first);
  if (form.release) form.release(*first);
  first.reset();

  std::unique_ptr<T> second = form.make();
  io::MemoryReader again(once);
  const bool read_again = form.read(*second, again.Stream());
  const bool same = read_again && FuzzWritten(*second, form) == once;
  if (form.release) form.release(*second);
  if (!same) FuzzFault();
  return true;
}

template <class T>
bool FuzzRoundTrip(const uint8_t* data, size_t size, const FuzzForm<T>& form) {
  return FuzzRoundTrip(std::span<const uint8_t>(data, size), form);
}

// A saved form read and written by the thing's own Read and Write, each answering nonzero on success.
template <class T>
FuzzForm<T> ReadWriteForm(std::function<std::unique_ptr<T>()> make, std::function<void(T&)> probe = {}) {
  FuzzForm<T> form;
  form.make = std::move(make);
  form.read = [](T& thing, io::istream& in) { return thing.Read(in) != 0; };
  form.write = [](const T& thing, io::ostream& out) { return thing.Write(out) != 0; };
  form.probe = std::move(probe);
  return form;
}

template <class T>
FuzzForm<T> ReadWriteForm(std::function<void(T&)> probe = {}) {
  return ReadWriteForm<T>([] { return std::make_unique<T>(); }, std::move(probe));
}

// The saved form of a game-object class (master or view, as its status word says): Read and Write
// answering 1, the checksum and validation asked of the first copy before `probe`, and every copy taken
// out of the registry before it is freed.
template <class T>
FuzzForm<T> GameObjForm(std::function<std::unique_ptr<T>()> make, std::function<void(T&)> probe = {}) {
  FuzzForm<T> form = ReadWriteForm<T>(std::move(make), [probe = std::move(probe)](T& object) {
    Crc32 crc;
    object.AddToCrc(crc);
    object.Validate();
    if (probe) probe(object);
  });
  form.read = [](T& object, io::istream& in) { return object.Read(in) == 1; };
  form.write = [](const T& object, io::ostream& out) { return object.Write(out) == 1; };
  form.release = [](T& object) { UnregisterObject(&object); };
  return form;
}

template <class T>
FuzzForm<T> GameObjForm(std::function<void(T&)> probe = {}) {
  return GameObjForm<T>([] { return std::make_unique<T>(); }, std::move(probe));
}

// The saved form of an event: Load then the stream's state, Save then the stream's state.
template <class T>
FuzzForm<T> EventForm(std::function<std::unique_ptr<T>()> make, std::function<void(T&)> probe = {}) {
  FuzzForm<T> form;
  form.make = std::move(make);
  form.read = [](T& event, io::istream& in) {
    event.Load(in);
    return io::IsStreamGood(in);
  };
  form.write = [](const T& event, io::ostream& out) {
    event.Save(out);
    return io::IsStreamGood(out);
  };
  form.probe = [probe = std::move(probe)](T& event) {
    Crc32 crc;
    event.Checksum(crc);
    if (probe) probe(event);
  };
  return form;
}

}  // namespace qor::test
