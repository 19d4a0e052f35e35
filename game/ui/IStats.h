// The interface of an information panel that builds its visuals on a render layer, clears them,
// and shows or hides its content.
#pragma once
#include <cstdint>

class IStats {
public:
    virtual void build(uint8_t layer) = 0;
    virtual void clear() = 0;
    virtual void show() = 0;
    virtual void hide() = 0;

protected:
    // Panels are owned and deleted as what they are, never through this interface.
    ~IStats() = default;
};
