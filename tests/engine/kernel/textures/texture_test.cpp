// Textures and render targets on the real graphics service (run under Xvfb):
// loading from memory and from a file, power-of-two sizes, lock and unlock,
// grey copies, drawing into targets and drawing targets, and what survives a
// switch between windowed and full-screen mode.
#include "../../../lib/bitmapio/picture_fixtures.h"
#include "../window/window_test_env.h"
#include "read_back.h"

#include "core/handles.h"
#include "kernel/file_system.h"
#include "kernel/file_system/file_system_manager.h"
#include "kernel/graphics.h"
#include "kernel/graphics/impl/ogl_texture.h"

#include <GL/gl.h>
#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <unistd.h>
#include <utility>
#include <vector>

namespace velmo {
namespace {

using fixtures::Bytes;

class Textures : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        kernel_impl::IFileSystemManager::Ini files;
        files.working_folder = 2;
        file_manager() = kernel_impl::CreateFileSystemManager(nullptr, files);
        kernel_file_system = file_manager()->GetFileSystem();
        test::WindowEnv::OpenWindow();
        test::WindowEnv::OpenGraphics();
    }

    static void TearDownTestSuite()
    {
        test::WindowEnv::CloseWindow();
        if (file_manager().is_available())
            file_manager()->Destroy();
        kernel_file_system = {};
    }

    static core::static_interface<kernel_impl::IFileSystemManager>& file_manager()
    {
        static core::static_interface<kernel_impl::IFileSystemManager> manager;
        return manager;
    }

    IGraphics& Gfx() { return *kernel_graphics; }

    // A width x height RGB picture whose pixel (x, y) is (x, y, 0x40) mod 256.
    static Bytes GradientPng(int width, int height)
    {
        fixtures::PngSpec spec;
        spec.width = width;
        spec.height = height;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                fixtures::Append(spec.rows, {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 0x40});
        return fixtures::EncodePng(spec);
    }

    static core::dynamic_interface<ITexture> Load(const Bytes& bytes, unsigned flags = 0, const char* name = nullptr)
    {
        return kernel_graphics->LoadTexture(reinterpret_cast<const char*>(bytes.data()),
                                            static_cast<unsigned>(bytes.size()), flags, name);
    }

    static std::vector<std::uint32_t> ReadBack(const core::dynamic_interface<ITexture>& texture)
    {
        return test::ReadBackTexture(texture);
    }

    // Draws `texture`'s picture over the whole of `target`.
    void DrawInto(const core::dynamic_interface<ITarget>& target, const core::dynamic_interface<ITexture>& texture)
    {
        const auto size = target->GetTexture()->GetSize();
        const float u = static_cast<float>(texture->GetImgWidth()) / static_cast<float>(texture->GetWidth());
        const float v = static_cast<float>(texture->GetImgHeight()) / static_cast<float>(texture->GetHeight());
        Quad quad(texture, RS_DEFAULT);
        const float w = static_cast<float>(size.width);
        const float h = static_cast<float>(size.height);
        const float corners[4][4] = {{0, 0, 0, 0}, {w, 0, u, 0}, {w, h, u, v}, {0, h, 0, v}};
        for (int i = 0; i < 4; ++i) {
            quad.v[i].x = corners[i][0];
            quad.v[i].y = corners[i][1];
            quad.v[i].u = corners[i][2];
            quad.v[i].v = corners[i][3];
        }
        Gfx().BeginScene(target);
        Gfx().Clear(0xFF000000, CLEAR_COLOR | CLEAR_DEPTH);
        Gfx().RenderQuad(quad);
        Gfx().EndScene();
    }
};

TEST_F(Textures, LoadedPictureSitsTopLeftInAPowerOfTwoTexture)
{
    auto texture = Load(GradientPng(300, 200), 0, "gradient");
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->GetName(), "gradient");
    EXPECT_EQ(texture->GetWidth(), 512u);
    EXPECT_EQ(texture->GetHeight(), 256u);
    EXPECT_EQ(texture->GetImgWidth(), 300u);
    EXPECT_EQ(texture->GetImgHeight(), 200u);

    const std::uint32_t* pixels = texture->Lock(true, 0, 0, 0, 0);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(pixels[0], 0xFF000040u);
    EXPECT_EQ(pixels[5 * 512 + 7], 0xFF070540u);
    EXPECT_EQ(pixels[199 * 512 + 299], 0xFF2BC740u) << "x 299 wraps to 0x2B in a byte";
    EXPECT_EQ(pixels[10 * 512 + 300], 0u) << "right of the picture is transparent black";
    EXPECT_EQ(pixels[200 * 512 + 3], 0u) << "below the picture is transparent black";
    texture->Unlock();

    // OpenGL holds the same words, and transparent black wherever filtering
    // reads past the picture: right of it, below it, and in the last column
    // and row, which the left and top edges of a repeating texture blend with.
    const auto uploaded = ReadBack(texture);
    EXPECT_EQ(uploaded[5 * 512 + 7], 0xFF070540u);
    EXPECT_EQ(uploaded[199 * 512 + 299], 0xFF2BC740u);
    for (const auto& [x, y] : {std::pair{300, 10}, {300, 199}, {3, 200}, {299, 200}, {300, 200}, {511, 0},
                               {511, 150}, {511, 255}, {0, 255}, {299, 255}})
        EXPECT_EQ(uploaded[static_cast<std::size_t>(y) * 512 + x], 0u) << x << ", " << y;
}

TEST_F(Textures, TinyAndBrokenPictures)
{
    auto one = Load(GradientPng(1, 1));
    ASSERT_TRUE(one);
    EXPECT_EQ(one->GetWidth(), 1u);
    EXPECT_EQ(one->GetHeight(), 1u);

    const Bytes garbage(64, 0x5A);
    EXPECT_FALSE(Load(garbage)) << "an undecodable picture gives an empty handle";
    Bytes cut = GradientPng(16, 16);
    cut.resize(cut.size() / 2);
    EXPECT_FALSE(Load(cut));
}

TEST_F(Textures, LoadsThroughTheFileService)
{
    char folder[] = "/tmp/velmo-textures-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/picture.png";
    const Bytes png = GradientPng(3, 2);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()),
                                                static_cast<std::streamsize>(png.size()));
    auto texture = Gfx().LoadTexture(path.c_str(), 0, 0, "file");
    std::remove(path.c_str());
    rmdir(folder);
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->GetImgWidth(), 3u);
    EXPECT_EQ(texture->GetWidth(), 4u);
    EXPECT_EQ(texture->Lock(true, 2, 1, 1, 1)[0], 0xFF020140u);
    texture->Unlock();
}

TEST_F(Textures, LockChecksTheRectangleAndUnlockUploadsTheRows)
{
    auto texture = Load(GradientPng(300, 200));
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->Lock(false, 500, 0, 20, 10), nullptr) << "520 > 512";
    EXPECT_EQ(texture->Lock(false, -1, 0, 2, 2), nullptr);
    EXPECT_EQ(texture->Lock(false, 0, 250, 1, 7), nullptr);

    std::uint32_t* rows = texture->Lock(false, 10, 20, 5, 2);
    ASSERT_NE(rows, nullptr);
    rows[0] = 0x80FF0000u;            // pixel (10, 20)
    rows[512 + 4] = 0xFF00FF00u;      // pixel (14, 21)
    texture->Unlock();
    auto uploaded = ReadBack(texture);
    EXPECT_EQ(uploaded[20 * 512 + 10], 0x80FF0000u);
    EXPECT_EQ(uploaded[21 * 512 + 14], 0xFF00FF00u);

    // A read-only lock uploads nothing.
    texture->Lock(true, 0, 0, 0, 0)[0] = 0x12345678u;
    texture->Unlock();
    EXPECT_EQ(ReadBack(texture)[0], 0xFF000040u);
}

// A loaded picture is only drawn as a rule: once uploaded it keeps no pixel
// copy, and a lock reads the copy back from OpenGL as it was (transparent
// black outside the picture, whatever OpenGL holds there) and keeps it, so
// that writes are uploaded as before.  Created textures keep their copy.
TEST_F(Textures, ALoadedPictureGivesItsPixelCopyUpAndALockReadsItBack)
{
    const auto body = [](const core::dynamic_interface<ITexture>& texture) {
        return dynamic_cast<kernel_impl::COglIncTexture*>(texture.get());
    };
    auto texture = Load(GradientPng(300, 200), 0, "gradient");
    auto grey = Load(GradientPng(300, 200), 2);
    auto created = Gfx().CreateTexture(300, 200);
    ASSERT_TRUE(texture && grey && created);
    EXPECT_FALSE(body(texture)->HasPixelCopy());
    EXPECT_FALSE(body(grey)->HasPixelCopy());
    EXPECT_TRUE(body(created)->HasPixelCopy());

    // Something in OpenGL's padding, where the dropped copy had zeros.
    const std::uint32_t stray[2] = {0xFFFFFFFFu, 0xFFFFFFFFu};
    glBindTexture(GL_TEXTURE_2D, texture->GetOglTexture());
    glTexSubImage2D(GL_TEXTURE_2D, 0, 400, 10, 2, 1, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, stray);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 3, 230, 2, 1, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, stray);
    glBindTexture(GL_TEXTURE_2D, 0);

    const std::uint32_t* pixels = texture->Lock(true, 0, 0, 0, 0);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(pixels[5 * 512 + 7], 0xFF070540u);
    EXPECT_EQ(pixels[199 * 512 + 299], 0xFF2BC740u);
    EXPECT_EQ(pixels[10 * 512 + 400], 0u) << "right of the picture is transparent black";
    EXPECT_EQ(pixels[230 * 512 + 3], 0u) << "below the picture is transparent black";
    texture->Unlock();
    EXPECT_TRUE(body(texture)->HasPixelCopy()) << "the copy read back is kept";
    EXPECT_EQ(grey->Lock(true, 5, 7, 1, 1)[0] & 0xFF000000u, 0xFF000000u);
    grey->Unlock();

    std::uint32_t* pixel = texture->Lock(false, 20, 30, 1, 1);
    ASSERT_NE(pixel, nullptr);
    *pixel = 0xFF123456u;
    texture->Unlock();
    EXPECT_EQ(ReadBack(texture)[30 * 512 + 20], 0xFF123456u) << "a writing unlock uploads";

    // A copy reads its source back for the moment only.
    auto source = Load(GradientPng(300, 200));
    auto copy = Gfx().CopyTexture(source, "copy");
    ASSERT_TRUE(copy);
    EXPECT_FALSE(body(source)->HasPixelCopy());
    EXPECT_EQ(copy->Lock(true, 7, 5, 1, 1)[0], 0xFF070540u);
    copy->Unlock();

    // Once the service let go of the OpenGL texture there is nothing to read.
    body(source)->ReleaseOglData();
    EXPECT_EQ(source->Lock(true, 0, 0, 0, 0), nullptr);
}

// A loaded texture that goes away leaves its storage for the next picture
// of the same texture size: the new texture must show nothing of the old
// one, neither in its pixel copy nor in OpenGL.
TEST_F(Textures, ANewTextureShowsNothingOfTheOneWhoseStorageItTakes)
{
    struct Case {
        const char* what;
        int first_width, first_height;
        unsigned first_flags;
        int written_x, written_y; // a pixel written through a lock after loading; -1: none
        int width, height;
    };
    const Case cases[] = {
        {"a smaller picture after a larger one", 300, 200, 0, -1, -1, 280, 140},
        {"after a lock wrote into the padding", 260, 130, 0, 509, 250, 300, 200},
        {"after a grey picture", 300, 200, 2, -1, -1, 270, 150},
        {"the same size again", 300, 200, 0, -1, -1, 300, 200},
    };
    for (const Case& c : cases) {
        {
            auto first = Load(GradientPng(c.first_width, c.first_height), c.first_flags);
            ASSERT_TRUE(first) << c.what;
            if (c.written_x >= 0) {
                std::uint32_t* pixel = first->Lock(false, c.written_x, c.written_y, 1, 1);
                ASSERT_NE(pixel, nullptr) << c.what;
                *pixel = 0xFFFFFFFFu;
                first->Unlock();
            }
        }
        auto texture = Load(GradientPng(c.width, c.height));
        ASSERT_TRUE(texture) << c.what;
        ASSERT_EQ(texture->GetWidth(), 512u) << c.what;
        ASSERT_EQ(texture->GetHeight(), 256u) << c.what;
        std::vector<std::uint32_t> expected(512 * 256, 0u);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                expected[static_cast<std::size_t>(y) * 512 + x] =
                    0xFF000040u | static_cast<std::uint32_t>(x & 0xFF) << 16 | static_cast<std::uint32_t>(y & 0xFF) << 8;
        const std::uint32_t* pixels = texture->Lock(true, 0, 0, 0, 0);
        ASSERT_NE(pixels, nullptr) << c.what;
        const std::vector<std::uint32_t> copy(pixels, pixels + expected.size());
        texture->Unlock();
        const std::vector<std::uint32_t> uploaded = ReadBack(texture);
        for (std::size_t i = 0; i < expected.size(); ++i) {
            ASSERT_EQ(copy[i], expected[i]) << c.what << ": pixel copy at (" << i % 512 << ", " << i / 512 << ")";
            ASSERT_EQ(uploaded[i], expected[i]) << c.what << ": OpenGL texel at (" << i % 512 << ", " << i / 512 << ")";
        }
    }
}

// With the service up, the storage of a large texture that went away is
// kept for the next one: a block of 64 MiB comes from memory the process
// keeps, not from a mapping of its own that is returned when freed.
TEST_F(Textures, LargeBlocksAreKeptForReuse)
{
    const std::size_t mapped_before = mallinfo2().hblkhd;
    void* block = std::malloc(std::size_t{64} << 20);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(mallinfo2().hblkhd, mapped_before) << "a 64 MiB block got a mapping of its own";
    std::free(block);
}

// Rectangles whose far edge does not fit an int must not wrap round into
// the texture.
TEST_F(Textures, LockRefusesRectanglesPastTheEdgeWithoutOverflow)
{
    auto texture = Gfx().CreateTexture(8, 8);
    ASSERT_TRUE(texture);
    ASSERT_EQ(texture->GetWidth(), 8u);
    constexpr int kMax = std::numeric_limits<int>::max();
    const struct {
        int x, y, width, height;
        bool accepted;
    } cases[] = {
        {0x7FFFFFF0, 0, 0x20, 1, false},
        {0, 0x7FFFFFF0, 1, 0x20, false},
        {1, 0, kMax, 1, false},
        {0, 1, 1, kMax, false},
        {kMax, kMax, kMax, kMax, false},
        {kMax, 0, 1, 1, false},
        {0, 0, kMax, kMax, false},
        {std::numeric_limits<int>::min(), 0, 1, 1, false},
        {0, 0, -1, 1, false},
        {4, 4, 5, 1, false},
        {0, 0, 8, 8, true},
        {7, 7, 1, 1, true},
        {3, 2, 5, 6, true},
    };
    const std::uint32_t* start = texture->Lock(true, 0, 0, 0, 0);
    ASSERT_NE(start, nullptr);
    texture->Unlock();
    for (const auto& c : cases) {
        const std::uint32_t* pixel = texture->Lock(true, c.x, c.y, c.width, c.height);
        if (c.accepted) {
            EXPECT_EQ(pixel, start + c.y * 8 + c.x) << c.x << ", " << c.y << ", " << c.width << " x " << c.height;
            texture->Unlock();
        } else {
            EXPECT_EQ(pixel, nullptr) << c.x << ", " << c.y << ", " << c.width << " x " << c.height;
        }
    }
}

TEST_F(Textures, GreyCopiesUseLuminanceWeights)
{
    fixtures::PngSpec spec;
    spec.width = 3;
    spec.height = 1;
    spec.rows = {255, 0, 0, 0, 255, 0, 0, 0, 255};
    auto colour = Load(fixtures::EncodePng(spec), 0, "rgb");
    ASSERT_TRUE(colour);
    auto grey = Gfx().CreateGrayTexture(colour, "rgb_grey");
    ASSERT_TRUE(grey);
    EXPECT_TRUE(grey->IsGrayed());
    EXPECT_FALSE(colour->IsGrayed());
    EXPECT_EQ(grey->GetName(), "rgb_grey");
    const std::uint32_t* pixels = grey->Lock(true, 0, 0, 0, 0);
    EXPECT_EQ(pixels[0], 0xFF4C4C4Cu) << "red weighs 3";
    EXPECT_EQ(pixels[1], 0xFF999999u) << "green weighs 6";
    EXPECT_EQ(pixels[2], 0xFF191919u) << "blue weighs 1";
    grey->Unlock();
    EXPECT_EQ(ReadBack(grey)[1], 0xFF999999u);

    // A copy keeps the source's picture size inside the same texture size.
    EXPECT_EQ(grey->GetImgWidth(), 3u);
    EXPECT_EQ(grey->GetWidth(), 4u);
    EXPECT_EQ(Gfx().CreateGrayTexture(grey, "rgb_grey"), grey) << "grey with that name already";
    auto renamed = Gfx().CreateGrayTexture(grey, "other");
    EXPECT_NE(renamed, grey);
    EXPECT_EQ(renamed->GetName(), "other");

    auto loaded_grey = Load(fixtures::EncodePng(spec), 2, "loaded");
    ASSERT_TRUE(loaded_grey);
    EXPECT_TRUE(loaded_grey->IsGrayed());
    EXPECT_EQ(loaded_grey->Lock(true, 0, 0, 0, 0)[2], 0xFF191919u);
    loaded_grey->Unlock();

    EXPECT_FALSE(Gfx().SetTextureName(colour, "again")) << "a named texture keeps its name";
    EXPECT_EQ(colour->GetName(), "rgb");
    auto unnamed = Gfx().CreateTexture(3, 3);
    EXPECT_TRUE(Gfx().SetTextureName(unnamed, "named"));
    EXPECT_EQ(unnamed->GetName(), "named");
}

// Copies, grey or not, of a picture smaller than its texture keep both
// sizes and the pixels, those outside the picture included.
TEST_F(Textures, CopiesKeepThePictureSizeAndThePixels)
{
    auto texture = Load(GradientPng(300, 200), 0, "gradient");
    ASSERT_TRUE(texture);
    struct Case {
        const char* what;
        core::dynamic_interface<ITexture> copy;
        std::uint32_t pixel; // at 7, 5
    };
    const Case cases[] = {
        {"copy", Gfx().CopyTexture(texture, "copy"), 0xFF070540u},
        {"grey copy", Gfx().CreateGrayTexture(texture, "grey"), 0xFF0B0B0Bu}, // (7 * 3 + 5 * 6 + 64) / 10
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(c.copy) << c.what;
        EXPECT_EQ(c.copy->GetImgSize(), core::size2<int>(300, 200)) << c.what;
        EXPECT_EQ(c.copy->GetImgWidth(), 300u) << c.what;
        EXPECT_EQ(c.copy->GetImgHeight(), 200u) << c.what;
        EXPECT_EQ(c.copy->GetSize(), core::size2<int>(512, 256)) << c.what;
        const std::uint32_t* pixels = c.copy->Lock(true, 0, 0, 0, 0);
        ASSERT_NE(pixels, nullptr) << c.what;
        EXPECT_EQ(pixels[5 * 512 + 7], c.pixel) << c.what;
        EXPECT_EQ(pixels[10 * 512 + 300], 0u) << c.what << ": right of the picture";
        c.copy->Unlock();
    }
    auto copy_of_grey = Gfx().CreateGrayTexture(cases[1].copy, "grey again");
    ASSERT_TRUE(copy_of_grey);
    EXPECT_EQ(copy_of_grey->GetImgSize(), core::size2<int>(300, 200)) << "a copy of a copy";
}

TEST_F(Textures, TargetsDrawAndAreDrawn)
{
    auto picture = Load(GradientPng(64, 32));
    ASSERT_TRUE(picture);
    auto target = Gfx().CreateTarget(64, 32, false, true);
    ASSERT_TRUE(target) << "Mesa offers framebuffer objects";
    auto target_texture = target->GetTexture();
    EXPECT_EQ(target_texture->GetWidth(), 64u);
    EXPECT_EQ(target_texture->Lock(false, 0, 0, 0, 0), nullptr) << "a target's texture cannot be locked";

    DrawInto(target, picture);
    auto drawn = ReadBack(target_texture);
    EXPECT_EQ(drawn[3 * 64 + 10] & 0xFFFFFF00u, 0xFF0A0300u) << std::hex << drawn[3 * 64 + 10];
    EXPECT_EQ(drawn[30 * 64 + 60] & 0xFFFFFF00u, 0xFF3C1E00u) << std::hex << drawn[30 * 64 + 60];

    // The target's texture drawn into a second target comes out upright.
    auto second = Gfx().CreateTarget(64, 32, true, true);
    ASSERT_TRUE(second);
    DrawInto(second, target_texture);
    auto copied = ReadBack(second->GetTexture());
    EXPECT_EQ(copied[3 * 64 + 10] & 0xFFFFFF00u, 0xFF0A0300u) << std::hex << copied[3 * 64 + 10];

    // A texture handle keeps its target alive.
    target = {};
    EXPECT_NE(target_texture->GetOglTexture(), 0u);
}

// A scene starts untextured, whichever texture the scene before ended with
// (a rectangle texture, a loaded 2D texture, a target's texture) and
// whether either scene draws into a target or onto the screen.
TEST_F(Textures, UntexturedQuadsIgnoreTheTextureOfTheSceneBefore)
{
    auto rectangle = Gfx().CreateTexture(16, 16);
    ASSERT_TRUE(rectangle);
    std::uint32_t* words = rectangle->Lock(false, 0, 0, 0, 0);
    ASSERT_NE(words, nullptr);
    std::fill(words, words + 16 * 16, 0xFFFF0000u);
    rectangle->Unlock();
    auto loaded = Load(GradientPng(16, 16));
    auto target = Gfx().CreateTarget(32, 32, false, true);
    auto other = Gfx().CreateTarget(32, 32, false, true);
    ASSERT_TRUE(loaded && target && other);
    DrawInto(other, loaded);

    Quad white({}, RS_DEFAULT);
    const float corners[4][2] = {{0, 0}, {32, 0}, {32, 32}, {0, 32}};
    for (int i = 0; i < 4; ++i) {
        white.v[i].x = corners[i][0];
        white.v[i].y = corners[i][1];
        white.v[i].color = 0xFFFFFFFFu;
    }
    const struct {
        const char* texture_name;
        core::dynamic_interface<ITexture> texture;
        bool first_into_target;
    } cases[] = {
        {"rectangle", rectangle, true},  {"rectangle", rectangle, false}, {"loaded", loaded, true},
        {"loaded", loaded, false},       {"target's", other->GetTexture(), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("after the ") + c.texture_name + " texture drawn " +
                     (c.first_into_target ? "into a target" : "on the screen"));
        if (c.first_into_target) {
            DrawInto(target, c.texture);
        } else {
            Gfx().BeginScene({});
            Gfx().RenderQuad(Quad(c.texture, RS_DEFAULT));
            Gfx().EndScene();
        }
        Gfx().BeginScene(target);
        Gfx().Clear(0xFF000000, CLEAR_COLOR);
        Gfx().RenderQuad(white);
        Gfx().EndScene();
        const auto drawn = ReadBack(target->GetTexture());
        EXPECT_EQ(drawn[5 * 32 + 5], 0xFFFFFFFFu) << std::hex << drawn[5 * 32 + 5];
        EXPECT_EQ(drawn[30 * 32 + 30], 0xFFFFFFFFu) << std::hex << drawn[30 * 32 + 30];
    }
}

TEST_F(Textures, ContentSurvivesAModeSwitch)
{
    auto picture = Load(GradientPng(64, 32));
    auto target = Gfx().CreateTarget(64, 32, false, true);
    ASSERT_TRUE(picture && target);
    DrawInto(target, picture);
    const auto before_texture = ReadBack(picture);
    const auto before_target = ReadBack(target->GetTexture());

    kernel_window->SetWindowed(false);
    test::WindowEnv::Inject(test::WindowEnv::WindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED));
    kernel_window->SetWindowed(true);
    test::WindowEnv::Inject(test::WindowEnv::WindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED));

    EXPECT_EQ(ReadBack(picture), before_texture);
    EXPECT_EQ(ReadBack(target->GetTexture()), before_target);
    // And targets still draw.
    DrawInto(target, picture);
    EXPECT_EQ(ReadBack(target->GetTexture()), before_target);
}

} // namespace
} // namespace velmo
