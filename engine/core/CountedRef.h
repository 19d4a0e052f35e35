// A counted reference to an engine object: adds the new reference before releasing the old one.
#pragma once
#include "engine/core/IObject.h"

#include <utility>

namespace Kestra {

// Holds a pointer to an IObject-derived object and owns one count on it: construction from a raw
// pointer or another reference adds a count, the destructor releases it, and a move hands it over
// untouched. Copy assignment goes through the raw-pointer assignment. A fresh object starts at
// count 0, so wrapping it makes 1, and dropping the last reference deletes it.
template <class T>
class CountedRef {
public:
    CountedRef() = default;
    CountedRef(T* object) : pointer(object) { acquire(pointer); }  // NOLINT: implicit by design
    CountedRef(const CountedRef& other) : pointer(other.pointer) { acquire(pointer); }
    CountedRef(CountedRef&& other) noexcept : pointer(std::exchange(other.pointer, nullptr)) {}
    template <class U>
    CountedRef(const CountedRef<U>& other) : pointer(other.get()) { acquire(pointer); }
    ~CountedRef() { drop(pointer); }

    CountedRef& operator=(T* object)
    {
        if (object != pointer) {
            acquire(object);
            T* old = pointer;
            pointer = object;
            // Released last: deleting the old object may run code that reaches this reference,
            // which already holds the new one.
            drop(old);
        }
        return *this;
    }
    CountedRef& operator=(const CountedRef& other) { return *this = other.pointer; }
    CountedRef& operator=(CountedRef&& other) noexcept
    {
        // Without this test a self-move would keep the pointer yet release its count.
        if (this != &other) {
            T* old = pointer;
            pointer = std::exchange(other.pointer, nullptr);
            drop(old);
        }
        return *this;
    }

    T* get() const { return pointer; }
    T* operator->() const { return pointer; }
    T& operator*() const { return *pointer; }
    explicit operator bool() const { return pointer != nullptr; }
    bool operator==(const CountedRef& other) const { return pointer == other.pointer; }
    bool operator==(const T* other) const { return pointer == other; }

private:
    // Through the IObject part, wherever it sits among the bases.
    static void acquire(T* object)
    {
        if (object)
            static_cast<IObject*>(object)->addRef();
    }
    static void drop(T* object)
    {
        if (object)
            static_cast<IObject*>(object)->release();
    }

    T* pointer = nullptr;
};

}  // namespace Kestra
