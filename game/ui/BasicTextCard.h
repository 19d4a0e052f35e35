// The plain message card: one text, centred, in the main or second font.
#pragma once
#include "game/ui/RUSureDialogCard.h"

#include <string>

// Drawing (a white text wrapped at 0.75 of the screen) comes with the toolkit's cards; here is
// the content.
class BasicTextCard : public RUSureDialogCard {
public:
    enum Font { MainFont, SecondFont };
    explicit BasicTextCard(std::wstring text, Font font = MainFont) : text_(std::move(text)), font_(font) {}

    const std::wstring& text() const { return text_; }
    Font font() const { return font_; }

private:
    std::wstring text_;
    Font font_;
};
