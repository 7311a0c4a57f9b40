// The cursor system's host in the running engine: the global service handles
// and the OS services.  A missing service answers as if nothing were there.
#include "cursor/cursor_provider.h"

#include "core/handles.h"
#include "kernel/input.h"
#include "kernel/log.h"
#include "kernel/window.h"
#include "objects/emitter.h"
#include "objects/sprite.h"
#include "os/platform.h"
#include "resources/cursor_cache.h"
#include "resources/sprite_cache.h"
#include "systems/cursor.h"
#include "systems/particles.h"

namespace velmo::engine_impl {

namespace {

// Registered with the window; this window never fires its kind.
bool RefreshFromWindow()
{
    if (engine_cursor_internal.is_available())
        engine_cursor_internal->RefreshSystemCursor();
    return false;
}

class CEngineCursorHost final : public ICursorHost {
public:
    void PollInput() override
    {
        if (kernel_input_internal.is_available())
            kernel_input_internal->Update();
    }
    bool InClient() override { return kernel_mouse.is_available() && kernel_mouse->InClient(); }
    core::point2f GetMousePos() override
    {
        return kernel_mouse.is_available() ? kernel_mouse->GetPos() : core::point2f();
    }
    void ShowSystemCursor(bool show) override { os_impl::ShowSystemCursor(show); }
    void RegisterRefresh() override
    {
        if (kernel_window_internal.is_available())
            kernel_window_internal->SetCallback(WCB_CURSOR, RefreshFromWindow);
    }
    const CursorDesc& GetDesc(const std::string& alias) override
    {
        static const CursorDesc fallback;
        return rm_cursor_cache.is_available() ? rm_cursor_cache->GetDesc(alias.c_str()) : fallback;
    }
    std::shared_ptr<CSprite> MakeSprite(const std::string& alias) override
    {
        if (!rm_sprite_cache.is_available())
            return nullptr;
        return std::make_shared<CSprite>(rm_sprite_cache->GetDesc(alias.c_str()), 0.0f, 0.0f);
    }
    std::shared_ptr<AEmitter> MakeEmitter(const std::string& name) override
    {
        if (!engine_particles.is_available())
            return nullptr;
        // Before the particle files are read no system knows the name: the
        // cursor goes without its emitter for now and asks again when shown.
        const bool known = (particles_magic.is_available() && particles_magic->HasEmitter(name)) ||
                           (particles_pyro.is_available() && particles_pyro->HasEmitter(name));
        if (!known) {
            if (kernel_log.is_available())
                kernel_log->Debug("Cursor: emitter %s is not loaded yet.", name.c_str());
            return nullptr;
        }
        return engine_particles->CreateEmitter(name, 0.0f, 0.0f, true);
    }
    void Debug(const char* text) override
    {
        if (kernel_log.is_available())
            kernel_log->Debug("%s", text);
    }
    void Error(const char* text) override
    {
        if (kernel_log.is_available())
            kernel_log->Error("%s", text);
    }
};

} // namespace

std::unique_ptr<ICursorHost> MakeEngineCursorHost()
{
    return std::make_unique<CEngineCursorHost>();
}

} // namespace velmo::engine_impl
