// Fuzz target: a checkpoint file as ReadCheckpointFile reads it from disk; a file it accepts writes out
// again to the same bytes.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "net/checkpoint_file.h"
#include "support/fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qor::net;
  // One file per process, rewritten for every input.
  static const std::string path =
      (std::filesystem::temp_directory_path() / ("qor-checkpoint-fuzz-" + std::to_string(::getpid()) + ".qcp")).string();
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return 0;
  const bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
  std::fclose(file);
  if (!written) return 0;
  CheckpointRecord record;
  std::string error;
  ReadCheckpointFile(path, record, &error);
  std::remove(path.c_str());
  if (record.valid != error.empty()) __builtin_trap();
  if (!record.valid) return 0;
  qor::test::NoteFuzzInputAccepted();
  const Bytes again = EncodeCheckpoint(record.metadata, record.payload, record.automatic != 0);
  if (again.size() != size) __builtin_trap();
  for (size_t i = 0; i < size; ++i) {
    if (again[i] != data[i]) __builtin_trap();
  }
  CheckpointRecord decoded;
  if (!DecodeCheckpoint(ByteSpan(data, size), decoded).empty() || !(decoded.metadata == record.metadata)) __builtin_trap();
  return 0;
}
