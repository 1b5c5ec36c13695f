// Background music: one of sixteen WAVE files of the large-data folder, streamed through the manager's
// own request; a finished track is followed by the same one (a screen's chosen track) or by the
// advisor's choice. The switch and the volume live in the emulated registry and the switch is mirrored
// in the display option word. The CD-audio device of the disc's era never opens: the platform refuses
// every multimedia command.
// Thread rules: main thread only, except OnMusicNotice, the sound callback, which only queues the end of
// a track for RunMusicNotices, the main loop's pass.
#pragma once

#include <cstdint>

#include "minwin/win32_types.h"

namespace qor::media {

inline constexpr uint32_t kMusicTrackCount = 16;
// Music flags: switched off; repeat the chosen track.
inline constexpr uint32_t kMusicOffBit = 0x1;
inline constexpr uint32_t kMusicRepeatBit = 0x2;
// The display option word's mirror of the music switch (set when on).
inline constexpr uint32_t kDisplayMusicBit = 0x100;
inline constexpr uint32_t kNoHostDisplayOptions = 256;

class CdAudioDevice {
 public:
  // 0 opened, else the multimedia error; a null window does nothing.
  uint32_t Open(minwin::HWND window);
  uint32_t Stop();
  void Close();
  // At the manager's teardown: stops a playing or paused disc, then closes.
  void Release();
  bool is_open() const { return open_ != 0; }

 private:
  minwin::HWND window_ = 0;
  uint32_t device_id_ = 0;
  uint32_t open_ = 0;
  uint32_t play_from_ = 0;
  uint32_t play_to_ = 0;
};

// Base path, sound callback, music volume and switch from the registry.
void LoadSoundSettings();
// Plays track 0..15 when music is switched on.
void PlayMusicTrack(uint32_t track);
// Stops the music, plays the track and repeats it when it ends.
void SwitchMusicTrack(uint32_t track);
// Stops and unloads the music and clears the repeat.
void StopMusic();
void SetMusicVolume(int32_t volume);
// Saves the switch; turning music on plays the advisor's choice.
void SetMusicEnabled(bool on);
// The sound callback: queues the end of the music's track for the main loop.
void OnMusicNotice(int32_t message, uint32_t source_key, uint32_t buffer_id);
// The main loop's pass: for each queued end of the music's track, the next track.
void RunMusicNotices();

}  // namespace qor::media
