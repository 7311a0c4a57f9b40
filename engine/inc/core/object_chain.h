// An intrusive list of every live object of one class, most recent first.  The
// graphics service walks its textures, targets and buffers through it when it
// loses or recreates its OpenGL data; the particle layer does the same for its
// emitters.  Main thread only: the head is a plain static, unguarded.
#pragma once

namespace velmo::core {

template <class T>
class object_chain {
public:
    // Calls fn(T&) for every linked object from the head.  The next object is
    // taken before the call, so fn may release (and so delete) the one it gets.
    template <class Fn>
    static void ForEachObj(Fn&& fn)
    {
        object_chain* object = _s_head;
        while (object != nullptr) {
            object_chain* next = object->next_;
            fn(static_cast<T&>(*object));
            object = next;
        }
    }

protected:
    object_chain() { link(); }
    // A copy is another live object: it links itself, it takes no links over.
    object_chain(const object_chain&) { link(); }
    object_chain& operator=(const object_chain&) { return *this; }
    ~object_chain() { unlink(); }

private:
    void link()
    {
        previous_ = nullptr;
        next_ = _s_head;
        if (_s_head != nullptr)
            _s_head->previous_ = this;
        _s_head = this;
        linked_ = true;
    }

    void unlink()
    {
        if (!linked_)
            return;
        if (previous_ != nullptr)
            previous_->next_ = next_;
        else
            _s_head = next_;
        if (next_ != nullptr)
            next_->previous_ = previous_;
        linked_ = false;
        next_ = previous_ = nullptr;
    }

    static inline object_chain* _s_head = nullptr;

    bool linked_ = false;
    object_chain* next_ = nullptr;
    object_chain* previous_ = nullptr;
};

} // namespace velmo::core
