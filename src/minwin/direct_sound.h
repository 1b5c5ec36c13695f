// DirectSound over the mixer: the device object, the primary buffer (a format, a master volume and play
// flags) and secondary buffers that are mixer voices, with their notify and 3D-listener interfaces.
// Thread rules: the reference counts are atomic and every voice operation takes the mixer lock; the device
// object's and the primary buffer's own fields belong to the calling threads' own discipline.
#pragma once

#include <cstdint>

#include "minwin/win32_types.h"

namespace qor::minwin {

// Lays out DirectSound's COM interfaces as plain structs: an object holds one pointer to a
// constant table of function pointers, and a call goes through that table with the object itself
// as first argument. DirectSoundCreate yields the device, whose CreateSoundBuffer and
// DuplicateSoundBuffer yield buffers; QueryInterface with one of the identifiers below is the way
// from one interface to another. Field order, field sizes and slot order are the contract with
// callers, so none of them can change on its own.
inline constexpr HRESULT DSERR_CONTROLUNAVAIL = static_cast<HRESULT>(0x8878001E);
// The literal is unsigned with its top bit set, hence the cast; as a signed 32-bit result it is
// negative, which is how COM callers tell failure from success.
inline constexpr HRESULT DSERR_INVALIDCALL = static_cast<HRESULT>(0x88780032);
inline constexpr HRESULT DSERR_PRIOLEVELNEEDED = static_cast<HRESULT>(0x88780046);
inline constexpr HRESULT DSERR_BADFORMAT = static_cast<HRESULT>(0x88780064);
inline constexpr HRESULT DSERR_ALREADYINITIALIZED = static_cast<HRESULT>(0x88780078);

// Single bits, joined by OR in dwFlags: frequency, pan and volume control together are 0x20 | 0x40
// | 0x80 = 0xE0.
inline constexpr DWORD DSBCAPS_PRIMARYBUFFER = 0x1;
inline constexpr DWORD DSBCAPS_CTRL3D = 0x10;
inline constexpr DWORD DSBCAPS_CTRLFREQUENCY = 0x20;
inline constexpr DWORD DSBCAPS_CTRLPAN = 0x40;
inline constexpr DWORD DSBCAPS_CTRLVOLUME = 0x80;
inline constexpr DWORD DSBCAPS_CTRLPOSITIONNOTIFY = 0x100;
// The play flag for looping is 0x1 but the status bit is 0x4, so one cannot be passed on as the
// other; a buffer playing in a loop has status 0x1 | 0x4 = 0x5.
inline constexpr DWORD DSBPLAY_LOOPING = 0x1;
inline constexpr DWORD DSBSTATUS_PLAYING = 0x1;
inline constexpr DWORD DSBSTATUS_LOOPING = 0x4;
inline constexpr DWORD DSBLOCK_FROMWRITECURSOR = 0x1;
inline constexpr DWORD DSBLOCK_ENTIREBUFFER = 0x2;
// Stands in dwOffset for "when the buffer stops" and is no byte offset. As the largest DWORD it
// fails any check against the buffer size, so it has to be tested for first.
inline constexpr DWORD DSBPN_OFFSETSTOP = 0xFFFFFFFF;
// The levels are plain numbers, not bits: 3 is a level of its own and not 1 and 2 together, so
// compare them and never mask them.
inline constexpr DWORD DSSCL_NORMAL = 1;
inline constexpr DWORD DSSCL_PRIORITY = 2;
inline constexpr DWORD DSSCL_EXCLUSIVE = 3;
inline constexpr DWORD DSSCL_WRITEPRIMARY = 4;
inline constexpr DWORD DSSPEAKER_STEREO = 3;
inline constexpr DWORD kMaxNotificationPositions = 1024;

// The device, listener and buffer identifiers differ only in their first field (…83, …84 and …85),
// so a comparison that skips it would confuse the three.
inline constexpr IID IID_IDirectSound{0x279AFA83, 0x4981, 0x11CE, {0xA5, 0x21, 0x00, 0x20, 0xAF, 0x0B, 0xE5, 0x60}};
inline constexpr IID IID_IDirectSoundBuffer{0x279AFA85, 0x4981, 0x11CE,
                                            {0xA5, 0x21, 0x00, 0x20, 0xAF, 0x0B, 0xE5, 0x60}};
inline constexpr IID IID_IDirectSound3DListener{0x279AFA84, 0x4981, 0x11CE,
                                                {0xA5, 0x21, 0x00, 0x20, 0xAF, 0x0B, 0xE5, 0x60}};
inline constexpr IID IID_IDirectSoundNotify{0xB0210783, 0x89CD, 0x11D0,
                                            {0xAF, 0x08, 0x00, 0xA0, 0xC9, 0x25, 0xCD, 0x16}};

// Four DWORDs fill 16 bytes, so the 8-byte format pointer lands aligned with no padding, 24 bytes
// in all.
struct DSBUFFERDESC {
  DWORD dwSize;
  DWORD dwFlags;
  DWORD dwBufferBytes;
  DWORD dwReserved;
  WAVEFORMATEX* lpwfxFormat;
};
struct DSBCAPS {
  DWORD dwSize;
  DWORD dwFlags;
  DWORD dwBufferBytes;
  DWORD dwUnlockTransferRate;
  DWORD dwPlayCpuOverhead;
};
// The handle is 8 bytes and aligned to 8, which puts 4 bytes of padding after dwOffset: 4 + 4 + 8
// = 16. An array of these is walked in steps of 16.
struct DSBPOSITIONNOTIFY {
  DWORD dwOffset;
  HANDLE hEventNotify;
};
struct D3DVECTOR {
  float x;
  float y;
  float z;
};
struct DS3DLISTENER {
  DWORD dwSize;
  D3DVECTOR vPosition;
  D3DVECTOR vVelocity;
  D3DVECTOR vOrientFront;
  D3DVECTOR vOrientTop;
  float flDistanceFactor;
  float flRolloffFactor;
  float flDopplerFactor;
};
// Only declared: GetCaps passes a pointer to it, which needs no size or fields.
struct DSCAPS;
// Holds with 8-byte pointers and handles only. With 4-byte ones the first and last sizes would be
// 20 and 8, and the build stops here instead of misreading callers' structs.
static_assert(sizeof(DSBUFFERDESC) == 24 && sizeof(DSBCAPS) == 20 && sizeof(DSBPOSITIONNOTIFY) == 16);

struct IDirectSound;
struct IDirectSoundBuffer;
struct IDirectSoundNotify;
struct IDirectSound3DListener;

// The first three slots are IUnknown's in its fixed order, so they work on an interface pointer
// whatever its type. A method put in between moves the later ones, and callers would then reach
// the wrong function.
struct IDirectSoundVtbl {
  HRESULT (*QueryInterface)(IDirectSound* self, REFIID iid, void** out);
  ULONG (*AddRef)(IDirectSound* self);
  ULONG (*Release)(IDirectSound* self);
  HRESULT (*CreateSoundBuffer)(IDirectSound* self, const DSBUFFERDESC* desc, IDirectSoundBuffer** out,
                               IUnknown* outer);
  HRESULT (*GetCaps)(IDirectSound* self, DSCAPS* caps);
  HRESULT (*DuplicateSoundBuffer)(IDirectSound* self, IDirectSoundBuffer* source, IDirectSoundBuffer** out);
  HRESULT (*SetCooperativeLevel)(IDirectSound* self, HWND hwnd, DWORD level);
  HRESULT (*Compact)(IDirectSound* self);
  HRESULT (*GetSpeakerConfig)(IDirectSound* self, DWORD* config);
  HRESULT (*SetSpeakerConfig)(IDirectSound* self, DWORD config);
  HRESULT (*Initialize)(IDirectSound* self, const GUID* device);
};
// The table pointer has to stay the first member, since callers read it at offset 0; an
// implementation's own fields can only follow it.
struct IDirectSound {
  const IDirectSoundVtbl* lpVtbl;
};

// A slot's place is its address: Lock is the twelfth entry, at byte 11 * 8 = 88 of the table.
struct IDirectSoundBufferVtbl {
  HRESULT (*QueryInterface)(IDirectSoundBuffer* self, REFIID iid, void** out);
  ULONG (*AddRef)(IDirectSoundBuffer* self);
  ULONG (*Release)(IDirectSoundBuffer* self);
  HRESULT (*GetCaps)(IDirectSoundBuffer* self, DSBCAPS* caps);
  HRESULT (*GetCurrentPosition)(IDirectSoundBuffer* self, DWORD* play, DWORD* write);
  HRESULT (*GetFormat)(IDirectSoundBuffer* self, WAVEFORMATEX* format, DWORD size, DWORD* written);
  HRESULT (*GetVolume)(IDirectSoundBuffer* self, LONG* volume);
  HRESULT (*GetPan)(IDirectSoundBuffer* self, LONG* pan);
  HRESULT (*GetFrequency)(IDirectSoundBuffer* self, DWORD* frequency);
  HRESULT (*GetStatus)(IDirectSoundBuffer* self, DWORD* status);
  HRESULT (*Initialize)(IDirectSoundBuffer* self, IDirectSound* device, const DSBUFFERDESC* desc);
  // Two regions come back because a range may wrap past the buffer's end: 300 bytes from offset
  // 900 of a 1000-byte buffer are 100 bytes at the end and 200 at the start.
  HRESULT (*Lock)(IDirectSoundBuffer* self, DWORD offset, DWORD bytes, void** first, DWORD* first_bytes,
                  void** second, DWORD* second_bytes, DWORD flags);
  HRESULT (*Play)(IDirectSoundBuffer* self, DWORD reserved, DWORD priority, DWORD flags);
  HRESULT (*SetCurrentPosition)(IDirectSoundBuffer* self, DWORD offset);
  HRESULT (*SetFormat)(IDirectSoundBuffer* self, const WAVEFORMATEX* format);
  HRESULT (*SetVolume)(IDirectSoundBuffer* self, LONG volume);
  HRESULT (*SetPan)(IDirectSoundBuffer* self, LONG pan);
  HRESULT (*SetFrequency)(IDirectSoundBuffer* self, DWORD frequency);
  HRESULT (*Stop)(IDirectSoundBuffer* self);
  // Takes back the two pointers Lock handed out, each with the number of bytes really written
  // there.
  HRESULT (*Unlock)(IDirectSoundBuffer* self, void* first, DWORD first_bytes, void* second, DWORD second_bytes);
  HRESULT (*Restore)(IDirectSoundBuffer* self);
};
struct IDirectSoundBuffer {
  const IDirectSoundBufferVtbl* lpVtbl;
};

// Slot 3 here is SetNotificationPositions, but GetCaps in the buffer's table. A buffer pointer
// must therefore go through QueryInterface and not be cast.
struct IDirectSoundNotifyVtbl {
  HRESULT (*QueryInterface)(IDirectSoundNotify* self, REFIID iid, void** out);
  ULONG (*AddRef)(IDirectSoundNotify* self);
  ULONG (*Release)(IDirectSoundNotify* self);
  HRESULT (*SetNotificationPositions)(IDirectSoundNotify* self, DWORD count, const DSBPOSITIONNOTIFY* positions);
};
struct IDirectSoundNotify {
  const IDirectSoundNotifyVtbl* lpVtbl;
};

struct IDirectSound3DListenerVtbl {
  HRESULT (*QueryInterface)(IDirectSound3DListener* self, REFIID iid, void** out);
  ULONG (*AddRef)(IDirectSound3DListener* self);
  ULONG (*Release)(IDirectSound3DListener* self);
  HRESULT (*GetAllParameters)(IDirectSound3DListener* self, DS3DLISTENER* parameters);
  HRESULT (*GetDistanceFactor)(IDirectSound3DListener* self, float* factor);
  HRESULT (*GetDopplerFactor)(IDirectSound3DListener* self, float* factor);
  HRESULT (*GetOrientation)(IDirectSound3DListener* self, D3DVECTOR* front, D3DVECTOR* top);
  HRESULT (*GetPosition)(IDirectSound3DListener* self, D3DVECTOR* position);
  HRESULT (*GetRolloffFactor)(IDirectSound3DListener* self, float* factor);
  HRESULT (*GetVelocity)(IDirectSound3DListener* self, D3DVECTOR* velocity);
  // In DirectSound `apply` selects between taking effect at once and waiting for
  // CommitDeferredSettings, which lets several listener changes land together.
  HRESULT (*SetAllParameters)(IDirectSound3DListener* self, const DS3DLISTENER* parameters, DWORD apply);
  HRESULT (*SetDistanceFactor)(IDirectSound3DListener* self, float factor, DWORD apply);
  HRESULT (*SetDopplerFactor)(IDirectSound3DListener* self, float factor, DWORD apply);
  HRESULT (*SetOrientation)(IDirectSound3DListener* self, float front_x, float front_y, float front_z, float top_x,
                            float top_y, float top_z, DWORD apply);
  HRESULT (*SetPosition)(IDirectSound3DListener* self, float x, float y, float z, DWORD apply);
  HRESULT (*SetRolloffFactor)(IDirectSound3DListener* self, float factor, DWORD apply);
  HRESULT (*SetVelocity)(IDirectSound3DListener* self, float x, float y, float z, DWORD apply);
  HRESULT (*CommitDeferredSettings)(IDirectSound3DListener* self);
};
struct IDirectSound3DListener {
  const IDirectSound3DListenerVtbl* lpVtbl;
};

// Starts the host output once (through the mixer's start hook) and makes a device object over the
// installed window manager's mixer; E_FAIL without one.
HRESULT DirectSoundCreate(const GUID* device, IDirectSound** out, IUnknown* outer);

}  // namespace qor::minwin
