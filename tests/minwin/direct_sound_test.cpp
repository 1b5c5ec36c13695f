// The DirectSound objects over the installed manager's mixer: creation checks, the shared primary buffer,
// Lock, controls, status and position notifications.
#include "minwin/direct_sound.h"

#include <gtest/gtest.h>

#include <vector>

#include "minwin/audio_mixer.h"
#include "minwin/window_manager.h"
#include "support/message_sequence.h"

namespace qor::minwin {
namespace {

// Secondary uses this set by default, and the GetCaps check expects exactly these flags back, so a
// flag added here must also be one that a buffer reports unchanged.
constexpr DWORD kAllControls =
    DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPAN | DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLPOSITIONNOTIFY;

// The fixture owns one device reference and one reference for each entry in buffers_. manager_ is
// a member, so it is installed before the constructor body asks for the device and is removed only
// after the destructor body has released everything.
class DirectSoundTest : public ::testing::Test {
 protected:
  DirectSoundTest() { EXPECT_EQ(DirectSoundCreate(nullptr, &device_, nullptr), S_OK); }
  // Buffers go first because each holds a reference to the device. The list is released entry by
  // entry, so the shared primary, which appears once for each request, gets as many releases as it
  // had requests. A test that releases a listed buffer itself must take it off the list.
  ~DirectSoundTest() override {
    for (IDirectSoundBuffer* buffer : buffers_) buffer->lpVtbl->Release(buffer);
    device_->lpVtbl->Release(device_);
  }

  HRESULT Create(const DSBUFFERDESC& desc, IDirectSoundBuffer** out) {
    const HRESULT result = device_->lpVtbl->CreateSoundBuffer(device_, &desc, out, nullptr);
    // Only a successful creation hands over a reference. A failed one leaves a null pointer, which
    // the destructor could not call through.
    if (result == S_OK) buffers_.push_back(*out);
    return result;
  }
  // A 16-bit stereo secondary buffer at 22050 Hz.
  IDirectSoundBuffer* Secondary(DWORD bytes, DWORD flags = kAllControls) {
    // The derived fields must agree: 2 channels of 16 bits make a block of 4 bytes, and 22050
    // blocks a second make 88200 bytes. The format is a member, so the address in the description
    // outlives this call.
    format_ = {WAVE_FORMAT_PCM, 2, 22050, 88200, 4, 16, 0};
    IDirectSoundBuffer* buffer = nullptr;
    EXPECT_EQ(Create({sizeof(DSBUFFERDESC), flags, bytes, 0, &format_}, &buffer), S_OK);
    return buffer;
  }
  IDirectSoundBuffer* Primary(DWORD flags = DSBCAPS_CTRLVOLUME) {
    IDirectSoundBuffer* buffer = nullptr;
    // A primary is asked for with zero bytes and no format, since a description that gives it a
    // size is refused with E_INVALIDARG.
    EXPECT_EQ(Create({sizeof(DSBUFFERDESC), DSBCAPS_PRIMARYBUFFER | flags, 0, 0, nullptr}, &buffer), S_OK);
    return buffer;
  }

  test::InstalledWindowManager manager_;
  IDirectSound* device_ = nullptr;
  std::vector<IDirectSoundBuffer*> buffers_;
  WAVEFORMATEX format_{};
};

TEST_F(DirectSoundTest, CreationRefusesBadDescriptionsAndFormats) {
  WAVEFORMATEX good{WAVE_FORMAT_PCM, 1, 11025, 11025, 1, 8, 0};
  // The format member matters only in the DSERR_BADFORMAT rows. The other rows point at good or
  // leave the description's pointer null on purpose.
  struct Case {
    const char* what;
    DSBUFFERDESC desc;
    WAVEFORMATEX format;
    HRESULT result;
  };
  // The sizes bracket the lower limit: 3 bytes are refused and 4 accepted. Each bad format breaks
  // one thing: the tag, the channel count, the sample width or the rate, where 99 Hz is just under
  // the accepted range.
  const std::vector<Case> cases{
      {"the short description", {20, 0, 1000, 0, nullptr}, good, E_INVALIDARG},
      {"a primary with bytes", {24, DSBCAPS_PRIMARYBUFFER, 1000, 0, nullptr}, good, E_INVALIDARG},
      {"a secondary without a format", {24, 0, 1000, 0, nullptr}, good, E_INVALIDARG},
      {"three bytes", {24, 0, 3, 0, &good}, good, E_INVALIDARG},
      {"too many bytes", {24, 0, 0x10000000, 0, &good}, good, E_INVALIDARG},
      {"a compressed format", {24, 0, 1000, 0, nullptr}, {2, 1, 11025, 0, 0, 8, 0}, DSERR_BADFORMAT},
      {"three channels", {24, 0, 1000, 0, nullptr}, {1, 3, 11025, 0, 0, 8, 0}, DSERR_BADFORMAT},
      {"24 bits", {24, 0, 1000, 0, nullptr}, {1, 2, 11025, 0, 0, 24, 0}, DSERR_BADFORMAT},
      {"99 Hz", {24, 0, 1000, 0, nullptr}, {1, 2, 99, 0, 0, 8, 0}, DSERR_BADFORMAT},
      {"four bytes", {24, 0, 4, 0, &good}, good, S_OK},
  };
  for (Case c : cases) {
    // A row cannot name its own format while the table is being built, so the pointer is set here,
    // to the loop's copy. The row for a missing format expects E_INVALIDARG and therefore keeps
    // its null.
    if (c.desc.lpwfxFormat == nullptr && c.result == DSERR_BADFORMAT) c.desc.lpwfxFormat = &c.format;
    // The output starts as a non-null address that is never used as a buffer. A null after a
    // failed call then proves that the call cleared it.
    IDirectSoundBuffer* buffer = reinterpret_cast<IDirectSoundBuffer*>(&good);
    EXPECT_EQ(Create(c.desc, &buffer), c.result) << c.what;
    if (c.result != S_OK) {
      EXPECT_EQ(buffer, nullptr) << c.what;
    }
  }
  IDirectSound* other = nullptr;
  EXPECT_EQ(DirectSoundCreate(nullptr, nullptr, nullptr), E_INVALIDARG);
  // The device stands in for any non-null outer object: aggregation is refused, and no device is
  // handed out.
  EXPECT_EQ(DirectSoundCreate(nullptr, &other, reinterpret_cast<IUnknown*>(device_)), E_INVALIDARG);
  EXPECT_EQ(other, nullptr);
}

// Two requests give one object with a count of 2, so AddRef answers 3 and the Release after it
// answers 2.
TEST_F(DirectSoundTest, ThePrimaryBufferIsSharedWithOneMoreReferenceEachTime) {
  IDirectSoundBuffer* first = Primary();
  IDirectSoundBuffer* second = Primary();
  EXPECT_EQ(first, second);
  EXPECT_EQ(first->lpVtbl->AddRef(first), 3u);
  EXPECT_EQ(first->lpVtbl->Release(first), 2u);
  // Released twice, it goes; the next request makes a new one.
  buffers_.clear();
  // These two calls give back the references of the two requests. The list was emptied without
  // releasing anything, so the destructor will not release the dead object again.
  first->lpVtbl->Release(first);
  first->lpVtbl->Release(first);
  IDirectSoundBuffer* fresh = Primary();
  // The 9 shows that GetStatus really writes its answer. The new primary has not been played, so
  // the status is 0.
  DWORD status = 9;
  EXPECT_EQ(fresh->lpVtbl->GetStatus(fresh, &status), S_OK);
  EXPECT_EQ(status, 0u);
}

TEST_F(DirectSoundTest, PrimaryPlayNeedsTheLoopingFlagButStillPlaysAndItsVolumeIsTheMastersLoudness) {
  IDirectSoundBuffer* primary = Primary();
  // The error does not mean that nothing happened: the primary is playing afterwards, only without
  // the looping flag. Callers that ignore the result depend on this.
  EXPECT_EQ(primary->lpVtbl->Play(primary, 0, 0, 0), E_INVALIDARG);
  DWORD status = 0;
  primary->lpVtbl->GetStatus(primary, &status);
  EXPECT_EQ(status, DSBSTATUS_PLAYING);
  EXPECT_EQ(primary->lpVtbl->Play(primary, 0, 0, DSBPLAY_LOOPING), S_OK);
  primary->lpVtbl->GetStatus(primary, &status);
  EXPECT_EQ(status, DSBSTATUS_PLAYING | DSBSTATUS_LOOPING);
  // The primary's position cannot be set, even to 0 and even while it plays.
  EXPECT_EQ(primary->lpVtbl->SetCurrentPosition(primary, 0), DSERR_INVALIDCALL);

  IDirectSoundBuffer* sound = Secondary(400);
  void* bytes = nullptr;
  DWORD size = 0;
  // With DSBLOCK_ENTIREBUFFER the zero offset and zero size are accepted, and the whole 400 bytes
  // come back as one region.
  ASSERT_EQ(sound->lpVtbl->Lock(sound, 0, 0, &bytes, &size, nullptr, nullptr, DSBLOCK_ENTIREBUFFER), S_OK);
  auto* samples = static_cast<int16_t*>(bytes);
  // The 400 bytes hold 200 samples of 16 bits. All have the same value, so the mixed result does
  // not depend on the play position or on the rate conversion.
  for (DWORD i = 0; i < size / 2; ++i) samples[i] = 8000;
  EXPECT_EQ(sound->lpVtbl->Unlock(sound, bytes, size, nullptr, 0), S_OK);
  sound->lpVtbl->Play(sound, 0, 0, DSBPLAY_LOOPING);
  int16_t out[2] = {};
  // One frame is one left and one right sample, hence the two elements of out. At the initial
  // volumes the sample passes through unchanged.
  GetAudioMixer()->Mix(out, 1);
  EXPECT_EQ(out[0], 8000);
  // The range ends at -10000, and the value just below it is refused. The unit is a hundredth of a
  // decibel, so -10000 is 100 dB down: 8000 would shrink to 0.08, which is 0 as a sample.
  EXPECT_EQ(primary->lpVtbl->SetVolume(primary, -10001), E_INVALIDARG);
  EXPECT_EQ(primary->lpVtbl->SetVolume(primary, -10000), S_OK);
  // The volume was set on the primary while the secondary is the one that sounds, so a 0 here
  // shows that the primary's volume scales the whole mix.
  GetAudioMixer()->Mix(out, 1);
  EXPECT_EQ(out[0], 0);
  LONG volume = 0;
  EXPECT_EQ(primary->lpVtbl->GetVolume(primary, &volume), S_OK);
  EXPECT_EQ(volume, -10000);
}

TEST_F(DirectSoundTest, LockGivesTheWrappedRegionsOnlyWhereTheirOutputsAreGiven) {
  IDirectSoundBuffer* buffer = Secondary(4000);
  void* first = nullptr;
  void* second = nullptr;
  DWORD first_bytes = 0;
  DWORD second_bytes = 0;
  // 3000 bytes from offset 2000 run past the end of 4000. The first region covers 2000 to 3999,
  // and the remaining 1000 bytes start again at offset 0, which is why the two pointers lie 2000
  // bytes apart.
  ASSERT_EQ(buffer->lpVtbl->Lock(buffer, 2000, 3000, &first, &first_bytes, &second, &second_bytes, 0), S_OK);
  EXPECT_EQ(first_bytes, 2000u);
  EXPECT_EQ(second_bytes, 1000u);
  EXPECT_EQ(static_cast<uint8_t*>(first) - static_cast<uint8_t*>(second), 2000);
  EXPECT_EQ(buffer->lpVtbl->Unlock(buffer, first, first_bytes, second, second_bytes), S_OK);
  // A region that runs past the data is refused.
  EXPECT_EQ(buffer->lpVtbl->Unlock(buffer, first, first_bytes + 1, nullptr, 0), E_INVALIDARG);
  // Unlock needs a first region, even when the size given with it is 0.
  EXPECT_EQ(buffer->lpVtbl->Unlock(buffer, nullptr, 0, nullptr, 0), E_INVALIDARG);

  // Without outputs for a second region the same request still succeeds, but it is cut at the end
  // of the buffer. The caller must use the returned 2000 and not the 3000 it asked for.
  ASSERT_EQ(buffer->lpVtbl->Lock(buffer, 2000, 3000, &first, &first_bytes, nullptr, nullptr, 0), S_OK);
  EXPECT_EQ(first_bytes, 2000u);

  struct Case {
    DWORD offset;
    DWORD bytes;
    bool second_size;
    HRESULT result;
  };
  // The rows are an empty request, one byte more than the buffer holds, an offset equal to the
  // size, where the last valid one is 3999, and a second pointer given without its size.
  for (const Case& c : {Case{0, 0, true, E_INVALIDARG}, Case{0, 4001, true, E_INVALIDARG},
                        Case{4000, 1, true, E_INVALIDARG}, Case{0, 10, false, E_INVALIDARG}}) {
    // A non-null start value makes it visible that a refused Lock clears the first pointer.
    first = buffer;
    EXPECT_EQ(buffer->lpVtbl->Lock(buffer, c.offset, c.bytes, &first, &first_bytes, &second,
                                   c.second_size ? &second_bytes : nullptr, 0),
              c.result)
        << c.offset << " " << c.bytes;
    EXPECT_EQ(first, nullptr);
  }
  EXPECT_EQ(buffer->lpVtbl->Lock(buffer, 0, 10, nullptr, &first_bytes, nullptr, nullptr, 0), E_INVALIDARG);
  IDirectSoundBuffer* primary = Primary();
  // The arguments would suit a secondary of this size, so the refusal comes from the buffer being
  // the primary, whose data cannot be locked.
  EXPECT_EQ(primary->lpVtbl->Lock(primary, 0, 10, &first, &first_bytes, nullptr, nullptr, 0), DSERR_INVALIDCALL);
}

TEST_F(DirectSoundTest, ControlsNeedTheirCapabilityAndFrequencyZeroMeansTheBaseRate) {
  // With no control flags, valid values are refused too, by setters and getters alike.
  IDirectSoundBuffer* plain = Secondary(400, 0);
  LONG value = 0;
  DWORD frequency = 0;
  EXPECT_EQ(plain->lpVtbl->SetVolume(plain, -100), DSERR_CONTROLUNAVAIL);
  EXPECT_EQ(plain->lpVtbl->GetPan(plain, &value), DSERR_CONTROLUNAVAIL);
  EXPECT_EQ(plain->lpVtbl->SetFrequency(plain, 11025), DSERR_CONTROLUNAVAIL);
  // This buffer has no volume control either, so E_INVALIDARG shows that the null output is
  // checked before the capability.
  EXPECT_EQ(plain->lpVtbl->GetVolume(plain, nullptr), E_INVALIDARG);

  IDirectSoundBuffer* buffer = Secondary(400);
  EXPECT_EQ(buffer->lpVtbl->SetPan(buffer, 10001), E_INVALIDARG);
  EXPECT_EQ(buffer->lpVtbl->SetPan(buffer, -2500), S_OK);
  EXPECT_EQ(buffer->lpVtbl->GetPan(buffer, &value), S_OK);
  EXPECT_EQ(value, -2500);
  // The lowest accepted rate is the same as for creation, where 99 Hz is refused too. Zero lies
  // below it but is a special value: it brings back the 22050 of the buffer's own format.
  EXPECT_EQ(buffer->lpVtbl->SetFrequency(buffer, 99), E_INVALIDARG);
  EXPECT_EQ(buffer->lpVtbl->SetFrequency(buffer, 11025), S_OK);
  buffer->lpVtbl->GetFrequency(buffer, &frequency);
  EXPECT_EQ(frequency, 11025u);
  EXPECT_EQ(buffer->lpVtbl->SetFrequency(buffer, 0), S_OK);
  buffer->lpVtbl->GetFrequency(buffer, &frequency);
  EXPECT_EQ(frequency, 22050u);

  // The structure has five DWORDs, 20 bytes, so 19 is one byte short. The caller must fill in
  // dwSize before the call.
  DSBCAPS caps{19, 0, 0, 0, 0};
  EXPECT_EQ(buffer->lpVtbl->GetCaps(buffer, &caps), E_INVALIDARG);
  caps.dwSize = sizeof(DSBCAPS);
  EXPECT_EQ(buffer->lpVtbl->GetCaps(buffer, &caps), S_OK);
  EXPECT_EQ(caps.dwBufferBytes, 400u);
  EXPECT_EQ(caps.dwFlags, kAllControls);

  WAVEFORMATEX format{};
  DWORD written = 0;
  // 15 bytes are too few for the format. The call fails but still reports the 18 bytes needed, so
  // a caller can ask for the size first. The last output may be null, as the next call shows.
  EXPECT_EQ(buffer->lpVtbl->GetFormat(buffer, &format, 15, &written), E_INVALIDARG);
  EXPECT_EQ(written, 18u);
  EXPECT_EQ(buffer->lpVtbl->GetFormat(buffer, &format, sizeof(format), nullptr), S_OK);
  EXPECT_EQ(format.nAvgBytesPerSec, 88200u);
  EXPECT_EQ(format.nBlockAlign, 4);
}

TEST_F(DirectSoundTest, PrimaryFormatChangesNeedThePriorityLevel) {
  IDirectSoundBuffer* primary = Primary();
  const WAVEFORMATEX format{WAVE_FORMAT_PCM, 1, 44100, 88200, 2, 16, 0};
  // The format is valid and is accepted further down, so only the missing level can cause this
  // refusal. Compact depends on the same level.
  EXPECT_EQ(primary->lpVtbl->SetFormat(primary, &format), DSERR_PRIOLEVELNEEDED);
  EXPECT_EQ(device_->lpVtbl->Compact(device_), DSERR_PRIOLEVELNEEDED);
  // Level 5 is not one of the cooperative levels and is refused. The valid call after it passes 0
  // as the window, so no window is needed to get priority.
  EXPECT_EQ(device_->lpVtbl->SetCooperativeLevel(device_, 0, 5), E_INVALIDARG);
  EXPECT_EQ(device_->lpVtbl->SetCooperativeLevel(device_, 0, DSSCL_PRIORITY), S_OK);
  EXPECT_EQ(primary->lpVtbl->SetFormat(primary, nullptr), DSERR_BADFORMAT);
  EXPECT_EQ(primary->lpVtbl->SetFormat(primary, &format), S_OK);
  WAVEFORMATEX answer{};
  primary->lpVtbl->GetFormat(primary, &answer, sizeof(answer), nullptr);
  EXPECT_EQ(answer.nChannels, 1);
  EXPECT_EQ(answer.nSamplesPerSec, 44100u);
  // Setting the primary's format also sets the rate at which the installed mixer produces its
  // output.
  EXPECT_EQ(GetAudioMixer()->output_rate(), 44100);
  IDirectSoundBuffer* secondary = Secondary(100);
  // The device has the priority level by now, so this refusal is about the kind of buffer: a
  // secondary keeps the format it was created with.
  EXPECT_EQ(secondary->lpVtbl->SetFormat(secondary, &format), DSERR_INVALIDCALL);
}

TEST_F(DirectSoundTest, NotificationPositionsAreCheckedAndReachTheSignalHook) {
  std::vector<uint64_t> signalled;
  SetAudioEventSignalHook([&](uint64_t event) { signalled.push_back(event); });
  IDirectSoundBuffer* buffer = Secondary(400);
  IDirectSoundNotify* notify = nullptr;
  ASSERT_EQ(buffer->lpVtbl->QueryInterface(buffer, IID_IDirectSoundNotify, reinterpret_cast<void**>(&notify)),
            S_OK);
  // These are plain numbers in handle form. They are never waited on, only compared with what the
  // hook receives.
  HANDLE at_end = reinterpret_cast<HANDLE>(uintptr_t{0x51});
  HANDLE at_stop = reinterpret_cast<HANDLE>(uintptr_t{0x52});
  // Offsets count bytes from 0, so in a buffer of 400 bytes the last one is 399 and 400 is just
  // outside.
  const DSBPOSITIONNOTIFY bad[] = {{400, at_end}};
  EXPECT_EQ(notify->lpVtbl->SetNotificationPositions(notify, 1, bad), E_INVALIDARG);
  EXPECT_EQ(notify->lpVtbl->SetNotificationPositions(notify, 1025, bad), E_INVALIDARG);
  EXPECT_EQ(notify->lpVtbl->SetNotificationPositions(notify, 1, nullptr), E_INVALIDARG);
  // 396 is the start of the last frame of 4 bytes. DSBPN_OFFSETSTOP is no offset but asks for a
  // signal when playing stops.
  const DSBPOSITIONNOTIFY good[] = {{396, at_end}, {DSBPN_OFFSETSTOP, at_stop}};
  EXPECT_EQ(notify->lpVtbl->SetNotificationPositions(notify, 2, good), S_OK);
  buffer->lpVtbl->Play(buffer, 0, 0, 0);
  // The same positions were accepted a moment ago; they are refused now because the buffer is
  // playing.
  EXPECT_EQ(notify->lpVtbl->SetNotificationPositions(notify, 2, good), DSERR_INVALIDCALL);
  // 100 frames at half the output rate end within 200 output frames.
  std::vector<int16_t> out(2 * 256);
  GetAudioMixer()->Mix(out.data(), 256);
  // The order matters: the last frame is reached before the buffer stops.
  EXPECT_EQ(signalled, (std::vector<uint64_t>{0x51, 0x52}));
  // Both start at 1 so that the zeros must have been written. After running to its end without
  // looping, the buffer stands at its beginning again.
  DWORD play = 1;
  DWORD write = 1;
  buffer->lpVtbl->GetCurrentPosition(buffer, &play, &write);
  EXPECT_EQ(play, 0u);
  EXPECT_EQ(write, 0u);
  // The notify part shares the buffer's count.
  EXPECT_EQ(notify->lpVtbl->Release(notify), 1u);
}

TEST_F(DirectSoundTest, InterfacesAnswerOnlyForTheirCapabilities) {
  IDirectSoundBuffer* plain = Secondary(400, DSBCAPS_CTRLVOLUME);
  // The pointer starts non-null, so the check below shows that a failed query clears it.
  void* out = plain;
  EXPECT_EQ(plain->lpVtbl->QueryInterface(plain, IID_IDirectSoundNotify, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(plain->lpVtbl->QueryInterface(plain, IID_IDirectSound3DListener, &out), E_NOINTERFACE);

  // The listener belongs to a primary created with DSBCAPS_CTRL3D; the plain secondary above is
  // refused the same interface.
  IDirectSoundBuffer* primary = Primary(DSBCAPS_CTRL3D);
  IDirectSound3DListener* listener = nullptr;
  ASSERT_EQ(primary->lpVtbl->QueryInterface(primary, IID_IDirectSound3DListener, reinterpret_cast<void**>(&listener)),
            S_OK);
  float factor = 0;
  EXPECT_EQ(listener->lpVtbl->GetRolloffFactor(listener, &factor), S_OK);
  EXPECT_EQ(factor, 1.0f);
  // GetPosition is not implemented, while SetPosition accepts its values and reports success.
  EXPECT_EQ(listener->lpVtbl->GetPosition(listener, nullptr), E_NOTIMPL);
  EXPECT_EQ(listener->lpVtbl->SetPosition(listener, 1, 2, 3, 0), S_OK);
  IDirectSoundBuffer* back = nullptr;
  EXPECT_EQ(listener->lpVtbl->QueryInterface(listener, IID_IDirectSoundBuffer, reinterpret_cast<void**>(&back)),
            S_OK);
  EXPECT_EQ(back, primary);
  // The count is 3 here: one from the creation, one from the listener and one from back. This
  // release leaves 2, and the listener's leaves the 1 that buffers_ owns.
  back->lpVtbl->Release(back);
  EXPECT_EQ(listener->lpVtbl->Release(listener), 1u);

  IUnknown* unknown = nullptr;
  EXPECT_EQ(device_->lpVtbl->QueryInterface(device_, IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
  EXPECT_EQ(device_->lpVtbl->QueryInterface(device_, IID_IDirectSoundBuffer, &out), E_NOINTERFACE);
  unknown->lpVtbl->Release(unknown);
  DWORD speakers = 0;
  EXPECT_EQ(device_->lpVtbl->GetSpeakerConfig(device_, &speakers), S_OK);
  EXPECT_EQ(speakers, DSSPEAKER_STEREO);
}

TEST_F(DirectSoundTest, DuplicateSharesTheSamplesAndKeepsTheDeviceAlive) {
  IDirectSoundBuffer* source = Secondary(400);
  void* bytes = nullptr;
  DWORD size = 0;
  // Four bytes are one stereo frame, and its first sample is the left one. The copy must later
  // play this value, although it is written through the source only.
  source->lpVtbl->Lock(source, 0, 4, &bytes, &size, nullptr, nullptr, 0);
  static_cast<int16_t*>(bytes)[0] = 1234;
  IDirectSoundBuffer* copy = nullptr;
  EXPECT_EQ(device_->lpVtbl->DuplicateSoundBuffer(device_, nullptr, &copy), E_INVALIDARG);
  EXPECT_EQ(device_->lpVtbl->DuplicateSoundBuffer(device_, Primary(), &copy), E_INVALIDARG);
  ASSERT_EQ(device_->lpVtbl->DuplicateSoundBuffer(device_, source, &copy), S_OK);
  // The device goes last: each buffer holds a reference to it.
  EXPECT_EQ(device_->lpVtbl->AddRef(device_), 5u);
  device_->lpVtbl->Release(device_);
  copy->lpVtbl->Play(copy, 0, 0, 0);
  int16_t out[2] = {};
  GetAudioMixer()->Mix(out, 1);
  EXPECT_EQ(out[0], 1234);
  // The copy did not come through Create, so buffers_ does not know it and it has to be released
  // by hand.
  copy->lpVtbl->Release(copy);
}

}  // namespace
}  // namespace qor::minwin
