// AObserver: registration tied to the object's life.
#include "core/handles.h"
#include "systems/observers.h"

namespace velmo {

namespace {
// An observer may be made or outlive the service (static objects, objects
// released after the engine shut down): then there is nothing to join or leave.
void join(IObserver* observer, int event)
{
    if (engine_observers.is_available())
        engine_observers->AddObserver(observer, event);
}
} // namespace

AObserver::AObserver(int event)
{
    join(this, event);
}

AObserver::AObserver(int first_event, int second_event)
{
    join(this, first_event);
    join(this, second_event);
}

AObserver::AObserver(int first_event, int second_event, int third_event)
{
    join(this, first_event);
    join(this, second_event);
    join(this, third_event);
}

AObserver::~AObserver()
{
    if (engine_observers.is_available())
        engine_observers->RemoveObserver(this, 0);
}

} // namespace velmo
