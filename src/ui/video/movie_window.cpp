// The movie window: path, play, and the one completion.
#include "ui/video/movie_window.h"

#include <vector>

#include "core/base/registry_helpers.h"
#include "minwin/default_window_proc.h"
#include "minwin/emulated_registry.h"
#include "minwin/gdi_object.h"
#include "minwin/input_state.h"
#include "minwin/message_queue.h"
#include "minwin/user_services.h"
#include "minwin/win32_messages.h"
#include "minwin/window.h"
#include "minwin/window_paint.h"
#include "ui/toolkit/qor_app.h"
#include "ui/toolkit/startup_asset_store.h"
#include "ui/toolkit/text_scroll_field.h"
#include "ui/video/video_manager.h"

namespace qor::ui {
namespace {

constexpr uint32_t kMovieWindowStyle = 0x40000000;  // WS_CHILD
constexpr int32_t kCaptionBitmapSlot = 12;
constexpr uint16_t kCaptionBitmapId = 11061;
constexpr uint32_t kCaptionColour = 0x02FFFFFF;
constexpr int32_t kCaptionFontSlot = 4;

struct MovieFileRow {
  int32_t id;
  StartupAssetId asset;
  const char* name;
};

// The ids run from 101 to 116, but the numbers in the names do not follow them: 106 is
// movie-file106, while 107 is movie-file105. Look a movie up by its id and never compute the name
// from it.
constexpr MovieFileRow kMovieFiles[] = {
    {101, StartupAssetId::kMovieFile000, "movie-file000"}, {102, StartupAssetId::kMovieFile001, "movie-file001"},
    {103, StartupAssetId::kMovieFile002, "movie-file002"}, {104, StartupAssetId::kMovieFile003, "movie-file003"},
    {105, StartupAssetId::kMovieFile004, "movie-file004"}, {106, StartupAssetId::kMovieFile106, "movie-file106"},
    {107, StartupAssetId::kMovieFile105, "movie-file105"}, {108, StartupAssetId::kMovieFile107, "movie-file107"},
    {109, StartupAssetId::kMovieFile108, "movie-file108"}, {110, StartupAssetId::kMovieFile005, "movie-file005"},
    {111, StartupAssetId::kMovieFile101, "movie-file101"}, {112, StartupAssetId::kMovieFile202, "movie-file202"},
    {113, StartupAssetId::kMovieFile201, "movie-file201"}, {114, StartupAssetId::kMovieFile104, "movie-file104"},
    {115, StartupAssetId::kMovieFile102, "movie-file102"}, {116, StartupAssetId::kMovieFile103, "movie-file103"},
};

const MovieFileRow* FindMovieFile(int32_t movie_id) {
  for (const MovieFileRow& row : kMovieFiles) {
    if (row.id == movie_id) return &row;
  }
  return nullptr;
}

// The registry text up to its first zero; none when the value is missing or empty.
std::optional<std::string> ReadFolderValue() {
  const std::vector<uint8_t> bytes =
      ReadRegistryBinary(minwin::kProductKeyPath, StartupText(StartupAssetId::kTooBigLocationName));
  std::string folder;
  for (uint8_t byte : bytes) {
    if (byte == 0) break;
    folder.push_back(static_cast<char>(byte));
  }
  if (folder.empty()) return std::nullopt;
  return folder;
}

std::optional<std::string> ComposeMoviePath(int32_t movie_id) {
  const MovieFileRow* row = FindMovieFile(movie_id);
  const char* file = row != nullptr ? StartupText(row->asset) : nullptr;
  const bool has_file = file != nullptr && *file != '\0';
  const std::optional<std::string> folder = ReadFolderValue();
  if (folder) return *folder + "\\" + (has_file ? file : "");
  if (has_file) return std::string(file);
  return std::nullopt;
}

}  // namespace

const char* MovieFileAssetName(int32_t movie_id) {
  const MovieFileRow* row = FindMovieFile(movie_id);
  return row != nullptr ? row->name : nullptr;
}

// The path is composed here, once, so a later change of the registry folder does not reach a
// window that already exists.
MovieWindow::MovieWindow(int32_t movie_id, MovieCompletion completion, HMODULE module, int32_t x, int32_t y,
                         int32_t width, int32_t height, QorWindow* parent, const char* caption)
    : QorWindow(module, "MOVIE_WINDOW", kMovieWindowStyle, x, y, width, height, parent, nullptr,
                static_cast<minwin::HBRUSH>(minwin::GetStockObject(minwin::BLACK_BRUSH)), nullptr, nullptr, 0,
                kKeepCallerCursor),
      done_code_(kMovieDoneCode),
      movie_id_(movie_id),
      path_(ComposeMoviePath(movie_id)),
      caption_(caption != nullptr ? caption : ""),
      completion_(std::move(completion)) {}

// Playback stops while the window it was started with still exists. The IsWindow test covers a
// handle that Windows has already destroyed, for instance along with the parent.
MovieWindow::~MovieWindow() {
  StopVideo();
  if (Handle() != 0 && minwin::IsWindow(Handle())) DestroyHandle();
}

void MovieWindow::AddCaptionField() {
  const std::unique_ptr<DibBitmap> model =
      DibBitmap::ConstructFromResourceId(QorApp::ResourceModuleIfRunning(kCaptionBitmapSlot), kCaptionBitmapId, 2);
  // The field's constructor copies its piece of this bitmap, so the bitmap must be made and filled
  // before the field. The model only serves as the pattern for it and is freed on return.
  caption_background_ = DibBitmap::ConstructBlankLike(ClientWidth(), ClientHeight(), model.get());
  DibBitmap::FillRect(caption_background_.get(), 0, 0, ClientWidth(), ClientHeight(), 0);
  auto field = std::make_unique<TextScrollField>(Module(), 4, 404, 580, 70, this, caption_background_.get(), false);
  field->SetId(kMovieCaptionFieldId);
  field->text_colour = kCaptionColour;
  field->text = caption_;
  // When creation fails the unique_ptr frees the field, and the movie goes on without a caption.
  if (!field->Create(false)) return;
  field->SetFontSlot(kCaptionFontSlot);
  // Clear lays out the text and needs the window, so it comes after Create; the font is set first
  // so that the layout measures with it.
  field->Clear();
  // Once inserted, the field belongs to the child list, and release keeps the unique_ptr from
  // deleting it too. If the insertion is refused, the window is destroyed here and the object is
  // freed at the end of the function.
  if (Children().Insert(field.get())) {
    field.release();
  } else {
    field->DestroyHandle();
  }
}

void MovieWindow::OnCreate() {
  SetId(done_code_);
  if (!caption_.empty()) AddCaptionField();
  VideoManager* manager = CurrentVideoManager();
  // The failure is posted and not handled on the spot, so Complete runs from a later message,
  // after WM_CREATE has returned.
  if (manager == nullptr) {
    // Nothing can play it: the movie ends as one that failed to open.
    minwin::PostMessageA(Handle(), kMovieFailedMessage, 0, 0);
    return;
  }
  manager->Play(path(), this, 0, 0, kSmackerMovieKind, 1, static_cast<int32_t>(kMovieOpenFlags));
  // The registry holds the music's attenuation as a positive number.
  const int32_t attenuation = ReadRegistryDword(StartupText(StartupAssetId::kRegistryKeyPath),
                                                StartupText(StartupAssetId::kMusicVolumeName));
  // The sign is turned for the player: a stored 1200 is passed as -1200.
  manager->SetVolume(-attenuation);
}

void MovieWindow::Complete(bool with_callback, int32_t code) {
  // Several events can end the same movie, such as a key press followed by the ended message; only
  // the first one counts. The flag is set before Hide and StopVideo, so a completion that arrives
  // while they run is ignored as well.
  if (completed_) return;
  completed_ = true;
  Hide();
  StopVideo();
  // Posted, so the parent deals with the close after this call has returned, whereas the callback
  // below runs at once, inside it. The parent is told on every completion, also when the callback
  // is left out.
  minwin::PostMessageA(Parent() != nullptr ? Parent()->Handle() : 0, kCloseChildMessage,
                       static_cast<WPARAM>(done_code_), static_cast<LPARAM>(movie_id_));
  if (with_callback && completion_) completion_(code, static_cast<uint16_t>(done_code_), movie_id_);
}

LRESULT MovieWindow::WindowProc(uint32_t message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case minwin::WM_CREATE:
      OnCreate();
      return 0;
    case minwin::WM_PAINT: {
      // Nothing is drawn here, but the BeginPaint and EndPaint pair marks the area as valid;
      // without it Windows would keep sending WM_PAINT.
      minwin::PAINTSTRUCT paint{};
      minwin::BeginPaint(Handle(), &paint);
      minwin::EndPaint(Handle(), &paint);
      return 0;
    }
    case minwin::WM_ERASEBKGND:
      minwin::DefWindowProcA(Handle(), message, wParam, lParam);
      return 1;
    case minwin::WM_MOUSEMOVE:
      // A null cursor hides the pointer, and this is repeated on each move over the window.
      minwin::SetCursor(nullptr);
      return 0;
    case minwin::WM_KEYDOWN:
      // Esc skips every movie, as the playback thread's poll does; the other keys all but 112 and 113.
      if (static_cast<minwin::INT>(wParam) == minwin::VK_ESCAPE) {
        Complete(true, kCloseChildMessage);
      } else if (movie_id_ != 112 && movie_id_ != 113) {
        Complete(true, kCloseChildMessage);
      }
      return 0;
    case minwin::WM_COMMAND:
      // The low word holds the command id. This way of skipping leaves out the callback, so its
      // code of 0 reaches nobody.
      if ((wParam & 0xFFFF) == static_cast<WPARAM>(kMovieSkipCommand)) Complete(false, 0);
      return 0;
    // A movie that ended and one that failed both report 0, so the callback cannot tell them apart
    // by the code; a skip reports kCloseChildMessage.
    case kMovieEndedMessage:
    case kMovieFailedMessage:
      Complete(true, 0);
      return 0;
    case kMovieSkippedMessage:
      Complete(true, kCloseChildMessage);
      return 0;
    default:
      return 0;
  }
}

}  // namespace qor::ui
