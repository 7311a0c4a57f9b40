// Intrusive reference counting for streams, textures, sounds, channels and XML
// documents, and the owning handle over such objects.
#pragma once

#include <cstdint>
#include <utility>

namespace velmo::core {

class IReferrable {
public:
    virtual unsigned AddRef() = 0;
    virtual unsigned Release() = 0;
    virtual ~IReferrable() = default;
};

// The shared count.  It starts at 0, so a Release on an object that nobody
// ever referenced deletes it.
class referrable {
public:
    virtual ~referrable() = default;

    unsigned add_ref() { return ++count_; }

    unsigned release()
    {
        if (count_ != 0 && --count_ != 0)
            return count_;
        delete_self();
        return 0;
    }

    unsigned ref_count() const { return count_; }

private:
    // Out of line on purpose: where the concrete type is visible, gcc cannot
    // tell that a counted object always lives on the heap and warns about an
    // inlined `delete this`.
    void delete_self();

    std::uint32_t count_ = 0;
};

// An implementation of interface I (derived from IReferrable) with the count
// wired in: `class CMemoryStream : public core::referrable_of<IReadData>`.
template <class I>
class referrable_of : public I, public referrable {
public:
    unsigned AddRef() override { return add_ref(); }
    unsigned Release() override { return release(); }
};

template <class T>
class dynamic_interface {
public:
    dynamic_interface() = default;
    dynamic_interface(T* p) { reset(p); } // NOLINT: implicit on purpose, like a smart pointer
    dynamic_interface(const dynamic_interface& other) { reset(other.ptr_); }
    dynamic_interface(dynamic_interface&& other) noexcept : ptr_(std::exchange(other.ptr_, nullptr)) {}
    template <class U>
    dynamic_interface(const dynamic_interface<U>& other) { reset(other.get()); }
    ~dynamic_interface() { reset(nullptr); }

    dynamic_interface& operator=(const dynamic_interface& other)
    {
        reset(other.ptr_);
        return *this;
    }
    dynamic_interface& operator=(dynamic_interface&& other) noexcept
    {
        if (this != &other) {
            T* old = std::exchange(ptr_, std::exchange(other.ptr_, nullptr));
            if (old != nullptr)
                old->Release();
        }
        return *this;
    }

    // The new object gains its reference before the old one loses its own, so
    // resetting to the object already held never deletes it.
    void reset(T* p = nullptr)
    {
        if (p != nullptr)
            p->AddRef();
        T* old = ptr_;
        ptr_ = p;
        if (old != nullptr)
            old->Release();
    }

    T* get() const { return ptr_; }
    T* operator->() const { return ptr_; }
    T& operator*() const { return *ptr_; }
    explicit operator bool() const { return ptr_ != nullptr; }

    friend bool operator==(const dynamic_interface& a, const dynamic_interface& b) { return a.ptr_ == b.ptr_; }
    friend bool operator!=(const dynamic_interface& a, const dynamic_interface& b) { return a.ptr_ != b.ptr_; }

private:
    T* ptr_ = nullptr;
};

} // namespace velmo::core
