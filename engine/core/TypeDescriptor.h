// The engine's own class tree: one static descriptor per class, linked to its parent's.
#pragma once

namespace Kestra {

struct TypeDescriptor {
    const TypeDescriptor* parent = nullptr;

    static bool isExactly(const TypeDescriptor* descriptor, const TypeDescriptor* target)
    {
        return descriptor == target;
    }
};

// Declares the class's static descriptor and its accessor override.
#define KESTRA_DECLARE_TYPE()                                                       \
public:                                                                             \
    static ::Kestra::TypeDescriptor& staticType();                                  \
    const ::Kestra::TypeDescriptor* typeDescriptor() const override { return &staticType(); }

// Defines the descriptor of Class with the descriptor of Parent as its parent.
#define KESTRA_DEFINE_TYPE(Class, Parent)                                           \
    ::Kestra::TypeDescriptor& Class::staticType()                                   \
    {                                                                               \
        static ::Kestra::TypeDescriptor descriptor{&Parent::staticType()};          \
        return descriptor;                                                          \
    }

}  // namespace Kestra
