// What the run loop drives: the game object, and every widget, is a runnable.
// The loop calls ProcessInput, Update and Render once per frame, PreRun and
// PostRun around the whole run, and the four notification hooks from window
// and graphics callbacks between frames.
#pragma once

namespace velmo {

class IInputable {
public:
    virtual void ProcessInput(float dt) = 0;
    virtual ~IInputable() = default;
};

class IUpdatable {
public:
    // False ends the run loop.
    virtual bool Update(float dt) = 0;
    virtual ~IUpdatable() = default;
};

class IRenderable {
public:
    virtual void Render() = 0;
    virtual ~IRenderable() = default;
};

class IRunnable : public IInputable, public IUpdatable, public IRenderable {
public:
    ~IRunnable() override = default;

    virtual void PreRun() = 0;
    virtual void PostRun() = 0;
    // The window became active (input states were reset just before).
    virtual bool Awake() = 0;
    // The window lost activation.
    virtual bool Hibernate() = 0;
    // Closing the window was asked for; true grants it.
    virtual bool Terminate() = 0;
    // The graphics service recreated its lost resources.
    virtual bool Restore() = 0;
};

} // namespace velmo
