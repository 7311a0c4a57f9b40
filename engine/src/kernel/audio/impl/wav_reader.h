// RIFF WAVE files: integer PCM of 8 to 32 bits and IEEE float of 32 or 64
// bits (plain or WAVE_FORMAT_EXTENSIBLE), mono or stereo.  The header walk
// checks every chunk against the source's size, so a damaged or hostile file
// ends in an error code, never in a read outside the file.
#pragma once

#include "audio_source.h"
#include "byte_source.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace velmo::kernel_impl::audio {

struct WavFormat {
    int channels = 0;
    int rate = 0;
    int bytes_per_sample = 0; // container size of one value
    bool is_float = false;
    std::uint64_t data_offset = 0;
    std::uint64_t frames = 0; // whole frames inside the file
};

// True when the first 12 bytes read "RIFF", any size, "WAVE".
bool IsWav(const void* head, std::size_t size);

// Reads the header from `source`; an error code of audio_source.h
// (file_form, format or empty) or error::ok.
int ParseWavHeader(IByteSource& source, WavFormat* format);

// Decodes the whole file into 16-bit values.
int DecodeWav(IByteSource& source, Pcm* pcm);

// A stream over the file's frames, as float; null with *error set on failure.
std::unique_ptr<IStreamDecoder> OpenWavStream(std::unique_ptr<IByteSource> source, int* error);

} // namespace velmo::kernel_impl::audio
