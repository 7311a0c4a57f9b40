// The decoders on files made in the test: WAV in every layout we read, Ogg
// Vorbis, a tracker module, and damaged files of each kind.
#include "audio_fixtures.h"
#include "kernel/audio/impl/module_decoder.h"
#include "kernel/audio/impl/ogg_decoder.h"
#include "kernel/audio/impl/wav_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>

namespace velmo::kernel_impl::audio {
namespace {

namespace fx = velmo::test::audio_fixtures;

// The stream openers take their source as a unique_ptr, so each call builds a new one over the
// given bytes.
std::unique_ptr<CMemorySource> SourceOf(const fx::Bytes& bytes)
{
    return std::make_unique<CMemorySource>(bytes.data(), bytes.size());
}

TEST(WavReader, DecodesEveryLayout)
{
    struct Case {
        const char* name;
        fx::WavLayout layout;
        double tolerance; // in 16-bit steps; deeper values are cut to their top 16 bits
    };
    // The first two layout fields are channels and rate; 8-bit steps are 256 times coarser than
    // 16-bit ones, hence 400, while float input allows 1.
    const Case cases[] = {
        {"8-bit mono", {1, 22050, 8, false, false, false}, 400.0},
        {"16-bit mono", {1, 44100, 16, false, false, false}, 2.0},
        {"16-bit stereo with a padded extra chunk", {2, 48000, 16, false, false, true}, 2.0},
        {"24-bit stereo", {2, 44100, 24, false, false, false}, 2.0},
        {"32-bit mono", {1, 44100, 32, false, false, false}, 2.0},
        {"float 32 stereo", {2, 44100, 32, true, false, false}, 1.0},
        {"float 64 mono", {1, 32000, 64, true, false, false}, 1.0},
        {"extensible 16-bit stereo", {2, 44100, 16, false, true, false}, 2.0},
        {"extensible float mono", {1, 44100, 32, true, true, false}, 1.0},
    };
    // The two channels get sines of different amplitude and sign, so swapped or mixed channels
    // fail the comparison.
    const auto value = [](std::size_t f, int c) { return (c == 0 ? 0.6 : -0.3) * std::sin(double(f) * 0.05); };
    for (const Case& c : cases) {
        const fx::Bytes file = fx::MakeWav(c.layout, 300, value);
        CMemorySource source(file.data(), file.size());
        Pcm pcm;
        ASSERT_EQ(DecodeWav(source, &pcm), error::ok) << c.name;
        EXPECT_EQ(pcm.channels, c.layout.channels) << c.name;
        EXPECT_EQ(pcm.rate, c.layout.rate) << c.name;
        ASSERT_EQ(pcm.Frames(), 300u) << c.name;
        // Every 37th frame is checked, in 16-bit steps: the expected value times 32767.
        for (std::size_t f = 0; f < 300; f += 37)
            for (int ch = 0; ch < c.layout.channels; ++ch)
                EXPECT_NEAR(pcm.values[f * std::size_t(c.layout.channels) + std::size_t(ch)], value(f, ch) * 32767.0, c.tolerance)
                    << c.name << " frame " << f << " channel " << ch;
    }
}

// Byte surgery on a valid 16-bit mono file of 100 frames.
fx::Bytes Patched(std::size_t offset, std::vector<std::uint8_t> bytes)
{
    // In the 44-byte header the fmt size sits at 16, the format tag at 20, channels at 22, rate at
    // 24, block align and bits at 32 and 34, and the data size at 40, the offsets used below.
    fx::Bytes file = fx::MakeConstantWav(100, 0.5);
    std::copy(bytes.begin(), bytes.end(), file.begin() + std::ptrdiff_t(offset));
    return file;
}

TEST(WavReader, RefusesDamagedAndUnsupportedFiles)
{
    struct Case {
        const char* name;
        fx::Bytes file;
        int expected;
    };
    // 30 bytes cut inside the fmt chunk, which spans bytes 12 to 35.
    fx::Bytes truncated_header = fx::MakeConstantWav(100, 0.5);
    truncated_header.resize(30);
    fx::Bytes no_data = fx::MakeConstantWav(100, 0.5);
    // 36 bytes end right after the fmt chunk, before the 8-byte data chunk header.
    no_data.resize(44 - 8);
    // A well-formed file whose data chunk holds no frames is its own error, empty.
    fx::Bytes empty_data = fx::MakeConstantWav(0, 0.5);
    fx::WavLayout surround;
    surround.channels = 6;
    // Broken structure gives file_form; a sound file the reader does not handle gives format.
    const Case cases[] = {
        {"empty file", {}, error::file_form},
        {"not RIFF", Patched(0, {'R', 'I', 'F', 'X'}), error::file_form},
        {"not WAVE", Patched(8, {'A', 'V', 'I', ' '}), error::file_form},
        {"header cut in fmt", truncated_header, error::file_form},
        {"no data chunk", no_data, error::file_form},
        {"no frames", empty_data, error::empty},
        {"fmt chunk too small", Patched(16, {8, 0, 0, 0}), error::file_form},
        {"fmt chunk larger than the file", Patched(16, {0xFF, 0xFF, 0xFF, 0x7F}), error::file_form},
        {"ADPCM", Patched(20, {0x11, 0}), error::format},
        {"six channels", fx::MakeWav(surround, 10, [](std::size_t, int) { return 0.0; }), error::format},
        {"zero channels", Patched(22, {0, 0}), error::file_form},
        {"rate 0", Patched(24, {0, 0, 0, 0}), error::file_form},
        {"rate 500", Patched(24, {0xF4, 1, 0, 0}), error::format},
        {"12 bits in 1-byte blocks", Patched(32, {1, 0, 12, 0}), error::file_form},
        {"float of 16 bits", Patched(20, {3, 0}), error::format},
    };
    for (const Case& c : cases) {
        CMemorySource source(c.file.data(), c.file.size());
        Pcm pcm;
        EXPECT_EQ(DecodeWav(source, &pcm), c.expected) << c.name;
    }
}

TEST(WavReader, ShortDataChunkTakesWhatIsThere)
{
    // A writer that died before patching the sizes leaves them too large.
    fx::Bytes file = fx::MakeConstantWav(100, 0.5);
    // The data size at offset 40 is set to its maximum.
    file[40] = 0xFF;
    file[41] = 0xFF;
    file[42] = 0xFF;
    file[43] = 0xFF;
    file.pop_back(); // and an odd byte at the end
    CMemorySource source(file.data(), file.size());
    Pcm pcm;
    ASSERT_EQ(DecodeWav(source, &pcm), error::ok);
    // 199 data bytes remain; at two bytes per 16-bit mono frame that is 99 whole frames, the odd
    // byte dropped.
    EXPECT_EQ(pcm.Frames(), 99u);
}

TEST(WavReader, StreamsFramesAndSeeks)
{
    fx::WavLayout layout;
    layout.channels = 2;
    layout.rate = 8000;
    // Channel 1 mirrors channel 0 and both ramp by 1/16000 per frame, so each value tells its
    // frame and channel.
    const fx::Bytes file = fx::MakeWav(layout, 8000, [](std::size_t f, int c) { return (c == 0 ? 1.0 : -1.0) * double(f) / 16000.0; });
    int result = -1;
    std::unique_ptr<IStreamDecoder> stream = OpenWavStream(SourceOf(file), &result);
    ASSERT_EQ(result, error::ok);
    ASSERT_TRUE(stream);
    EXPECT_EQ(stream->Channels(), 2);
    // 8000 frames at 8000 Hz is one second.
    EXPECT_DOUBLE_EQ(stream->Length(), 1.0);

    std::vector<float> out(2 * 100);
    ASSERT_EQ(stream->Read(out.data(), 100), 100u);
    // Frame 50 of channel 0 is interleaved at index 100.
    EXPECT_NEAR(out[2 * 50], 50.0 / 16000.0, 1e-4);
    EXPECT_DOUBLE_EQ(stream->Tell(), 100.0 / 8000.0);
    // 0.5 s is frame 4000, and out[1] is its channel-1 value, -4000/16000.
    ASSERT_TRUE(stream->Seek(0.5));
    ASSERT_EQ(stream->Read(out.data(), 1), 1u);
    EXPECT_NEAR(out[1], -4000.0 / 16000.0, 1e-4);
    // 0.999 s is frame 7992, leaving 8 of the 8000.
    ASSERT_TRUE(stream->Seek(0.999));
    EXPECT_EQ(stream->Read(out.data(), 100), 8u) << "only the last frames are left";
    EXPECT_EQ(stream->Read(out.data(), 100), 0u);
}

TEST(OggDecoder, DecodesASampleWhole)
{
    for (int channels : {1, 2}) {
        // 11025 frames at 22050 Hz is half a second.
        const fx::Bytes file = fx::MakeOgg(channels, 22050, 11025);
        ASSERT_FALSE(file.empty());
        EXPECT_TRUE(IsOgg(file.data(), file.size()));
        CMemorySource source(file.data(), file.size());
        Pcm pcm;
        ASSERT_EQ(DecodeOgg(source, &pcm), error::ok) << channels << " channels";
        EXPECT_EQ(pcm.channels, channels);
        EXPECT_EQ(pcm.rate, 22050);
        EXPECT_EQ(pcm.Frames(), 11025u);
        // A 440 Hz tone of amplitude 0.5 (lossy: only its energy is checked).
        double energy = 0.0;
        // Only channel 0 is measured, scaled by 32768 to about -1..1.
        for (std::size_t f = 0; f < pcm.Frames(); ++f)
            energy += std::pow(pcm.values[f * std::size_t(channels)] / 32768.0, 2);
        // The RMS of a sine of amplitude 0.5 is 0.5/√2, about 0.354.
        EXPECT_NEAR(std::sqrt(energy / double(pcm.Frames())), 0.5 / std::sqrt(2.0), 0.05);
    }
}

TEST(OggDecoder, StreamsWithLengthTellAndSeek)
{
    const fx::Bytes file = fx::MakeOgg(2, 44100, 44100);
    int result = -1;
    std::unique_ptr<IStreamDecoder> stream = OpenOggStream(SourceOf(file), &result);
    ASSERT_EQ(result, error::ok);
    ASSERT_TRUE(stream);
    EXPECT_EQ(stream->Channels(), 2);
    EXPECT_EQ(stream->Rate(), 44100);
    EXPECT_NEAR(stream->Length(), 1.0, 1e-6);

    std::vector<float> out(2 * 4096);
    std::size_t total = 0;
    // Reads 4096-frame blocks until Read returns 0; they must add up to exactly the 44100 encoded
    // frames.
    for (std::size_t got; (got = stream->Read(out.data(), 4096)) > 0;)
        total += got;
    EXPECT_EQ(total, 44100u);
    EXPECT_NEAR(stream->Tell(), 1.0, 1e-6);
    // After a seek, Tell must agree within 0.1 ms and reading must go on.
    ASSERT_TRUE(stream->Seek(0.25));
    EXPECT_NEAR(stream->Tell(), 0.25, 1e-4);
    EXPECT_GT(stream->Read(out.data(), 4096), 0u);
}

TEST(OggDecoder, DamagedFilesEndInErrorsNotCrashes)
{
    const fx::Bytes good = fx::MakeOgg(1, 22050, 22050);
    // A fixed seed makes the damage the same on every run.
    std::mt19937 random(7);
    std::vector<fx::Bytes> damaged;
    damaged.push_back(fx::Bytes(good.begin(), good.begin() + 40));  // cut inside the first page
    damaged.push_back(fx::Bytes(good.begin(), good.begin() + std::ptrdiff_t(good.size() / 2))); // cut half way
    // Noise behind the four bytes that open every Ogg page, so rejecting it takes more than a look
    // at the start.
    fx::Bytes noise = {'O', 'g', 'g', 'S'};
    for (int i = 0; i < 4000; ++i)
        noise.push_back(std::uint8_t(random()));
    damaged.push_back(noise);
    // 20 copies, each with 30 single bits flipped at random offsets.
    for (int round = 0; round < 20; ++round) {
        fx::Bytes flipped = good;
        for (int i = 0; i < 30; ++i)
            flipped[random() % flipped.size()] ^= std::uint8_t(1u << (random() % 8));
        damaged.push_back(flipped);
    }
    for (const fx::Bytes& file : damaged) {
        CMemorySource source(file.data(), file.size());
        Pcm pcm;
        // Any result but a crash is accepted; a reported success must still yield frames.
        const int result = DecodeOgg(source, &pcm);
        if (result == error::ok) {
            EXPECT_GT(pcm.Frames(), 0u);
        }
        int stream_result = -1;
        std::unique_ptr<IStreamDecoder> stream = OpenOggStream(SourceOf(file), &stream_result);
        if (stream) {
            std::vector<float> out(2 * 1024);
            // Reads each stream that opened until Read returns 0; the loop must end on damaged
            // data.
            while (stream->Read(out.data(), 1024) > 0) {
            }
        }
    }
    // A file cut inside its headers cannot open.
    CMemorySource cut(damaged[0].data(), damaged[0].size());
    Pcm pcm;
    EXPECT_EQ(DecodeOgg(cut, &pcm), error::file_form);
}

TEST(ModuleDecoder, RendersTheSongAndLoopsOnRequest)
{
    const fx::Bytes file = fx::MakeModule(8);
    int result = -1;
    std::unique_ptr<IStreamDecoder> module = OpenModule(file.data(), file.size(), 44100, &result);
    ASSERT_EQ(result, error::ok);
    ASSERT_TRUE(module);
    EXPECT_EQ(module->Channels(), 2);
    EXPECT_EQ(module->Rate(), 44100);
    // The rendered song lasts about 0.48 s.
    EXPECT_NEAR(module->Length(), 0.48, 0.03);

    std::vector<float> out(2 * 1024);
    std::size_t total = 0;
    float peak = 0.0f;
    // Reads the song to its end, counting frames and keeping the largest absolute sample of both
    // channels.
    for (std::size_t got; (got = module->Read(out.data(), 1024)) > 0;) {
        total += got;
        for (std::size_t i = 0; i < 2 * got; ++i)
            peak = std::max(peak, std::fabs(out[i]));
    }
    // The song, plus the short fade-out the renderer adds at its end.
    EXPECT_GE(double(total) / 44100.0, 0.45);
    EXPECT_LE(double(total) / 44100.0, 0.65);
    EXPECT_GT(peak, 0.01f) << "the note must sound";

    // Rewinds and loops; 60 reads of 1024 frames are about 1.39 s, well past the song's end, so
    // every read must come back full.
    module->Seek(0.0);
    module->SetLooping(true);
    total = 0;
    for (int i = 0; i < 60; ++i)
        total += module->Read(out.data(), 1024);
    EXPECT_EQ(total, 60u * 1024u) << "a looping module never runs out";
}

TEST(ModuleDecoder, RefusesWhatIsNotAModule)
{
    std::mt19937 random(11);
    fx::Bytes noise(5000);
    for (auto& b : noise)
        b = std::uint8_t(random());
    // A valid module cut to its first 600 bytes.
    fx::Bytes cut = fx::MakeModule();
    cut.resize(600);
    const fx::Bytes ogg = fx::MakeOgg(1, 22050, 2000);
    // Random bytes, a cut module and a valid Ogg file must each be refused as file_form, with no
    // decoder.
    for (const fx::Bytes* file : std::initializer_list<const fx::Bytes*>{&noise, &cut, &ogg}) {
        int result = -1;
        EXPECT_FALSE(OpenModule(file->data(), file->size(), 44100, &result));
        EXPECT_EQ(result, error::file_form);
    }
    int result = -1;
    // A null buffer of size 0 is refused too.
    EXPECT_FALSE(OpenModule(nullptr, 0, 44100, &result));
}

} // namespace
} // namespace velmo::kernel_impl::audio
