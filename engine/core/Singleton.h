// Services built on first use: one global pointer per class, made by a creation policy.
#pragma once

namespace Kestra {

namespace Creators {

template <class T>
struct CreateUsingNew {
    static T* create() { return new T(); }
};

// Constructs, then calls the instance's initialise operation once.
template <class T>
struct CreateInitialize {
    static T* create()
    {
        T* t = new T();
        t->initialise();
        return t;
    }
};

}  // namespace Creators

namespace Detail {
// One pointer per service class, whichever policy makes it.
template <class T>
struct SingletonPointer {
    static inline T* pointer = nullptr;
};
}  // namespace Detail

// Not locked: services are made and used on the main thread only.
template <class T, template <class> class Policy = Creators::CreateUsingNew>
class Singleton {
public:
    static T* instance()
    {
        T*& p = pointer();
        if (!p)
            p = Policy<T>::create();
        return p;
    }

    // The instance if one exists, without making it.
    static T* existing() { return pointer(); }

    // Deletes the instance and clears the pointer, so a later instance() makes a fresh one
    // instead of handing out freed memory.
    static void destroy()
    {
        T*& p = pointer();
        T* old = p;
        p = nullptr;
        delete old;
    }

private:
    static T*& pointer() { return Detail::SingletonPointer<T>::pointer; }
};

}  // namespace Kestra
