#include "support/ui_smoke_fixture.h"

#include <cstdint>
#include <string>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <stdexcept>
#include <utility>
#include <vector>

#include "app/app_globals.h"
#include "app/qor_sim_run.h"
#include "app/qorvessan_application.h"
#include "app/saved_game.h"
#include "app/side_controller_menu.h"
#include "core/base/campaign.h"
#include "core/base/notify_context.h"
#include "core/objects/child_iterator.h"
#include "core/objects/typed_lookup.h"
#include "support/app_window_fixture.h"
#include "support/delta_frame_bytes.h"
#include "support/finder_art.h"
#include "support/hd_artwork_file.h"
#include "support/message_index_art.h"
#include "support/object_picture_art.h"
#include "support/scoped_environment.h"
#include "support/sector_window_art.h"
#include "support/strategy_screen_art.h"
#include "ui/map/galaxy_window.h"
#include "ui/player/delta_frame.h"
#include "ui/player/human_player.h"
#include "ui/toolkit/hd_artwork.h"
#include "ui/toolkit/startup_asset_store.h"
#include "world/role.h"

namespace qor::test {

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

std::unique_ptr<PlayerController> UiSmokeExtensions::CreateHumanController(app::QorvessanApplication&, int32_t side) {
  return player::MakeHumanPlayer(side, parts);
}

bool UiSmokeExtensions::RunNativeUiSmoke(app::QorvessanApplication& application) {
  if (smoke == nullptr) return ShellExtensions::RunNativeUiSmoke(application);
  smoke->RunNativeUiSmoke(application);
  return true;
}

bool UiSmokeExtensions::RunMissionRepeatSmoke(const app::SelfTestCallbacks& callbacks, std::string* error) {
  if (!mission_repeat) return ShellExtensions::RunMissionRepeatSmoke(callbacks, error);
  return mission_repeat(callbacks, error);
}

bool UiSmokeExtensions::RunSwitchSidesSmoke(app::QorvessanApplication& application) {
  if (!switch_sides) return ShellExtensions::RunSwitchSidesSmoke(application);
  switch_sides(application);
  return true;
}

namespace {

// The picture numbers the invented game's characters take (their name texts' low 12 bits).
constexpr uint16_t kFirstCharacterPicture = 2800;
constexpr uint16_t kLastCharacterPicture = 2999;
constexpr int32_t kCharacterPictureWidth = 16;
constexpr uint8_t kCharacterGrey = 150;
// Diplomacy, a mission kind of the invented data.
constexpr TypeKey kMissionKind = TypeKey::Make(0x51, 1);

// The template markers (end 0x01, escape 0x02) and each template's literal text before the end byte: the
// sabotage report (28896 to 28902) and the arrival of a mission's character (28864 to 28869).
void AddReportTemplates(ArtLibrary& texts) {
  constexpr uint8_t kEnd = 0x01;
  texts.RcData(3001, {kEnd}).RcData(3000, {0x02});
  const std::pair<uint16_t, const char*> templates[] = {
      {28896, "Sabotage report"},   {28897, "Sabotage report"},    {28898, "Our agents reached the target."},
      {28899, "Our agents reached the target."}, {28900, " The sabotage succeeded."}, {28901, " The sabotage failed."},
      {28902, " The team is on its way home."},  {28864, "Agent returns"},  {28865, "Agent returns"},
      {28866, ""},                  {28867, "An agent is back."},  {28868, "Agents are back."},
      {28869, "An agent is back."},
  };
  for (const auto& [id, text] : templates) {
    std::vector<uint8_t> bytes(text, text + std::char_traits<char>::length(text));
    bytes.push_back(kEnd);
    texts.RcData(id, bytes);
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

bool WriteQhd(const std::filesystem::path& folder, const std::vector<uint8_t>& dib, const std::vector<uint8_t>& pixels,
              int32_t width, int32_t height, int32_t scale) {
  QhdSpec spec;
  spec.width = static_cast<uint32_t>(width);
  spec.height = static_cast<uint32_t>(height);
  spec.scale = static_cast<uint32_t>(scale);
  spec.hash = ResourceHash(dib);
  spec.pixels = pixels;
  const std::vector<uint8_t> file = QhdFile(spec);
  std::ofstream out(folder / ui::HdArtworkFileName(spec.hash), std::ios::binary);
  out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  return out.good();
}

}  // namespace

UiSmokeFixture::UiSmokeFixture(const UiSmokeArt& art) {
  if (!sim_.ok()) return;
  AddStrategyScreenArt(strategy_art_, strategy_texts_);
  AddSectorWindowArt(strategy_art_, strategy_texts_);
  AddObjectMarkArt(strategy_art_);
  AddFleetListArt(strategy_art_);
  // A frame of nothing but its transparent index adds nothing to a selected cell.
  if (!art.contents_frame) strategy_art_.Bitmap(10420, SolidGreyDib(123, 48, 0));
  AddFleetWindowArt(strategy_art_);
  if (art.mission_menu_position != 0) {
    // Thirteen little-endian words; the third is the entry's position in its menu.
    std::vector<uint8_t> words(26, 0);
    words[4] = static_cast<uint8_t>(art.mission_menu_position);
    words[5] = static_cast<uint8_t>(art.mission_menu_position >> 8);
    strategy_art_.RcData(576, words);
  }
  if (art.destination_menu) {
    // Position 30, its text in the strategy texts (slot 2).
    const uint16_t words[13] = {0, 0, 30, 0, 0, 5532, 0, 0, 0, 0, 0, 2, 7};
    std::vector<uint8_t> bytes;
    for (const uint16_t word : words) bytes.insert(bytes.end(), {static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8)});
    strategy_art_.RcData(532, bytes);
    strategy_texts_.String(5532, "Destination");
  }
  if (art.strategy_template) strategy_art_.Bitmap(11101, SolidGreyDib(4, 4, 0));
  if (art.forces_art) AddForcesAndMissionsArt(strategy_art_, strategy_texts_);
  if (art.mission_reports) {
    AddMessageIndexArt(strategy_art_, strategy_texts_);
    AddReportTemplates(strategy_texts_);
  }
  for (uint16_t id = 10100; art.menu_frame && id <= 10107; ++id) strategy_art_.Bitmap(id, SolidGreyDib(6, 6, 200));
  for (uint16_t id = 9001; art.facility_icons && id <= 9033; ++id) {
    std::vector<uint8_t> icon(20 * 16, 0);
    for (int32_t y = 4; y < 12; ++y) {
      for (int32_t x = 5; x < 15; ++x) icon[static_cast<size_t>(y * 20 + x)] = static_cast<uint8_t>(100 + id % 64);
    }
    strategy_art_.Bitmap(id, GreyDib(20, 16, icon));
  }
  if (art.report_frame_height != 0) {
    strategy_art_.Bitmap(10335, RingFrame(art.report_frame_width, art.report_frame_height, 60, 6))
        .Bitmap(10336, RingFrame(art.report_frame_width, art.report_frame_height, 66, 6));
  }
  // The templates of the story message about the hero's training: its title and its body.
  for (const auto& [id, text] : {std::pair<uint16_t, std::string_view>{29184, "The hero trains"},
                                 std::pair<uint16_t, std::string_view>{29185, "He has gone to learn the old ways."}}) {
    strategy_texts_.RcData(id, std::vector<uint8_t>(text.begin(), text.end()));
  }
  strategy_texts_.String(5654, "Custom title");
  if (art.pending_title) strategy_texts_.String(5655, "Pending title");
  const std::string& install = sim_.install();
  std::error_code error;
  const std::filesystem::path hd = HdFolder();
  std::filesystem::create_directories(hd, error);
  bool hd_written = std::filesystem::is_directory(hd);
  const int32_t height = art.character_picture_height;
  const std::vector<uint8_t> portrait = CharacterPicture(height);
  const std::vector<uint8_t> portrait_dib = GreyDib(kCharacterPictureWidth, height, portrait);
  for (uint16_t n = kFirstCharacterPicture; n <= kLastCharacterPicture; ++n) {
    unit_pictures_.Bitmap(static_cast<uint16_t>(0x4000 + n), portrait_dib);
  }
  if (art.portrait_hd_scale != 0) {
    std::vector<uint8_t> detail = Repeated(portrait, kCharacterPictureWidth, height, art.portrait_hd_scale);
    // A sub-pixel of the keyed top-left pixel.
    if (art.portrait_detail) detail[static_cast<size_t>(art.portrait_hd_scale - 1)] = kCharacterGrey;
    hd_written = hd_written &&
                 WriteQhd(hd, portrait_dib, detail, kCharacterPictureWidth, height, art.portrait_hd_scale);
  }
  if (art.backdrop_hd_scale != 0) {
    // The same under-way mark the object mark art files: its two top rows, its first pixel keyed.
    std::vector<uint8_t> mark(static_cast<size_t>(kObjectPictureWidth * kObjectPictureHeight), 0);
    for (size_t i = 1; i < static_cast<size_t>(2 * kObjectPictureWidth); ++i) mark[i] = ObjectPictureLevel(11501);
    const std::vector<uint8_t> mark_dib = GreyDib(kObjectPictureWidth, kObjectPictureHeight, mark);
    strategy_art_.Bitmap(11501, mark_dib);
    hd_written = hd_written && WriteQhd(hd, mark_dib,
                                        Repeated(mark, kObjectPictureWidth, kObjectPictureHeight, art.backdrop_hd_scale),
                                        kObjectPictureWidth, kObjectPictureHeight, art.backdrop_hd_scale);
  }
  bool written = strategy_art_.Open(install, ui::StartupText(ui::StartupAssetId::kOrbviewDllName)) != nullptr &&
                 // The name the HD palette group opens slot 7 by.
                 strategy_art_.Open(install, "orbview.dll") != nullptr &&
                 strategy_texts_.Open(install, ui::StartupText(ui::StartupAssetId::kOrbwordDllName)) != nullptr &&
                 // The name the resize regression opens slot 2 by when nothing holds it yet.
                 strategy_texts_.Open(install, "orbword.dll") != nullptr &&
                 unit_pictures_.Open(install, ui::StartupText(ui::StartupAssetId::kUnitpictDllName)) != nullptr && hd_written;
  if (art.cockpit_art) {
    ArtLibrary cockpit = CommonPictureArt();
    written = written && cockpit.Open(install, ui::StartupText(ui::StartupAssetId::kBasepictDllName)) != nullptr;
  }
  const ui::StartupAssetId sprite_names[2] = {ui::StartupAssetId::kLeagpictDllName,
                                              ui::StartupAssetId::kDompictDllName};
  for (int32_t side = 0; side < 2; ++side) {
    const QuillitArt& quillit = art.quillit[side];
    sprites_[side]
        .Bitmap(2001, GreyDib(quillit.width, quillit.height, quillit.base))
        .Resource(player::DeltaFrame::kResourceType, 2002, DeltaFrameBytes(quillit.delta_width, quillit.delta_rows));
    written = written && sprites_[side].Open(install, ui::StartupText(sprite_names[side])) != nullptr &&
              // The name the report dialog's group opens slot 9 by again.
              sprites_[side].Open(install, side == 0 ? "leagpict.dll" : "dompict.dll") != nullptr;
  }
  if (!written) failure_ = "the strategy screens' libraries could not be written into the installation";
}

void UiSmokeGroupTest::SetUp() {
  ASSERT_TRUE(fixture_.ok()) << fixture_.failure();
  ASSERT_TRUE(fixture_.StartGame(1));
}

Campaign& UiSmokeGroupTest::campaign() { return fixture_.application().GetCampaign(); }

std::string UiSmokeGroupTest::RunGroups(std::vector<smoke::UiSmokeGroup> groups) {
  smoke::NativeUiSmoke smoke(std::move(groups));
  return ThrownText([&] { smoke.RunNativeUiSmoke(fixture_.application()); });
}

std::string ThrownText(const std::function<void()>& call) {
  try {
    call();
  } catch (const std::runtime_error& error) {
    return error.what();
  }
  return std::string();
}

void RunAppFrame(app::QorvessanApplication& application) {
  application.OpenTickLatch();
  minwin::MSG message{};
  int32_t quit = 0;
  application.RunFrame(&message, &quit);
}

bool UiSmokeFixture::StartGame(int32_t side) {
  app::QorvessanApplication& app = application();
  if (!app.Create(false)) return false;
  app::AppSetGameParameters(side, 1, 1, 77, 1, side == 1 ? 2 : 5);
  app::LoadSideResourceLibraries(side, 1);
  app::AppQuitQorvessan(kPhaseNewGame);
  for (int32_t frame = 0; frame < 20000; ++frame) {
    if (app.GetUiPhase() == kPhaseGalaxy && Galaxy() != nullptr && app::AppBattleFlowState() == 2) {
      smoke::ShowApplicationWindow(app);
      return true;
    }
    RunAppFrame(app);
  }
  return false;
}

bool UiSmokeFixture::SendCharactersOnMissions() {
  CampaignScope scope(application().GetCampaign());
  std::vector<Role*> roles;
  for (GameObj* system = SideFirstInTypeRange(1, lookup_range::kSystem, 1); system != nullptr && roles.size() < 2;
       system = NextObjectInTypeRange(system, lookup_range::kSystem, 1)) {
    for (Role* role : RoleIterator::Existing(system).As<Role>()) {
      if (role->GetControlKind() == 1 && roles.size() < 2) roles.push_back(role);
    }
  }
  if (roles.size() < 2) return false;
  const NotifyContext ctx{};
  uint32_t mission = 0x401;
  for (Role* view : roles) {
    auto* master = FindGameObj<Role>(view->GetKey());
    if (master == nullptr || master->SetMissionSeedKey(kMissionKind, ctx) != 1 ||
        master->SetMissionKey(ObjectKey::Make(kMissionKind.GetTypeCode(), mission++), ctx) != 1) {
      return false;
    }
    if (view == roles.front() && master->SetOnHiddenMission(1, ctx) != 1) return false;
  }
  return true;
}

bool UiSmokeFixture::SaveGame(const std::string& path) {
  app::SavedGameInfo info;
  info.name = "ui smoke";
  return app::SaveGame(application(), info, path) == 1;
}

map::GalaxyWindow* UiSmokeFixture::Galaxy() { return dynamic_cast<map::GalaxyWindow*>(application().GalaxyScreen()); }

SimOutcome RunSimCatching(app::QorvessanApplication& application, const std::string& text) {
  ScopedEnvironment sim("QOR_SIM", text.c_str());
  SimOutcome outcome;
  try {
    outcome.code = app::QorSimRun(application);
  } catch (const std::runtime_error& error) {
    outcome.thrown = error.what();
  }
  return outcome;
}

}  // namespace qor::test
