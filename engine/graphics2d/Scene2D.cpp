// 2D scenes: the item list and the drawing of one layer.
#include "engine/graphics2d/Scene2D.h"

#include "engine/graphics2d/Shapes.h"
#include "engine/render/Draw2D.h"
#include "engine/render/Renderer.h"

#include <algorithm>

namespace Kestra::Graphics2D {

KESTRA_DEFINE_TYPE(Scene2D, IAssetData)

Scene2D::~Scene2D()
{
    clearChildren();
    if (loaded)
        unload();
    name.clear();
}

void Scene2D::addChild(IComponent2D* component)
{
    if (!component || std::find(children_.begin(), children_.end(), component) != children_.end())
        return;
    children_.emplace_back(component);
}

void Scene2D::removeChild(IComponent2D* component)
{
    if (!component)
        return;
    auto it = std::find(children_.begin(), children_.end(), component);
    if (it != children_.end())
        children_.erase(it);
}

void Scene2D::clearChildren()
{
    // Emptied before the references go, so an item's destructor never sees a half-cleared list.
    Children old;
    old.swap(children_);
}

namespace {

// Neighbouring rectangles that would apply the same state one after the other: the state is
// applied once for the run, their quads are gathered with the corners moved by each one's model
// matrix, and the run is drawn at once and its state taken back when a rectangle wants another
// state, something else is drawn, or the layer ends. The OpenGL state each draw sees, the order
// of the draws and the renderer's current appearance in between are those of drawing each
// rectangle on its own.
class SpriteRun {
public:
    SpriteRun(Renderer& renderer, bool fullAppearance, bool materialOnly)
        : renderer(renderer), fullAppearance(fullAppearance), materialOnly(materialOnly)
    {
    }
    SpriteRun(const SpriteRun&) = delete;
    SpriteRun& operator=(const SpriteRun&) = delete;
    ~SpriteRun() { end(); }

    void add(const Rectangle2D& r)
    {
        const Held wanted = stateOf(r);
        if (!sameState(wanted, held)) {
            end();
            begin(wanted);
        }
        float m[16];
        r.modelMatrix(m);
        const float right = r.left + r.width, bottom = r.top + r.height;
        const float model[8] = {r.left, bottom, right, bottom, r.left, r.top, right, r.top};
        float corners[8];
        for (int i = 0; i < 8; i += 2) {
            corners[i] = m[0] * model[i] + m[4] * model[i + 1] + m[12];
            corners[i + 1] = m[1] * model[i] + m[5] * model[i + 1] + m[13];
        }
        // Images are stored bottom-up, so a top-down rectangle maps with 1 minus its vertical values.
        const FrameRect& t = r.textureRect;
        const float texCoords[8] = {t.left, 1.0f - t.bottom, t.right, 1.0f - t.bottom, t.left, 1.0f - t.top, t.right, 1.0f - t.top};
        renderer.spriteBatch.add(corners, texCoords);
    }

    // Draws the run and takes its state back.
    void end()
    {
        renderer.spriteBatch.flush();
        if (!held.look)
            return;
        renderer.currentAppearance = nullptr;
        if (held.whole)
            held.whole->unapply();
        else if (held.material)
            held.material->unapply();
        held = {};
    }

private:
    // What a rectangle applies around its draw (IShape2D::applyAppearance): nothing (no look),
    // its whole appearance, or the appearance's material alone (which may be none).
    struct Held {
        Appearance* look = nullptr;
        Appearance* whole = nullptr;
        Material* material = nullptr;
    };

    Held stateOf(const Rectangle2D& r) const
    {
        Appearance* look = r.appearance.get();
        if (!look || !(fullAppearance || materialOnly))
            return {};
        if (fullAppearance)
            return {look, look, nullptr};
        return {look, nullptr, look->material.get()};
    }

    static bool sameState(const Held& a, const Held& b)
    {
        return a.whole == b.whole && a.material == b.material && (a.look == nullptr) == (b.look == nullptr);
    }

    void begin(const Held& wanted)
    {
        held = wanted;
        if (!held.look)
            return;
        renderer.currentAppearance = held.look;
        if (held.whole)
            held.whole->apply();
        else if (held.material)
            held.material->apply();
    }

    Renderer& renderer;
    const bool fullAppearance;
    const bool materialOnly;
    Held held;
};

}  // namespace

bool Scene2D::addToSignature(FrameSignature& s) const
{
    if (preDraw)
        return false;
    s.add(useSharedAppearance);
    s.add(materialFromLayer);
    s.addAppearance(sharedAppearance.get());
    s.add(children_.size());
    for (const CountedRef<IComponent2D>& item : children_) {
        s.add(item.get() != nullptr);
        if (item && !item->addToSignature(s))
            return false;
    }
    return true;
}

void Scene2D::draw(Renderer& renderer)
{
    if (preDraw)
        preDraw(preDrawUser, children_);
    renderer.currentAppearance = sharedAppearance;
    const bool shared = useSharedAppearance && sharedAppearance;
    if (shared)
        sharedAppearance->apply();
    const bool fullAppearance = !useSharedAppearance, materialOnly = !materialFromLayer;
    // A copy, so an item added or removed by one being drawn cannot upset the walk.
    const Children items = children_;
    {
        SpriteRun run(renderer, fullAppearance, materialOnly);
        float matrix[16];
        for (const CountedRef<IComponent2D>& item : items) {
            // Plain rectangles (their render is final) are drawn here, in runs; an invisible one
            // draws nothing.
            if (item->typeDescriptor() == &Rectangle2D::staticType()) {
                const auto& rectangle = static_cast<const Rectangle2D&>(*item);
                if (!rectangle.visible)
                    continue;
                if (!rectangle.showBounds) {
                    run.add(rectangle);
                    continue;
                }
            }
            run.end();
            item->modelMatrix(matrix);
            Draw2D::loadModelMatrix(matrix);
            item->render(fullAppearance, materialOnly);
        }
    }
    if (shared)
        sharedAppearance->unapply();
    renderer.currentAppearance = nullptr;
}

}  // namespace Kestra::Graphics2D
