// A scene's flow record: the scene's state, and while a flow runs, the flow
// (a member function of the scene run once per frame), its stage counter and
// the state to go back to.  A flow advances its stage while it waits for
// widgets, faders and dialog results; while it runs, the state holds the
// scene's running value, so the scene's own dispatch stays quiet.
#pragma once

template <class Owner>
struct SceneFlow {
    using Flow = void (Owner::*)();

    SceneFlow(Owner* owner_scene, int running) : owner(owner_scene), running_value(running) {}

    bool IsRunning() const { return state == running_value; }

    // Dropped while a flow runs.
    void StartFlow(Flow next) { StartFlow(next, state); }
    // As StartFlow; EndFlow then restores `saved`.
    void StartFlow(Flow next, int saved)
    {
        if (IsRunning())
            return;
        saved_state = saved;
        flow = next;
        stage = 0;
        state = running_value;
        run_again = true;
    }

    void EndFlow()
    {
        if (!IsRunning())
            return;
        flow = nullptr;
        stage = 0;
        state = saved_state;
    }

    // EndFlow, then `next_state` unless the ending flow started another.
    void EndFlowTo(int next_state)
    {
        EndFlow();
        if (!IsRunning())
            state = next_state;
    }

    // Once per frame: runs the flow, and again while a call started a new
    // flow, so a flow handed over within a call starts in the same frame.
    void Run()
    {
        if (!IsRunning() || flow == nullptr)
            return;
        do {
            run_again = false;
            (owner->*flow)();
        } while (flow != nullptr && run_again);
    }

    int state = 0;
    int saved_state = 0;
    Owner* owner;
    Flow flow = nullptr;
    int stage = 0;
    bool run_again = false;
    const int running_value;
};
