// Fireworks: rockets fired from below the bottom of the screen towards
// random points of a target rectangle, where they burst.  Each rocket is a
// particle emitter that a CFireworkEffect carries from its start to its
// target over its flight time, with a flight sound; at the target a burst
// emitter takes over with an explosion sound.  Once started the widget keeps
// the sky busy, launching new rockets whenever fewer than a third of its
// count are left, until its refill is stopped or it is stopped.  Random
// draws come from the engine's one random source, so a seed replays a show.
//
//     <Fireworks dest_rect="100, 50, 800, 250" fireworks_count="6" max_delay="1.5"
//                start_delay="0.2" start_offset="10, 10" firework="">
//         <Firework alias="gold" emitter="rocket_gold" expl_alias="burst_gold"
//                   flight_sound="rocket_flight" explosion_sound="rocket_burst"
//                   flight_time="1.2" expl_forward_time="0"/>
//     </Fireworks>
#pragma once

#include "core/geometry.h"
#include "core/timers.h"
#include "gui/widget.h"
#include "kernel/audio.h"
#include "objects/effect.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace velmo {
class AEmitter;
class CXmlNode;
class CXmlNodeList;
} // namespace velmo

// One kind of rocket.
struct FireworkDesc {
    std::string alias;
    std::string emitter;
    // The burst's emitter; empty for a rocket that does not burst.
    std::string expl_alias;
    std::string flight_sound;
    std::string explosion_sound;
    // Seconds from start to target; 0 starts the rocket at its target.
    float flight_time = 0.0f;
    // Seconds the burst is run ahead at launch.
    float expl_forward_time = 0.0f;
};

// The "Firework" elements of the list, in document order (`descs` cleared
// first; left empty when the list is no valid selection).
void LoadFireworkDescs(const velmo::CXmlNodeList& list, std::vector<FireworkDesc>& descs);

// Carries a rocket from its start to its target, with the flight sound from
// the first step and the explosion sound at the end, where it stops (and
// leaves its target when the rocket has no burst).
class CFireworkEffect : public velmo::AEffect {
public:
    CFireworkEffect(const FireworkDesc* desc, velmo::core::point2f start, velmo::core::point2f target,
                    bool detach_at_end);
    ~CFireworkEffect() override;

    std::shared_ptr<velmo::AEffect> Clone() override;

protected:
    void DoAttach() override;
    void DoReset(bool) override {}
    void DoUpdate(int mask, velmo::EffectValues* values, float dt) override;

private:
    float time_ = 0.0f;
    const FireworkDesc* desc_;
    bool play_on_attach_ = true;
    bool detach_at_end_;
    velmo::core::point2f start_;
    velmo::core::vector2f distance_;
    velmo::core::dynamic_interface<velmo::IChannel> flight_channel_;
};

// One launched rocket: its flight, then its burst.
class FireworkInFlight {
public:
    FireworkInFlight(std::shared_ptr<velmo::AEmitter> flight, std::shared_ptr<velmo::AEmitter> explosion,
                     std::uint64_t delay_ms, float forward_time);

    // Nothing until the start delay has run out.
    void Update(float dt);
    void Render();
    bool IsAlive() const;
    bool IsLaunched() const;

    const std::shared_ptr<velmo::AEmitter>& GetFlight() const { return flight_; }
    const std::shared_ptr<velmo::AEmitter>& GetExplosion() const { return explosion_; }
    std::uint64_t GetDelay() const { return delay_; }

private:
    std::shared_ptr<velmo::AEmitter> flight_;
    std::shared_ptr<velmo::AEmitter> explosion_;
    velmo::core::elapse_timer<velmo::core::loop_time> timer_;
    std::uint64_t delay_;
};

class CFireworksWidget : public velmo::AWidget {
public:
    explicit CFireworksWidget(const velmo::CXmlNode& node, int order = 0,
                              velmo::KeyboardInputType keyboard = velmo::KEYBOARD_NONE,
                     velmo::MouseInputType mouse = velmo::MOUSE_NONE, int open_state = CLOSED);
    // `descs` serve when the element has no "Firework" children.
    CFireworksWidget(const velmo::CXmlNode& node, const std::vector<FireworkDesc>& descs, int order = 0,
                     velmo::KeyboardInputType keyboard = velmo::KEYBOARD_NONE,
                     velmo::MouseInputType mouse = velmo::MOUSE_NONE, int open_state = CLOSED);
    CFireworksWidget(const CFireworksWidget&) = delete;
    ~CFireworksWidget() override;

    // Opens the widget; with nothing in the air launches the count (twice it
    // unless `single`) and turns the refill on.
    void Start(bool single);
    // Drops every rocket and closes.
    void Stop();
    // Stop, then Start(false).
    void Restart();
    // No more top-ups: the rockets in the air finish and the widget closes.
    void StopRefill();
    // Drops the rockets that have ended.
    void EraseFinished();
    // Drops the rockets still waiting for their start delay.
    void DropUnlaunched();
    void SetDestRect(int left, int top, int right, int bottom);
    // Up to `count` rockets; none without a description.
    void Launch(unsigned count);

    const std::vector<FireworkDesc>& GetDescs() const { return descs_; }
    const std::vector<FireworkInFlight>& GetInFlight() const { return in_flight_; }
    const velmo::core::rect2i& GetDestRect() const { return dest_rect_; }
    unsigned GetFireworksCount() const { return fireworks_count_; }
    bool IsRefillOff() const { return refill_off_; }

protected:
    bool DoUpdate(float dt) override;
    void DoRender() override;

private:
    void LoadSettings(const velmo::CXmlNode& node);
    void FilterDescs();

    std::vector<FireworkDesc> descs_;
    std::string firework_;
    velmo::core::rect2i dest_rect_;
    float max_delay_ = 0.0f;
    float start_delay_ = 0.0f;
    unsigned fireworks_count_ = 2;
    velmo::core::point2i start_offset_{10, 10};
    std::vector<FireworkInFlight> in_flight_;
    bool refill_off_ = true;
};
