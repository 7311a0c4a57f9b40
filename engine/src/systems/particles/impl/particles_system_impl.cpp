// The particles front, which makes drawable emitter objects by name, and the
// empty pyro system, which stands for a particle library this platform does
// not have.
#include "core/handles.h"
#include "core/singleton.h"
#include "kernel/log.h"
#include "systems/particles.h"
#include "systems/particles/particles_provider.h"

#include <new>

namespace velmo::engine_impl {

namespace {
// The registered maker lives in a function-local static, so it is constructed on first use,
// whichever of SetMagicEmitterMaker or CreateEmitter runs first.
MagicEmitterMaker& Maker()
{
    static MagicEmitterMaker maker;
    return maker;
}

// Logs only when the kernel log is available, so the systems can be built or torn down without it.
void Debug(const char* text)
{
    if (kernel_log.is_available())
        kernel_log->Debug("%s", text);
}
} // namespace

// Replaces any earlier maker; an empty function makes CreateEmitter return null for every name.
void SetMagicEmitterMaker(MagicEmitterMaker maker)
{
    Maker() = std::move(maker);
}

class CParticlesSystem final : public IParticles, public IParticlesProvider, public core::singleton<CParticlesSystem> {
public:
    explicit CParticlesSystem(int mode) : mode_(mode) { Debug("Particles system creating..."); }
    ~CParticlesSystem() override { Debug("Particles system destroying..."); }

    // Returns null without logging for a null or empty name, when no maker is registered, or when
    // the maker throws bad_alloc; a name the Magic system lacks, or an unavailable Magic system,
    // is logged as an error. Other exceptions from the maker pass on to the caller.
    std::shared_ptr<AEmitter> CreateEmitter(const char* name, float x, float y, bool play) override
    {
        if (name == nullptr || *name == '\0')
            return {};
        if (particles_magic.is_available() && particles_magic->HasEmitter(name)) {
            try {
                return Maker() ? Maker()(name, x, y, play) : std::shared_ptr<AEmitter>();
            } catch (const std::bad_alloc&) {
                return {};
            }
        }
        if (kernel_log.is_available())
            kernel_log->Error("Particles: fail to create emitter %s", name);
        return {};
    }
    std::shared_ptr<AEmitter> CreateEmitter(const std::string& name, float x, float y, bool play) override
    {
        return CreateEmitter(name.c_str(), x, y, play);
    }

    VELMO_SINGLETON_LIFE(CParticlesSystem)
    core::static_interface<IParticles> GetParticlesSystem() override
    {
        return core::interface_of<IParticles>(Instance());
    }

private:
    int mode_; // kept for the emitter objects; nothing reads it yet
};

class CEmptyPyroSystem final : public IPyro, public IPyroProvider, public core::singleton<CEmptyPyroSystem> {
public:
    CEmptyPyroSystem() { Debug("Empty pyro particles system creating..."); }
    ~CEmptyPyroSystem() override { Debug("Empty pyro particles system destroying..."); }

    // Every query reports no emitter, creation gives null and the signature is 0.
    IPyroEmitter* CreateEmitter(const char*) override { return nullptr; }
    IPyroEmitter* CreateEmitter(const std::string&) override { return nullptr; }
    bool HasEmitter(const char*) override { return false; }
    bool HasEmitter(const std::string&) override { return false; }
    char GetSignature() override { return 0; }

    VELMO_SINGLETON_LIFE(CEmptyPyroSystem)
    core::static_interface<IPyro> GetPyroSystem() override { return core::interface_of<IPyro>(Instance()); }
};

// The new instance is handed to the singleton's Reset before it is returned as its provider
// interface.
core::static_interface<IParticlesProvider> CreateParticlesSystem(int mode)
{
    auto* instance = new CParticlesSystem(mode);
    CParticlesSystem::Reset(instance);
    return core::interface_of<IParticlesProvider>(instance);
}

// The script argument is not used.
core::static_interface<IPyroProvider> CreateEmptyPyroSystem(const std::string&)
{
    auto* instance = new CEmptyPyroSystem();
    CEmptyPyroSystem::Reset(instance);
    return core::interface_of<IPyroProvider>(instance);
}

} // namespace velmo::engine_impl
