// Ogg Vorbis through libvorbisfile: decoded whole into a sample, or streamed
// while it plays.  Mono and stereo files only; a chained file stops at the
// first link whose channel count differs from the first.
#pragma once

#include "audio_source.h"
#include "byte_source.h"

#include <cstddef>
#include <memory>

namespace velmo::kernel_impl::audio {

// True when the bytes start an Ogg page ("OggS").
bool IsOgg(const void* head, std::size_t size);

int DecodeOgg(IByteSource& source, Pcm* pcm);

std::unique_ptr<IStreamDecoder> OpenOggStream(std::unique_ptr<IByteSource> source, int* error);

} // namespace velmo::kernel_impl::audio
