// The text button of the front-end screens: a face, a focus highlight, a green marker and a
// caption in the main font.
#pragma once
#include "engine/core/CountedRef.h"
#include "engine/graphics2d/String2D.h"
#include "game/ui/MenuWidgetBase.h"

class MenuButton : public MenuWidgetBase {
public:
    static constexpr uint16_t kMarkerFrame = 19;

    MenuButton(const GameServices& services, float x, float y, Action action);
    ~MenuButton() override;

    // Face (its texture modulated, blending on, colour kept), highlight, marker (Interface 19 tinted
    // green at alpha 51, shown when marked) and caption (white, scaled, centred on the face) onto
    // the layer at (x, y). The sprites are the button's from now on.
    virtual void createVisuals(uint8_t layer, std::unique_ptr<SpriteHandle> sprite,
                               std::unique_ptr<SpriteHandle> highlight, const wchar_t* text, float scale);
    // Takes the shapes off the layer (when it is still there) and deletes them.
    virtual void releaseVisuals();
    // As TexButton::setText, while the caption exists.
    virtual void setText(const wchar_t* text);
    void setMarked(bool marked);
    bool isMarked() const { return marked_ != 0; }

    bool hitTest(float x, float y) const override;

    SpriteHandle* face() const { return sprite_.get(); }
    SpriteHandle* marker() const { return marker_.get(); }
    Kestra::Graphics2D::String2D* caption() const { return text_.get(); }

private:
    Kestra::CountedRef<Kestra::Graphics2D::String2D> text_;
    std::unique_ptr<SpriteHandle> sprite_;
    std::unique_ptr<SpriteHandle> marker_;
    uint8_t marked_ = 0;
};
