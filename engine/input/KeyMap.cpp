// The key map's layers.
#include "engine/input/KeyMap.h"

namespace Kestra {

// Keeps two tables: for each layer a map from raw code to action, and for each action the layer it
// was last bound on. Binding grows both as needed; lookups never do.
void KeyMap::bind(uint8_t layer, uint8_t raw, uint8_t action)
{
    if (layers.size() <= layer)
        layers.resize(layer + 1u);
    auto& codes = layers[layer];
    // Unbinding comes first, so that binding the same action again ends with its layer, not -1.
    if (const auto old = codes.find(raw); old != codes.end())
        setActionLayer(old->second, -1);
    codes[raw] = action;
    setActionLayer(action, layer);
}

uint8_t KeyMap::lookup(uint8_t layer, uint8_t raw) const
{
    if (layer >= layers.size())
        return 0;
    const auto found = layers[layer].find(raw);
    return found == layers[layer].end() ? 0 : found->second;
}

int16_t KeyMap::actionLayer(uint8_t action) const
{
    return action < actionLayers.size() ? actionLayers[action] : -1;
}

void KeyMap::setActionLayer(uint8_t action, int16_t layer)
{
    if (actionLayers.size() <= action)
        actionLayers.resize(action + 1u, -1);
    actionLayers[action] = layer;
}

}  // namespace Kestra
