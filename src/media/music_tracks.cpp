/*
 * Plays music files through the sound manager's one music request, and opens, stops and closes a
 * CD audio device through MCI commands. LoadSoundSettings comes first: it builds the folder path,
 * reads volume and switch from the registry and sets the callback. When a track ends, the callback
 * only queues a notice; RunMusicNotices, run by the main thread, then replays the track if the
 * repeat bit is set or asks for another choice. Without a current sound manager the music
 * functions do nothing.
 */
#include "media/music_tracks.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "core/base/registry_helpers.h"
#include "media/sound_host.h"
#include "media/sound_manager.h"
#include "minwin/direct_draw.h"
#include "os/file_check.h"
#include "os/file_path.h"
#include "sim/session_facade.h"

namespace qor::media {
namespace {

// Multimedia commands and their flags.
constexpr minwin::UINT kMciOpen = 0x803;
constexpr minwin::UINT kMciClose = 0x804;
constexpr minwin::UINT kMciStop = 0x808;
constexpr minwin::UINT kMciSet = 0x80D;
constexpr minwin::UINT kMciStatus = 0x814;
constexpr minwin::DWORD_PTR kOpenTypeById = 0x3000;
constexpr minwin::DWORD_PTR kSetTimeFormat = 0x400;
constexpr minwin::DWORD_PTR kStatusItem = 0x100;
constexpr uint32_t kCdAudioType = 516;
constexpr uint32_t kTrackMinuteSecondFrame = 10;
constexpr uint32_t kStatusMode = 4;
constexpr uint32_t kModePlaying = 526;
constexpr uint32_t kModePaused = 529;

// The driver reads and writes these blocks through a raw address, so the order and width of their
// fields are part of the call.
struct MciOpenParameters {
  minwin::DWORD_PTR callback = 0;
  uint32_t device_id = 0;
  minwin::DWORD_PTR device_type = 0;
  const char* element = nullptr;
  const char* alias = nullptr;
};
struct MciSetParameters {
  minwin::DWORD_PTR callback = 0;
  uint32_t time_format = 0;
  uint32_t audio = 0;
};
struct MciStatusParameters {
  minwin::DWORD_PTR callback = 0;
  minwin::DWORD_PTR answer = 0;
  uint32_t item = 0;
  uint32_t track = 0;
};

// A call without a block has to name a type itself, since nullptr gives the template nothing to
// deduce from.
template <class Parameters>
uint32_t SendMci(uint32_t device, minwin::UINT command, minwin::DWORD_PTR flags, Parameters* parameters) {
  return minwin::mciSendCommandA(device, command, flags, reinterpret_cast<minwin::DWORD_PTR>(parameters));
}

// The answer starts at 0, so if the device writes nothing the mode is neither playing nor paused.
uint32_t AskMode(uint32_t device, uint32_t& mode) {
  MciStatusParameters status;
  status.item = kStatusMode;
  const uint32_t result = SendMci(device, kMciStatus, kStatusItem, &status);
  mode = static_cast<uint32_t>(status.answer);
  return result;
}

void MirrorMusicSwitch(SoundManager& manager, bool on) {
  SoundHost* host = manager.host();
  if (host == nullptr) return;
  const uint32_t word = host->GetDisplayOptions();
  host->SetDisplayOptions(on ? word | kDisplayMusicBit : word & ~kDisplayMusicBit);
}

// A missing name gives 0, which LoadSoundSettings takes as volume 0 and music switched on.
int32_t ReadMusicValue(SoundManager& manager, const char* asset) {
  const char* key = manager.Asset("registry-key-path");
  const char* name = manager.Asset(asset);
  return key != nullptr && name != nullptr ? ReadRegistryDword(key, name) : 0;
}

void WriteMusicValue(SoundManager& manager, const char* asset, int32_t value) {
  const char* root = manager.Asset("local-machine-root-name");
  const char* key = manager.Asset("registry-key-path");
  const char* name = manager.Asset(asset);
  if (root != nullptr && key != nullptr && name != nullptr) WriteRegistryDword(root, key, name, value);
}

}  // namespace

uint32_t CdAudioDevice::Open(minwin::HWND window) {
  if (window == 0) return 0;
  window_ = window;
  MciOpenParameters open;
  open.device_type = kCdAudioType;
  // No device exists yet, so the command goes to device 0 and the new id comes back in
  // open.device_id.
  const uint32_t opened = SendMci(0, kMciOpen, kOpenTypeById, &open);
  if (opened != 0) return opened;
  device_id_ = open.device_id;
  MciSetParameters set;
  set.time_format = kTrackMinuteSecondFrame;
  const uint32_t result = SendMci(device_id_, kMciSet, kSetTimeFormat, &set);
  if (result == 0) {
    // Set only after both the open and the time format succeeded; until then Stop, Close and
    // Release return at once.
    open_ = 1;
    return 0;
  }
  if (open_ != 0) SendMci<MciOpenParameters>(device_id_, kMciClose, 0, nullptr);
  return result;
}

uint32_t CdAudioDevice::Stop() {
  if (open_ == 0) return 0;
  uint32_t mode = 0;
  AskMode(device_id_, mode);
  if (mode != kModePaused) AskMode(device_id_, mode);
  if (mode != kModePaused && mode != kModePlaying) return 0;
  const uint32_t result = SendMci<MciOpenParameters>(device_id_, kMciStop, 0, nullptr);
  play_from_ = 0;
  play_to_ = 0;
  return result;
}

void CdAudioDevice::Close() {
  if (open_ == 0) return;
  SendMci<MciOpenParameters>(device_id_, kMciClose, 0, nullptr);
  device_id_ = 0;
  open_ = 0;
}

void CdAudioDevice::Release() {
  if (open_ == 0) return;
  uint32_t mode = 0;
  AskMode(device_id_, mode);
  if (mode != kModePlaying) AskMode(device_id_, mode);
  if (mode == kModePlaying || mode == kModePaused) {
    SendMci<MciOpenParameters>(device_id_, kMciStop, 0, nullptr);
    play_from_ = 0;
    play_to_ = 0;
  }
  Close();
}

void LoadSoundSettings() {
  SoundManager* manager = CurrentSoundManager();
  if (manager == nullptr) return;
  manager->base_path_.clear();
  if (SoundHost* host = manager->host()) {
    const std::string folder = host->ReadTooBigLocation();
    // A folder of D:\GAME ends up as D:\GAME\MDATA\, and no folder as the relative MDATA\.
    if (!folder.empty()) manager->base_path_ = folder + "\\";
  }
  manager->base_path_ += "MDATA\\";
  SetSoundCallback(OnMusicNotice);
  // The registry holds the volume with its sign turned: a stored 600 becomes -600 here, and
  // SetMusicVolume turns it back when writing.
  manager->music_volume_ = -ReadMusicValue(*manager, "music-volume-name");
  const int32_t off = ReadMusicValue(*manager, "music-switch-name");
  // The stored value means off, so 0 switches the music on.
  manager->music_on_ = off == 0 ? 1 : 0;
  if (off != 0) manager->music_flags_ |= kMusicOffBit;
  MirrorMusicSwitch(*manager, off == 0);
}

void PlayMusicTrack(uint32_t track) {
  SoundManager* manager = CurrentSoundManager();
  if (manager == nullptr || track >= kMusicTrackCount || manager->music_on_ == 0) return;
  SoundRequest& music = manager->music_;
  music.RefreshPlaying();
  // Replacing music that still plays ends its repeat, so a caller that wants the new track
  // repeated must set the bit after this call, as SwitchMusicTrack does.
  if (music.playing()) {
    music.Stop(1);
    music.Unload();
    manager->music_flags_ &= ~kMusicRepeatBit;
  }
  // Ids are one above tracks, so track 3 is id 4; SetMusicVolume takes id 0 as no track.
  music.set_resource_id(static_cast<int32_t>(track) + 1);
  const std::string asset = "music-file-names/" + std::to_string(track);
  const char* name = manager->Asset(asset.c_str());
  // A build without the release's file names has no music.
  if (name == nullptr) return;
  const std::string path = manager->base_path_ + name;
  // A track that is not there plays as silence, as the classic release allows; one that is there, empty or
  // unreadable, is named once, so a silent game says why.
  const std::string on_disk = os::ResolveDataPath(path);
  const os::FileCheck check = os::CheckFile(on_disk);
  // The insert comes last in the test, so only files with a problem enter the set, and a repeat is
  // not printed.
  if (check.state != os::FileState::kMissing && check.state != os::FileState::kReadable &&
      manager->reported_files_.insert(on_disk).second) {
    std::fprintf(stderr, "media: cannot play %s: %s\n", on_disk.c_str(), check.reason.c_str());
  }
  music.PlayFile(path.c_str(), 0);
  music.SetVolume(manager->music_volume_);
}

void StopMusic() {
  SoundManager* manager = CurrentSoundManager();
  if (manager == nullptr) return;
  manager->music_.Stop(1);
  manager->music_.Unload();
  manager->music_flags_ &= ~kMusicRepeatBit;
}

void SwitchMusicTrack(uint32_t track) {
  SoundManager* manager = CurrentSoundManager();
  if (manager == nullptr || track >= kMusicTrackCount) return;
  StopMusic();
  PlayMusicTrack(track);
  // Set last, because both calls above can clear it.
  manager->music_flags_ |= kMusicRepeatBit;
}

void SetMusicVolume(int32_t volume) {
  SoundManager* manager = CurrentSoundManager();
  if (manager == nullptr) return;
  manager->music_volume_ = volume;
  WriteMusicValue(*manager, "music-volume-name", -volume);
  SoundRequest& music = manager->music_;
  if ((manager->music_flags_ & kMusicOffBit) == 0 && music.resource_id() != 0) {
    music.RefreshPlaying();
    if (music.playing()) music.SetVolume(volume);
  }
}

void SetMusicEnabled(bool on) {
  SoundManager* manager = CurrentSoundManager();
  if (manager == nullptr) return;
  // Must be set before PlayMusicTrack below, which refuses to play while this is 0.
  manager->music_on_ = on ? 1 : 0;
  // The off bit still tells the switch's earlier state, so enabling music that is already on does
  // not restart it with another track.
  if (on && (manager->music_flags_ & kMusicOffBit) != 0) {
    manager->music_flags_ &= ~kMusicOffBit;
    PlayMusicTrack(static_cast<uint32_t>(HumanChooseMusicTrack()));
  } else if (!on && (manager->music_flags_ & kMusicOffBit) == 0) {
    manager->music_flags_ |= kMusicOffBit;
    StopMusic();
  }
  WriteMusicValue(*manager, "music-switch-name", on ? 0 : 1);
  MirrorMusicSwitch(*manager, on);
}

void OnMusicNotice(int32_t message, uint32_t source_key, uint32_t buffer_id) {
  SoundManager* manager = CurrentSoundManager();
  if (manager == nullptr || message != kSoundEndedNotice) return;
  // The music request and the sources belong to the main thread: its loop reacts.
  std::lock_guard guard(manager->music_lock_);
  manager->music_notices_.push_back({message, source_key, buffer_id});
}

void RunMusicNotices() {
  SoundManager* manager = CurrentSoundManager();
  if (manager == nullptr) return;
  std::vector<SoundNotice> notices;
  {
    std::lock_guard guard(manager->music_lock_);
    // Only the swap happens under the lock, so OnMusicNotice, which takes the same lock, can run
    // while a track is being started below.
    notices.swap(manager->music_notices_);
  }
  for (const SoundNotice& notice : notices) {
    SoundRequest& music = manager->music_;
    // Only the low 16 bits are compared: 0x00020005 counts as 5. Notices of other sounds are
    // dropped.
    if ((notice.source_key & 0xFFFF) != music.Key()) continue;
    music.Unload();
    if ((manager->music_flags_ & kMusicRepeatBit) != 0) {
      // Id 4 is track 3 again. An id of 0 would wrap to 4294967295, which the range test in
      // PlayMusicTrack refuses.
      PlayMusicTrack(static_cast<uint32_t>(music.resource_id() - 1));
    } else {
      PlayMusicTrack(static_cast<uint32_t>(HumanChooseMusicTrack()));
    }
  }
}

}  // namespace qor::media
