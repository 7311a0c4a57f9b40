// Fuzzes the WAV reader: the RIFF chunk walk and format checks, then decoding
// the frames both whole (as a sample) and streamed (as music).  Any input must
// be refused with an error code or read without touching memory outside it.
// Fuzz targets see only the public headers: reach the reader by its path.
#include "kernel/audio/impl/wav_reader.h"

#include <cstdint>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    namespace audio = velmo::kernel_impl::audio;
    // A copy of exactly `size` bytes, so a read past the end is caught.
    const std::vector<std::uint8_t> bytes(data, data + size);

    audio::CMemorySource source(bytes.data(), bytes.size());
    audio::WavFormat format;
    if (audio::ParseWavHeader(source, &format) != audio::error::ok)
        return 0;

    audio::Pcm pcm;
    if (audio::DecodeWav(source, &pcm) == audio::error::ok && pcm.Frames() > format.frames)
        __builtin_trap(); // more frames than the header promised

    int result = 0;
    std::unique_ptr<audio::IStreamDecoder> stream =
        audio::OpenWavStream(std::make_unique<audio::CMemorySource>(bytes.data(), bytes.size()), &result);
    if (stream) {
        std::vector<float> out(2 * 4096);
        std::uint64_t total = 0;
        for (std::size_t got; (got = stream->Read(out.data(), 4096)) > 0;)
            total += got;
        if (total != format.frames)
            __builtin_trap();
        stream->Seek(stream->Length() / 2);
        stream->Read(out.data(), 4096);
    }
    return 0;
}
