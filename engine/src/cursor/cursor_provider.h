// Creation and life of the cursor system; only the engine start and shutdown
// (and the tests, with a host of their own) use this header.
#pragma once

#include "core/geometry.h"
#include "core/static_interface.h"

#include <memory>
#include <string>

namespace velmo {
class AEmitter;
class CSprite;
class ICursor;
class ICursorInternal;
struct CursorDesc;
} // namespace velmo

namespace velmo::engine_impl {

// What the cursor system needs of the window, the input, the caches and the
// particles.  The engine's host goes through the global handles.
class ICursorHost {
public:
    // Reads the input once, so that the position and in-client state are fresh.
    virtual void PollInput() = 0;
    virtual bool InClient() = 0;
    virtual core::point2f GetMousePos() = 0;
    // The arrow (true) or the blank cursor (false).
    virtual void ShowSystemCursor(bool show) = 0;
    // Registers the window callback that refreshes the system cursor.
    virtual void RegisterRefresh() = 0;
    virtual const CursorDesc& GetDesc(const std::string& alias) = 0;
    // Empty when the kind or the emitter cannot be made.
    virtual std::shared_ptr<CSprite> MakeSprite(const std::string& alias) = 0;
    virtual std::shared_ptr<AEmitter> MakeEmitter(const std::string& name) = 0;
    virtual void Debug(const char* text) = 0;
    virtual void Error(const char* text) = 0;
    virtual ~ICursorHost() = default;
};

std::unique_ptr<ICursorHost> MakeEngineCursorHost();

class ICursorProvider : public core::ISingleton {
public:
    struct Ini {
        std::string alias; // the default cursor
        bool use_custom = false;
    };
    virtual core::static_interface<ICursor> GetCursorSystem() = 0;
    virtual core::static_interface<ICursorInternal> GetCursorInternalSystem() = 0;
};

// Makes the service the singleton instance with the default cursor applied;
// logs "Cursor system creating...".  Without a host the engine's is used.
core::static_interface<ICursorProvider> CreateCursorSystem(const ICursorProvider::Ini& ini,
                                                          std::unique_ptr<ICursorHost> host = nullptr);

} // namespace velmo::engine_impl
