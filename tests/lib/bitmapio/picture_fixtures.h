// Pictures made in memory for the decoder tests: PNG, JPEG and JPEG 2000
// written with their own libraries, TGA, DDS and PSD assembled byte by byte.
#pragma once

#include <openjpeg.h>
#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <jpeglib.h>
#include <string>
#include <vector>

namespace fixtures {

using Bytes = std::vector<std::uint8_t>;

inline void PutLe16(Bytes& b, unsigned v)
{
    // Low byte first; only the low 16 bits of `v` are written.
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void PutLe32(Bytes& b, std::uint32_t v)
{
    // The low half goes first, e.g. 0x11223344 gives 44 33 22 11.
    PutLe16(b, v & 0xFFFF);
    PutLe16(b, v >> 16);
}
inline void PutBe16(Bytes& b, unsigned v)
{
    // High byte first.
    b.push_back(static_cast<std::uint8_t>(v >> 8));
    b.push_back(static_cast<std::uint8_t>(v));
}
inline void PutBe32(Bytes& b, std::uint32_t v)
{
    // The high half goes first, e.g. 0x11223344 gives 11 22 33 44.
    PutBe16(b, v >> 16);
    PutBe16(b, v & 0xFFFF);
}
inline void Append(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }

// --- PNG -------------------------------------------------------------------

struct PngSpec {
    int width = 1;
    int height = 1;
    int colour_type = PNG_COLOR_TYPE_RGB;
    int bit_depth = 8;
    // Selects Adam7 interlacing in the IHDR.
    bool interlaced = false;
    Bytes rows;          // packed rows as PNG stores them (16-bit samples big-endian)
    Bytes palette;       // r, g, b triples
    Bytes transparency;  // tRNS: alpha per palette entry, or one grey / RGB 16-bit value
};

inline Bytes EncodePng(const PngSpec& spec)
{
    Bytes out;
    // Default libpng error handling is used: an error longjmps back to the setjmp below, which
    // frees the structs and returns an empty result.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    // Every write appends to `out`, reached through the io pointer; no flush callback is given.
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, size_t length) {
            auto* target = static_cast<Bytes*>(png_get_io_ptr(p));
            target->insert(target->end(), data, data + length);
        },
        nullptr);
    png_set_IHDR(png, info, spec.width, spec.height, spec.bit_depth, spec.colour_type,
                 spec.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> palette;
    // Only whole r, g, b triples become entries; a trailing partial triple is dropped.
    for (std::size_t i = 0; i + 2 < spec.palette.size(); i += 3)
        palette.push_back(png_color{spec.palette[i], spec.palette[i + 1], spec.palette[i + 2]});
    if (!palette.empty())
        png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    png_color_16 trans_colour{};
    // For palette pictures the bytes are one alpha per entry. Otherwise the first two bytes are a
    // big-endian 16-bit grey value, so at least two are needed, and six or more also fill red,
    // green and blue.
    if (!spec.transparency.empty()) {
        if (spec.colour_type == PNG_COLOR_TYPE_PALETTE) {
            png_set_tRNS(png, info, spec.transparency.data(), static_cast<int>(spec.transparency.size()), nullptr);
        } else {
            trans_colour.gray = static_cast<png_uint_16>(spec.transparency[0] << 8 | spec.transparency[1]);
            if (spec.transparency.size() >= 6) {
                trans_colour.red = static_cast<png_uint_16>(spec.transparency[0] << 8 | spec.transparency[1]);
                trans_colour.green = static_cast<png_uint_16>(spec.transparency[2] << 8 | spec.transparency[3]);
                trans_colour.blue = static_cast<png_uint_16>(spec.transparency[4] << 8 | spec.transparency[5]);
            }
            png_set_tRNS(png, info, nullptr, 0, &trans_colour);
        }
    }
    png_write_info(png, info);
    // Every row gets the same share of `rows`, so `height` must be positive and `rows` must hold
    // whole rows.
    const std::size_t row_bytes = spec.rows.size() / static_cast<std::size_t>(spec.height);
    std::vector<png_bytep> rows;
    for (int y = 0; y < spec.height; ++y)
        rows.push_back(const_cast<png_bytep>(spec.rows.data() + y * row_bytes));
    // png_write_image takes the whole picture at once, so interlaced output needs no per-pass loop
    // here.
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// --- JPEG ------------------------------------------------------------------

// `pixels`: width x height x components bytes.  `scans`, when given, is the
// scan script (for instance one component per scan); `restart_interval`
// puts a restart marker after that many MCUs.
inline Bytes EncodeJpeg(int width, int height, int components, const Bytes& pixels, bool progressive = false,
                        const std::vector<jpeg_scan_info>& scans = {}, unsigned restart_interval = 0)
{
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    // libjpeg's standard error manager ends the process on a fatal error, so this function has no
    // failure return.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // libjpeg allocates and grows `buffer`, and `size` is valid after jpeg_finish_compress. The
    // buffer is released with free once copied.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = components;
    // Only 1 (grey) or 3 (RGB) components match the colour space chosen here.
    info.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    // jpeg_set_defaults reads in_color_space, so it must come after it is set. It also resets the
    // scan script and restart interval, which are set later for that reason.
    jpeg_set_defaults(&info);
    // Quality 100 with baseline forced, which keeps the decoded colours within a few levels.
    jpeg_set_quality(&info, 100, TRUE);
    if (progressive)
        jpeg_simple_progression(&info);
    // A given script replaces any progression set just above.
    if (!scans.empty()) {
        info.scan_info = scans.data();
        info.num_scans = static_cast<int>(scans.size());
    }
    // Counted in MCUs; 0 writes no restart markers.
    info.restart_interval = restart_interval;
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        // Row `next_scanline` begins width * components bytes per row into `pixels`.
        JSAMPROW row = const_cast<JSAMPROW>(pixels.data() + info.next_scanline * width * components);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    Bytes out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

// --- JPEG 2000 -------------------------------------------------------------

// A lossless JP2 file; `pixels` is planar: component after component.
inline Bytes EncodeJp2(int width, int height, int components, const Bytes& pixels)
{
    // Each component is 8-bit unsigned, full size, with no subsampling.
    std::vector<opj_image_cmptparm_t> parameters(static_cast<std::size_t>(components));
    for (auto& p : parameters) {
        p = opj_image_cmptparm_t{};
        p.dx = p.dy = 1;
        p.w = static_cast<OPJ_UINT32>(width);
        p.h = static_cast<OPJ_UINT32>(height);
        p.prec = 8;
        p.sgnd = 0;
    }
    // Three components are declared sRGB; any other count is declared grey.
    opj_image_t* image = opj_image_create(static_cast<OPJ_UINT32>(components), parameters.data(),
                                          components == 3 ? OPJ_CLRSPC_SRGB : OPJ_CLRSPC_GRAY);
    // The image area ends at width x height.
    image->x1 = static_cast<OPJ_UINT32>(width);
    image->y1 = static_cast<OPJ_UINT32>(height);
    // Copies from planar `pixels`: component c, sample i sits at c * width * height + i.
    for (int c = 0; c < components; ++c)
        for (int i = 0; i < width * height; ++i)
            image->comps[c].data[i] = pixels[static_cast<std::size_t>(c * width * height + i)];

    opj_cparameters_t settings;
    opj_set_default_encoder_parameters(&settings);
    // A single layer at rate 0 asks OpenJPEG for lossless coding.
    settings.tcp_numlayers = 1;
    settings.tcp_rates[0] = 0;
    settings.cp_disto_alloc = 1;
    settings.numresolution = 2;
    opj_codec_t* codec = opj_create_compress(OPJ_CODEC_JP2);
    opj_setup_encoder(codec, &settings, image);

    // An in-memory output stream: writes land at `position`, which skip and seek may move, and the
    // buffer grows to fit.
    struct Sink {
        Bytes bytes;
        std::size_t position = 0;
    } sink;
    opj_stream_t* stream = opj_stream_default_create(OPJ_FALSE);
    opj_stream_set_user_data(stream, &sink, nullptr);
    // The write callback grows the buffer to cover the write and copies at `position`. It always
    // reports the full count as written.
    opj_stream_set_write_function(stream, [](void* buffer, OPJ_SIZE_T count, void* user) -> OPJ_SIZE_T {
        auto* s = static_cast<Sink*>(user);
        if (s->bytes.size() < s->position + count)
            s->bytes.resize(s->position + count);
        std::memcpy(s->bytes.data() + s->position, buffer, count);
        s->position += count;
        return count;
    });
    // Skipping advances `position` and extends the buffer, so a later seek back and rewrite finds
    // the bytes in place.
    opj_stream_set_skip_function(stream, [](OPJ_OFF_T count, void* user) -> OPJ_OFF_T {
        auto* s = static_cast<Sink*>(user);
        s->position += static_cast<std::size_t>(count);
        if (s->bytes.size() < s->position)
            s->bytes.resize(s->position);
        return count;
    });
    opj_stream_set_seek_function(stream, [](OPJ_OFF_T offset, void* user) -> OPJ_BOOL {
        static_cast<Sink*>(user)->position = static_cast<std::size_t>(offset);
        return OPJ_TRUE;
    });
    // The && chain stops at the first failing step. The stream, codec and image are released
    // either way, and failure yields empty bytes.
    const bool ok = opj_start_compress(codec, image, stream) && opj_encode(codec, stream) &&
                    opj_end_compress(codec, stream);
    opj_stream_destroy(stream);
    opj_destroy_codec(codec);
    opj_image_destroy(image);
    return ok ? sink.bytes : Bytes();
}

// --- TGA -------------------------------------------------------------------

struct TgaSpec {
    // The defaults give an uncompressed true-colour image (type 2), 24 bits per pixel, with
    // descriptor 0x20 putting the origin at the top left.
    int image_type = 2;
    int width = 1;
    int height = 1;
    int depth = 24;
    int descriptor = 0x20;
    Bytes id;
    int map_length = 0;
    int map_entry_bits = 0;
    Bytes map;
    Bytes data;
};

inline Bytes EncodeTga(const TgaSpec& spec)
{
    Bytes b;
    // Writes the 18-byte TGA header. The colour-map flag is set only when map_length is positive,
    // and the map start and the x/y origin are written as 0. The id, map and pixel data follow in
    // that order.
    b.push_back(static_cast<std::uint8_t>(spec.id.size()));
    b.push_back(spec.map_length > 0 ? 1 : 0);
    b.push_back(static_cast<std::uint8_t>(spec.image_type));
    PutLe16(b, 0);
    PutLe16(b, static_cast<unsigned>(spec.map_length));
    b.push_back(static_cast<std::uint8_t>(spec.map_entry_bits));
    PutLe16(b, 0);
    PutLe16(b, 0);
    PutLe16(b, static_cast<unsigned>(spec.width));
    PutLe16(b, static_cast<unsigned>(spec.height));
    b.push_back(static_cast<std::uint8_t>(spec.depth));
    b.push_back(static_cast<std::uint8_t>(spec.descriptor));
    Append(b, spec.id);
    Append(b, spec.map);
    Append(b, spec.data);
    return b;
}

// --- DDS -------------------------------------------------------------------

struct DdsSpec {
    // 0x1007 sets caps, height, width and pixel-format flags.
    std::uint32_t flags = 0x1007; // caps, height, width, pixel format
    std::uint32_t width = 4;
    std::uint32_t height = 4;
    std::uint32_t pitch_or_size = 0;
    std::uint32_t depth = 0;
    // 0x4 marks the pixel format as FourCC-coded.
    std::uint32_t pixel_flags = 0x4;
    std::string four_cc = "DXT1";
    std::uint32_t bits = 0;
    std::uint32_t masks[4] = {0, 0, 0, 0}; // red, green, blue, alpha
    // 0x1000 is the texture caps bit.
    std::uint32_t caps = 0x1000;
    std::uint32_t caps2 = 0;
    Bytes data;
};

inline Bytes EncodeDds(const DdsSpec& spec)
{
    // After the magic comes the 124-byte header. Seven fields and 11 reserved words make 72 bytes;
    // the 32-byte pixel format brings it to 104; caps, caps2 and three more zero words bring it to
    // 124.
    Bytes b = {'D', 'D', 'S', ' '};
    PutLe32(b, 124);
    PutLe32(b, spec.flags);
    PutLe32(b, spec.height);
    PutLe32(b, spec.width);
    PutLe32(b, spec.pitch_or_size);
    PutLe32(b, spec.depth);
    PutLe32(b, 0); // mip maps
    for (int i = 0; i < 11; ++i)
        PutLe32(b, 0);
    PutLe32(b, 32);
    PutLe32(b, spec.pixel_flags);
    for (int i = 0; i < 4; ++i)
        b.push_back(i < static_cast<int>(spec.four_cc.size()) ? static_cast<std::uint8_t>(spec.four_cc[i]) : 0);
    PutLe32(b, spec.bits);
    for (std::uint32_t mask : spec.masks)
        PutLe32(b, mask);
    PutLe32(b, spec.caps);
    PutLe32(b, spec.caps2);
    PutLe32(b, 0);
    PutLe32(b, 0);
    PutLe32(b, 0);
    Append(b, spec.data);
    return b;
}

// --- PSD -------------------------------------------------------------------

struct PsdSpec {
    // The defaults give 8-bit RGB (mode 3) with three channels and raw data (compression 0).
    int channels = 3;
    std::uint32_t width = 1;
    std::uint32_t height = 1;
    int depth = 8;
    int mode = 3;
    Bytes colour_data;
    int compression = 0;
    Bytes data; // planar channel data (PackBits row counts included when compressed)
};

inline Bytes EncodePsd(const PsdSpec& spec)
{
    // Writes the signature, version 1, six reserved zero bytes, the channel count, then the
    // big-endian height and width, depth and mode. The colour-mode data, image-resource and layer
    // sections follow, each with a 32-bit length, then the compression code and the image data.
    Bytes b = {'8', 'B', 'P', 'S'};
    PutBe16(b, 1);
    for (int i = 0; i < 6; ++i)
        b.push_back(0);
    PutBe16(b, static_cast<unsigned>(spec.channels));
    PutBe32(b, spec.height);
    PutBe32(b, spec.width);
    PutBe16(b, static_cast<unsigned>(spec.depth));
    PutBe16(b, static_cast<unsigned>(spec.mode));
    PutBe32(b, static_cast<std::uint32_t>(spec.colour_data.size()));
    Append(b, spec.colour_data);
    PutBe32(b, 4); // image resources: 4 bytes nobody reads
    PutBe32(b, 0x11223344);
    PutBe32(b, 0); // no layers
    PutBe16(b, static_cast<unsigned>(spec.compression));
    Append(b, spec.data);
    return b;
}

} // namespace fixtures
