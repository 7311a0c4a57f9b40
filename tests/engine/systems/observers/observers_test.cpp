// The observers service: registration rules, delivery order, and observers
// that add and remove observers (themselves included) while an event is
// being delivered.
#include "capture_log.h"
#include "core/handles.h"
#include "core/param.h"
#include "systems/observers.h"
#include "systems/observers/observers_provider.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using velmo::IObserver;
using velmo::core::param;

// A service installed in the global handle for the test's duration.
class ObserversTest : public ::testing::Test {
protected:
    // SetUp creates a fresh service and publishes it through the global handle engine_observers,
    // so Service() and every AObserver constructed afterwards reach this instance. If creation
    // fails, ASSERT_TRUE stops SetUp before the handle is set.
    void SetUp() override
    {
        provider_ = velmo::engine_impl::CreateObserversSystem();
        ASSERT_TRUE(provider_.is_available());
        velmo::engine_observers = provider_->GetObserversSystem();
    }
    // The handle is cleared before the provider is destroyed, so nothing reaches the service
    // through the handle while it is going away. RegistrationRules also calls TearDown and SetUp
    // directly to start each case from an empty registry.
    void TearDown() override
    {
        velmo::engine_observers = {};
        provider_->Destroy();
    }

    // Dereferences the global handle, so it is valid only between SetUp and TearDown.
    velmo::IObservers& Service() { return *velmo::engine_observers; }

    // Who heard what, in order: "name:event".
    std::vector<std::string> journal_;

    // Owns the service; the Destroy call in TearDown ends it.
    velmo::core::static_interface<velmo::engine_impl::IObserversProvider> provider_;
};

// Writes "name:event" to the journal, then runs an optional action.
class Probe : public IObserver {
public:
    // The journal is held by reference and must outlive the probe; each test's probes are locals
    // and the journal is a fixture member.
    Probe(std::string name, std::vector<std::string>& journal) : name_(std::move(name)), journal_(journal) {}

    // The journal entry is written before the action runs, so anything the action triggers, such
    // as a nested Notify, is logged after this probe's own line.
    void OnEvent(int event, const param& first, const param& second) override
    {
        journal_.push_back(name_ + ":" + std::to_string(event));
        // The addresses are kept so tests can check that the observer got the caller's own param
        // objects; they are meaningful only while those objects live.
        last_first = &first;
        last_second = &second;
        if (action)
            action(event);
    }

    // An optional hook run with the event id; tests use it to add, remove or notify from inside
    // delivery.
    std::function<void(int)> action;
    const param* last_first = nullptr;
    const param* last_second = nullptr;

private:
    std::string name_;
    std::vector<std::string>& journal_;
};

using Journal = std::vector<std::string>;

// Delivery order: five registered first, yet "all:5" comes before "five:5". Notify(0) reaches only
// the every-event observer, so five hears nothing for it.
TEST_F(ObserversTest, EveryEventObserversHearFirstAndEventZeroReachesOnlyThem)
{
    Probe all("all", journal_), five("five", journal_);
    Service().AddObserver(&five, 5);
    Service().AddObserver(&all, 0);

    Service().Notify(5);
    Service().Notify(9);
    Service().Notify(0);
    EXPECT_EQ(journal_, (Journal{"all:5", "five:5", "all:9", "all:0"}));
}

TEST_F(ObserversTest, RegistrationRules)
{
    // One registration scenario: setup runs on a fresh service with the probe "p", and expected is
    // the journal after Notify(5) and Notify(7).
    struct Case {
        const char* what;
        std::function<void(velmo::IObservers&, IObserver*)> setup;
        Journal expected; // after Notify(5), Notify(7)
    };
    // In the fourth case, the AddObserver(o, 5) made after the every-event registration is
    // absorbed by it, so removing 0 leaves nothing at all.
    const Case cases[] = {
        {"added for 5 and 7, then for all: heard once each",
         [](auto& s, auto* o) { s.AddObserver(o, 5); s.AddObserver(o, 7); s.AddObserver(o, 0); },
         {"p:5", "p:7"}},
        {"added for all then removed for all: nothing left, not even 5 and 7",
         [](auto& s, auto* o) { s.AddObserver(o, 5); s.AddObserver(o, 7); s.AddObserver(o, 0); s.RemoveObserver(o, 0); },
         {}},
        {"removing one event of an every-event observer changes nothing",
         [](auto& s, auto* o) { s.AddObserver(o, 0); s.RemoveObserver(o, 5); },
         {"p:5", "p:7"}},
        {"adding one event to an every-event observer changes nothing",
         [](auto& s, auto* o) { s.AddObserver(o, 0); s.AddObserver(o, 5); s.RemoveObserver(o, 0); },
         {}},
        {"added twice for one event: heard once",
         [](auto& s, auto* o) { s.AddObserver(o, 5); s.AddObserver(o, 5); },
         {"p:5"}},
        {"removed for 0 without every-event registration: gone from every id",
         [](auto& s, auto* o) { s.AddObserver(o, 5); s.AddObserver(o, 7); s.RemoveObserver(o, 0); },
         {}},
        {"removed for one id only",
         [](auto& s, auto* o) { s.AddObserver(o, 5); s.AddObserver(o, 7); s.RemoveObserver(o, 5); },
         {"p:7"}},
        {"removing from an id never used is harmless",
         [](auto& s, auto* o) { s.AddObserver(o, 7); s.RemoveObserver(o, 42); },
         {"p:7"}},
        {"a null observer is ignored",
         [](auto& s, auto* o) { s.AddObserver(nullptr, 5); s.AddObserver(o, 7); s.RemoveObserver(nullptr, 7); },
         {"p:7"}},
    };
    // Each case runs against a new service: TearDown and SetUp are called by hand, and the
    // fixture's own TearDown still runs once after the loop. The journal is cleared so the
    // previous case's lines don't leak in.
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        journal_.clear();
        // The probe is created per case, so it lives through both Notify calls and ends with the
        // iteration.
        Probe probe("p", journal_);
        c.setup(Service(), &probe);
        Service().Notify(5);
        Service().Notify(7);
        EXPECT_EQ(journal_, c.expected) << c.what;
    }
}

// Removing a frees the first slot, and d takes it. Delivery follows slot order, so d is heard
// before b and c even though it was registered last.
TEST_F(ObserversTest, FreedSlotIsReusedFirst)
{
    Probe a("a", journal_), b("b", journal_), c("c", journal_), d("d", journal_);
    for (Probe* p : {&a, &b, &c})
        Service().AddObserver(p, 3);
    Service().RemoveObserver(&a, 3);
    Service().AddObserver(&d, 3);
    Service().Notify(3);
    EXPECT_EQ(journal_, (Journal{"d:3", "b:3", "c:3"}));
}

// The observer must get references to the caller's params. Any argument left out is replaced by
// the one shared empty_param object, checked by address.
TEST_F(ObserversTest, ParamsArePassedAndMissingOnesAreTheSharedEmptyParam)
{
    Probe p("p", journal_);
    Service().AddObserver(&p, 4);

    const param one(1), two("two");
    Service().Notify(4, one, two);
    EXPECT_EQ(p.last_first, &one);
    EXPECT_EQ(p.last_second, &two);

    Service().Notify(4, one);
    EXPECT_EQ(p.last_first, &one);
    EXPECT_EQ(p.last_second, &velmo::core::empty_param());

    Service().Notify(4);
    EXPECT_EQ(p.last_first, &velmo::core::empty_param());
    EXPECT_EQ(p.last_second, &velmo::core::empty_param());
}

// A removal made during delivery takes effect at once. c, which comes after a, is skipped, and the
// walk goes on to b and d.
TEST_F(ObserversTest, RemovalDuringDelivery)
{
    // a removes itself and c (after it); the walk goes on to b and d.
    Probe a("a", journal_), b("b", journal_), c("c", journal_), d("d", journal_);
    for (Probe* p : {&a, &b, &c, &d})
        Service().AddObserver(p, 1);
    // The action removes its own observer while that observer is running.
    a.action = [&](int) {
        Service().RemoveObserver(&a, 1);
        Service().RemoveObserver(&c, 1);
    };
    Service().Notify(1);
    EXPECT_EQ(journal_, (Journal{"a:1", "b:1", "d:1"}));

    journal_.clear();
    Service().Notify(1);
    EXPECT_EQ(journal_, (Journal{"b:1", "d:1"})) << "removed observers stay removed";
}

// When b removes a, which was already visited, the walk doesn't shift or skip anything, so c is
// still called.
TEST_F(ObserversTest, RemovingAnEarlierObserverDuringDeliveryKeepsTheRest)
{
    Probe a("a", journal_), b("b", journal_), c("c", journal_);
    for (Probe* p : {&a, &b, &c})
        Service().AddObserver(p, 1);
    b.action = [&](int) { Service().RemoveObserver(&a, 1); };
    Service().Notify(1);
    EXPECT_EQ(journal_, (Journal{"a:1", "b:1", "c:1"}));
}

// Every-event observers run first, so all's action removes five before five's turn comes, and five
// never hears the event.
TEST_F(ObserversTest, EveryEventObserverRemovingAnEventObserverBeforeItsTurn)
{
    Probe all("all", journal_), five("five", journal_);
    Service().AddObserver(&all, 0);
    Service().AddObserver(&five, 5);
    all.action = [&](int) { Service().RemoveObserver(&five, 5); };
    Service().Notify(5);
    EXPECT_EQ(journal_, (Journal{"all:5"}));
}

TEST_F(ObserversTest, AdditionDuringDelivery)
{
    // An appended observer waits for the next event; one that takes a freed
    // slot the walk has yet to reach hears this one.
    Probe a("a", journal_), b("b", journal_), c("c", journal_), late("late", journal_), early("early", journal_);
    for (Probe* p : {&a, &b, &c})
        Service().AddObserver(p, 2);
    // std::exchange returns the old value, so the action body runs only on the first delivery. The
    // second Notify then shows the registry exactly as that first run left it.
    bool done = false;
    a.action = [&](int) {
        if (std::exchange(done, true))
            return;
        Service().AddObserver(&late, 2);   // appended after c
        Service().RemoveObserver(&b, 2);   // frees slot 1 ...
        Service().AddObserver(&early, 2);  // ... which early takes
    };
    Service().Notify(2);
    // late sits after the end of the walk and is not heard. early took b's freed slot 1, which the
    // walk had yet to reach, so it hears the event.
    EXPECT_EQ(journal_, (Journal{"a:2", "early:2", "c:2"}));

    journal_.clear();
    Service().Notify(2);
    // On the next event, all four are heard in slot order: a, early (slot 1), c, and late
    // (appended).
    EXPECT_EQ(journal_, (Journal{"a:2", "early:2", "c:2", "late:2"}));
}

TEST_F(ObserversTest, ManyAppendsDuringDeliveryDoNotDisturbTheWalk)
{
    // Enough appends to move the slot vector several times over.
    Probe first("first", journal_), last("last", journal_);
    // Owns the probes appended during delivery; they stay registered until the service is torn
    // down.
    std::vector<std::unique_ptr<Probe>> added;
    Service().AddObserver(&first, 6);
    Service().AddObserver(&last, 6);
    bool done = false;
    first.action = [&](int) {
        if (std::exchange(done, true))
            return;
        for (int i = 0; i < 200; ++i) {
            added.push_back(std::make_unique<Probe>("n", journal_));
            Service().AddObserver(added.back().get(), 6);
        }
    };
    Service().Notify(6);
    // None of the 200 observers appended during the walk hear the event being delivered, and last
    // is still reached exactly once.
    EXPECT_EQ(journal_, (Journal{"first:6", "last:6"}));

    journal_.clear();
    Service().Notify(6);
    // 202 = first + last + the 200 appended probes, each heard once.
    EXPECT_EQ(journal_.size(), 202u);
}

// a's action sends event 2 while event 1 is still being delivered. The nested delivery (all:2,
// b:2) completes before the outer walk resumes with b:1. all comes first in both deliveries
// because it is an every-event observer.
TEST_F(ObserversTest, NestedNotifyDuringDelivery)
{
    Probe a("a", journal_), b("b", journal_), all("all", journal_);
    Service().AddObserver(&a, 1);
    Service().AddObserver(&b, 1);
    Service().AddObserver(&b, 2);
    Service().AddObserver(&all, 0);
    a.action = [&](int event) {
        if (event == 1)
            Service().Notify(2);
    };
    Service().Notify(1);
    EXPECT_EQ(journal_, (Journal{"all:1", "a:1", "all:2", "b:2", "b:1"}));
}

// AObserver joins on construction and leaves everything on destruction.
class Listener : public velmo::AObserver {
public:
    // AObserver registers for the three ids it is given. Passing the same id more than once, as
    // ObserversDestroyedDuringDelivery does with 8, 8, 8, yields a single delivery, since
    // duplicates collapse.
    Listener(Journal& journal, int e1, int e2, int e3) : AObserver(e1, e2, e3), journal_(journal) {}
    void OnEvent(int event, const param&, const param&) override
    {
        // As in Probe, the journal line comes before the hook, so a hook that destroys this
        // listener runs only after the line is written.
        journal_.push_back("listener:" + std::to_string(event));
        if (on_event)
            on_event(event);
    }
    std::function<void(int)> on_event;

private:
    Journal& journal_;
};

// 4 is not one of the listener's ids, so the journal holds only events 1 to 3. Leaving the scope
// destroys the listener, and destruction must remove every registration.
TEST_F(ObserversTest, AObserverJoinsAndLeaves)
{
    {
        Listener listener(journal_, 1, 2, 3);
        for (int event : {1, 2, 3, 4})
            Service().Notify(event);
        EXPECT_EQ(journal_, (Journal{"listener:1", "listener:2", "listener:3"}));
    }
    journal_.clear();
    for (int event : {1, 2, 3})
        Service().Notify(event);
    EXPECT_TRUE(journal_.empty()) << "a destroyed observer must not be called";
}

TEST_F(ObserversTest, ObserversDestroyedDuringDelivery)
{
    // The first listener destroys itself and the third one; the second and
    // fourth still hear the event.
    auto first = std::make_unique<Listener>(journal_, 8, 8, 8);
    // The Probes are registered between the listeners, so the expected journal also shows that
    // slot order is kept.
    Probe second("second", journal_);
    Service().AddObserver(&second, 8);
    auto third = std::make_unique<Listener>(journal_, 8, 8, 8);
    Probe fourth("fourth", journal_);
    Service().AddObserver(&fourth, 8);
    first->on_event = [&](int) {
        // third is destroyed before its turn, so "listener:8" appears only once, for first.
        third.reset();
        first.reset(); // deletes the running observer; nothing touches it afterwards
    };
    Service().Notify(8);
    EXPECT_EQ(journal_, (Journal{"listener:8", "second:8", "fourth:8"}));
}

// An observer made before the service exists joins nothing, and one that
// outlives the service leaves nothing: its destructor must not reach the
// destroyed service through the handle, which now reads unavailable (a
// sanitizer build catches the call).
TEST(ObserversLife, AObserverOutsideTheServicesLifeStaysOut)
{
    // This test has no fixture, so it requires that earlier tests left the handle unavailable.
    ASSERT_FALSE(velmo::engine_observers.is_available());
    Journal journal;
    // Constructed while no service exists, so it registers for nothing and never hears anything.
    Listener early(journal, 1, 1, 1);

    auto provider = velmo::engine_impl::CreateObserversSystem();
    velmo::engine_observers = provider->GetObserversSystem();
    // Registers for 1 and for 2; the repeated 2 counts once.
    auto late = std::make_unique<Listener>(journal, 1, 2, 2);
    velmo::engine_observers->Notify(1);
    velmo::engine_observers->Notify(2);
    EXPECT_EQ(journal, (Journal{"listener:1", "listener:2"})) << "only the observer made with the service hears";

    // The service goes while the handle still points at it, as when the
    // process exits without a shutdown.
    provider->Destroy();
    // Destroy alone makes the handle read unavailable, even though it was never cleared.
    ASSERT_FALSE(velmo::engine_observers.is_available());
    // late's destructor runs while the handle is unavailable.
    late.reset();
    // Clears the handle so later tests start with no service, as the check at the top of this test
    // expects.
    velmo::engine_observers = {};
}

TEST(ObserversLife, CreationAndDestructionAreLogged)
{
    // Collects the log entries written while it is alive; here, the provider's creation and
    // destruction.
    velmo::test::CaptureLog log;
    auto provider = velmo::engine_impl::CreateObserversSystem();
    const auto service = provider->GetObserversSystem();
    EXPECT_TRUE(service.is_available());
    provider->Destroy();
    // A copy of the service handle also reads unavailable once the provider is destroyed.
    EXPECT_FALSE(service.is_available());
    // Exactly two entries. Dump goes into the failure message so any extra lines can be seen.
    ASSERT_EQ(log.Entries().size(), 2u) << log.Dump();
    EXPECT_EQ(log.Entries()[0].text, "Observers system creating...");
    EXPECT_EQ(log.Entries()[1].text, "Observers system destroying...");
    EXPECT_EQ(log.Entries()[0].kind, velmo::ILog::kind_debug);
}

} // namespace
