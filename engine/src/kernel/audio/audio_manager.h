// The kernel's side of the audio service: the settings record, the manager
// interface that hands out the public handle, and the factory the kernel start
// calls right after graphics.
#pragma once

#include "core/singleton.h"
#include "core/static_interface.h"
#include "kernel/audio.h"

#include <cstdint>

namespace velmo::kernel_impl {

class IAudioManager : public core::ISingleton {
public:
    struct Ini {
        // false: no device is opened and every load gives an empty object.
        bool use_audio = true;
        // Output rate in Hz; values outside 8000..192000 fall back to 44100.
        std::int64_t sample_rate = 44100;
        void* window = nullptr; // not used: the device is not tied to a window
        int sound_volume = 100; // global sample volume, percent
        int music_volume = 100; // global music and stream volume, percent
        // Simultaneous playbacks given to every sample when it is loaded (at least 1).
        int sound_default_max_channels = 4;
        // Read music into memory even when the file is loose on the disk
        // (music from the package is always read into memory).
        bool music_always_load_in_memory = false;
    };

    virtual core::static_interface<IAudio> GetAudio() = 0;
};

// Creates the audio service and installs it as the singleton.  It never fails:
// without a sound card it plays on a silent device that keeps time, and when
// no device opens at all it logs one error and runs without sound.
core::static_interface<IAudioManager> CreateAudioManager(const IAudioManager::Ini& ini);

} // namespace velmo::kernel_impl
