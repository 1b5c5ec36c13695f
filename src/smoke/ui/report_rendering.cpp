/*
 * Checks report notices at three depths: the fields a notice composes for itself, the contents of
 * a report dialog that is never created, and the pixels of a created one. The pixel check renders
 * the same report with and without its texts and compares the rows where title and body belong.
 * Such a rendering replaces application-wide state, so ReportSkinGuard saves it first and puts it
 * back after the dialog is gone. The portrait check also writes the hero's flag word and registers
 * its own restore.
 */
#include "smoke/ui/report_rendering.h"

#include <cstddef>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "app/qorvessan_application.h"
#include "core/base/object_key.h"
#include "core/objects/typed_lookup.h"
#include "minwin/default_window_proc.h"
#include "minwin/window_class.h"
#include "minwin/window_lifetime.h"
#include "minwin/window_position.h"
#include "sim/ai_notice_group.h"
#include "sim/game_session.h"
#include "sim/game_step_driver.h"
#include "smoke/ui/force_list_fixture.h"
#include "smoke/ui/native_ui_smoke.h"
#include "smoke/ui/smoke_check.h"
#include "ui/dialogs/report_window.h"
#include "ui/map/galaxy_window.h"
#include "ui/player/battle_notices.h"
#include "ui/player/character_notices.h"
#include "ui/player/system_notices.h"
#include "ui/toolkit/dib_bitmap.h"
#include "ui/toolkit/installation_folders.h"
#include "ui/toolkit/qor_app.h"
#include "ui/toolkit/toolkit_state.h"
#include "world/story_character.h"

namespace qor::smoke {

namespace {

constexpr const char* kBattleUiFailure = "Native UI smoke: battle UI regression";
constexpr const char* kHostFailure = "Native UI smoke: report host window creation failed";
constexpr std::string_view kReportPrefix = "Native UI smoke: report rendering regression: ";

constexpr int32_t kArtSlot = 7;
constexpr int32_t kSpriteSlot = 9;
constexpr int32_t kCharactersPage = dialogs::kReportCharactersKind;
constexpr uint64_t kCharactersPageRows = 3;
constexpr const char* kHostClass = "ReportSmokeHost";
constexpr uint32_t kPopupStyle = 0x80000000u;
constexpr int32_t kScreenWidth = 640;
constexpr int32_t kScreenHeight = 480;
constexpr int32_t kRenderDialogId = 90;
constexpr int32_t kTextBackground = 1;
constexpr int32_t kMinimumWidth = 26;
// One more than kBodyTop, so a background of the least height still has row 225, the first body
// row, to compare.
constexpr int32_t kMinimumHeight = 226;
// Where the title and the body are drawn on a report's first page.
constexpr int32_t kTitleTop = 13;
constexpr int32_t kTitleBottom = 89;
constexpr int32_t kBodyTop = 225;
constexpr int32_t kAssaultSubjectKind = 7;
constexpr ObjectKey kParticipant = ObjectKey::Make(0x80, 291);
constexpr ObjectKey kMissingSystem = ObjectKey::Make(0x90, 0xFFFFFF);
constexpr int32_t kComposeCode = 2;
constexpr int32_t kTrainingCode = 561;
constexpr uint16_t kBeforeTraining = 1066;
constexpr uint16_t kAfterTraining = 1067;

void Require(bool condition) { RequireWholeText(condition, kBattleUiFailure); }

void RequireReport(bool condition, std::string_view label) { RequireCheck(condition, kReportPrefix, label); }

const ForceListSpec& ReportForceSpec() {
  static const ForceListSpec spec{dialogs::kReportForceList, 200, 100, 110, 50, dialogs::kReportPageTabs,
                                  {dialogs::kReportAttackerPage}};
  return spec;
}

// Written in place: marked changed for the checksum as it is handed out.
uint32_t& StoryFlagWord(Tarvo& hero) {
  hero.MarkChanged();
  return hero.*(Tarvo::ZelvothCompletedProperty().word);
}

// A report notice of the side with the texts, made as a notice group without notifications makes it.
template <class Notice>
std::unique_ptr<Notice> MakeReport(int32_t side, std::string title, std::string body, uint16_t picture) {
  const AiNoticeGroup none;
  auto notice = std::make_unique<Notice>(none, side);
  notice->TitleText() = std::move(title);
  notice->BodyText() = std::move(body);
  notice->SetMainPicture(picture);
  return notice;
}

std::unique_ptr<player::Notice15> MakeAssaultReport(int32_t side, int32_t attacker) {
  auto report = MakeReport<player::Notice15>(side, {}, {}, 0);
  report->SetAssaultFlag(1);
  report->SetAttackingSide(attacker);
  return report;
}

// Both bounds are included, and rows at or beyond the height are skipped. Only the size of `a` is
// read, so the caller must first make sure that both renderings have the same size. At a width of
// 400, row 13 starts at index 5200.
bool RowsDiffer(const ReportRender& a, const ReportRender& b, int32_t from, int32_t to) {
  const auto width = static_cast<size_t>(a.width);
  for (int32_t y = from; y <= to && y < a.height; ++y) {
    const size_t start = static_cast<size_t>(y) * width;
    if (std::memcmp(a.pixels.data() + start, b.pixels.data() + start, width) != 0) return true;
  }
  return false;
}

// What a rendering on a temporary galaxy screen changes, put back in its order; the destructor puts it
// back when a failure leaves the rendering.
class ReportSkinGuard {
 public:
  // Must be constructed before the temporary galaxy screen is made, as it records the values
  // current at that moment.
  explicit ReportSkinGuard(app::QorvessanApplication& application)
      : application_(application),
        galaxy_window_(ui::Toolkit().galaxy_window),
        accelerators_(application.AcceleratorTable()),
        sprite_side_(ui::Toolkit().sprite_library_side) {
    if (const GameSession* session = CurrentGameSession()) display_ready_ = session->GetDisplayReady();
  }
  // An exception leaving a destructor ends the program, above all during the unwinding this one
  // serves, so failures stop here.
  ~ReportSkinGuard() {
    try {
      Restore();
    } catch (const std::exception&) {
    }
  }
  ReportSkinGuard(const ReportSkinGuard&) = delete;
  ReportSkinGuard& operator=(const ReportSkinGuard&) = delete;

  std::unique_ptr<map::GalaxyWindow> galaxy;
  minwin::HWND host = 0;

  void Restore() {
    if (restored_) return;
    // Set before the work, so the destructor does nothing after an explicit call.
    restored_ = true;
    // The previous window goes back into the global before the temporary one is destroyed, so code
    // that reads the global during the destruction does not get the dying window.
    ui::Toolkit().galaxy_window = galaxy_window_;
    application_.SetAcceleratorTable(accelerators_);
    galaxy.reset();
    if (GameSession* session = CurrentGameSession()) session->SetDisplayReady(display_ready_);
    const std::optional<std::string> location = ui::ReadDllLocation();
    const char* folder = location ? location->c_str() : nullptr;
    ui::OpenResourceModule(folder, "orbview.dll", kArtSlot);
    // A side of 0 means that no sprite library was recorded, and slot 9 is then left alone. Side 1
    // reopens leagpict.dll, any other value dompict.dll.
    if (sprite_side_ != 0) {
      ui::OpenResourceModule(folder, sprite_side_ == 1 ? "leagpict.dll" : "dompict.dll", kSpriteSlot);
    }
    ui::Toolkit().sprite_library_side = sprite_side_;
    // The host goes last, and a dialog inside it must be destroyed before Restore is called,
    // because DestroyWindow also destroys child windows.
    if (host != 0) minwin::DestroyWindow(host);
    host = 0;
  }

 private:
  app::QorvessanApplication& application_;
  ui::QorWindow* galaxy_window_ = nullptr;
  minwin::HACCEL accelerators_ = nullptr;
  int32_t sprite_side_ = 0;
  int32_t display_ready_ = 0;
  bool restored_ = false;
};

// The first notice is given no participants and the second has one in each of three sets, so the
// dialog is tested with both kinds.
void CheckReportDialogs(UiSmokeRun& run) {
  const std::unique_ptr<player::Notice7> blockade = MakeReport<player::Notice7>(
      1, "System under attack", "The report contains no participant sets.", 4660);
  CheckReportWindow(run.Application(), run.StrategyTemplate(), *blockade);

  const std::unique_ptr<player::Notice15> arrival =
      MakeReport<player::Notice15>(2, "Fleet arrival", "The typed report includes participant sets.", 0);
  arrival->SetAssaultFlag(1);
  arrival->SetSideValue(1);
  arrival->SetAttackingSide(2);
  for (ObjectKeySet* set :
       {&arrival->ListedTroopsAndShips(), &arrival->CapturedOfSideValue(), &arrival->DestroyedElsewhere()}) {
    set->InsertKey(kParticipant);
    Require(set->GetItems().size() == 1);
  }
  CheckReportWindow(run.Application(), run.StrategyTemplate(), *arrival);
}

void CheckMissingAssaultTarget() {
  const std::unique_ptr<player::Notice15> report = MakeAssaultReport(2, 2);
  // The report starts with empty texts and is then asked to compose itself for a key that must
  // match no system; it has to turn invalid and leave them empty.
  report->SetSubjectKey(kMissingSystem);
  report->OnValueNotif(kComposeCode, ObjectKey::Null(), 0);
  RequireReport(report->IsValid() == 0, "missing assault target suppresses the stale result");
  RequireReport(report->Title().empty() && report->Text().empty(), "missing assault target leaves report text empty");
}

void CheckTrainingPortraits(UiSmokeRun& run) {
  Tarvo* hero = FindTarvoView(1);
  RequireReport(hero != nullptr, "loaded alliance Tarvo exists");
  const uint32_t saved = StoryFlagWord(*hero);
  // Registered before the bit is cleared, so a failure in either step still brings back the whole
  // word.
  run.Restore([hero, saved] { StoryFlagWord(*hero) = saved; });
  StoryFlagWord(*hero) &= ~HeroFlags::ZelvothCompleted;
  struct Step {
    bool trained;
    uint16_t picture;
    const char* portrait_check;
    const char* text_check;
  };
  // The order matters: the flag is cleared once before the loop and set only in the second step,
  // giving picture 1066 first and 1067 after it. Each step makes a new message, so nothing from
  // the first can satisfy the second.
  for (const Step& step : {Step{false, kBeforeTraining, "pre-Zelvoth message selects its portrait",
                                "pre-Zelvoth message renders text"},
                           Step{true, kAfterTraining, "post-Zelvoth message selects its portrait",
                                "post-Zelvoth message renders text"}}) {
    if (step.trained) StoryFlagWord(*hero) |= HeroFlags::ZelvothCompleted;
    const std::unique_ptr<player::Notice41> message = MakeReport<player::Notice41>(1, {}, {}, 0);
    message->OnValueNotif(kTrainingCode, ObjectKey::Null(), 1);
    RequireReport(message->GetMedia().main_picture == step.picture, step.portrait_check);
    RequireReport(!message->Title().empty() && !message->Text().empty(), step.text_check);
  }
}

void CheckAssaultResultSkins(UiSmokeRun& run) {
  for (const int32_t side : {1, 2}) {
    const std::unique_ptr<player::Notice15> report = MakeAssaultReport(side, side);
    report->SetMainPicture(side == 1 ? 11160 : 11161);
    report->TitleText() = side == 1 ? "Alliance assault result" : "Empire assault result";
    report->BodyText() = "The station survived the attack. The fleet withdrew.";
    Require(report->SubjectKind() == kAssaultSubjectKind);
    // Two renderings of one report, equal except for the texts, so a difference in rows 13 to 89
    // comes from the title and one from row 225 down from the body.
    const ReportRender with_texts = RenderReportInSkin(run.Application(), *report, side);
    report->TitleText().clear();
    report->BodyText().clear();
    const ReportRender without = RenderReportInSkin(run.Application(), *report, side);
    // RowsDiffer indexes both pixel arrays by the first one's size, so this must hold before it
    // runs.
    Require(with_texts.width == without.width && with_texts.height == without.height);
    RequireReport(with_texts.width >= 1 && RowsDiffer(with_texts, without, kTitleTop, kTitleBottom),
                  "assault report title renders in both faction skins");
    RequireReport(with_texts.height >= kMinimumHeight &&
                      RowsDiffer(with_texts, without, kBodyTop, with_texts.height - 1),
                  "assault report body renders in both faction skins");
  }
}

}  // namespace

void CheckReportWindow(app::QorvessanApplication& application, const ui::DibBitmap* model, UiNotice& notice) {
  ForceListDialog<dialogs::ReportWindow> dialog(
      std::make_unique<dialogs::ReportWindow>(application.Module(), nullptr, dialogs::kReportWindowId, &notice),
      model, ReportForceSpec());
  dialog.Controls().Tabs()->SelectTab(dialogs::kReportAttackerPage, false);
  dialog->FillForceList(kCharactersPage, 1);
  const UiNotice* shown = dialog->Notice();
  // The dialog must show the very object passed in, not a copy.
  Require(shown == &notice);
  Require(shown->Title() == notice.Title());
  Require(shown->Text() == notice.Text());
  // Three rows are expected whatever the notice holds: both notices of CheckReportDialogs must
  // pass here, with and without participants.
  Require(dialog->Items().Count() == kCharactersPageRows);
}

ReportRender RenderReportInSkin(app::QorvessanApplication& application, UiNotice& notice, int32_t side) {
  // Declared first so that it is destroyed last: on a failure the dialog goes before the galaxy
  // window it was given and the host that holds it.
  ReportSkinGuard guard(application);
  guard.galaxy = std::make_unique<map::GalaxyWindow>(application.Module(), 0, 0, kScreenWidth, kScreenHeight,
                                                     &application, 1, 0);
  minwin::WNDCLASSA host_class{};
  host_class.lpfnWndProc = minwin::DefWindowProcA;
  host_class.hInstance = application.Module();
  host_class.lpszClassName = kHostClass;
  // A second rendering finds the class registered by the first.
  minwin::RegisterClassA(&host_class);
  guard.host = minwin::CreateWindowExA(0, kHostClass, "", kPopupStyle, 0, 0, kScreenWidth, kScreenHeight, 0, 0,
                                       application.Module(), nullptr);
  if (guard.host == 0) {
    guard.Restore();
    throw std::runtime_error(kHostFailure);
  }
  guard.galaxy->SetSide(side);

  // The report dialog draws in the skin of its galaxy window's side; its handle lives in the host.
  OwnedWindow<dialogs::ReportWindow> dialog(
      std::make_unique<dialogs::ReportWindow>(application.Module(), guard.galaxy.get(), kRenderDialogId, &notice));
  Require(dialog->Create(false));
  minwin::SetParent(dialog->Handle(), guard.host);
  const ui::DibBitmap* background = dialog->CurrentBackground();
  Require(background != nullptr && background->IsLoaded() && background->Pixels() != nullptr);
  Require(background == dialog->FindBackgroundBitmap(kTextBackground));
  Require(background->Width() >= kMinimumWidth && background->AbsHeight() >= kMinimumHeight);

  ReportRender render;
  render.width = background->Width();
  render.height = background->AbsHeight();
  const auto width = static_cast<size_t>(render.width);
  render.pixels.reserve(width * static_cast<size_t>(render.height));
  for (int32_t y = 0; y < render.height; ++y) {
    // StorageRow turns a row counted from the top into its place in the bitmap, and the stride can
    // be larger than the width. With a width of 26 and a stride of 28, storage row 2 starts at
    // byte 56 and 26 bytes are taken.
    const uint8_t* row =
        background->Pixels() + static_cast<size_t>(background->StorageRow(y)) * static_cast<size_t>(background->RowStride());
    render.pixels.insert(render.pixels.end(), row, row + width);
  }
  // The pixels were copied above, so the dialog can go; it must go before Restore destroys its
  // galaxy window and host.
  dialog.Destroy();
  guard.Restore();
  return render;
}

void RunReportRendering(UiSmokeRun& run) {
  CheckReportDialogs(run);
  CheckMissingAssaultTarget();
  CheckTrainingPortraits(run);
  CheckAssaultResultSkins(run);
}

}  // namespace qor::smoke
