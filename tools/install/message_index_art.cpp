#include "install/message_index_art.h"

#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

#include "install/art_motifs.h"
#include "install/canvas.h"

namespace qor::install {

namespace {

constexpr Hue kIndexHue = Hue::kSteel;

// The list page (400 x 304 at (12, 13)): the category tabs' well, the Select all and Delete buttons' ledge
// and the list's well, whose rows the window copies from the strip at (10, 95).
Canvas ListPage() {
  Canvas page = Panel(400, 304, kIndexHue, {}, 22);
  PaintWell(page, 8, 31, 382, 45, kIndexHue);
  page.FillRect(268, 72, 124, 24, Shade(kIndexHue, 8));
  PaintWell(page, 8, 93, 380, 202, kIndexHue);
  for (int32_t y = 97; y < 291; y += 21) page.FillRect(10, y, 374, 1, Shade(kIndexHue, 4));
  return page;
}

// The detail page: the message's picture at the top (from (12, 14)) and the text's box below (from (12, 232)).
Canvas DetailTop() {
  Canvas top = Panel(400, 218, kIndexHue, {}, 22);
  PaintWell(top, 4, 26, 392, 190, kIndexHue);
  return top;
}

Canvas DetailBottom() {
  Canvas bottom(400, 86);
  PaintPanel(bottom, 0, -4, 400, 90, kIndexHue);
  PaintWell(bottom, 6, 4, 332, 76, kIndexHue);
  return bottom;
}

// The selected row: a lit bar keyed in both left corners.
Canvas SelectionTile(int32_t side) {
  Canvas tile(346, 21, Shade(SideHue(side), 12));
  tile.FillRect(0, 0, 346, 1, Shade(SideHue(side), 20));
  tile.FillRect(0, 20, 346, 1, Shade(SideHue(side), 5));
  tile.Set(0, 0, kKeyIndex);
  tile.Set(0, 20, kKeyIndex);
  return tile;
}

// A notice's main picture: a planet and its moon over deep space; the subject's: a framed beacon.
Canvas NoticePicture() {
  Canvas picture(388, 198);
  PaintSpace(picture, 1061, 5);
  picture.Sphere(300, 150, 80, Hue::kTeal, 24);
  picture.Sphere(90, 60, 14, Hue::kGrey, 26);
  return picture;
}

// A mission report's main picture, each side's: a world in the side's hue with a lone craft leaving it.
Canvas MissionReportPicture(int32_t side) {
  Canvas picture(388, 198);
  PaintSpace(picture, static_cast<uint32_t>(1041 + side), 5);
  picture.Sphere(110, 120, 70, SideHue(side), 22);
  picture.FillRect(250, 60, 18, 5, Shade(SideHue(side), 28));
  picture.FillRect(244, 62, 6, 1, Shade(Hue::kAmber, 26));
  return picture;
}

// The main picture of a side's forces come to a system (a fleet's arrival, units deployed), each side's: a
// world in the side's hue with three craft closing on it.
Canvas ArrivalPicture(int32_t side) {
  Canvas picture(388, 198);
  PaintSpace(picture, static_cast<uint32_t>(1017 + side), 5);
  picture.Sphere(280, 100, 66, SideHue(side), 22);
  for (const auto& [x, y] : {std::pair<int32_t, int32_t>{60, 50}, {90, 80}, {50, 110}}) {
    picture.FillRect(x, y, 22, 5, Shade(SideHue(side), 28));
    picture.FillRect(x - 6, y + 2, 6, 1, Shade(Hue::kAmber, 26));
  }
  return picture;
}

Canvas SubjectPicture() {
  Canvas picture(40, 30);
  picture.Bevel(0, 0, 40, 30, Hue::kGold, 12, Relief::kRaised);
  picture.Sphere(20, 15, 9, Hue::kAmber, 28);
  picture.Set(0, 0, kKeyIndex);
  return picture;
}

}  // namespace

void AddSideStrips(ResourceLibrary& art) {
  art.Bitmap(10820, SideStrip(58, 331, 1, {25, 93, 147, 201, 255}, 31).Dib());
  art.Bitmap(10821, SideStrip(58, 331, 2, {21, 89, 148, 207, 266}, 41).Dib());
}

namespace {

void BuildMessageIndexArt(ResourceLibrary& art, ResourceLibrary& texts) {
  AddSideStrips(art);
  const Canvas list = ListPage();
  art.Bitmap(10822, list.Dib()).Bitmap(10823, list.Dib());
  // Only its size counts: the list background strip's.
  art.Bitmap(10827, Canvas(374, 196).Dib());
  art.Bitmap(10932, DetailBottom().Dib()).Bitmap(10933, DetailTop().Dib());
  // The category tabs: all, systems, fleets, personnel, events, production, forces, battles, chat, tips;
  // the Alliance's and the Empire's where they differ.
  AddFaceSets(art, 36, 41, Hue::kTeal,
              {{10830, 10831, 0, "ALL"}, {10836, 10837, 0, "EVNT"}, {10852, 10853, 0, "PROD"},
               {10856, 10857, 0, "FORCE"}, {10854, 10855, 0, "BATTL"}, {10850, 10851, 0, "CHAT"}});
  AddFaceSets(art, 36, 41, Hue::kSteel,
              {{10832, 10833, 0, "SYS"}, {10840, 10841, 0, "FLT"}, {10842, 10843, 0, "PERS"}, {10846, 10847, 0, "TIPS"}});
  AddFaceSets(art, 36, 41, Hue::kCrimson,
              {{10834, 10835, 0, "SYS"}, {10838, 10839, 0, "FLT"}, {10844, 10845, 0, "PERS"}, {10848, 10849, 0, "TIPS"}});
  // The side strips' buttons: close, back to the list, read, quiet or announce the category, go there,
  // chat and read about it; the Alliance's 32 x 31, the Empire's 44 x 41.
  AddFaceSets(art, 32, 31, Hue::kSteel,
              {{10370, 10371, 0, "EXIT"}, {10372, 10373, 0, "LIST"}, {10870, 10871, 10961, "READ"},
               {10872, 10873, 0, "HUSH"}, {10876, 10877, 10878, "CHAT"}, {11552, 11553, 0, "LORE"}});
  art.Bitmap(10951, ButtonFace(32, 31, "TELL", Hue::kSteel, Look::kUp).Dib());
  art.Bitmap(10959, ButtonFace(32, 31, "GO", Hue::kSteel, Look::kDim).Dib());
  AddFaceSets(art, 44, 41, Hue::kCrimson,
              {{10376, 10377, 0, "EXIT"}, {10378, 10379, 0, "LIST"}, {10874, 10875, 0, "HUSH"}, {10879, 10880, 10881, "CHAT"}, {11591, 11592, 0, "LORE"}});
  // Its read face in the list view is the vote's first tab (10738, 10739), which shares the id.
  art.Bitmap(10962, ButtonFace(44, 41, "READ", Hue::kCrimson, Look::kDim).Dib());
  art.Bitmap(10953, ButtonFace(44, 41, "TELL", Hue::kCrimson, Look::kUp).Dib());
  art.Bitmap(10960, ButtonFace(44, 41, "GO", Hue::kCrimson, Look::kDim).Dib());
  AddFaceSets(art, 56, 20, Hue::kTeal, {{10900, 10901, 0, "ALL"}, {10902, 10903, 0, "DELETE"}});
  for (const auto& [first, right] : {std::pair<uint16_t, bool>{10919, true}, std::pair<uint16_t, bool>{10948, false}}) {
    art.Bitmap(first, ArrowFace(19, 15, right, Hue::kTeal, Look::kUp).Dib());
    art.Bitmap(static_cast<uint16_t>(first + 1), ArrowFace(19, 15, right, Hue::kTeal, Look::kDown).Dib());
    art.Bitmap(static_cast<uint16_t>(first + 2), ArrowFace(19, 15, right, Hue::kTeal, Look::kDim).Dib());
  }
  // Send and accept in the detail view, each side's.
  AddFaceSets(art, 51, 35, Hue::kSteel, {{10934, 10935, 0, "SEND"}, {10938, 10939, 0, "OK"}});
  AddFaceSets(art, 51, 35, Hue::kCrimson, {{10936, 10937, 0, "SEND"}});
  // The categories' icons, each side's where they differ: systems a planet, production a yard, personnel
  // a star, chat a diamond, forces a cross, fleets a wedge, events a ring, battles a burst, tips a disc.
  struct CategoryIcon {
    uint16_t id;
    int32_t shape;
    Hue hue;
  };
  for (const CategoryIcon& icon :
       {CategoryIcon{10906, 0, Hue::kSteel}, CategoryIcon{10907, 0, Hue::kCrimson}, CategoryIcon{10908, 8, Hue::kSteel},
        CategoryIcon{10909, 8, Hue::kCrimson}, CategoryIcon{10910, 6, Hue::kSteel}, CategoryIcon{10911, 6, Hue::kCrimson},
        CategoryIcon{10916, 3, Hue::kTeal}, CategoryIcon{10963, 4, Hue::kGreen}, CategoryIcon{10964, 2, Hue::kSteel},
        CategoryIcon{10965, 2, Hue::kCrimson}, CategoryIcon{10966, 5, Hue::kAmber}, CategoryIcon{10967, 7, Hue::kGold},
        CategoryIcon{10968, 9, Hue::kSteel}, CategoryIcon{10969, 9, Hue::kCrimson}}) {
    art.Bitmap(icon.id, ShapeIcon(18, 17, icon.shape, icon.hue).Dib());
  }
  art.Bitmap(10914, SelectionTile(1).Dib()).Bitmap(10915, SelectionTile(2).Dib());
  art.Bitmap(1061, NoticePicture().Dib()).Bitmap(1062, SubjectPicture().Dib());
  art.Bitmap(1042, MissionReportPicture(1).Dib()).Bitmap(1043, MissionReportPicture(2).Dib());
  art.Bitmap(1018, ArrivalPicture(1).Dib()).Bitmap(1019, ArrivalPicture(2).Dib());
  // The categories' names, after the notices each holds: 1 systems, 4 disasters and finds, 8 research and
  // building, 16 characters and missions, 32 chat lines, 64 forces at systems, 128 fleets and ships, 256
  // battles and blockades, 512 the advisor's tips.
  for (const auto& [id, text] :
       std::initializer_list<std::pair<uint32_t, const char*>>{
           {32773, "Quiet this category"}, {32774, "Announce this category"}, {32776, "Select all"},
           {32777, "Delete"}, {32784, "All messages"}, {32785, "Systems"}, {32786, "Events"},
           {32787, "Production"}, {32788, "Personnel"}, {32789, "Chat"}, {32790, "Forces"},
           {32791, "Fleets"}, {32792, "Battles"}, {32793, "Messages"}, {32800, "Read the message"},
           {32802, "Chat"}, {32816, "Go there"}, {32817, "Read about it"}, {32818, "Advisor tips"}}) {
    texts.String(id, text);
  }
}

// The encyclopedia: its index page (the topic tabs, the search field and the list where the window puts
// them) and its article page (the entry's picture above, its words below), the side strips, the topic
// tabs the kinds' tabs do not give, the index and article tabs and the step arrows.
Canvas EncyclopediaIndexPage() {
  Canvas page = Panel(400, 304, Hue::kTeal, {}, 22);
  PaintWell(page, 129, 30, 250, 22, Hue::kTeal);
  PaintWell(page, 22, 63, 365, 45, Hue::kTeal);
  PaintWell(page, 22, 122, 368, 166, Hue::kTeal);
  return page;
}

// The entry's picture lies at the top left of the space under the title; its words in the well below.
Canvas EncyclopediaArticlePage() {
  Canvas page = Panel(400, 304, Hue::kTeal, {}, 22);
  Canvas space(394, 188);
  PaintSpace(space, 10337, 5);
  page.Blit(space, 3, 25);
  PaintWell(page, 3, 215, 394, 86, Hue::kTeal);
  return page;
}

void BuildEncyclopediaArt(ResourceLibrary& art, ResourceLibrary& texts) {
  art.Bitmap(10338, EncyclopediaIndexPage().Dib()).Bitmap(10337, EncyclopediaArticlePage().Dib());
  art.Bitmap(10585, SideStrip(58, 330, 1, {25, 93, 147}, 31).Dib());
  art.Bitmap(10589, SideStrip(58, 330, 2, {21, 89, 143}, 41).Dib());
  AddFaceSets(art, 49, 42, Hue::kTeal, {{10340, 10339, 0, "ALL"}});
  AddFaceSets(art, 49, 42, Hue::kSteel, {{11616, 11615, 0, "MISSION"}});
  AddFaceSets(art, 49, 42, Hue::kCrimson, {{11618, 11617, 0, "MISSION"}});
  AddFaceSets(art, 32, 31, Hue::kSteel, {{10374, 10375, 0, "TEXT"}});
  AddFaceSets(art, 44, 41, Hue::kCrimson, {{10380, 10381, 0, "TEXT"}});
  for (const auto& [first, right] : {std::pair<uint16_t, bool>{10382, true}, std::pair<uint16_t, bool>{10385, false}}) {
    art.Bitmap(first, ArrowFace(21, 17, right, Hue::kTeal, Look::kUp).Dib());
    art.Bitmap(static_cast<uint16_t>(first + 1), ArrowFace(21, 17, right, Hue::kTeal, Look::kDown).Dib());
    art.Bitmap(static_cast<uint16_t>(first + 2), ArrowFace(21, 17, right, Hue::kTeal, Look::kDim).Dib());
  }
  for (const auto& [id, text] : std::initializer_list<std::pair<uint32_t, const char*>>{
           {6210, "Encyclopedia"}, {6224, "All entries"}, {6225, "Missions"}, {6226, "Facilities"},
           {6227, "Characters"}, {6228, "Capital ships"}, {6229, "Systems"}, {6230, "Troops"},
           {6231, "Next entry"}, {6232, "Previous entry"}, {6233, "The index"}, {6240, "The entry"}}) {
    texts.String(id, text);
  }
}

}  // namespace

void AddEncyclopediaArt(ResourceLibrary& art, ResourceLibrary& texts) { AddBuiltOnce<&BuildEncyclopediaArt>(art, texts); }

void AddMessageIndexArt(ResourceLibrary& art, ResourceLibrary& texts) { AddBuiltOnce<&BuildMessageIndexArt>(art, texts); }

void AddEncyclopediaProgramTexts(ResourceLibrary& texts) { texts.String(6211, "Find an entry").String(6484, "Close"); }

}  // namespace qor::install
