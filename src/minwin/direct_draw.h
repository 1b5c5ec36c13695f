// DirectDraw as far as the game's display start-up needs it (one device, the exclusive full-screen level,
// the one 640 x 480 x 8 mode), and the other media entry points, which refuse what the emulation does not
// offer (MCI, AVI files, the DirectPlay lobby) or answer fixed values (timer capabilities, the movie clock).
// UI thread only.
#pragma once

#include <cstdint>

#include "minwin/win32_types.h"

namespace qor::minwin {

inline constexpr HRESULT DDERR_NOEXCLUSIVEMODE = static_cast<HRESULT>(0x887600D4);
inline constexpr HRESULT AVIERR_FILEOPEN = static_cast<HRESULT>(0x80044065);
inline constexpr HRESULT DPERR_UNAVAILABLE = static_cast<HRESULT>(0x8877000A);
inline constexpr DWORD MCIERR_UNSUPPORTED_FUNCTION = 274;
inline constexpr UINT TIMERR_STRUCT = 11;

inline constexpr DWORD DDSCL_FULLSCREEN = 0x1;
inline constexpr DWORD DDSCL_NORMAL = 0x8;
inline constexpr DWORD DDSCL_EXCLUSIVE = 0x10;

inline constexpr IID IID_IDirectDraw{0x6C14DB80, 0xA733, 0x11CE, {0xA5, 0x21, 0x00, 0x20, 0xAF, 0x0B, 0xE5, 0x60}};
inline constexpr IID IID_IDirectDraw2{0xB3A6F3E0, 0x2B43, 0x11CF, {0xA2, 0xDE, 0x00, 0xAA, 0x00, 0xB9, 0x33, 0x56}};

// Never made here: only passed through the slots that refuse them.
struct DDSURFACEDESC;
struct DDCAPS;
struct DDSCAPS;
struct IDirectDrawSurface;
struct IDirectDrawPalette;
struct IDirectDrawClipper;
struct IDirectPlayLobbyA;
struct IAVIFile;
struct AVIFILEINFOA;

using DdEnumModesCallback = HRESULT (*)(DDSURFACEDESC* desc, void* context);
using DdEnumSurfacesCallback = HRESULT (*)(IDirectDrawSurface* surface, DDSURFACEDESC* desc, void* context);
using DdEnumCallbackA = BOOL (*)(GUID* guid, char* description, char* name, void* context);

// The IDirectDraw slots, with Self the interface they are called on; IDirectDraw2 has a longer
// SetDisplayMode and one slot more.
template <typename Self, typename SetDisplayModeSlot>
struct DirectDrawSlots {
  HRESULT (*QueryInterface)(Self* self, REFIID iid, void** out);
  ULONG (*AddRef)(Self* self);
  ULONG (*Release)(Self* self);
  HRESULT (*Compact)(Self* self);
  HRESULT (*CreateClipper)(Self* self, DWORD flags, IDirectDrawClipper** out, IUnknown* outer);
  HRESULT (*CreatePalette)(Self* self, DWORD flags, PALETTEENTRY* entries, IDirectDrawPalette** out,
                           IUnknown* outer);
  HRESULT (*CreateSurface)(Self* self, DDSURFACEDESC* desc, IDirectDrawSurface** out, IUnknown* outer);
  HRESULT (*DuplicateSurface)(Self* self, IDirectDrawSurface* source, IDirectDrawSurface** out);
  HRESULT (*EnumDisplayModes)(Self* self, DWORD flags, DDSURFACEDESC* desc, void* context,
                              DdEnumModesCallback callback);
  HRESULT (*EnumSurfaces)(Self* self, DWORD flags, DDSURFACEDESC* desc, void* context,
                          DdEnumSurfacesCallback callback);
  HRESULT (*FlipToGDISurface)(Self* self);
  HRESULT (*GetCaps)(Self* self, DDCAPS* driver, DDCAPS* emulation);
  HRESULT (*GetDisplayMode)(Self* self, DDSURFACEDESC* desc);
  HRESULT (*GetFourCCCodes)(Self* self, DWORD* count, DWORD* codes);
  HRESULT (*GetGDISurface)(Self* self, IDirectDrawSurface** out);
  HRESULT (*GetMonitorFrequency)(Self* self, DWORD* frequency);
  HRESULT (*GetScanLine)(Self* self, DWORD* line);
  HRESULT (*GetVerticalBlankStatus)(Self* self, BOOL* in_blank);
  HRESULT (*Initialize)(Self* self, GUID* guid);
  HRESULT (*RestoreDisplayMode)(Self* self);
  HRESULT (*SetCooperativeLevel)(Self* self, HWND hwnd, DWORD flags);
  SetDisplayModeSlot SetDisplayMode;
  HRESULT (*WaitForVerticalBlank)(Self* self, DWORD flags, HANDLE event);
};

struct IDirectDraw;
struct IDirectDraw2;
using IDirectDrawVtbl = DirectDrawSlots<IDirectDraw, HRESULT (*)(IDirectDraw*, DWORD width, DWORD height, DWORD bits)>;
struct IDirectDraw2Vtbl
    : DirectDrawSlots<IDirectDraw2, HRESULT (*)(IDirectDraw2*, DWORD width, DWORD height, DWORD bits,
                                                DWORD refresh, DWORD flags)> {
  HRESULT (*GetAvailableVidMem)(IDirectDraw2* self, DDSCAPS* caps, DWORD* total, DWORD* free);
};
struct IDirectDraw {
  const IDirectDrawVtbl* lpVtbl;
};
struct IDirectDraw2 {
  const IDirectDraw2Vtbl* lpVtbl;
};

struct TIMECAPS {
  UINT wPeriodMin;
  UINT wPeriodMax;
};

// Calls the callback once, for the display with a null GUID; 0.
HRESULT DirectDrawEnumerateA(DdEnumCallbackA callback, void* context);
// A new object whose IDirectDraw part goes to `out`.
HRESULT DirectDrawCreate(GUID* guid, IDirectDraw** out, IUnknown* outer);
// Always MCIERR_UNSUPPORTED_FUNCTION, touching nothing.
DWORD mciSendCommandA(UINT device, UINT message, DWORD_PTR flags, DWORD_PTR parameters);
UINT timeGetDevCaps(TIMECAPS* caps, UINT size);
HRESULT AVIFileOpenA(IAVIFile** out, const char* path, UINT mode, GUID* handler);
HRESULT AVIFileInfoA(IAVIFile* file, AVIFILEINFOA* info, LONG size);
// Always 0: no file is ever open.
ULONG AVIFileRelease(IAVIFile* file);
// Always 0: no MCI device is known by name.
UINT mciGetDeviceIDA(const char* name);
HRESULT DirectPlayLobbyCreateA(GUID* guid, IDirectPlayLobbyA** out, IUnknown* outer, void* data, DWORD size);
// The host's real clock in milliseconds, untouched by the deterministic clock: movies play in real time.
double MovieClockMs();

}  // namespace qor::minwin
