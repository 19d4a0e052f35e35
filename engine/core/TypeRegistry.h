// Factories of engine classes, registered by type descriptor.
#pragma once
#include "engine/core/IObject.h"

#include <cstddef>
#include <map>
#include <vector>

namespace Kestra {

// Makes new objects of one class, owned by the caller.
class TypeCreator {
public:
    TypeCreator() = default;
    TypeCreator(const TypeCreator&) = delete;
    TypeCreator& operator=(const TypeCreator&) = delete;
    virtual ~TypeCreator() = default;
    virtual IObject* create() const = 0;
};

template <class T>
class TemplateTypeCreator : public TypeCreator {
public:
    IObject* create() const override { return new T(); }
};

// Maps each registered class's descriptor to its creator. It offers registration only: nothing
// makes objects through it after start-up. It deletes its creators, in registration order, when
// it is destroyed.
class TypeRegistry {
public:
    TypeRegistry() = default;
    TypeRegistry(const TypeRegistry&) = delete;
    TypeRegistry& operator=(const TypeRegistry&) = delete;
    ~TypeRegistry();

    // The engine's registry, filled during start-up and emptied at exit.
    static TypeRegistry& instance();

    void registerNode();
    void registerSceneManager();

    template <class T>
    void registerType()
    {
        if (!contains(&T::staticType()))
            add(&T::staticType(), new TemplateTypeCreator<T>());
    }

    // Takes ownership of creator; a descriptor already present keeps its first creator and this
    // one is deleted.
    void add(const TypeDescriptor* descriptor, TypeCreator* creator);
    bool contains(const TypeDescriptor* descriptor) const { return indices.count(descriptor) != 0; }
    // The creator registered for descriptor, or null.
    const TypeCreator* creatorFor(const TypeDescriptor* descriptor) const;
    std::size_t creatorCount() const { return creators.size(); }

private:
    std::map<const TypeDescriptor*, std::size_t> indices;
    std::vector<TypeCreator*> creators;
};

}  // namespace Kestra
