// Appearances.
#include "engine/render/Appearance.h"

namespace Kestra {

// Sets up an appearance's materials before a draw and undoes them afterwards, so apply and unapply
// belong in pairs around it.
KESTRA_DEFINE_TYPE(Appearance, IObject)

Appearance::~Appearance()
{
    material = nullptr;
    extra = nullptr;
    textureUnits.clear();
}

void Appearance::apply()
{
    if (material)
        material->apply();
    for (auto& [unit, textureMaterial] : textureUnits)
        if (textureMaterial)
            textureMaterial->apply();
    if (extra)
        extra->apply();
}

void Appearance::unapply()
{
    if (extra)
        extra->unapply();
    // Only the three groups run in reverse of apply; the units themselves go in ascending order
    // both times.
    for (auto& [unit, textureMaterial] : textureUnits)
        if (textureMaterial)
            textureMaterial->unapply();
    if (material)
        material->unapply();
}

}  // namespace Kestra
