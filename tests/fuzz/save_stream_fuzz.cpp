// Fuzz target: hostile bytes through the save-stream primitives and the classic text parsing.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/base/campaign.h"
#include "core/base/save_stream.h"
#include "core/base/strstream.h"
#include "support/fuzz_targets.h"

namespace {

// What was echoed into the writer, to read back after the run.
struct Echo {
  int kind;  // 0 int32, 1 uint16, 2 string, 3 marker
  int64_t value;
  std::string text;
};

// Each op byte picks a primitive; what it reads is echoed into a small writer
// (so its limit is hit too), and a writer that stayed good must read back the same.
void RunPrimitives(const uint8_t* data, size_t size) {
  qor::io::MemoryReader reader(data, size);
  qor::io::MemoryWriter writer(1024);
  std::vector<Echo> echoes;
  for (int steps = 0; steps < 4096 && qor::io::IsStreamGood(reader); ++steps) {
    uint8_t op = 0;
    qor::ReadByte(reader, op);
    switch (op % 8) {
      case 0: {
        int32_t v = 0;
        qor::ReadInt32(reader, v);
        qor::WriteInt32(writer, v);
        echoes.push_back({0, v, {}});
        break;
      }
      case 1: {
        uint16_t v = 0;
        qor::ReadUInt16(reader, v);
        qor::WriteUInt16(writer, v);
        echoes.push_back({1, v, {}});
        break;
      }
      case 2: {
        std::string text;
        if (qor::ReadString(reader, text) == 1) {
          qor::WriteString(writer, text);
          echoes.push_back({2, 0, text});
        }
        break;
      }
      case 3:
        qor::ReadPositionMarker(reader);
        break;
      case 4: {
        qor::FlagWord word;
        word.Read(reader);
        word.Write(writer);
        echoes.push_back({0, static_cast<int32_t>(word.Value()), {}});
        break;
      }
      case 5: {
        int32_t position = 0;
        qor::ReadInt32(reader, position);
        reader.Stream().seekg(position);
        break;
      }
      case 6:
        reader.Stream().seekg(static_cast<int8_t>(op) / 8, op & 0x80 ? qor::io::ios::end : qor::io::ios::cur);
        break;
      default:
        qor::WritePositionMarker(writer);
        echoes.push_back({3, 0, {}});
        break;
    }
  }
  (void)reader.AtEnd();
  if (!qor::io::IsStreamGood(writer)) return;

  std::vector<uint8_t> bytes = writer.TakeBytes();
  qor::io::MemoryReader back(bytes.data(), bytes.size());
  for (const Echo& echo : echoes) {
    bool same = true;
    if (echo.kind == 0) {
      int32_t v = 0;
      qor::ReadInt32(back, v);
      same = v == echo.value;
    } else if (echo.kind == 1) {
      uint16_t v = 0;
      qor::ReadUInt16(back, v);
      same = v == echo.value;
    } else if (echo.kind == 2) {
      std::string text;
      same = qor::ReadString(back, text) == 1 && text == echo.text;
    } else {
      same = qor::ReadPositionMarker(back) == 1;
    }
    if (!same || !qor::io::IsStreamGood(back)) std::abort();
  }
  if (back.AtEnd() != 1) std::abort();
}

void RunText(const uint8_t* data, size_t size) {
  if (size == 0 || size > 0x100000) return;  // size 0 would mean "up to a 0 byte"
  qor::io::istrstream in(reinterpret_cast<const char*>(data), static_cast<int>(size));
  for (int steps = 0; steps < 4096; ++steps) {
    int selector = in.get();
    if (selector == qor::io::kEof) break;
    in.clear();
    switch (selector % 6) {
      case 0: {
        long v = 0;
        in >> v;
        break;
      }
      case 1: {
        short v = 0;
        in >> v;
        break;
      }
      case 2: {
        unsigned short v = 0;
        in >> v;
        break;
      }
      case 3: {
        char word[8];
        in.width(selector % 11);
        in.extract(word, sizeof(word));
        break;
      }
      case 4: {
        char line[16];
        in.getline(line, selector % 17, ',');
        break;
      }
      default:
        in.setf(selector & 1 ? qor::io::ios::hex : qor::io::ios::dec, qor::io::ios::basefield);
        break;
    }
    in.clear();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Each input runs in a fresh campaign of its own.
  qor::Campaign campaign;
  qor::CampaignScope scope(campaign);
  RunPrimitives(data, size);
  RunText(data, size);
  qor::test::NoteFuzzInputAccepted();  // any bytes are a run of primitives and a text
  return 0;
}
