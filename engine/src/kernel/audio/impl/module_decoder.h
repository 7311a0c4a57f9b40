// Tracker modules (MOD, S3M, XM, IT and the other formats libopenmpt reads),
// rendered in stereo at the output rate.  A module loops by itself, back to
// its own restart position, so songs with an intro loop the way they were
// written.
#pragma once

#include "audio_source.h"

#include <cstddef>
#include <memory>

namespace velmo::kernel_impl::audio {

// Null with *error = error::file_form when the bytes are not a module it can load.
std::unique_ptr<IStreamDecoder> OpenModule(const void* data, std::size_t size, int rate, int* error);

} // namespace velmo::kernel_impl::audio
