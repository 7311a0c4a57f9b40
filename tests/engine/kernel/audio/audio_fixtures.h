// Sound files made in memory for the audio tests and benchmarks: WAV files of
// any layout, Ogg Vorbis encoded with libvorbisenc, and a minimal four-channel
// tracker module built byte by byte.
#pragma once

#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace velmo::test::audio_fixtures {

using Bytes = std::vector<std::uint8_t>;

inline void Put16(Bytes& out, std::uint32_t v)
{
    out.push_back(std::uint8_t(v));
    out.push_back(std::uint8_t(v >> 8));
}
inline void Put32(Bytes& out, std::uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}
inline void PutText(Bytes& out, const char* text) { out.insert(out.end(), text, text + std::strlen(text)); }

struct WavLayout {
    int channels = 1;
    int rate = 44100;
    int bits = 16;           // 8, 16, 24, 32 (integer) or 32, 64 (float)
    bool is_float = false;
    bool extensible = false; // WAVE_FORMAT_EXTENSIBLE header
    bool extra_chunk = false; // an odd-sized "LIST" chunk before "data"
};

// A WAV file whose value at (frame, channel) is value(frame, channel) in -1..1.
inline Bytes MakeWav(const WavLayout& layout, std::size_t frames, const std::function<double(std::size_t, int)>& value)
{
    const int bytes = layout.bits / 8;
    const std::uint32_t data_size = std::uint32_t(frames * std::size_t(layout.channels * bytes));
    Bytes fmt;
    Put16(fmt, layout.extensible ? 0xFFFE : (layout.is_float ? 3 : 1));
    Put16(fmt, std::uint32_t(layout.channels));
    Put32(fmt, std::uint32_t(layout.rate));
    Put32(fmt, std::uint32_t(layout.rate * layout.channels * bytes));
    Put16(fmt, std::uint32_t(layout.channels * bytes));
    Put16(fmt, std::uint32_t(layout.bits));
    if (layout.extensible) {
        Put16(fmt, 22);
        Put16(fmt, std::uint32_t(layout.bits));
        Put32(fmt, layout.channels == 1 ? 4 : 3);
        Put16(fmt, layout.is_float ? 3 : 1);
        const std::uint8_t guid_tail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
        fmt.insert(fmt.end(), guid_tail, guid_tail + 14);
    }

    Bytes out;
    PutText(out, "RIFF");
    Put32(out, 0); // patched below
    PutText(out, "WAVE");
    PutText(out, "fmt ");
    Put32(out, std::uint32_t(fmt.size()));
    out.insert(out.end(), fmt.begin(), fmt.end());
    if (layout.extra_chunk) {
        PutText(out, "LIST");
        Put32(out, 3);
        PutText(out, "abc");
        out.push_back(0); // pad byte
    }
    PutText(out, "data");
    Put32(out, data_size);
    for (std::size_t f = 0; f < frames; ++f) {
        for (int c = 0; c < layout.channels; ++c) {
            const double v = std::max(-1.0, std::min(1.0, value(f, c)));
            if (layout.is_float && layout.bits == 32) {
                const float x = float(v);
                std::uint32_t raw;
                std::memcpy(&raw, &x, 4);
                Put32(out, raw);
            } else if (layout.is_float) {
                std::uint64_t raw;
                std::memcpy(&raw, &v, 8);
                Put32(out, std::uint32_t(raw));
                Put32(out, std::uint32_t(raw >> 32));
            } else if (layout.bits == 8) {
                out.push_back(std::uint8_t(std::lround(v * 127.0) + 128));
            } else {
                const std::int64_t full = std::llround(v * 2147483647.0);
                const std::uint32_t raw = std::uint32_t(std::int32_t(full));
                for (int b = 4 - bytes; b < 4; ++b)
                    out.push_back(std::uint8_t(raw >> (8 * b)));
            }
        }
    }
    const std::uint32_t riff = std::uint32_t(out.size() - 8);
    std::memcpy(out.data() + 4, &riff, 4);
    return out;
}

// Mono 16-bit WAV of a constant value.
inline Bytes MakeConstantWav(std::size_t frames, double level, int rate = 44100)
{
    WavLayout layout;
    layout.rate = rate;
    return MakeWav(layout, frames, [level](std::size_t, int) { return level; });
}

inline double Sine(std::size_t frame, double hz, int rate) { return 0.5 * std::sin(2.0 * M_PI * hz * double(frame) / rate); }

// Ogg Vorbis of a sine tone; `frames` at `rate`.
inline Bytes MakeOgg(int channels, int rate, std::size_t frames, double hz = 440.0)
{
    Bytes out;
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, channels, rate, 0.3f) != 0) {
        vorbis_info_clear(&info);
        return out;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 1234);
    ogg_page page;
    ogg_packet packet;

    auto write_page = [&out](const ogg_page& p) {
        out.insert(out.end(), p.header, p.header + p.header_len);
        out.insert(out.end(), p.body, p.body + p.body_len);
    };
    {
        ogg_packet header, header_comment, header_code;
        vorbis_analysis_headerout(&dsp, &comment, &header, &header_comment, &header_code);
        ogg_stream_packetin(&stream, &header);
        ogg_stream_packetin(&stream, &header_comment);
        ogg_stream_packetin(&stream, &header_code);
        while (ogg_stream_flush(&stream, &page) != 0)
            write_page(page);
    }

    std::size_t done = 0;
    bool end = false;
    while (!end) {
        const std::size_t chunk = std::min<std::size_t>(1024, frames - done);
        if (chunk == 0) {
            vorbis_analysis_wrote(&dsp, 0);
        } else {
            float** buffer = vorbis_analysis_buffer(&dsp, int(chunk));
            for (std::size_t i = 0; i < chunk; ++i)
                for (int c = 0; c < channels; ++c)
                    buffer[c][i] = float(Sine(done + i, hz * (c + 1), rate));
            vorbis_analysis_wrote(&dsp, int(chunk));
            done += chunk;
        }
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            while (vorbis_bitrate_flushpacket(&dsp, &packet) != 0) {
                ogg_stream_packetin(&stream, &packet);
                while (!end && ogg_stream_pageout(&stream, &page) != 0) {
                    write_page(page);
                    if (ogg_page_eos(&page))
                        end = true;
                }
            }
        }
    }
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

// A four-channel ProTracker module ("M.K."): one looping square-wave sample,
// one pattern of `rows` rows at speed 3 (60 ms a row) with a note on channel
// 1 at row 0 and a pattern break on the last row, so the song lasts
// rows * 0.06 seconds.
inline Bytes MakeModule(int rows = 8)
{
    Bytes out(20, 0);
    std::memcpy(out.data(), "velmo test", 10);
    const int sample_words = 32;
    for (int s = 0; s < 31; ++s) {
        Bytes header(30, 0);
        if (s == 0) {
            std::memcpy(header.data(), "square", 6);
            header[22] = 0;
            header[23] = sample_words; // length in words, big-endian
            header[24] = 0;            // finetune
            header[25] = 64;           // volume
            header[26] = 0;
            header[27] = 0; // loop start
            header[28] = 0;
            header[29] = sample_words; // loop length
        } else {
            header[29] = 1; // an unused sample's loop length is 1 word
        }
        out.insert(out.end(), header.begin(), header.end());
    }
    out.push_back(1);   // song length: one position
    out.push_back(127); // restart byte as trackers write it
    Bytes orders(128, 0);
    out.insert(out.end(), orders.begin(), orders.end());
    PutText(out, "M.K.");

    Bytes pattern(64 * 4 * 4, 0);
    auto cell = [&pattern](int row, int channel) { return pattern.data() + (row * 4 + channel) * 4; };
    const int period = 214; // C-3
    std::uint8_t* note = cell(0, 0);
    note[0] = std::uint8_t((period >> 8) & 0x0F); // sample 1: high nibble 0
    note[1] = std::uint8_t(period & 0xFF);
    note[2] = 0x10; // sample 1 low nibble, no effect
    note[3] = 0;
    std::uint8_t* speed = cell(0, 1);
    speed[2] = 0x0F; // Fxx: speed 3
    speed[3] = 3;
    std::uint8_t* stop = cell(rows - 1, 1);
    stop[2] = 0x0D; // Dxx: pattern break (to the end of the one-position song)
    stop[3] = 0;
    out.insert(out.end(), pattern.begin(), pattern.end());

    for (int i = 0; i < sample_words * 2; ++i)
        out.push_back(std::uint8_t(i < sample_words ? 100 : -100));
    return out;
}

} // namespace velmo::test::audio_fixtures
