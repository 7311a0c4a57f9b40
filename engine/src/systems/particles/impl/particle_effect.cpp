/*
 * Simulates one emitter description in milliseconds. The constructor copies the description's
 * flags into switches that can be changed later, seeds the generator from the emitter's name and
 * builds one LayerState per layer. Update cuts a frame into pieces of at most longest_piece and
 * hands each to Advance, which ages, moves and removes particles, then emits new ones through Emit
 * while emission lasts. Every random draw comes from one xorshift state, so the order of emission
 * and of draws decides the result.
 */
#include "systems/particles/impl/particle_effect.h"

#include <algorithm>
#include <cmath>

namespace velmo::engine_impl {

namespace {

constexpr float degrees = 3.14159265358979f / 180.0f;
// Longer frames are run in pieces of this size, so a stall never throws
// particles far along their paths in one move.
constexpr float longest_piece = 50.0f;

// Hashes the name's bytes into a seed; a result of 0 becomes 1, because a xorshift state of 0
// would stay 0 forever.
std::uint32_t NameSeed(const std::string& name)
{
    std::uint32_t hash = 2166136261u;
    for (unsigned char c : name)
        hash = (hash ^ c) * 16777619u;
    return hash != 0 ? hash : 1u;
}

} // namespace

CParticleEffect::CParticleEffect(std::shared_ptr<const particles::Emitter> desc)
    : desc_(std::move(desc)),
      loop_((desc_->flags & particles::EMITTER_LOOP) != 0),
      interpolation_((desc_->flags & particles::EMITTER_INTERPOLATION) != 0),
      position_mode_((desc_->flags & particles::EMITTER_POSITION_MODE) != 0),
      direction_mode_((desc_->flags & particles::EMITTER_DIRECTION_MODE) != 0),
      seed_(NameSeed(desc_->name)),
      random_(seed_)
{
    for (const particles::Layer& layer : desc_->layers)
        layers_.push_back(LayerState{&layer, {}, 0.0f, false});
    Restart();
}

float CParticleEffect::Random()
{
    // xorshift32: small, fast and the same on every machine.
    random_ ^= random_ << 13;
    random_ ^= random_ >> 17;
    random_ ^= random_ << 5;
    return static_cast<float>(random_ >> 8) * (1.0f / 16777216.0f);
}

void CParticleEffect::SetPosition(float x, float y)
{
    // With position mode on, every live particle moves by the emitter's own step, so the cloud
    // travels with the emitter instead of staying where it was emitted.
    if (position_mode_) {
        const float dx = x - x_;
        const float dy = y - y_;
        for (LayerState& layer : layers_)
            for (Particle& p : layer.particles) {
                p.x += dx;
                p.y += dy;
            }
    }
    x_ = x;
    y_ = y;
}

void CParticleEffect::SetDirection(float direction)
{
    if (direction_mode_ && direction != direction_) {
        // Turns by the change only, about the current emitter position, and turns velocities the
        // same way: going from 30 to 120 degrees gives c = 0 and s = 1, so a particle at offset
        // (10, 0) ends at (0, 10).
        const float turn = (direction - direction_) * degrees;
        const float c = std::cos(turn);
        const float s = std::sin(turn);
        for (LayerState& layer : layers_)
            for (Particle& p : layer.particles) {
                const float dx = p.x - x_, dy = p.y - y_;
                p.x = x_ + dx * c - dy * s;
                p.y = y_ + dx * s + dy * c;
                const float vx = p.vx;
                p.vx = vx * c - p.vy * s;
                p.vy = vx * s + p.vy * c;
            }
    }
    direction_ = direction;
}

void CParticleEffect::Restart()
{
    ++restarts_;
    // Random mode mixes the restart count into the name hash, so each restart draws another
    // sequence; otherwise every restart replays seed_ and gives the same particles.
    random_ = random_mode_ ? NameSeed(desc_->name) ^ (restarts_ * 2654435761u) : seed_;
    if (random_ == 0)
        random_ = 1;
    for (LayerState& layer : layers_) {
        layer.particles.clear();
        layer.pending = 0.0f;
        layer.burst_done = false;
    }
    time_ = 0.0f;
    interrupt_ = false;
    ended_ = false;
}

void CParticleEffect::ToFirstInterval()
{
    Restart();
    // Runs the warm-up in pieces no longer than the emitter's step: 50 ms with a step of 20 runs
    // as 20, 20 and 10.
    float left = desc_->warmup;
    while (left > 0.0f && !ended_) {
        const float piece = std::min(left, desc_->step);
        Advance(piece);
        left -= piece;
    }
}

void CParticleEffect::Stop()
{
    Restart();
    ended_ = true;
}

std::size_t CParticleEffect::LiveParticles() const
{
    std::size_t n = 0;
    for (const LayerState& layer : layers_)
        n += layer.particles.size();
    return n;
}

void CParticleEffect::Emit(LayerState& layer, std::uint32_t count)
{
    const particles::Layer& d = *layer.desc;
    // Clamps count to the room left below max_particles; the inner min keeps the subtraction from
    // wrapping. With 256 allowed and 250 alive, a request for 10 emits 6.
    count = std::min<std::uint32_t>(count, d.max_particles - std::min<std::uint32_t>(d.max_particles,
                                                           static_cast<std::uint32_t>(layer.particles.size())));
    for (std::uint32_t i = 0; i < count; ++i) {
        Particle p;
        const float heading = (direction_ + d.direction + (Random() - 0.5f) * d.spread) * degrees;
        const float speed = (d.speed_min + (d.speed_max - d.speed_min) * Random()) * scale_;
        const float around = Random() * 360.0f * degrees;
        // The square root spreads spawn points evenly over the disk's area rather than bunching
        // them at its center.
        const float reach = std::sqrt(Random()) * d.radius * scale_;
        p.x = x_ + std::cos(around) * reach;
        p.y = y_ + std::sin(around) * reach;
        p.vx = std::cos(heading) * speed;
        p.vy = std::sin(heading) * speed;
        p.age = 0.0f;
        p.life = d.life_min + (d.life_max - d.life_min) * Random();
        p.spin = d.spin_min + (d.spin_max - d.spin_min) * Random();
        p.angle = p.spin != 0.0f ? Random() * 360.0f : 0.0f;
        layer.particles.push_back(p);
    }
}

void CParticleEffect::Advance(float ms)
{
    const float duration = desc_->duration;
    const float before = time_;
    time_ += ms;
    const float seconds = ms * 0.001f;
    for (LayerState& layer : layers_) {
        const particles::Layer& d = *layer.desc;
        // Age and move the live particles; the dead leave by a swap with the
        // last one, so the list stays packed.
        const float keep = 1.0f - std::min(1.0f, d.drag * seconds);
        const float gx = d.gravity_x * scale_ * seconds;
        const float gy = d.gravity_y * scale_ * seconds;
        const float turn = seconds;
        std::vector<Particle>& list = layer.particles;
        for (std::size_t i = 0; i < list.size();) {
            Particle& p = list[i];
            p.age += ms;
            // The last particle takes the dead one's place and the index stays, so the moved
            // particle is aged in this same pass; if the dead one is last, it is simply removed.
            if (p.age >= p.life) {
                p = list.back();
                list.pop_back();
                continue;
            }
            p.vx = (p.vx + gx) * keep;
            p.vy = (p.vy + gy) * keep;
            p.x += p.vx * seconds;
            p.y += p.vy * seconds;
            p.angle += p.spin * turn;
            ++i;
        }
        // New particles while the emission lasts.
        const bool emitting = !interrupt_ && (loop_ || before < duration);
        if (!emitting)
            continue;
        const float local = time_ - d.delay;
        if (local < 0.0f)
            continue;
        if (!layer.burst_done) {
            layer.burst_done = true;
            Emit(layer, d.burst);
        }
        // Only time past the delay counts: with delay 100 and time going from 80 to 130, span is
        // 30, and a rate of 20 per second adds 0.6 to pending; the whole part is emitted and the
        // fraction carries over.
        const float span = std::min(ms, local);
        layer.pending += d.rate * span * 0.001f;
        const float whole = std::floor(layer.pending);
        layer.pending -= whole;
        Emit(layer, static_cast<std::uint32_t>(whole));
    }
    // Looping wraps time back into the duration and re-arms each burst, so delays and bursts
    // repeat every cycle.
    if (loop_ && time_ >= duration) {
        time_ = std::fmod(time_, duration);
        for (LayerState& layer : layers_)
            layer.burst_done = false;
    }
}

bool CParticleEffect::Update(float ms)
{
    if (ended_)
        return false;
    while (ms > 0.0f) {
        const float piece = std::min(ms, longest_piece);
        Advance(piece);
        ms -= piece;
    }
    const bool emitting = !interrupt_ && (loop_ || time_ < desc_->duration);
    // Ends only once emission is over and the last particle has died; only a Restart clears it.
    if (!emitting && LiveParticles() == 0)
        ended_ = true;
    return !ended_;
}

} // namespace velmo::engine_impl
