// Creation and life of the loop system; only the engine start and shutdown use
// this header.
#pragma once

#include "core/static_interface.h"

#include <string>

namespace velmo {
class ILoop;
}

namespace velmo::engine_impl {

class ILoopProvider : public core::ISingleton {
public:
    // The loop part of the application description.
    struct Ini {
        bool need_clear = true;     // clear the screen before each frame's Render
        float target_fps = 60.0f;   // 0: no pacing; negative: never wait at all
        bool show_status = false;   // the status overlay from the start
        // Frames at most as often as the display refreshes, and a frame that
        // repeats the one on screen is not drawn again.
        bool pace_to_display = false;
        std::string style_alias;    // label style of the overlay; empty: default
    };

    virtual core::static_interface<ILoop> GetLoopSystem() = 0;
};

// Makes the loop the singleton instance; logs "Loop system creating...".
core::static_interface<ILoopProvider> CreateLoopSystem(const ILoopProvider::Ini& ini);

} // namespace velmo::engine_impl
