// The engine message box: set-up, showing, keyboard handling and the per-frame update.
#include "engine/gui/GUIMessageBox.h"

#include "engine/base/Base.h"
#include "engine/base/Timer.h"
#include "engine/text/WideString.h"

#include <string>

namespace Kestra {

namespace {

// The box's texts come from outside (file names, the system's messages): UTF-8, U+FFFD for what is not.
std::wstring widen(const char* text)
{
    // Null becomes an empty string, so the pointer show passes on is not null;
    // UIComponent::setTextOf takes a null to mean that the text shape itself is dropped.
    return text ? wideFromUtf8(text) : std::wstring();
}

// The returned reference lasts only to the end of the calling statement, so a style given the raw
// pointer has to take its own reference within that call.
CountedRef<Material> tinted(ColourRGBA tint)
{
    CountedRef<Material> material = new Material();
    material->diffuse = {0, 0, 0, 255};
    material->colour = tint;
    return material;
}

constexpr int styledStates[] = {Gui::StateNormal, Gui::StateHovered, Gui::StatePressed};

}  // namespace

GUIMessageBox::~GUIMessageBox()
{
    // A box destroyed while shown is still registered as a listener, and the input manager still
    // points at its keyMap member. Both links have to go before the members do.
    if (shown) {
        removeListeners();
        if (InputManager* input = getBase()->input)
            input->keyMap = savedKeyMap;
    }
    // Buttons outside the window are the box's; the window deletes those it holds.
    for (Gui::UIButton*& button : buttons) {
        // A null parent marks a button as the box's own: show's removeChild clears the parent and
        // addChild sets it. Deleting one that is still in the window would make the window delete
        // it again.
        if (button && !button->parent)
            delete button;
        button = nullptr;
    }
}

void GUIMessageBox::initialise()
{
    // Left, Right and Space. Raw codes are bytes: there are no further keys to bind.
    keyMap.bindKey(37, ActionPrevious);
    keyMap.bindKey(39, ActionNext);
    keyMap.bindKey(32, ActionPress);

    Gui::UIStyle* window = windows.styles.addStyle("window");
    Gui::UIStyle* titleStyle = windows.styles.addStyle("title");
    Gui::UIStyle* button = windows.styles.addStyle("button");
    for (int state : styledStates) {
        window->setMaterial(state, tinted({100, 100, 200, 170}).get());
        titleStyle->setMaterial(state, tinted({100, 100, 200, 255}).get());
    }
    button->setMaterial(Gui::StateNormal, tinted({200, 200, 200, 100}).get());
    button->setMaterial(Gui::StateHovered, tinted({250, 250, 200, 150}).get());
    button->setMaterial(Gui::StatePressed, tinted({200, 250, 250, 150}).get());
    button->editTextStyle(Gui::StateNormal).colour = {0, 0, 0, 255};
    button->editTextStyle(Gui::StateHovered).colour = {255, 0, 0, 255};
    button->editTextStyle(Gui::StatePressed).colour = {255, 0, 0, 255};

    // The window's name is the key show looks it up by. Without a window of that name show refuses
    // with 3, so initialise has to come first.
    auto* main = new Gui::UIWindow("Main", -0.45f, -0.25f, 0.9f, 0.5f, 1.0f, 1.0f, 0.0f);
    main->style = window;
    main->setVisible(true);
    windows.addWindow(main);

    // The buttons start hidden and without a parent; show attaches the ones it needs and sets
    // their x, so the 0.6 here is only a placeholder. The callback keeps this box's address as its
    // user pointer.
    for (Gui::UIButton*& b : buttons) {
        b = new Gui::UIButton(0.6f, 0.85f, 0.2f, 0.1f, 1.0f, 1.0f, 0.0f);
        b->style = button;
        b->setVisible(false);
        b->hoverOff();
        b->setCallback(Gui::EventClick, this, &GUIMessageBox::onButton);
    }

    body = new Gui::UILabel(0.05f, 0.2f, 1.0f, 0.8f, 1.0f, 1.0f, 0.0f);
    body->style = window;
    body->text.flags = Gui::TextFlagWrap | Gui::TextFlagTop;
    body->setVisible(true);
    title = new Gui::UILabel(0.05f, 0.01f, 0.9f, 0.18f, 1.0f, 1.0f, 0.0f);
    title->style = titleStyle;
    title->setVisible(true);
    main->addChild(body);
    main->addChild(title);
}

int GUIMessageBox::show(const char* caption, const char* text, int, int buttonCount)
{
    Gui::UIWindow* main = windows.findWindow("Main");
    // A second show while one is open is refused before anything changes; otherwise savedKeyMap
    // would be overwritten with the box's own map and the previous one lost.
    if (shown || !main)
        return 3;
    if (InputManager* input = getBase()->input) {
        savedKeyMap = input->keyMap;
        input->keyMap = &keyMap;
        for (uint8_t action : {ActionPrevious, ActionNext, ActionPress})
            input->addKeyListener(0, action, this);
    }
    // The fonts go into the styles before any text is set, because setText applies the normal text
    // style at once and a text shape is only made once there is a font.
    for (const char* name : {"window", "title", "button"})
        if (Gui::UIStyle* style = windows.styles.findStyle(name))
            for (int state : styledStates)
                style->editTextStyle(state).font = font;
    // Everything takes the font at the next refresh.
    main->flags |= Gui::FlagRestyle;

    // Every button goes back to the hidden, parentless state left by initialise, whatever the last
    // show attached. For a button that is not in the window, removeChild only clears the window's
    // focus.
    for (Gui::UIButton* b : buttons) {
        b->setVisible(false);
        b->hoverOff();
        main->removeChild(b);
    }
    if (buttonCount == 2) {
        const struct {
            float x;
            const wchar_t* text;
        } shownButtons[] = {{0.25f, L"OK"}, {0.65f, L"CANCEL"}};
        for (int i = 0; i < 2; ++i) {
            // Slot 0 is skipped so that the index onButton reports equals the result code: OK sits
            // in buttons[1] and gives ResultOk, CANCEL in buttons[2] gives ResultCancel.
            Gui::UIButton* b = buttons[size_t(i + 1)];
            b->x = shownButtons[i].x;
            b->y = 0.85f;
            b->setText(shownButtons[i].text);
            b->setVisible(true);
            main->addChild(b);
        }
    }
    title->setText(widen(caption).c_str());
    body->setText(widen(text).c_str());
    shown = true;
    closed = false;
    return 0;
}

bool GUIMessageBox::update()
{
    if (!shown)
        return true;
    const Timer* timer = getBase()->timer;
    windows.refresh(timer ? timer->frameDelta() : 0.0f);
    windows.updateVisibility();
    // The press only sets closed; the listeners and the key map are put back here, after the
    // windows were refreshed and queued, so the box is still queued in the frame it closes.
    if (closed) {
        removeListeners();
        if (InputManager* input = getBase()->input)
            input->keyMap = savedKeyMap;
        savedKeyMap = nullptr;
        shown = false;
    }
    return !shown;
}

void GUIMessageBox::onKeyDown(uint8_t action, PointerState&)
{
    switch (action) {
    case ActionPrevious:
        // The directions follow isBackward: 1 moves back, 0 moves on.
        windows.navigate(1);
        break;
    case ActionNext:
        windows.navigate(0);
        break;
    case ActionPress:
        windows.pointer(2000.0f, 2000.0f);
        break;
    default:
        break;
    }
}

// Runs as the click callback of each button. It records the result and leaves the closing to
// update; a widget that is not one of the box's buttons changes nothing and counts as unhandled.
bool GUIMessageBox::onButton(void* user, Gui::UIComponent* button)
{
    auto* box = static_cast<GUIMessageBox*>(user);
    for (size_t i = 0; i < box->buttons.size(); ++i) {
        if (box->buttons[i] == button) {
            box->closed = true;
            box->result = int(i);
            return true;
        }
    }
    return false;
}

// The arguments have to match those show passed to addKeyListener, action by action.
void GUIMessageBox::removeListeners()
{
    if (InputManager* input = getBase()->input)
        for (uint8_t action : {ActionPrevious, ActionNext, ActionPress})
            input->removeKeyListener(0, action, this);
}

}  // namespace Kestra
