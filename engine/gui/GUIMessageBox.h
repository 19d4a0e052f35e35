// The engine's keyboard-driven message box, drawn with the GUI kit and updated by the renderer
// every frame.
#pragma once
#include "engine/core/Singleton.h"
#include "engine/graphics2d/Font.h"
#include "engine/gui/IMessageBox.h"
#include "engine/gui/UIButton.h"
#include "engine/gui/UILabel.h"
#include "engine/gui/UIWindowList.h"
#include "engine/input/InputManager.h"

#include <array>

namespace Kestra {

// While shown, the box installs its own key map: Left moves the focus back, Right on, Space
// presses the focused button. A pressed button closes the box at the next update, which puts the
// previous key map back. With two buttons they read "OK" (result 1) and "CANCEL" (result 2).
class GUIMessageBox : public IMessageBox, public IKeyListener {
public:
    // The result is the number of the button pressed; none is pressed until the box closes.
    enum Result : int { ResultFirstButton = 0, ResultOk = 1, ResultCancel = 2, ResultNone = 3 };

    static constexpr uint8_t ActionPrevious = 160;
    static constexpr uint8_t ActionNext = 161;
    static constexpr uint8_t ActionPress = 162;

    GUIMessageBox() = default;
    ~GUIMessageBox() override;
    GUIMessageBox(const GUIMessageBox&) = delete;
    GUIMessageBox& operator=(const GUIMessageBox&) = delete;

    // Builds the key map, the styles and the window with its labels and buttons.
    void initialise();
    // The caption and text are UTF-8.
    int show(const char* caption, const char* text, int unused, int buttonCount) override;
    bool update() override;
    void onKeyDown(uint8_t action, PointerState& pointer) override;
    // The font the box's texts are drawn with, taken at the next show.
    void setFont(Font* newFont) { font = newFont; }

    bool shown = false;
    bool closed = false;
    int result = ResultNone;
    std::array<Gui::UIButton*, 3> buttons{};
    Gui::UILabel* body = nullptr;
    Gui::UILabel* title = nullptr;
    Gui::UIWindowList windows;
    KeyMap* savedKeyMap = nullptr;
    KeyMap keyMap;
    CountedRef<Font> font;

private:
    static bool onButton(void* user, Gui::UIComponent* button);
    void removeListeners();
};
using GUIMessageBoxSingleton = Singleton<GUIMessageBox, Creators::CreateInitialize>;

}  // namespace Kestra
