// The plain text card: one white text centred on the screen, wrapped when it is long.
#pragma once
#include "engine/core/CountedRef.h"
#include "engine/graphics2d/Font.h"
#include "engine/graphics2d/String2D.h"
#include "game/framework/GameServices.h"
#include "game/ui/RUSureDialogCard.h"

#include <string>

// A text up to 0.75 camera units wide stays on one line in a box twice its width; a wider one is
// wrapped into a box 1/2.5 of its one-line width wide, about three lines, and as high as its lines
// and a half (three at least). A text that needs more lines than that, or that is wider than the dialog's frame can hold, gets as many
// lines as it needs in a box no wider than the frame, drawn smaller when those lines would run
// past the frame's bottom, so that no word of a notice is lost.
class BasicTextCard : public RUSureDialogCard {
public:
    enum Font { MainFont, SecondFont };
    // The text is copied; the font is one of LayersManager's two.
    BasicTextCard(const GameServices& services, std::wstring text, Font font = MainFont);
    ~BasicTextCard() override;

    void attach(Layer layer) override;
    void detach(Layer layer) override;
    bool onPointer(float, float, bool) override { return false; }
    bool onInput() override { return false; }
    // The text stays where the constructor put it, centred on the view's origin.
    void layout(float, float, float, float) override {}
    std::pair<float, float> size() override;

    const std::wstring& text() const { return content; }
    Font font() const { return font_; }
    Kestra::Graphics2D::String2D* shape() const { return text_.get(); }
    float scale() const { return scale_; }

private:
    GameServices services_;
    std::wstring content;
    Font font_;
    Kestra::CountedRef<Kestra::Graphics2D::String2D> text_;
    float scale_ = 1.0f;
};
