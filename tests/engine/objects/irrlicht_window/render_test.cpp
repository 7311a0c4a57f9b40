// Irrlicht meshes drawn through the whole path on the real window: scene
// nodes, the engine's Irrlicht driver, the OpenGL graphics service, read back
// from the frame buffer.  Each frame draws the way the engine's 3D objects
// do: a viewport for the object's rectangle, the nodes registered and
// rendered one by one, the whole world again at the end.
#include "../../kernel/window/window_test_env.h"

#include "capture_log.h"
#include "window_pixels.h"
#include "kernel/graphics/impl/ogl_graphics.h"
#include "objects/irrlicht.h"
#include "objects/irrlicht/graphics_device.h"

#include <gtest/gtest.h>
#include <irrlicht.h>


namespace velmo {
namespace {

using irr::video::SColor;
using kernel_impl::COglGraphics;
using test::WindowEnv;

using test::Rgb;
using test::Text;

// Pixels drawn through the 3D path may be a step off after filtering.
bool Close(const Rgb& a, const Rgb& b, int tolerance = 2)
{
    return test::Near(a, b, tolerance);
}

// The object's rectangle in world units (the window shows the world 1:1).
const irr::core::rect<irr::s32> kView(200, 100, 600, 400);

class IrrlichtRenderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        log_ = new test::CaptureLog();
        WindowEnv::OpenWindow();
        kernel_impl::SetDeviceFactory(&engine_impl::CreateGraphicsDevice);
        kernel_impl::IGraphicsManager::Ini ini;
        ini.use_depth_buffer = true;
        WindowEnv::OpenGraphics(ini);
    }
    static void TearDownTestSuite()
    {
        WindowEnv::CloseWindow();
        kernel_impl::SetDeviceFactory(nullptr);
        delete log_;
        log_ = nullptr;
    }

    void SetUp() override
    {
        os_impl::PumpEvents();
        graphics_ = COglGraphics::Instance();
        ASSERT_NE(graphics_, nullptr);
        graphics_->ApplyRenderState(RS_DEFAULT);
        ASSERT_TRUE(kernel_graphics3d.is_available());
        device_ = kernel_graphics3d->GetDevice();
        ASSERT_NE(device_, nullptr) << log_->Dump();
        scene_ = device_->getSceneManager();
        driver_ = device_->getVideoDriver();
        camera_ = scene_->addCameraSceneNode(nullptr, irr::core::vector3df(0, 0, -3), irr::core::vector3df(0, 0, 0));
        camera_->setAspectRatio(static_cast<irr::f32>(kView.getWidth()) / static_cast<irr::f32>(kView.getHeight()));
    }
    void TearDown() override
    {
        if (graphics_->IsInScene())
            graphics_->EndScene();
        scene_->clear();
        scene_->getMeshCache()->clear();
        driver_->removeAllTextures();
    }

    // A 2 x 2 quad facing the camera, wound clockwise as seen from it (or the
    // other way round), with texture coordinates spanning the texture.
    irr::scene::IMeshSceneNode* AddQuad(const irr::video::SMaterial& material, bool clockwise = true)
    {
        using irr::video::S3DVertex;
        auto* buffer = new irr::scene::SMeshBuffer();
        const SColor white(255, 255, 255, 255);
        buffer->Vertices.push_back(S3DVertex(-1, -1, 0, 0, 0, -1, white, 0, 1));
        buffer->Vertices.push_back(S3DVertex(-1, 1, 0, 0, 0, -1, white, 0, 0));
        buffer->Vertices.push_back(S3DVertex(1, 1, 0, 0, 0, -1, white, 1, 0));
        buffer->Vertices.push_back(S3DVertex(1, -1, 0, 0, 0, -1, white, 1, 1));
        const irr::u16 front[6] = {0, 1, 2, 0, 2, 3};
        const irr::u16 back[6] = {0, 2, 1, 0, 3, 2};
        for (irr::u16 index : clockwise ? front : back)
            buffer->Indices.push_back(index);
        buffer->Material = material;
        buffer->recalculateBoundingBox();
        auto* mesh = new irr::scene::SMesh();
        mesh->addMeshBuffer(buffer);
        mesh->recalculateBoundingBox();
        buffer->drop();
        irr::scene::IMeshSceneNode* node = scene_->addMeshSceneNode(mesh);
        mesh->drop();
        return node;
    }

    // A texture whose left half is `left` and right half `right`.
    irr::video::ITexture* SplitTexture(SColor left, SColor right)
    {
        irr::video::IImage* image =
            driver_->createImage(irr::video::ECF_A8R8G8B8, irr::core::dimension2d<irr::u32>(64, 64));
        for (irr::u32 y = 0; y < 64; ++y)
            for (irr::u32 x = 0; x < 64; ++x)
                image->setPixel(x, y, x < 32 ? left : right);
        irr::video::ITexture* texture = driver_->addTexture("split", image);
        image->drop();
        return texture;
    }

    // One engine frame up to the end of the 3D object's drawing (the scene
    // stays open for reading pixels).
    void DrawObject(irr::scene::ISceneNode* node, std::uint32_t clear = 0xFF000000,
                    irr::scene::ILightSceneNode* light = nullptr)
    {
        graphics_->BeginScene(core::dynamic_interface<ITarget>());
        graphics_->Clear(clear, CLEAR_COLOR | CLEAR_DEPTH);
        driver_->beginScene(true, true, SColor(255, 0, 0, 0));
        driver_->setViewPort(kView);
        driver_->deleteAllDynamicLights();
        kernel_graphics->Clear(0, CLEAR_DEPTH);
        camera_->OnRegisterSceneNode();
        node->OnRegisterSceneNode();
        camera_->render();
        if (light != nullptr)
            light->render();
        node->render();
        driver_->setViewPort(irr::core::rect<irr::s32>(0, 0, 0, 0));
        driver_->endScene();
    }

    Rgb Pixel(int x, int y)
    {
        graphics_->FlushBatch();
        return test::WindowPixel(x, y);
    }

    static test::CaptureLog* log_;
    COglGraphics* graphics_ = nullptr;
    irr::IrrlichtDevice* device_ = nullptr;
    irr::scene::ISceneManager* scene_ = nullptr;
    irr::video::IVideoDriver* driver_ = nullptr;
    irr::scene::ICameraSceneNode* camera_ = nullptr;
};

test::CaptureLog* IrrlichtRenderTest::log_ = nullptr;

irr::video::SMaterial Unlit()
{
    irr::video::SMaterial material;
    material.Lighting = false;
    return material;
}

TEST_F(IrrlichtRenderTest, TexturedQuadLandsInTheObjectsRectangle)
{
    EXPECT_EQ(driver_->getDriverType(), EDT_VELMO);
    irr::video::SMaterial material = Unlit();
    material.setTexture(0, SplitTexture(SColor(255, 255, 0, 0), SColor(255, 0, 255, 0)));
    irr::scene::IMeshSceneNode* quad = AddQuad(material);
    DrawObject(quad);

    // The quad covers about 46 % of the rectangle's height and 34 % of its
    // width around its centre (400, 250).
    EXPECT_TRUE(Close(Pixel(370, 250), {255, 0, 0})) << Text(Pixel(370, 250));
    EXPECT_TRUE(Close(Pixel(430, 250), {0, 255, 0})) << Text(Pixel(430, 250));
    EXPECT_TRUE(Close(Pixel(370, 200), {255, 0, 0})) << Text(Pixel(370, 200));
    EXPECT_TRUE(Close(Pixel(250, 150), {0, 0, 0})) << "inside the rectangle, beside the quad";
    EXPECT_TRUE(Close(Pixel(400, 330), {0, 0, 0})) << "below the quad";

    // 2D drawing goes on with the engine's own state and the whole world.
    Quad white(core::dynamic_interface<ITexture>(), RS_KEEP);
    const float xs[4] = {10, 40, 40, 10};
    const float ys[4] = {10, 10, 40, 40};
    for (int i = 0; i < 4; ++i)
        white.v[i] = Vertex{xs[i], ys[i], 0.5f, 0xFFFFFFFF, 0, 0};
    kernel_graphics->RenderQuad(white);
    EXPECT_TRUE(Close(Pixel(25, 25), {255, 255, 255})) << Text(Pixel(25, 25));
    EXPECT_TRUE(Close(Pixel(370, 250), {255, 0, 0})) << "the 3D picture stays";
    graphics_->EndScene();
    EXPECT_EQ(log_->GetCount(ILog::kind_error), 0u) << log_->Dump();
}

TEST_F(IrrlichtRenderTest, TextureCoordinatesBeyondOneTileTheTexture)
{
    // The texture matrix doubles u: across the quad the split texture shows
    // twice.  Engine textures are rectangle textures, which cannot repeat.
    irr::video::SMaterial material = Unlit();
    irr::video::ITexture* texture = SplitTexture(SColor(255, 255, 0, 0), SColor(255, 0, 255, 0));
    material.setTexture(0, texture);
    material.getTextureMatrix(0).setTextureScale(2, 1);
    irr::scene::IMeshSceneNode* quad = AddQuad(material);
    DrawObject(quad);
    // The quad spans about x = 331 to 469.
    const struct {
        int x;
        Rgb colour;
    } samples[] = {{348, {255, 0, 0}}, {383, {0, 255, 0}}, {417, {255, 0, 0}}, {452, {0, 255, 0}}};
    for (const auto& sample : samples)
        EXPECT_TRUE(Close(Pixel(sample.x, 250), sample.colour)) << sample.x << ": " << Text(Pixel(sample.x, 250));
    graphics_->EndScene();

    // Pixels written into the texture reach the next drawing.
    auto* pixels = static_cast<irr::u32*>(texture->lock());
    ASSERT_NE(pixels, nullptr);
    for (irr::u32 i = 0; i < 64 * 64; ++i)
        pixels[i] = 0xFF0000FFu;
    texture->unlock();
    DrawObject(quad);
    EXPECT_TRUE(Close(Pixel(348, 250), {0, 0, 255})) << Text(Pixel(348, 250));
    graphics_->EndScene();
}

TEST_F(IrrlichtRenderTest, BackFacesAreCulledFrontFacesShown)
{
    const struct {
        bool clockwise;
        bool cull_back;
        bool shown;
    } cases[] = {
        {true, true, true},
        {false, true, false},
        {false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "clockwise " << c.clockwise << " culling " << c.cull_back);
        irr::video::SMaterial material = Unlit();
        material.BackfaceCulling = c.cull_back;
        material.DiffuseColor = SColor(255, 0, 0, 255);
        irr::scene::IMeshSceneNode* quad = AddQuad(material, c.clockwise);
        DrawObject(quad);
        const Rgb centre = Pixel(400, 250);
        EXPECT_TRUE(Close(centre, c.shown ? Rgb{0, 0, 255} : Rgb{0, 0, 0})) << Text(centre);
        graphics_->EndScene();
        quad->remove();
    }
}

TEST_F(IrrlichtRenderTest, MaterialColourAndAlphaReachThePixels)
{
    irr::video::SMaterial material = Unlit();
    material.DiffuseColor = SColor(128, 0, 0, 255); // half transparent blue
    irr::scene::IMeshSceneNode* quad = AddQuad(material);
    DrawObject(quad, 0xFFFFFFFF);
    const Rgb centre = Pixel(400, 250);
    EXPECT_TRUE(Close(centre, {127, 127, 255}, 3)) << "blended over white: " << Text(centre);
    EXPECT_TRUE(Close(Pixel(250, 150), {255, 255, 255}));
    graphics_->EndScene();
}

TEST_F(IrrlichtRenderTest, DirectionalLightLightsTheSideItShinesOn)
{
    const struct {
        irr::core::vector3df direction;
        bool lit;
    } cases[] = {
        {{0, 0, 1}, true},   // from the camera onto the quad
        {{0, 0, -1}, false}, // from behind the quad
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lit ? "lit" : "dark");
        irr::video::SMaterial material;
        material.Lighting = true;
        material.DiffuseColor = SColor(255, 0, 0, 255);
        irr::scene::IMeshSceneNode* quad = AddQuad(material);
        irr::scene::ILightSceneNode* light = scene_->addLightSceneNode(nullptr, irr::core::vector3df(0, 0, 0),
                                                                       irr::video::SColorf(1, 1, 1, 1), 100);
        irr::video::SLight data = light->getLightData();
        data.Type = irr::video::ELT_DIRECTIONAL;
        data.Direction = c.direction;
        data.AmbientColor = irr::video::SColorf(0, 0, 0, 1);
        light->setLightData(data);
        DrawObject(quad, 0xFF000000, light);
        const Rgb centre = Pixel(400, 250);
        // The unlit part is the engine's global ambient light on the white
        // ambient material colour; shininess 0 gives no highlight.
        if (c.lit) {
            EXPECT_GT(centre.b, 200) << Text(centre);
        } else {
            EXPECT_LT(centre.b, 100) << Text(centre);
        }
        EXPECT_LT(centre.r, 100) << Text(centre);
        graphics_->EndScene();
        quad->remove();
        light->remove();
    }
}

// A node outside the scene graph that registers itself for the solid pass
// and counts how often anything renders it.
class CountingNode : public irr::scene::ISceneNode {
public:
    explicit CountingNode(irr::scene::ISceneManager* manager) : ISceneNode(nullptr, manager) {}
    void OnRegisterSceneNode() override { SceneManager->registerNodeForRendering(this, irr::scene::ESNRP_SOLID); }
    void render() override { ++renders; }
    const irr::core::aabbox3d<irr::f32>& getBoundingBox() const override { return box_; }
    int renders = 0;

private:
    irr::core::aabbox3d<irr::f32> box_{-1, -1, -1, 1, 1, 1};
};

TEST_F(IrrlichtRenderTest, AThousandFramesLeaveNothingBehind)
{
    irr::video::SMaterial material = Unlit();
    material.setTexture(0, SplitTexture(SColor(255, 255, 0, 0), SColor(255, 0, 255, 0)));
    irr::scene::IMeshSceneNode* quad = AddQuad(material);
    auto* counter = new CountingNode(scene_);
    const irr::u32 textures = driver_->getTextureCount();
    const irr::u32 meshes = scene_->getMeshCache()->getMeshCount();
    const irr::u32 children = scene_->getRootSceneNode()->getChildren().size();

    const unsigned long calls_before = graphics_->GetDrawCalls();
    for (int frame = 0; frame < 1000; ++frame) {
        ASSERT_TRUE(kernel_graphics3d->Update());
        graphics_->BeginScene(core::dynamic_interface<ITarget>());
        graphics_->Clear(0xFF000000, CLEAR_COLOR | CLEAR_DEPTH);
        driver_->beginScene(true, true, SColor(255, 0, 0, 0));
        driver_->setViewPort(kView);
        driver_->deleteAllDynamicLights();
        kernel_graphics->Clear(0, CLEAR_DEPTH);
        camera_->OnRegisterSceneNode();
        quad->OnRegisterSceneNode();
        counter->OnRegisterSceneNode();
        camera_->render();
        quad->render();
        driver_->setViewPort(irr::core::rect<irr::s32>(0, 0, 0, 0));
        driver_->endScene();
        if (frame == 999) {
            EXPECT_TRUE(Close(Pixel(370, 250), {255, 0, 0})) << Text(Pixel(370, 250));
        }
        graphics_->EndScene();
    }
    EXPECT_EQ(graphics_->GetDrawCalls() - calls_before, 1000u) << "one draw a frame: emptying the lists draws nothing";
    EXPECT_EQ(driver_->getTextureCount(), textures);
    EXPECT_EQ(scene_->getMeshCache()->getMeshCount(), meshes);
    EXPECT_EQ(scene_->getRootSceneNode()->getChildren().size(), children);

    // The counter is not in the graph: a drawAll renders it only for entries
    // left on the render lists.
    const int renders = counter->renders;
    graphics_->BeginScene(core::dynamic_interface<ITarget>());
    driver_->beginScene(true, true, SColor(255, 0, 0, 0));
    scene_->drawAll();
    driver_->endScene();
    graphics_->EndScene();
    EXPECT_EQ(counter->renders, renders) << "stale render-list entries";
    counter->drop();
}

} // namespace
} // namespace velmo
