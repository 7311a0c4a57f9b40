// Particle effects as drawable objects: they are placed, moved, scaled, faded
// and given effects like any other object.  `CMagicEmitter` wraps one
// instance of the particle layer (`velmo::IMagic`); `CPyroEmitter` wraps an
// emitter of the second particle interface (`velmo::IPyro`), which this
// platform answers empty, so such an object never holds an emitter here.
#pragma once

#include "objects/gfx_object.h"

#include <memory>
#include <string>

namespace velmo {

class IMagicEmitter;

// One emitter of the second particle interface, released through Release.
class IPyroEmitter {
public:
    // Readies the emitter for a step of `step` seconds at particle time `time`.
    virtual void Prepare(float time, float step) = 0;
    virtual void Update(float time, float step, const core::point2f& position) = 0;
    virtual bool IsAlive() = 0;
    // Shifts the emitter and its live particles.
    virtual void MoveBy(const core::vector2f& shift) = 0;
    virtual void Render() = 0;
    virtual void Release() = 0;

protected:
    virtual ~IPyroEmitter() = default;
};

class AEmitter : public AGfxObject {
public:
    enum : int { type_pyro = 1, type_magic = 2 };

    AEmitter(const char* name, float x, float y);
    AEmitter(const std::string& name, float x, float y);

    virtual int GetType() const = 0;
    // No new particles; the live ones die out.
    virtual void Finish() = 0;
    virtual void Stop() = 0;
    virtual void Play(bool restart) = 0;
    virtual bool IsAlive() = 0;
    virtual void Loop(bool on) = 0;
    virtual bool IsLooped() = 0;

    const std::string& GetName() const { return name_; }

protected:
    std::string name_;
};

class CMagicEmitter final : public AEmitter {
public:
    // Asks the particle layer for an instance of `name` (none when the layer
    // does not know it); with `play` starts it without restart.
    CMagicEmitter(const std::string& name, float x, float y, bool play);
    // Takes an instance made elsewhere (owned from here on; null for none).
    CMagicEmitter(std::unique_ptr<IMagicEmitter> emitter, const std::string& name, float x, float y, bool play);
    ~CMagicEmitter() override;

    // Same name at this position, started when this one is alive; the particle
    // state, transform and effects are not copied.
    std::shared_ptr<AGfxObject> Clone() override;

    void SetRandomMode(bool on);

    int GetType() const override { return type_magic; }
    void Finish() override;
    void Stop() override;
    void Play(bool restart) override;
    bool IsAlive() override;
    void Loop(bool on) override;
    bool IsLooped() override;

    bool HasEmitter() const { return emitter_ != nullptr; }

protected:
    void DoMove() override;
    void DoOffset() override;
    void DoRotate() override;
    void DoScale() override;
    void DoTransparent() override;
    void DoResetAll() override;
    bool DoIsAnyPlaying() override;
    void DoUpdate(float dt) override;
    void DoRender() override;

private:
    void Place(int mode);

    std::unique_ptr<IMagicEmitter> emitter_;
};

class CPyroEmitter final : public AEmitter {
public:
    // Particle time runs in steps of at most this many seconds.
    static constexpr float max_step = 0.05f;
    // An emitter not alive for longer than this (particle time) is released.
    static constexpr float dead_time = 0.3f;

    // With `create`, asks the second particle interface for an emitter.
    CPyroEmitter(const std::string& name, float x, float y, bool create);
    ~CPyroEmitter() override;

    std::shared_ptr<AGfxObject> Clone() override;

    int GetType() const override { return type_pyro; }
    void Finish() override {}
    void Stop() override;
    // Without restart an object that holds an emitter keeps it; otherwise a
    // new emitter is asked for and the particle time starts over.
    void Play(bool restart) override;
    bool IsAlive() override { return emitter_ != nullptr; }
    void Loop(bool) override {}
    bool IsLooped() override { return false; }

    float GetTime() const { return time_; }

protected:
    void DoMove() override;
    void DoOffset() override;
    void DoResetAll() override;
    bool DoIsAnyPlaying() override;
    void DoUpdate(float dt) override;
    void DoRender() override;

private:
    void Create();
    void Release();

    IPyroEmitter* emitter_ = nullptr;
    float time_ = 0.0f;
    float last_alive_ = 0.0f;
    core::point2f last_position_;
    // What offsets shifted the emitter by directly; updates pass the position
    // without it.
    core::vector2f offset_;
};

} // namespace velmo
