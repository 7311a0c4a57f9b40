// The values service and the once-per-frame refresh of a game value.
#include "capture_log.h"
#include "frame_loop.h"
#include "core/assert.h"
#include "core/handles.h"
#include "core/param.h"
#include "systems/loop.h"
#include "systems/values.h"
#include "systems/values/values_provider.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using velmo::CGameValue;
using velmo::core::param;

using FrameLoop = velmo::test::FrameLoop;

class ValuesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test gets a new values service. engine_loop points at loop_, so a test moves the
        // frame a value sees by setting loop_.frame.
        provider_ = velmo::engine_impl::CreateValuesSystem();
        velmo::engine_values = provider_->GetValuesSystem();
        velmo::engine_loop = velmo::core::static_interface<velmo::ILoop>(&loop_);
        // calls is static and shared by every test, so it is reset here.
        calls = 0;
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse: the globals are emptied before the provider is destroyed.
        velmo::engine_loop = {};
        velmo::engine_values = {};
        provider_->Destroy();
    }

    velmo::IValues& Values() { return *velmo::engine_values; }

    // Counts its calls and reports the value changed on odd calls.
    static void Counting(CGameValue* value)
    {
        // Trace: call 1 sets value 1 and both flags, call 2 sets value 2 and only changed_state,
        // call 3 sets both flags again. The state always equals the call count.
        ++calls;
        value->SetValue(param(calls));
        if (calls % 2 == 1)
            value->SetChanged(CGameValue::changed_value);
        value->SetState(calls);
        value->SetChanged(CGameValue::changed_state);
    }
    // static so the plain function Counting, passed by address, can reach it.
    static inline int calls = 0;

    FrameLoop loop_;
    velmo::core::static_interface<velmo::engine_impl::IValuesProvider> provider_;
};

TEST_F(ValuesTest, CreateRefusesEmptyAndTakenNames)
{
    // A plain value starts with min, max and state all zero, as the checks below show.
    EXPECT_TRUE(Values().Create("GV_LIVES", param(3)));
    EXPECT_FALSE(Values().Create("GV_LIVES", param(7))) << "a taken name";
    // The callback form is refused on a taken name too, and the first value is kept.
    EXPECT_FALSE(Values().Create("GV_LIVES", &Counting, param(9), param(0), param(10))) << "a taken name";
    EXPECT_FALSE(Values().Create("", param(1))) << "an empty name";
    EXPECT_EQ(Values().Find(""), nullptr);

    CGameValue* lives = Values().Find("GV_LIVES");
    ASSERT_NE(lives, nullptr);
    EXPECT_EQ(lives->GetValue(), param(3)) << "the first value stays";
    EXPECT_EQ(lives->GetName(), "GV_LIVES");
    EXPECT_EQ(lives->GetMin(), param(0));
    EXPECT_EQ(lives->GetMax(), param(0));
    EXPECT_EQ(lives->GetState(), 0);
    EXPECT_EQ(Values().Get("GV_LIVES"), lives);
}

TEST_F(ValuesTest, CallbackFormKeepsItsRange)
{
    // Min and max are kept as given, of any param kind, text included.
    ASSERT_TRUE(Values().Create("GV_TIME", &Counting, param(1.5f), param(0.0f), param("max")));
    CGameValue* time = Values().Get("GV_TIME");
    EXPECT_EQ(time->GetValue(), param(1.5f));
    EXPECT_EQ(time->GetMin(), param(0.0f));
    EXPECT_EQ(time->GetMax(), param("max"));
    EXPECT_EQ(calls, 0) << "creating a value does not run its callback";
}

TEST_F(ValuesTest, CallbackRunsAtMostOncePerFrame)
{
    ASSERT_TRUE(Values().Create("GV_SCORE", &Counting, param(0), param(0), param(100)));
    CGameValue* score = Values().Get("GV_SCORE");

    struct Step {
        std::uint64_t frame;
        int expected_calls;
        int expected_mask;
    };
    // The callback runs only on the first Get of a frame, and later Gets in that frame return the
    // stored mask. Frames 3 and 4 are never asked, so they cost no call, and frame 5 is call 3,
    // which is odd, so it sets both flags.
    const Step steps[] = {
        {1, 1, CGameValue::changed_value | CGameValue::changed_state}, // first ask in frame 1
        {1, 1, CGameValue::changed_value | CGameValue::changed_state}, // same frame: cached mask
        {1, 1, CGameValue::changed_value | CGameValue::changed_state},
        {2, 2, CGameValue::changed_state},                             // new frame: mask starts at 0
        {2, 2, CGameValue::changed_state},
        {5, 3, CGameValue::changed_value | CGameValue::changed_state},
    };
    for (const Step& step : steps) {
        loop_.frame = step.frame;
        const int mask = score->Get();
        EXPECT_EQ(calls, step.expected_calls) << "frame " << step.frame;
        EXPECT_EQ(mask, step.expected_mask) << "frame " << step.frame;
    }
    // Three calls in all, so Counting last set value 3 and state 3.
    EXPECT_EQ(score->GetValue(), param(3));
    EXPECT_EQ(score->GetState(), 3);
}

TEST_F(ValuesTest, ValueWithoutCallbackAnswersZeroFromTheNextFrame)
{
    ASSERT_TRUE(Values().Create("GV_LEVEL", param(4)));
    CGameValue* level = Values().Get("GV_LEVEL");
    // Flags set before the first Get of the current frame are lost, because that Get starts the
    // mask at 0.
    level->SetChanged(CGameValue::changed_value);
    EXPECT_EQ(level->Get(), 0) << "a new frame clears the mask";
    level->SetChanged(CGameValue::changed_value);
    EXPECT_EQ(level->Get(), CGameValue::changed_value) << "flagged within the frame it was read in";
    // Moving to frame 2 drops the flag again, while the value itself is untouched.
    loop_.frame = 2;
    EXPECT_EQ(level->Get(), 0);
    EXPECT_EQ(level->GetValue(), param(4));
}

TEST_F(ValuesTest, GetOfUncreatedNameIsACrashReport)
{
    // These are static locals because the handler is a captureless lambda, which reaches them
    // without capturing. reported_kind starts at -1 so a handler that never ran shows up.
    static int reported_kind;
    static bool reported_as_assert;
    static std::string reported_message;
    reported_kind = -1;
    velmo::core::set_assert_handler([](int kind, bool is_assert, const char*, unsigned, const char* message) {
        reported_kind = kind;
        reported_as_assert = is_assert;
        reported_message = message;
    });
    // Get on an unknown name both calls the handler and throws crush_exception. Reaching
    // ADD_FAILURE means it returned instead.
    try {
        Values().Get("GV_NOPE");
        ADD_FAILURE() << "Get of an uncreated value returned";
    } catch (const velmo::core::crush_exception& e) {
        EXPECT_STREQ(e.what(), "Try to obtain uncreated game value GV_NOPE.");
    }
    // Reset before the checks, so a failing EXPECT leaves no handler behind for later tests.
    velmo::core::set_assert_handler(nullptr);
    EXPECT_EQ(reported_kind, velmo::core::assert_kind::crash);
    EXPECT_FALSE(reported_as_assert) << "a report, not a failed condition";
    EXPECT_EQ(reported_message, "Try to obtain uncreated game value GV_NOPE.");
}

TEST_F(ValuesTest, FindOfUncreatedNameIsQuiet)
{
    velmo::test::CaptureLog log;
    // Find is the quiet lookup: nullptr and no log line, where Get reports a crash.
    EXPECT_EQ(Values().Find("GV_NOPE"), nullptr);
    EXPECT_TRUE(log.Entries().empty()) << log.Dump();
}

TEST(ValuesLife, CreationAndDestructionAreLogged)
{
    velmo::test::CaptureLog log;
    // Uses no fixture, so the service is made and destroyed inside the capture and both of its
    // lines land. Create itself logs nothing, as the count of 2 shows.
    auto provider = velmo::engine_impl::CreateValuesSystem();
    const auto service = provider->GetValuesSystem();
    ASSERT_TRUE(service.is_available());
    EXPECT_TRUE(service->Create("a", param(1)));
    provider->Destroy();
    EXPECT_FALSE(service.is_available());
    ASSERT_EQ(log.Entries().size(), 2u) << log.Dump();
    EXPECT_EQ(log.Entries()[0].text, "Values system creating...");
    EXPECT_EQ(log.Entries()[1].text, "Values system destroying...");
}

} // namespace
