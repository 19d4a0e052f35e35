// The type registry and its two engine registrations.
#include "engine/core/TypeRegistry.h"

#include "engine/core/Node.h"
#include "engine/core/SceneManager.h"

namespace Kestra {

// Keeps creators in a vector and maps each descriptor to its index there, so deletion follows
// registration order. Both engine registrations end in add.
TypeRegistry::~TypeRegistry()
{
    for (TypeCreator* creator : creators)
        delete creator;
}

TypeRegistry& TypeRegistry::instance()
{
    static TypeRegistry registry;
    return registry;
}

void TypeRegistry::registerNode()
{
    registerType<Node>();
}

void TypeRegistry::registerSceneManager()
{
    registerType<SceneManager>();
}

void TypeRegistry::add(const TypeDescriptor* descriptor, TypeCreator* creator)
{
    // The call passed ownership, so a duplicate's creator would leak if not deleted here.
    if (contains(descriptor)) {
        delete creator;
        return;
    }
    // Taken before the push, the size is the slot the creator will fill.
    indices.emplace(descriptor, creators.size());
    creators.push_back(creator);
}

const TypeCreator* TypeRegistry::creatorFor(const TypeDescriptor* descriptor) const
{
    const auto it = indices.find(descriptor);
    return it == indices.end() ? nullptr : creators[it->second];
}

}  // namespace Kestra
