// What mixing costs on one core, as a fraction of real time: the mixer
// rendering 1024-frame blocks at 44.1 kHz (what the device asks for every
// 23 ms).  The counter "rt_fraction" is CPU seconds per second of audio;
// the target for 32 playing channels of mixed formats is below 0.02.
#include "engine/kernel/audio/audio_fixtures.h"
#include "kernel/audio/impl/mixer.h"
#include "kernel/audio/impl/module_decoder.h"
#include "kernel/audio/impl/ogg_decoder.h"
#include "kernel/audio/impl/wav_reader.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

namespace audio = velmo::kernel_impl::audio;
namespace fx = velmo::test::audio_fixtures;

constexpr int output_rate = 44100;
constexpr std::size_t block = 1024;

std::shared_ptr<const audio::Pcm> DecodeSample(const fx::Bytes& file)
{
    auto pcm = std::make_shared<audio::Pcm>();
    audio::CMemorySource source(file.data(), file.size());
    const std::uint8_t* head = file.data();
    if (audio::IsOgg(head, file.size()))
        audio::DecodeOgg(source, pcm.get());
    else
        audio::DecodeWav(source, pcm.get());
    return pcm;
}

// The files every benchmark plays, made once.
struct Files {
    std::vector<std::shared_ptr<const audio::Pcm>> samples;
    fx::Bytes ogg_music = fx::MakeOgg(2, 44100, 44100 * 4, 220.0);
    fx::Bytes module = fx::MakeModule(32);

    Files()
    {
        const auto tone = [](int rate) { return [rate](std::size_t f, int c) { return fx::Sine(f, 330.0 + 110.0 * c, rate); }; };
        fx::WavLayout mono22{1, 22050, 16, false, false, false};
        fx::WavLayout mono44{1, 44100, 16, false, false, false};
        fx::WavLayout stereo44{2, 44100, 16, false, false, false};
        samples.push_back(DecodeSample(fx::MakeWav(mono22, 22050, tone(22050))));
        samples.push_back(DecodeSample(fx::MakeWav(mono44, 44100, tone(44100))));
        samples.push_back(DecodeSample(fx::MakeWav(stereo44, 44100, tone(44100))));
        samples.push_back(DecodeSample(fx::MakeOgg(1, 22050, 22050)));
        samples.push_back(DecodeSample(fx::MakeOgg(2, 44100, 44100)));
    }
};

const Files& SharedFiles()
{
    static const Files files;
    return files;
}

// How the i-th sample channel plays: pitches between 0.75 and 1.3, pans
// across the field.
audio::SamplePlay PlayOf(int i, const audio::Pcm& pcm)
{
    audio::SamplePlay play;
    play.volume = 0.05f;
    play.pan = float(i % 9 - 4) / 4.0f;
    play.frequency = float(pcm.rate) * (0.75f + 0.55f * float(i % 7) / 6.0f);
    play.loop = true;
    play.override = true;
    return play;
}

// Starts `count` looping sample channels over the sample kinds, each sample
// with one channel; returns the samples.
std::vector<unsigned> StartSamples(audio::CMixer& mixer, int count)
{
    const Files& files = SharedFiles();
    std::vector<unsigned> samples;
    for (int i = 0; i < count; ++i) {
        const auto& pcm = files.samples[std::size_t(i) % files.samples.size()];
        samples.push_back(mixer.AddSample(pcm, 1));
        mixer.PlaySample(samples.back(), PlayOf(i, *pcm));
    }
    return samples;
}

void StartOggStreams(audio::CMixer& mixer, int count)
{
    const Files& files = SharedFiles();
    for (int i = 0; i < count; ++i) {
        int error = 0;
        auto source = std::make_unique<audio::CMemorySource>(files.ogg_music.data(), files.ogg_music.size());
        const unsigned channel = mixer.AddStream(audio::OpenOggStream(std::move(source), &error), audio::Group::stream);
        mixer.SetLoop(channel, true);
        mixer.SetAttribute(channel, audio::Attribute::volume, 0.1f);
        mixer.SetAttribute(channel, audio::Attribute::frequency, 44100.0f * (1.0f + 0.05f * float(i)));
        mixer.Play(channel, true);
    }
}

void StartModules(audio::CMixer& mixer, int count)
{
    const Files& files = SharedFiles();
    for (int i = 0; i < count; ++i) {
        int error = 0;
        const unsigned channel =
            mixer.AddStream(audio::OpenModule(files.module.data(), files.module.size(), output_rate, &error), audio::Group::music);
        mixer.SetLoop(channel, true);
        mixer.SetAttribute(channel, audio::Attribute::volume, 0.2f);
        mixer.Play(channel, true);
    }
}

void SetRealTimeFraction(benchmark::State& state)
{
    state.counters["rt_fraction"] = benchmark::Counter(double(block) / output_rate,
                                                       benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void RenderLoop(benchmark::State& state, audio::CMixer& mixer)
{
    std::vector<float> out(2 * block);
    for (auto _ : state) {
        mixer.Render(out.data(), block);
        benchmark::DoNotOptimize(out.data());
    }
    SetRealTimeFraction(state);
}

// The case the target is set for: 32 channels, 24 samples of five kinds
// (WAV and Ogg decoded at load, mono and stereo, 22 and 44 kHz, all pitched),
// 6 Ogg Vorbis streams decoded while they play (pitched) and 2 tracker modules.
void BM_Mix32MixedChannels(benchmark::State& state)
{
    audio::CMixer mixer(output_rate);
    StartSamples(mixer, 24);
    StartOggStreams(mixer, 6);
    StartModules(mixer, 2);
    RenderLoop(state, mixer);
}
BENCHMARK(BM_Mix32MixedChannels)->Unit(benchmark::kMicrosecond);

// The mixing core alone: 32 pitched sample channels.
void BM_Mix32SampleChannels(benchmark::State& state)
{
    audio::CMixer mixer(output_rate);
    StartSamples(mixer, 32);
    RenderLoop(state, mixer);
}
BENCHMARK(BM_Mix32SampleChannels)->Unit(benchmark::kMicrosecond);

// The same with a busy game's sound effects: before every block four of the
// channels are taken over by a new play of their sample (about 170 a
// second), so four old sounds fade out beside the new ones each time.
void BM_Mix32SampleChannelsTakenOver(benchmark::State& state)
{
    audio::CMixer mixer(output_rate);
    const std::vector<unsigned> samples = StartSamples(mixer, 32);
    const Files& files = SharedFiles();
    std::vector<float> out(2 * block);
    int next = 0;
    for (auto _ : state) {
        for (int n = 0; n < 4; ++n, next = (next + 1) % 32)
            mixer.PlaySample(samples[std::size_t(next)], PlayOf(next, *files.samples[std::size_t(next) % files.samples.size()]));
        mixer.Render(out.data(), block);
        benchmark::DoNotOptimize(out.data());
    }
    SetRealTimeFraction(state);
}
BENCHMARK(BM_Mix32SampleChannelsTakenOver)->Unit(benchmark::kMicrosecond);

// What one streamed music of each kind adds.
void BM_OneOggStream(benchmark::State& state)
{
    audio::CMixer mixer(output_rate);
    StartOggStreams(mixer, 1);
    RenderLoop(state, mixer);
}
BENCHMARK(BM_OneOggStream)->Unit(benchmark::kMicrosecond);

void BM_OneTrackerModule(benchmark::State& state)
{
    audio::CMixer mixer(output_rate);
    StartModules(mixer, 1);
    RenderLoop(state, mixer);
}
BENCHMARK(BM_OneTrackerModule)->Unit(benchmark::kMicrosecond);

} // namespace
