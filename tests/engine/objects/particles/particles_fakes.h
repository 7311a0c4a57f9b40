// A particle-layer instance that records what it is told, and a journal that
// several fakes can share to show the order of their drawing.
#pragma once

#include "systems/particles.h"

#include <memory>
#include <string>
#include <vector>

namespace velmo::test {

// Shared through shared_ptr, so a test can read it after the emitter is destroyed. The -1 defaults
// mark values no setter has written yet.
struct EmitterRecord {
    // One entry per SetPosition call, holding the mode exactly as passed.
    std::vector<int> position_modes;
    core::point2<float> position;
    float scale = -1.0f;
    float alpha = -1.0f;
    float direction = -1.0f;
    std::vector<bool> plays; // the restart argument of each Play
    double updated = 0.0;
    int renders = 0;
    // Set by Play and cleared by Stop. IsAlive reports it.
    bool alive = false;
    bool destroyed = false;
};

// When a journal is given, each Render appends this emitter's name. Several fakes sharing one
// journal then show the order they were drawn in.
class RecordingMagicEmitter final : public IMagicEmitter {
public:
    RecordingMagicEmitter(std::shared_ptr<EmitterRecord> record, std::shared_ptr<std::vector<std::string>> journal,
                          std::string name)
        : record_(std::move(record)), journal_(std::move(journal)), name_(std::move(name))
    {
    }
    // Lets a test see that the owner destroyed the instance.
    ~RecordingMagicEmitter() override { record_->destroyed = true; }

    void Finish() override {}
    void Stop() override { record_->alive = false; }
    void Play(bool restart) override
    {
        record_->plays.push_back(restart);
        record_->alive = true;
    }
    bool IsAlive() override { return record_->alive; }
    void SetLoop(bool) override {}
    bool IsLooped() override { return false; }
    void SetPosition(const core::point2<float>& position, int mode) override
    {
        record_->position = position;
        record_->position_modes.push_back(mode);
    }
    void SetDirection(int, float direction) override { record_->direction = direction; }
    void SetScale(float scale) override { record_->scale = scale; }
    void SetAlpha(float transparency) override { record_->alpha = transparency; }
    void SetRandomMode(bool) override {}
    void Update(double seconds) override { record_->updated += seconds; }
    void Render() override
    {
        ++record_->renders;
        if (journal_)
            journal_->push_back(name_);
    }
    const std::string& GetName() override { return name_; }

private:
    std::shared_ptr<EmitterRecord> record_;
    std::shared_ptr<std::vector<std::string>> journal_;
    std::string name_;
};

} // namespace velmo::test
