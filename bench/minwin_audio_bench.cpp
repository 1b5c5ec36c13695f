// Mixing one second of output (44100 frames, in the callback's chunks of 1024) from 32 looping voices of
// mixed formats and rates, as a busy battle plays them. The goal: under 2% of one core, that is under 20 ms
// of CPU for each second mixed. The counter "core_share" is the time per second of audio as a fraction.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "minwin/audio_mixer.h"

namespace {

namespace mw = qor::minwin;

void BM_MixOneSecondOf32Voices(benchmark::State& state) {
  mw::AudioMixer mixer;
  std::vector<mw::MixerVoice*> voices;
  const mw::AudioFormat formats[] = {{1, 8, 11025}, {1, 8, 22050}, {2, 16, 22050}, {1, 16, 44100}};
  for (int i = 0; i < 32; ++i) {
    const mw::AudioFormat format = formats[i % 4];
    mw::MixerVoice* voice = mw::MixerVoice::Create(mixer, format, 44100);
    for (uint32_t b = 0; b < voice->size(); ++b) voice->data()[b] = static_cast<uint8_t>(b * 7 + i);
    voice->SetVolume(-100 * (i % 8));
    voice->SetPan(-5000 + 300 * i);
    // A few voices play off their base rate, as the battle's pitch-shifted cues do.
    if (i % 5 == 0) voice->SetFrequency(format.sample_rate + 1000);
    voice->Play(true);
    voices.push_back(voice);
  }
  constexpr size_t kChunk = 1024;
  std::vector<int16_t> out(kChunk * 2);
  for (auto _ : state) {
    for (size_t done = 0; done < 44100; done += kChunk) {
      mixer.Mix(out.data(), std::min(kChunk, 44100 - done));
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["core_share"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  for (mw::MixerVoice* voice : voices) voice->Destroy();
}
BENCHMARK(BM_MixOneSecondOf32Voices)->Unit(benchmark::kMillisecond);

}  // namespace
