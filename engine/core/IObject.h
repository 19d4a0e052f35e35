// The base of every shared engine object: an intrusive reference count and a type descriptor.
#pragma once
#include "engine/core/TypeDescriptor.h"

#include <cstdint>

namespace Kestra {

class IObject {
public:
    IObject() = default;
    IObject(const IObject&) = delete;
    IObject& operator=(const IObject&) = delete;
    virtual ~IObject() = default;

    static TypeDescriptor& staticType();
    virtual const TypeDescriptor* typeDescriptor() const { return &staticType(); }

    // Walks from descriptor through the parent links; true when it meets target.
    static bool isKindOf(const TypeDescriptor* descriptor, const TypeDescriptor* target);
    bool isKindOf(const TypeDescriptor* target) const { return isKindOf(typeDescriptor(), target); }

    void addRef() { ++refCount; }
    // Drops one reference; deletes the object when the count reaches 0 or below.
    void release()
    {
        if (--refCount <= 0)
            delete this;
    }
    int32_t references() const { return refCount; }

private:
    int32_t refCount = 0;
};

}  // namespace Kestra
