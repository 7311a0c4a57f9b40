// The handle through which every engine service is reached: the interface
// pointer plus a pointer to the owning singleton's availability flag.  A copy
// taken before the service is destroyed still reads "unavailable" afterwards,
// because the flag lives in the singleton's static storage, not in the object.
#pragma once

namespace velmo::core {

class ISingleton;

namespace detail {
inline constexpr bool flag_false = false;
inline constexpr bool flag_true = true;
} // namespace detail

// The life interface of every service implementation.
class ISingleton {
public:
    virtual const bool* GetAvailChecker() const = 0;
    virtual void Destroy() = 0;
    virtual ~ISingleton() = default;
};

template <class I>
class static_interface {
public:
    constexpr static_interface() = default;

    // The flag is the owner's when both are set, a constant true when only the
    // interface is given, and a constant false for a null interface.
    static_interface(I* iface, const ISingleton* owner)
        : interface_(iface)
    {
        if (iface == nullptr)
            available_ = &detail::flag_false;
        else if (owner != nullptr)
            available_ = owner->GetAvailChecker();
        else
            available_ = &detail::flag_true;
    }

    explicit static_interface(I* iface) : static_interface(iface, nullptr) {}

    bool is_available() const { return *available_; }
    explicit operator bool() const { return *available_; }

    I* get() const { return interface_; }
    I* operator->() const { return interface_; }
    I& operator*() const { return *interface_; }

    const bool* avail_checker() const { return available_; }

private:
    I* interface_ = nullptr;
    const bool* available_ = &detail::flag_false;
};

// The handle of one interface of a singleton instance: empty without an instance.
template <class I, class T>
static_interface<I> interface_of(T* instance)
{
    if (instance == nullptr)
        return static_interface<I>();
    return static_interface<I>(static_cast<I*>(instance), instance);
}

} // namespace velmo::core
