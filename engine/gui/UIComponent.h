// The widget base of the GUI kit: flags, geometry relative to the parent, and the rectangle and text
// parts widgets draw with.
#pragma once
#include "engine/core/CountedRef.h"
#include "engine/graphics2d/Shapes.h"
#include "engine/graphics2d/String2D.h"
#include "engine/graphics2d/Vec2.h"
#include "engine/gui/UIStyle.h"

#include <cstdint>
#include <string>

namespace Kestra::Gui {

class UIGroup;

enum UIFlags : uint32_t {
    FlagSelected = 0x01,
    FlagHovered = 0x02,
    FlagPressed = 0x04,
    FlagToggle = 0x08,
    FlagFocusable = 0x10,
    FlagStyled = 0x20,
    FlagVisible = 0x40,
    FlagEnabled = 0x80,
    FlagRestyle = 0x400,
    FlagRelayout = 0x1000,
    FlagDirty = 0x2000,
    FlagRectSet = 0x4000,
    FlagSharedLook = 1u << 20,
    FlagMaterialOnly = 1u << 21,
};

// Text flags of the text part: left and right together centre across, top and bottom together
// centre down.
enum UITextFlags : uint32_t {
    TextFlagWrap = 0x01,
    TextFlagLeft = 0x02,
    TextFlagRight = 0x04,
    TextFlagTop = 0x08,
    TextFlagBottom = 0x10,
};

// Event indexes, which are also the callback slots.
enum UIEvent : int {
    EventClick = 0,
    EventEnter = 1,
    EventLeave = 2,
    EventPress = 3,
    EventRelease = 4,
    EventChange = 5,
    EventCount = 6,
};

// Keyboard focus directions: 1 and 2 move backward, 0 and 3 forward.
inline bool isBackward(int direction)
{
    return direction == 1 || direction == 2;
}

using UICallback = bool (*)(void* user, class UIComponent* widget);

struct UICallbackEntry {
    void* user = nullptr;
    UICallback function = nullptr;
};

// The text part's flags as layout flags of the text shape.
uint32_t layoutFlags(uint32_t textFlags);
// The visual state a widget's flags ask for.
int stateIndex(uint32_t flags);

// Where a widget ended up after its parent's placement was applied, in 2D camera units.
struct UIPlacement {
    Vec2 position{0.0f, 0.0f};
    Vec2 size{1.0f, 1.0f};
    Vec2 scale{1.0f, 1.0f};
    float angle = 0.0f;
};

class UIRectangle {
public:
    UIRectangle();
    void place(const UIPlacement& placement);

    CountedRef<Graphics2D::Rectangle2D> shape;
};

class UIText {
public:
    explicit UIText(uint32_t flags) : flags(flags) {}

    // Takes the style's font, colours and scales; the shape is made when the first font arrives.
    // True when this made the shape.
    bool applyStyle(const UITextStyle& style);
    void place(const UIPlacement& placement);

    uint32_t flags;
    CountedRef<Graphics2D::String2D> shape;
    std::wstring text;
    ColourRGBA colour{255, 255, 255, 255};
    ColourRGBA secondColour{0, 0, 0, 255};
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    CountedRef<Font> font;
};

// Geometry is a fraction of the parent's: position and size of its size, scale times its scale,
// the angle added to its angle. A widget takes part in hit tests and focus only while enabled,
// visible and styled.
class UIComponent {
public:
    UIComponent(float x, float y, float width, float height, float scaleX, float scaleY, float angle);
    virtual ~UIComponent() = default;
    UIComponent(const UIComponent&) = delete;
    UIComponent& operator=(const UIComponent&) = delete;

    // Rebuilds the visual state and the placement as the flags ask.
    virtual void refresh(float delta) = 0;
    // Shows or hides the drawables; a visible group queues its scene for this frame.
    virtual void updateVisibility() = 0;
    // Moves the drawables from the old group's scene to the new one's and asks for a relayout.
    virtual void setParent(UIGroup* group) = 0;
    virtual void attachVisual(Graphics2D::IComponent2D*) {}
    virtual void detachVisual(Graphics2D::IComponent2D*) {}
    virtual void addChild(UIComponent*) {}
    virtual void removeChild(UIComponent*) {}
    // The placement after the parent's was applied, as the last relayout computed it.
    virtual Vec2 position() const { return placed.position; }
    virtual Vec2 size() const { return placed.size; }
    virtual Vec2 scale() const { return placed.scale; }
    virtual float rotation() const { return placed.angle; }
    // The rectangle part's texture rectangle, kept over the style's.
    virtual void setTexCoords(float left, float top, float right, float bottom);
    virtual UIComponent* hitTest(float, float, bool) { return nullptr; }
    virtual void setCallback(int, void*, UICallback) {}
    virtual bool handleEvent(int) { return false; }
    // On sets hovered; off clears hovered and pressed. The parent, when asked, the same way.
    virtual void setHover(bool on, bool withParent);
    // Takes the keyboard focus; false when it already held it (the focus should move past it).
    virtual bool hoverOn(int direction, bool wrap);
    virtual void hoverOff();

    bool has(uint32_t flag) const { return (flags & flag) != 0; }
    void set(uint32_t flag, bool on) { flags = on ? (flags | flag) : (flags & ~flag); }
    // Enabled, visible and styled.
    bool active() const { return has(FlagEnabled) && has(FlagVisible) && has(FlagStyled); }
    void setVisible(bool on) { set(FlagVisible, on); }

    uint32_t flags = FlagEnabled | FlagRelayout | FlagDirty;
    // Owned by a style manager; null to use the nearest ancestor's.
    UIStyle* style = nullptr;
    UIGroup* parent = nullptr;
    float x, y, scaleX, scaleY, angle, width, height;

protected:
    struct RefreshResult {
        bool restyled = false;
        bool placed = false;
    };
    // The shared part of refresh for widgets made of these parts (either may be null).
    RefreshResult refreshParts(UIRectangle* rect, UIText* text);
    void showParts(UIRectangle* rect, UIText* text);
    void moveParts(UIGroup* group, UIRectangle* rect, UIText* text);
    // setText of labels and buttons.
    void setTextOf(UIText& text, const wchar_t* value);
    // Makes the placement from the parent's.
    void place();

    UIPlacement placed;
    FrameRect texCoords;
};

}  // namespace Kestra::Gui
