// The DirectSound device object, its buffers and their notify and listener parts.
#include "minwin/direct_sound.h"

#include <atomic>
#include <cstring>
#include <vector>

#include "minwin/audio_mixer.h"

namespace qor::minwin {
namespace {

// Presents DirectSound's COM-style interfaces on top of the program's audio mixer.
// DirectSoundCreate ties a device to the mixer, the device creates buffers, and a secondary buffer
// passes its work to a MixerVoice. The primary buffer has no voice: it keeps its own settings and
// forwards its volume to the mixer as the master volume. The notify and listener interfaces are
// embedded in the buffer and share its reference count, and a buffer's reference on its device
// keeps that device alive until the buffer is gone.
struct BufferImpl;

struct DirectSoundImpl : IDirectSound {
  AudioMixer* mixer = nullptr;
  // Lets a second request for the primary buffer find the first. Counting it would form a cycle,
  // since the buffer already holds a reference to the device.
  BufferImpl* primary = nullptr;  // holds no reference; cleared when that buffer goes
  std::atomic<int32_t> references{1};
  // Gates DeviceCompact and BufferSetFormat, which both want at least the priority level.
  int32_t cooperative_level = DSSCL_NORMAL;
};

// Embedded in its buffer and never allocated alone; the back pointer is how a call on this
// interface finds the buffer.
struct NotifyImpl : IDirectSoundNotify {
  BufferImpl* buffer = nullptr;
};

struct ListenerImpl : IDirectSound3DListener {
  BufferImpl* buffer = nullptr;
};

struct BufferImpl : IDirectSoundBuffer {
  std::atomic<int32_t> references{1};  // shared by the buffer, notify and listener interfaces
  NotifyImpl notify;
  ListenerImpl listener;
  DirectSoundImpl* owner = nullptr;
  DWORD flags = 0;
  // Given up through its own Destroy call in BufferRelease, not with delete.
  MixerVoice* voice = nullptr;  // null for the primary buffer
  // Answers format queries for the primary buffer; a secondary buffer asks its voice instead, and
  // this copy is what duplication passes on.
  AudioFormat format;
  // The primary values exist because there is no voice to hold them; the getters read them back.
  LONG primary_volume = 0;
  LONG primary_pan = 0;
  bool primary_playing = false;
  bool primary_looping = false;

  // Methods that use the voice test this first, so it doubles as their null check.
  bool is_primary() const { return voice == nullptr; }
};

// These casts are valid just for objects made in this module; a foreign implementation of the
// interface would be misread.
DirectSoundImpl* Device(IDirectSound* self) { return static_cast<DirectSoundImpl*>(self); }
BufferImpl* Buffer(IDirectSoundBuffer* self) { return static_cast<BufferImpl*>(self); }

// Takes PCM with one or two channels, 8 or 16 bits and 100 to 200000 Hz. Block alignment and byte
// rate are not looked at, because FormatOf drops them and BufferGetFormat works them out again.
// The upper rate limit also keeps the cast in FormatOf lossless.
bool FormatAccepted(const WAVEFORMATEX& format) {
  return format.wFormatTag == WAVE_FORMAT_PCM && (format.nChannels == 1 || format.nChannels == 2) &&
         (format.wBitsPerSample == 8 || format.wBitsPerSample == 16) && format.nSamplesPerSec >= 100 &&
         format.nSamplesPerSec <= 200000;
}

AudioFormat FormatOf(const WAVEFORMATEX& format) {
  return {format.nChannels, format.wBitsPerSample, static_cast<int32_t>(format.nSamplesPerSec)};
}

ULONG DeviceAddRef(IDirectSound* self) { return static_cast<ULONG>(++Device(self)->references); }

ULONG DeviceRelease(IDirectSound* self) {
  DirectSoundImpl* device = Device(self);
  // The decision uses the value the atomic decrement returned. Reading the count a second time
  // could let two threads both see zero and delete twice.
  const int32_t left = --device->references;
  if (left == 0) delete device;
  return static_cast<ULONG>(left);
}

// Declared ahead because NewBuffer needs the table addresses while the tables need functions
// defined further down.
extern const IDirectSoundBufferVtbl kBufferVtbl;
extern const IDirectSoundNotifyVtbl kNotifyVtbl;
extern const IDirectSound3DListenerVtbl kListenerVtbl;

// Every buffer holds one reference to its device.
BufferImpl* NewBuffer(DirectSoundImpl* owner, DWORD flags, MixerVoice* voice, AudioFormat format) {
  // The new buffer's single reference goes to the caller. Both embedded parts get their table and
  // back pointer here, so buffers should be made through this function alone.
  auto* buffer = new BufferImpl();
  buffer->lpVtbl = &kBufferVtbl;
  buffer->notify.lpVtbl = &kNotifyVtbl;
  buffer->notify.buffer = buffer;
  buffer->listener.lpVtbl = &kListenerVtbl;
  buffer->listener.buffer = buffer;
  buffer->owner = owner;
  buffer->flags = flags;
  buffer->voice = voice;
  buffer->format = format;
  // Balanced by the DeviceRelease in BufferRelease.
  DeviceAddRef(owner);
  return buffer;
}

// ---- IDirectSound ----

HRESULT DeviceQueryInterface(IDirectSound* self, REFIID iid, void** out) {
  if (out == nullptr) return E_INVALIDARG;
  if (iid == IID_IUnknown || iid == IID_IDirectSound) {
    DeviceAddRef(self);
    *out = self;
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

HRESULT DeviceCreateSoundBuffer(IDirectSound* self, const DSBUFFERDESC* desc, IDirectSoundBuffer** out,
                                IUnknown* outer) {
  if (out == nullptr) return E_INVALIDARG;
  *out = nullptr;
  if (outer != nullptr || desc == nullptr || desc->dwSize < sizeof(DSBUFFERDESC)) return E_INVALIDARG;
  DirectSoundImpl* device = Device(self);
  if ((desc->dwFlags & DSBCAPS_PRIMARYBUFFER) != 0) {
    // The primary buffer takes neither a size nor a format at creation; its format can be changed
    // later through BufferSetFormat.
    if (desc->dwBufferBytes != 0 || desc->lpwfxFormat != nullptr) return E_INVALIDARG;
    if (device->primary != nullptr) {
      // A repeated request shares the existing buffer, which keeps the flags from its first
      // creation. The caller owes one release per request.
      ++device->primary->references;
    } else {
      device->primary = NewBuffer(device, desc->dwFlags, nullptr, AudioFormat{2, 16, 22050});
    }
    *out = device->primary;
    return S_OK;
  }
  if (desc->lpwfxFormat == nullptr) return E_INVALIDARG;
  // The format is judged before the size, so a description wrong in both gets DSERR_BADFORMAT.
  if (!FormatAccepted(*desc->lpwfxFormat)) return DSERR_BADFORMAT;
  // The upper limit, 268435455 bytes, keeps offsets into the buffer within a signed 32-bit
  // integer, which NotifySetNotificationPositions relies on when it casts.
  if (desc->dwBufferBytes < 4 || desc->dwBufferBytes > 0x0FFFFFFF) return E_INVALIDARG;
  const AudioFormat format = FormatOf(*desc->lpwfxFormat);
  MixerVoice* voice = MixerVoice::Create(*device->mixer, format, desc->dwBufferBytes);
  *out = NewBuffer(device, desc->dwFlags, voice, format);
  return S_OK;
}

HRESULT DeviceGetCaps(IDirectSound*, DSCAPS*) { return E_NOTIMPL; }

HRESULT DeviceDuplicateSoundBuffer(IDirectSound* self, IDirectSoundBuffer* source, IDirectSoundBuffer** out) {
  if (out == nullptr) return E_INVALIDARG;
  *out = nullptr;
  // The primary buffer has no voice to duplicate.
  if (source == nullptr || Buffer(source)->is_primary()) return E_INVALIDARG;
  DirectSoundImpl* device = Device(self);
  BufferImpl* original = Buffer(source);
  // The duplicate is a separate buffer with its own voice and count, taking its flags and format
  // from the original, so it offers the same controls.
  MixerVoice* voice = MixerVoice::Duplicate(*device->mixer, *original->voice);
  *out = NewBuffer(device, original->flags, voice, original->format);
  return S_OK;
}

HRESULT DeviceSetCooperativeLevel(IDirectSound* self, HWND, DWORD level) {
  // A plain range test between the lowest and highest level; a refused value leaves the stored
  // level as it was. The window is ignored.
  if (level < DSSCL_NORMAL || level > DSSCL_WRITEPRIMARY) return E_INVALIDARG;
  Device(self)->cooperative_level = static_cast<int32_t>(level);
  return S_OK;
}

HRESULT DeviceCompact(IDirectSound* self) {
  // Nothing is compacted: the call just enforces the level a caller must have set.
  return Device(self)->cooperative_level < static_cast<int32_t>(DSSCL_PRIORITY) ? DSERR_PRIOLEVELNEEDED : S_OK;
}

HRESULT DeviceGetSpeakerConfig(IDirectSound*, DWORD* config) {
  if (config == nullptr) return E_INVALIDARG;
  *config = DSSPEAKER_STEREO;
  return S_OK;
}

HRESULT DeviceSetSpeakerConfig(IDirectSound*, DWORD) { return S_OK; }
HRESULT DeviceInitialize(IDirectSound*, const GUID*) { return DSERR_ALREADYINITIALIZED; }

// Filled by position in the order of the interface. Entries with the same signature, such as
// AddRef and Release, would compile if swapped.
const IDirectSoundVtbl kDeviceVtbl{
    &DeviceQueryInterface,     &DeviceAddRef,           &DeviceRelease,      &DeviceCreateSoundBuffer,
    &DeviceGetCaps,            &DeviceDuplicateSoundBuffer, &DeviceSetCooperativeLevel, &DeviceCompact,
    &DeviceGetSpeakerConfig,   &DeviceSetSpeakerConfig, &DeviceInitialize,
};

// ---- IDirectSoundBuffer ----

ULONG BufferAddRef(IDirectSoundBuffer* self) { return static_cast<ULONG>(++Buffer(self)->references); }

ULONG BufferRelease(IDirectSoundBuffer* self) {
  BufferImpl* buffer = Buffer(self);
  const int32_t left = --buffer->references;
  if (left != 0) return static_cast<ULONG>(left);
  // Must come before DeviceRelease, which may delete the device. Left set, the pointer would hand
  // a dead buffer to the next primary request.
  if (buffer->owner->primary == buffer) buffer->owner->primary = nullptr;
  // The owner must not be touched after this call. Deleting the device leaves the mixer alone, so
  // the voice can still be destroyed afterwards.
  DeviceRelease(buffer->owner);
  if (buffer->voice != nullptr) buffer->voice->Destroy();
  delete buffer;
  return 0;
}

HRESULT BufferQueryInterface(IDirectSoundBuffer* self, REFIID iid, void** out) {
  if (out == nullptr) return E_INVALIDARG;
  *out = nullptr;
  BufferImpl* buffer = Buffer(self);
  // Splits the extra interfaces by kind: notifications need a secondary buffer created with the
  // notify flag, the listener needs a primary one created with the 3D flag.
  // NotifySetNotificationPositions uses the voice without a test and depends on this.
  const bool primary = (buffer->flags & DSBCAPS_PRIMARYBUFFER) != 0;
  if (iid == IID_IUnknown || iid == IID_IDirectSoundBuffer) {
    *out = static_cast<IDirectSoundBuffer*>(buffer);
  } else if (iid == IID_IDirectSoundNotify && (buffer->flags & DSBCAPS_CTRLPOSITIONNOTIFY) != 0 && !primary) {
    *out = static_cast<IDirectSoundNotify*>(&buffer->notify);
  } else if (iid == IID_IDirectSound3DListener && (buffer->flags & DSBCAPS_CTRL3D) != 0 && primary) {
    *out = static_cast<IDirectSound3DListener*>(&buffer->listener);
  } else {
    return E_NOINTERFACE;
  }
  // One count covers whichever interface was handed out, so a release through any of them balances
  // it.
  BufferAddRef(self);
  return S_OK;
}

HRESULT BufferGetCaps(IDirectSoundBuffer* self, DSBCAPS* caps) {
  // The caller must fill in dwSize beforehand; it is read here and not written back.
  if (caps == nullptr || caps->dwSize < sizeof(DSBCAPS)) return E_INVALIDARG;
  BufferImpl* buffer = Buffer(self);
  caps->dwFlags = buffer->flags;
  caps->dwBufferBytes = buffer->is_primary() ? 0 : buffer->voice->size();
  caps->dwUnlockTransferRate = 0;
  caps->dwPlayCpuOverhead = 0;
  return S_OK;
}

HRESULT BufferGetCurrentPosition(IDirectSoundBuffer* self, DWORD* play, DWORD* write) {
  BufferImpl* buffer = Buffer(self);
  const MixerVoice::Positions positions = buffer->is_primary() ? MixerVoice::Positions{} : buffer->voice->GetPositions();
  // Either pointer may be null when the caller wants just one cursor.
  if (play != nullptr) *play = positions.play;
  if (write != nullptr) *write = positions.write;
  return S_OK;
}

HRESULT BufferGetFormat(IDirectSoundBuffer* self, WAVEFORMATEX* format, DWORD size, DWORD* written) {
  // Passing a null format with a valid `written` asks for the size alone. That size is stored
  // before the length check, so it is available even when the buffer proves too small.
  if (format == nullptr && written == nullptr) return E_INVALIDARG;
  if (written != nullptr) *written = sizeof(WAVEFORMATEX);
  if (format == nullptr) return S_OK;
  // Sixteen bytes cover the fields before cbSize, so a caller with the shorter structure still
  // gets a usable answer, cut off by the copy below.
  if (size <= 15) return E_INVALIDARG;
  BufferImpl* buffer = Buffer(self);
  const AudioFormat& own = buffer->is_primary() ? buffer->format : buffer->voice->format();
  WAVEFORMATEX answer{};
  answer.wFormatTag = WAVE_FORMAT_PCM;
  answer.nChannels = static_cast<WORD>(own.channels);
  answer.nSamplesPerSec = static_cast<DWORD>(own.sample_rate);
  answer.nBlockAlign = static_cast<WORD>(own.FrameBytes());
  // Derived from the frame size: 16-bit stereo at 22050 Hz has 4-byte frames and gives 88200 bytes
  // per second.
  answer.nAvgBytesPerSec = answer.nSamplesPerSec * answer.nBlockAlign;
  answer.wBitsPerSample = static_cast<WORD>(own.bits_per_sample);
  answer.cbSize = 0;
  std::memcpy(format, &answer, size < sizeof(WAVEFORMATEX) ? size : sizeof(WAVEFORMATEX));
  return S_OK;
}

HRESULT BufferGetVolume(IDirectSoundBuffer* self, LONG* volume) {
  if (volume == nullptr) return E_INVALIDARG;
  BufferImpl* buffer = Buffer(self);
  // The control must have been requested at creation. Volume, pan and frequency follow this rule
  // in both getters and setters.
  if ((buffer->flags & DSBCAPS_CTRLVOLUME) == 0) return DSERR_CONTROLUNAVAIL;
  *volume = buffer->is_primary() ? buffer->primary_volume : buffer->voice->volume();
  return S_OK;
}

HRESULT BufferGetPan(IDirectSoundBuffer* self, LONG* pan) {
  if (pan == nullptr) return E_INVALIDARG;
  BufferImpl* buffer = Buffer(self);
  if ((buffer->flags & DSBCAPS_CTRLPAN) == 0) return DSERR_CONTROLUNAVAIL;
  *pan = buffer->is_primary() ? buffer->primary_pan : buffer->voice->pan();
  return S_OK;
}

HRESULT BufferGetFrequency(IDirectSoundBuffer* self, DWORD* frequency) {
  if (frequency == nullptr) return E_INVALIDARG;
  BufferImpl* buffer = Buffer(self);
  if ((buffer->flags & DSBCAPS_CTRLFREQUENCY) == 0) return DSERR_CONTROLUNAVAIL;
  if (buffer->is_primary()) {
    *frequency = static_cast<DWORD>(buffer->format.sample_rate);
  } else {
    // Zero means no override is in force, so the rate the voice was created with is reported.
    const int32_t override_rate = buffer->voice->frequency_override();
    *frequency = static_cast<DWORD>(override_rate != 0 ? override_rate : buffer->voice->format().sample_rate);
  }
  return S_OK;
}

HRESULT BufferGetStatus(IDirectSoundBuffer* self, DWORD* status) {
  if (status == nullptr) return E_INVALIDARG;
  BufferImpl* buffer = Buffer(self);
  // The looping bit is reported together with playing and not alone. That is why BufferStop can
  // leave primary_looping set without affecting the status.
  const bool playing = buffer->is_primary() ? buffer->primary_playing : buffer->voice->IsPlaying();
  const bool looping = buffer->is_primary() ? buffer->primary_looping : buffer->voice->LoopingWhilePlaying();
  *status = playing ? DSBSTATUS_PLAYING | (looping ? DSBSTATUS_LOOPING : 0) : 0;
  return S_OK;
}

HRESULT BufferInitialize(IDirectSoundBuffer*, IDirectSound*, const DSBUFFERDESC*) { return DSERR_ALREADYINITIALIZED; }

HRESULT BufferLock(IDirectSoundBuffer* self, DWORD offset, DWORD bytes, void** first, DWORD* first_bytes,
                   void** second, DWORD* second_bytes, DWORD flags) {
  // Cleared ahead of the checks, so a failed lock leaves no stale pointer or length behind.
  if (first != nullptr) *first = nullptr;
  if (first_bytes != nullptr) *first_bytes = 0;
  if (second != nullptr) *second = nullptr;
  if (second_bytes != nullptr) *second_bytes = 0;
  if (first == nullptr || first_bytes == nullptr) return E_INVALIDARG;
  BufferImpl* buffer = Buffer(self);
  if (buffer->is_primary()) return DSERR_INVALIDCALL;
  MixerVoice& voice = *buffer->voice;
  // Replaces the caller's offset, and comes before the range checks so that they test the offset
  // really used.
  if ((flags & DSBLOCK_FROMWRITECURSOR) != 0) offset = voice.GetPositions().write;
  if (second != nullptr && second_bytes == nullptr) return E_INVALIDARG;
  // Replaces the length alone; the offset still counts, so a lock of the whole buffer can start in
  // the middle and wrap.
  if ((flags & DSBLOCK_ENTIREBUFFER) != 0) bytes = voice.size();
  // Offset and length are checked separately and not as a sum, because a region may run past the
  // end and continue at the start. In a 1000-byte buffer, offset 900 with 200 bytes passes, while
  // offset 1000 is refused.
  if (bytes == 0 || bytes > voice.size() || offset >= voice.size()) return E_INVALIDARG;
  const auto [head, tail] = voice.LockRegion(offset, bytes);
  *first = head.data;
  *first_bytes = head.bytes;
  // A caller that passes no second pointer gets the first piece alone and must go by
  // `first_bytes`, which can be less than it asked for.
  if (second != nullptr && second_bytes != nullptr && tail.bytes != 0) {
    *second = tail.data;
    *second_bytes = tail.bytes;
  }
  return S_OK;
}

HRESULT BufferPlay(IDirectSoundBuffer* self, DWORD reserved, DWORD, DWORD flags) {
  if (reserved != 0) return E_INVALIDARG;
  BufferImpl* buffer = Buffer(self);
  const bool looping = (flags & DSBPLAY_LOOPING) != 0;
  // The priority argument is ignored. A secondary buffer starts its voice; the primary one has
  // nothing to start and just records flags for BufferGetStatus.
  if (!buffer->is_primary()) {
    buffer->voice->Play(looping);
    return S_OK;
  }
  buffer->primary_playing = true;
  buffer->primary_looping = looping;
  return looping ? S_OK : E_INVALIDARG;
}

HRESULT BufferSetCurrentPosition(IDirectSoundBuffer* self, DWORD offset) {
  BufferImpl* buffer = Buffer(self);
  // The primary buffer exposes no data, so it has no position to set, just as it can't be locked.
  if (buffer->is_primary()) return DSERR_INVALIDCALL;
  return buffer->voice->SetPosition(offset) ? S_OK : E_INVALIDARG;
}

HRESULT BufferSetFormat(IDirectSoundBuffer* self, const WAVEFORMATEX* format) {
  BufferImpl* buffer = Buffer(self);
  if (!buffer->is_primary()) return DSERR_INVALIDCALL;
  // The level belongs to the device, so raising it there applies to a primary buffer that already
  // exists. It is checked before the format, so a bad format at the normal level reports the
  // missing priority.
  if (buffer->owner->cooperative_level < static_cast<int32_t>(DSSCL_PRIORITY)) return DSERR_PRIOLEVELNEEDED;
  if (format == nullptr || !FormatAccepted(*format)) return DSERR_BADFORMAT;
  // The mixer's output keeps its own format: the primary format is only what the game asked for.
  buffer->format = FormatOf(*format);
  return S_OK;
}

HRESULT BufferSetVolume(IDirectSoundBuffer* self, LONG volume) {
  // Hundredths of a decibel of attenuation: 0 is full volume and -600 is 6 dB down. The range is
  // checked before the control flag.
  if (volume < -10000 || volume > 0) return E_INVALIDARG;
  BufferImpl* buffer = Buffer(self);
  if ((buffer->flags & DSBCAPS_CTRLVOLUME) == 0) return DSERR_CONTROLUNAVAIL;
  if (buffer->is_primary()) {
    buffer->primary_volume = volume;
    // The primary volume acts on the mixer as a whole, and the stored copy is there for
    // BufferGetVolume to return.
    buffer->owner->mixer->SetMasterVolume(volume);
  } else {
    buffer->voice->SetVolume(volume);
  }
  return S_OK;
}

HRESULT BufferSetPan(IDirectSoundBuffer* self, LONG pan) {
  if (pan < -10000 || pan > 10000) return E_INVALIDARG;
  BufferImpl* buffer = Buffer(self);
  if ((buffer->flags & DSBCAPS_CTRLPAN) == 0) return DSERR_CONTROLUNAVAIL;
  if (buffer->is_primary()) {
    // Just remembered for BufferGetPan; the mixer isn't told.
    buffer->primary_pan = pan;
  } else {
    buffer->voice->SetPan(pan);
  }
  return S_OK;
}

HRESULT BufferSetFrequency(IDirectSoundBuffer* self, DWORD frequency) {
  BufferImpl* buffer = Buffer(self);
  if ((buffer->flags & DSBCAPS_CTRLFREQUENCY) == 0) return DSERR_CONTROLUNAVAIL;
  if (buffer->is_primary()) return DSERR_INVALIDCALL;
  // Zero is let through as a request for the original rate. Creation accepts rates up to 200000,
  // so a buffer made at 150000 Hz can return to its rate through zero but not by naming it.
  if (frequency != 0 && (frequency < 100 || frequency > 100000)) return E_INVALIDARG;
  const int32_t rate = frequency == 0 ? buffer->voice->format().sample_rate : static_cast<int32_t>(frequency);
  buffer->voice->SetFrequency(rate);
  return S_OK;
}

HRESULT BufferStop(IDirectSoundBuffer* self) {
  BufferImpl* buffer = Buffer(self);
  if (buffer->is_primary()) {
    buffer->primary_playing = false;
  } else {
    buffer->voice->Stop();
  }
  return S_OK;
}

// Tells whether a region lies within the voice's data. Subtracting in place of adding avoids
// wrap-around with huge lengths: at offset 900 of 1000 bytes, a length of 100 passes and 101
// fails. Integers are compared because ordering unrelated pointers is not defined.
bool InsideData(MixerVoice& voice, const void* region, DWORD bytes) {
  const auto start = reinterpret_cast<uintptr_t>(voice.data());
  const auto at = reinterpret_cast<uintptr_t>(region);
  return at >= start && at - start <= voice.size() && bytes <= voice.size() - (at - start);
}

HRESULT BufferUnlock(IDirectSoundBuffer* self, void* first, DWORD first_bytes, void* second, DWORD second_bytes) {
  BufferImpl* buffer = Buffer(self);
  if (buffer->is_primary()) return DSERR_INVALIDCALL;
  // One region may be null, as after a lock that didn't wrap, but not both. Its length is then
  // ignored.
  if (first == nullptr && second == nullptr) return E_INVALIDARG;
  if (first != nullptr && !InsideData(*buffer->voice, first, first_bytes)) return E_INVALIDARG;
  if (second != nullptr && !InsideData(*buffer->voice, second, second_bytes)) return E_INVALIDARG;
  // The bytes were written in place: nothing to copy.
  return S_OK;
}

// BufferGetStatus reports no lost state, so there is nothing to bring back.
HRESULT BufferRestore(IDirectSoundBuffer*) { return S_OK; }

const IDirectSoundBufferVtbl kBufferVtbl{
    &BufferQueryInterface, &BufferAddRef,      &BufferRelease,   &BufferGetCaps,
    &BufferGetCurrentPosition, &BufferGetFormat, &BufferGetVolume, &BufferGetPan,
    &BufferGetFrequency,   &BufferGetStatus,   &BufferInitialize, &BufferLock,
    &BufferPlay,           &BufferSetCurrentPosition, &BufferSetFormat, &BufferSetVolume,
    &BufferSetPan,         &BufferSetFrequency, &BufferStop,      &BufferUnlock,
    &BufferRestore,
};

// ---- IDirectSoundNotify ----

HRESULT NotifyQueryInterface(IDirectSoundNotify* self, REFIID iid, void** out) {
  // Goes to the buffer's own query, so the buffer, notify and listener parts answer by the same
  // rules and share one count.
  return BufferQueryInterface(static_cast<NotifyImpl*>(self)->buffer, iid, out);
}
ULONG NotifyAddRef(IDirectSoundNotify* self) { return BufferAddRef(static_cast<NotifyImpl*>(self)->buffer); }
ULONG NotifyRelease(IDirectSoundNotify* self) { return BufferRelease(static_cast<NotifyImpl*>(self)->buffer); }

HRESULT NotifySetNotificationPositions(IDirectSoundNotify* self, DWORD count, const DSBPOSITIONNOTIFY* positions) {
  // Needs no null test, because BufferQueryInterface hands this interface out for secondary
  // buffers alone.
  MixerVoice& voice = *static_cast<NotifyImpl*>(self)->buffer->voice;
  // Clearing comes before the playing check, so notifications can be removed while the buffer
  // plays but not replaced.
  if (count == 0) {
    voice.SetNotifications(nullptr, 0);
    return S_OK;
  }
  // The limit is checked before memory is reserved, so a wild count can't cause a huge allocation.
  if (count > kMaxNotificationPositions || positions == nullptr) return E_INVALIDARG;
  if (voice.IsPlaying()) return DSERR_INVALIDCALL;
  // Collected here and passed on after the whole array has been checked; one bad offset leaves the
  // earlier notifications in force.
  std::vector<MixerVoice::Notification> list;
  list.reserve(count);
  for (DWORD i = 0; i < count; ++i) {
    const DSBPOSITIONNOTIFY& position = positions[i];
    if (position.dwOffset != DSBPN_OFFSETSTOP && position.dwOffset >= voice.size()) return E_INVALIDARG;
    // The stop marker is translated first because it is not a real offset. Other values are below
    // the buffer size, so the cast can't overflow.
    const int32_t offset =
        position.dwOffset == DSBPN_OFFSETSTOP ? MixerVoice::kStopOffset : static_cast<int32_t>(position.dwOffset);
    // The event handle travels as a plain 64-bit number, so the mixer needs no handle type.
    list.push_back({offset, static_cast<uint64_t>(reinterpret_cast<uintptr_t>(position.hEventNotify))});
  }
  voice.SetNotifications(list.data(), list.size());
  return S_OK;
}

const IDirectSoundNotifyVtbl kNotifyVtbl{&NotifyQueryInterface, &NotifyAddRef, &NotifyRelease,
                                         &NotifySetNotificationPositions};

// ---- IDirectSound3DListener: the game asks for one but never moves it ----

BufferImpl* ListenerBuffer(IDirectSound3DListener* self) { return static_cast<ListenerImpl*>(self)->buffer; }
HRESULT ListenerQueryInterface(IDirectSound3DListener* self, REFIID iid, void** out) {
  return BufferQueryInterface(ListenerBuffer(self), iid, out);
}
ULONG ListenerAddRef(IDirectSound3DListener* self) { return BufferAddRef(ListenerBuffer(self)); }
ULONG ListenerRelease(IDirectSound3DListener* self) { return BufferRelease(ListenerBuffer(self)); }
// Serves the distance, doppler and rolloff getters. It answers 1.0 whatever was set, because the
// setters discard their values.
HRESULT UnitFactor(IDirectSound3DListener*, float* factor) {
  if (factor == nullptr) return E_INVALIDARG;
  *factor = 1.0f;
  return S_OK;
}
HRESULT ListenerGetAll(IDirectSound3DListener*, DS3DLISTENER*) { return E_NOTIMPL; }
HRESULT ListenerGetOrientation(IDirectSound3DListener*, D3DVECTOR*, D3DVECTOR*) { return E_NOTIMPL; }
HRESULT ListenerGetVector(IDirectSound3DListener*, D3DVECTOR*) { return E_NOTIMPL; }
// This and the other listener setters accept and drop their arguments, so nothing is pending when
// ListenerCommit runs.
HRESULT ListenerSetAll(IDirectSound3DListener*, const DS3DLISTENER*, DWORD) { return S_OK; }
HRESULT ListenerSetFactor(IDirectSound3DListener*, float, DWORD) { return S_OK; }
HRESULT ListenerSetOrientation(IDirectSound3DListener*, float, float, float, float, float, float, DWORD) {
  return S_OK;
}
HRESULT ListenerSetVector(IDirectSound3DListener*, float, float, float, DWORD) { return S_OK; }
HRESULT ListenerCommit(IDirectSound3DListener*) { return S_OK; }

// One function fills several slots here, so the position in the list alone decides what a call
// means; keep the interface's order.
const IDirectSound3DListenerVtbl kListenerVtbl{
    &ListenerQueryInterface, &ListenerAddRef,     &ListenerRelease,        &ListenerGetAll,
    &UnitFactor,             &UnitFactor,         &ListenerGetOrientation, &ListenerGetVector,
    &UnitFactor,             &ListenerGetVector,  &ListenerSetAll,         &ListenerSetFactor,
    &ListenerSetFactor,      &ListenerSetOrientation, &ListenerSetVector,  &ListenerSetFactor,
    &ListenerSetVector,      &ListenerCommit,
};

}  // namespace

HRESULT DirectSoundCreate(const GUID*, IDirectSound** out, IUnknown* outer) {
  if (out == nullptr) return E_INVALIDARG;
  *out = nullptr;
  if (outer != nullptr) return E_INVALIDARG;
  AudioMixer* mixer = GetAudioMixer();
  // Checked before the hook and the allocation, so a failure without a mixer has no side effects
  // to undo.
  if (mixer == nullptr) return E_FAIL;
  // Runs on each creation that gets this far, not just the first.
  RunAudioStartHook();
  auto* device = new DirectSoundImpl();
  // The device is complete before it is handed out, with one reference owned by the caller. It
  // borrows the mixer and doesn't free it.
  device->lpVtbl = &kDeviceVtbl;
  device->mixer = mixer;
  *out = device;
  return S_OK;
}

}  // namespace qor::minwin
