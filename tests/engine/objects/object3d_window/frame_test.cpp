// The board frame from the built resource package, drawn as a 3D scroll
// through the whole path (scene nodes, the engine's Irrlicht driver, the
// OpenGL graphics service) into the 2D scene, read back from the window.
// The picture is also written into the build tree (object3d_frame.png).
#include "../irrlicht_window/irrlicht_window_env.h"

#include "capture_log.h"
#include "window_pixels.h"
#include "kernel/file_system.h"
#include "kernel/file_system/file_system_manager.h"
#include "objects/irrlicht.h"
#include "objects/object3d.h"
#include "utils/parsers.h"

#include <gtest/gtest.h>
#include <irrlicht.h>

#include <filesystem>
#include <memory>
#include <vector>

namespace velmo {
namespace {

using kernel_impl::COglGraphics;
using test::Rgb;
using test::Text;

const char kFrameMesh[] = "Meshes/board_frame.obj";
const char kFrameTexture[] = "Meshes/board_frame.png";
const char kSpinnerMesh[] = "Meshes/test_spinner.md2";
// The frame mesh is 640 x 560 world units; the scroll stands at the world's
// centre: (1024 - 640) / 2, (768 - 560) / 2.
const int kLeft = 192, kTop = 104, kRight = 832, kBottom = 664;
// Daylight blue behind the board (0xAABBGGRR).
const unsigned kBackground = 0xFFF0D8B0;
const Rgb kBackgroundRgb{0xB0, 0xD8, 0xF0};

int Luminance(const Rgb& c) { return (c.r * 3 + c.g * 6 + c.b) / 10; }

class Object3dFrameTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        log_ = new test::CaptureLog();
        kernel_impl::IFileSystemManager::Ini files;
        files.working_folder = 2;
        // The package opens under the name it was packed for, beside the game.
        previous_folder_ = std::filesystem::current_path();
        std::filesystem::current_path(std::filesystem::path(VELMO_RESOURCES_PAK).parent_path());
        files_ = kernel_impl::CreateFileSystemManager("resources.pak", files);
        kernel_file_system = files_->GetFileSystem();
        kernel_file_system_internal = files_->GetFileSystemInternal();
        test::OpenIrrlichtWindow();
    }
    static void TearDownTestSuite()
    {
        test::CloseIrrlichtWindow();
        if (files_.is_available())
            files_->Destroy();
        files_ = {};
        std::filesystem::current_path(previous_folder_);
        kernel_file_system = {};
        kernel_file_system_internal = {};
        delete log_;
        log_ = nullptr;
    }

    void SetUp() override
    {
        graphics_ = test::FrameGraphics();
        ASSERT_NE(graphics_, nullptr);
        ASSERT_TRUE(kernel_file_system->IsFilePacked(kFrameMesh)) << "the package holds the frame";
        ASSERT_TRUE(kernel_graphics3d.is_available());
        device_ = kernel_graphics3d->GetDevice();
        ASSERT_NE(device_, nullptr);
    }
    void TearDown() override
    {
        if (graphics_->IsInScene())
            graphics_->EndScene();
    }

    std::unique_ptr<CScroll3d> MakeFrame()
    {
        auto frame = std::make_unique<CScroll3d>(kFrameMesh, "", kFrameMesh, core::size2<int>(640, 560),
                                                 core::size2<int>(640, 560));
        frame->SetTexture(0, kernel_graphics->LoadTexture(kFrameTexture, 0, 0, "board_frame"));
        frame->SetTransparency(0.0f);
        return frame;
    }

    // One engine frame with the objects drawn over the daylight background;
    // the scene stays open for reading pixels.
    void DrawFrame(const std::vector<CGfxObject3d*>& objects, float dt)
    {
        graphics_->BeginScene(core::dynamic_interface<ITarget>());
        graphics_->Clear(kBackground, CLEAR_COLOR | CLEAR_DEPTH);
        for (CGfxObject3d* object : objects) {
            object->Update(dt);
            object->Render();
        }
        graphics_->FlushBatch();
    }

    static void SaveScreenshot(irr::video::IVideoDriver* driver, const char* path)
    {
        const int width = kernel_window->GetWidth(WS_CURRENT);
        const int height = kernel_window->GetHeight(WS_CURRENT);
        std::vector<unsigned char> rgba(static_cast<std::size_t>(width) * height * 4);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        irr::video::IImage* image = driver->createImage(
            irr::video::ECF_A8R8G8B8, irr::core::dimension2d<irr::u32>(static_cast<irr::u32>(width),
                                                                      static_cast<irr::u32>(height)));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const unsigned char* p = &rgba[(static_cast<std::size_t>(height - 1 - y) * width + x) * 4];
                image->setPixel(static_cast<irr::u32>(x), static_cast<irr::u32>(y),
                                irr::video::SColor(255, p[0], p[1], p[2]));
            }
        EXPECT_TRUE(driver->writeImageToFile(image, path)) << path;
        image->drop();
    }

    static test::CaptureLog* log_;
    static core::static_interface<kernel_impl::IFileSystemManager> files_;
    static std::filesystem::path previous_folder_;
    COglGraphics* graphics_ = nullptr;
    irr::IrrlichtDevice* device_ = nullptr;
};

test::CaptureLog* Object3dFrameTest::log_ = nullptr;
core::static_interface<kernel_impl::IFileSystemManager> Object3dFrameTest::files_;
std::filesystem::path Object3dFrameTest::previous_folder_;

TEST_F(Object3dFrameTest, PackedFrameIsDrawnAroundTheBoard)
{
    std::unique_ptr<CScroll3d> frame = MakeFrame();
    ASSERT_TRUE(frame->IsLoaded()) << log_->Dump();
    EXPECT_FLOAT_EQ(frame->GetBaseSize().width, 640.0f);
    EXPECT_FLOAT_EQ(frame->GetBaseSize().height, 560.0f);
    EXPECT_EQ(frame->GetViewRect(), irr::core::recti(kLeft, kTop, kRight, kBottom));

    CGfxObject3d spinner(kSpinnerMesh, "", 40, 40, 0, 0, 0);
    ASSERT_TRUE(spinner.IsLoaded()) << log_->Dump();
    spinner.SetAnimationMode(ani_loop);
    spinner.frame_sequencer->Play();

    DrawFrame({frame.get(), &spinner}, 0.1f);
    SaveScreenshot(device_->getVideoDriver(), VELMO_SCREENSHOT_DIR "/object3d_frame.png");

    const int middle_x = (kLeft + kRight) / 2, middle_y = (kTop + kBottom) / 2;
    // The band (40 units from the outer edge: bevel 10, band 24) is teal to
    // night blue: blue and green over red.
    for (const auto& at : {std::pair{middle_x, kTop + 22}, std::pair{kLeft + 22, middle_y},
                           std::pair{kRight - 22, middle_y}, std::pair{middle_x, kBottom - 22}}) {
        const Rgb band = test::WindowPixel(at.first, at.second);
        SCOPED_TRACE(testing::Message() << at.first << ", " << at.second << ": " << Text(band));
        EXPECT_GT(band.b, band.r + 20);
        EXPECT_GT(band.g, band.r + 10);
        EXPECT_LT(Luminance(band), 140) << "deep, not the sky behind";
    }
    // The gold trim: red over blue; lit on the top and left of the outer
    // bevel, shaded on its bottom and right.
    const Rgb top_trim = test::WindowPixel(middle_x, kTop + 5);
    const Rgb left_trim = test::WindowPixel(kLeft + 5, middle_y);
    const Rgb bottom_trim = test::WindowPixel(middle_x, kBottom - 5);
    const Rgb right_trim = test::WindowPixel(kRight - 5, middle_y);
    for (const Rgb& trim : {top_trim, left_trim, bottom_trim, right_trim}) {
        SCOPED_TRACE(Text(trim));
        EXPECT_GT(trim.r, trim.b + 40);
    }
    EXPECT_GT(Luminance(top_trim), Luminance(bottom_trim) + 20) << Text(top_trim) << " " << Text(bottom_trim);
    EXPECT_GT(Luminance(left_trim), Luminance(right_trim) + 20) << Text(left_trim) << " " << Text(right_trim);

    // Inside the frame and outside it the 2D scene shows through.
    for (const auto& at : {std::pair{middle_x, middle_y}, std::pair{kLeft + 60, kTop + 60},
                           std::pair{kLeft - 20, middle_y}, std::pair{middle_x, kBottom + 20}}) {
        const Rgb pixel = test::WindowPixel(at.first, at.second);
        EXPECT_TRUE(test::Near(pixel, kBackgroundRgb, 2)) << at.first << ", " << at.second << ": " << Text(pixel);
    }

    // The animated mesh: a tenth of a second is three mesh frames (of four
    // steps each key frame), and it is drawn inside its rectangle.
    EXPECT_NEAR(spinner.GetNode()->getFrameNr(), 3.0f, 0.0625f + 1e-4f);
    const irr::core::recti spinner_rect = spinner.GetViewRect();
    int drawn = 0;
    for (int y = spinner_rect.UpperLeftCorner.Y; y < spinner_rect.LowerRightCorner.Y; ++y)
        for (int x = spinner_rect.UpperLeftCorner.X; x < spinner_rect.LowerRightCorner.X; ++x)
            drawn += test::Near(test::WindowPixel(x, y), kBackgroundRgb, 2) ? 0 : 1;
    EXPECT_GT(drawn, 20) << "the spinner's pixels in " << spinner_rect.getWidth() << " x " << spinner_rect.getHeight();

    graphics_->EndScene();
    EXPECT_EQ(log_->GetCount(ILog::kind_error), 0u) << log_->Dump();
}

TEST_F(Object3dFrameTest, AThousandFramesKeepNodesTexturesAndMeshesFlat)
{
    std::unique_ptr<CScroll3d> frame = MakeFrame();
    ASSERT_TRUE(frame->IsLoaded());
    irr::scene::ISceneManager* scene = device_->getSceneManager();
    irr::video::IVideoDriver* driver = device_->getVideoDriver();
    // One object made and destroyed every hundred frames as well.
    auto spinner = std::make_unique<CGfxObject3d>(kSpinnerMesh, "", 40, 40, 0, 0, 0);
    DrawFrame({frame.get(), spinner.get()}, 0.016f);
    graphics_->EndScene();
    const irr::u32 nodes = scene->getRootSceneNode()->getChildren().size();
    const irr::u32 textures = driver->getTextureCount();
    const irr::u32 meshes = scene->getMeshCache()->getMeshCount();

    for (int i = 0; i < 1000; ++i) {
        ASSERT_TRUE(kernel_graphics3d->Update());
        if (i % 100 == 50) {
            spinner.reset();
            spinner = std::make_unique<CGfxObject3d>(kSpinnerMesh, "", 40, 40, 0, 0, 0);
            spinner->SetAnimationMode(ani_loop);
            spinner->frame_sequencer->Play();
        }
        DrawFrame({frame.get(), spinner.get()}, 0.016f);
        graphics_->EndScene();
        ASSERT_EQ(scene->getRootSceneNode()->getChildren().size(), nodes) << "frame " << i;
    }
    EXPECT_EQ(driver->getTextureCount(), textures);
    EXPECT_EQ(scene->getMeshCache()->getMeshCount(), meshes);
    spinner.reset();
    frame.reset();
    EXPECT_EQ(scene->getRootSceneNode()->getChildren().size(), nodes - 9) << "every node leaves with its object";
}

} // namespace
} // namespace velmo
