// The observers service: one slot list per event id plus one for "every
// event".  Slots are never moved or erased while the service lives: removal
// empties a slot and addition refills the earliest empty one, so a delivery
// walking the slots by index stays valid whatever its observers do.
#pragma once

#include "core/singleton.h"
#include "systems/observers.h"
#include "systems/observers/observers_provider.h"

#include <cstddef>
#include <map>
#include <memory>
#include <vector>

namespace velmo::engine_impl {

class CObserversSystem : public IObservers, public IObserversProvider, public core::singleton<CObserversSystem> {
public:
    // The observers of one event id.  Copies share the slot list.
    class ObserverCollection {
    public:
        // False when the observer was there already.
        bool Add(IObserver* observer);
        // False when the observer was not there.
        bool Remove(IObserver* observer);
        bool Contains(const IObserver* observer) const;
        void Deliver(int event, const core::param& first, const core::param& second) const;

        std::size_t SlotCount() const { return list_ ? list_->size() : 0; }

    private:
        bool IsVacant() const { return !list_ || free_slots_ == list_->size(); }

        std::shared_ptr<std::vector<IObserver*>> list_;
        std::size_t free_slots_ = 0;
    };

    CObserversSystem();
    ~CObserversSystem() override;

    void AddObserver(IObserver* observer, int event) override;
    void RemoveObserver(IObserver* observer, int event) override;
    void Notify(int event) override;
    void Notify(int event, const core::param& first) override;
    void Notify(int event, const core::param& first, const core::param& second) override;

    VELMO_SINGLETON_LIFE(CObserversSystem)
    core::static_interface<IObservers> GetObserversSystem() override;

private:
    void RemoveFromEveryEvent(IObserver* observer);

    ObserverCollection every_event_;
    // Entries are made on first use and never erased: a delivery may hold a
    // reference to one while its observers register for new ids.
    std::map<int, ObserverCollection> by_event_;
};

} // namespace velmo::engine_impl
