// Service handles, singletons and reference counting.
#include "core/handles.h"
#include "core/referrable.h"
#include "core/singleton.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using velmo::core::dynamic_interface;
using velmo::core::static_interface;

class IGreeter {
public:
    virtual ~IGreeter() = default;
    virtual int Greet() = 0;
};

// The provider derives from ISingleton, which lets `Destroy` be called through a provider handle.
class IGreeterProvider : public velmo::core::ISingleton {
public:
    virtual static_interface<IGreeter> GetGreeter() = 0;
};

// CGreeter is both interfaces and its own singleton, so one object serves the greeter and its
// provider.
class CGreeter : public IGreeter, public IGreeterProvider, public velmo::core::singleton<CGreeter> {
public:
    explicit CGreeter(int* destroyed) : destroyed_(destroyed) {}
    ~CGreeter() override
    {
        // The flag is still set while the destructor runs.
        seen_available_in_destructor = IsAvailable();
        ++*destroyed_;
    }
    int Greet() override { return 42; }
    VELMO_SINGLETON_LIFE(CGreeter)
    static_interface<IGreeter> GetGreeter() override { return velmo::core::interface_of<IGreeter>(Instance()); }

    // This flag is static, so it outlives the destroyed instance and the test can read it
    // afterwards.
    static inline bool seen_available_in_destructor = false;

private:
    int* destroyed_;
};

// `Reset` installs the new object as the singleton before the handle is taken, so the returned
// handle reads available.
static_interface<IGreeterProvider> CreateGreeter(int* destroyed)
{
    auto* instance = new CGreeter(destroyed);
    CGreeter::Reset(instance);
    return velmo::core::interface_of<IGreeterProvider>(instance);
}

// A handle takes an interface and an owner. Its availability follows the owner's singleton flag
// when there is an owner, and is true without one, as long as the interface is not null.
TEST(StaticInterface, FlagFollowsInterfaceAndOwner)
{
    static_interface<IGreeter> empty;
    EXPECT_FALSE(empty.is_available());

    CGreeter* no_instance = nullptr;
    EXPECT_FALSE(velmo::core::interface_of<IGreeter>(no_instance).is_available());

    int destroyed = 0;
    CGreeter owner(&destroyed);
    // An owner whose singleton was never installed: the flag is the owner's (false).
    EXPECT_FALSE(static_interface<IGreeter>(&owner, &owner).is_available());
    // Without an owner the handle is available; a null interface never is.
    EXPECT_TRUE(static_interface<IGreeter>(&owner, nullptr).is_available());
    EXPECT_FALSE(static_interface<IGreeter>(nullptr, &owner).is_available());
}

TEST(StaticInterface, CopiesReadUnavailableAfterDestroy)
{
    int destroyed = 0;
    auto provider = CreateGreeter(&destroyed);
    ASSERT_TRUE(provider.is_available());
    // `GetGreeter` builds its handle from `Instance()`, so it and its copy share the same owner.
    static_interface<IGreeter> greeter = provider->GetGreeter();
    static_interface<IGreeter> copy = greeter;
    EXPECT_EQ(copy->Greet(), 42);

    // After `Destroy`, the destructor has run once and seen itself still available. Every handle
    // taken from the singleton, copies included, then reads unavailable, and `Instance()` is null.
    provider->Destroy();
    EXPECT_EQ(destroyed, 1);
    EXPECT_TRUE(CGreeter::seen_available_in_destructor);
    EXPECT_FALSE(greeter.is_available());
    EXPECT_FALSE(copy.is_available());
    EXPECT_FALSE(provider.is_available());
    EXPECT_EQ(CGreeter::Instance(), nullptr);

    // Reset(nullptr) without an instance only clears the flag.
    CGreeter::Reset(nullptr);
    EXPECT_EQ(destroyed, 1);
}

// Three services made in a row; each records its end and whether the services
// made before it were still there when its destructor ran.
std::vector<std::string> g_ends;

// On destruction each service appends its letter, and adds a note when `older_available_` reports
// an older service as gone.
class CServiceBase : public IGreeterProvider {
public:
    explicit CServiceBase(char name) : name_(name) {}
    ~CServiceBase() override
    {
        std::string end(1, name_);
        if (!older_available_())
            end += " (an older one was gone)";
        g_ends.push_back(end);
    }
    static_interface<IGreeter> GetGreeter() override { return {}; }

    // A captureless lambda converts to this function pointer. The default reports the older
    // services as present.
    bool (*older_available_)() = [] { return true; };

private:
    char name_;
};

class CFirst : public CServiceBase, public velmo::core::singleton<CFirst> {
public:
    CFirst() : CServiceBase('a') {}
    VELMO_SINGLETON_LIFE(CFirst)
};
class CSecond : public CServiceBase, public velmo::core::singleton<CSecond> {
public:
    CSecond() : CServiceBase('b') {}
    VELMO_SINGLETON_LIFE(CSecond)
};
class CThird : public CServiceBase, public velmo::core::singleton<CThird> {
public:
    CThird() : CServiceBase('c') {}
    VELMO_SINGLETON_LIFE(CThird)
};

// The services are installed in the order a, b, c. b checks for a, and c checks for both a and b.
void MakeThree()
{
    CFirst::Reset(new CFirst);
    auto* second = new CSecond;
    second->older_available_ = [] { return CFirst::IsAvailable(); };
    CSecond::Reset(second);
    auto* third = new CThird;
    third->older_available_ = [] { return CFirst::IsAvailable() && CSecond::IsAvailable(); };
    CThird::Reset(third);
}

// The sweep destroys the survivors newest first, so with nothing destroyed early the order is c,
// b, a. Destroying one first changes what the later destructors see. The second sweep must destroy
// nothing more.
TEST(Singleton, SurvivorsGoNewestFirst)
{
    struct Case {
        const char* destroyed_first; // destroyed through Destroy before the exit sweep, or null
        std::vector<std::string> ends;
    };
    const Case cases[] = {
        {nullptr, {"c", "b", "a"}},
        {"b", {"b", "c (an older one was gone)", "a"}},
        {"a", {"a", "c (an older one was gone)", "b (an older one was gone)"}},
        {"c", {"c", "b", "a"}},
    };
    for (const Case& c : cases) {
        g_ends.clear();
        MakeThree();
        if (c.destroyed_first != nullptr) {
            const std::string first = c.destroyed_first;
            if (first == "a")
                CFirst::Instance()->Destroy();
            else if (first == "b")
                CSecond::Instance()->Destroy();
            else
                CThird::Instance()->Destroy();
        }
        velmo::core::destroy_live_singletons();
        EXPECT_EQ(g_ends, c.ends) << (c.destroyed_first ? c.destroyed_first : "none destroyed first");
        EXPECT_FALSE(CFirst::IsAvailable());
        EXPECT_FALSE(CSecond::IsAvailable());
        EXPECT_FALSE(CThird::IsAvailable());
        velmo::core::destroy_live_singletons();
        EXPECT_EQ(g_ends.size(), 3u) << "nothing is destroyed twice";
    }
}

// c's check resets CFirst from inside c's destructor, so a ends first, while c is still being
// destroyed. c records its end next, and the sweep then goes on to b, which finds a gone.
TEST(Singleton, ADestructorMayDestroyAnotherService)
{
    g_ends.clear();
    MakeThree();
    // The newest takes an older one with it; the sweep then goes on with
    // what is left.
    auto* third = CThird::Instance();
    third->older_available_ = [] {
        CFirst::Reset(nullptr);
        return true;
    };
    velmo::core::destroy_live_singletons();
    EXPECT_EQ(g_ends, (std::vector<std::string> {"a", "c", "b (an older one was gone)"}));
}

// Global handles start with nothing installed, and `get` returns null.
TEST(GlobalHandles, StartEmpty)
{
    EXPECT_FALSE(velmo::kernel_log.is_available());
    EXPECT_EQ(velmo::kernel_log.get(), nullptr);
    EXPECT_FALSE(velmo::engine_loop.is_available());
    // The short name and the registry's slot are one handle.
    EXPECT_EQ(&velmo::kernel_graphics, &(velmo::core::unique_interface<velmo::kernel, velmo::IGraphics>::_s_interface));
}

class ICounted : public velmo::core::IReferrable {};

// The deleted counter is held by reference, so deletion is visible after the object is gone.
class CCounted : public velmo::core::referrable_of<ICounted> {
public:
    explicit CCounted(int& deleted) : deleted_(deleted) {}
    ~CCounted() override { ++deleted_; }

private:
    int& deleted_;
};

TEST(Referrable, ReleaseCounts)
{
    int deleted = 0;
    // A fresh object is deleted by its first `Release`, which returns 0. After one `AddRef` the
    // count is 1, and one `Release` deletes. After two `AddRef`s the first `Release` returns 1 and
    // keeps the object alive.
    EXPECT_EQ((new CCounted(deleted))->Release(), 0u) << "a fresh object is deleted by its first Release";
    EXPECT_EQ(deleted, 1);

    auto* once = new CCounted(deleted);
    EXPECT_EQ(once->AddRef(), 1u);
    EXPECT_EQ(once->Release(), 0u);
    EXPECT_EQ(deleted, 2);

    auto* twice = new CCounted(deleted);
    twice->AddRef();
    twice->AddRef();
    EXPECT_EQ(twice->Release(), 1u);
    EXPECT_EQ(deleted, 2);
    EXPECT_EQ(twice->Release(), 0u);
    EXPECT_EQ(deleted, 3);
}

TEST(DynamicInterface, OwnsItsReference)
{
    int deleted = 0;
    {
        dynamic_interface<ICounted> a(new CCounted(deleted));
        // Resetting to the pointer already held must not delete it.
        a.reset(a.get()); // the object it already holds stays alive
        EXPECT_EQ(deleted, 0);
        dynamic_interface<ICounted> b = a;
        a.reset();
        EXPECT_EQ(deleted, 0) << "the copy still holds a reference";
        // Moving leaves the source empty, and the object is deleted once, when the last handle
        // leaves the scope.
        dynamic_interface<ICounted> c = std::move(b);
        EXPECT_FALSE(b);
        EXPECT_TRUE(c);
    }
    EXPECT_EQ(deleted, 1);

    dynamic_interface<ICounted> a(new CCounted(deleted));
    // Assigning a new object releases the one held before, which is the second deletion.
    a = dynamic_interface<ICounted>(new CCounted(deleted));
    EXPECT_EQ(deleted, 2) << "assigning another object releases the first";
}

} // namespace
