// The engine's window-less Irrlicht device.  It owns a file system, the video
// driver and a scene manager on that driver; a null device made alongside
// lends it Irrlicht's timer, logger, randomiser, OS operator and null driver.
// It has no event loop: run() only advances Irrlicht's timer (and empties the
// scene manager's render lists).
#pragma once

#include "objects/irrlicht.h"
#include "objects/irrlicht/velmo_driver.h"

#include <ICursorControl.h>
#include <IrrlichtDevice.h>
#include <SIrrCreationParameters.h>

namespace irr {

class CIrrDeviceVelmo : public IrrlichtDevice {
public:
    // Without a video driver afterwards the device is of no use: see
    // velmo::CreateIrrlichtDeviceEx.
    CIrrDeviceVelmo(const SIrrlichtCreationParameters& parameters, velmo::IGraphics* graphics);
    ~CIrrDeviceVelmo() override;
    CIrrDeviceVelmo(const CIrrDeviceVelmo&) = delete;
    CIrrDeviceVelmo& operator=(const CIrrDeviceVelmo&) = delete;

    // Whether the lending null device could be made.
    bool HasHost() const { return host_ != nullptr; }

    bool run() override;
    void yield() override {}
    void sleep(u32 time_ms, bool pause_timer = false) override;
    video::IVideoDriver* getVideoDriver() override { return driver_; }
    io::IFileSystem* getFileSystem() override { return file_system_; }
    gui::IGUIEnvironment* getGUIEnvironment() override { return nullptr; }
    scene::ISceneManager* getSceneManager() override { return scene_manager_; }
    gui::ICursorControl* getCursorControl() override { return cursor_control_; }
    ILogger* getLogger() override;
    video::IVideoModeList* getVideoModeList() override { return nullptr; }
    IOSOperator* getOSOperator() override;
    ITimer* getTimer() override;
    IRandomizer* getRandomizer() const override;
    void setRandomizer(IRandomizer* randomizer) override;
    IRandomizer* createDefaultRandomizer() const override;
    void setWindowCaption(const wchar_t*) override {}
    bool isWindowActive() const override { return focused_ && !minimized_; }
    bool isWindowFocused() const override { return focused_; }
    bool isWindowMinimized() const override { return minimized_; }
    bool isFullscreen() const override { return parameters_.Fullscreen; }
    video::ECOLOR_FORMAT getColorFormat() const override;
    void closeDevice() override { closed_ = true; }
    const c8* getVersion() const override { return IRRLICHT_SDK_VERSION; }
    void setEventReceiver(IEventReceiver* receiver) override { receiver_ = receiver; }
    IEventReceiver* getEventReceiver() override { return receiver_; }
    bool postEventFromUser(const SEvent& event) override;
    void setInputReceivingSceneManager(scene::ISceneManager* scene_manager) override;
    void setResizable(bool resize = false) override { resizable_ = resize; }
    void minimizeWindow() override {}
    void maximizeWindow() override {}
    void restoreWindow() override {}
    bool activateJoysticks(core::array<SJoystickInfo>&) override { return false; }
    bool setGammaRamp(f32, f32, f32, f32, f32) override { return false; }
    bool getGammaRamp(f32&, f32&, f32&, f32&, f32&) override { return false; }
    void clearSystemMessages() override {}
    E_DEVICE_TYPE getType() const override { return EIDT_CONSOLE; }

    bool IsClosed() const { return closed_; }
    bool IsResizable() const { return resizable_; }
    const core::dimension2d<u32>& GetWindowSize() const { return parameters_.WindowSize; }
    const core::position2d<s32>& GetCursorPosition() const { return cursor_position_; }

private:
    // The cursor of a device without a window: it only keeps a visibility
    // flag, and its position is the device's, which never moves.
    class CCursorControl : public gui::ICursorControl {
    public:
        explicit CCursorControl(const CIrrDeviceVelmo* device) : device_(device) {}
        void setVisible(bool visible) override { visible_ = visible; }
        bool isVisible() const override { return visible_; }
        void setPosition(const core::position2d<f32>& position) override { setPosition(position.X, position.Y); }
        void setPosition(f32 x, f32 y) override;
        void setPosition(const core::position2d<s32>&) override {}
        void setPosition(s32, s32) override {}
        const core::position2d<s32>& getPosition() override;
        core::position2d<f32> getRelativePosition() override;
        void setReferenceRect(core::rect<s32>* = 0) override {}

    private:
        const CIrrDeviceVelmo* device_;
        bool visible_ = true;
        core::position2d<s32> position_;
    };

    SIrrlichtCreationParameters parameters_;
    IrrlichtDevice* host_ = nullptr;
    io::IFileSystem* file_system_ = nullptr;
    video::IVideoDriver* driver_ = nullptr;
    video::CVelmoDriver* velmo_driver_ = nullptr; // driver_ when it is the engine's
    scene::ISceneManager* scene_manager_ = nullptr;
    scene::ISceneManager* input_scene_manager_ = nullptr;
    CCursorControl* cursor_control_ = nullptr;
    IEventReceiver* receiver_ = nullptr;
    bool closed_ = false;
    bool resizable_ = false;
    bool focused_ = false;
    bool minimized_ = false;
    core::position2d<s32> cursor_position_;
};

} // namespace irr
