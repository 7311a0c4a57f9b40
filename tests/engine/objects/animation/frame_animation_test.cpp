// Frame sequences of sprite frame animations and of the frame sequencer for
// every combination of the animation flags: backward, ping-pong, finite
// loops, fixed and random start, auto start; mode changes while playing,
// loop sizes and times.
#include "../object_fakes.h"

#include "core/random.h"
#include "objects/sprite.h"

#include <gtest/gtest.h>

namespace velmo::test {
namespace {

// Each of the four frames lasts this long, so an update by this amount advances exactly one frame.
constexpr float frame_seconds = 0.125f;

struct SequenceCase {
    const char* name;
    unsigned mode;
    unsigned long loops;
    unsigned long start;
    // The first entry is the frame before any update; each later entry is the frame after one more
    // frame period.
    std::vector<unsigned long> frames; // shown first, then after each frame period
    bool playing_at_end;
};

// A pass covers the four frames once from the start frame, wrapping round, so fixed_start_once
// with start 1 runs 1 2 3 0 and stops on 0. Ping-pong turns at the ends without repeating them: 0
// 1 2 3 2 1 0. Finished finite or single passes hold their last frame and stop playing.
const SequenceCase sequence_cases[] = {
    {"loop", ani_loop, 1, 0, {0, 1, 2, 3, 0, 1, 2, 3, 0}, true},
    {"loop_pingpong", ani_loop | ani_pingpong, 1, 0, {0, 1, 2, 3, 2, 1, 0, 1, 2}, true},
    {"finite_two", ani_finite_loop, 2, 0, {0, 1, 2, 3, 0, 1, 2, 3, 3, 3}, false},
    {"fixed_start_loop", ani_fixed_start | ani_loop, 1, 2, {2, 3, 0, 1, 2, 3, 0, 1}, true},
    {"fixed_start_zero_once", ani_fixed_start, 1, 0, {0, 1, 2, 3, 3}, false},
    {"fixed_start_once", ani_fixed_start, 1, 1, {1, 2, 3, 0, 0}, false},
    {"once", 0, 1, 0, {0, 1, 2, 3, 3, 3}, false},
    {"backward_once", ani_backward, 1, 0, {3, 2, 1, 0, 0, 0}, false},
    {"backward_loop", ani_backward | ani_loop, 1, 0, {3, 2, 1, 0, 3, 2}, true},
    {"pingpong_once", ani_pingpong, 1, 0, {0, 1, 2, 3, 2, 1, 0, 0}, false},
    {"backward_pingpong_once", ani_backward | ani_pingpong, 1, 0, {3, 2, 1, 0, 1, 2, 3, 3}, false},
    {"finite_pingpong", ani_finite_loop | ani_pingpong, 2, 0, {0, 1, 2, 3, 2, 1, 0, 1, 2, 3, 2, 1, 0, 0}, false},
    {"fixed_backward_loop", ani_fixed_start | ani_backward | ani_loop, 1, 1, {1, 0, 3, 2, 1, 0}, true},
};

class FrameSequences : public ::testing::TestWithParam<SequenceCase> {
protected:
    static SpriteDesc Desc(const SequenceCase& c)
    {
        SpriteDesc desc = MakeDesc(nullptr, core::rect2f(0.0f, 0.0f, 10.0f, 10.0f));
        // The frames lie 10 units apart from left to right, so a frame's index is its rectangle's
        // left edge divided by 10, as the test reads it.
        for (int i = 0; i < 4; ++i)
            desc.frames.push_back({core::rect2f(i * 10.0f, 0.0f, i * 10.0f + 10.0f, 10.0f), {}, frame_seconds});
        // Every case gets autostart here so the sprite plays from construction, the same point
        // where the sequencer test calls Play.
        desc.ani_mode = static_cast<int>(c.mode | ani_autostart);
        desc.loops = static_cast<std::int64_t>(c.loops);
        desc.start_frame = static_cast<std::int64_t>(c.start);
        return desc;
    }
};

TEST_P(FrameSequences, SpriteFrameAnimationShowsTheFrames)
{
    const SequenceCase& c = GetParam();
    CSprite sprite(Desc(c), 0.0f, 0.0f);
    std::vector<unsigned long> shown;
    for (std::size_t i = 0; i < c.frames.size(); ++i) {
        if (i > 0)
            sprite.Update(frame_seconds);
        shown.push_back(static_cast<unsigned long>(sprite.GetTextureRect().left / 10.0f));
    }
    EXPECT_EQ(shown, c.frames);
    EXPECT_EQ(sprite.GetAnimation()->IsPlaying(), c.playing_at_end);
}

TEST_P(FrameSequences, SequencerStepsTheSameWay)
{
    const SequenceCase& c = GetParam();
    FrameSequencer sequencer(4, 8);
    sequencer.SetLoops(c.loops);
    sequencer.SetMode(static_cast<int>(c.mode));
    sequencer.SetStartFrame(c.start);
    sequencer.Play();
    std::vector<unsigned long> shown;
    for (std::size_t i = 0; i < c.frames.size(); ++i) {
        if (i > 0)
            sequencer.Update(frame_seconds);
        shown.push_back(sequencer.GetFrame());
    }
    EXPECT_EQ(shown, c.frames);
    EXPECT_EQ(sequencer.IsPlaying(), c.playing_at_end);
}

// gtest uses the case name as the test name, so each name must be unique and made only of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Modes, FrameSequences, ::testing::ValuesIn(sequence_cases),
                         [](const ::testing::TestParamInfo<SequenceCase>& info) { return std::string(info.param.name); });

// Unlike Desc, this keeps the given mode as it is (with no autostart added), plays one loop and
// leaves the start frame unset.
SpriteDesc FourFrames(unsigned mode)
{
    SpriteDesc desc = MakeDesc(nullptr, core::rect2f(0.0f, 0.0f, 10.0f, 10.0f));
    for (int i = 0; i < 4; ++i)
        desc.frames.push_back({core::rect2f(i * 10.0f, 0.0f, i * 10.0f + 10.0f, 10.0f), {}, frame_seconds});
    desc.ani_mode = static_cast<int>(mode);
    desc.loops = 1;
    return desc;
}

TEST(FrameAnimation, RandomStartDrawsFromTheProcessSource)
{
    // Seeding twice with the same value makes the sprite's constructor draw the same start frame
    // that random_int gives here from the shared source.
    core::seed_random(12345);
    const int expected = core::random_int(0, 3);
    core::seed_random(12345);
    CSprite sprite(FourFrames(ani_random_start | ani_loop | ani_autostart), 0.0f, 0.0f);
    const auto* animation = sprite.GetAnimation();
    EXPECT_EQ(animation->GetFrame(), static_cast<unsigned long>(expected));
    // The pass ends on the frame before the start.
    std::vector<unsigned long> shown;
    // A looping pass then steps forward one frame each period; for example, a start of 3 shows 3 0
    // 1 2 3.
    for (int i = 0; i < 5; ++i) {
        shown.push_back(animation->GetFrame());
        sprite.Update(frame_seconds);
    }
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(shown[i], static_cast<unsigned long>((expected + i) % 4)) << i;
}

TEST(FrameAnimation, WithoutAutostartItWaitsOnTheStartFrame)
{
    CSprite sprite(FourFrames(ani_loop | ani_backward), 0.0f, 0.0f);
    AAnimation<CSprite>* animation = sprite.GetAnimation();
    EXPECT_FALSE(animation->IsPlaying());
    // Backward play starts on the last frame, 3.
    EXPECT_EQ(animation->GetFrame(), 3u);
    // While not playing, a full second, which is eight frame periods, changes nothing.
    sprite.Update(1.0f);
    EXPECT_EQ(animation->GetFrame(), 3u);
    animation->Play();
    sprite.Update(frame_seconds);
    EXPECT_EQ(animation->GetFrame(), 2u);
    // Pausing holds the frame through an update.
    animation->SetPaused(true);
    sprite.Update(frame_seconds);
    EXPECT_EQ(animation->GetFrame(), 2u);
    animation->SetPaused(false);
    animation->Break();
    EXPECT_FALSE(animation->IsPlaying());
    EXPECT_EQ(animation->GetFrame(), 3u) << "a break goes back to the start";
}

TEST(FrameAnimation, TogglingBackwardWhilePlayingReversesWithoutJumping)
{
    CSprite sprite(FourFrames(ani_loop | ani_autostart), 0.0f, 0.0f);
    AAnimation<CSprite>* animation = sprite.GetAnimation();
    sprite.Update(frame_seconds);
    sprite.Update(frame_seconds);
    ASSERT_EQ(animation->GetFrame(), 2u);
    // Changing the mode keeps the current frame, so the next update steps back from 2 to 1.
    animation->SetMode(ani_loop | ani_autostart | ani_backward);
    EXPECT_EQ(animation->GetFrame(), 2u);
    sprite.Update(frame_seconds);
    EXPECT_EQ(animation->GetFrame(), 1u);
}

TEST(FrameAnimation, BreakRequestEndsAtTheEndOfThePass)
{
    CSprite sprite(FourFrames(ani_loop | ani_autostart), 0.0f, 0.0f);
    AAnimation<CSprite>* animation = sprite.GetAnimation();
    sprite.Update(frame_seconds);
    // Requested at frame 1, the break lets the pass run on through 2 and 3. It then stops at 3
    // instead of wrapping to 0, even though five periods are given.
    animation->RequestBreak();
    sprite.Update(frame_seconds * 5);
    EXPECT_FALSE(animation->IsPlaying());
    EXPECT_EQ(animation->GetFrame(), 3u);
}

TEST(FrameAnimation, LoopSizesAndTimes)
{
    CSpriteFrameAnimation plain(FourFrames(0));
    EXPECT_EQ(plain.GetLoopSize(), 4u);
    EXPECT_FLOAT_EQ(plain.GetLoopTime(), 4 * frame_seconds);
    CSpriteFrameAnimation pingpong(FourFrames(ani_pingpong));
    // A ping-pong loop over four frames takes 2 * 4 - 2 = 6 steps, because the end frames are not
    // repeated.
    EXPECT_EQ(pingpong.GetLoopSize(), 6u);
    pingpong.SetSpeedFactor(2.0f);
    // Setting the speed factor to 2 doubles the loop time here: 2 * (1.0 - 0.25) = 1.5 s.
    EXPECT_FLOAT_EQ(pingpong.GetLoopTime(), 2.0f * (8 * frame_seconds - 2 * frame_seconds));

    FrameSequencer sequencer(4, 8);
    sequencer.SetMode(ani_pingpong);
    EXPECT_EQ(sequencer.GetLoopSize(), 6u);
    EXPECT_FLOAT_EQ(sequencer.GetLoopTime(), 6 * frame_seconds);

    // An animation with no frames, or a finite loop set to 0 loops, cannot be played.
    CSpriteFrameAnimation empty;
    EXPECT_FALSE(empty.IsPlayable());
    CSpriteFrameAnimation no_loops(FourFrames(ani_finite_loop));
    no_loops.SetLoops(0);
    EXPECT_FALSE(no_loops.IsPlayable());
}

TEST(FrameAnimation, FramesWithoutDurationStepOncePerUpdate)
{
    SpriteDesc desc = FourFrames(ani_loop | ani_autostart);
    for (auto& frame : desc.frames)
        frame.duration = 0.0f;
    CSprite sprite(desc, 0.0f, 0.0f);
    // A frame with no duration advances one step per update, however short the update is.
    sprite.Update(0.01f);
    EXPECT_EQ(sprite.GetAnimation()->GetFrame(), 1u);
    sprite.Update(0.01f);
    EXPECT_EQ(sprite.GetAnimation()->GetFrame(), 2u);
}

TEST(FrameSequencer, StopGoesBackToTheStartAndEmptySequencesNeverPlay)
{
    FrameSequencer sequencer(4, 8);
    sequencer.SetMode(ani_loop);
    sequencer.Play();
    // 2.5 periods reach frame 2; the leftover half period does not step.
    sequencer.Update(2 * frame_seconds + frame_seconds / 2);
    EXPECT_EQ(sequencer.GetFrame(), 2u);
    sequencer.Stop();
    EXPECT_FALSE(sequencer.IsPlaying());
    EXPECT_EQ(sequencer.GetFrame(), 0u);

    // With no frames, Play leaves the sequencer stopped.
    FrameSequencer empty(0, 8);
    empty.Play();
    EXPECT_FALSE(empty.IsPlaying());
}

} // namespace
} // namespace velmo::test
