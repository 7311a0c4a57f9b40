// JPEG 2000 reader (JP2 files) over OpenJPEG 2.  The data is copied once into
// a buffer that the decoder's stream reads.  The decoder runs in strict mode,
// so a truncated code stream is an error rather than a blurred picture.
#include "libbitmapio/BitmapIOReaders.h"

#include <openjpeg.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace bitmapio {

namespace {

// Decodes a JP2 file by reading everything from the file's position to its end into a vector and
// handing that buffer to OpenJPEG through the MemoryStream callbacks. The header's size and the
// total of all component samples are checked against the limits before opj_decode allocates for
// them. Samples are then turned into bytes by SampleByte and written into the picture. Decoder
// frees the OpenJPEG objects on every return once it exists, and the first error OpenJPEG reports
// becomes the failure text.
struct MemoryStream {
    const std::uint8_t* data = nullptr;
    OPJ_SIZE_T size = 0;
    OPJ_SIZE_T position = 0;
};

// Copies up to count bytes and moves on; with nothing left it returns (OPJ_SIZE_T)-1, which
// OpenJPEG takes as the end of the stream.
OPJ_SIZE_T StreamRead(void* buffer, OPJ_SIZE_T count, void* user)
{
    auto* stream = static_cast<MemoryStream*>(user);
    const OPJ_SIZE_T available = stream->size - stream->position;
    if (available == 0)
        return static_cast<OPJ_SIZE_T>(-1);
    count = std::min(count, available);
    std::memcpy(buffer, stream->data + stream->position, count);
    stream->position += count;
    return count;
}

// Moves by count, clamped to the buffer in either direction, and returns the distance actually
// moved: from position 10, a skip of -20 returns -10.
OPJ_OFF_T StreamSkip(OPJ_OFF_T count, void* user)
{
    auto* stream = static_cast<MemoryStream*>(user);
    if (count < 0) {
        const auto back = std::min(static_cast<OPJ_SIZE_T>(-count), stream->position);
        stream->position -= back;
        return -static_cast<OPJ_OFF_T>(back);
    }
    const auto ahead = std::min(static_cast<OPJ_SIZE_T>(count), stream->size - stream->position);
    stream->position += ahead;
    return static_cast<OPJ_OFF_T>(ahead);
}

// Offsets from 0 up to size inclusive are accepted; anything else fails and leaves the position
// unchanged.
OPJ_BOOL StreamSeek(OPJ_OFF_T offset, void* user)
{
    auto* stream = static_cast<MemoryStream*>(user);
    if (offset < 0 || static_cast<OPJ_SIZE_T>(offset) > stream->size)
        return OPJ_FALSE;
    stream->position = static_cast<OPJ_SIZE_T>(offset);
    return OPJ_TRUE;
}

// Keeps only the first message as the failure text, with trailing newlines removed.
void OnError(const char* message, void* user)
{
    auto* text = static_cast<std::string*>(user);
    if (text->empty() && message != nullptr) {
        *text = message;
        while (!text->empty() && text->back() == '\n')
            text->pop_back();
    }
}

// The decoder, the stream and the image, released together.
struct Decoder {
    opj_codec_t* codec = nullptr;
    opj_stream_t* stream = nullptr;
    opj_image_t* image = nullptr;

    ~Decoder()
    {
        if (image != nullptr)
            opj_image_destroy(image);
        if (stream != nullptr)
            opj_stream_destroy(stream);
        if (codec != nullptr)
            opj_destroy_codec(codec);
    }
};

// A component's sample as a byte: unsigned, the top eight bits of wider ones.
int SampleByte(const opj_image_comp_t& component, OPJ_INT32 value)
{
    // Signed samples are shifted up by half their range: a 12-bit -2048 becomes 0 and 2047 becomes
    // 4095, whose top eight bits give 255. Precisions below 8 are not scaled up, and precisions of
    // 32 and above are not shifted.
    if (component.sgnd && component.prec > 0 && component.prec <= 31)
        value += 1 << (component.prec - 1);
    if (component.prec > 8 && component.prec <= 31)
        value >>= component.prec - 8;
    return std::clamp(value, 0, 255);
}

} // namespace

bool ReadJ2k(CBitmapIO& picture, CBitmapIO::CFile& file, int default_alpha)
{
    const long start = file.Tell();
    // Relies on Seek returning the new position to work out how many bytes remain, then goes back
    // to start.
    const long end = file.Seek(0, 2);
    file.Seek(start, 0);
    if (end - start <= 0)
        return picture.Fail("no data");
    std::vector<std::uint8_t> data(static_cast<std::size_t>(end - start));
    if (!ReadExact(file, data.data(), end - start))
        return picture.Fail("truncated data");

    std::string message;
    // data, memory and message are declared before decoder, so they outlive the codec and stream
    // that point at them.
    MemoryStream memory{data.data(), data.size(), 0};
    Decoder decoder;
    decoder.codec = opj_create_decompress(OPJ_CODEC_JP2);
    decoder.stream = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE);
    if (decoder.codec == nullptr || decoder.stream == nullptr)
        return picture.Fail("OpenJPEG could not start");
    opj_set_error_handler(decoder.codec, OnError, &message);
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    if (!opj_setup_decoder(decoder.codec, &parameters) || !opj_decoder_set_strict_mode(decoder.codec, OPJ_TRUE))
        return picture.Fail("OpenJPEG could not start");
    opj_stream_set_user_data(decoder.stream, &memory, nullptr);
    opj_stream_set_user_data_length(decoder.stream, memory.size);
    opj_stream_set_read_function(decoder.stream, StreamRead);
    opj_stream_set_skip_function(decoder.stream, StreamSkip);
    opj_stream_set_seek_function(decoder.stream, StreamSeek);

    if (!opj_read_header(decoder.stream, decoder.codec, &decoder.image) || decoder.image == nullptr)
        return picture.Fail(message.empty() ? "bad header" : message);
    // The picture spans the image's right and bottom edges from (0, 0).
    const opj_image_t& header = *decoder.image;
    if (header.numcomps == 0 || header.x1 == 0 || header.y1 == 0)
        return picture.Fail("empty picture");
    // Every component's samples are counted because decoding allocates all of them before the
    // picture exists: four 8192 x 8192 components make 4 x kMaxPixels and just pass.
    long long samples = 0;
    for (OPJ_UINT32 c = 0; c < header.numcomps; ++c)
        samples += static_cast<long long>(header.comps[c].w) * header.comps[c].h;
    if (header.x1 > static_cast<OPJ_UINT32>(CBitmapIO::kMaxSide) ||
        header.y1 > static_cast<OPJ_UINT32>(CBitmapIO::kMaxSide) ||
        static_cast<long long>(header.x1) * header.y1 > CBitmapIO::kMaxPixels || samples > 4 * CBitmapIO::kMaxPixels)
        return picture.Fail("picture is too large");
    if (!opj_decode(decoder.codec, decoder.stream, decoder.image) ||
        !opj_end_decompress(decoder.codec, decoder.stream))
        return picture.Fail(message.empty() ? "broken code stream" : message);

    const opj_image_t& image = *decoder.image;
    // Three components become red, green and blue; with any other count only component 0 is used,
    // as grey, and the rest are ignored.
    const int channels = image.numcomps == 3 ? 3 : 1;
    for (int c = 0; c < channels; ++c) {
        if (image.comps[c].data == nullptr || image.comps[c].dx == 0 || image.comps[c].dy == 0)
            return picture.Fail("component without samples");
    }
    if (!picture.Allocate(image.x1, image.y1))
        return false;
    const int offsets[3] = {picture.RedIndex(), 1, picture.BlueIndex()};
    for (OPJ_UINT32 y = 0; y < image.y1; ++y) {
        std::uint8_t* out = picture.Row(static_cast<int>(y));
        for (OPJ_UINT32 x = 0; x < image.x1; ++x, out += 4) {
            for (int c = 0; c < channels; ++c) {
                // Components may be subsampled and start right of or below
                // the origin; samples they lack are black.
                const opj_image_comp_t& component = image.comps[c];
                // A sample's coordinates are the pixel divided by the subsampling, less the
                // component's offset; with dx 2 and x0 0, pixel 5 reads sample 2.
                const long long sx = static_cast<long long>(x / component.dx) - component.x0;
                const long long sy = static_cast<long long>(y / component.dy) - component.y0;
                int value = 0;
                if (sx >= 0 && sy >= 0 && sx < component.w && sy < component.h)
                    value = SampleByte(component, component.data[sy * component.w + sx]);
                out[offsets[c]] = static_cast<std::uint8_t>(value);
            }
            // Grey was written at the red index; copy it to all three colour bytes.
            if (channels == 1)
                out[0] = out[1] = out[2] = out[offsets[0]];
            out[3] = static_cast<std::uint8_t>(default_alpha);
        }
    }
    return true;
}

} // namespace bitmapio
