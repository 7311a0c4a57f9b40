// Particle effects.  `velmo::IMagic` (handle `particles_magic`) reads the
// particles script, loads the particle files it lists (at once or in
// portions, one call per frame), keeps one prototype per named emitter and
// makes emitter instances by name.  An instance made before its file is
// loaded accepts every call, draws nothing, and binds when the load
// completes.  `velmo::IParticles` (handle `engine_particles`) makes drawable
// emitter objects by name; `velmo::IPyro` is the second particle interface,
// which this platform answers empty.
#pragma once

#include "core/geometry.h"

#include <memory>
#include <string>

namespace velmo {

class AEmitter;

// One emitter instance; the caller owns it.
class IMagicEmitter {
public:
    // Lets the particles die out: no new ones; not alive once the last is gone.
    virtual void Finish() = 0;
    virtual void Stop() = 0;
    // With restart and a state other than stopped, starts over first.
    virtual void Play(bool restart) = 0;
    // Bound and playing or finishing.  A finite emitter stops being alive
    // once its emission time is over and its last particle is gone.
    virtual bool IsAlive() = 0;
    virtual void SetLoop(bool loop) = 0;
    virtual bool IsLooped() = 0;
    // Mode 1 carries the live particles along; 0 leaves them where they are.
    virtual void SetPosition(const core::point2<float>& position, int mode) = 0;
    // Mode 1 turns the live particles' motion with the emitter.  Degrees.
    virtual void SetDirection(int mode, float direction) = 0;
    virtual void SetScale(float scale) = 0;
    // 0 opaque, 1 invisible: scales the alpha of every particle drawn.
    virtual void SetAlpha(float transparency) = 0;
    // On: every restart draws other random numbers; off: the same every time.
    virtual void SetRandomMode(bool on) = 0;
    virtual void Update(double seconds) = 0;
    // Quads through the graphics service's batch.
    virtual void Render() = 0;
    virtual const std::string& GetName() = 0;
    virtual ~IMagicEmitter() = default;
};

class IMagic {
public:
    // ReadScript, then LoadFiles of all its files.
    virtual void Load(const char* script) = 0;
    // The number of particle files the script lists; 0 when it cannot be read.
    virtual unsigned ReadScript(const char* script) = 0;
    // Loads the script's files up to number `upto`; after the last one builds
    // the atlases and the name index and binds the waiting instances.
    virtual void LoadFiles(unsigned upto) = 0;
    // A new instance (unbound while its name is not loaded yet), or null when
    // a known emitter cannot be copied.
    virtual IMagicEmitter* CreateEmitter(const char* name) = 0;
    virtual IMagicEmitter* CreateEmitter(const std::string& name) = 0;
    virtual bool HasEmitter(const char* name) = 0;
    virtual bool HasEmitter(const std::string& name) = 0;
    virtual char GetSignature() = 0;
    virtual ~IMagic() = default;
};

class IParticles {
public:
    // A drawable emitter object at (x, y), or empty for an unknown name.
    virtual std::shared_ptr<AEmitter> CreateEmitter(const char* name, float x, float y, bool play) = 0;
    virtual std::shared_ptr<AEmitter> CreateEmitter(const std::string& name, float x, float y, bool play) = 0;
    virtual ~IParticles() = default;
};

class IPyroEmitter;

class IPyro {
public:
    virtual IPyroEmitter* CreateEmitter(const char* name) = 0;
    virtual IPyroEmitter* CreateEmitter(const std::string& name) = 0;
    virtual bool HasEmitter(const char* name) = 0;
    virtual bool HasEmitter(const std::string& name) = 0;
    virtual char GetSignature() = 0;
    virtual ~IPyro() = default;
};

} // namespace velmo
