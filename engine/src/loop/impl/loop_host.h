// Everything the run loop needs from outside itself: the platform (event
// pump, quit flag, clock, sleeping) and the services it drives each frame.
// The engine's host forwards to the OS functions and the global handles;
// tests give the loop a recording host instead, so frame order, pacing and
// idling can be checked without a window, a GPU or real time.
#pragma once

#include <cstdint>
#include <memory>

namespace velmo::engine_impl {

class ILoopHost {
public:
    using Callback = bool (*)();

    virtual ~ILoopHost() = default;

    // Platform.
    virtual std::uint64_t ClockMs() = 0;
    virtual void PumpEvents() = 0;
    virtual bool IsQuitRequested() = 0;
    virtual void IdleSleep(unsigned ms) = 0;
    // Gives the processor away until ClockMs() reads at least `clock_ms`.
    virtual void SleepUntil(std::uint64_t clock_ms) = 0;

    // Window and graphics callbacks (activated, deactivated, close requested,
    // resources restored).
    virtual bool IsWindowActive() = 0;
    virtual bool HasParentWindow() = 0;
    virtual void SetWindowCallback(int kind, Callback callback) = 0;
    virtual void OffWindowCallback(int kind, Callback callback) = 0;
    virtual void SetRestoreCallback(Callback callback) = 0;
    virtual void OffRestoreCallback(Callback callback) = 0;

    // The services of one frame, in the order the loop calls them.
    virtual void InputReset() = 0;
    virtual void InputUpdate() = 0;
    virtual void Update3d() = 0;
    virtual void UpdateMedia() = 0;
    virtual void UpdateCursor(float dt) = 0;
    virtual void BeginScene() = 0;
    // Colour 0, colour and depth.
    virtual void ClearScene() = 0;
    virtual void RenderCursor() = 0;
    virtual void EndScene() = 0;
    virtual void InputEndFrame() = 0;

    // Frames the same as the one on screen (see IGraphicsInternal): true
    // when the next scene is only a probe; after its EndScene, true when it
    // repeated the frame on screen.  Hosts without graphics never probe.
    virtual bool BeginProbeScene() { return false; }
    virtual bool EndProbeScene() { return false; }
    // The display's refresh rate in hertz; 0 when unknown.
    virtual float DisplayRefreshHz() { return 0.0f; }

    // What the status overlay shows.
    virtual void GetMousePos(int& x, int& y) = 0;
    // Log records of one kind (ILog::GetCount); 0 without a log.
    virtual std::uint64_t GetLogCount(int kind) = 0;
};

// The host over the OS functions and the engine's global handles.
std::unique_ptr<ILoopHost> MakeEngineLoopHost();

} // namespace velmo::engine_impl
