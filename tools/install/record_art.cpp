#include "install/record_art.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "install/art_motifs.h"
#include "install/canvas.h"
#include "install/installation.h"
#include "install/object_picture_art.h"
#include "install/resource_library.h"

namespace qor::install {

namespace {

constexpr int32_t kLargeWidth = 48;
constexpr int32_t kLargeHeight = 36;
// An encyclopedia entry's picture, drawn at the top left of the article above its words.
constexpr int32_t kEntryWidth = 128;
constexpr int32_t kEntryHeight = 96;

struct Record {
  std::string label;
  uint32_t type_code = 0;
  int32_t side = 0;  // 1 or 2 when only one side has it
};

// The comma-separated fields of a line.
std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  std::stringstream in(line);
  std::string field;
  while (std::getline(in, field, ',')) fields.push_back(field);
  return fields;
}

// Every record of a seed list by its name id, under the slot its "Names" line gives.
void CollectRecords(const std::string& text, std::map<int32_t, std::map<uint32_t, Record>>& records) {
  std::stringstream in(text);
  std::string line;
  int32_t slot = 0;
  int32_t side_column = -1;
  bool listed = false;
  while (std::getline(in, line)) {
    const std::vector<std::string> fields = Fields(line);
    if (!listed) {
      if (fields.size() >= 2 && fields[0] == "Names") slot = std::atoi(fields[1].c_str());
      if (fields.size() >= 5 && fields[0] == "Label" && fields[4] == "Side 1") side_column = 4;
      listed = line == "****";
      continue;
    }
    if (fields.size() < 4) continue;
    const uint32_t id = static_cast<uint32_t>(std::strtoul(fields[3].c_str(), nullptr, 0));
    if (id == 0) continue;
    Record record{fields[0], static_cast<uint32_t>(std::strtoul(fields[2].c_str(), nullptr, 0)), 0};
    if (side_column >= 0 && static_cast<int32_t>(fields.size()) > side_column + 1) {
      const bool first = std::atoi(fields[static_cast<size_t>(side_column)].c_str()) != 0;
      const bool second = std::atoi(fields[static_cast<size_t>(side_column) + 1].c_str()) != 0;
      record.side = first && !second ? 1 : second && !first ? 2 : 0;
    }
    records[slot].emplace(id, record);
  }
}

// A record's picture of the size: a ship's hull, a squadron's three fighters, a regiment's helmet, a
// facility's building, a character's bust, a fleet's wedge, a system's planet; in its side's hue.
Canvas RecordPicture(const Record& record, int32_t width, int32_t height) {
  Canvas picture(width, height);
  const Hue hue = record.side != 0 ? SideHue(record.side) : Hue::kTeal;
  const int32_t cx = width / 2;
  const int32_t cy = height / 2;
  const int32_t r = std::max(std::min(width, height) / 2 - 1, 2);
  const uint8_t body = Shade(hue, 22);
  const uint8_t light = Shade(Hue::kGold, 28);
  const uint32_t code = record.type_code;
  if (code >= 0x14 && code < 0x1C) {
    for (int32_t x = 0; x < width - 2; ++x) {
      const int32_t half = std::max(1, (x * r) / (width - 2) * 2 / 3);
      picture.FillRect(x + 1, cy - half, 1, 2 * half + 1, Shade(hue, 14 + 10 * x / width));
    }
    picture.FillRect(1, cy - 1, 2, 3, light);
  } else if (code >= 0x1C && code < 0x20) {
    for (int32_t i = 0; i < 3; ++i) {
      const int32_t x = cx - r + i * r;
      const int32_t y = cy + (i == 1 ? -r / 2 : r / 3);
      picture.FillRect(x, y, std::max(r / 2, 2), 2, body);
      picture.Set(x, y, light);
    }
  } else if (code >= 0x10 && code < 0x14) {
    picture.Disc(cx, cy, r * 2 / 3, body);
    picture.FillRect(0, cy + 1, width, height - cy, kKeyIndex);
    picture.FillRect(cx - r, cy, 2 * r, std::max(r / 4, 1), Shade(hue, 12));
  } else if (code >= 0x20 && code < 0x30) {
    picture.Bevel(cx - r, cy - r / 2, 2 * r, r + r / 2, hue, 16, Relief::kRaised);
    picture.FillRect(cx - r / 3, cy - r, std::max(r / 3, 1), r / 2, body);
    picture.FillRect(cx - r / 4, cy + r / 4, std::max(r / 2, 1), r / 2, light);
  } else if (code >= 0x30 && code < 0x40) {
    picture.Disc(cx, cy - r / 3, r / 2, Shade(Hue::kAmber, 20));
    picture.Disc(cx, cy + r, r * 3 / 4, body);
  } else if (code >= 0x90 && code < 0x98) {
    picture.Sphere(cx, cy, r * 3 / 4, hue);
  } else {
    for (int32_t y = 0; y < r; ++y) picture.FillRect(cx - y, cy - r / 2 + y, 2 * y + 1, 1, body);
  }
  return picture;
}

// A mark over a small picture: an engine's trail along its left edge (under way) or a few sparks in its
// upper corner (damaged), keyed elsewhere.
Canvas MarkPicture(bool damaged) {
  Canvas mark(kObjectPictureWidth, kObjectPictureHeight);
  if (damaged) {
    for (const auto& [x, y] : {std::pair{11, 1}, std::pair{13, 2}, std::pair{12, 4}, std::pair{14, 0}}) {
      mark.Set(x, y, Shade(Hue::kCrimson, 28));
    }
  } else {
    mark.FillRect(0, kObjectPictureHeight / 2 - 1, 3, 2, Shade(Hue::kAmber, 30));
  }
  return mark;
}

// An encyclopedia entry's picture: the record's picture large on a panel of its side's hue.
Canvas EntryPicture(const Record& record) {
  const Hue hue = record.side != 0 ? SideHue(record.side) : Hue::kTeal;
  Canvas picture(kEntryWidth, kEntryHeight);
  // Flat bands, which the file's run-length coding keeps small.
  picture.Fill(Shade(hue, 3));
  picture.FillRect(0, kEntryHeight * 2 / 3, kEntryWidth, kEntryHeight / 3, Shade(hue, 5));
  picture.Frame(0, 0, kEntryWidth, kEntryHeight, Shade(hue, 18), 2);
  picture.Blit(RecordPicture(record, kEntryWidth - 40, kEntryHeight - 30), 20, 15);
  return picture;
}

// What an encyclopedia entry says of a record: its name and what kind of thing it is, and whose.
std::string EntryText(const Record& record) {
  const uint32_t code = record.type_code;
  const char* kind = code >= 0x10 && code < 0x14   ? "a regiment of ground troops"
                     : code >= 0x14 && code < 0x18 ? "a capital ship"
                     : code >= 0x18 && code < 0x1C ? "a battle station"
                     : code >= 0x1C && code < 0x20 ? "a squadron of fighters"
                     : code >= 0x20 && code < 0x30 ? "a facility built on a system's surface"
                     : code >= 0x30 && code < 0x40 ? "one of the war's characters"
                     : code >= 0x40 && code < 0x80 ? "a mission a team of characters can be sent on"
                                                   : "a part of the galaxy's war";
  const char* whose = record.side == 1   ? " Only the Alliance has it."
                      : record.side == 2 ? " Only the Empire has it."
                                         : "";
  return record.label + " is " + kind + "." + whose;
}

// The encyclopedia's entry of every record (numbered 0x1000 | the name id's low 12 bits): its words in
// the encyclopedia's texts, and its picture, a file of the encyclopedia's folder named in its picture
// library under the entry's number and, for a character's entry on the Empire's side, 0x1000 above it.
void AddEncyclopediaEntries(Installation& installation, const StartupValues& values,
                            const std::map<int32_t, std::map<uint32_t, Record>>& records) {
  const ResourceLibrary* words = installation.Library(values.at("ency-text-dll-name"));
  const ResourceLibrary* pictures = installation.Library(values.at("ency-bitmap-dll-name"));
  if (words == nullptr || pictures == nullptr) return;
  ResourceLibrary texts = *words;
  ResourceLibrary names = *pictures;
  const std::string folder = values.at("ency-default-data-directory");
  for (const auto& [slot, listed] : records) {
    for (const auto& [id, record] : listed) {
      const auto entry = static_cast<uint16_t>(0x1000 | (id & 0xFFF));
      if (texts.resources().rcdata.contains(entry)) continue;
      const std::string text = EntryText(record);
      std::vector<uint8_t> bytes(text.begin(), text.end());
      bytes.push_back(0);
      texts.RcData(entry, bytes);
      char file[16];
      std::snprintf(file, sizeof file, "E%04X.BMP", entry);
      for (const uint32_t number : {uint32_t{entry}, uint32_t{entry} + 0x1000u}) names.String(number, file);
      installation.AddFile(folder + "/" + file, EntryPicture(record).File(true));
    }
  }
  installation.AddLibrary({values.at("ency-text-dll-name")}, texts);
  installation.AddLibrary({values.at("ency-bitmap-dll-name")}, names);
}

}  // namespace

void AddRecordArt(Installation& installation, const LibraryArt& art, const StartupValues& values,
                  const std::vector<SyntheticDataFile>& files) {
  std::map<int32_t, std::map<uint32_t, Record>> records;
  for (const SyntheticDataFile& file : files) {
    if (file.seed_list) CollectRecords(file.text, records);
  }
  const std::map<int32_t, std::string> text_libraries = {{1, values.at("baseword-dll-name")},
                                                         {2, values.at("orbword-dll-name")}};
  const std::string& unit_library = values.at("unitpict-dll-name");
  const ResourceLibrary* units = installation.Library(unit_library);
  ResourceLibrary pictures = units != nullptr ? *units : ResourceLibrary();
  for (const auto& [slot, listed] : records) {
    const auto name = text_libraries.find(slot);
    const ResourceLibrary* library = name != text_libraries.end() ? installation.Library(name->second) : nullptr;
    if (library == nullptr) continue;
    ResourceLibrary named = *library;
    for (const auto& [id, record] : listed) {
      for (const uint32_t text : {id, id ^ 0x8000u}) {
        if (!named.resources().strings.contains(text)) named.String(text, record.label);
      }
      if (!art.record_pictures) continue;
      const auto n = static_cast<uint16_t>(id & 0xFFF);
      for (const uint16_t offset : {0, 0x1000}) {
        const auto picture = static_cast<uint16_t>(n | offset);
        if (!pictures.Bitmaps().contains(picture)) {
          pictures.Bitmap(picture, RecordPicture(record, kLargeWidth, kLargeHeight).Dib());
        }
      }
      const auto small = static_cast<uint16_t>(n | 0x4000);
      if (!pictures.Bitmaps().contains(small)) {
        pictures.Bitmap(small, RecordPicture(record, kObjectPictureWidth, kObjectPictureHeight).Dib());
      }
      // The marks drawn over the small picture: under way (0x5000) and damaged (0x6000).
      for (const auto& [offset, damaged] : {std::pair{uint16_t{0x5000}, false}, std::pair{uint16_t{0x6000}, true}}) {
        const auto mark = static_cast<uint16_t>(n | offset);
        if (!pictures.Bitmaps().contains(mark)) pictures.Bitmap(mark, MarkPicture(damaged).Dib());
      }
    }
    installation.AddLibrary({name->second}, named);
  }
  if (units != nullptr && art.record_pictures) installation.AddLibrary({unit_library}, pictures);
  if (art.record_pictures) AddEncyclopediaEntries(installation, values, records);
}

}  // namespace qor::install
