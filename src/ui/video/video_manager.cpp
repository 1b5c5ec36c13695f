// The video manager and its free functions.
#include "ui/video/video_manager.h"

#include <array>
#include <atomic>

#include "media/video/smacker_movie.h"
#include "minwin/direct_draw.h"
#include "minwin/message_queue.h"
#include "minwin/user_services.h"
#include "minwin/win32_messages.h"
#include "minwin/window.h"
#include "minwin/window_lifetime.h"
#include "ui/toolkit/startup_asset_store.h"
#include "ui/video/smacker_window.h"
#include "ui/video/video_window.h"

namespace qor::ui {
namespace {

// Keeps one movie window at a time and lets the rest of the application reach it through a global
// pointer to the current manager. Play stops the old movie, asks for the new one's frame size,
// places and creates the window for its kind, and reports a failure both to the user and to the
// parent. The window starts playback itself while it is being created. Stop, SetVolume and
// OnPaletteChanged choose the window by kind_, so kind_ has to match the window that is held.
std::atomic<VideoManager*> g_current_video_manager{nullptr};

constexpr minwin::UINT kMbIconHand = 0x10;

void ShowErrorMessageBox(const char* text, const char* caption) { minwin::MessageBoxA(0, text, caption, kMbIconHand); }

}  // namespace

VideoManager::VideoManager(QorWindow* default_parent) : default_parent_(default_parent) {
  g_current_video_manager.store(this, std::memory_order_release);
}

VideoManager::~VideoManager() {
  Stop();
  // compare_exchange_strong needs a variable it may overwrite, hence the copy of this. The pointer
  // is cleared only if it still names this manager; one constructed later stays current.
  VideoManager* self = this;
  g_current_video_manager.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
  default_parent_ = nullptr;
}

void VideoManager::SetSmackerFrameSizeQuery(MovieFrameSizeQuery query) { smacker_query_ = query; }

int32_t VideoManager::Play(const char* path, QorWindow* parent, int32_t x, int32_t y, int32_t kind, uint32_t scale,
                           int32_t flags) {
  // Has to come before kind_ is changed: Stop finds the window to close by the old kind.
  Stop();
  playing_ = 0;
  if (parent == nullptr) parent = default_parent_;
  if (parent == nullptr) return 0;
  kind_ = kind;
  int32_t width = 0;
  int32_t height = 0;
  int32_t found = 0;
  if (path != nullptr && *path != '\0' && default_parent_ != nullptr) {
    if (kind == kSmackerMovieKind) {
      found = (smacker_query_ != nullptr ? smacker_query_ : &media::QuerySmackerFrameSize)(&width, &height, path);
    } else if (kind == kAviMovieKind) {
      found = QueryAviFrameSize(&width, &height, path);
    }
  }
  const auto factor = static_cast<int32_t>(scale);
  // Zero for both coordinates asks for centring, using the scaled size. In an 800x600 client area
  // a 320x200 movie at scale 2 lands at x = 400 - 320 = 80 and y = 300 - 200 = 100.
  if (x == 0 && y == 0 && parent->Handle() != 0) {
    RECT client{};
    minwin::GetClientRect(parent->Handle(), &client);
    x = client.right / 2 - factor * width / 2;
    y = client.bottom / 2 - factor * height / 2;
  }
  // The message box is modal, so the parent gets kMovieFailedMessage only after the user has
  // closed it. An unknown kind or an empty path ends here too, because found is still 0.
  const auto fail = [&] {
    ShowErrorMessageBox(path != nullptr ? path : "", StartupText(StartupAssetId::kPathUnknownCaption));
    minwin::PostMessageA(parent->Handle(), kMovieFailedMessage, 0, 0);
    return 0;
  };
  if (found == 0) return fail();
  QorWindow* window = nullptr;
  if (kind == kSmackerMovieKind) {
    smacker_ = std::make_unique<SmackerWindow>(path, parent->Module(), x, y, width, height, parent, 1, flags);
    // Has to be set before Create, since Open reads scale_ while WM_CREATE is handled.
    if (scale > 1) smacker_->set_scale(factor);
    window = smacker_.get();
  } else if (kind == kAviMovieKind) {
    avi_ = std::make_unique<VideoWindow>(path, parent->Module(), x, y, width, height, parent, 1);
    window = avi_.get();
  } else {
    return found;
  }
  if (window->Create(false)) {
    window->Show(minwin::SW_SHOW);
    // Stays 1 after the movie's last frame; only Stop or the next Play clears it.
    playing_ = 1;
    return 1;
  }
  smacker_.reset();
  avi_.reset();
  // The file opened for the size query but not for the window (it changed in between): a failed open all
  // the same, or the movie window would wait for an end that never comes.
  return fail();
}

int32_t VideoManager::Stop() {
  playing_ = 0;
  if (kind_ == kSmackerMovieKind && smacker_ != nullptr) {
    // Joins the playback thread while the window still exists to take its hand-offs; only then is
    // the handle destroyed.
    smacker_->Close();
    smacker_->DestroyHandle();
    smacker_.reset();
    return 1;
  }
  if (kind_ == kAviMovieKind && avi_ != nullptr) {
    avi_->DestroyHandle();
    avi_.reset();
    return 1;
  }
  return 0;
}

void VideoManager::SetVolume(int32_t level) {
  if (kind_ == kSmackerMovieKind && smacker_ != nullptr) smacker_->SetVolume(level);
}

void VideoManager::OnPaletteChanged(WPARAM wParam) {
  QorWindow* window = kind_ == kSmackerMovieKind ? static_cast<QorWindow*>(smacker_.get())
                      : kind_ == kAviMovieKind   ? static_cast<QorWindow*>(avi_.get())
                                                 : nullptr;
  // Called directly, without the message queue; both window classes ignore the change when wParam
  // is their own handle.
  if (window != nullptr) window->WindowProc(minwin::WM_PALETTECHANGED, wParam, 0);
}

VideoManager* CurrentVideoManager() { return g_current_video_manager.load(std::memory_order_acquire); }

int32_t StopVideo() {
  VideoManager* manager = CurrentVideoManager();
  return manager != nullptr ? manager->Stop() : 0;
}

void ForwardPaletteChangedToVideo(WPARAM wParam) {
  if (VideoManager* manager = CurrentVideoManager()) manager->OnPaletteChanged(wParam);
}

int32_t IsVideoPlaying() {
  VideoManager* manager = CurrentVideoManager();
  return manager != nullptr ? manager->playing() : 0;
}

int32_t QueryAviFrameSize(int32_t* width, int32_t* height, const char* path) {
  // Cleared first so that each failing return below leaves zeros in the caller's variables; either
  // pointer may be null.
  if (width != nullptr) *width = 0;
  if (height != nullptr) *height = 0;
  minwin::IAVIFile* file = nullptr;
  if (minwin::AVIFileOpenA(&file, path, 0, nullptr) != 0 || file == nullptr) return 0;
  // The file information's sixth and seventh words are the frame's width and height.
  std::array<uint32_t, 27> info{};
  const minwin::HRESULT result =
      minwin::AVIFileInfoA(file, reinterpret_cast<minwin::AVIFILEINFOA*>(info.data()), sizeof info);
  // Released before the result is looked at, so the file is let go on failure as well.
  minwin::AVIFileRelease(file);
  if (result != 0) return 0;
  if (width != nullptr) *width = static_cast<int32_t>(info[5]);
  if (height != nullptr) *height = static_cast<int32_t>(info[6]);
  return 1;
}

}  // namespace qor::ui
