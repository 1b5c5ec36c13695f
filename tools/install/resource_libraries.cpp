#include "install/resource_libraries.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/game_folder_check.h"
#include "install/art_motifs.h"
#include "install/bmp_file_builder.h"
#include "install/common_library_art.h"
#include "install/delta_frame_bytes.h"
#include "install/dialog_art.h"
#include "install/figure_art.h"
#include "install/finder_art.h"
#include "install/hd_artwork_file.h"
#include "install/installation.h"
#include "install/introduction_art.h"
#include "install/menu_art.h"
#include "install/order_window_art.h"
#include "install/message_index_art.h"
#include "install/object_picture_art.h"
#include "install/object_window_art.h"
#include "install/pe_image_builder.h"
#include "install/resource_library.h"
#include "install/sector_window_art.h"
#include "install/ship_name_lists.h"
#include "install/sound_art.h"
#include "install/strategy_screen_art.h"
#include "ui/player/delta_frame.h"
#include "ui/toolkit/hd_artwork.h"

namespace qor::install {

QuillitArt QuillitArt::Standard() {
  QuillitArt art;
  art.width = 12;
  art.height = 8;
  art.base.assign(static_cast<size_t>(art.width * art.height), 0);
  for (int32_t y = 2; y < 6; ++y) {
    for (int32_t x = 3; x < 9; ++x) art.base[static_cast<size_t>(y * art.width + x)] = 90;
  }
  art.delta_width = static_cast<uint16_t>(art.width);
  for (int32_t y = 0; y < art.height; ++y) art.delta_rows.push_back({4, 4, 7, 7, 7, 7});
  return art;
}

namespace {

// The picture numbers the invented game's characters take (their name texts' low 12 bits).
constexpr uint16_t kFirstCharacterPicture = 2800;
constexpr uint16_t kLastCharacterPicture = 2999;
constexpr int32_t kCharacterPictureWidth = 16;
constexpr uint8_t kCharacterGrey = 150;

// The texts of the order windows (slot 2) that every game reads back.
void AddOrderWindowTexts(ResourceLibrary& texts) { texts.String(14357, " days").String(14358, "None"); }

// The template markers (end 0x01, escape 0x02) and the message templates, each object's name where its
// number stands in braces, in the order the notice that expands the template passes its objects: the
// sabotage report (28896 to 28902), the arrival of a mission's team (28864 to 28869), the battle result
// (28673 to 28694: W the notice's side, L the other, S the system, R where W withdrew to), the battle
// question (28704 to 28709), the orders that wait for confirmation (28752 to 28759) and the bombardment and
// assault reports (28816 to 28826); then a plain one for every other id of the range the notices use. A
// template that a notice appends after another starts with its own space or line break.
void AddReportTemplates(ResourceLibrary& texts) {
  texts.RcData(3001, {0x01}).RcData(3000, {0x02});
  const std::pair<uint16_t, std::string_view> templates[] = {
      {28896, "Sabotage report"},   {28897, "Sabotage report"},    {28898, "Our agents reached the target."},
      {28899, "Our agents reached the target."}, {28900, " The sabotage succeeded."}, {28901, " The sabotage failed."},
      {28902, " The team is on its way home."},
      // A mission's team reached its target system (the member, S): an ordinary leader's title and text, then
      // every member that is not a story leader on a line of its own; a story leader's title, and its text
      // with others of the team (listed after it) or alone.
      {28864, "Mission team at {2}"}, {28867, "Our mission team has reached {2}:"}, {28866, "\n{1}"},
      {28865, "{1} at {2}"},          {28868, "{1} has reached {2} with the team:"},
      {28869, "{1} has reached {2}."},
      // The result: its title (S), the headlines of W's win (W), W's defeat (W) and a battle nobody won (S).
      {28673, "Battle at {1}"},     {28674, "{1} wins"},           {28675, "{1} is defeated"},
      {28676, "No victor at {1}"},
      // W won: W held its own S against L (S, L); W broke into L's S (S, W); L was driven from a neutral S (S, L).
      {28677, "{1} was held against {2}."},  {28678, "{2} broke the defence of {1}."},
      {28679, "{2} was driven from {1}."},
      // L won: L broke into W's S (S, L); W's attack on L's S failed (S, W); L won a neutral S (S, L).
      {28680, "{2} broke the defence of {1}."}, {28681, "The attack of {2} on {1} was beaten back."},
      {28682, "{2} won the battle at {1}."},
      // The side that held S came last: it lost to the side already there (S, winner), or won (S, winner).
      {28693, "{2} beat back the forces sent to {1}."}, {28694, "{2} came to {1} in force and won."},
      // What became of a side's forces, appended to the body.
      {28683, " The forces of {1} were destroyed."}, {28684, " {1} withdrew."}, {28685, " {1} withdrew to {2}."},
      {28686, "{1} and {2} fought; neither won."},   {28687, " Neither {1} nor {2} withdrew."},
      // The summaries: W did not win at S (W, S); W fell back from S to R (W, S, R); W holds S (W, S).
      {28688, "{1} did not win at {2}."}, {28689, "{1} fell back from {2} to {3}."},
      {28690, "{1} holds the field at {2}."},
      {28691, "The surviving forces await orders."}, {28692, "The battle is over."},
      // The question before a battle: its title (S), then by who holds S and who came last.
      {28704, "Battle at {1}"},
      {28705, "{1} attacks {2}, held by {3}."},             // L came to W's S (L, S, W)
      {28706, "{1} brings its forces to {2} against {3}."},  // W came to its own S where L waits (W, S, L)
      {28707, "{1} attacks {2}, held by {3}."},             // W came to L's S (W, S, L)
      {28708, "{1} brings its forces against {2} at {3}."}, // L came to its own S where W waits (L, W, S)
      {28709, "{1} and {2} meet in battle at {3}."},         // a neutral S (W, L, S)
      // The orders waiting for confirmation, each followed by its objects' lines.
      {28752, "Scrap these?"},      {28753, "Give these their new duties?"}, {28754, "Send this mission?"},
      {28755, "Cancel this production?"}, {28756, "\n{1}"},  {28757, "\n{1}"},
      {28758, "Leave the blockaded system? Days to arrive:"}, {28759, "Move these? Days to arrive:"},
      // An assault: its title (S); with a defender the attacker took S from it or failed (A, D, S); without
      // one, the same (A, S). A bombardment: its title (S), then with a defender (A, D, S) or without (A, S).
      {28816, "Assault on {1}"},    {28817, "{1} took {3} from {2}."},   {28818, "{2} held {3} against {1}."},
      {28819, "{1} took {2}."},     {28820, "{1} failed to take {2}."},
      {28824, "Bombardment of {1}"}, {28825, "{1} bombarded the forces of {2} at {3}."},
      {28826, "{1} bombarded {2}."},
  };
  // The notices of systems, sides and units, by the objects each passes.
  const std::pair<uint16_t, std::string_view> notices[] = {
      // An uprising begins or ends (S; then the controlling side, S).
      {28720, "Uprising at {1}"}, {28723, "{2} has risen against {1}."},
      {28721, "Uprising over at {1}"}, {28722, "{2} is calm again under {1}."},
      // A system changes hands by its people's loyalty (S, the new side) or breaks away (S, the old side).
      {28728, "{1} joins {2}"}, {28731, "The people of {1} have declared for {2}."},
      {28729, "{1} joins {2}"}, {28732, "The people of {1} have gone over to {2}."},
      {28730, "{1} breaks away"}, {28733, "{1} has broken away from {2}."},
      // Repaired: a squadron, a capital ship (the unit, its place).
      {28736, "{1} repaired"}, {28738, "{1} is back at full strength at {2}."},
      {28737, "{1} repaired"}, {28739, "The repairs of {1} at {2} are done."},
      // A new design can be built (its record).
      {28744, "New design"}, {28745, "{1} can now be built."},
      // Smuggling begins or ends at our system or at the enemy's (S).
      {28768, "Smugglers at {1}"}, {28772, "Smugglers are draining the resources of {1}."},
      {28770, "Smugglers at {1}"}, {28774, "Smugglers are at work at the enemy's {1}."},
      {28769, "Smuggling over at {1}"}, {28773, "The smugglers have left {1}."},
      {28771, "Smuggling over at {1}"}, {28775, "The smugglers have left the enemy's {1}."},
      // The garrison's surplus troops withdrawn (S).
      {28784, "Troops withdrawn from {1}"}, {28785, "The troops that {1} did not need have been withdrawn."},
      // Arrivals (the unit, S); capital ships and other units list each arrival after the text.
      {28790, "Capital ships at {2}"}, {28791, "Capital ships have arrived at {2}:"},
      {28792, "{1} at {2}"}, {28793, "{1} has arrived at {2}."},
      {28794, "Units at {2}"}, {28795, "Units have arrived at {2}:"},
      {28796, "{1} at {2}"}, {28797, "{1} has arrived at {2}."},
      {28798, "\n{1}"},
      // Deployed (the unit, S; the text with the unit's place).
      {28806, "{1} ready at {2}"}, {28807, "{1} has been deployed at {2}."},
      {28808, "{1} ready at {2}"}, {28809, "{1} has been deployed"}, {28799, " at {2}."},
      {28810, "{1} ready at {2}"}, {28811, "{1} has been deployed aboard {2}."},
      {28812, "{1} built at {2}"}, {28813, "{1} has been completed at {2}."},
      {28814, "{1} ready at {2}"}, {28815, "{1} is in service at {2}."},
      // Scrapped for want of maintenance (the first unit, its place, S), then each unit and its place.
      {28800, "Units scrapped"}, {28801, "We could not maintain these units, and they were scrapped:"},
      {28802, "\n{1} at {2}"},
      // Sabotage of our units (the first unit, its place, S), then each unit and its place.
      {28803, "Sabotage at {2}"}, {28804, "Saboteurs destroyed our units:"}, {28805, "\n{1} at {2}"},
      // A blockade of the enemy's system or of ours (S; the blockading side, S, the first fleet there).
      {28832, "Blockade of {1}"}, {28833, "{1} blockades {2}."},
      {28834, "{1} blockaded"}, {28835, "{1} blockades our system {2}."},
      // Troops lost running a blockade (the regiment, S), then each regiment lost.
      {28840, "Troops lost at {2}"}, {28841, "Troops were lost running the blockade of {2}:"}, {28842, "\n{1}"},
      // A facility destroyed as it arrived (the facility, S).
      {28848, "{1} lost at {2}"}, {28849, "{1} was destroyed as it arrived at {2}."},
      // An informant in a system not ours (S).
      {29008, "Informant at {1}"}, {29009, "An informant at {1} reports what the enemy holds there."},
      // A disaster (S), with each facility it destroyed after the text; resources found or lost (S).
      {29072, "Disaster at {1}"}, {29073, "A disaster at {1} has changed its resources."},
      {29074, "A disaster at {1} destroyed facilities:"},
      {29075, "A disaster at {1} changed its resources and destroyed facilities:"}, {29083, "\n{1}"},
      {29076, "Resources found at {1}"}, {29078, "Resources lost at {1}"},
      {29079, "The energy of {1} has fallen."}, {29080, "The raw materials of {1} have fallen."},
      {29081, "The energy of {1} has risen."}, {29082, "New raw materials have been found at {1}."},
      // The other player's chat line and our own (the other side).
      {29168, "Message from {1}"}, {29169, "Message to {1}"},
      // Production finished at a construction yard, a training facility, a shipyard (S).
      {29176, "Construction done at {1}"}, {29177, "The construction yard at {1} has finished its orders."},
      {29178, "Training done at {1}"}, {29179, "The training facility at {1} has finished its orders."},
      {29180, "Shipbuilding done at {1}"}, {29181, "The shipyard at {1} has finished its orders."},
      // A research result of the shipyards, the training facilities, the construction yards.
      {29208, "Research"}, {29209, "Our shipyards have a new design."},
      {29210, "Our training facilities have a new design."}, {29211, "Our construction yards have a new design."},
  };
  // How a mission ended: L its leader, S its target system, M the mission, X its target, N the recruit, T the
  // teacher; a story leader's report names the leader, another's speaks of the team. Success reads first.
  const std::pair<uint16_t, std::string_view> missions[] = {
      {28880, "{1} at {2}"}, {28881, "{1} has won the people of {2} over."},
      {28882, "{1} could not sway the people of {2}."}, {28883, "{1} made no headway with the people of {2}."},
      {28884, "Diplomacy at {2}"}, {28885, "Our diplomats have won the people of {1} over."},
      {28886, "Our diplomats could not sway the people of {1}."},
      {28887, "Our diplomats made no headway with the people of {1}."},
      {28888, " The people lean to the Empire."}, {28889, " The people lean to the Alliance."},
      {28890, " The people lean to neither side."}, {28891, " Send the mission again?"},
      {28936, "{1} spies on {2}"}, {28937, "{1} has brought back word of {2}."},
      {28938, "{1} learned nothing at {2}."}, {28939, "Espionage at {1}"},
      {28940, "Our spies have brought back word of {1}."}, {28941, "Our spies learned nothing at {1}."},
      {28942, " They also saw:"}, {28943, "\n{1}"},
      {28960, "{1} researches at {2}"}, {28961, "{1} has finished the work of {3} at {2}."},
      {28962, "{1} has finished the work of {3} at {2}; new designs follow."},
      {28963, "The work of {3} at {2} came to nothing."}, {28964, "Research at {1}"},
      {28965, "Our researchers have finished the work of {2} at {1}."},
      {28966, "Our researchers have finished the work of {2} at {1}; new designs follow."},
      {28967, "The work of {2} at {1} came to nothing."},
      {28904, "Reconnaissance"}, {28905, "Our scouts have mapped {1}."}, {28906, "Our scouts could not reach {1}."},
      {28952, "{1} at {2}"}, {28953, "{1} has won {3} over to our side at {2}."}, {28954, "{1} found no one at {2} to join us."},
      {28955, "{3} joins us"},
      {28928, "{1} stirs up {2}"}, {28929, "{1} has roused the people of {2} to rise."},
      {28930, "{1} could not rouse the people of {2}."}, {28935, "{1} could not make the uprising at {2} grow."},
      {28931, "Incitement at {1}"}, {28932, "Our agents have roused the people of {1} to rise."},
      {28933, "Our agents could not rouse the people of {1}."},
      {28934, "Our agents could not make the uprising at {1} grow."},
      {28944, "{1} calms {2}"}, {28945, "{1} has put down the uprising at {2}."},
      {28946, "{1} could not put down the uprising at {2}."}, {28947, "Uprising at {1}"},
      {28948, "Our team has put down the uprising at {1}."},
      {28949, "Our team could not put down the uprising at {1}."},
      {29120, "{1} trains with {3}"}, {29121, "{1} has finished training with {3} at {2}."},
      {29122, "{1} could not finish training with {3} at {2}."}, {29123, "Training with {2}"},
      {29124, "The training with {2} at {1} is finished."}, {29125, "The training with {2} at {1} failed."},
      {28976, "{1} rescues {3}"}, {28977, "{1} has freed {3} at {2}."}, {28978, "{1} could not free {3} at {2}."},
      {28979, "Rescue at {1}"}, {28980, "Our team has freed {2} at {1}."}, {28981, "Our team could not free {2} at {1}."},
      {28912, "{1} goes after {3}"}, {28913, "{1} has captured {3} at {2}."},
      {28918, "{1} found {3} dead at {2}."}, {28914, "{1} could not capture {3} at {2}."},
      {28915, "Abduction at {1}"}, {28916, "Our team has captured {2} at {1}."},
      {28919, "Our team found {2} dead at {1}."}, {28917, "Our team could not capture {2} at {1}."},
      {28920, "{1} hunts {3}"}, {28921, "{1} has killed {3} at {2}."}, {28922, "{1} could not reach {3} at {2}."},
      {28927, "{1} wounded {3} at {2}, who escaped."}, {28923, "Assassination at {1}"},
      {28924, "Our team has killed {2} at {1}."}, {28926, "Our team struck at {2} at {1}, who lived."},
      {28925, "Our team could not reach {2} at {1}."},
      {28903, " The team's whereabouts are unknown."},
      // A mission called off (L, M, S): the team found out or gone; its objective no longer fitting; the
      // objective now held by a side the mission does not allow (W that side), or contested; research stopped.
      {29000, "{1} calls off {2}"}, {29001, "{1} has called off {2} at {3}: the team was found out or gone."},
      {29002, "{2} called off"}, {29003, "{2} at {3} is called off: the team was found out or gone."},
      {28984, "{1} calls off {2}"}, {28985, "{1} has called off {2} at {3}: its objective is beyond reach."},
      {28986, "{2} called off"}, {28987, "{2} at {3} is called off: its objective is beyond reach."},
      {28988, "{1} has stopped {2} at {3}: the work cannot go on."},
      {28989, "{2} at {3} has stopped: the work cannot go on."},
      {28992, "{1} calls off {2}"}, {28993, "{1} has called off {2}: {3} now answers to {4}."},
      {28994, "{2} called off"}, {28995, "{2} is called off: {3} now answers to {4}."},
      {28996, "{1} has called off {2}: {3} is contested."}, {28997, "{2} is called off: {3} is contested."},
      // The enemy's mission (M, S).
      {28990, "Enemy mission"}, {28991, "The enemy's {1} at {2} has ended."},
  };
  // The characters' and the story's notices.
  const std::pair<uint16_t, std::string_view> story[] = {
      // A battle station destroyed a system (the station, S; with the bombarding side first).
      {28872, "{2} destroyed"}, {28873, "{2} of {1} has destroyed {3}."}, {28874, "{1} has destroyed {2}."},
      // A character taken or freed (the character, where it was, the other side), or released.
      {29020, "{1} captured"}, {29021, "{1} has been captured by {3} at {2}."},
      {29022, "{1} captured"}, {29023, "We hold {1} of {3}, taken at {2}."},
      {29016, "{1} free"}, {29017, "{1} is free again at {2}."},
      {29018, "{1} free"}, {29019, "{1} of {3} has escaped us at {2}."},
      {29014, "{1} released"}, {29015, "{1} has been released."},
      // Injured, recovered, killed (the character).
      {29024, "{1} injured"}, {29025, "{1} has been injured."}, {29026, "{1} recovered"},
      {29027, "{1} has recovered from injury."}, {29028, "{1} killed"}, {29541, "{1} has been killed."},
      // The bounty hunters: against our man, who they hold, or at a system (S).
      {29032, "Bounty hunters"}, {29033, "Bounty hunters have struck at one of ours."},
      {29036, "Taken by bounty hunters"}, {29037, "Bounty hunters hold one of ours."},
      {29034, "Bounty hunters at {1}"}, {29035, "Bounty hunters have struck at {1}."},
      // A gift found (the one found, the finder) and a power that grows (the character).
      {29048, "{1} discovered"}, {29049, "{2} has found a mystic gift in {1}."},
      {29050, "{2} has found a gift of command in {1}."},
      {29144, "A gift discovered"}, {29145, "One of great mystic power has been found."},
      {29056, "{1} grows stronger"}, {29057, "The mystic power of {1} has grown."},
      {29040, "Capital taken"}, {29041, "The Empire's capital has fallen to the Alliance."},
      {29064, "Victory"}, {29065, "The war is won."},
      {29117, "Battle station destroyed"}, {29118, "Saboteurs destroyed the battle station at {1}."},
      {29152, "The final battle"}, {29153, "The final battle has begun."},
      {29154, "The final battle has begun with our hero a prisoner."},
      // A duel (our hero, theirs), then what became of each.
      {29096, "{1} faces {2}"}, {29097, "{1} and {2} have met in a duel."},
      {29098, " {1} was taken prisoner."}, {29099, " {1} was wounded."},
      {29100, " {1} was taken prisoner."}, {29101, " {1} was wounded."}, {29102, " Neither was harmed."},
      // The hero learns his heritage, and how he and the one who told him fare.
      {29088, "Heritage"}, {29089, "The hero has learned the truth of his heritage."},
      {29090, " The Emperor waits where he is held."}, {29091, " He learned it as a prisoner."},
      {29092, " He learned it while wounded."}, {29093, " He learned it a free man."},
      {29094, " The one who told him is a prisoner."}, {29095, " The one who told him is wounded."},
      {29104, "{1} meets {2}"}, {29105, "{1} and {2} have met."},
      {29112, "The hidden world"}, {29113, "The hero has reached his teacher's world."},
      {29114, "Training complete"}, {29115, "The hero's training is complete."},
      {29128, "Seat of power"}, {29129, "The Emperor has returned to his seat of power."},
      // A traitor found (the finder, the traitor, the side the traitor serves).
      {29160, "{2} is a traitor"}, {29161, "{1} has found that {2} works for {3}."},
      {29162, "{1} departs"}, {29163, "{1} has set out for the palace."},
      {29184, "Pickup under way"}, {29185, "A ship is on its way to bring them out."},
      {29192, "{1} assassinated"}, {29193, "{1} was assassinated at {2}."},
      {29200, "Recruitment done"}, {29201, "No one is left to recruit."},
  };
  for (const auto& [id, text] : templates) texts.RcData(id, TemplateBytes(text));
  for (const auto& [id, text] : notices) texts.RcData(id, TemplateBytes(text));
  for (const auto& [id, text] : missions) texts.RcData(id, TemplateBytes(text));
  for (const auto& [id, text] : story) texts.RcData(id, TemplateBytes(text));
  const std::vector<uint8_t> plain = TemplateBytes("News of {1} {2} {3}");
  for (uint16_t id = 28672; id <= 29215; ++id) {
    if (!texts.resources().rcdata.contains(id)) texts.RcData(id, plain);
  }
}

std::vector<uint8_t> CharacterPicture(int32_t height) {
  std::vector<uint8_t> pixels(static_cast<size_t>(kCharacterPictureWidth * height), 0);
  for (int32_t y = height / 4; y < height - height / 4; ++y) {
    for (int32_t x = 4; x < kCharacterPictureWidth - 4; ++x) {
      pixels[static_cast<size_t>(y * kCharacterPictureWidth + x)] = kCharacterGrey;
    }
  }
  return pixels;
}

// The base pixels repeated scale x scale, rows from the top.
std::vector<uint8_t> Repeated(const std::vector<uint8_t>& pixels, int32_t width, int32_t height, int32_t scale) {
  std::vector<uint8_t> out;
  for (int32_t y = 0; y < height * scale; ++y) {
    for (int32_t x = 0; x < width * scale; ++x) {
      out.push_back(pixels[static_cast<size_t>((y / scale) * width + x / scale)]);
    }
  }
  return out;
}

// The .qhd companion of the bitmap in the hd folder, under the name the loader looks it up by.
void AddHdCompanion(Installation& installation, const std::vector<uint8_t>& dib, const std::vector<uint8_t>& pixels,
                    int32_t width, int32_t height, int32_t scale) {
  QhdSpec spec;
  spec.width = static_cast<uint32_t>(width);
  spec.height = static_cast<uint32_t>(height);
  spec.scale = static_cast<uint32_t>(scale);
  spec.hash = ResourceHash(StoredBitmap(dib));
  spec.pixels = pixels;
  installation.AddFile(std::string(kHdFolder) + "/" + ui::HdArtworkFileName(spec.hash), QhdFile(spec));
}

// The strategy art (slot 7) and texts (slot 2), and the HD companions of some of the art.
void AddStrategyArt(Installation& installation, const LibraryArt& art, ResourceLibrary& strategy,
                    ResourceLibrary& texts) {
  // First, so that the dialogs' art keeps the ids it shares with it.
  if (art.mission_reports) AddMessageIndexArt(strategy, texts);
  AddStrategyScreenArt(strategy, texts);
  AddMenuArt(strategy, texts);
  AddSectorWindowArt(strategy, texts);
  AddObjectMarkArt(strategy);
  AddFleetListArt(strategy);
  AddFleetWindowArt(strategy);
  AddFleetWindowFaces(strategy);
  // A frame of nothing but its transparent index adds nothing to a selected cell.
  if (!art.contents_frame) strategy.Bitmap(10420, SolidGreyDib(123, 48, 0));
  AddObjectWindowArt(strategy, texts);
  if (art.mission_menu_position != 0) {
    // Thirteen little-endian words; the third is the entry's position in its menu.
    std::vector<uint8_t> words(26, 0);
    words[4] = static_cast<uint8_t>(art.mission_menu_position);
    words[5] = static_cast<uint8_t>(art.mission_menu_position >> 8);
    strategy.RcData(576, words);
  }
  if (art.destination_menu) {
    // Position 30, its text in the strategy texts (slot 2).
    constexpr uint16_t kDestinationText = kMenuTextBase + 532;
    strategy.RcData(532, U16Bytes({0, 0, 30, 0, 0, kDestinationText, 0, 0, 0, 0, 0, 2, 7}));
    texts.String(kDestinationText, "Destination");
  }
  AddOrderWindowArt(strategy, texts);
  // The mission window's team page is the UI self-test's template bitmap too.
  if (!art.strategy_template) strategy.RemoveBitmap(11101);
  if (art.forces_art) AddForcesAndMissionsArt(strategy, texts);
  AddFinderArt(strategy, texts);
  AddDialogArt(strategy, texts);
  AddEncyclopediaArt(strategy, texts);
  if (art.mission_reports) AddReportTemplates(texts);
  if (art.menu_frame) AddMenuFrameArt(strategy);
  for (uint16_t id = 9001; art.facility_icons && id <= 9033; ++id) {
    std::vector<uint8_t> icon(20 * 16, 0);
    for (int32_t y = 4; y < 12; ++y) {
      for (int32_t x = 5; x < 15; ++x) icon[static_cast<size_t>(y * 20 + x)] = static_cast<uint8_t>(100 + id % 64);
    }
    strategy.Bitmap(id, GreyDib(20, 16, icon));
  }
  // The report dialog's frames are those of the finders and the message index too: set or taken out last.
  if (art.report_frame_height != 0) {
    strategy.Bitmap(10335, SideFrame(art.report_frame_width, art.report_frame_height, 1, 12).Dib())
        .Bitmap(10336, SideFrame(art.report_frame_width, art.report_frame_height, 2, 12).Dib());
  } else {
    strategy.RemoveBitmap(10335).RemoveBitmap(10336);
  }
  if (art.pending_title) texts.String(5655, "Fleets");
  if (art.backdrop_hd_scale != 0) {
    // The same under-way mark the object mark art files: its two top rows, its first pixel keyed.
    std::vector<uint8_t> mark(static_cast<size_t>(kObjectPictureWidth * kObjectPictureHeight), 0);
    for (size_t i = 1; i < static_cast<size_t>(2 * kObjectPictureWidth); ++i) mark[i] = ObjectPictureLevel(11501);
    const std::vector<uint8_t> mark_dib = GreyDib(kObjectPictureWidth, kObjectPictureHeight, mark);
    strategy.Bitmap(11501, mark_dib);
    AddHdCompanion(installation, mark_dib, Repeated(mark, kObjectPictureWidth, kObjectPictureHeight, art.backdrop_hd_scale),
                   kObjectPictureWidth, kObjectPictureHeight, art.backdrop_hd_scale);
  }
}

// The unit pictures (slot 4): every character's list picture, and its HD companion.
void AddCharacterPictures(Installation& installation, const LibraryArt& art, ResourceLibrary& units) {
  const int32_t height = art.character_picture_height;
  const std::vector<uint8_t> portrait = CharacterPicture(height);
  const std::vector<uint8_t> portrait_dib = GreyDib(kCharacterPictureWidth, height, portrait);
  for (uint16_t n = kFirstCharacterPicture; n <= kLastCharacterPicture; ++n) {
    units.Bitmap(static_cast<uint16_t>(0x4000 + n), portrait_dib);
  }
  if (art.portrait_hd_scale != 0) {
    std::vector<uint8_t> detail = Repeated(portrait, kCharacterPictureWidth, height, art.portrait_hd_scale);
    // A sub-pixel of the keyed top-left pixel.
    if (art.portrait_detail) detail[static_cast<size_t>(art.portrait_hd_scale - 1)] = kCharacterGrey;
    AddHdCompanion(installation, portrait_dib, detail, kCharacterPictureWidth, height, art.portrait_hd_scale);
  }
}

// A story leader's voice-line lists: a family of ids by what the line is about (arriving, ordered, a
// mission succeeding, failing, a follow-up order, taken captive, healed), all naming the leader's one line,
// a WAVE of the family's first id.
struct LeaderVoice {
  uint16_t first;
  std::array<uint16_t, 3> more;  // the lists only this leader has, naming the same line; 0 for none
};

// Each side's leaders: the Alliance's commander (240), seer (220, and her meeting 228 and palace mission
// 229), heir (200 before his training and 210 after, each with a meeting and a palace mission; 305 while he
// is at Zelvoth) and smuggler (230); the Empire's regent (260) and warlord (250).
const LeaderVoice kAllianceLeaders[] = {{240, {}}, {220, {228, 229}}, {200, {208, 209, 305}}, {210, {218, 219}}, {230, {}}};
const LeaderVoice kEmpireLeaders[] = {{260, {}}, {250, {}}};

// The lists of the story's moments, each naming a WAVE of its own id: those either side's notices pick
// (the duels, the heritage, the final battle, the captured smuggler, the pickup) and each side's own.
constexpr uint16_t kSharedStoryVoices[] = {280, 281, 282, 283, 284, 286, 287, 291, 303, 311, 312, 313};
constexpr uint16_t kAllianceStoryVoices[] = {285, 288, 292, 293, 294, 295, 306, 307, 308, 309};
constexpr uint16_t kEmpireStoryVoices[] = {296, 297, 304, 310};

// One line a list (u16 count, then the line's WAVE id): a short invented voice has no variants to choose
// among, and a list of one is picked without a draw of the session's random numbers.
void AddVoiceList(ResourceLibrary& sprites, uint16_t list, uint16_t line) {
  sprites.RcData(list, {1, 0, static_cast<uint8_t>(line & 0xFF), static_cast<uint8_t>(line >> 8)});
}

void AddSideVoices(ResourceLibrary& sprites, int32_t side) {
  for (const LeaderVoice& leader : side == 1 ? std::span<const LeaderVoice>(kAllianceLeaders)
                                             : std::span<const LeaderVoice>(kEmpireLeaders)) {
    sprites.Wave(leader.first, SoundWave(SoundKind::kVoice, leader.first));
    for (const uint16_t offset : {0, 1, 2, 3, 5, 6, 7}) {
      AddVoiceList(sprites, static_cast<uint16_t>(leader.first + offset), leader.first);
    }
    for (const uint16_t list : leader.more) {
      if (list != 0) AddVoiceList(sprites, list, leader.first);
    }
  }
  for (const uint16_t list : side == 1 ? std::span<const uint16_t>(kAllianceStoryVoices)
                                       : std::span<const uint16_t>(kEmpireStoryVoices)) {
    sprites.Wave(list, SoundWave(SoundKind::kVoice, list));
    AddVoiceList(sprites, list, list);
  }
  for (const uint16_t list : kSharedStoryVoices) {
    sprites.Wave(list, SoundWave(SoundKind::kVoice, list));
    AddVoiceList(sprites, list, list);
  }
}

ResourceLibrary SpriteLibrary(const QuillitArt& quillit, int32_t side) {
  ResourceLibrary sprites;
  AddFigureArt(sprites, side);
  AddSideVoices(sprites, side);
  sprites.Bitmap(2001, GreyDib(quillit.width, quillit.height, quillit.base))
      .Resource(player::DeltaFrame::kResourceType, 2002, DeltaFrameBytes(quillit.delta_width, quillit.delta_rows));
  return sprites;
}

}  // namespace

void AddResourceLibraries(Installation& installation, const LibraryArt& art, const StartupValues& values,
                          const CampaignGalaxy& galaxy) {
  installation.AddLibrary({values.at("qordlog-dll-name")}, DialogLibraryArt());
  installation.AddLibrary({values.at("baseword-dll-name")}, CommonTextArt());
  if (art.cockpit_art) installation.AddLibrary({values.at("basepict-dll-name")}, CommonPictureArt());
  ResourceLibrary strategy;
  ResourceLibrary texts;
  AddOrderWindowTexts(texts);
  AddShipNameLists(texts);
  AddStrategyArt(installation, art, strategy, texts);
  AddAdvisorTips(texts);
  AddGalaxyMapArt(strategy, galaxy);
  installation.AddLibrary({values.at("orbview-dll-name")}, strategy);
  installation.AddLibrary({values.at("orbword-dll-name")}, texts.Add(NamedLibrary("ORBWORD")));
  ResourceLibrary units;
  AddCharacterPictures(installation, art, units);
  installation.AddLibrary({values.at("unitpict-dll-name")}, units);
  installation.AddLibrary({values.at("leagpict-dll-name")}, SpriteLibrary(art.quillit[0], 1));
  installation.AddLibrary({values.at("dompict-dll-name")}, SpriteLibrary(art.quillit[1], 2));
  if (art.briefings) {
    // The Alliance's briefings also under the folder check's longer name.
    ResourceLibrary alliance = NamedLibrary("LEAGTALK");
    ResourceLibrary empire = NamedLibrary("DOMTALK");
    AddIntroductionArt(alliance, 1);
    AddIntroductionArt(empire, 2);
    installation.AddLibrary({values.at("leagtalk-dll-name"), "LEAGTALK.DLL"}, alliance);
    installation.AddLibrary({values.at("domtalk-dll-name")}, empire);
    // The advisors' scripts, which play their introductions from these libraries.
    AddAdvisorScripts(installation);
  }
  installation.AddLibrary({values.at("ency-bitmap-dll-name")}, NamedLibrary("LOREPICT"));
  installation.AddLibrary({values.at("ency-text-dll-name")}, NamedLibrary("LOREWORD"));
  // The two libraries of the folder check's list that the program never opens hold their names.
  for (const char* stem : {"DRAWFAULT", "FRAYWORD"}) installation.AddLibrary({std::string(stem) + ".DLL"}, NamedLibrary(stem));
}

}  // namespace qor::install
