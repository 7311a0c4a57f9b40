// What the mini-puzzle tests share: sprite kinds held in code, scripted
// mouse and keyboard, a hand-driven loop clock, a particles service whose
// emitters live a set time, a media service that journals sounds, and a
// puzzle made from a layout text and started with a description.
#pragma once

#include "scenes/puzzles/puzzle_widget.h"

#include "capture_log.h"
#include "fake_input.h"
#include "fake_sprites.h"
#include "media_fakes.h"
#include "recording_graphics.h"

#include "core/handles.h"
#include "core/random.h"
#include "core/timers.h"
#include "objects/emitter.h"
#include "objects/xml.h"
#include "systems/particles.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace puzzle_test {

// An emitter that is alive for `life` seconds of updates.
class TimedEmitter final : public velmo::AEmitter {
public:
    TimedEmitter(const std::string& name, float x, float y, float life) : AEmitter(name, x, y), life_(life) {}
    std::shared_ptr<velmo::AGfxObject> Clone() override { return std::make_shared<TimedEmitter>(*this); }
    int GetType() const override { return type_magic; }
    void Finish() override { life_ = 0.0f; }
    void Stop() override { life_ = 0.0f; }
    void Play(bool) override {}
    bool IsAlive() override { return age_ < life_; }
    void Loop(bool) override {}
    bool IsLooped() override { return false; }

protected:
    bool DoIsAnyPlaying() override { return IsAlive(); }
    void DoUpdate(float dt) override { age_ += dt; }
    void DoRender() override {}

private:
    float life_;
    float age_ = 0.0f;
};

// Emitters by name: "missing" is unknown, every other name lives `life` seconds.
class Particles final : public velmo::IParticles {
public:
    std::shared_ptr<velmo::AEmitter> CreateEmitter(const char* name, float x, float y, bool play) override
    {
        return CreateEmitter(std::string(name != nullptr ? name : ""), x, y, play);
    }
    std::shared_ptr<velmo::AEmitter> CreateEmitter(const std::string& name, float x, float y, bool) override
    {
        if (name == "missing")
            return nullptr;
        created.push_back(name + " " + std::to_string(static_cast<int>(x)) + "," + std::to_string(static_cast<int>(y)));
        return std::make_shared<TimedEmitter>(name, x, y, life);
    }

    float life = 0.5f;
    // "<name> <x>,<y>" of every emitter made.
    std::vector<std::string> created;
};

// Played sounds as "play <alias>", queued ones as "queue <alias>".
class Media final : public velmo::test::MediaCallJournal {
public:
    void PlaySound(const std::string& alias) override { journal.push_back("play " + alias); }
    void RegisterSample(const std::string& alias) override { journal.push_back("queue " + alias); }
    int Count(const std::string& entry) const
    {
        int n = 0;
        for (const std::string& e : journal)
            n += e == entry ? 1 : 0;
        return n;
    }
    std::vector<std::string> journal;
};

// The listener's calls in order.
class Listener final : public IPuzzleListener {
public:
    void OnPuzzleSolved() override { calls.push_back("solved"); }
    void OnPuzzleFinishing() override { calls.push_back("finishing"); }
    void OnPuzzleDone() override { calls.push_back("done"); }
    std::vector<std::string> calls;
};

const std::vector<std::string> all_calls = {"solved", "finishing", "done"};

class PuzzleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        velmo::kernel_graphics = velmo::core::static_interface<velmo::IGraphics>(&graphics_);
        velmo::engine_particles = velmo::core::static_interface<velmo::IParticles>(&particles);
        velmo::engine_media = velmo::core::static_interface<velmo::IMedia>(&media);
        velmo::core::loop_time::reset();
        velmo::core::seed_random(12345);
    }
    void TearDown() override
    {
        velmo::engine_media = {};
        velmo::engine_particles = {};
        velmo::kernel_graphics = {};
    }

    // The puzzle of `type` from `<Dialog>layout</Dialog>`, opened and
    // started with `desc`.
    std::shared_ptr<APuzzleWidget> Start(const std::string& type, const std::string& layout, const PuzzleDesc& desc)
    {
        document_ = std::make_unique<velmo::CXmlFile>("<Dialog>" + layout + "</Dialog>", true);
        std::shared_ptr<APuzzleWidget> puzzle = APuzzleWidget::Create(type, document_->SelectNode("/Dialog"), &listener);
        if (!puzzle)
            return puzzle;
        puzzle->OpenImmediately();
        puzzle->Init(desc);
        return puzzle;
    }

    // One frame of `dt` seconds: the loop clock moves on, the puzzle updates.
    void Frame(APuzzleWidget& puzzle, float dt = 1.0f / 60.0f)
    {
        velmo::core::loop_time::advance(static_cast<std::uint64_t>(dt * 1000.0f + 0.5f));
        puzzle.Update(dt);
        input.NextFrame();
    }

    // The pointer moves to (x, y) and the button goes down, or up, in one
    // frame of input.
    void Press(APuzzleWidget& puzzle, float x, float y, int button = velmo::MB_LEFT)
    {
        input.MoveTo(static_cast<int>(x), static_cast<int>(y));
        input.Press(button);
        puzzle.ProcessInput(1.0f / 60.0f);
        input.NextFrame();
    }
    void Release(APuzzleWidget& puzzle, float x, float y, int button = velmo::MB_LEFT)
    {
        input.MoveTo(static_cast<int>(x), static_cast<int>(y));
        input.Release(button);
        puzzle.ProcessInput(1.0f / 60.0f);
        input.NextFrame();
    }
    void Click(APuzzleWidget& puzzle, const velmo::core::point2f& at)
    {
        Press(puzzle, at.x, at.y);
        Release(puzzle, at.x, at.y);
    }

    // Frames until the puzzle is done, at most `limit`; true when it is.
    bool RunToDone(APuzzleWidget& puzzle, int limit = 5000)
    {
        for (int i = 0; i < limit && puzzle.GetState() != PUZZLE_DONE; ++i)
            Frame(puzzle);
        return puzzle.GetState() == PUZZLE_DONE;
    }

    velmo::test::CaptureLog log;
    velmo::test::FakeSprites sprites;
    velmo::test::FakeInput input;
    Particles particles;
    Media media;
    Listener listener;

private:
    velmo::test::CRecordingGraphics graphics_;
    std::unique_ptr<velmo::CXmlFile> document_;
};

} // namespace puzzle_test
