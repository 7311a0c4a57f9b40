// The audio service end to end on SDL's dummy device, which consumes audio in
// real time like a sound card: files read through the file system, played,
// positions advancing, and every load failure giving an empty object and one
// log line.
#include "audio_fixtures.h"
#include "capture_log.h"
#include "fake_file_system.h"
#include "kernel/audio/audio_manager.h"
#include "kernel/audio/impl/audio_objects.h"
#include "kernel/audio/impl/sdl_audio.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <random>
#include <thread>

namespace velmo::kernel_impl {
namespace {

namespace fx = velmo::test::audio_fixtures;
using Clock = std::chrono::steady_clock;

// Waits until `done` holds, up to `limit`; true when it came.
bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::milliseconds(3000))
{
    // Polls every 5 ms and tests `done` before the deadline. It returns false only once the limit
    // has passed with `done` still false.
    const auto end = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Counts only error entries; info lines do not count.
int Errors(const test::CaptureLog& log)
{
    int n = 0;
    for (const auto& entry : log.Entries())
        n += entry.kind == ILog::kind_error ? 1 : 0;
    return n;
}

// Every test runs on the dummy driver, set before the body and unset after. `log_` and `files_`
// are built before each body, so the fake file system is installed and the log captures from
// before any service is made. The service in the body is destroyed before both of them.
class SdlAudio : public ::testing::Test {
protected:
    void SetUp() override { setenv("SDL_AUDIODRIVER", "dummy", 1); }
    void TearDown() override { unsetenv("SDL_AUDIODRIVER"); }

    // The default per-sound limit is 3, which tests read back. `music_in_memory` asks for loose
    // music files to be read whole too.
    std::unique_ptr<CSdlAudio> Make(bool use_audio = true, bool music_in_memory = false)
    {
        IAudioManager::Ini ini;
        ini.use_audio = use_audio;
        ini.sound_default_max_channels = 3;
        ini.music_always_load_in_memory = music_in_memory;
        return std::make_unique<CSdlAudio>(ini);
    }

    test::CaptureLog log_;
    test::CFakeFileSystem files_;
};

// The volumes from `Ini` come back through `GetAudio()`. After `Destroy`, the static interface is
// no longer available and the destroying line has been logged.
TEST_F(SdlAudio, FactoryInstallsTheSingleton)
{
    IAudioManager::Ini ini;
    ini.sound_volume = 40;
    ini.music_volume = 70;
    core::static_interface<IAudioManager> manager = CreateAudioManager(ini);
    ASSERT_TRUE(manager.is_available());
    core::static_interface<IAudio> audio = manager->GetAudio();
    ASSERT_TRUE(audio.is_available());
    EXPECT_EQ(audio->GetSoundVolume(), 40);
    EXPECT_EQ(audio->GetMusicVolume(), 70);
    manager->Destroy();
    EXPECT_FALSE(audio.is_available());
    EXPECT_TRUE(log_.Contains("Audio system (CSdlAudio) destroying..."));
}

// Without audio, only the creating line is logged and loads still return objects. The sound has a
// limit of 0, and its channel reads volume 0, pan 0, position 0 and pitch 1 while never active.
// Volumes are still kept: 250 comes back as 100.
TEST_F(SdlAudio, WithoutUseAudioNothingOpensAndLoadsAreSilent)
{
    files_.Add("tone.wav", fx::MakeConstantWav(1000, 0.5));
    files_.Add("song.ogg", fx::MakeOgg(1, 22050, 2000));
    std::unique_ptr<CSdlAudio> audio = Make(false);
    ASSERT_EQ(log_.Entries().size(), 1u) << log_.Dump();
    EXPECT_EQ(log_.Entries()[0].text, "Audio system (CSdlAudio) creating...");
    EXPECT_TRUE(audio->IsNoSound());

    core::dynamic_interface<ISound> sound = audio->LoadSound("tone.wav");
    core::dynamic_interface<IMusic> music = audio->LoadMusic("song.ogg");
    ASSERT_TRUE(sound);
    ASSERT_TRUE(music);
    EXPECT_EQ(log_.Entries().size(), 1u) << "no-sound loads log nothing:\n" << log_.Dump();
    EXPECT_EQ(sound->GetMaxChannels(), 0);
    core::dynamic_interface<IChannel> channel = sound->PlayEx(100, true, 0, true, 1.0f);
    EXPECT_EQ(channel->GetVolume(), 0);
    EXPECT_EQ(channel->GetPan(), 0);
    EXPECT_FLOAT_EQ(channel->GetPosition(), 0.0f);
    EXPECT_FLOAT_EQ(channel->GetPitch(), 1.0f);
    EXPECT_FALSE(channel->IsActive());
    EXPECT_FALSE(channel->IsPlaying());
    EXPECT_FALSE(channel->IsSliding());

    audio->SetMusicVolume(37);
    EXPECT_EQ(audio->GetMusicVolume(), 37);
    audio->SetSoundVolume(250);
    EXPECT_EQ(audio->GetSoundVolume(), 100) << "clamped to 100";
}

// This overrides the fixture's driver with an unknown name. The service still opens on the dummy
// device, logs informational lines and reports no error.
TEST_F(SdlAudio, FallsBackToTheDummyDevice)
{
    setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
    std::unique_ptr<CSdlAudio> audio = Make();
    EXPECT_FALSE(audio->IsNoSound());
    EXPECT_EQ(audio->DriverName(), "dummy");
    EXPECT_TRUE(log_.Contains("playing on the silent dummy device")) << log_.Dump();
    EXPECT_TRUE(log_.Contains("Driver dummy")) << log_.Dump();
    EXPECT_TRUE(log_.Contains("Sample rate: 44100\n")) << log_.Dump();
    EXPECT_EQ(Errors(log_), 0) << log_.Dump();
}

// A play given negative arguments still starts. No live stream remains after the load, so the
// sound was decoded and its file released. The 11025-frame tone passes 0.05 s and ends well within
// the wait.
TEST_F(SdlAudio, PlaysAWavSampleInRealTime)
{
    files_.Add("tone.wav", fx::MakeConstantWav(11025, 0.25)); // 0.25 s
    std::unique_ptr<CSdlAudio> audio = Make();
    ASSERT_FALSE(audio->IsNoSound());
    core::dynamic_interface<ISound> sound = audio->LoadSound("tone.wav");
    EXPECT_EQ(sound->GetMaxChannels(), 3) << "the service's default limit";
    EXPECT_EQ(files_.LiveStreams(), 0) << "the file is released once decoded";

    core::dynamic_interface<IChannel> channel = sound->PlayEx(-200, false, -201, true, -202.0f);
    EXPECT_TRUE(channel->IsPlaying());
    EXPECT_TRUE(WaitFor([&] { return channel->GetPosition() > 0.05f; })) << "the position advances";
    EXPECT_TRUE(channel->IsPlaying());
    EXPECT_TRUE(WaitFor([&] { return !channel->IsActive(); })) << "the sample ends";
    EXPECT_EQ(Errors(log_), 0) << log_.Dump();
}

// The test waits for four 60 ms looks in a row with an unchanged position, then checks that it
// still holds 150 ms later. `Restart` leaves the channel inactive.
TEST_F(SdlAudio, PausingTheOutputFreezesPositions)
{
    files_.Add("tone.wav", fx::MakeConstantWav(44100, 0.25));
    std::unique_ptr<CSdlAudio> audio = Make();
    core::dynamic_interface<ISound> sound = audio->LoadSound("tone.wav"); // freeing a sample stops its channels
    core::dynamic_interface<IChannel> channel = sound->PlayEx(100, true, 0, true, 1.0f);
    ASSERT_TRUE(WaitFor([&] { return channel->GetPosition() > 0.0f; }));
    audio->Pause();
    // The output fades down over its next callbacks before it stops; on a busy
    // machine those may come late (one gap alone can outlast a short look), so
    // wait until the position has held still over several looks in a row.
    float frozen = channel->GetPosition();
    int still_looks = 0;
    ASSERT_TRUE(WaitFor([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        const float now = channel->GetPosition();
        still_looks = now == frozen ? still_looks + 1 : 0;
        frozen = now;
        return still_looks >= 4;
    }));
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_FLOAT_EQ(channel->GetPosition(), frozen);
    EXPECT_TRUE(channel->IsPlaying()) << "the channel keeps its state";
    audio->Resume();
    EXPECT_TRUE(WaitFor([&] { return channel->GetPosition() != frozen; }));
    audio->Restart();
    EXPECT_FALSE(channel->IsActive()) << "restart stops every channel";
}

// The loose music keeps one live stream without being loaded whole, so it streams. The packed
// music is loaded whole and also keeps a live stream. Channels and music are released before the
// last check, after which no stream remains.
TEST_F(SdlAudio, OggSoundAndOggMusicFromDiskAndPackage)
{
    files_.Add("hit.ogg", fx::MakeOgg(2, 44100, 8820));
    files_.Add("loose.ogg", fx::MakeOgg(1, 22050, 22050));
    files_.Add("packed.ogg", fx::MakeOgg(1, 22050, 6615), true);
    std::unique_ptr<CSdlAudio> audio = Make();

    core::dynamic_interface<ISound> sound = audio->LoadSound("hit.ogg");
    EXPECT_GT(sound->GetMaxChannels(), 0);
    EXPECT_NE(sound->Play(100, 0, true, 1.0f), 0u);

    core::dynamic_interface<IMusic> loose = audio->LoadMusic("loose.ogg");
    ASSERT_NE(dynamic_cast<CSdlStream*>(loose.get()), nullptr);
    EXPECT_EQ(dynamic_cast<CSdlMusic*>(loose.get()), nullptr) << "a stream, not a tracker module";
    EXPECT_FALSE(files_.Get("loose.ogg").loaded_whole) << "a loose file streams from the disk";
    EXPECT_EQ(files_.LiveStreams(), 1) << "the stream keeps its file open";

    core::dynamic_interface<IMusic> packed = audio->LoadMusic("packed.ogg");
    EXPECT_TRUE(files_.Get("packed.ogg").loaded_whole) << "a packed file is read into memory";
    EXPECT_EQ(files_.LiveStreams(), 2) << "and kept alive while the music lives";

    core::dynamic_interface<IChannel> channel = loose->PlayEx(-200, true, true);
    EXPECT_TRUE(channel->IsPlaying());
    EXPECT_TRUE(WaitFor([&] { return channel->GetPosition() > 0.1f; }));
    core::dynamic_interface<IChannel> other = packed->PlayEx(50, false, true);
    EXPECT_TRUE(WaitFor([&] { return !other->IsActive(); })) << "a music played once ends";

    channel.reset();
    other.reset();
    loose.reset();
    packed.reset();
    EXPECT_EQ(files_.LiveStreams(), 0) << "releasing the music releases its file";
    EXPECT_EQ(Errors(log_), 0) << log_.Dump();
}

// With the in-memory option, even a loose file is loaded whole, and the music has a nonzero
// handle.
TEST_F(SdlAudio, LooseMusicInMemoryWhenAsked)
{
    files_.Add("loose.ogg", fx::MakeOgg(1, 22050, 4000));
    std::unique_ptr<CSdlAudio> audio = Make(true, true);
    core::dynamic_interface<IMusic> music = audio->LoadMusic("loose.ogg");
    EXPECT_TRUE(files_.Get("loose.ogg").loaded_whole);
    EXPECT_NE(dynamic_cast<CSdlStream*>(music.get())->Handle(), 0u);
}

// The channel reports volume 70, the music's default, although -200 was passed to `PlayEx`. The
// position rising above 0.1 s and then falling below it shows that the module looped.
TEST_F(SdlAudio, TrackerModuleAndWavMusicPlay)
{
    files_.Add("song.mod", fx::MakeModule(6));
    files_.Add("jingle.wav", fx::MakeConstantWav(11025, 0.2));
    std::unique_ptr<CSdlAudio> audio = Make();

    core::dynamic_interface<IMusic> module = audio->LoadMusic("song.mod");
    ASSERT_NE(dynamic_cast<CSdlMusic*>(module.get()), nullptr);
    module->SetDefaultVolume(70);
    EXPECT_EQ(module->GetDefaultVolume(), 70);
    core::dynamic_interface<IChannel> channel = module->PlayEx(-200, true, true);
    EXPECT_TRUE(channel->IsPlaying());
    EXPECT_EQ(channel->GetVolume(), 70);
    EXPECT_TRUE(WaitFor([&] { return channel->GetPosition() > 0.1f; }));
    EXPECT_TRUE(WaitFor([&] { return channel->GetPosition() < 0.1f; })) << "the 0.36-second song loops back";
    EXPECT_TRUE(channel->IsPlaying());

    core::dynamic_interface<IMusic> jingle = audio->LoadMusic("jingle.wav");
    ASSERT_NE(dynamic_cast<CSdlStream*>(jingle.get()), nullptr);
    core::dynamic_interface<IChannel> second = jingle->PlayEx(100, false, true);
    EXPECT_TRUE(WaitFor([&] { return !second->IsActive(); }));
    EXPECT_EQ(Errors(log_), 0) << log_.Dump();
}

// The noise is the same on every run because the generator has a fixed seed. `ogg_noise` is that
// noise behind the four-byte Ogg magic. `cut_wav` keeps only 20 bytes, `surround` has six
// channels, and two files are empty. The expected text of each case is compared exactly.
TEST_F(SdlAudio, EveryFailedLoadIsOneLineAndAnEmptyObject)
{
    std::mt19937 random(3);
    fx::Bytes noise(3000);
    for (auto& b : noise)
        b = std::uint8_t(random());
    fx::Bytes ogg_noise = noise;
    std::memcpy(ogg_noise.data(), "OggS", 4);
    fx::Bytes cut_wav = fx::MakeConstantWav(1000, 0.5);
    cut_wav.resize(20);
    fx::WavLayout surround;
    surround.channels = 6;
    files_.Add("noise.bin", noise);
    files_.Add("noise.ogg", ogg_noise);
    files_.Add("cut.wav", cut_wav);
    files_.Add("surround.wav", fx::MakeWav(surround, 100, [](std::size_t, int) { return 0.1; }));
    files_.Add("empty.wav", {});
    files_.Add("packed_empty.ogg", {}, true);

    struct Case {
        bool music;
        const char* file;
        bool in_memory;
        const char* expected;
    };
    // The `in_memory` field picks the service setting a case runs under. A missing music file
    // gives a different message when it would be streamed than when it would be read into memory.
    const Case cases[] = {
        {false, nullptr, false, "Fail load sound: empty file name."},
        {false, "missing.wav", false, "Fail load sound missing.wav: io problem."},
        {false, "empty.wav", false, "Fail load sound empty.wav: io problem."},
        {false, "noise.bin", false, "Fail load sound noise.bin: error code 41."},
        {false, "noise.ogg", false, "Fail load sound noise.ogg: error code 41."},
        {false, "cut.wav", false, "Fail load sound cut.wav: error code 41."},
        {false, "surround.wav", false, "Fail load sound surround.wav: error code 6."},
        {true, nullptr, false, "Fail load music: empty file name."},
        {true, "missing.ogg", false, "Fail load music missing.ogg: file is not exist."},
        {true, "missing.ogg", true, "Fail load music missing.ogg: io problem."},
        {true, "packed_empty.ogg", false, "Fail load music packed_empty.ogg: io problem."},
        {true, "noise.bin", false, "Fail load music noise.bin: error code 41."},
        {true, "noise.ogg", true, "Fail load music noise.ogg: error code 41."},
        {true, "cut.wav", false, "Fail load music cut.wav: error code 41."},
    };
    // The service is a singleton in the game and the dummy driver opens one
    // device at a time: one service per setting, one after the other.
    for (bool in_memory : {false, true}) {
        // Each setting gets its own service, built after the previous one is gone, and it runs
        // only the cases marked for it.
        std::unique_ptr<CSdlAudio> audio = Make(true, in_memory);
        for (const Case& c : cases) {
            if (c.in_memory != in_memory)
                continue;
            // The log is cleared before each case, so the one error line counted belongs to this
            // load and play alone.
            log_.Clear();
            core::dynamic_interface<IChannel> channel;
            if (c.music) {
                core::dynamic_interface<IMusic> music = audio->LoadMusic(c.file);
                ASSERT_TRUE(music);
                EXPECT_EQ(music->GetDefaultVolume(), 100);
                channel = music->PlayEx(100, true, true);
            } else {
                core::dynamic_interface<ISound> sound = audio->LoadSound(c.file);
                ASSERT_TRUE(sound);
                EXPECT_EQ(sound->GetMaxChannels(), 0);
                channel = sound->PlayEx(100, true, 0, true, 1.0f);
            }
            EXPECT_FALSE(channel->IsActive());
            ASSERT_EQ(log_.Entries().size(), 1u) << "expected one line \"" << c.expected << "\", got:\n" << log_.Dump();
            EXPECT_EQ(log_.Entries()[0].kind, ILog::kind_error);
            EXPECT_EQ(log_.Entries()[0].text, c.expected);
        }
    }
    // No failed load, under either setting, leaves a stream alive.
    EXPECT_EQ(files_.LiveStreams(), 0);
}

} // namespace
} // namespace velmo::kernel_impl
