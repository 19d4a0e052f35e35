// Frame signatures: mixing bytes, textures, materials and appearances.
#include "engine/render/FrameSignature.h"

#include "engine/render/Appearance.h"
#include "engine/render/ITexture.h"
#include "engine/render/Material.h"
#include "engine/render/TextureMaterial.h"

#include <typeinfo>

namespace Kestra {

namespace {
// Reduces textures, materials and appearances to plain words mixed into one running hash. An
// appearance passes its materials on to addMaterial, which passes textures on to addTexture. Order
// matters, as each word is mixed into the hash left by those before it.
void addColour(FrameSignature& s, const ColourRGBA& c)
{
    s.add(uint32_t(c.r) | uint32_t(c.g) << 8 | uint32_t(c.b) << 16 | uint32_t(c.a) << 24);
}
}  // namespace

void FrameSignature::addBytes(const void* bytes, size_t length)
{
    const auto* p = static_cast<const unsigned char*>(bytes);
    while (length >= sizeof(uint64_t)) {
        uint64_t word;
        std::memcpy(&word, p, sizeof(word));
        mix(word);
        p += sizeof(word);
        length -= sizeof(word);
    }
    // The 0 to 7 bytes left are padded with zeros and tagged with their count in the top byte, so
    // trailing zero bytes still alter the word: 11 bytes mix one full word, then 3 bytes tagged 3.
    uint64_t tail = 0;
    std::memcpy(&tail, p, length);
    mix(tail ^ (uint64_t(length) << 56));
}

void FrameSignature::addTexture(const ITexture* texture)
{
    add(texture != nullptr);
    if (!texture)
        return;
    // The revision stands in for the pixels, which are not read here.
    add(texture->revision());
    add(texture->loaded);
    add(texture->uploaded());
}

void FrameSignature::addMaterial(const IMaterial* material)
{
    add(material != nullptr);
    if (!material)
        return;
    // The exact type is compared because a derived class could apply state these fields do not
    // show; it falls through to markUnsure, and the frame is drawn.
    if (typeid(*material) == typeid(Material)) {
        const auto& m = static_cast<const Material&>(*material);
        add(m.blendMode);
        add(m.cullMode);
        add(m.frontFace);
        addColour(*this, m.ambient);
        addColour(*this, m.specular);
        addColour(*this, m.diffuse);
        addColour(*this, m.emissive);
        addColour(*this, m.colour);
        add(m.shininess);
        add(m.smoothShading);
        add(m.depthTest);
        add(m.alphaTest);
        add(m.blending);
        add(m.alphaFunc);
        add(m.alphaRef);
    } else if (typeid(*material) == typeid(TextureMaterial)) {
        const auto& t = static_cast<const TextureMaterial&>(*material);
        addTexture(t.texture.get());
        add(t.wrapS);
        add(t.wrapT);
        add(t.wrapR);
        add(t.magFilter);
        add(t.minFilter);
        add(t.envMode);
        addColour(*this, t.blendColour);
    } else {
        markUnsure();
    }
}

void FrameSignature::addAppearance(const Appearance* appearance)
{
    add(appearance != nullptr);
    if (!appearance)
        return;
    addMaterial(appearance->material.get());
    add(appearance->textureUnits.size());
    for (const auto& [unit, textureMaterial] : appearance->textureUnits) {
        add(unit);
        addMaterial(textureMaterial.get());
    }
    addMaterial(appearance->extra.get());
}

}  // namespace Kestra
