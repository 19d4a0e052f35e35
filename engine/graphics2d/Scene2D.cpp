// 2D scenes: the item list and the drawing of one layer.
#include "engine/graphics2d/Scene2D.h"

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

void Scene2D::draw(Renderer& renderer)
{
    if (preDraw)
        preDraw(preDrawUser, children_);
    renderer.currentAppearance = sharedAppearance;
    const bool shared = useSharedAppearance && sharedAppearance;
    if (shared)
        sharedAppearance->apply();
    // A copy, so an item added or removed by one being drawn cannot upset the walk.
    const Children items = children_;
    float matrix[16];
    for (const CountedRef<IComponent2D>& item : items) {
        item->modelMatrix(matrix);
        Draw2D::loadModelMatrix(matrix);
        item->render(!useSharedAppearance, !materialFromLayer);
    }
    if (shared)
        sharedAppearance->unapply();
    renderer.currentAppearance = nullptr;
}

}  // namespace Kestra::Graphics2D
