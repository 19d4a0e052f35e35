// Widget styles and the style manager.
#include "engine/gui/UIStyle.h"

#include "engine/gui/UIGroup.h"

namespace Kestra::Gui {

namespace {
// Stores a look per visual state in slots made on demand, and answers a state without a slot from
// state 0. Setters go through entry(), which makes the slot, while most readers go through
// resolve(), which makes nothing. The manager owns the styles by name, and a widget without a
// style takes the one found by walking up its parents.
bool validState(int state)
{
    return state >= 0 && state < StateCount;
}
}  // namespace

UIStyle::State& UIStyle::entry(int state)
{
    auto& slot = states[validState(state) ? size_t(state) : 0];
    if (!slot)
        slot = std::make_unique<State>();
    return *slot;
}

void UIStyle::setMaterial(int state, Material* material)
{
    if (!validState(state))
        return;
    State& e = entry(state);
    e.material = material;
    // A cached appearance still holds the old material; dropping it makes appearance() build a new
    // one on its next call.
    e.appearance = nullptr;
}

void UIStyle::setTextureRect(int state, const FrameRect& rect)
{
    if (validState(state))
        entry(state).textureRect = rect;
}

UITextStyle& UIStyle::editTextStyle(int state)
{
    State& e = entry(state);
    if (!e.text)
        e.text = std::make_unique<UITextStyle>();
    return *e.text;
}

bool UIStyle::hasState(int state) const
{
    return validState(state) && states[size_t(state)] != nullptr;
}

UIStyle::State* UIStyle::resolve(int state)
{
    if (validState(state) && states[size_t(state)])
        return states[size_t(state)].get();
    return states[0].get();
}

const UIStyle::State* UIStyle::resolve(int state) const
{
    return const_cast<UIStyle*>(this)->resolve(state);
}

Material* UIStyle::material(int state) const
{
    const State* entry = resolve(state);
    return entry ? entry->material.get() : nullptr;
}

Appearance* UIStyle::appearance(int state)
{
    State* entry = resolve(state);
    if (!entry || !entry->material)
        return nullptr;
    // Built once and kept in the resolved entry, so states that fall back to state 0 share one
    // appearance.
    if (!entry->appearance) {
        entry->appearance = new Appearance();
        entry->appearance->material = entry->material;
    }
    return entry->appearance.get();
}

const UITextStyle& UIStyle::textStyle(int state)
{
    // The fallback works by entry, not by field: a state that has only a material gets default
    // text settings of its own here, not state 0's.
    return editTextStyle(hasState(state) ? state : 0);
}

FrameRect UIStyle::textureRect(int state) const
{
    const State* entry = resolve(state);
    return entry ? entry->textureRect : FrameRect{};
}

UIStyle* UIStyleManager::addStyle(const std::string& name)
{
    auto& style = styles[name];
    if (!style)
        style = std::make_unique<UIStyle>(name);
    return style.get();
}

UIStyle* UIStyleManager::findStyle(const std::string& name) const
{
    auto found = styles.find(name);
    return found == styles.end() ? nullptr : found->second.get();
}

UIStyle* UIStyleManager::styleOf(const UIComponent& widget)
{
    for (const UIComponent* w = &widget; w; w = w->parent)
        if (w->style)
            return w->style;
    return nullptr;
}

}  // namespace Kestra::Gui
