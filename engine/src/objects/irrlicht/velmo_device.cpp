/*
 * Builds a window-less Irrlicht device around a hidden null device, which supplies the logger,
 * timer, randomiser and OS operator, while this device keeps its own file system, cursor, video
 * driver and scene manager. The constructor picks the driver: the null device's own driver for
 * EDT_NULL, a CVelmoDriver over the engine graphics for EDT_VELMO, and none otherwise.
 * velmo::CreateIrrlichtDeviceEx builds it and drops it again when no host or usable driver came
 * out. Irrlicht's log lines go to the engine log through one shared receiver.
 */
#include "objects/irrlicht/velmo_device.h"

#include "core/handles.h"
#include "kernel/log.h"
#include "objects/irrlicht/irrlicht_library.h"

namespace irr {
namespace {

// Irrlicht's log lines into the engine's log.  Irrlicht keeps one logger for
// all its devices and points it at the receiver of the latest one, so this
// receiver is one object that outlives them all.
class CEngineLogReceiver : public IEventReceiver {
public:
    // Returning true tells Irrlicht's logger the line was handled, so it prints nothing itself;
    // with no engine log or no text the line is swallowed rather than printed. Other event types
    // return false and are left to other handlers.
    bool OnEvent(const SEvent& event) override
    {
        if (event.EventType != EET_LOG_TEXT_EVENT)
            return false;
        if (!velmo::kernel_log.is_available() || event.LogEvent.Text == nullptr)
            return true;
        const c8* text = event.LogEvent.Text;
        // ELL_INFORMATION and any other level fall to the default and go out as Info.
        switch (event.LogEvent.Level) {
        case ELL_ERROR:
            velmo::kernel_log->Error("%s", text);
            break;
        case ELL_WARNING:
            velmo::kernel_log->Warning("%s", text);
            break;
        case ELL_DEBUG:
            velmo::kernel_log->Debug("%s", text);
            break;
        default:
            velmo::kernel_log->Info("%s", text);
            break;
        }
        return true;
    }
};

IEventReceiver* EngineLogReceiver()
{
    // A function-local static is built on the first call and lives until program exit, so every
    // device shares this one receiver.
    static CEngineLogReceiver receiver;
    return &receiver;
}

bool IsIrrlichtDriver(video::E_DRIVER_TYPE type)
{
    // Only chooses which error text the constructor logs when the requested type is neither
    // EDT_NULL nor EDT_VELMO.
    return type >= video::EDT_SOFTWARE && type <= video::EDT_COUNT;
}

} // namespace

CIrrDeviceVelmo::CIrrDeviceVelmo(const SIrrlichtCreationParameters& parameters, velmo::IGraphics* graphics)
    : parameters_(parameters), receiver_(parameters.EventReceiver)
{
    // The null device's own start-up lines (version, system, its renderer)
    // say nothing about this device.
    SIrrlichtCreationParameters host_parameters;
    host_parameters.DriverType = video::EDT_NULL;
    host_parameters.WindowSize = parameters.WindowSize;
    host_parameters.Bits = parameters.Bits;
    host_parameters.EventReceiver = EngineLogReceiver();
    host_parameters.LoggingLevel = ELL_WARNING;
    // When the host can't be made, every other member stays null and HasHost() reports it.
    host_ = createDeviceEx(host_parameters);
    if (host_ == nullptr)
        return;
    // The host was created at warning level to mute its start-up lines; only now does the caller's
    // level apply.
    host_->getLogger()->setLogLevel(parameters.LoggingLevel);

    // This device's own file system, shared with the driver and the scene manager and dropped in
    // the destructor.
    file_system_ = io::createFileSystem();
    // The cursor reads the window size and cursor position back from this device.
    cursor_control_ = new CCursorControl(this);

    if (parameters.DriverType == video::EDT_NULL) {
        driver_ = host_->getVideoDriver();
        // The host still owns its driver; this grab balances the drop in the destructor.
        driver_->grab();
    } else if (parameters.DriverType == velmo::EDT_VELMO) {
        if (graphics != nullptr) {
            // The engine driver gets the host's null driver to forward image, fog, light-list and
            // counting calls to.
            velmo_driver_ = new video::CVelmoDriver(parameters.WindowSize, file_system_, graphics,
                                                    host_->getVideoDriver(), getLogger());
            driver_ = velmo_driver_;
        } else {
            getLogger()->log("The Velmo driver needs the engine graphics.", ELL_ERROR);
        }
    } else {
        getLogger()->log(IsIrrlichtDriver(parameters.DriverType) ? "This driver is not available in Velmo."
                                                                 : "Unable to create video driver of unknown type.",
                         ELL_ERROR);
    }
    if (driver_ != nullptr) {
        scene_manager_ = scene::createSceneManager(driver_, file_system_, cursor_control_, nullptr);
        // The driver keeps the scene manager so that run() and endScene can empty its render
        // lists.
        if (velmo_driver_ != nullptr)
            velmo_driver_->SetSceneManager(scene_manager_);
    }
}

CIrrDeviceVelmo::~CIrrDeviceVelmo()
{
    // Detached first so the driver no longer reaches a scene manager that is about to be dropped.
    if (velmo_driver_ != nullptr)
        velmo_driver_->SetSceneManager(nullptr);
    if (input_scene_manager_ != nullptr)
        input_scene_manager_->drop();
    if (scene_manager_ != nullptr)
        scene_manager_->drop();
    if (driver_ != nullptr)
        driver_->drop();
    if (cursor_control_ != nullptr)
        cursor_control_->drop();
    if (file_system_ != nullptr)
        file_system_->drop();
    // Dropped last, because the logger, timer and null driver all come from it.
    if (host_ != nullptr)
        host_->drop();
}

bool CIrrDeviceVelmo::run()
{
    // closeDevice only sets a flag, so run() keeps returning true and IsClosed() reports a close.
    getTimer()->tick();
    if (velmo_driver_ != nullptr)
        velmo_driver_->ClearRenderLists();
    return true;
}

void CIrrDeviceVelmo::sleep(u32 time_ms, bool pause_timer)
{
    (void)time_ms;
    ITimer* timer = getTimer();
    // Nothing waits here; with pause_timer set and the timer running, it is stopped and at once
    // restarted.
    if (pause_timer && !timer->isStopped()) {
        timer->stop();
        timer->start();
    }
}

ILogger* CIrrDeviceVelmo::getLogger()
{
    // These forwarders need a host; CreateIrrlichtDeviceEx never returns a device without one.
    return host_->getLogger();
}

IOSOperator* CIrrDeviceVelmo::getOSOperator()
{
    return host_->getOSOperator();
}

ITimer* CIrrDeviceVelmo::getTimer()
{
    return host_->getTimer();
}

IRandomizer* CIrrDeviceVelmo::getRandomizer() const
{
    return host_->getRandomizer();
}

void CIrrDeviceVelmo::setRandomizer(IRandomizer* randomizer)
{
    host_->setRandomizer(randomizer);
}

IRandomizer* CIrrDeviceVelmo::createDefaultRandomizer() const
{
    return host_->createDefaultRandomizer();
}

video::ECOLOR_FORMAT CIrrDeviceVelmo::getColorFormat() const
{
    // Only 16 picks R5G6B5; every other depth, 32 included, reports R8G8B8.
    return parameters_.Bits == 16 ? video::ECF_R5G6B5 : video::ECF_R8G8B8;
}

bool CIrrDeviceVelmo::postEventFromUser(const SEvent& event)
{
    // The user receiver sees the event first and can consume it; otherwise the input scene manager
    // gets it if one is set, else the main one.
    if (receiver_ != nullptr && receiver_->OnEvent(event))
        return true;
    scene::ISceneManager* target = input_scene_manager_ != nullptr ? input_scene_manager_ : scene_manager_;
    return target != nullptr && target->postEventFromUser(event);
}

void CIrrDeviceVelmo::setInputReceivingSceneManager(scene::ISceneManager* scene_manager)
{
    // Grabbing before dropping keeps a manager alive when the one already held is passed in again.
    if (scene_manager != nullptr)
        scene_manager->grab();
    if (input_scene_manager_ != nullptr)
        input_scene_manager_->drop();
    input_scene_manager_ = scene_manager;
}

void CIrrDeviceVelmo::CCursorControl::setPosition(f32 x, f32 y)
{
    const core::dimension2d<u32>& size = device_->GetWindowSize();
    // Fractions become pixels: x 0.5 on a width of 800 gives 400.
    setPosition(static_cast<s32>(x * static_cast<f32>(size.Width)), static_cast<s32>(y * static_cast<f32>(size.Height)));
}

const core::position2d<s32>& CIrrDeviceVelmo::CCursorControl::getPosition()
{
    const core::dimension2d<u32>& size = device_->GetWindowSize();
    const core::position2d<s32>& at = device_->GetCursorPosition();
    // Clamped into 0..Width and 0..Height, and kept in position_ because the interface returns a
    // reference.
    position_.X = core::clamp(at.X, 0, static_cast<s32>(size.Width));
    position_.Y = core::clamp(at.Y, 0, static_cast<s32>(size.Height));
    return position_;
}

core::position2d<f32> CIrrDeviceVelmo::CCursorControl::getRelativePosition()
{
    const core::dimension2d<u32>& size = device_->GetWindowSize();
    const core::position2d<s32>& at = getPosition();
    // A zero width or height gives 0 instead of dividing by zero.
    return {size.Width != 0 ? static_cast<f32>(at.X) / static_cast<f32>(size.Width) : 0.0f,
            size.Height != 0 ? static_cast<f32>(at.Y) / static_cast<f32>(size.Height) : 0.0f};
}

} // namespace irr

namespace velmo {

irr::IrrlichtDevice* CreateIrrlichtDevice(irr::video::E_DRIVER_TYPE driver_type,
                                          const irr::core::dimension2d<irr::u32>& window_size, irr::u32 bits,
                                          bool fullscreen, bool stencil_buffer, bool vsync, IGraphics* graphics,
                                          irr::IEventReceiver* receiver)
{
    irr::SIrrlichtCreationParameters parameters;
    parameters.DriverType = driver_type;
    parameters.WindowSize = window_size;
    // The depth is narrowed to u8, and the z-buffer is fixed at 16 bits with no anti-aliasing or
    // alpha channel.
    parameters.Bits = static_cast<irr::u8>(bits);
    parameters.ZBufferBits = 16;
    parameters.Fullscreen = fullscreen;
    parameters.Stencilbuffer = stencil_buffer;
    parameters.Vsync = vsync;
    parameters.AntiAlias = 0;
    parameters.WithAlphaChannel = false;
    parameters.IgnoreInput = false;
    parameters.HighPrecisionFPU = false;
    parameters.WindowId = nullptr;
    parameters.EventReceiver = receiver;
    return CreateIrrlichtDeviceEx(parameters, graphics);
}

irr::IrrlichtDevice* CreateIrrlichtDeviceEx(const irr::SIrrlichtCreationParameters& parameters, IGraphics* graphics)
{
    auto* device = new irr::CIrrDeviceVelmo(parameters, graphics);
    // An EDT_NULL device is accepted as soon as the host exists; any other type also needs a
    // driver.
    if (device->HasHost() && (device->getVideoDriver() != nullptr || parameters.DriverType == irr::video::EDT_NULL))
        return device;
    // The creator holds the only reference from new, so this drop destroys the device.
    device->drop();
    return nullptr;
}

} // namespace velmo
