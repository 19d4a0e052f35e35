// An engine object with child references and a serial id taken at construction.
#pragma once
#include "engine/core/CountedRef.h"

#include <cstdint>
#include <vector>

namespace Kestra {

class ICompoundObject : public IObject {
    KESTRA_DECLARE_TYPE()

public:
    // Takes the next value of the process-wide counter (0 first), which wraps after 2^32 objects.
    ICompoundObject() : id_(nextId++) {}

    // Stores the id; returns this object, or null when the id is 0.
    virtual ICompoundObject* setId(uint32_t id)
    {
        id_ = id;
        return id == 0 ? nullptr : this;
    }
    uint32_t id() const { return id_; }
    // The value the next object will take.
    static uint32_t peekNextId() { return nextId; }

    std::vector<CountedRef<IObject>> children;

private:
    uint32_t id_;
    static inline uint32_t nextId = 0;
};

}  // namespace Kestra
