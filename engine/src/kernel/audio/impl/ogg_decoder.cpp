/*
 * Connects libvorbisfile to the engine's byte sources: three callbacks route its reads, seeks and
 * tells to an IByteSource, and COggFile opens a file through them and checks its layout. DecodeOgg
 * pulls the whole file into a Pcm as signed 16-bit values, while COggStream keeps the file open
 * and hands the mixer float frames on demand. Both stop at the first chained link whose channel
 * count differs from the first link's.
 */
#include "kernel/audio/impl/ogg_decoder.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace velmo::kernel_impl::audio {

namespace {

// Damaged pages show up as holes; a file that is nothing but holes must not
// keep a decoder spinning.
constexpr int max_holes_in_a_row = 64;

// vorbisfile counts in items of `size` bytes, so the bytes read are turned back into whole items;
// a zero size returns 0 before the division.
std::size_t ReadCallback(void* out, std::size_t size, std::size_t count, void* user)
{
    if (size == 0)
        return 0;
    return static_cast<IByteSource*>(user)->Read(out, size * count) / size;
}

// SEEK_SET keeps a base of 0; a target before the start is refused, and any nonzero result tells
// vorbisfile the seek failed.
int SeekCallback(void* user, ogg_int64_t offset, int whence)
{
    auto* source = static_cast<IByteSource*>(user);
    std::int64_t base = 0;
    if (whence == SEEK_CUR)
        base = std::int64_t(source->Tell());
    else if (whence == SEEK_END)
        base = std::int64_t(source->Size());
    const std::int64_t target = base + offset;
    return target >= 0 && source->Seek(std::uint64_t(target)) ? 0 : -1;
}

long TellCallback(void* user) { return long(static_cast<IByteSource*>(user)->Tell()); }

// There is no close callback, so ov_clear never closes the source; its owner does.
const ov_callbacks source_callbacks = {ReadCallback, SeekCallback, nullptr, TellCallback};

// An opened file with its format checked; closes itself.
class COggFile {
public:
    COggFile() = default;
    ~COggFile()
    {
        if (open_)
            ov_clear(&file_);
    }
    COggFile(const COggFile&) = delete;
    COggFile& operator=(const COggFile&) = delete;

    // Rewinds first, whatever was read from the source before. open_ is set as soon as vorbisfile
    // accepts the data so that a later refusal still gets ov_clear; error::file_form means
    // undecodable, error::format a channel count or rate outside the supported range.
    int Open(IByteSource& source)
    {
        source.Seek(0);
        if (ov_open_callbacks(&source, &file_, nullptr, 0, source_callbacks) < 0)
            return error::file_form;
        open_ = true;
        const vorbis_info* info = ov_info(&file_, -1);
        if (info == nullptr || info->channels < 1 || info->rate <= 0)
            return error::file_form;
        if (info->channels > max_source_channels || info->rate < min_source_rate || info->rate > max_source_rate)
            return error::format;
        channels_ = info->channels;
        rate_ = int(info->rate);
        return error::ok;
    }

    // Whether the link just read still has the first link's channel count.
    bool SameLayout(int link)
    {
        const vorbis_info* info = ov_info(&file_, link);
        return info != nullptr && info->channels == channels_;
    }

    OggVorbis_File* Get() { return &file_; }
    int Channels() const { return channels_; }
    int Rate() const { return rate_; }

private:
    OggVorbis_File file_{};
    bool open_ = false;
    int channels_ = 0;
    int rate_ = 0;
};

class COggStream final : public IStreamDecoder {
public:
    explicit COggStream(std::unique_ptr<IByteSource> source) : source_(std::move(source)) {}

    // ov_pcm_total over all links counts frames: 441000 frames at 44100 Hz give 10 s. A negative
    // total yields a length of 0.
    int Open()
    {
        const int result = file_.Open(*source_);
        if (result != error::ok)
            return result;
        const ogg_int64_t total = ov_pcm_total(file_.Get(), -1);
        length_ = total > 0 ? double(total) / file_.Rate() : 0.0;
        return error::ok;
    }

    int Channels() const override { return file_.Channels(); }
    int Rate() const override { return file_.Rate(); }

    // Frames arrive planar, at most 4096 per call, and are interleaved, so out must hold frames *
    // Channels() floats. Up to 63 holes in a row are skipped; the 64th, any other error, the end
    // or a link with another channel count sets ended_, and every later Read returns 0 until a
    // Seek.
    std::size_t Read(float* out, std::size_t frames) override
    {
        std::size_t done = 0;
        int holes = 0;
        const std::size_t channels = std::size_t(file_.Channels());
        while (done < frames && !ended_) {
            float** planes = nullptr;
            int link = 0;
            const long got = ov_read_float(file_.Get(), &planes, int(std::min<std::size_t>(frames - done, 4096)), &link);
            if (got == OV_HOLE && ++holes < max_holes_in_a_row)
                continue;
            if (got <= 0 || !file_.SameLayout(link)) {
                ended_ = true;
                break;
            }
            holes = 0;
            for (long i = 0; i < got; ++i)
                for (std::size_t c = 0; c < channels; ++c)
                    out[(done + std::size_t(i)) * channels + c] = planes[c][i];
            done += std::size_t(got);
        }
        return done;
    }

    bool Seek(double seconds) override
    {
        // Negative times seek to frame 0; 1.5 s at 48000 Hz is frame 72000. Clearing ended_ lets a
        // stream read to its end play again.
        const ogg_int64_t frame = ogg_int64_t(std::max(0.0, seconds) * file_.Rate());
        if (ov_pcm_seek(file_.Get(), frame) != 0)
            return false;
        ended_ = false;
        return true;
    }

    double Tell() const override
    {
        const ogg_int64_t frame = ov_pcm_tell(file_.Get());
        return frame > 0 ? double(frame) / file_.Rate() : 0.0;
    }

    double Length() const override { return length_; }

private:
    std::unique_ptr<IByteSource> source_; // declared first: the file reads it until it is cleared
    mutable COggFile file_; // vorbisfile's tell takes a non-const file
    double length_ = 0.0;
    bool ended_ = false;
};

} // namespace

bool IsOgg(const void* head, std::size_t size)
{
    return size >= 4 && std::memcmp(head, "OggS", 4) == 0;
}

int DecodeOgg(IByteSource& source, Pcm* pcm)
{
    COggFile file;
    const int result = file.Open(source);
    if (result != error::ok)
        return result;
    pcm->channels = file.Channels();
    pcm->rate = file.Rate();
    pcm->values.clear();

    // ov_read is asked for little-endian (0), 16-bit (2), signed (1) values; it returns bytes,
    // halved into values.
    std::int16_t block[4096];
    int holes = 0;
    for (;;) {
        int link = 0;
        const long got = ov_read(file.Get(), reinterpret_cast<char*>(block), int(sizeof block), 0, 2, 1, &link);
        // Unlike the stream, 64 holes in a row are fatal here: the 64th reaches the got < 0 test
        // and the whole decode fails with error::file_form.
        if (got == OV_HOLE && ++holes < max_holes_in_a_row)
            continue;
        if (got == 0 || (got > 0 && !file.SameLayout(link)))
            break;
        if (got < 0)
            return error::file_form;
        holes = 0;
        const std::size_t values = std::size_t(got) / sizeof(std::int16_t);
        if (pcm->values.size() + values > max_sample_values)
            return error::memory;
        pcm->values.insert(pcm->values.end(), block, block + values);
    }
    // Drops a trailing partial frame: 1001 values in stereo keep 1000.
    pcm->values.resize(pcm->values.size() - pcm->values.size() % std::size_t(pcm->channels));
    return pcm->values.empty() ? error::empty : error::ok;
}

std::unique_ptr<IStreamDecoder> OpenOggStream(std::unique_ptr<IByteSource> source, int* error)
{
    // On failure the stream, and the source it owns, is destroyed on return; *error carries Open's
    // code.
    auto stream = std::make_unique<COggStream>(std::move(source));
    *error = stream->Open();
    if (*error != error::ok)
        return nullptr;
    return stream;
}

} // namespace velmo::kernel_impl::audio
