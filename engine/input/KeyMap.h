// The key map: raw key and button codes to the game's action codes, in layers.
#pragma once
#include <cstdint>
#include <map>
#include <vector>

namespace Kestra {

// Raw codes to action codes, in layers; layer 1 translates.
class KeyMap {
public:
    static constexpr uint8_t keyLayer = 1;

    // Binds raw to action on the layer (made when missing), replacing raw's old binding there.
    void bind(uint8_t layer, uint8_t raw, uint8_t action);
    void bindKey(uint8_t raw, uint8_t action) { bind(keyLayer, raw, action); }
    // The action bound to raw on the layer, 0 when none.
    uint8_t lookup(uint8_t layer, uint8_t raw) const;
    uint8_t lookupKey(uint8_t raw) const { return lookup(keyLayer, raw); }

    // The layer the action was last bound on, -1 when unbound or never seen.
    int16_t actionLayer(uint8_t action) const;
    void setActionLayer(uint8_t action, int16_t layer);

    // Indexed by action code; -1 when unbound.
    std::vector<int16_t> actionLayers;
    std::vector<std::map<uint8_t, uint8_t>> layers;
};

}  // namespace Kestra
