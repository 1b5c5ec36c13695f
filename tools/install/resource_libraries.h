// The installation's resource libraries: every library the folder check asks for, under the names the
// executable's start-up texts give them (and the names the program's self-tests open some of them by), each
// with its invented art and texts, and the HD companions of some of their pictures.
#pragma once

#include <cstdint>
#include <vector>

#include "install/campaign_data.h"
#include "install/startup_values.h"

namespace qor::install {

class Installation;

// One side's quillit art in its sprite library (slot 9): the 8-bit base frame 2001, rows from the top, and
// the type-302 delta 2002 of `delta_width` with one code per row.
struct QuillitArt {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> base;
  uint16_t delta_width = 0;
  std::vector<std::vector<uint8_t>> delta_rows;
  bool operator==(const QuillitArt&) const = default;

  // A 12 x 8 frame keyed (index 0) around a visible middle of 90; the delta adds 7 to four middle pixels of
  // every row.
  static QuillitArt Standard();
};

// What the libraries hold beside the art every installation has (the dialog library, the common texts, the
// strategy screens', finders' and dialogs' art, the unit pictures). The default is every
// piece; each flag turns one off (or a value changes it), for a test that shows what a screen does without
// it.
struct LibraryArt {
  // Each side's quillit frame in its sprite library.
  QuillitArt quillit[2] = {QuillitArt::Standard(), QuillitArt::Standard()};
  // Strategy string 5655, the pending view title.
  bool pending_title = true;
  // The fleet window's contents frame (10420), which its selected cells add over their picture.
  bool contents_frame = true;
  // The ordinary mission entry's menu record (RCDATA 576 of the strategy art): its position word; 0 for none.
  uint16_t mission_menu_position = 40;
  // The destination order's menu record (RCDATA 532 of the strategy art, labelled "Destination" by strategy
  // string kMenuTextBase + 532).
  bool destination_menu = true;
  // The characters' list pictures (0x4000 + picture number) in the unit pictures' library, one for every
  // picture number the invented game's characters take: 16 wide, this tall, a grey box in the middle, the
  // rest keyed.
  int32_t character_picture_height = 12;
  // Their .qhd companions in the hd folder, at this scale (0: none), the pixels repeated; `portrait_detail`
  // makes one sub-pixel of a keyed pixel opaque, which no composite over a backdrop can keep.
  int32_t portrait_hd_scale = 4;
  bool portrait_detail = false;
  // The .qhd companion of the characters' under-way mark (11501 of the strategy art) at this scale (0: none).
  int32_t backdrop_hd_scale = 4;
  // The strategy template bitmap 11101 (the mission window's team page); false: none.
  bool strategy_template = true;
  // The system forces and missions panels' art (finder_art.h).
  bool forces_art = true;
  // The system screen's facility icons 9001 to 9033: a box of the icon's own grey in the middle of a
  // transparent 20 x 16.
  bool facility_icons = true;
  // The report dialog's frames for both skins (10335, 10336), which the finders and the message index share:
  // a ring around a transparent inside, this size (a height of 0: none).
  int32_t report_frame_width = 470;
  int32_t report_frame_height = 330;
  // The message index's backgrounds, buttons, tabs and texts (message_index_art.h), and literal report
  // templates in the strategy texts for the mission reports and the arrival notices, so those are filed.
  bool mission_reports = true;
  // The main menu's cockpit, the common art (slot 8) of common_library_art.h.
  bool cockpit_art = true;
  // The sides' briefing libraries (slot 13) with their introductions, and the advisors' script files.
  bool briefings = true;
  // The eight pieces of the popup menus' frame (10100 to 10107 of the strategy art, menu_art.h).
  bool menu_frame = true;
  // The data's records' pictures in the unit picture library (record_art.h); the characters' list pictures
  // are there either way.
  bool record_pictures = true;

  bool operator==(const LibraryArt&) const = default;
};

// The folder of the HD companions in the installation.
inline constexpr const char* kHdFolder = "hd";

// Adds every library, under the names the values give them; the galaxy pictures show `galaxy`.
void AddResourceLibraries(Installation& installation, const LibraryArt& art, const StartupValues& values,
                          const CampaignGalaxy& galaxy);

}  // namespace qor::install
