// The DirectDraw object with its two interfaces, and the refusing and fixed media entry points.
#include "minwin/direct_draw.h"

#include <SDL3/SDL_timer.h>

#include <type_traits>

#include "minwin/message_delivery.h"
#include "minwin/user_services.h"
#include "minwin/win32_messages.h"
#include "minwin/window.h"
#include "minwin/window_lifetime.h"
#include "minwin/window_position.h"

namespace qor::minwin {
namespace {

// Puts two COM-style interfaces over one heap object and answers a handful of media entry points
// with refusals or fixed values. DirectDrawCreate fills in both embedded parts with a static
// function table and a pointer back to the object, and the slot functions, mostly templates shared
// by both interfaces, use that pointer to reach common state. SetCooperativeLevel has to succeed
// with the exclusive flag before SetDisplayMode is accepted, because the mode change checks the
// stored flags and sends its messages to the stored window. Surfaces, palettes and clippers are
// refused.
struct DirectDrawObject;

struct DrawImpl : IDirectDraw {
  DirectDrawObject* object = nullptr;
};
struct Draw2Impl : IDirectDraw2 {
  DirectDrawObject* object = nullptr;
};

struct DirectDrawObject {
  // Points at the object itself, and Release deletes through it; a copied struct would still point
  // at its source.
  DirectDrawObject* self = this;
  int32_t references = 1;  // shared by both interfaces; the interface thread is the only caller
  HWND window = 0;
  DWORD cooperative_flags = 0;
  bool display_mode_set = false;
  DrawImpl draw;
  Draw2Impl draw2;
};

// Clears the popup bit as well, which kPopupStyle then sets again: 0x10CF0000 masked gives
// 0x10000000, and the final style is 0x90000000.
constexpr DWORD kPopupStyleMask = 0x7F30FFFF;  // caption, frame, system menu and the boxes go
constexpr DWORD kPopupStyle = 0x80000000;
constexpr DWORD kTopMostExStyle = 0x8;
constexpr INT kSwRestore = 9;

// The cast holds just for interface pointers embedded in a DirectDrawObject. The two overloads let
// one template body serve both interfaces.
DirectDrawObject* ObjectOf(IDirectDraw* self) { return static_cast<DrawImpl*>(self)->object; }
DirectDrawObject* ObjectOf(IDirectDraw2* self) { return static_cast<Draw2Impl*>(self)->object; }

template <typename Self>
ULONG AddRef(Self* self) {
  return static_cast<ULONG>(++ObjectOf(self)->references);
}

template <typename Self>
ULONG Release(Self* self) {
  DirectDrawObject* object = ObjectOf(self);
  const int32_t left = --object->references;
  // Frees both parts at once, so a pointer to either interface is dead from here on. The result
  // comes from the local copy because the count has gone with the object.
  if (left == 0) delete object->self;
  return static_cast<ULONG>(left);
}

// Each part answers for itself under IUnknown and its own id, and for the other part under the other id.
template <typename Self>
HRESULT QueryInterface(Self* self, REFIID iid, void** out) {
  if (out == nullptr) return E_INVALIDARG;
  *out = nullptr;
  DirectDrawObject* object = ObjectOf(self);
  constexpr bool kFirst = std::is_same_v<Self, IDirectDraw>;
  if (iid == IID_IDirectDraw || (kFirst && iid == IID_IUnknown)) {
    *out = static_cast<IDirectDraw*>(&object->draw);
  } else if (iid == IID_IDirectDraw2 || (!kFirst && iid == IID_IUnknown)) {
    *out = static_cast<IDirectDraw2*>(&object->draw2);
  } else {
    return E_NOINTERFACE;
  }
  // Reached after a match alone; an unknown id has already returned with a null result and the
  // count unchanged.
  ++object->references;
  return S_OK;
}

template <typename Self>
HRESULT Succeed(Self*) {
  return S_OK;
}
template <typename Self>
HRESULT NotImplemented(Self*) {
  return E_NOTIMPL;
}
template <typename Self, typename A>
HRESULT NotImplemented1(Self*, A) {
  return E_NOTIMPL;
}
template <typename Self>
HRESULT CreateClipper(Self*, DWORD, IDirectDrawClipper**, IUnknown*) {
  return E_NOTIMPL;
}
template <typename Self>
HRESULT CreatePalette(Self*, DWORD, PALETTEENTRY*, IDirectDrawPalette**, IUnknown*) {
  return E_NOTIMPL;
}
template <typename Self>
HRESULT CreateSurface(Self*, DDSURFACEDESC*, IDirectDrawSurface**, IUnknown*) {
  return E_NOTIMPL;
}
template <typename Self>
HRESULT DuplicateSurface(Self*, IDirectDrawSurface*, IDirectDrawSurface**) {
  return E_NOTIMPL;
}
// Reports success without calling the callback, so the caller sees an empty list. The Callback
// parameter lets it fill both the mode and the surface slot.
template <typename Self, typename Callback>
HRESULT EnumNothing(Self*, DWORD, DDSURFACEDESC*, void*, Callback) {
  return S_OK;
}
template <typename Self>
HRESULT GetCaps(Self*, DDCAPS*, DDCAPS*) {
  return S_OK;
}
template <typename Self>
HRESULT GetFourCCCodes(Self*, DWORD* count, DWORD*) {
  // A count of zero tells the caller there are no codes to fetch, so the codes array is left
  // untouched.
  if (count != nullptr) *count = 0;
  return S_OK;
}
template <typename Self>
HRESULT Initialize(Self*, GUID*) {
  return S_OK;
}
template <typename Self>
HRESULT RestoreDisplayMode(Self* self) {
  ObjectOf(self)->display_mode_set = false;
  return S_OK;
}
template <typename Self>
HRESULT WaitForVerticalBlank(Self*, DWORD, HANDLE) {
  return S_OK;
}

// The exclusive level makes the window a top-most popup covering the screen.
template <typename Self>
HRESULT SetCooperativeLevel(Self* self, HWND hwnd, DWORD flags) {
  const bool exclusive = (flags & DDSCL_EXCLUSIVE) != 0;
  // Both checks run before anything is stored, so a refused call keeps the previous level. Flags
  // 0x8 pass with or without a window, 0x11 needs a window, and 0x10 alone is refused for lack of
  // the full-screen bit.
  if ((flags & (DDSCL_NORMAL | DDSCL_EXCLUSIVE)) == 0) return E_INVALIDARG;
  if (exclusive && ((flags & DDSCL_FULLSCREEN) == 0 || hwnd == 0)) return E_INVALIDARG;
  DirectDrawObject* object = ObjectOf(self);
  object->window = hwnd;
  // SetDisplayModeOf reads these flags later; going back to the normal level therefore blocks
  // further mode changes.
  object->cooperative_flags = flags;
  if (!exclusive) return S_OK;
  if (IsIconic(hwnd)) ShowWindow(hwnd, kSwRestore);
  const auto style = static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE));
  SetWindowLongA(hwnd, GWL_STYLE, static_cast<LONG>((style & kPopupStyleMask) | kPopupStyle));
  const auto ex_style = static_cast<DWORD>(GetWindowLongA(hwnd, GWL_EXSTYLE));
  SetWindowLongA(hwnd, GWL_EXSTYLE, static_cast<LONG>(ex_style | kTopMostExStyle));
  // The first call places the window at the origin with the full screen size. The two after it
  // pass zeros for the rectangle and differ in their flags, so the order matters.
  SetWindowPos(hwnd, HWND_TOPMOST, 0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), 0x30);
  SetWindowPos(hwnd, HWND_TOPMOST, 0, 0, 0, 0, 0x53);
  SetWindowPos(hwnd, HWND_TOPMOST, 0, 0, 0, 0, 0x1B);
  return S_OK;
}

HRESULT SetDisplayModeOf(DirectDrawObject* object, DWORD width, DWORD height, DWORD bits) {
  // The level is tested before the mode: 640 x 480 x 8 without exclusive level gives
  // DDERR_NOEXCLUSIVEMODE, while 800 x 600 x 8 with it gives E_NOTIMPL. Neither refusal changes
  // the object.
  if ((object->cooperative_flags & DDSCL_EXCLUSIVE) == 0) return DDERR_NOEXCLUSIVEMODE;
  if (width != 640 || height != 480 || bits != 8) return E_NOTIMPL;
  object->display_mode_set = true;
  if (object->window == 0) return S_OK;
  const HWND hwnd = object->window;
  // Carries the depth in wParam and the size in lParam, width in the low word: 640 and 480 pack to
  // 0x01E00280.
  SendMessageA(hwnd, WM_DISPLAYCHANGE, 8, MAKELPARAM(640, 480));
  // Lives on this stack frame and travels as a pointer, so the message must be sent and not
  // posted.
  WINDOWPOS position{hwnd, HWND_TOPMOST, 0, 0, 0, 0, 0x1B};
  SendMessageA(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&position));
  BroadcastPaletteChanged(hwnd);
  return S_OK;
}

HRESULT SetDisplayMode1(IDirectDraw* self, DWORD width, DWORD height, DWORD bits) {
  return SetDisplayModeOf(ObjectOf(self), width, height, bits);
}
// The refresh rate and flags that IDirectDraw2 adds are ignored, so both interfaces follow the
// same rules.
HRESULT SetDisplayMode2(IDirectDraw2* self, DWORD width, DWORD height, DWORD bits, DWORD, DWORD) {
  return SetDisplayModeOf(ObjectOf(self), width, height, bits);
}

HRESULT GetAvailableVidMem(IDirectDraw2*, DDSCAPS*, DWORD* total, DWORD* free) {
  if (total != nullptr) *total = 0;
  if (free != nullptr) *free = 0;
  return S_OK;
}

template <typename Self, typename SetDisplayModeSlot>
constexpr DirectDrawSlots<Self, SetDisplayModeSlot> SlotsFor(SetDisplayModeSlot set_display_mode) {
  // Filled by position, so the order must match DirectDrawSlots. The compiler can't catch a swap
  // between slots of the same signature, such as AddRef and Release.
  return {&QueryInterface<Self>,
          &AddRef<Self>,
          &Release<Self>,
          &Succeed<Self>,
          &CreateClipper<Self>,
          &CreatePalette<Self>,
          &CreateSurface<Self>,
          &DuplicateSurface<Self>,
          &EnumNothing<Self, DdEnumModesCallback>,
          &EnumNothing<Self, DdEnumSurfacesCallback>,
          &NotImplemented<Self>,
          &GetCaps<Self>,
          &NotImplemented1<Self, DDSURFACEDESC*>,
          &GetFourCCCodes<Self>,
          &NotImplemented1<Self, IDirectDrawSurface**>,
          &NotImplemented1<Self, DWORD*>,
          &NotImplemented1<Self, DWORD*>,
          &NotImplemented1<Self, BOOL*>,
          &Initialize<Self>,
          &RestoreDisplayMode<Self>,
          &SetCooperativeLevel<Self>,
          set_display_mode,
          &WaitForVerticalBlank<Self>};
}

const IDirectDrawVtbl kDrawVtbl = SlotsFor<IDirectDraw>(&SetDisplayMode1);
const IDirectDraw2Vtbl kDraw2Vtbl{SlotsFor<IDirectDraw2>(&SetDisplayMode2), &GetAvailableVidMem};

}  // namespace

HRESULT DirectDrawEnumerateA(DdEnumCallbackA callback, void* context) {
  if (callback == nullptr) return E_INVALIDARG;
  // Local writable arrays, because the callback takes char*; it must copy the text if it wants to
  // keep it. Its return value is ignored since there is no second device to go on to.
  char description[] = "display";
  char name[] = "display";
  callback(nullptr, description, name, context);
  return S_OK;
}

HRESULT DirectDrawCreate(GUID*, IDirectDraw** out, IUnknown* outer) {
  if (out == nullptr) return E_INVALIDARG;
  *out = nullptr;
  if (outer != nullptr) return CLASS_E_NOAGGREGATION;
  // Starts with one reference, which belongs to the caller. Tables and back pointers are set
  // before the pointer is handed out, as each slot call depends on them.
  auto* object = new DirectDrawObject();
  object->draw.lpVtbl = &kDrawVtbl;
  object->draw.object = object;
  object->draw2.lpVtbl = &kDraw2Vtbl;
  object->draw2.object = object;
  *out = &object->draw;
  return S_OK;
}

DWORD mciSendCommandA(UINT, UINT, DWORD_PTR, DWORD_PTR) { return MCIERR_UNSUPPORTED_FUNCTION; }

UINT timeGetDevCaps(TIMECAPS* caps, UINT size) {
  // A larger structure is accepted, a smaller one is refused before anything is written.
  if (caps == nullptr || size < sizeof(TIMECAPS)) return TIMERR_STRUCT;
  caps->wPeriodMin = 1;
  caps->wPeriodMax = 1000000;
  return 0;
}

HRESULT AVIFileOpenA(IAVIFile** out, const char*, UINT, GUID*) {
  // Cleared even though the call fails, so a caller that ignores the result holds null and not a
  // stale pointer.
  if (out != nullptr) *out = nullptr;
  return AVIERR_FILEOPEN;
}

HRESULT AVIFileInfoA(IAVIFile*, AVIFILEINFOA*, LONG) { return AVIERR_FILEOPEN; }

ULONG AVIFileRelease(IAVIFile*) { return 0; }

UINT mciGetDeviceIDA(const char*) { return 0; }

HRESULT DirectPlayLobbyCreateA(GUID*, IDirectPlayLobbyA** out, IUnknown*, void*, DWORD) {
  if (out != nullptr) *out = nullptr;
  return DPERR_UNAVAILABLE;
}

double MovieClockMs() {
  // Converts to double before multiplying, which avoids integer overflow and keeps fractions:
  // 5,000,000 ticks at 10,000,000 per second give 500.0. The counter's origin is arbitrary, so
  // just differences between two calls mean anything.
  return static_cast<double>(SDL_GetPerformanceCounter()) * 1000.0 / static_cast<double>(SDL_GetPerformanceFrequency());
}

}  // namespace qor::minwin
