// The particle layer's simulation of one emitter: its layers of particles,
// emitted, moved and aged in milliseconds.  Deterministic: the same seed and
// the same update times give the same particles.
#pragma once

#include "systems/particles/particle_file.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace velmo::engine_impl {

struct Particle {
    float x, y;   // world position
    float vx, vy; // units per second
    float age, life; // ms
    float angle, spin; // degrees, degrees per second
};

class CParticleEffect {
public:
    struct LayerState {
        const particles::Layer* desc;
        std::vector<Particle> particles;
        float pending = 0.0f; // fractional particles still to emit
        bool burst_done = false;
    };

    explicit CParticleEffect(std::shared_ptr<const particles::Emitter> desc);

    const std::string& GetName() const { return desc_->name; }

    bool IsLooped() const { return loop_; }
    void SetLoop(bool loop) { loop_ = loop; }
    bool IsInterpolated() const { return interpolation_; }
    void SetInterpolated(bool on) { interpolation_ = on; }
    bool GetPositionMode() const { return position_mode_; }
    void SetPositionMode(bool on) { position_mode_ = on; }
    bool GetDirectionMode() const { return direction_mode_; }
    void SetDirectionMode(bool on) { direction_mode_ = on; }
    float GetStep() const { return desc_->step; }

    float GetX() const { return x_; }
    float GetY() const { return y_; }
    // With the position mode on, the live particles move along.
    void SetPosition(float x, float y);
    // With the direction mode on, the live particles turn along.
    void SetDirection(float degrees);
    void SetScale(float scale) { scale_ = scale; }
    float GetScale() const { return scale_; }
    void SetRandomMode(bool on) { random_mode_ = on; }

    // Back to the start: no particles, emission from time 0.  With the random
    // mode on every restart draws another sequence.
    void Restart();
    // Restart, then run the warm-up time at once.
    void ToFirstInterval();
    bool HasFirstInterval() const { return desc_->warmup > 0.0f; }
    // No particles and no emission until the next restart.
    void Stop();
    // Interrupted: no new particles; ends once the last one is gone.
    void SetInterrupt(bool on) { interrupt_ = on; }
    bool IsInterrupt() const { return interrupt_; }
    // Not ended and not stopped.
    bool InInterval() const { return !ended_; }

    // Runs `ms` of particle time; false once the emitter has ended (a finite
    // or interrupted emitter whose last particle is gone).
    bool Update(float ms);

    const std::vector<LayerState>& Layers() const { return layers_; }
    std::size_t LiveParticles() const;

private:
    void Advance(float ms);
    void Emit(LayerState& layer, std::uint32_t count);
    float Random(); // 0 to 1

    std::shared_ptr<const particles::Emitter> desc_;
    std::vector<LayerState> layers_;
    bool loop_;
    bool interpolation_;
    bool position_mode_;
    bool direction_mode_;
    bool random_mode_ = false;
    bool interrupt_ = false;
    bool ended_ = false;
    float time_ = 0.0f;
    float x_ = 0.0f, y_ = 0.0f;
    float direction_ = 0.0f;
    float scale_ = 1.0f;
    std::uint32_t seed_;
    std::uint32_t random_;
    std::uint32_t restarts_ = 0;
};

} // namespace velmo::engine_impl
