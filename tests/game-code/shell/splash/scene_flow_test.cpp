// The scenes' flow record: starting is dropped while a flow runs, ending
// brings the saved state back, and a flow that ends and starts another in
// one call hands over within the same frame.
#include "scenes/scene_flow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr int running = 3;

// A scene stand-in whose flows write what they do into a journal.
struct FlowOwner {
    FlowOwner() : flow(this, running) {}

    // Waits two frames, then ends to state 7.
    void Waiting()
    {
        journal.push_back("waiting " + std::to_string(flow.stage));
        if (++flow.stage == 2)
            flow.EndFlowTo(7);
    }
    // Ends at once and starts Waiting, which runs in the same frame.
    void HandOver()
    {
        journal.push_back("hand over");
        flow.EndFlow();
        flow.StartFlow(&FlowOwner::Waiting);
    }
    SceneFlow<FlowOwner> flow;
    std::vector<std::string> journal;
};

TEST(SceneFlowRecord, StartSavesTheStateAndIsDroppedWhileAFlowRuns)
{
    FlowOwner owner;
    owner.flow.state = 2;
    owner.flow.StartFlow(&FlowOwner::Waiting);
    EXPECT_EQ(owner.flow.state, running);
    EXPECT_EQ(owner.flow.saved_state, 2);
    EXPECT_EQ(owner.flow.stage, 0);
    EXPECT_TRUE(owner.flow.run_again);

    owner.flow.stage = 1;
    owner.flow.StartFlow(&FlowOwner::HandOver);
    EXPECT_EQ(owner.flow.flow, &FlowOwner::Waiting) << "the second request is dropped";
    EXPECT_EQ(owner.flow.stage, 1);

    owner.flow.EndFlow();
    EXPECT_EQ(owner.flow.state, 2);
    EXPECT_EQ(owner.flow.flow, nullptr);
    EXPECT_EQ(owner.flow.stage, 0);
}

TEST(SceneFlowRecord, AGivenSavedStateComesBackAtTheEnd)
{
    FlowOwner owner;
    owner.flow.StartFlow(&FlowOwner::Waiting, 5);
    owner.flow.EndFlow();
    EXPECT_EQ(owner.flow.state, 5);
}

TEST(SceneFlowRecord, EndingWithoutAFlowChangesNothing)
{
    FlowOwner owner;
    owner.flow.state = 4;
    owner.flow.EndFlow();
    EXPECT_EQ(owner.flow.state, 4);
    owner.flow.EndFlowTo(6);
    EXPECT_EQ(owner.flow.state, 6) << "EndFlowTo sets the state when no flow runs afterwards";
}

TEST(SceneFlowRecord, AWaitingFlowRunsOncePerFrame)
{
    FlowOwner owner;
    owner.flow.StartFlow(&FlowOwner::Waiting);
    owner.flow.Run();
    EXPECT_EQ(owner.journal, (std::vector<std::string>{"waiting 0"}));
    owner.flow.Run();
    EXPECT_EQ(owner.flow.state, 7);
    owner.flow.Run();
    EXPECT_EQ(owner.journal, (std::vector<std::string>{"waiting 0", "waiting 1"}));
}

TEST(SceneFlowRecord, AHandOverRunsTheNewFlowInTheSameFrame)
{
    FlowOwner owner;
    owner.flow.state = 2;
    owner.flow.StartFlow(&FlowOwner::HandOver);
    owner.flow.Run();
    EXPECT_EQ(owner.journal, (std::vector<std::string>{"hand over", "waiting 0"}));
    EXPECT_EQ(owner.flow.saved_state, 2);
}

TEST(SceneFlowRecord, NothingRunsOutsideTheRunningState)
{
    FlowOwner owner;
    owner.flow.flow = &FlowOwner::Waiting;
    owner.flow.state = 2;
    owner.flow.Run();
    EXPECT_TRUE(owner.journal.empty());
}

} // namespace
