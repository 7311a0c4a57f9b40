// Video sprites on the graphics service (run under Xvfb): a clip encoded here
// with the Theora encoder decodes frame by frame into a texture with its
// colours within the conversion's rounding and its top row on top; the sprite
// gets its earlier texture back at the end; missing, truncated, damaged and
// non-Theora files are logged once and never shown.
#include "../../kernel/window/window_test_env.h"
#include "capture_log.h"
#include "temp_folder.h"

#include "kernel/graphics.h"
#include "objects/sprite.h"

#include <gtest/gtest.h>
#include <ogg/ogg.h>
#include <theora/theoraenc.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace velmo::test {
namespace {

using Bytes = std::vector<unsigned char>;

// One flat colour as its Y, Cb and Cr samples, the form the encoder takes.
struct Yuv {
    unsigned char y, u, v;
};

// Both sides are multiples of 16, the macroblock size a Theora frame size must have.
constexpr int clip_width = 64;
constexpr int clip_height = 32;
constexpr int clip_frames = 3;
const Yuv top_colour{76, 85, 255};     // red
const Yuv bottom_colour{29, 255, 107}; // blue

// A page is stored as its header bytes followed by its body bytes.
void AppendPage(Bytes& out, const ogg_page& page)
{
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}

// A clip of `frames` frames, the top half one colour, the bottom another.
Bytes EncodeClip(int frames)
{
    th_info info;
    th_info_init(&info);
    info.frame_width = clip_width;
    info.frame_height = clip_height;
    info.pic_width = clip_width;
    info.pic_height = clip_height;
    // 10 frames per second, which the player turns into the 0.1 s frame time checked below.
    info.fps_numerator = 10;
    info.fps_denominator = 1;
    info.aspect_numerator = 1;
    info.aspect_denominator = 1;
    // 4:2:0 sampling makes each chroma plane half as wide and half as high as the frame: 32 x 16
    // samples here.
    info.pixel_fmt = TH_PF_420;
    // 63 is libtheora's top quality, keeping decoded colours within ExpectColour's tolerance.
    info.quality = 63;
    th_enc_ctx* encoder = th_encode_alloc(&info);
    th_info_clear(&info);
    EXPECT_NE(encoder, nullptr);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 1234);
    Bytes out;
    ogg_page page;
    ogg_packet packet;
    th_comment comment;
    th_comment_init(&comment);
    // All header packets go in first and are flushed onto pages of their own, so no frame data
    // shares a page with them.
    while (th_encode_flushheader(encoder, &comment, &packet) > 0)
        ogg_stream_packetin(&stream, &packet);
    th_comment_clear(&comment);
    while (ogg_stream_flush(&stream, &page) > 0)
        AppendPage(out, page);

    // The chroma planes hold a quarter of the luma samples: 64 * 32 / 4 = 512.
    std::vector<unsigned char> luma(clip_width * clip_height), cb(clip_width * clip_height / 4),
        cr(clip_width * clip_height / 4);
    for (int y = 0; y < clip_height; ++y) {
        const Yuv& c = y < clip_height / 2 ? top_colour : bottom_colour;
        for (int x = 0; x < clip_width; ++x)
            luma[y * clip_width + x] = c.y;
        // Chroma is written only on even rows, into row y / 2, so luma rows 0-15 give chroma rows
        // 0-7 in the top colour.
        for (int x = 0; x < clip_width / 2 && y % 2 == 0; ++x) {
            cb[(y / 2) * (clip_width / 2) + x] = c.u;
            cr[(y / 2) * (clip_width / 2) + x] = c.v;
        }
    }
    th_ycbcr_buffer planes;
    // Each plane gives width, height, stride and data; stride equals width because the rows are
    // packed.
    planes[0] = {clip_width, clip_height, clip_width, luma.data()};
    planes[1] = {clip_width / 2, clip_height / 2, clip_width / 2, cb.data()};
    planes[2] = {clip_width / 2, clip_height / 2, clip_width / 2, cr.data()};
    for (int i = 0; i < frames; ++i) {
        EXPECT_EQ(th_encode_ycbcr_in(encoder, planes), 0);
        // The last argument marks the final frame, so the end of the stream is flagged on the last
        // packet.
        while (th_encode_packetout(encoder, i == frames - 1, &packet) > 0)
            ogg_stream_packetin(&stream, &packet);
        // Pages are taken out as they fill; the flush after the loop writes whatever is left.
        while (ogg_stream_pageout(&stream, &page) > 0)
            AppendPage(out, page);
    }
    while (ogg_stream_flush(&stream, &page) > 0)
        AppendPage(out, page);
    ogg_stream_clear(&stream);
    th_encode_free(encoder);
    return out;
}

// An Ogg stream of one page whose only packet is not a Theora header.
Bytes OtherStream()
{
    ogg_stream_state stream;
    ogg_stream_init(&stream, 99);
    // sizeof counts the terminating zero, so the packet carries it too.
    unsigned char data[] = "\x01vorbis but not really";
    ogg_packet packet{};
    packet.packet = data;
    packet.bytes = sizeof data;
    // b_o_s marks the first packet of a logical stream, so the player sees a stream that opens
    // with something other than a Theora header.
    packet.b_o_s = 1;
    ogg_stream_packetin(&stream, &packet);
    Bytes out;
    ogg_page page;
    while (ogg_stream_flush(&stream, &page) > 0)
        AppendPage(out, page);
    ogg_stream_clear(&stream);
    return out;
}

// The clip with the frame width of its first header set to `macroblocks`
// x 16 pixels, the page's checksum made valid again.
Bytes WideClip(const Bytes& clip, unsigned macroblocks)
{
    Bytes out = clip;
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    // The whole clip goes into the sync buffer so the first page can be parsed back out with its
    // exact header and body.
    char* buffer = ogg_sync_buffer(&sync, static_cast<long>(out.size()));
    std::copy(out.begin(), out.end(), buffer);
    ogg_sync_wrote(&sync, static_cast<long>(out.size()));
    ogg_page page;
    EXPECT_EQ(ogg_sync_pageout(&sync, &page), 1);
    // The value is written high byte first: 512 macroblocks become 0x02, 0x00, a width of 512 * 16
    // = 8192 pixels.
    page.body[10] = static_cast<unsigned char>(macroblocks >> 8);
    page.body[11] = static_cast<unsigned char>(macroblocks & 0xFF);
    // Ogg readers check each page's CRC. Without recomputing it, the edited page would be skipped
    // before the width is read.
    ogg_page_checksum_set(&page);
    // The edited page keeps its lengths, so it is copied back over the clip's first bytes. This
    // happens before ogg_sync_clear because `page` points into the sync buffer.
    std::copy(page.header, page.header + page.header_len, out.begin());
    std::copy(page.body, page.body + page.body_len, out.begin() + page.header_len);
    ogg_sync_clear(&sync);
    return out;
}

class VideoAnimation : public test::GraphicsSuite<> {
protected:
    void SetUp() override
    {
        // The sprite starts on a 16 x 16 texture of its own, seen through an 8 x 8 rectangle. The
        // tests check that both come back once the video is unbound.
        before_ = kernel_graphics->CreateTexture(16, 16);
        sprite_ = std::make_unique<CSprite>(before_, core::rect2f(0, 0, 8, 8), 0.0f, 0.0f);
    }

    std::string Write(const std::string& name, const Bytes& bytes)
    {
        const std::string path = folder_ / name;
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete before the path is returned.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    static void ExpectColour(std::uint32_t actual, const Yuv& yuv)
    {
        // The reference colour comes from the same conversion the player uses, fed two equal luma
        // samples that share one chroma pair. Only the first result is kept.
        std::uint32_t pair[2] = {0, 0};
        const unsigned char y[2] = {yuv.y, yuv.y};
        CSpriteVideoAnimation::ConvertYuv(y, 2, &yuv.u, &yuv.v, 1, 2, 1, pair, 2);
        const std::uint32_t expected = pair[0];
        // Each of the four bytes may differ by up to 6, covering the encoder's lossy coding.
        for (int shift : {0, 8, 16, 24})
            EXPECT_NEAR(static_cast<int>((actual >> shift) & 0xFF), static_cast<int>((expected >> shift) & 0xFF), 6)
                << std::hex << actual << " vs " << expected;
    }

    TempFolder folder_;
    CaptureLog log_;
    core::dynamic_interface<ITexture> before_;
    std::unique_ptr<CSprite> sprite_;
};

TEST_F(VideoAnimation, DecodesIntoTheSpritesTextureAndGivesItBack)
{
    const std::string path = Write("clip.ogv", EncodeClip(clip_frames));
    // With ani_autostart the video plays as soon as it is bound. Binding swaps in the video's
    // texture and a texture rectangle of the clip's size.
    auto* video = new CSpriteVideoAnimation(path, ani_autostart);
    sprite_->BindAnimation(video);
    ASSERT_TRUE(video->IsPlaying());
    ASSERT_TRUE(video->GetTexture());
    EXPECT_EQ(sprite_->GetTexture(), video->GetTexture());
    EXPECT_EQ(sprite_->GetTextureRect(), core::rect2f(0, 0, clip_width, clip_height));
    EXPECT_EQ(video->GetTexture()->GetWidth(), 64u);
    EXPECT_FLOAT_EQ(video->GetFrameTime(), 0.1f);
    EXPECT_EQ(sprite_->GetFlip(), 0u) << "rows arrive top first: the picture shows upright unflipped";

    // Pixel (10, 2) lies in the top half and (50, 29) in the bottom half; the index is row * 64 +
    // column. Finding the top colour in row 2 shows the rows are not upside down.
    std::uint32_t* pixels = video->GetTexture()->Lock(true, 0, 0, 0, 0);
    ASSERT_NE(pixels, nullptr);
    ExpectColour(pixels[2 * 64 + 10], top_colour);
    ExpectColour(pixels[29 * 64 + 50], bottom_colour);
    video->GetTexture()->Unlock();

    // Each 0.1 s update advances one frame: two updates reach frame 2, the last of three.
    sprite_->Update(0.1f);
    sprite_->Update(0.1f);
    EXPECT_EQ(video->GetFrame(), 2u);
    EXPECT_TRUE(video->IsPlaying());
    // A third update runs past the end, which stops playback and closes the file.
    sprite_->Update(0.1f);
    EXPECT_FALSE(video->IsPlaying()) << "the end of the file ends the video";
    EXPECT_FALSE(video->IsOpen());

    // Binding null gives the sprite back its earlier texture, rectangle and flip.
    sprite_->BindAnimation(static_cast<AAnimation<CSprite>*>(nullptr));
    EXPECT_EQ(sprite_->GetTexture(), before_);
    EXPECT_EQ(sprite_->GetTextureRect(), core::rect2f(0, 0, 8, 8));
    EXPECT_EQ(sprite_->GetFlip(), 0u);
    EXPECT_EQ(log_.GetCount(ILog::kind_error), 0u);
}

TEST_F(VideoAnimation, CopiesOfAVideoSpriteHaveNoAnimation)
{
    // Mode 0 binds without starting; the copy checks that Clone leaves the animation out.
    sprite_->BindAnimation(new CSpriteVideoAnimation(Write("clip.ogv", EncodeClip(1)), 0));
    ASSERT_NE(sprite_->GetAnimation(), nullptr);
    auto copy = sprite_->Clone();
    EXPECT_EQ(static_cast<CSprite&>(*copy).GetAnimation(), nullptr);
}

TEST_F(VideoAnimation, BadFilesAreLoggedOnceAndNeverShown)
{
    const Bytes clip = EncodeClip(1);
    struct Case {
        const char* name;
        Bytes bytes;
        const char* line;
    };
    // "missing" writes no file and "empty" writes zero bytes. The two cut cases keep the first 40
    // or 200 bytes of a good one-frame clip. "too wide" asks for 8192 pixels.
    const Case cases[] = {
        {"missing", {}, "cannot open the file"},
        {"empty", Bytes{}, "no Theora stream"},
        {"text", Bytes{'n', 'o', 't', ' ', 'a', ' ', 'c', 'l', 'i', 'p'}, "no Theora stream"},
        {"other stream", OtherStream(), "no Theora stream"},
        {"cut in the first page", Bytes(clip.begin(), clip.begin() + 40), "no Theora stream"},
        {"cut in the headers", Bytes(clip.begin(), clip.begin() + 200), "truncated Theora headers"},
        {"too wide", WideClip(clip, 512), "frame size out of range"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The log is cleared for each case, so the count below covers only this file.
        log_.Clear();
        const std::string path =
            std::string(c.name) == "missing" ? folder_ / "none.ogv" : Write("bad.ogv", c.bytes);
        auto* video = new CSpriteVideoAnimation(path, ani_autostart);
        sprite_->BindAnimation(video);
        EXPECT_EQ(sprite_->GetTexture(), before_) << "not shown";
        EXPECT_FALSE(video->IsOpen());
        // Update and Play after a failed open must not log again: the error count stays at one.
        sprite_->Update(0.1f);
        EXPECT_FALSE(video->IsPlaying()) << "playing it ends at once";
        video->Play();
        ASSERT_EQ(log_.GetCount(ILog::kind_error), 1u) << "logged once";
        EXPECT_NE(log_.Entries().back().text.find(c.line), std::string::npos) << log_.Entries().back().text;
        // Unbinding returns the sprite to before_, so each case starts from the same state.
        sprite_->BindAnimation(static_cast<AAnimation<CSprite>*>(nullptr));
    }
}

} // namespace
} // namespace velmo::test
