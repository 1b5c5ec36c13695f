// World replicas taken apart into their words and records and put together again, for tests, fuzz targets
// and benchmarks that build replicas no game would send: bad headers, bad records, chains, cycles.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>

#include "net/byte_codec.h"
#include "net/world_replica.h"

namespace qor::test {

struct ReplicaParts {
  uint8_t magic[4] = {'W', 'R', 'P', '1'};
  uint32_t version = net::kWorldReplicaVersion;
  net::ReplicaClockWords clock{};
  // The header's count; none: the number of records.
  std::optional<uint32_t> count;
  net::ReplicaRecordList records;
  // After the last record.
  net::Bytes trailing;

  // The record of (key, view); null when there is none.
  net::ReplicaObjectRecord* Find(uint32_t key, uint32_t view) {
    for (net::ReplicaObjectRecord& record : records) {
      if (record.key == key && record.view == view) return &record;
    }
    return nullptr;
  }
};

// Walks a well-formed replica (as a capture writes it): its header words into `out` (records and trailing
// bytes left alone), then each record in turn to `visit` with its payload's bytes, in place. False for anything
// else.
template <typename Visit>
bool WalkReplica(net::ByteSpan bytes, ReplicaParts& out, size_t& end, Visit visit) {
  size_t cursor = 4;
  if (bytes.size() < net::kWorldReplicaHeaderSize) return false;
  std::memcpy(out.magic, bytes.data(), 4);
  if (!net::ReadU32(bytes, cursor, out.version)) return false;
  for (uint32_t& word : out.clock) {
    if (!net::ReadU32(bytes, cursor, word)) return false;
  }
  uint32_t count = 0;
  if (!net::ReadU32(bytes, cursor, count)) return false;
  out.count = count;
  for (uint32_t i = 0; i < count; ++i) {
    net::ReplicaObjectRecord record;
    uint32_t length = 0;
    net::ByteSpan payload;
    if (!net::ReadU32(bytes, cursor, record.key) || !net::ReadU32(bytes, cursor, record.view) ||
        !net::ReadU32(bytes, cursor, record.parentKey) || !net::ReadU32(bytes, cursor, record.hasChildren) ||
        !net::ReadU32(bytes, cursor, record.childSetVersion) || !net::ReadU32(bytes, cursor, length) ||
        !net::ReadBytes(bytes, cursor, length, payload)) {
      return false;
    }
    visit(std::move(record), payload);
  }
  end = cursor;
  return true;
}

// A well-formed replica's parts (as a capture writes it); false for anything else.
inline bool SplitReplica(net::ByteSpan bytes, ReplicaParts& out) {
  out = ReplicaParts();
  size_t end = 0;
  const bool split = WalkReplica(bytes, out, end, [&](net::ReplicaObjectRecord&& record, net::ByteSpan payload) {
    // Room for every record the bytes can hold at once: the tests of the record limit split half a million.
    if (out.records.empty()) {
      out.records.reserve(
          std::min<size_t>(*out.count, (bytes.size() - net::kWorldReplicaHeaderSize) / net::kReplicaObjectHeaderSize));
    }
    record.payload.assign(payload.begin(), payload.end());
    out.records.push_back(std::move(record));
  });
  out.count.reset();  // a split replica's count is its records'
  if (!split) return false;
  out.trailing.assign(bytes.begin() + static_cast<std::ptrdiff_t>(end), bytes.end());
  return true;
}

// The number of records of a well-formed replica with no bytes after its last record, walked as SplitReplica
// walks it but copying no payload: half a million records split cost as many payloads made and freed.
inline std::optional<size_t> ReplicaRecordCount(net::ByteSpan bytes) {
  ReplicaParts header;
  size_t end = 0;
  size_t records = 0;
  if (!WalkReplica(bytes, header, end, [&](net::ReplicaObjectRecord&&, net::ByteSpan) { ++records; }) ||
      end != bytes.size()) {
    return std::nullopt;
  }
  return records;
}

inline net::Bytes JoinReplica(const ReplicaParts& parts) {
  size_t size = net::kWorldReplicaHeaderSize + parts.trailing.size();
  for (const net::ReplicaObjectRecord& record : parts.records) {
    size += net::kReplicaObjectHeaderSize + record.payload.size();
  }
  net::Bytes out;
  out.reserve(size);
  net::AppendBytes(out, net::ByteSpan(parts.magic, 4));
  net::AppendU32(out, parts.version);
  for (uint32_t word : parts.clock) net::AppendU32(out, word);
  net::AppendU32(out, parts.count.value_or(static_cast<uint32_t>(parts.records.size())));
  for (const net::ReplicaObjectRecord& record : parts.records) {
    net::AppendU32(out, record.key);
    net::AppendU32(out, record.view);
    net::AppendU32(out, record.parentKey);
    net::AppendU32(out, record.hasChildren);
    net::AppendU32(out, record.childSetVersion);
    net::AppendU32(out, static_cast<uint32_t>(record.payload.size()));
    net::AppendBytes(out, record.payload);
  }
  net::AppendBytes(out, parts.trailing);
  return out;
}

// A payload as small as a record may carry: the instance number and a status word naming the view.
inline net::Bytes MinimalReplicaPayload(uint32_t key, uint32_t view) {
  net::Bytes payload;
  payload.reserve(8);
  net::AppendU32(payload, key & 0xFFFFFFu);
  net::AppendU32(payload, 0x80000000u | (view << 4));
  return payload;
}

// Gives a record (and its payload) another instance number.
inline void RenumberReplicaRecord(net::ReplicaObjectRecord& record, uint32_t instance) {
  record.key = (record.key & 0xFF000000u) | (instance & 0xFFFFFFu);
  for (int i = 0; i < 4; ++i) record.payload[i] = static_cast<uint8_t>(((instance & 0xFFFFFFu) >> (8 * i)) & 0xFF);
}

}  // namespace qor::test
