// JPEG reader over libjpeg.  The source feeds libjpeg from the CFile through
// a 16 KiB buffer; fatal errors come back by a long jump into ReadJpeg.  A
// file that only lacks its end marker loads: the source supplies the marker,
// as libjpeg's own sources do.  Scan data that stops before the picture does
// (at an end marker or at the end of the file) is refused: libjpeg would
// fill the rest with grey and call it a success.
#include "libbitmapio/BitmapIOReaders.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>

#include <jerror.h>
#include <jpeglib.h>

namespace bitmapio {

namespace {

constexpr std::size_t kBufferSize = 16384;
// Progressive files may hold any number of scans; a hostile one holds
// thousands of tiny ones.
constexpr int kMaxScans = 1000;

struct ErrorManager {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    // The components that took part in a scan, one bit each.
    unsigned scanned;
    // The source reached the end of the file and supplied the end marker.
    bool end_supplied;
};

struct SourceManager {
    jpeg_source_mgr manager;
    CBitmapIO::CFile* file;
    bool started;
    JOCTET buffer[kBufferSize];
};

[[noreturn]] void Stop(j_common_ptr info, const char* text)
{
    auto* errors = reinterpret_cast<ErrorManager*>(info->err);
    std::snprintf(errors->message, JMSG_LENGTH_MAX, "%s", text);
    std::longjmp(errors->jump, 1);
}

[[noreturn]] void OnErrorExit(j_common_ptr info)
{
    auto* errors = reinterpret_cast<ErrorManager*>(info->err);
    info->err->format_message(info, errors->message);
    std::longjmp(errors->jump, 1);
}

// Warnings are dropped but one: a scan whose data ends before its last block
// (libjpeg met a marker, the real end marker or the one the source supplies
// at the end of the file, while it still needed bits).  libjpeg would go on
// with invented blocks; stop at once instead.
void OnMessage(j_common_ptr info, int level)
{
    if (level >= 0)
        return;
    if (info->err->msg_code == JWRN_HIT_MARKER)
        Stop(info, "truncated data");
    if (info->err->msg_code == JWRN_JPEG_EOF)
        reinterpret_cast<ErrorManager*>(info->err)->end_supplied = true;
}

// The components of the scan being read, noted for the check that every
// component had one.
void NoteScanComponents(j_decompress_ptr info)
{
    auto* errors = reinterpret_cast<ErrorManager*>(info->err);
    for (int i = 0; i < info->comps_in_scan && i < MAX_COMPS_IN_SCAN; ++i) {
        const int index = info->cur_comp_info[i] != nullptr ? info->cur_comp_info[i]->component_index : -1;
        if (index >= 0 && index < MAX_COMPONENTS)
            errors->scanned |= 1u << index;
    }
}

// Whether every coefficient of every component got its full precision.
// libjpeg keeps, per coefficient of a progressive file, -1 until a scan
// codes it, then the low bits still to come; sequential files code all.
bool CoefficientsComplete(const jpeg_decompress_struct& info)
{
    if (!info.progressive_mode || info.coef_bits == nullptr)
        return true;
    for (int c = 0; c < info.num_components; ++c)
        for (int k = 0; k < DCTSIZE2; ++k)
            if (info.coef_bits[c][k] != 0)
                return false;
    return true;
}

// libjpeg calls it before it reads on, so it sees every scan.
void OnProgress(j_common_ptr info)
{
    if (!info->is_decompressor)
        return;
    auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
    if (decompress->input_scan_number > kMaxScans)
        Stop(info, "too many scans");
    NoteScanComponents(decompress);
}

void InitSource(j_decompress_ptr info)
{
    reinterpret_cast<SourceManager*>(info->src)->started = false;
}

boolean FillInputBuffer(j_decompress_ptr info)
{
    auto* source = reinterpret_cast<SourceManager*>(info->src);
    long count = source->file->Read(source->buffer, static_cast<long>(kBufferSize));
    if (count <= 0) {
        if (!source->started)
            ERREXIT(info, JERR_INPUT_EMPTY);
        // Supply the end marker, as libjpeg's own sources do: a file that
        // only lacks it loads, a scan that still needed data meets it and
        // is refused (OnMessage).
        WARNMS(info, JWRN_JPEG_EOF);
        source->buffer[0] = 0xFF;
        source->buffer[1] = JPEG_EOI;
        count = 2;
    }
    source->manager.next_input_byte = source->buffer;
    source->manager.bytes_in_buffer = static_cast<std::size_t>(count);
    source->started = true;
    return TRUE;
}

void SkipInputData(j_decompress_ptr info, long count)
{
    if (count <= 0)
        return;
    jpeg_source_mgr* source = info->src;
    while (count > static_cast<long>(source->bytes_in_buffer)) {
        count -= static_cast<long>(source->bytes_in_buffer);
        FillInputBuffer(info);
    }
    source->next_input_byte += count;
    source->bytes_in_buffer -= static_cast<std::size_t>(count);
}

void TermSource(j_decompress_ptr) {}

// The part of ReadJpeg under the long-jump target: no object with a
// destructor is made here.
bool Decode(jpeg_decompress_struct& info, const ErrorManager& errors, CBitmapIO& picture, int default_alpha,
            bool alpha_only, int component)
{
    jpeg_read_header(&info, TRUE);
    NoteScanComponents(&info);
    if (info.image_width > static_cast<unsigned>(CBitmapIO::kMaxSide) ||
        info.image_height > static_cast<unsigned>(CBitmapIO::kMaxSide) ||
        static_cast<long long>(info.image_width) * info.image_height > CBitmapIO::kMaxPixels)
        return picture.Fail("picture is too large");
    jpeg_start_decompress(&info);
    const int components = info.output_components;
    if (components != 1 && components != 3)
        return picture.Fail(std::to_string(components) + " colour components are not supported");
    const int width = static_cast<int>(info.output_width);
    const int height = static_cast<int>(info.output_height);
    if (alpha_only) {
        if (picture.GetWidth() != width || picture.GetHeight() != height)
            return picture.Fail("alpha picture of another size");
    } else if (!picture.Allocate(width, height)) {
        return false;
    }

    // Rows are decoded straight into the picture's rows and become pixels in
    // place; an alpha-only load decodes into a row of its own.
    JSAMPARRAY scratch = alpha_only ? (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                                                static_cast<JDIMENSION>(width * components), 1)
                                    : nullptr;
    const int channel = components == 3 ? component : 0;
    while (info.output_scanline < info.output_height) {
        const int y = static_cast<int>(info.output_scanline);
        JSAMPROW row = alpha_only ? scratch[0] : picture.Row(y);
        jpeg_read_scanlines(&info, &row, 1);
        if (!alpha_only) {
            ExpandRow(picture, y, row, components, static_cast<std::uint8_t>(default_alpha));
            continue;
        }
        std::uint8_t* out = picture.Row(y);
        for (int x = 0; x < width; ++x)
            out[x * 4 + 3] = row[x * components + channel];
    }
    // Files of several scans are read whole before the first row comes out.
    // One that ends before some component's first scan leaves that component
    // invented.  A progressive file may end early at its end marker, every
    // block coarser; one that reaches the end of the file with coefficients
    // unfinished was cut short, not merely left without its end marker.
    if (errors.scanned != (1u << info.num_components) - 1 ||
        (errors.end_supplied && !CoefficientsComplete(info)))
        return picture.Fail("truncated data");
    jpeg_finish_decompress(&info);
    return true;
}

} // namespace

bool ReadJpeg(CBitmapIO& picture, CBitmapIO::CFile& file, int default_alpha, bool alpha_only, int component)
{
    if (component < 0 || component > 2)
        return picture.Fail("colour component " + std::to_string(component) + " does not exist");

    // Both records are large and must outlive the long jump: keep them off the
    // stack frame that libjpeg jumps across.
    auto errors = std::make_unique<ErrorManager>();
    auto source = std::make_unique<SourceManager>();
    jpeg_decompress_struct info{};
    info.err = jpeg_std_error(&errors->manager);
    errors->manager.error_exit = OnErrorExit;
    errors->manager.emit_message = OnMessage;
    errors->message[0] = '\0';
    errors->scanned = 0;
    errors->end_supplied = false;
    jpeg_progress_mgr progress{};
    progress.progress_monitor = OnProgress;

    volatile bool decoded = false;
    if (setjmp(errors->jump) == 0) {
        jpeg_create_decompress(&info);
        info.progress = &progress;
        source->manager.init_source = InitSource;
        source->manager.fill_input_buffer = FillInputBuffer;
        source->manager.skip_input_data = SkipInputData;
        source->manager.resync_to_restart = jpeg_resync_to_restart;
        source->manager.term_source = TermSource;
        source->manager.bytes_in_buffer = 0;
        source->manager.next_input_byte = nullptr;
        source->file = &file;
        info.src = &source->manager;
        decoded = Decode(info, *errors, picture, default_alpha, alpha_only, component);
    } else {
        picture.Fail(errors->message);
    }
    jpeg_destroy_decompress(&info);
    return decoded;
}

} // namespace bitmapio
