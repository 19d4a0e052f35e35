// The icon button of the single-battle screen's unit slots: an optional face, a focus highlight and
// an icon centred in the highlight.
#pragma once
#include "game/ui/MenuWidgetBase.h"

// Once pressed it stays armed: any later release over it while it has the focus activates it.
class MenuTexButton : public MenuWidgetBase {
public:
    MenuTexButton(const GameServices& services, float x, float y, Action action);
    ~MenuTexButton() override;

    // The face (when given) and the highlight at (x, y) onto the layer, then the icon.
    void attach(uint8_t layer, std::unique_ptr<SpriteHandle> sprite, std::unique_ptr<SpriteHandle> highlight,
                std::unique_ptr<SpriteHandle> icon);
    // The old icon off the layer and deleted; the new one on it, centred in the highlight where the
    // highlight is the larger.
    void setIcon(std::unique_ptr<SpriteHandle> icon);
    // Off the layer (when it is still there) and deleted.
    void releaseVisuals();

    void press(float x, float y, bool held) override;
    // The face, or the highlight when there is no face.
    bool hitTest(float x, float y) const override;

    SpriteHandle* face() const { return sprite_.get(); }
    SpriteHandle* icon() const { return icon_.get(); }

private:
    std::unique_ptr<SpriteHandle> sprite_;
    std::unique_ptr<SpriteHandle> icon_;
};
