/*
 * Writes a slot's information record, and nothing else, as the whole content of the file the
 * application names for that slot, serialising it in memory first.
 */
#include "support/save_slot_file.h"

#include <filesystem>
#include <fstream>
#include <vector>

#include "app/qorvessan_application.h"
#include "app/saved_game.h"
#include "core/base/save_stream.h"
#include "os/file_path.h"

namespace qor::test {

void WriteSaveSlotInfo(app::QorvessanApplication& application, int32_t slot, const std::string& name,
                       int32_t game_mode, int32_t side, int32_t multiplayer_names) {
  app::SavedGameInfo info;
  info.name = name;
  info.marker = 1;
  info.gameMode = game_mode;
  info.slot = slot;
  info.side = side;
  io::MemoryWriter writer(256);
  info.Write(writer.Stream());
  const std::vector<uint8_t> bytes = writer.TakeBytes();
  const std::filesystem::path path = os::ResolveDataPath(application.SaveSlotPath(slot, multiplayer_names));
  // An ofstream makes no missing folders, so this comes before the open. Opening truncates an
  // earlier file, and binary mode keeps the bytes untranslated.
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace qor::test
