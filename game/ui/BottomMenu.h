// The bottom button bar: up to three screen commands in the bottom-right corner, cleared on
// every screen change.
#pragma once
#include "engine/core/CountedRef.h"
#include "engine/core/Singleton.h"
#include "engine/graphics2d/Scene2D.h"
#include "game/framework/GameServices.h"
#include "game/framework/SpriteHandle.h"
#include "game/ui/HighlightPulse.h"
#include "game/ui/TexButton.h"

#include <array>
#include <memory>

class StackListener;

// Three buttons stacked 46 pixels apart, ending at the view's right edge, over an invisible press
// area that starts 28 pixels left of them. A press in the area arms the bar; the release that
// follows clicks the first used, visible button under it and is the bar's, button or not.
class BottomMenu : public Kestra::Singleton<BottomMenu, CreateWithGameServices> {
    // The services the bar draws with, sounds and reads the input from.
    GameServices services_;

public:
    explicit BottomMenu(const GameServices& services);
    virtual ~BottomMenu();

    // The bar's part in the game-state stack's changes, for GameStateStack::addListener: reset at
    // the start of every push and pop, show at their end (on the bar as it is then, made when
    // there is none).
    static StackListener& stackListener();

    // Slots 1 to 3, top to bottom: a text (copied) and a command; the button stays hidden until
    // its show.
    void setButton1(const wchar_t* text, TexButton::Action action) { setButton(0, text, std::move(action)); }
    void setButton2(const wchar_t* text, TexButton::Action action) { setButton(1, text, std::move(action)); }
    void setButton3(const wchar_t* text, TexButton::Action action) { setButton(2, text, std::move(action)); }
    // Shows a used slot's button; a free slot stays hidden.
    void showButton1() { showButton(0); }
    void showButton2() { showButton(1); }
    void showButton3() { showButton(2); }
    // Hides button 2 and its highlight; the slot stays used.
    void hideButton2();
    // A used slot's button off (drawn greyed, neither lit by the pointer nor clicked, while what it
    // acts on is missing) or on again; every slot is on after a reset.
    void setActive(int slot, bool on);

    // Hides the bar and every button and frees the slots (the game-state stack does it at the
    // start of every push and pop).
    void reset();
    // Shows the bar (at the end of every push and pop).
    void show() { shown = true; }
    // True when the bar used the frame's input.
    bool handleInput();
    // The bar stays at its place: nothing slides.
    void updateSlide() {}
    // While shown, appends the bar's layer to this frame's 2D layers.
    void render();
    // The buttons greyed while the bar is passed no input (the game's input locked), lit when it
    // is, a button set off greyed either way: a button looks active exactly when a click on it is
    // taken.
    void showTakingInput(bool takes);
    // The buttons stay greyed and take nothing until the next reset: the screen has ended what
    // they act on (a battle under its result), and its own input decides what comes next.
    void holdButtons();
    // The press area, edges included.
    bool containsPoint(float x, float y) const;

    TexButton* button(int slot) const { return buttons[size_t(slot)].get(); }
    bool isUsed(int slot) const { return used[size_t(slot)]; }
    const SpriteHandle* background() const { return background_.get(); }

    bool shown = false;
    float positionX = 0.0f, positionY = 0.0f;
    bool armed = false;
    bool held = false;
    HighlightPulse pulse{0.0f, 1.0f};
    Kestra::CountedRef<Kestra::Graphics2D::Scene2D> layer;

private:
    void createVisuals();
    void layout();
    void setButton(int slot, const wchar_t* text, TexButton::Action action);
    void showButton(int slot);
    void updateHover(float x, float y);
    // The first used button that is on and whose hit test holds, or -1.
    int buttonAt(float x, float y) const;
    // Each button greyed while the bar takes no input or the button is off.
    void applyGreyed();

    std::unique_ptr<SpriteHandle> background_;
    std::array<std::unique_ptr<TexButton>, 3> buttons;
    std::array<bool, 3> used{};
    std::array<bool, 3> active{true, true, true};
    bool takingInput_ = true;
};
