// 3D objects on the engine's Irrlicht device over a recording graphics
// service, with meshes served by an in-memory file system.
#include "../../kernel/audio/fake_file_system.h"

#include "capture_log.h"
#include "recording_graphics.h"
#include "objects/irrlicht.h"
#include "objects/object3d.h"
#include "utils/parsers.h"

#include <gtest/gtest.h>
#include <irrlicht.h>

#include <cmath>
#include <string>

namespace velmo {
namespace {

using irr::core::vector3df;
using test::MemoryTexture;

// A graphics-3D service over one device.
class FakeGraphics3d : public IGraphics3d {
public:
    // Tests the engine's 3D objects and their helpers (camera fitting, transparency to alpha,
    // frame sequencing, texture wrapping, scroll scaling) on a real Irrlicht device of the
    // engine's own driver type. SetUp creates the device drawing into the recording graphics
    // service, then points the global kernel_graphics and kernel_graphics3d at that service and at
    // a FakeGraphics3d over the device, so every object built in a test finds them. It then
    // registers the mesh files with the fake file system, and puts an animated mesh into the
    // device's mesh cache, which needs the device first. TearDown restores both globals before
    // dropping the device.
    explicit FakeGraphics3d(irr::IrrlichtDevice* device) : device_(device) {}
    irr::IrrlichtDevice* GetDevice() override { return device_; }
    // False without a device; otherwise whatever the device's run() reports for this frame.
    bool Update() override { return device_ != nullptr && device_->run(); }

private:
    // Not owned: the fixture creates and drops the device.
    irr::IrrlichtDevice* device_;
};

// Copies the characters as raw bytes, without a terminating zero.
std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// A 2 x 1 rectangle in the z = 0 plane with texture coordinates over it.
const char kQuadObj[] = "v 0 0 0\nv 2 0 0\nv 2 1 0\nv 0 1 0\n"
                        "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
                        "f 1/1 2/2 3/3 4/4\n";
// A 4 x 6 x 2 box's corners only (a point cloud is enough for a bounding box).
const char kBoundsObj[] = "v -2 -3 -1\nv 2 3 1\nv 2 -3 1\nf 1 2 3\n";

class Object3dTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The recording graphics is passed as the device's drawing target, so draws and clears
        // land in graphics_.draws and graphics_.clears. The 1024 x 768 size is what the scroll's
        // centred position is computed from.
        device_ = CreateIrrlichtDevice(EDT_VELMO, irr::core::dimension2d<irr::u32>(1024, 768), 32, false, false,
                                       false, &graphics_);
        ASSERT_NE(device_, nullptr);
        graphics3d_ = std::make_unique<FakeGraphics3d>(device_);
        // Saved so TearDown can put back whatever service was global before this test.
        previous_graphics_ = kernel_graphics;
        previous_graphics3d_ = kernel_graphics3d;
        kernel_graphics = core::static_interface<IGraphics>(&graphics_);
        kernel_graphics3d = core::static_interface<IGraphics3d>(graphics3d_.get());
        files_.Add("Meshes/quad.obj", Bytes(kQuadObj), true);
        files_.Add("Meshes/bounds.obj", Bytes(kBoundsObj), true);
        // Bytes no mesh loader accepts, for the unreadable-mesh test.
        files_.Add("Meshes/noise.xyz", Bytes("not a mesh"), true);
        // Must come after the device exists, since it fills that device's mesh cache.
        AddAnimatedMesh("Meshes/anim.md2", 4);
    }
    void TearDown() override
    {
        kernel_graphics = previous_graphics_;
        kernel_graphics3d = previous_graphics3d_;
        // SetUp's ASSERT returns early on a failed device, but TearDown still runs, so the pointer
        // may be null here.
        if (device_ != nullptr)
            device_->drop();
    }

    // A mesh of `frames` frames put into Irrlicht's mesh cache under the
    // name; the file system serves placeholder bytes for it, so loading
    // finds the cached mesh.
    void AddAnimatedMesh(const std::string& name, int frames)
    {
        auto* animated = new irr::scene::SAnimatedMesh();
        for (int i = 0; i < frames; ++i) {
            auto* buffer = new irr::scene::SMeshBuffer();
            // Each frame's triangle is moved by its index along x, so the frames differ and the
            // current frame shows in the geometry.
            const auto x = static_cast<irr::f32>(i);
            for (const vector3df& p : {vector3df(x, 0, 0), vector3df(x + 1, 0, 0), vector3df(x, 1, 0)})
                buffer->Vertices.push_back(irr::video::S3DVertex(p, vector3df(0, 0, -1), 0xFFFFFFFF, {0, 0}));
            for (irr::u16 index : {0, 1, 2})
                buffer->Indices.push_back(index);
            buffer->recalculateBoundingBox();
            auto* mesh = new irr::scene::SMesh();
            mesh->addMeshBuffer(buffer);
            mesh->recalculateBoundingBox();
            buffer->drop();
            animated->addMesh(mesh);
            mesh->drop();
        }
        animated->recalculateBoundingBox();
        // Cached under the same name the file system serves, so loading that name is meant to find
        // this mesh.
        device_->getSceneManager()->getMeshCache()->addMesh(name.c_str(), animated);
        // Irrlicht counts references: the cache now holds the mesh, so dropping ours leaves it
        // alive.
        animated->drop();
        files_.Add(name, Bytes("cached"), true);
    }

    // Counts only direct children of the root, which is where the objects add their nodes.
    irr::u32 SceneNodes() const { return device_->getSceneManager()->getRootSceneNode()->getChildren().size(); }

    test::CaptureLog log_;
    test::CFakeFileSystem files_;
    test::CRecordingGraphics graphics_;
    irr::IrrlichtDevice* device_ = nullptr;
    std::unique_ptr<FakeGraphics3d> graphics3d_;
    core::static_interface<IGraphics> previous_graphics_;
    core::static_interface<IGraphics3d> previous_graphics3d_;
};

TEST(CameraPosition, EachAxisFramesTheBoxFromItsNegativeSide)
{
    // Box 2 wide (x), 3 high (y), 4 deep (z), centred at (1, 2, 3).
    const irr::core::aabbox3df box(0, 0.5f, 1, 2, 3.5f, 5);
    // Tangent of half the field of view, as used in the expected camera distance below.
    const float t = std::tan(kObject3dFieldOfView / 2);
    const struct {
        int axis;
        float width, height;
        vector3df along;
        float depth;
    } cases[] = {
        {CAMERA_X_VIEW_YZ, 3, 4, {1, 0, 0}, 2}, {CAMERA_X_VIEW_ZY, 4, 3, {1, 0, 0}, 2},
        {CAMERA_Y_VIEW_ZX, 4, 2, {0, 1, 0}, 3}, {CAMERA_Y_VIEW_XZ, 2, 4, {0, 1, 0}, 3},
        {CAMERA_Z_VIEW_YX, 3, 2, {0, 0, 1}, 4}, {CAMERA_Z_VIEW_XY, 2, 3, {0, 0, 1}, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.axis);
        vector3df position;
        irr::core::dimension2df view;
        ASSERT_TRUE(CalculateCameraPos(box, kObject3dFieldOfView, position, view, c.axis));
        EXPECT_FLOAT_EQ(view.Width, c.width);
        EXPECT_FLOAT_EQ(view.Height, c.height);
        // The camera sits on the negative side of the axis at 1.5 × (half the depth + half the
        // view height / t) from the centre. For CAMERA_Z_VIEW_YX: depth 4, height 2, so 1.5 × (2 +
        // 1 / t) back along z from (1, 2, 3).
        const vector3df expected = vector3df(1, 2, 3) - c.along * (1.5f * (c.depth / 2 + c.height / 2 / t));
        EXPECT_NEAR(position.X, expected.X, 1e-4f);
        EXPECT_NEAR(position.Y, expected.Y, 1e-4f);
        EXPECT_NEAR(position.Z, expected.Z, 1e-4f);
    }

    vector3df position(9, 9, 9);
    irr::core::dimension2df view(7, 8);
    // Axis 6 is none of the six cases: the call fails, the position is still set to the box centre
    // and the view size is not touched.
    EXPECT_FALSE(CalculateCameraPos(box, kObject3dFieldOfView, position, view, 6));
    EXPECT_EQ(position, vector3df(1, 2, 3)) << "an unknown axis leaves the camera at the centre";
    EXPECT_EQ(view, irr::core::dimension2df(7, 8));
}

TEST_F(Object3dTest, CameraIsFittedFromTheMeshsBoundingBox)
{
    CGfxObject3d object("Meshes/quad.obj", "", 10, 20, 0, 0, 0);
    ASSERT_TRUE(object.IsLoaded()) << log_.Dump();
    EXPECT_FLOAT_EQ(object.GetBaseSize().width, 2.0f);
    EXPECT_FLOAT_EQ(object.GetBaseSize().height, 1.0f);
    EXPECT_FLOAT_EQ(object.GetSize().width, 2.0f);
    irr::scene::ICameraSceneNode* camera = object.GetCamera();
    const irr::core::aabbox3df box = object.GetNode()->getMesh()->getBoundingBox();
    // Same formula as above with the flat quad: depth 0, view height 1, so half height 0.5.
    const float distance = 1.5f * (0 + 0.5f / std::tan(0.6541667f));
    EXPECT_NEAR(camera->getPosition().Z, box.getCenter().Z - distance, 1e-4f);
    EXPECT_NEAR(camera->getPosition().X, box.getCenter().X, 1e-5f);
    EXPECT_NEAR(camera->getPosition().Y, box.getCenter().Y, 1e-5f);
    EXPECT_EQ(camera->getTarget(), box.getCenter());
    // The 2 x 1 base size gives an aspect ratio of 2.
    EXPECT_FLOAT_EQ(camera->getAspectRatio(), 2.0f);
    EXPECT_FLOAT_EQ(camera->getFOV(), kObject3dFieldOfView);

    // A bounds mesh frames the view instead, and the scale is kept.
    CGfxObject3d framed("Meshes/quad.obj", "Meshes/bounds.obj", 0, 0, 0, 1, 0);
    EXPECT_FLOAT_EQ(framed.GetBaseSize().width, 4.0f);
    EXPECT_FLOAT_EQ(framed.GetBaseSize().height, 6.0f);
    // As the expectations read, the size is the base size times (1 + scale): width 4 × (1 + 1) =
    // 8, height 6 × (1 + 0) = 6.
    EXPECT_FLOAT_EQ(framed.GetSize().width, 8.0f) << "scale 1 doubles the width";
    EXPECT_FLOAT_EQ(framed.GetSize().height, 6.0f);
    // The bounds box has depth 2 and height 6 and is centred on the origin, so Z is minus 1.5 × (1
    // + 3 / tan).
    EXPECT_NEAR(framed.GetCamera()->getPosition().Z, -1.5f * (1 + 3 / std::tan(0.6541667f)), 1e-4f);
}

TEST_F(Object3dTest, TransparencyBecomesTheMaterialsAlpha)
{
    CGfxObject3d object("Meshes/quad.obj", "", 0, 0, 0, 0, 0);
    ASSERT_TRUE(object.IsLoaded());
    irr::video::SMaterial& material = object.GetNode()->getMaterial(0);
    material.DiffuseColor = irr::video::SColor(255, 10, 20, 30);
    const struct {
        float t;
        irr::u32 alpha;
    } cases[] = {{0.25f, 191}, {2.0f, 0}, {-1.0f, 255}, {0.0f, 255}, {1.0f, 0}, {0.5f, 128}, {0.998f, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.t);
        EXPECT_EQ(TransparencyAlpha(c.t), c.alpha);
        // Forces a different value first, so setting c.t is always a change even if the object
        // skips repeated values.
        object.SetTransparency(0.75f); // a change every time
        object.SetTransparency(c.t);
        for (const irr::video::SColor& colour :
             {material.AmbientColor, material.DiffuseColor, material.EmissiveColor, material.SpecularColor})
            EXPECT_EQ(colour.getAlpha(), c.alpha);
        // Only alpha changes; the colour channels set above stay.
        EXPECT_EQ(material.DiffuseColor.getRed(), 10u);
        EXPECT_EQ(material.DiffuseColor.getGreen(), 20u);
        EXPECT_EQ(material.DiffuseColor.getBlue(), 30u);
    }
}

TEST_F(Object3dTest, SequencerSixteenthsDriveTheMeshFrame)
{
    CGfxObject3d object("Meshes/anim.md2", "", 0, 0, 0, 0, 0);
    ASSERT_TRUE(object.IsLoaded()) << log_.Dump();
    ASSERT_TRUE(object.frame_sequencer);
    // Four mesh frames at 16 steps each make 64 sequencer frames.
    EXPECT_EQ(object.frame_sequencer->GetFrameCount(), 64u) << "16 steps per mesh frame";
    const struct {
        unsigned long frame;
        float mesh_frame;
    } cases[] = {{0, 0.0f}, {16, 1.0f}, {40, 2.5f}, {63, 3.0f}}; // the node stops at its last frame
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frame);
        object.SetAnimationFrame(c.frame);
        object.Update(0.0f);
        EXPECT_FLOAT_EQ(object.GetNode()->getFrameNr(), c.mesh_frame);
    }

    // 480 steps a second: a tenth of a second is 48 steps, three mesh frames.
    object.SetAnimationFrame(0);
    object.SetAnimationMode(ani_loop);
    object.frame_sequencer->Play();
    object.Update(0.1f);
    // The tolerance is one sequencer step, 1/16 of a mesh frame.
    EXPECT_NEAR(object.GetNode()->getFrameNr(), 3.0f, 0.0625f + 1e-4f);
}

TEST_F(Object3dTest, TexturesStayAliveWhileAMaterialNamesThem)
{
    core::dynamic_interface<ITexture> first(new MemoryTexture(64, 64));
    core::dynamic_interface<ITexture> second(new MemoryTexture(32, 32));
    // The casts hold because both were built as MemoryTexture; the interfaces keep them alive for
    // the whole test.
    auto* first_count = static_cast<MemoryTexture*>(first.get());
    auto* second_count = static_cast<MemoryTexture*>(second.get());
    const irr::u32 nodes = SceneNodes();
    {
        CGfxObject3d object("Meshes/quad.obj", "", 0, 0, 0, 0, 0);
        ASSERT_TRUE(object.IsLoaded());
        EXPECT_EQ(SceneNodes(), nodes + 4) << "mesh node, camera, two lights";
        irr::video::SMaterial& material = object.GetNode()->getMaterial(0);

        // Neither index 1 nor −1 names a material, so no wrapper is made and the count stays at
        // the test's own reference.
        object.SetTexture(1, first); // one material: index 1 is past the end
        object.SetTexture(-1, first);
        EXPECT_EQ(material.getTexture(0), nullptr);
        EXPECT_EQ(first_count->ref_count(), 1u);

        object.SetTexture(0, first);
        auto* wrapper = dynamic_cast<ITextureWrapper*>(material.getTexture(0));
        ASSERT_NE(wrapper, nullptr);
        EXPECT_EQ(wrapper->GetTexture().get(), first.get());
        // One reference from the test, one from the wrapper in the material.
        EXPECT_EQ(first_count->ref_count(), 2u) << "the wrapper holds the texture";

        object.SetTexture(0, second);
        wrapper = dynamic_cast<ITextureWrapper*>(material.getTexture(0));
        ASSERT_NE(wrapper, nullptr);
        EXPECT_EQ(wrapper->GetTexture().get(), second.get());
        EXPECT_EQ(first_count->ref_count(), 1u) << "the replaced wrapper is gone";
        EXPECT_EQ(second_count->ref_count(), 2u);
    }
    // Destroying the object removes all four nodes it added.
    EXPECT_EQ(SceneNodes(), nodes) << "the nodes leave with the object";
    // Only the test's reference remains once the material and its wrapper are gone.
    EXPECT_EQ(second_count->ref_count(), 1u) << "the wrapper leaves with the nodes";
}

TEST_F(Object3dTest, ScrollScalesItsMeshToCoverTheSizeAndRemovesItsNodes)
{
    const irr::u32 nodes = SceneNodes();
    irr::scene::IMeshBuffer* buffer = nullptr;
    irr::core::vector2df tcoords;
    {
        CScroll3d scroll("Meshes/quad.obj", "", "Meshes/quad.obj", core::size2<int>(600, 300),
                         core::size2<int>(100, 100));
        ASSERT_TRUE(scroll.IsLoaded()) << log_.Dump();
        // One more node than a plain object.
        EXPECT_EQ(SceneNodes(), nodes + 5) << "and the measuring frame";
        EXPECT_FLOAT_EQ(scroll.GetTransparency(), 1.0f) << "starts invisible";
        // Centred in the 1024 x 768 device: (1024 − 2) / 2 for the 2-wide quad.
        EXPECT_FLOAT_EQ(scroll.GetPosition().x, 511.0f) << "(1024 - 2) / 2";
        EXPECT_FLOAT_EQ(scroll.GetPosition().y, 383.0f) << "(768 - 1) / 2, truncated";
        // The flat frame fills two thirds of the view at scale 1.
        const vector3df scale = scroll.GetMeshScale();
        // Scale is 1.5 × target size / mesh extent on each axis: 1.5 × 600 / 2 and 1.5 × 300 / 1.
        EXPECT_NEAR(scale.X, 1.5f * 600 / 2, 0.01f);
        EXPECT_NEAR(scale.Y, 1.5f * 300 / 1, 0.01f);
        EXPECT_FLOAT_EQ(scale.Z, 1.0f);
        buffer = scroll.GetNode()->getMesh()->getMesh(0)->getMeshBuffer(0);
        // Grabbed so the buffer can still be read after the scroll and its nodes are destroyed.
        buffer->grab();
        // The corner at texture (1, 1) is scaled to (6, 3).
        float max_u = 0, max_v = 0;
        for (irr::u32 i = 0; i < buffer->getVertexCount(); ++i) {
            max_u = std::max(max_u, buffer->getTCoords(i).X);
            max_v = std::max(max_v, buffer->getTCoords(i).Y);
        }
        EXPECT_FLOAT_EQ(max_u, 6.0f);
        EXPECT_FLOAT_EQ(max_v, 3.0f);
        tcoords = buffer->getTCoords(0);
    }
    EXPECT_EQ(SceneNodes(), nodes);
    float max_u = 0;
    for (irr::u32 i = 0; i < buffer->getVertexCount(); ++i)
        max_u = std::max(max_u, buffer->getTCoords(i).X);
    // quad.obj is the same cached mesh the scroll used, so the scaled texture coordinates must be
    // undone when the scroll goes.
    EXPECT_NEAR(max_u, 1.0f, 1e-6f) << "the shared mesh gets its texture coordinates back";
    buffer->drop();
}

TEST_F(Object3dTest, RenderDrawsTheMeshIntoTheObjectsRectangle)
{
    CGfxObject3d object("Meshes/quad.obj", "", 100, 50, 0, 3, 3);
    ASSERT_TRUE(object.IsLoaded());
    // Width 2 × (1 + 3) = 8 and height 1 × (1 + 3) = 4, placed at (100, 50).
    EXPECT_EQ(object.GetViewRect(), irr::core::recti(100, 50, 108, 54)) << "size 2 x 1 at scale 3";
    object.Render();
    EXPECT_FALSE(graphics_.draws.empty()) << "the quad reaches the graphics service";
    bool depth_cleared = false;
    for (const auto& clear : graphics_.clears)
        depth_cleared |= clear.first == 0 && clear.second == CLEAR_DEPTH;
    EXPECT_TRUE(depth_cleared);

    graphics_.draws.clear();
    object.SetVisible(false);
    object.Render();
    EXPECT_TRUE(graphics_.draws.empty());
    // Clone returns nothing for a 3D object.
    EXPECT_FALSE(object.Clone()) << "3D objects are not cloned";
}

TEST_F(Object3dTest, UnreadableMeshIsLoggedAndDrawsNothing)
{
    const irr::u32 nodes = SceneNodes();
    // A missing file, bytes no loader reads, and an empty name must all fail the same way.
    for (const char* file : {"Meshes/missing.obj", "Meshes/noise.xyz", ""}) {
        SCOPED_TRACE(file);
        log_.Clear();
        CGfxObject3d object(file, "", 10, 10, 0, 0, 0);
        EXPECT_FALSE(object.IsLoaded());
        EXPECT_TRUE(log_.Contains(std::string("Unable to load mesh \"") + file + "\"")) << log_.Dump();
        EXPECT_EQ(SceneNodes(), nodes);
        // No mesh, so the size is zero.
        EXPECT_EQ(object.GetSize().width, 0.0f);
        // The owner may start the animation at once: there is a sequencer,
        // without frames, so it never plays.
        ASSERT_NE(object.frame_sequencer, nullptr);
        object.frame_sequencer->Play();
        EXPECT_FALSE(object.frame_sequencer->IsPlaying());
        EXPECT_EQ(object.frame_sequencer->GetFrameCount(), 0u);
        // Every call is accepted and draws nothing.
        object.SetTexture(0, core::dynamic_interface<ITexture>(new MemoryTexture(8, 8)));
        object.SetTransparency(0.5f);
        // The scale is kept even without a mesh, and read back unchanged.
        object.SetMeshScale(vector3df(2, 2, 2));
        EXPECT_EQ(object.GetMeshScale(), vector3df(2, 2, 2));
        object.SetAnimationMode(ani_loop);
        object.SetAnimationFrame(3);
        object.Update(0.1f);
        object.Render();
        EXPECT_TRUE(graphics_.draws.empty());
    }
    // A scroll over a missing mesh likewise; a missing frame leaves the scale.
    {
        // A scroll over a missing mesh must also accept Play and Update without drawing.
        CScroll3d scroll("Meshes/missing.obj", "", "Meshes/quad.obj", core::size2<int>(10, 10),
                         core::size2<int>(0, 0));
        EXPECT_FALSE(scroll.IsLoaded());
        ASSERT_NE(scroll.frame_sequencer, nullptr);
        scroll.frame_sequencer->Play();
        scroll.Update(0.1f);
    }
    CScroll3d scroll("Meshes/quad.obj", "", "Meshes/missing.obj", core::size2<int>(10, 10), core::size2<int>(5, 5));
    EXPECT_TRUE(scroll.IsLoaded());
    // The frame mesh is missing, so nothing is measured and the mesh scale stays at 1.
    EXPECT_EQ(scroll.GetMeshScale(), vector3df(1, 1, 1));
    EXPECT_TRUE(log_.Contains("Unable to load mesh \"Meshes/missing.obj\""));
}

} // namespace
} // namespace velmo
