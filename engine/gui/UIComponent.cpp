// The widget base: flags, placement, styling and the drawn parts.
#include "engine/gui/UIComponent.h"

#include "engine/gui/UIGroup.h"

namespace Kestra::Gui {

// Wrap is tested first and overrides left and right, and a pair is tested before its single flags,
// which would match too. A button's left, right, top and bottom give 0x10 | 0x80 = 0x90; wrap with
// top gives 0x01 | 0x40 = 0x41.
uint32_t layoutFlags(uint32_t textFlags)
{
    const auto all = [textFlags](uint32_t bits) { return (textFlags & bits) == bits; };
    uint32_t out = 0;
    if (all(TextFlagWrap))
        out = 0x01;
    else if (all(TextFlagLeft | TextFlagRight))
        out = 0x10;
    else if (all(TextFlagLeft))
        out = 0x08;
    else if (all(TextFlagRight))
        out = 0x20;

    if (all(TextFlagTop | TextFlagBottom))
        out |= 0x80;
    else if (all(TextFlagTop))
        out |= 0x40;
    else if (all(TextFlagBottom))
        out |= 0x100;
    return out;
}

// Pressed outranks hovered, so a widget with both flags gets the pressed look. Selected counts
// only together with the toggle flag.
int stateIndex(uint32_t flags)
{
    const bool pressed = flags & FlagPressed, hovered = flags & FlagHovered;
    if ((flags & FlagToggle) && (flags & FlagSelected))
        return pressed ? StateSelectedPressed : hovered ? StateSelectedHovered : StateSelected;
    return pressed ? StatePressed : hovered ? StateHovered : StateNormal;
}

UIRectangle::UIRectangle() : shape(new Graphics2D::Rectangle2D())
{
    shape->textureRect = FrameRect{0.0f, 0.0f, 1.0f, 1.0f};
}

void UIRectangle::place(const UIPlacement& placement)
{
    // The shape starts at its own origin with the unscaled size; position and scale are set
    // separately, as the hit tests also combine them: position plus size times scale.
    shape->left = 0.0f;
    shape->top = 0.0f;
    shape->width = placement.size.x;
    shape->height = placement.size.y;
    shape->setScale(placement.scale);
    shape->setRotation(placement.angle);
    shape->setPosition(placement.position);
}

bool UIText::applyStyle(const UITextStyle& style)
{
    font = style.font;
    colour = style.colour;
    secondColour = style.secondColour;
    scaleX = style.scaleX;
    scaleY = style.scaleY;
    bool made = false;
    // Without a font no shape is made, and the text waits in the text member. The caller has to
    // attach a new shape to a scene, which is why making one is reported.
    if (!shape && font) {
        shape = new Graphics2D::String2D();
        shape->setFlags(layoutFlags(flags));
        shape->setText(text);
        made = true;
    }
    if (shape) {
        shape->setFont(font.get());
        shape->setColour(colour.r, colour.g, colour.b, colour.a);
    }
    return made;
}

void UIText::place(const UIPlacement& placement)
{
    if (!shape)
        return;
    shape->setBoxSize(placement.size.x, placement.size.y);
    // The style's text scale multiplies the widget's, so it enlarges the letters without touching
    // the rectangle.
    shape->setScale(placement.scale.x * scaleX, placement.scale.y * scaleY);
    shape->setRotation(placement.angle);
    shape->setPosition(placement.position);
}

UIComponent::UIComponent(float x, float y, float width, float height, float scaleX, float scaleY, float angle)
    : x(x), y(y), scaleX(scaleX), scaleY(scaleY), angle(angle), width(width), height(height)
{
}

void UIComponent::setTexCoords(float left, float top, float right, float bottom)
{
    texCoords = FrameRect{left, top, right, bottom};
    flags |= FlagRectSet | FlagDirty;
}

void UIComponent::setHover(bool on, bool withParent)
{
    // Losing the hover also drops pressed, so a widget left while held down does not look pressed
    // when the hover returns.
    if (on)
        flags |= FlagHovered;
    else
        flags &= ~(FlagHovered | FlagPressed);
    flags |= FlagDirty;
    if (withParent && parent)
        parent->setHover(on, true);
}

bool UIComponent::hoverOn(int, bool)
{
    // The old state is read before setHover overwrites it. The first call returns true and takes
    // the focus; a second one returns false, which tells UIGroup::hoverOn to try the next child.
    const bool held = has(FlagFocusable) && has(FlagHovered);
    setHover(true, false);
    return !held;
}

void UIComponent::hoverOff()
{
    setHover(false, false);
}

void UIComponent::place()
{
    UIPlacement base;
    if (parent) {
        base.position = parent->position();
        base.size = parent->size();
        base.scale = parent->scale();
        base.angle = parent->rotation();
    } else {
        base.size = {1.0f, 1.0f};
    }
    // Without a parent the base is a 1 x 1 area at the origin, so a window at x -0.45 with width
    // 0.9 keeps those values. A child at x 0.25 with width 0.2 then lands at -0.45 + 0.25 * 0.9 =
    // -0.225 and is 0.18 wide.
    placed.position = {base.position.x + x * base.size.x * base.scale.x,
                       base.position.y + y * base.size.y * base.scale.y};
    placed.size = {width * base.size.x, height * base.size.y};
    placed.scale = {scaleX * base.scale.x, scaleY * base.scale.y};
    placed.angle = angle + base.angle;
}

UIComponent::RefreshResult UIComponent::refreshParts(UIRectangle* rect, UIText* text)
{
    RefreshResult result;
    // Clearing styled forces the block below to run even when the widget itself is not dirty.
    if (has(FlagRestyle))
        flags &= ~(FlagRestyle | FlagStyled);
    if (has(FlagDirty) || !has(FlagStyled)) {
        // With no style to be found the flags stay as they are, so every later refresh tries
        // again, and showParts keeps an unstyled widget hidden.
        if (UIStyle* s = UIStyleManager::styleOf(*this)) {
            flags &= ~FlagDirty;
            flags |= FlagStyled;
            const int state = stateIndex(flags);
            if (text && text->applyStyle(s->textStyle(state))) {
                if (parent)
                    parent->attachVisual(text->shape.get());
                flags |= FlagRelayout;
            }
            if (rect) {
                rect->shape->appearance = s->appearance(state);
                rect->shape->textureRect = has(FlagRectSet) ? texCoords : s->textureRect(state);
            }
            result.restyled = true;
        }
    }
    // Placement comes after styling because a text shape made just above asks for it and would
    // otherwise have no box size or position in this pass.
    if (has(FlagRelayout)) {
        flags &= ~FlagRelayout;
        place();
        if (rect)
            rect->place(placed);
        if (text)
            text->place(placed);
        result.placed = true;
    }
    return result;
}

void UIComponent::showParts(UIRectangle* rect, UIText* text)
{
    // Enabled is not asked for: a disabled widget is still drawn, though active() keeps it out of
    // hit tests and focus.
    const bool shown = has(FlagVisible) && has(FlagStyled);
    if (rect)
        rect->shape->visible = shown;
    if (text && text->shape)
        text->shape->visible = shown;
}

void UIComponent::moveParts(UIGroup* group, UIRectangle* rect, UIText* text)
{
    Graphics2D::IComponent2D* parts[] = {rect ? rect->shape.get() : nullptr,
                                         text && text->shape ? text->shape.get() : nullptr};
    // The old parent is needed for the detaching, so the parent pointer changes only after the
    // loop. A text shape not made yet is skipped; refreshParts or setTextOf attaches it when it is
    // made.
    for (Graphics2D::IComponent2D* part : parts) {
        if (!part)
            continue;
        if (parent)
            parent->detachVisual(part);
        if (group)
            group->attachVisual(part);
    }
    parent = group;
    flags |= FlagRelayout;
}

void UIComponent::setTextOf(UIText& text, const wchar_t* value)
{
    if (!value) {
        if (text.shape && parent)
            parent->detachVisual(text.shape.get());
        text.shape = nullptr;
        text.text.clear();
        return;
    }
    text.text = value;
    if (UIStyle* s = UIStyleManager::styleOf(*this)) {
        if (text.applyStyle(s->textStyle(StateNormal)) && parent)
            parent->attachVisual(text.shape.get());
    }
    // applyStyle hands the text over only when it makes the shape, so an existing shape needs it
    // here.
    if (text.shape)
        text.shape->setText(text.text);
    flags |= FlagRelayout;
}

}  // namespace Kestra::Gui
