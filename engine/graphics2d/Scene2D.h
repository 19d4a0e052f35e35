// A 2D scene: an ordered list of 2D components drawn as one layer, optionally with one shared
// appearance.
#pragma once
#include "engine/core/CountedRef.h"
#include "engine/core/IAssetData.h"
#include "engine/graphics2d/IComponent2D.h"
#include "engine/graphics2d/IRenderable2D.h"
#include "engine/render/Appearance.h"
#include "engine/render/Renderer.h"

#include <vector>

namespace Kestra::Graphics2D {

class Scene2D : public IRenderable2D, public IAssetData, public ILayer2D {
    KESTRA_DECLARE_TYPE()

public:
    using Children = std::vector<CountedRef<IComponent2D>>;
    // Runs before the scene's items are drawn, with the user value and the items.
    using PreDrawCallback = void (*)(void* user, Children& children);

    // Clears the items, unloads the scene if it was loaded, releases the shared appearance.
    ~Scene2D() override;

    // The scene itself draws nothing; the renderer draws its items (see draw).
    void render(bool, bool) override {}

    // Appends a component not already in the scene; null or a second add does nothing.
    virtual void addChild(IComponent2D* component);
    // Removes the entry holding the component; an absent one changes nothing.
    virtual void removeChild(IComponent2D* component);
    virtual void clearChildren();

    // Adds the rectangles and tile maps of a scene-library document, with the materials,
    // texture materials and appearances of its library; textures come through the asset loader.
    // False (and logged) when the document is refused or holds no library, rectangle or tile map.
    bool load(const uint8_t* bytes, size_t length, int32_t value) override;
    void unload() override {}

    // Draws the scene with the renderer's 2D projection loaded: the pre-draw callback; the shared
    // appearance made the renderer's current one and, when the flag is set, applied; each item in
    // order with its model matrix loaded, told to apply its whole appearance unless the scene
    // shares one, and else its material unless the material flag says the layer sets everything;
    // the shared appearance unapplied; no current appearance. Neighbouring rectangles that apply
    // the same appearance (or material, or nothing) are drawn as one batch between one apply and
    // one unapply, with their corners moved on the CPU; what is drawn stays the same.
    void draw(Renderer& renderer) override;
    // The flags, the shared appearance and every item's own signature in order. False with a
    // pre-draw callback (it may change the items as they are drawn) or an item that cannot vouch
    // for what it draws.
    bool addToSignature(FrameSignature& signature) const override;

    const Children& children() const { return children_; }

    PreDrawCallback preDraw = nullptr;
    void* preDrawUser = nullptr;
    // Apply the shared appearance around the items.
    bool useSharedAppearance = false;
    // With a shared appearance: the items apply nothing of their own (true) or their material (false).
    bool materialFromLayer = false;
    CountedRef<Appearance> sharedAppearance;

private:
    Children children_;
};

}  // namespace Kestra::Graphics2D
