// The engine's window-less Irrlicht device: which drivers it makes, what its
// window and cursor answer, and that scene nodes drawn outside the scene
// manager's drawAll do not pile up on its render lists.
#include "driver_fixture.h"
#include "objects/irrlicht/graphics_device.h"

#include <string>

namespace velmo::test {
namespace {

using irr::core::dimension2d;

// Each case asks for a driver type given as a raw integer, with or without a recording graphics
// service. Only type 7 with graphics and type 0 without graphics give a device. Each refusal must
// log its own line, and that line must be the only error logged.
TEST(IrrlichtDeviceCreation, MakesTheEngineAndTheNullDriverOnly)
{
    const struct {
        int type;
        bool with_graphics;
        bool made;
        const char* log_line;
    } cases[] = {
        // 7 is the largest value Irrlicht's driver type can hold, so the
        // "unknown type" refusal cannot be reached through it.
        {7, true, true, nullptr},
        {0, false, true, nullptr},
        {1, true, false, "This driver is not available in Velmo."},
        {5, true, false, "This driver is not available in Velmo."},
        {6, true, false, "This driver is not available in Velmo."},
        {7, false, false, "The Velmo driver needs the engine graphics."},
    };
    // The log capture and graphics are made fresh for each case, so error counts from one case
    // cannot carry into the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        CaptureLog log;
        CRecordingGraphics graphics;
        // The type is cast from a plain int. The graphics pointer is null in the without-graphics
        // cases, which is what the second type-7 case relies on to be refused.
        irr::IrrlichtDevice* device =
            CreateIrrlichtDevice(static_cast<irr::video::E_DRIVER_TYPE>(c.type), dimension2d<irr::u32>(640, 480), 32,
                                 false, false, false, c.with_graphics ? &graphics : nullptr);
        EXPECT_EQ(device != nullptr, c.made);
        if (c.log_line != nullptr) {
            EXPECT_TRUE(log.Contains(c.log_line)) << log.Dump();
            EXPECT_EQ(log.GetCount(ILog::kind_error), 1u) << log.Dump();
        }
        // A refused case stops here. A device that was made is checked for a driver of the asked
        // type, and for a scene manager that shares the device's driver and file system.
        if (device == nullptr)
            continue;
        EXPECT_EQ(static_cast<int>(device->getVideoDriver()->getDriverType()), c.type);
        EXPECT_NE(device->getSceneManager(), nullptr);
        EXPECT_EQ(device->getSceneManager()->getVideoDriver(), device->getVideoDriver());
        EXPECT_EQ(device->getSceneManager()->getFileSystem(), device->getFileSystem());
        // A successful creation must log no error at all, not merely the refusal lines above.
        EXPECT_EQ(log.GetCount(ILog::kind_error), 0u) << log.Dump();
        // drop releases the reference the test got from CreateIrrlichtDevice.
        device->drop();
    }
}

// The factory takes width, height, depth and the graphics service. It gives the engine driver at
// the asked screen size, not fullscreen, with colour format R8G8B8.
TEST(IrrlichtDeviceCreation, GraphicsServiceFactoryMakesTheEngineDevice)
{
    CRecordingGraphics graphics;
    irr::IrrlichtDevice* device = engine_impl::CreateGraphicsDevice(1024, 768, 32, &graphics);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->getVideoDriver()->getDriverType(), EDT_VELMO);
    EXPECT_EQ(device->getVideoDriver()->getScreenSize(), dimension2d<irr::u32>(1024, 768));
    EXPECT_FALSE(device->isFullscreen());
    EXPECT_EQ(device->getColorFormat(), irr::video::ECF_R8G8B8);
    device->drop();
    // A zero width makes the factory return null instead of a device.
    EXPECT_EQ(engine_impl::CreateGraphicsDevice(0, 768, 32, &graphics), nullptr);
}

// Counts every event it is handed and claims only user events. postEventFromUser's result then
// shows whether this receiver or something after it took the event.
class Receiver : public irr::IEventReceiver {
public:
    bool OnEvent(const irr::SEvent& event) override
    {
        ++events;
        return event.EventType == irr::EET_USER_EVENT;
    }
    int events = 0;
};

TEST_F(IrrlichtDriverTest, DeviceHasNoWindowAndAStillCursor)
{
    EXPECT_TRUE(device_->run());
    // sleep with pause true must leave the timer running afterwards; the next line checks it.
    device_->sleep(10, true);
    EXPECT_FALSE(device_->getTimer()->isStopped()) << "the timer runs on after a pausing sleep";
    EXPECT_FALSE(device_->isWindowActive());
    EXPECT_FALSE(device_->isWindowFocused());
    EXPECT_FALSE(device_->isWindowMinimized());
    EXPECT_EQ(device_->getVideoModeList(), nullptr);
    EXPECT_EQ(device_->getGUIEnvironment(), nullptr);
    EXPECT_EQ(device_->getType(), irr::EIDT_CONSOLE);
    EXPECT_STREQ(device_->getVersion(), IRRLICHT_SDK_VERSION);
    irr::core::array<irr::SJoystickInfo> joysticks;
    EXPECT_FALSE(device_->activateJoysticks(joysticks));
    // closeDevice does not make run return false for this device.
    device_->closeDevice();
    EXPECT_TRUE(device_->run()) << "a closed device still runs";

    irr::gui::ICursorControl* cursor = device_->getCursorControl();
    ASSERT_NE(cursor, nullptr);
    EXPECT_TRUE(cursor->isVisible());
    cursor->setVisible(false);
    EXPECT_FALSE(cursor->isVisible());
    // Both the integer and the relative setPosition calls are accepted and ignored, so the
    // position stays at the origin.
    cursor->setPosition(100, 100);
    cursor->setPosition(0.5f, 0.5f);
    EXPECT_EQ(cursor->getPosition(), irr::core::position2d<irr::s32>(0, 0)) << "setting the position does nothing";
    EXPECT_EQ(cursor->getRelativePosition(), irr::core::position2d<irr::f32>(0, 0));

    Receiver receiver;
    device_->setEventReceiver(&receiver);
    EXPECT_EQ(device_->getEventReceiver(), &receiver);
    irr::SEvent event{};
    event.EventType = irr::EET_USER_EVENT;
    EXPECT_TRUE(device_->postEventFromUser(event));
    event.EventType = irr::EET_MOUSE_INPUT_EVENT;
    event.MouseInput.Event = irr::EMIE_MOUSE_MOVED;
    // The receiver does not claim the mouse move, so it is passed on to the scene manager. With no
    // active camera that manager does not take it either, and the call returns false. Both events
    // still reached the receiver, giving the count of 2.
    EXPECT_FALSE(device_->postEventFromUser(event)) << "then offered to the scene manager, which has no camera";
    EXPECT_EQ(receiver.events, 2);
    // The receiver is a local object, so it is unset before the test returns and the device keeps
    // no pointer to it.
    device_->setEventReceiver(nullptr);
}

TEST_F(IrrlichtDriverTest, IrrlichtLogLinesGoToTheEngineLog)
{
    // Creating the fixture already logged lines such as the renderer name. Clearing first makes
    // the three entries below the only ones.
    log_.Clear();
    device_->getLogger()->log("a warning", irr::ELL_WARNING);
    device_->getLogger()->log("an error", irr::ELL_ERROR);
    device_->getLogger()->log("some information", irr::ELL_INFORMATION);
    // Each Irrlicht level maps to one engine kind, kept in call order: warning, error, then
    // information as info.
    ASSERT_EQ(log_.Entries().size(), 3u) << log_.Dump();
    EXPECT_EQ(log_.Entries()[0].kind, ILog::kind_warning);
    EXPECT_EQ(log_.Entries()[0].text, "a warning");
    EXPECT_EQ(log_.Entries()[1].kind, ILog::kind_error);
    EXPECT_EQ(log_.Entries()[2].kind, ILog::kind_info);
}

TEST_F(IrrlichtDriverTest, MeshesLoadFromMemoryFilesAndDrawThroughTheEngine)
{
    // An OBJ text of four vertices, four texture coordinates and two faces that form one quad.
    // sizeof minus one leaves out the string's terminating zero.
    static char obj[] = "v -1 -1 0\nv -1 1 0\nv 1 1 0\nv 1 -1 0\nvt 0 1\nvt 0 0\nvt 1 0\nvt 1 1\n"
                        "f 1/1 2/2 3/3\nf 1/1 3/3 4/4\n";
    irr::scene::ISceneManager* scene = device_->getSceneManager();
    irr::io::IReadFile* file =
        device_->getFileSystem()->createMemoryReadFile(obj, static_cast<irr::s32>(sizeof obj - 1), "quad.obj");
    // getMesh chooses a loader from the file name, so the ".obj" name given to the memory file
    // matters.
    irr::scene::IAnimatedMesh* mesh = scene->getMesh(file);
    file->drop();
    ASSERT_NE(mesh, nullptr) << log_.Dump();
    irr::scene::IAnimatedMeshSceneNode* node = scene->addAnimatedMeshSceneNode(mesh);
    ASSERT_NE(node, nullptr);
    // Lighting is switched off so that the recorded render state can be checked for it below.
    node->setMaterialFlag(irr::video::EMF_LIGHTING, false);

    graphics_.ClearRecords();
    driver_->beginScene();
    // The node is registered and rendered by hand, outside drawAll, the way the engine's 3D
    // objects draw. Its two faces reach the engine as one draw of two triangles.
    node->OnRegisterSceneNode();
    node->render();
    driver_->endScene();
    ASSERT_EQ(graphics_.draws.size(), 1u);
    EXPECT_EQ(graphics_.draws[0].count, 2u);
    EXPECT_FALSE(graphics_.draws[0].state.lighting);
    node->remove();
}

// A node outside the scene graph that registers itself for the solid pass
// and counts how often it is drawn; each draw is one triangle.
class CountingNode : public irr::scene::ISceneNode {
public:
    // The parent is null, so the node is not in the scene graph. Only the manager pointer is kept,
    // for registration and for reaching the driver.
    explicit CountingNode(irr::scene::ISceneManager* manager) : ISceneNode(nullptr, manager) {}
    // Each call adds one more entry for this node to the solid render list.
    void OnRegisterSceneNode() override { SceneManager->registerNodeForRendering(this, irr::scene::ESNRP_SOLID); }
    // Counts the call, then draws one triangle with a default material. Each render that reaches
    // the engine is therefore one draw.
    void render() override
    {
        ++renders;
        static const irr::video::S3DVertex corners[3] = {
            irr::video::S3DVertex(0, 0, 0, 0, 0, -1, irr::video::SColor(255, 255, 255, 255), 0, 0),
            irr::video::S3DVertex(0, 1, 0, 0, 0, -1, irr::video::SColor(255, 255, 255, 255), 0, 0),
            irr::video::S3DVertex(1, 0, 0, 0, 0, -1, irr::video::SColor(255, 255, 255, 255), 0, 0),
        };
        static const irr::u16 indices[3] = {0, 1, 2};
        irr::video::IVideoDriver* driver = SceneManager->getVideoDriver();
        driver->setMaterial(irr::video::SMaterial());
        driver->drawVertexPrimitiveList(corners, 3, indices, 1);
    }
    const irr::core::aabbox3d<irr::f32>& getBoundingBox() const override { return box_; }

    int renders = 0;

private:
    irr::core::aabbox3d<irr::f32> box_{-1, -1, -1, 1, 1, 1};
};

TEST_F(IrrlichtDriverTest, NodesDrawnOutsideDrawAllLeaveNoRenderListEntries)
{
    irr::scene::ISceneManager* scene = device_->getSceneManager();
    // Made with new and holding one reference, which the final drop releases.
    auto* node = new CountingNode(scene);
    irr::scene::ICameraSceneNode* camera = scene->addCameraSceneNode(nullptr, {0, 0, -10}, {0, 0, 0});

    // A thousand frames drawn the way the engine's 3D objects draw: the
    // nodes register, then render themselves.
    for (int frame = 0; frame < 1000; ++frame) {
        graphics_.ClearRecords();
        driver_->beginScene();
        // Camera and node register, then render themselves, as in a frame drawn outside drawAll.
        camera->OnRegisterSceneNode();
        node->OnRegisterSceneNode();
        camera->render();
        node->render();
        driver_->endScene();
        // The assertion holds only if rendering the node's leftover list entry when the lists are
        // emptied sends nothing to the engine.
        ASSERT_EQ(graphics_.draws.size(), 1u) << "emptying the lists draws nothing; frame " << frame;
    }
    // A thousand frames give 1000 direct renders plus 1000 more from the list entries, each
    // rendered once when emptied.
    EXPECT_EQ(node->renders, 1000 + 1000) << "each frame's entry was rendered once more, drawing nothing";

    // Registered outside a scene: the device's run empties the lists.
    node->OnRegisterSceneNode();
    // Two registrations outside any frame leave two entries, which run is expected to clear.
    node->OnRegisterSceneNode();
    device_->run();

    // A drawAll renders what is still listed; the node is not in the graph,
    // so it would only be drawn for stale entries.
    const int before = node->renders;
    graphics_.ClearRecords();
    driver_->beginScene();
    scene->drawAll();
    driver_->endScene();
    // An unchanged count shows that no stale entries were left for drawAll to render this node
    // through.
    EXPECT_EQ(node->renders, before) << "stale render-list entries";
    EXPECT_TRUE(scene->getRootSceneNode()->isVisible());

    // After more than two thousand renders there is still only the buffer made at creation, and
    // its guard shows nothing was written past its end.
    EXPECT_EQ(graphics_.buffer_requests.size(), 1u) << "still the one vertex buffer";
    EXPECT_TRUE(graphics_.Buffer()->GuardIntact());
    node->drop();
}

} // namespace
} // namespace velmo::test
