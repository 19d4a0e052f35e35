// The root of the engine's class tree.
#include "engine/core/IObject.h"

namespace Kestra {

TypeDescriptor& IObject::staticType()
{
    static TypeDescriptor descriptor{nullptr};
    return descriptor;
}

bool IObject::isKindOf(const TypeDescriptor* descriptor, const TypeDescriptor* target)
{
    for (const TypeDescriptor* d = descriptor; d; d = d->parent)
        if (d == target)
            return true;
    return false;
}

}  // namespace Kestra
