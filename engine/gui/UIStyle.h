// Widget styles: six visual states of materials, appearances and text styles, kept by name.
#pragma once
#include "engine/core/CountedRef.h"
#include "engine/graphics2d/AtlasFormat.h"
#include "engine/graphics2d/Font.h"
#include "engine/render/Appearance.h"
#include "engine/render/Material.h"

#include <array>
#include <map>
#include <memory>
#include <string>

namespace Kestra::Gui {

class UIComponent;

// The visual states, picked from a widget's flags.
enum UIState : int {
    StateNormal = 0,
    StateSelected = 1,
    StateHovered = 2,
    StateSelectedHovered = 3,
    StatePressed = 4,
    StateSelectedPressed = 5,
    StateCount = 6,
};

struct UITextStyle {
    CountedRef<Font> font;
    ColourRGBA colour{255, 255, 255, 255};
    ColourRGBA secondColour{0, 0, 0, 255};
    float scaleX = 1.0f;
    float scaleY = 1.0f;
};

class UIStyle {
public:
    explicit UIStyle(std::string name) : name(std::move(name)) {}

    // Makes the state's entry when missing.
    void setMaterial(int state, Material* material);
    void setTextureRect(int state, const FrameRect& rect);
    // The state's own text style, made with the defaults (and the entry with it) when missing.
    UITextStyle& editTextStyle(int state);

    // A state without an entry answers with state 0's; null when state 0 has none either.
    Material* material(int state) const;
    // Built from the state's material on first use; null without a material.
    Appearance* appearance(int state);
    const UITextStyle& textStyle(int state);
    FrameRect textureRect(int state) const;
    // Whether the state has an entry of its own.
    bool hasState(int state) const;

    const std::string name;

private:
    struct State {
        CountedRef<Material> material;
        CountedRef<Appearance> appearance;
        std::unique_ptr<UITextStyle> text;
        FrameRect textureRect;
    };
    // The state's own entry, made when missing (an invalid state means state 0).
    State& entry(int state);
    // The entry the state reads: its own, else state 0's, else null.
    State* resolve(int state);
    const State* resolve(int state) const;

    std::array<std::unique_ptr<State>, StateCount> states;
};

class UIStyleManager {
public:
    // The style of that name, made empty when missing.
    UIStyle* addStyle(const std::string& name);
    // Null when no style has that name.
    UIStyle* findStyle(const std::string& name) const;
    // The widget's own style or its nearest ancestor's; null when none has one.
    static UIStyle* styleOf(const UIComponent& widget);

private:
    std::map<std::string, std::unique_ptr<UIStyle>> styles;
};

}  // namespace Kestra::Gui
