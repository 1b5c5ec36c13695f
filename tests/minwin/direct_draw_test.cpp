// DirectDraw's device, interfaces, cooperative level and display mode over probe windows, and the media
// entry points that refuse or answer fixed values.
#include "minwin/direct_draw.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "minwin/user_services.h"
#include "minwin/win32_messages.h"
#include "minwin/window.h"
#include "minwin/window_position.h"
#include "support/probe_windows.h"

namespace qor::minwin {
namespace {

constexpr DWORD kOverlapped = 0x00CF0000;  // caption, frame, system menu and both boxes
// An id that neither interface answers to, for the refusal case.
constexpr IID kOtherInterface{0x12345678, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};

class DirectDrawTest : public test::ProbeWindows {
 protected:
  // Every test starts with one reference in draw_, which the destructor releases unless the test
  // has set the pointer to null.
  DirectDrawTest() { EXPECT_EQ(DirectDrawCreate(nullptr, &draw_, nullptr), S_OK); }
  ~DirectDrawTest() override {
    if (draw_ != nullptr) draw_->lpVtbl->Release(draw_);
  }

  // Looks for one recorded message that matches in all four fields. Its place in the sequence is
  // not checked.
  bool Received(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) const {
    const auto& messages = recorder_.messages();
    return std::any_of(messages.begin(), messages.end(), [&](const test::RecordedMessage& m) {
      return m.hwnd == hwnd && m.message == message && m.wParam == wParam && m.lParam == lParam;
    });
  }

  IDirectDraw* draw_ = nullptr;
};

TEST_F(DirectDrawTest, EnumerationOffersOneDisplayWithANullGuid) {
  struct Seen {
    int calls = 0;
    // Starting at a non-null value shows that the null GUID was really passed to the callback.
    GUID* guid = reinterpret_cast<GUID*>(1);
    std::string name;
  } seen;
  // A lambda without captures converts to the plain callback pointer, so its results go out
  // through the context argument.
  auto callback = [](GUID* guid, char* description, char* name, void* context) -> BOOL {
    auto* s = static_cast<Seen*>(context);
    ++s->calls;
    s->guid = guid;
    s->name = std::string(description) + "/" + name;
    return FALSE;
  };
  EXPECT_EQ(DirectDrawEnumerateA(callback, &seen), S_OK);
  EXPECT_EQ(seen.calls, 1);
  EXPECT_EQ(seen.guid, nullptr);
  EXPECT_EQ(seen.name, "display/display");
  EXPECT_EQ(DirectDrawEnumerateA(nullptr, nullptr), E_INVALIDARG);
  // This starts non-null so that the refusal can be seen to clear the out pointer. It is a plain
  // copy and holds no reference of its own.
  IDirectDraw* other = draw_;
  EXPECT_EQ(DirectDrawCreate(nullptr, &other, reinterpret_cast<IUnknown*>(draw_)), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(other, nullptr);
  EXPECT_EQ(DirectDrawCreate(nullptr, nullptr, nullptr), E_INVALIDARG);
}

TEST_F(DirectDrawTest, BothInterfacesShareOneCountAndReleasingBothFreesTheObject) {
  IDirectDraw2* draw2 = nullptr;
  // The count goes 1 on creation, 2 here and 3 with `back`. The three releases below then return
  // 2, 1 and 0, whichever interface they go through.
  ASSERT_EQ(draw_->lpVtbl->QueryInterface(draw_, IID_IDirectDraw2, reinterpret_cast<void**>(&draw2)), S_OK);
  ASSERT_NE(draw2, nullptr);
  EXPECT_NE(static_cast<void*>(draw2), static_cast<void*>(draw_));
  IDirectDraw* back = nullptr;
  ASSERT_EQ(draw2->lpVtbl->QueryInterface(draw2, IID_IDirectDraw, reinterpret_cast<void**>(&back)), S_OK);
  EXPECT_EQ(back, draw_);
  void* none = draw_;
  // A refused query clears the out pointer and adds no reference, otherwise the next release would
  // return 3.
  EXPECT_EQ(draw2->lpVtbl->QueryInterface(draw2, kOtherInterface, &none), E_NOINTERFACE);
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(back->lpVtbl->Release(back), 2u);
  // The values start at 5 so that the zeros can only come from the call.
  DWORD total = 5;
  DWORD free = 5;
  EXPECT_EQ(draw2->lpVtbl->GetAvailableVidMem(draw2, nullptr, &total, &free), S_OK);
  EXPECT_EQ(total + free, 0u);
  EXPECT_EQ(draw2->lpVtbl->CreateSurface(draw2, nullptr, nullptr, nullptr), E_NOTIMPL);
  EXPECT_EQ(draw2->lpVtbl->Release(draw2), 1u);
  EXPECT_EQ(draw_->lpVtbl->Release(draw_), 0u);
  // The last release freed the object, so the destructor must not release it again.
  draw_ = nullptr;
}

TEST_F(DirectDrawTest, CooperativeLevelsAreCheckedAndTheNormalOneChangesNoWindow) {
  const HWND hwnd = Create(kOverlapped | WS_VISIBLE, {10, 20, 210, 170});
  struct Case {
    DWORD flags;
    HWND window;
    HRESULT result;
  };
  // Neither exclusive nor full screen is accepted alone, and both together still need a window.
  // The normal level comes last, so the checks below see the state it leaves.
  for (const Case& c : {Case{0, hwnd, E_INVALIDARG}, Case{DDSCL_FULLSCREEN, hwnd, E_INVALIDARG},
                        Case{DDSCL_EXCLUSIVE, hwnd, E_INVALIDARG}, Case{DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN, 0, E_INVALIDARG},
                        Case{DDSCL_NORMAL, hwnd, S_OK}}) {
    EXPECT_EQ(draw_->lpVtbl->SetCooperativeLevel(draw_, c.window, c.flags), c.result) << c.flags;
  }
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE)) & kOverlapped, kOverlapped);
  RECT frame{};
  GetWindowRect(hwnd, &frame);
  EXPECT_EQ(frame, (RECT{10, 20, 210, 170}));
  // The normal level is no exclusive one: the mode is refused.
  EXPECT_EQ(draw_->lpVtbl->SetDisplayMode(draw_, 640, 480, 8), DDERR_NOEXCLUSIVEMODE);
}

TEST_F(DirectDrawTest, TheExclusiveLevelMakesATopMostScreenPopupAndOnlyTheGamesModeIsAccepted) {
  const HWND hwnd = Create(kOverlapped | WS_VISIBLE, {10, 20, 210, 170});
  // The right mode is still refused while no exclusive level is set, so callers must set the level
  // first.
  EXPECT_EQ(draw_->lpVtbl->SetDisplayMode(draw_, 640, 480, 8), DDERR_NOEXCLUSIVEMODE);
  ASSERT_EQ(draw_->lpVtbl->SetCooperativeLevel(draw_, hwnd, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN), S_OK);
  const auto style = static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE));
  EXPECT_EQ(style & kOverlapped, 0u);
  EXPECT_NE(style & 0x80000000u, 0u);  // a popup
  EXPECT_NE(static_cast<DWORD>(GetWindowLongA(hwnd, GWL_EXSTYLE)) & WS_EX_TOPMOST, 0u);
  RECT frame{};
  GetWindowRect(hwnd, &frame);
  // The old frame of {10, 20, 210, 170} is replaced by the whole screen.
  EXPECT_EQ(frame, (RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}));

  // The first call differs from the accepted mode only in size and the second only in depth, so
  // each is checked separately.
  EXPECT_EQ(draw_->lpVtbl->SetDisplayMode(draw_, 800, 600, 8), E_NOTIMPL);
  EXPECT_EQ(draw_->lpVtbl->SetDisplayMode(draw_, 640, 480, 16), E_NOTIMPL);
  // Setting the level also sends messages. Clearing them leaves only those of the mode change.
  recorder_.Clear();
  EXPECT_EQ(draw_->lpVtbl->SetDisplayMode(draw_, 640, 480, 8), S_OK);
  // wParam is the depth, and lParam packs the height above the width: 0x01E0 is 480 and 0x0280 is
  // 640.
  EXPECT_TRUE(Received(hwnd, WM_DISPLAYCHANGE, 8, 0x01E00280));
  const auto& messages = recorder_.messages();
  EXPECT_TRUE(std::any_of(messages.begin(), messages.end(), [&](const test::RecordedMessage& m) {
    return m.hwnd == hwnd && m.message == WM_WINDOWPOSCHANGING && m.wParam == 0;
  }));
  // wParam names the window behind the palette change. Any window may be the receiver here.
  EXPECT_TRUE(std::any_of(messages.begin(), messages.end(), [&](const test::RecordedMessage& m) {
    return m.message == WM_PALETTECHANGED && m.wParam == hwnd;
  }));
  EXPECT_EQ(draw_->lpVtbl->RestoreDisplayMode(draw_), S_OK);
}

TEST(MediaEntryPointsTest, RefuseWhatTheEmulationDoesNotOfferAndAnswerFixedValues) {
  // The array is filled with 7 so that a write by the refused command would show in the element
  // checked below.
  DWORD parameters[4] = {7, 7, 7, 7};
  EXPECT_EQ(mciSendCommandA(1, 0x0814, 0x100, reinterpret_cast<DWORD_PTR>(parameters)), 274u);
  EXPECT_EQ(parameters[1], 7u);
  TIMECAPS caps{};
  EXPECT_EQ(timeGetDevCaps(nullptr, sizeof caps), 11u);
  // TIMECAPS is two 4-byte fields, so 7 is one byte short and gets the same error as a null
  // pointer.
  EXPECT_EQ(timeGetDevCaps(&caps, 7), 11u);
  EXPECT_EQ(timeGetDevCaps(&caps, sizeof caps), 0u);
  EXPECT_EQ(caps.wPeriodMin, 1u);
  EXPECT_EQ(caps.wPeriodMax, 1000000u);
  // The address of caps only serves as a non-null start value. It is not used as a file, and the
  // failed open must replace it with null.
  IAVIFile* file = reinterpret_cast<IAVIFile*>(&caps);
  EXPECT_EQ(AVIFileOpenA(&file, "intro.avi", 0, nullptr), AVIERR_FILEOPEN);
  EXPECT_EQ(file, nullptr);
  EXPECT_EQ(AVIFileInfoA(nullptr, nullptr, 0), AVIERR_FILEOPEN);
  IDirectPlayLobbyA* lobby = reinterpret_cast<IDirectPlayLobbyA*>(&caps);
  EXPECT_EQ(DirectPlayLobbyCreateA(nullptr, &lobby, nullptr, nullptr, 0), DPERR_UNAVAILABLE);
  EXPECT_EQ(lobby, nullptr);
  // Two reads may be equal when they fall close together, so the test asks only that the clock
  // does not run backwards.
  const double first = MovieClockMs();
  EXPECT_GE(MovieClockMs(), first);
}

}  // namespace
}  // namespace qor::minwin
