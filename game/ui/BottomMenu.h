// The bottom button bar: up to three screen commands in the bottom-right corner, cleared on
// every screen change.
#pragma once
#include "engine/core/CountedRef.h"
#include "engine/core/Singleton.h"
#include "engine/graphics2d/Scene2D.h"

// The buttons, their press area and highlight come with the toolkit; until then the bar has no
// button, so it takes no input.
class BottomMenu : public Kestra::Singleton<BottomMenu> {
public:
    BottomMenu();
    virtual ~BottomMenu() = default;

    // Hides the bar (the game-state stack does it at the start of every push and pop).
    void reset() { shown = false; }
    // Shows the bar (at the end of every push and pop).
    void show() { shown = true; }
    // True when the bar used the frame's input; a bar without buttons never does.
    bool handleInput() { return false; }
    // The bar stays at its place: nothing slides.
    void updateSlide() {}
    // While shown, appends the bar's layer to this frame's 2D layers.
    void render();

    bool shown = false;
    Kestra::CountedRef<Kestra::Graphics2D::Scene2D> layer;
};
