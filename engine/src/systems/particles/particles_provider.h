// Creation and life of the particle systems; only the engine start and
// shutdown (and the emitter objects, for their maker) use this header.
#pragma once

#include "core/static_interface.h"

#include <functional>
#include <memory>
#include <string>

namespace velmo {
class AEmitter;
class IMagic;
class IParticles;
class IPyro;
} // namespace velmo

namespace velmo::engine_impl {

class IMagicProvider : public core::ISingleton {
public:
    struct Ini {
        std::string script;
        int atlas_width = 1024;
        int atlas_height = 1024;
        // 0 keeps each emitter's own setting, 1 on, anything else off.
        int interpolation = 0;
        // 0 keeps each emitter's own mode, 1 loops every emitter, anything
        // else plays every emitter once.
        int loop_mode = 0;
        // 1 carries live particles along with their emitter, else they stay.
        int position_mode = 0;
    };
    virtual core::static_interface<IMagic> GetMagicSystem() = 0;
};

// Logs "Magic particles system creating..."; loads the script when given.
core::static_interface<IMagicProvider> CreateMagicSystem(const IMagicProvider::Ini& ini);

class IParticlesProvider : public core::ISingleton {
public:
    virtual core::static_interface<IParticles> GetParticlesSystem() = 0;
};

// Makes the drawable object around a Magic emitter of a known name; the
// emitter objects register it.  Without one the front makes no objects.
using MagicEmitterMaker = std::function<std::shared_ptr<AEmitter>(const char* name, float x, float y, bool play)>;
void SetMagicEmitterMaker(MagicEmitterMaker maker);

core::static_interface<IParticlesProvider> CreateParticlesSystem(int mode);

class IPyroProvider : public core::ISingleton {
public:
    virtual core::static_interface<IPyro> GetPyroSystem() = 0;
};

core::static_interface<IPyroProvider> CreateEmptyPyroSystem(const std::string& script);

} // namespace velmo::engine_impl
