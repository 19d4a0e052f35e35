// Appearances: one material, texture materials by texture unit, and an optional further material,
// applied around a draw.
#pragma once
#include "engine/core/CountedRef.h"
#include "engine/render/Material.h"
#include "engine/render/TextureMaterial.h"

#include <map>

namespace Kestra {

class Appearance : public IObject {
    KESTRA_DECLARE_TYPE()

public:
    // Releases the material, then the extra material, then the texture materials.
    ~Appearance() override;

    // The material, the texture materials by ascending unit, then the extra material.
    void apply();
    // The extra material, the texture materials by ascending unit, then the material.
    void unapply();

    int32_t value = 0;
    std::map<int32_t, CountedRef<TextureMaterial>> textureUnits;
    CountedRef<IMaterial> extra;
    CountedRef<Material> material;
};

}  // namespace Kestra
