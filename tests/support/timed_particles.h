// Particle emitters for the tests of their users: each name in `lives` makes
// a drawable emitter whose instance stays alive for that many seconds of
// updates (a finish ends it at once), and counts its updates and draws; any
// other name makes none, as the particles service answers an unknown name.
// While it lives it is the engine's particles service.
#pragma once

#include "core/handles.h"
#include "objects/emitter.h"
#include "systems/particles.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace velmo::test {

// What became of one instance; it outlives the instance.
struct TimedRecord {
    std::string name;
    float life = 0.0f;
    bool playing = false;
    bool finished = false;
    float elapsed = 0.0f;
    int updates = 0;
    int draws = 0;
    core::point2<float> position;
};

class TimedEmitter final : public IMagicEmitter {
public:
    explicit TimedEmitter(std::shared_ptr<TimedRecord> record) : record_(std::move(record)) {}

    void Finish() override { record_->finished = true; }
    void Stop() override { record_->playing = false; }
    void Play(bool) override { record_->playing = true; }
    bool IsAlive() override { return record_->playing && !record_->finished && record_->elapsed < record_->life; }
    void SetLoop(bool) override {}
    bool IsLooped() override { return false; }
    void SetPosition(const core::point2<float>& p, int) override { record_->position = p; }
    void SetDirection(int, float) override {}
    void SetScale(float) override {}
    void SetAlpha(float) override {}
    void SetRandomMode(bool) override {}
    void Update(double seconds) override
    {
        record_->elapsed += static_cast<float>(seconds);
        ++record_->updates;
    }
    void Render() override { ++record_->draws; }
    const std::string& GetName() override { return record_->name; }

private:
    std::shared_ptr<TimedRecord> record_;
};

class TimedParticles final : public IParticles {
public:
    TimedParticles() { engine_particles = core::static_interface<IParticles>(this); }
    ~TimedParticles() override { engine_particles = {}; }
    TimedParticles(const TimedParticles&) = delete;
    TimedParticles& operator=(const TimedParticles&) = delete;

    std::shared_ptr<AEmitter> CreateEmitter(const char* name, float x, float y, bool play) override
    {
        return CreateEmitter(std::string(name != nullptr ? name : ""), x, y, play);
    }
    std::shared_ptr<AEmitter> CreateEmitter(const std::string& name, float x, float y, bool play) override
    {
        const auto life = lives.find(name);
        if (life == lives.end())
            return nullptr;
        auto record = std::make_shared<TimedRecord>();
        record->name = name;
        record->life = life->second;
        made.push_back(record);
        return std::make_shared<CMagicEmitter>(std::make_unique<TimedEmitter>(record), name, x, y, play);
    }

    std::map<std::string, float> lives;
    // Every instance made, in order.
    std::vector<std::shared_ptr<TimedRecord>> made;
};

} // namespace velmo::test
