#include "systems/observers/impl/observers_system_impl.h"

#include "core/handles.h"
#include "core/param.h"
#include "kernel/log.h"

#include <algorithm>

namespace velmo::engine_impl {

namespace {
constexpr std::size_t initial_slots = 10;
}

bool CObserversSystem::ObserverCollection::Add(IObserver* observer)
{
    if (!list_) {
        list_ = std::make_shared<std::vector<IObserver*>>();
        list_->reserve(initial_slots);
    } else if (Contains(observer)) {
        return false;
    }
    if (free_slots_ != 0) {
        *std::find(list_->begin(), list_->end(), nullptr) = observer;
        --free_slots_;
    } else {
        list_->push_back(observer);
    }
    return true;
}

bool CObserversSystem::ObserverCollection::Remove(IObserver* observer)
{
    if (IsVacant())
        return false;
    auto slot = std::find(list_->begin(), list_->end(), observer);
    if (slot == list_->end())
        return false;
    *slot = nullptr;
    ++free_slots_;
    return true;
}

bool CObserversSystem::ObserverCollection::Contains(const IObserver* observer) const
{
    return list_ && std::find(list_->begin(), list_->end(), observer) != list_->end();
}

void CObserversSystem::ObserverCollection::Deliver(int event, const core::param& first,
                                                   const core::param& second) const
{
    if (IsVacant())
        return;
    // Observers may add (the vector may grow and move) and remove observers
    // while we walk: index afresh on every step, visit only the slots that
    // existed when the delivery began, and read each slot when it is reached,
    // so an observer removed meanwhile is skipped.  The local reference keeps
    // the list alive even if the collection were dropped under us.
    const std::shared_ptr<std::vector<IObserver*>> list = list_;
    const std::size_t count = list->size();
    for (std::size_t i = 0; i < count; ++i) {
        if (IObserver* observer = (*list)[i])
            observer->OnEvent(event, first, second);
    }
}

CObserversSystem::CObserversSystem()
{
    if (kernel_log.is_available())
        kernel_log->Debug("Observers system creating...");
}

CObserversSystem::~CObserversSystem()
{
    if (kernel_log.is_available())
        kernel_log->Debug("Observers system destroying...");
}

void CObserversSystem::RemoveFromEveryEvent(IObserver* observer)
{
    for (auto& entry : by_event_)
        entry.second.Remove(observer);
}

void CObserversSystem::AddObserver(IObserver* observer, int event)
{
    if (observer == nullptr)
        return;
    if (event == 0) {
        if (every_event_.Add(observer))
            RemoveFromEveryEvent(observer);
        return;
    }
    if (every_event_.Contains(observer))
        return;
    by_event_[event].Add(observer);
}

void CObserversSystem::RemoveObserver(IObserver* observer, int event)
{
    if (observer == nullptr)
        return;
    if (event == 0) {
        if (!every_event_.Remove(observer))
            RemoveFromEveryEvent(observer);
        return;
    }
    if (every_event_.Contains(observer))
        return;
    auto entry = by_event_.find(event);
    if (entry != by_event_.end())
        entry->second.Remove(observer);
}

void CObserversSystem::Notify(int event)
{
    Notify(event, core::empty_param(), core::empty_param());
}

void CObserversSystem::Notify(int event, const core::param& first)
{
    Notify(event, first, core::empty_param());
}

void CObserversSystem::Notify(int event, const core::param& first, const core::param& second)
{
    every_event_.Deliver(event, first, second);
    // Looked up after the every-event delivery: those observers may have
    // registered for this id meanwhile.
    auto entry = by_event_.find(event);
    if (entry != by_event_.end())
        entry->second.Deliver(event, first, second);
}

core::static_interface<IObservers> CObserversSystem::GetObserversSystem()
{
    return core::interface_of<IObservers>(Instance());
}

core::static_interface<IObserversProvider> CreateObserversSystem()
{
    auto* instance = new CObserversSystem();
    CObserversSystem::Reset(instance);
    return core::interface_of<IObserversProvider>(instance);
}

} // namespace velmo::engine_impl
