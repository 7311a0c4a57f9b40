// The SDL output device that feeds the mixer.  Its callback runs on SDL's
// audio thread and only renders the mixer.  Without a usable sound card the
// device opens on SDL's "dummy" driver instead, which consumes audio in real
// time, so positions, fades and "is playing" behave as with sound.
#pragma once

#include "kernel/audio/impl/mixer.h"

#include <SDL.h>

#include <memory>
#include <string>

namespace velmo::kernel_impl::audio {

class CSdlDevice {
public:
    // Opens the system's default device, else the dummy one.  Null when no
    // device opens at all; `failure` then holds SDL's reason.  When the dummy
    // device stands in for a real one, `fallback_reason` holds why.
    static std::unique_ptr<CSdlDevice> Open(int rate, CMixer& mixer, std::string* failure,
                                            std::string* fallback_reason);
    ~CSdlDevice();
    CSdlDevice(const CSdlDevice&) = delete;
    CSdlDevice& operator=(const CSdlDevice&) = delete;

    const std::string& Name() const { return name_; }
    const std::string& Driver() const { return driver_; }

private:
    CSdlDevice() = default;
    // One attempt on a driver (null: SDL's choice).
    static std::unique_ptr<CSdlDevice> OpenOn(const char* driver, int rate, CMixer& mixer, std::string* failure);
    static void SDLCALL Callback(void* user, Uint8* stream, int length);

    SDL_AudioDeviceID device_ = 0;
    std::string name_;
    std::string driver_;
};

} // namespace velmo::kernel_impl::audio
