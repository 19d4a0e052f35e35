// The check box of the front-end screens: a box, a focus highlight, a tick shown while checked, and
// a caption beside the box.
#pragma once
#include "engine/core/CountedRef.h"
#include "engine/graphics2d/String2D.h"
#include "game/ui/MenuWidgetBase.h"

class MenuCheckbox : public MenuWidgetBase {
public:
    MenuCheckbox(const GameServices& services, float x, float y, Action action);
    ~MenuCheckbox() override;

    // Box, highlight and tick at (x, y), the caption 35 horizontal design units right of it and 17
    // pixels down (main font, unscaled), onto the layer; the sprites are the box's from now.
    void createVisuals(uint8_t layer, const wchar_t* text, std::unique_ptr<SpriteHandle> box,
                       std::unique_ptr<SpriteHandle> highlight, std::unique_ptr<SpriteHandle> tick);
    // Takes the shapes off the layer (when it is still there) and deletes them; checked stays.
    void releaseVisuals();
    bool isChecked() const { return checked_ != 0; }
    // The tick follows.
    void setChecked(bool checked);

    // Toggles, then runs the callback.
    void activate() override;
    bool hitTest(float x, float y) const override;

    SpriteHandle* box() const { return box_.get(); }
    SpriteHandle* tick() const { return tick_.get(); }
    Kestra::Graphics2D::String2D* caption() const { return text_.get(); }

private:
    Kestra::CountedRef<Kestra::Graphics2D::String2D> text_;
    std::unique_ptr<SpriteHandle> box_;
    std::unique_ptr<SpriteHandle> tick_;
    uint8_t checked_ = 0;
};
