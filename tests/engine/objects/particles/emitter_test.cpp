// Particle emitter objects: what moving, offsetting, scaling, fading and
// resetting the object tell its particle instance, an object without an
// instance, and the second interface's stepping of particle time.
#include "particles_fakes.h"

#include "core/handles.h"
#include "core/static_interface.h"
#include "objects/emitter.h"

#include <gtest/gtest.h>

#include <vector>

namespace velmo::test {
namespace {

// Bundles a shared record with a CMagicEmitter at (3, 4) named "spark" whose instance is a
// RecordingMagicEmitter writing into that record. The journal is null, so renders are only
// counted, not logged by name.
struct MagicObject {
    // Declared before `object` so it is built first: members initialise in declaration order, and
    // the initialiser of `object` reads `record`.
    std::shared_ptr<EmitterRecord> record = std::make_shared<EmitterRecord>();
    CMagicEmitter object;

    explicit MagicObject(bool play = false)
        : object(std::make_unique<RecordingMagicEmitter>(record, nullptr, "spark"), "spark", 3.0f, 4.0f, play)
    {
    }
};

// The expectations pin the constructor's order. It makes one SetPosition call in mode 0 at the
// given point, and with play true it makes one Play call with restart false.
TEST(MagicEmitterObject, IsPlacedAtItsPositionAndStartedWithoutRestart)
{
    MagicObject m(true);
    EXPECT_EQ(m.record->position_modes, std::vector<int>{0});
    EXPECT_FLOAT_EQ(m.record->position.x, 3.0f);
    EXPECT_FLOAT_EQ(m.record->position.y, 4.0f);
    EXPECT_EQ(m.record->plays, std::vector<bool>{false});
    EXPECT_EQ(m.object.GetType(), AEmitter::type_magic);
    EXPECT_EQ(m.object.GetName(), "spark");
}

// Move reports mode 0 and Offset mode 1. With relative set, the shift is added to the start (3,
// 4): (10, 20) gives (13, 24), and (-3, 1) gives (0, 5).
TEST(MagicEmitterObject, MoveLeavesLiveParticlesAndOffsetCarriesThem)
{
    struct Case {
        bool offset;
        bool relative;
        float x, y;
        float want_x, want_y;
        int want_mode;
    };
    const Case cases[] = {
        {false, false, 10.0f, 20.0f, 10.0f, 20.0f, 0},
        {false, true, 10.0f, 20.0f, 13.0f, 24.0f, 0},
        {true, false, 10.0f, 20.0f, 10.0f, 20.0f, 1},
        {true, true, -3.0f, 1.0f, 0.0f, 5.0f, 1},
    };
    for (const Case& c : cases) {
        MagicObject m;
        if (c.offset)
            m.object.Offset(c.x, c.y, c.relative);
        else
            m.object.Move(c.x, c.y, c.relative);
        // Two entries: the constructor's placement, then the one from Move or Offset.
        ASSERT_EQ(m.record->position_modes.size(), 2u);
        EXPECT_EQ(m.record->position_modes.back(), c.want_mode) << c.offset << c.relative;
        EXPECT_FLOAT_EQ(m.record->position.x, c.want_x);
        EXPECT_FLOAT_EQ(m.record->position.y, c.want_y);
    }
}

// The expected means fit a multiplier of 1 + s for s >= 0 and 1 / (1 - s) for negative s. For
// example (1, -1) gives (2 + 0.5) / 2 = 1.25, and (-1, -3) gives (0.5 + 0.25) / 2 = 0.375.
TEST(MagicEmitterObject, ScaleIsTheMeanOfBothAxesMultipliers)
{
    const struct {
        float sx, sy, want;
    } cases[] = {{1.0f, -1.0f, 1.25f}, {0.0f, 0.0f, 1.0f}, {1.0f, 1.0f, 2.0f}, {-1.0f, -3.0f, 0.375f}};
    for (const auto& c : cases) {
        MagicObject m;
        m.object.SetScale(c.sx, c.sy);
        EXPECT_FLOAT_EQ(m.record->scale, c.want) << c.sx << ", " << c.sy;
    }
}

// Transparency reaches SetAlpha clamped to 0..1. Rotation reaches SetDirection unchanged.
TEST(MagicEmitterObject, TransparencyIsClampedAndRotationPassed)
{
    const struct {
        float t, want;
    } cases[] = {{1.5f, 1.0f}, {-0.2f, 0.0f}, {0.4f, 0.4f}};
    for (const auto& c : cases) {
        MagicObject m;
        m.object.SetTransparency(c.t);
        EXPECT_FLOAT_EQ(m.record->alpha, c.want) << c.t;
    }
    MagicObject m;
    m.object.SetRotation(30.0f);
    EXPECT_FLOAT_EQ(m.record->direction, 30.0f);
}

// IsAnyPlaying follows the instance's alive flag, which only Play sets and Stop clears. ResetAll
// restarts with Play(true).
TEST(MagicEmitterObject, UpdateRenderAndResetReachTheInstance)
{
    MagicObject m;
    EXPECT_FALSE(m.object.IsAnyPlaying());
    m.object.ResetAll();
    EXPECT_EQ(m.record->plays, std::vector<bool>{true});
    EXPECT_TRUE(m.object.IsAnyPlaying());
    m.object.Update(0.25f);
    EXPECT_DOUBLE_EQ(m.record->updated, 0.25);
    m.object.Render();
    m.object.SetVisible(false);
    m.object.Render();
    EXPECT_EQ(m.record->renders, 1) << "an invisible object is not drawn";
    m.object.Stop();
    EXPECT_FALSE(m.object.IsAlive());
}

// A null instance turns every call into a no-op, and every query answers false.
TEST(MagicEmitterObject, WithoutAnInstanceEveryCallDoesNothing)
{
    CMagicEmitter empty(nullptr, "unknown", 0.0f, 0.0f, true);
    EXPECT_FALSE(empty.HasEmitter());
    empty.Play(true);
    empty.Move(5.0f, 5.0f);
    empty.SetScale(1.0f, 1.0f);
    empty.Update(0.1f);
    empty.Render();
    EXPECT_FALSE(empty.IsAlive());
    EXPECT_FALSE(empty.IsAnyPlaying());
    EXPECT_FALSE(empty.IsLooped());
    // Without the particle layer a name gives no instance either.
    CMagicEmitter unnamed("spark", 0.0f, 0.0f, true);
    EXPECT_FALSE(unnamed.HasEmitter());
}

// The inner scope ends the object. The instance's destructor marks the record, which the test
// still holds.
TEST(MagicEmitterObject, DestroyingTheObjectDestroysItsInstance)
{
    auto record = std::make_shared<EmitterRecord>();
    {
        CMagicEmitter object(std::make_unique<RecordingMagicEmitter>(record, nullptr, "a"), "a", 0.0f, 0.0f, false);
    }
    EXPECT_TRUE(record->destroyed);
}

// A second-interface emitter that records its steps.
struct PyroRecord {
    // Each step length handed to Update, in order.
    std::vector<float> steps;
    // The position argument of each Update.
    std::vector<core::point2f> positions;
    // Each shift handed to MoveBy.
    std::vector<core::vector2f> shifts;
    // Read by IsAlive, so a test can kill the emitter by clearing it.
    bool alive = true;
    // Counts Release calls across every emitter sharing this record.
    int released = 0;
};

// Holds the record by reference, so the record must outlive the emitter. Release deletes the
// emitter, which is why CreateEmitter allocates with new.
class RecordingPyroEmitter final : public IPyroEmitter {
public:
    explicit RecordingPyroEmitter(PyroRecord& record) : record_(record) {}
    void Prepare(float, float) override {}
    void Update(float, float step, const core::point2f& position) override
    {
        record_.steps.push_back(step);
        record_.positions.push_back(position);
    }
    bool IsAlive() override { return record_.alive; }
    void MoveBy(const core::vector2f& shift) override { record_.shifts.push_back(shift); }
    void Render() override {}
    void Release() override
    {
        ++record_.released;
        delete this;
    }

private:
    PyroRecord& record_;
};

// Answers every name as present and gives every emitter the same record.
class RecordingPyro final : public IPyro {
public:
    IPyroEmitter* CreateEmitter(const char*) override { return new RecordingPyroEmitter(record); }
    IPyroEmitter* CreateEmitter(const std::string& name) override { return CreateEmitter(name.c_str()); }
    bool HasEmitter(const char*) override { return true; }
    bool HasEmitter(const std::string&) override { return true; }
    char GetSignature() override { return 1; }
    PyroRecord record;
};

// Installs pyro_ as the global particles_pyro for each test and clears it in TearDown, while pyro_
// still exists. Any CPyroEmitter built inside a test therefore gets recording emitters.
class PyroEmitterObject : public ::testing::Test {
protected:
    void SetUp() override { particles_pyro = core::static_interface<IPyro>(&pyro_); }
    void TearDown() override { particles_pyro = {}; }
    RecordingPyro pyro_;
};

// 0.12 s is run as steps of at most 0.05: 0.05 + 0.05 + 0.02. GetTime sums them back to 0.12.
TEST_F(PyroEmitterObject, LongFramesRunInShortSteps)
{
    CPyroEmitter object("smoke", 1.0f, 2.0f, true);
    ASSERT_TRUE(object.IsAlive());
    object.Update(0.12f);
    const std::vector<float> want = {0.05f, 0.05f, 0.02f};
    ASSERT_EQ(pyro_.record.steps.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i)
        EXPECT_NEAR(pyro_.record.steps[i], want[i], 1e-6f) << i;
    EXPECT_NEAR(object.GetTime(), 0.12f, 1e-6f);
}

// Offsetting from (1, 2) to (4, 6) sends the difference (3, 4) through MoveBy. Update still passes
// (1, 2) as the position.
TEST_F(PyroEmitterObject, OffsetShiftsTheEmitterAndUpdatesKeepTheEarlierPlace)
{
    CPyroEmitter object("smoke", 1.0f, 2.0f, true);
    object.Offset(4.0f, 6.0f);
    ASSERT_EQ(pyro_.record.shifts.size(), 1u);
    EXPECT_FLOAT_EQ(pyro_.record.shifts[0].x, 3.0f);
    EXPECT_FLOAT_EQ(pyro_.record.shifts[0].y, 4.0f);
    object.Update(0.01f);
    EXPECT_FLOAT_EQ(pyro_.record.positions.back().x, 1.0f);
    EXPECT_FLOAT_EQ(pyro_.record.positions.back().y, 2.0f);
}

// Dead for 0.25 s, then 0.1 s more, makes 0.35 s, past 0.3, so the emitter is released. Play makes
// a new one with time reset to zero, and Stop releases that one too.
TEST_F(PyroEmitterObject, ADeadEmitterIsReleasedAndPlayGetsANewOne)
{
    CPyroEmitter object("smoke", 0.0f, 0.0f, true);
    pyro_.record.alive = false;
    object.Update(0.25f);
    EXPECT_TRUE(object.IsAlive()) << "dead for less than 0.3 s is kept";
    object.Update(0.1f);
    EXPECT_FALSE(object.IsAlive());
    EXPECT_EQ(pyro_.record.released, 1);
    object.Play(false);
    EXPECT_TRUE(object.IsAlive());
    EXPECT_FLOAT_EQ(object.GetTime(), 0.0f);
    object.Stop();
    EXPECT_FALSE(object.IsAlive());
    EXPECT_EQ(pyro_.record.released, 2);
}

} // namespace
} // namespace velmo::test
