/*
 * Reads RIFF WAVE data from a byte source in two ways. DecodeWav turns the whole data chunk into
 * 16-bit values. OpenWavStream wraps the data in a decoder that yields float frames on demand and
 * can seek. Both start from ParseWavHeader, which walks the chunks, checks them against the source
 * size and the engine's limits, and records the data offset and the whole-frame count. The two
 * value helpers read little-endian bytes, whatever the host's byte order.
 */
#include "kernel/audio/impl/wav_reader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace velmo::kernel_impl::audio {

namespace {

constexpr std::uint16_t tag_pcm = 1;
constexpr std::uint16_t tag_float = 3;
constexpr std::uint16_t tag_extensible = 0xFFFE;

std::uint16_t Le16(const std::uint8_t* p) { return std::uint16_t(p[0] | (p[1] << 8)); }
std::uint32_t Le32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}

// One value of the data chunk as a float in -1..1 (floats as stored, with
// anything that is not a finite number made silent).
float ValueAsFloat(const std::uint8_t* p, const WavFormat& format)
{
    if (format.is_float) {
        if (format.bytes_per_sample == 4) {
            const std::uint32_t bits = Le32(p);
            float value;
            std::memcpy(&value, &bits, sizeof value);
            return std::isfinite(value) ? value : 0.0f;
        }
        // A double is built from two little-endian 32-bit halves, low word first.
        const std::uint64_t bits = std::uint64_t(Le32(p)) | (std::uint64_t(Le32(p + 4)) << 32);
        double value;
        std::memcpy(&value, &bits, sizeof value);
        return std::isfinite(value) ? float(value) : 0.0f;
    }
    switch (format.bytes_per_sample) {
    case 1:
        // 8-bit WAV is unsigned, with 128 as silence: 0 gives -1.0 and 255 gives 127/128.
        return float(int(p[0]) - 128) / 128.0f;
    case 2:
        return float(std::int16_t(Le16(p))) / 32768.0f;
    case 3: {
        // Shifted to the top of 32 bits, so the sign comes out right.
        const std::uint32_t bits = (std::uint32_t(p[0]) << 8) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 24);
        // Dividing by 2^31 keeps the scale of 32-bit data: the bytes 00 00 80 give exactly -1.0.
        return float(double(std::int32_t(bits)) / 2147483648.0);
    }
    default:
        return float(double(std::int32_t(Le32(p))) / 2147483648.0);
    }
}

std::int16_t ValueAsInt16(const std::uint8_t* p, const WavFormat& format)
{
    if (!format.is_float) {
        // Integer containers hold their value left-aligned: the top 16 bits are the value.
        switch (format.bytes_per_sample) {
        case 1:
            // The value is moved to signed and scaled by 256: 255 becomes 32512 and 0 becomes
            // -32768.
            return std::int16_t((int(p[0]) - 128) * 256);
        case 2:
            return std::int16_t(Le16(p));
        case 3:
            // For 24-bit values the two high bytes sit at offsets 1 and 2, so the lowest byte is
            // dropped.
            return std::int16_t(Le16(p + 1));
        default:
            return std::int16_t(Le16(p + 2));
        }
    }
    // Clamping first keeps the cast in range: 1.0 maps to 32767 and -1.0 to -32767.
    const float value = std::clamp(ValueAsFloat(p, format), -1.0f, 1.0f);
    return std::int16_t(std::lrint(value * 32767.0f));
}

} // namespace

bool IsWav(const void* head, std::size_t size)
{
    const auto* p = static_cast<const std::uint8_t*>(head);
    // The size is tested before either comparison, so a buffer shorter than 12 bytes is never read
    // past its end.
    return size >= 12 && std::memcmp(p, "RIFF", 4) == 0 && std::memcmp(p + 8, "WAVE", 4) == 0;
}

int ParseWavHeader(IByteSource& source, WavFormat* format)
{
    const std::uint64_t size = source.Size();
    std::uint8_t head[12];
    // The source is rewound first, so a header can be parsed from a source that has already been
    // read.
    if (!source.Seek(0) || source.Read(head, sizeof head) != sizeof head || !IsWav(head, sizeof head))
        return error::file_form;

    bool have_format = false;
    bool have_data = false;
    std::uint16_t tag = 0;
    std::uint16_t channels = 0;
    std::uint32_t rate = 0;
    std::uint16_t block_align = 0;
    std::uint16_t bits = 0;
    std::uint64_t data_offset = 0;
    std::uint64_t data_bytes = 0;

    std::uint64_t position = 12;
    // The walk stops once both chunks are seen, or when fewer than 8 bytes remain for another
    // chunk header; a second fmt or data chunk is skipped.
    while (!(have_format && have_data) && position + 8 <= size) {
        std::uint8_t chunk[8];
        if (!source.Seek(position) || source.Read(chunk, sizeof chunk) != sizeof chunk)
            break;
        const std::uint64_t length = Le32(chunk + 4);
        const std::uint64_t body = position + 8;
        if (std::memcmp(chunk, "fmt ", 4) == 0 && !have_format) {
            // The body must hold the 16 bytes of the basic fields and must end inside the source.
            if (length < 16 || body + 16 > size)
                return error::file_form;
            std::uint8_t fmt[40] = {};
            // At most 40 bytes are read; a longer fmt chunk is passed over by the position step
            // below.
            const std::size_t wanted = std::size_t(std::min<std::uint64_t>(length, sizeof fmt));
            if (source.Read(fmt, wanted) < 16)
                return error::file_form;
            tag = Le16(fmt);
            channels = Le16(fmt + 2);
            rate = Le32(fmt + 4);
            block_align = Le16(fmt + 12);
            bits = Le16(fmt + 14);
            if (tag == tag_extensible) {
                // The extensible layout needs 26 bytes to reach the sub-format tag at offset 24.
                if (wanted < 26)
                    return error::file_form;
                tag = Le16(fmt + 24); // the first two bytes of the sub-format GUID
            }
            have_format = true;
        } else if (std::memcmp(chunk, "data", 4) == 0 && !have_data) {
            data_offset = body;
            // Writers that never finished the file leave the size open: take what is there.
            data_bytes = std::min(length, size - std::min(size, body));
            have_data = true;
        }
        // Chunks are padded to an even length, so a length of 5 moves 14 bytes past the chunk
        // start.
        position = body + length + (length & 1);
    }
    if (!have_format || !have_data)
        return error::file_form;
    if (channels == 0 || rate == 0 || bits == 0)
        return error::file_form;
    if (tag != tag_pcm && tag != tag_float)
        return error::format;
    // A broken header gives file_form, while a readable but unsupported encoding, channel count or
    // rate gives format.
    if (channels > max_source_channels || rate < unsigned(min_source_rate) || rate > unsigned(max_source_rate))
        return error::format;

    // The container size comes from the block alignment when it is
    // consistent, else from the bit depth (some writers leave it at 0).
    const int bytes_from_bits = (bits + 7) / 8;
    int bytes = bytes_from_bits;
    // For example, 24 bits in 2 channels with block_align 8 gives 4-byte containers; block_align 5
    // is rejected because 5 % 2 is not 0.
    if (block_align != 0 && block_align != channels * bytes_from_bits) {
        if (block_align % channels != 0 || block_align / channels < bytes_from_bits)
            return error::file_form;
        bytes = block_align / channels;
    }
    const bool supported = tag == tag_float ? (bytes == 4 || bytes == 8) : (bytes >= 1 && bytes <= 4);
    if (!supported)
        return error::format;

    format->channels = channels;
    format->rate = int(rate);
    format->bytes_per_sample = bytes;
    format->is_float = tag == tag_float;
    format->data_offset = data_offset;
    // Trailing bytes that do not fill a frame are dropped: 10 data bytes of 16-bit stereo give 2
    // frames.
    format->frames = data_bytes / std::uint64_t(bytes * channels);
    return format->frames == 0 ? error::empty : error::ok;
}

int DecodeWav(IByteSource& source, Pcm* pcm)
{
    WavFormat format;
    const int result = ParseWavHeader(source, &format);
    if (result != error::ok)
        return result;
    const std::uint64_t values = format.frames * std::uint64_t(format.channels);
    // The allocation is capped before the resize, counted in values (frames times channels), not
    // in bytes.
    if (values > max_sample_values)
        return error::memory;
    if (!source.Seek(format.data_offset))
        return error::file_form;

    pcm->channels = format.channels;
    pcm->rate = format.rate;
    pcm->values.resize(std::size_t(values));
    const std::size_t frame_bytes = std::size_t(format.bytes_per_sample * format.channels);
    // Reading in blocks of up to 4096 frames keeps the temporary buffer bounded, whatever the
    // file's length.
    std::vector<std::uint8_t> chunk(frame_bytes * 4096);
    std::size_t done = 0;
    while (done < values) {
        const std::size_t frames = std::min<std::size_t>(4096, (std::size_t(values) - done) / std::size_t(format.channels));
        // A short read may end in the middle of a value; `got` counts whole values only.
        const std::size_t got = source.Read(chunk.data(), frames * frame_bytes) / std::size_t(format.bytes_per_sample);
        for (std::size_t i = 0; i < got; ++i)
            pcm->values[done + i] = ValueAsInt16(chunk.data() + i * std::size_t(format.bytes_per_sample), format);
        done += got;
        // A short read ends decoding, and the values read so far are kept.
        if (got < frames * std::size_t(format.channels))
            break;
    }
    // A partial last frame is trimmed so the length stays a multiple of the channel count: 5
    // values in stereo keep 4.
    pcm->values.resize(done - done % std::size_t(format.channels));
    return pcm->values.empty() ? error::empty : error::ok;
}

namespace {

// Yields float frames from the data chunk. frame_ is the position in frames, and Read and Seek
// move the source together with it.
class CWavStream final : public IStreamDecoder {
public:
    CWavStream(std::unique_ptr<IByteSource> source, const WavFormat& format)
        : source_(std::move(source)), format_(format), frame_bytes_(std::size_t(format.bytes_per_sample * format.channels))
    {
        // The source is placed at the first frame, to match frame_ at 0.
        source_->Seek(format_.data_offset);
    }

    int Channels() const override { return format_.channels; }
    int Rate() const override { return format_.rate; }

    std::size_t Read(float* out, std::size_t frames) override
    {
        // The request is clamped to the frames that are left, so reading stops at the end of the
        // data chunk even when other chunks follow it.
        frames = std::size_t(std::min<std::uint64_t>(frames, format_.frames - frame_));
        if (frames == 0)
            return 0;
        bytes_.resize(frames * frame_bytes_);
        // Bytes of a partial frame at the end of a short read are discarded.
        const std::size_t got = source_->Read(bytes_.data(), bytes_.size()) / frame_bytes_;
        const std::size_t values = got * std::size_t(format_.channels);
        for (std::size_t i = 0; i < values; ++i)
            out[i] = ValueAsFloat(bytes_.data() + i * std::size_t(format_.bytes_per_sample), format_);
        frame_ += got;
        if (got < frames)
            frame_ = format_.frames; // a read error ends the stream
        return got;
    }

    bool Seek(double seconds) override
    {
        // Negative times go to frame 0, and times past the end go to the frame count; at 44100 Hz,
        // 1.5 seconds seeks to frame 66150.
        const std::uint64_t frame = std::min<std::uint64_t>(std::uint64_t(std::max(0.0, seconds) * format_.rate), format_.frames);
        if (!source_->Seek(format_.data_offset + frame * frame_bytes_))
            return false;
        // frame_ changes only after the source seek succeeds, so a failed Seek leaves it as it
        // was.
        frame_ = frame;
        return true;
    }

    double Tell() const override { return double(frame_) / format_.rate; }
    double Length() const override { return double(format_.frames) / format_.rate; }

private:
    std::unique_ptr<IByteSource> source_;
    WavFormat format_;
    std::size_t frame_bytes_;
    std::uint64_t frame_ = 0;
    std::vector<std::uint8_t> bytes_;
};

} // namespace

std::unique_ptr<IStreamDecoder> OpenWavStream(std::unique_ptr<IByteSource> source, int* error)
{
    WavFormat format;
    *error = ParseWavHeader(*source, &format);
    if (*error != error::ok)
        return nullptr;
    return std::make_unique<CWavStream>(std::move(source), format);
}

} // namespace velmo::kernel_impl::audio
