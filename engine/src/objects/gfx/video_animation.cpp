/*
 * Plays an Ogg Theora video file as a sprite's animation, frame by frame, into a texture. Stream
 * owns the file, the Ogg sync and stream states and the Theora decoder. Open reads and checks the
 * headers and sets the frame time, and ShowFrame decodes the next packet and converts its YCbCr
 * planes into the texture's 32-bit pixels. On the first frame, the sprite's texture, rectangle and
 * flips are saved and replaced; the destructor gives them back. Close drops only the stream, so
 * the last frame stays visible, and DoReset reopens the file from the start.
 */
#include "core/handles.h"
#include "kernel/graphics.h"
#include "kernel/log.h"
#include "objects/sprite.h"
#include "os/services.h"

#include <ogg/ogg.h>
#include <theora/theoradec.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace velmo {

namespace {

constexpr std::size_t chunk_size = 8192;
// Frames larger than the largest texture the engine makes are refused
// before the decoder allocates anything.
constexpr unsigned max_frame_side = 4096;

std::FILE* OpenFile(const std::string& path)
{
    // Files opened through the OS service are also read and closed through it, so both paths stay
    // paired.
    if (os_io.is_available())
        return os_io->OpenFile(path.c_str(), "rb");
    return std::fopen(path.c_str(), "rb");
}

std::size_t ReadFile(void* buffer, std::size_t size, std::FILE* file)
{
    if (os_io.is_available())
        return os_io->ReadFile(buffer, 1, size, file);
    return std::fread(buffer, 1, size, file);
}

void CloseFile(std::FILE* file)
{
    if (os_io.is_available())
        os_io->CloseFile(file);
    else
        std::fclose(file);
}

int PowerOfTwo(int n)
{
    // Returns the smallest power of two not below n, and at least 2. Example: 100 gives 128.
    int p = 2;
    while (p < n)
        p *= 2;
    return p;
}

} // namespace

struct CSpriteVideoAnimation::Stream {
    std::FILE* file = nullptr;
    ogg_sync_state sync{};
    ogg_stream_state video{};
    bool has_video = false;
    th_info info{};
    th_comment comment{};
    th_setup_info* setup = nullptr;
    th_dec_ctx* decoder = nullptr;

    Stream()
    {
        ogg_sync_init(&sync);
        th_info_init(&info);
        th_comment_init(&comment);
    }

    ~Stream()
    {
        // Tear-down runs in reverse order of set-up: the decoder before its setup data, the
        // streams, then the file.
        if (decoder != nullptr)
            th_decode_free(decoder);
        if (setup != nullptr)
            th_setup_free(setup);
        th_comment_clear(&comment);
        th_info_clear(&info);
        if (has_video)
            ogg_stream_clear(&video);
        ogg_sync_clear(&sync);
        if (file != nullptr)
            CloseFile(file);
    }

    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    // One chunk of the file into the sync layer; false at the end or on an error.
    bool ReadChunk()
    {
        char* buffer = ogg_sync_buffer(&sync, static_cast<long>(chunk_size));
        if (buffer == nullptr)
            return false;
        const std::size_t got = ReadFile(buffer, chunk_size, file);
        ogg_sync_wrote(&sync, static_cast<long>(got));
        // Zero bytes read means the end of the file or an error; both stop the caller.
        return got > 0;
    }

    // Reads the three Theora headers; null on success, else what went wrong.
    const char* ReadHeaders()
    {
        int headers = 0;
        ogg_page page;
        ogg_packet packet;
        for (;;) {
            while (ogg_sync_pageout(&sync, &page) > 0) {
                // The first beginning-of-stream page whose first packet is a Theora header is
                // taken as the video. Other streams' first pages are dropped, before and after
                // that.
                if (ogg_page_bos(&page)) {
                    if (has_video)
                        continue;
                    ogg_stream_state test;
                    if (ogg_stream_init(&test, ogg_page_serialno(&page)) != 0)
                        return "out of memory";
                    ogg_stream_pagein(&test, &page);
                    if (ogg_stream_packetout(&test, &packet) > 0 &&
                        th_decode_headerin(&info, &comment, &setup, &packet) > 0) {
                        video = test;
                        has_video = true;
                        // The identification header has been read; the comment and setup headers
                        // come next.
                        headers = 1;
                    } else {
                        ogg_stream_clear(&test);
                    }
                } else if (has_video) {
                    ogg_stream_pagein(&video, &page);
                }
                while (has_video && headers < 3) {
                    const int got = ogg_stream_packetout(&video, &packet);
                    if (got == 0)
                        break;
                    if (got < 0 || th_decode_headerin(&info, &comment, &setup, &packet) <= 0)
                        return "damaged Theora headers";
                    ++headers;
                }
                if (headers == 3)
                    return nullptr;
            }
            // Pages are exhausted, so more of the file is read. Running out first gives one of the
            // two error texts.
            if (!ReadChunk())
                return has_video ? "truncated Theora headers" : "no Theora stream";
        }
    }

    // The next packet of the video stream; false at the end of the file.
    bool NextPacket(ogg_packet& packet)
    {
        ogg_page page;
        for (;;) {
            const int got = ogg_stream_packetout(&video, &packet);
            if (got > 0)
                return true;
            if (got < 0)
                continue; // a gap in the data: take the next packet
            bool paged = false;
            while (!paged && ogg_sync_pageout(&sync, &page) > 0)
                paged = ogg_stream_pagein(&video, &page) == 0;
            if (!paged && !ReadChunk())
                return false;
        }
    }
};

CSpriteVideoAnimation::CSpriteVideoAnimation(const std::string& path, int mode) : path_(path), mode_(mode) {}

CSpriteVideoAnimation::~CSpriteVideoAnimation()
{
    Close();
    if (owner_ == nullptr)
        return;
    if (saved_) {
        owner_->SetTexture(saved_texture_);
        owner_->SetTextureRect(saved_rect_);
    }
    owner_->SetFlip(saved_flips_);
}

void CSpriteVideoAnimation::SetFlips(bool horizontal, bool vertical)
{
    h_flip_ = horizontal;
    v_flip_ = vertical;
    if (owner_ != nullptr && texture_)
        owner_->SetFlip((h_flip_ ? CSprite::flag_h_flip : 0u) | (v_flip_ ? CSprite::flag_v_flip : 0u));
}

bool CSpriteVideoAnimation::IsOpen() const { return stream_ != nullptr; }

void CSpriteVideoAnimation::SetMode(int mode)
{
    mode_ = mode;
    if (!playing_)
        StartOrReset(mode);
}

void CSpriteVideoAnimation::DoBind() { StartOrReset(mode_); }

void CSpriteVideoAnimation::DoReset()
{
    Close();
    frames_ = 0;
    // The first frame is decoded at once; if it fails, the stream is closed.
    if (Open() && !ShowFrame())
        Close();
}

void CSpriteVideoAnimation::ResetToFreeze() { Close(); }

bool CSpriteVideoAnimation::DoNextFrame()
{
    // A closed stream means the video has ended or failed.
    if (!stream_)
        return false;
    if (!ShowFrame()) {
        Close();
        return false;
    }
    ++frames_;
    return true;
}

void CSpriteVideoAnimation::Fail(const char* what)
{
    if (!failure_logged_ && kernel_log.is_available())
        kernel_log->Error("Video '%s': %s, not shown.", path_.c_str(), what);
    // Only the first failure of this animation is logged, so a failing reset repeated every loop
    // writes no more lines.
    failure_logged_ = true;
    Close();
}

void CSpriteVideoAnimation::Close() { stream_.reset(); }

bool CSpriteVideoAnimation::Open()
{
    if (path_.empty())
        return false;
    // Replacing the stream closes any previous one before the file is reopened.
    stream_.reset(new (std::nothrow) Stream);
    if (!stream_)
        return false;
    stream_->file = OpenFile(path_);
    if (stream_->file == nullptr) {
        Fail("cannot open the file");
        return false;
    }
    if (const char* error = stream_->ReadHeaders()) {
        Fail(error);
        return false;
    }
    const th_info& info = stream_->info;
    if (info.pixel_fmt != TH_PF_420) {
        Fail("only 4:2:0 pictures are supported");
        return false;
    }
    if (info.frame_width == 0 || info.frame_height == 0 || info.frame_width > max_frame_side ||
        info.frame_height > max_frame_side) {
        Fail("frame size out of range");
        return false;
    }
    if (info.fps_numerator == 0 || info.fps_denominator == 0) {
        Fail("no frame rate");
        return false;
    }
    stream_->decoder = th_decode_alloc(&stream_->info, stream_->setup);
    if (stream_->decoder == nullptr) {
        Fail("the decoder refused the headers");
        return false;
    }
    // The frame time is the inverse frame rate. Example: 30000/1001 gives about 0.0334 seconds.
    frame_time_ = static_cast<float>(info.fps_denominator) / static_cast<float>(info.fps_numerator);
    return true;
}

bool CSpriteVideoAnimation::ShowFrame()
{
    ogg_packet packet;
    if (!stream_->NextPacket(packet))
        return false;
    if (th_decode_packetin(stream_->decoder, &packet, nullptr) < 0)
        return false;
    th_ycbcr_buffer planes;
    if (th_decode_ycbcr_out(stream_->decoder, planes) != 0)
        return false;
    const int width = planes[0].width;
    const int height = planes[0].height;
    // The chroma planes must cover at least half the picture each way, and must match each other,
    // because ConvertYuv reads them at half resolution.
    if (width <= 0 || height <= 0 || static_cast<unsigned>(width) > max_frame_side ||
        static_cast<unsigned>(height) > max_frame_side || planes[1].width * 2 < width ||
        planes[1].height * 2 < height || planes[2].width != planes[1].width || planes[2].height != planes[1].height)
        return false;

    if (!texture_) {
        if (kernel_graphics.is_available())
            texture_ = kernel_graphics->CreateTexture(PowerOfTwo(width), PowerOfTwo(height));
        if (!texture_)
            return false;
        if (owner_ != nullptr) {
            // The sprite's own look is saved only once, when the texture is first made; later
            // reopens reuse that texture.
            saved_ = true;
            saved_texture_ = owner_->GetTexture();
            saved_rect_ = owner_->GetTextureRect();
            saved_flips_ = owner_->GetFlip();
            owner_->SetTexture(texture_);
            owner_->SetTextureRect(core::rect2f(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height)));
            owner_->SetFlip((h_flip_ ? CSprite::flag_h_flip : 0u) | (v_flip_ ? CSprite::flag_v_flip : 0u));
        }
    }
    // Later frames larger than the texture are refused.
    if (static_cast<unsigned>(width) > texture_->GetWidth() || static_cast<unsigned>(height) > texture_->GetHeight())
        return false;
    std::uint32_t* pixels = texture_->Lock(false, 0, 0, width, height);
    if (pixels == nullptr)
        return false;
    ConvertYuv(planes[0].data, planes[0].stride, planes[1].data, planes[2].data, planes[1].stride, width, height,
               pixels, static_cast<int>(texture_->GetWidth()));
    texture_->Unlock();
    return true;
}

void CSpriteVideoAnimation::ConvertYuv(const unsigned char* y, int y_stride, const unsigned char* u,
                                       const unsigned char* v, int uv_stride, int width, int height,
                                       std::uint32_t* out, int out_pitch)
{
    if (width < 2 || height <= 0)
        return;
    // The tables are worked out once for each byte value; the >> 16 drops the fixed-point
    // fraction, so the pixel loop only looks values up.
    int red_v[256];
    int green_v[256];
    int green_u[256];
    int blue_u[256];
    for (int i = 0; i < 256; ++i) {
        red_v[i] = (113443 * i - 14487936) >> 16;
        green_v[i] = (45744 * i - 5822464) >> 16;
        green_u[i] = (22020 * i - 2785792) >> 16;
        blue_u[i] = (113508 * i - 14496256) >> 16;
    }
    const auto clamp = [](int c) { return static_cast<std::uint32_t>(std::min(255, std::max(0, c))); };
    // Output pixels are opaque, with red in bits 16 to 23, green in bits 8 to 15 and blue in the
    // low byte. The green term is subtracted from the luma.
    const auto pixel = [&](int luma, int r, int g, int b) {
        return 0xFF000000u | (clamp(luma + r) << 16) | (clamp(luma - g) << 8) | clamp(luma + b);
    };
    // Each chroma sample covers two neighboring pixels, and rows share chroma in pairs via row /
    // 2. With an odd width, the last column is not written.
    const int pairs = width / 2;
    for (int row = 0; row < height; ++row) {
        const unsigned char* ys = y + static_cast<std::ptrdiff_t>(row) * y_stride;
        const unsigned char* us = u + static_cast<std::ptrdiff_t>(row / 2) * uv_stride;
        const unsigned char* vs = v + static_cast<std::ptrdiff_t>(row / 2) * uv_stride;
        std::uint32_t* dst = out + static_cast<std::ptrdiff_t>(row) * out_pitch;
        for (int i = 0; i < pairs; ++i) {
            const int r = red_v[vs[i]];
            const int g = green_v[vs[i]] + green_u[us[i]];
            const int b = blue_u[us[i]];
            dst[2 * i] = pixel(ys[2 * i], r, g, b);
            dst[2 * i + 1] = pixel(ys[2 * i + 1], r, g, b);
        }
    }
}

} // namespace velmo
