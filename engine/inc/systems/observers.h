// The engine's event bus: observers register for integer event ids and hear
// every broadcast of those ids with up to two params.  Event id 0 means
// "every event".  The service never owns an observer; observers may add and
// remove observers (themselves included) and notify further events from
// inside OnEvent.
#pragma once

namespace velmo {

namespace core {
class param;
}

class IObserver {
public:
    virtual void OnEvent(int event, const core::param& first, const core::param& second) = 0;
    virtual ~IObserver() = default;
};

class IObservers {
public:
    // Event 0 registers for every event and drops the observer's single-event
    // registrations; a single event is ignored while the observer hears all.
    virtual void AddObserver(IObserver* observer, int event) = 0;
    // Event 0 removes an every-event registration, or else every single-event
    // one.  A single event is ignored while the observer hears all events.
    virtual void RemoveObserver(IObserver* observer, int event) = 0;

    // Missing params are delivered as the shared empty param.
    virtual void Notify(int event) = 0;
    virtual void Notify(int event, const core::param& first) = 0;
    virtual void Notify(int event, const core::param& first, const core::param& second) = 0;

    virtual ~IObservers() = default;
};

// An observer that registers itself for one to three events when made and
// unregisters itself from everything when destroyed.
class AObserver : public IObserver {
public:
    explicit AObserver(int event);
    AObserver(int first_event, int second_event);
    AObserver(int first_event, int second_event, int third_event);
    ~AObserver() override;

    AObserver(const AObserver&) = delete;
    AObserver& operator=(const AObserver&) = delete;
};

} // namespace velmo
