// The tab of a sliding panel: a frame sprite with a picture fitted inside it and an optional extra
// mark, on one render layer.
#pragma once
#include "game/framework/SpriteHandle.h"

#include <cstdint>
#include <memory>

class AtlasesManager;

class PanelFrame {
public:
    // The extra mark: Interface frame 17, 13 and 15 pixels into the tab.
    static constexpr uint16_t kExtraFrame = 17;

    // The extra mark is made from these atlases.
    explicit PanelFrame(AtlasesManager& atlases) : atlases_(atlases) {}
    ~PanelFrame() { release(); }
    PanelFrame(const PanelFrame&) = delete;
    PanelFrame& operator=(const PanelFrame&) = delete;

    // The origin is where attach puts the tab; every sprite is dropped (not freed from a layer).
    void init(float x, float y);
    // Takes both sprites: the tab at the origin, the content fitted in it, both on the layer; with
    // extra, the extra mark too. A null tab attaches nothing.
    void attach(uint8_t layer, std::unique_ptr<SpriteHandle> tab, std::unique_ptr<SpriteHandle> content,
                bool withExtra);
    // Shrinks the content (keeping its proportions) to fit the tab less 5 design units of width,
    // and centres it in that box at (x, y), 2 design units to the right.
    void fitContent(float x, float y);
    // The tab to (x, y), the content centred in it 5 design units to the right; the extra mark
    // stays where it is.
    void moveTo(float x, float y);
    // Replaces the content: the old one leaves the layer and is freed, the new one is fitted at the
    // tab, keeps the old one's visibility and goes on the layer.
    void setContent(std::unique_ptr<SpriteHandle> content);
    // Tab and content, not the extra mark.
    void setVisible(bool visible);
    bool isVisible() const { return tab_ && tab_->isVisible(); }
    // Inside the tab's rectangle, edges included; false without a tab.
    bool contains(float x, float y) const;
    float x() const { return tab_ ? tab_->x() : originX; }
    float y() const { return tab_ ? tab_->y() : originY; }
    float width() const { return tab_ ? tab_->width() : 0.0f; }
    // Takes tab, content and extra mark off the layer and frees them.
    void detach();
    // Frees them without touching the layer.
    void release();

    SpriteHandle* tab() const { return tab_.get(); }
    SpriteHandle* content() const { return content_.get(); }
    SpriteHandle* extra() const { return extra_.get(); }
    uint8_t layer() const { return layer_; }

private:
    // The content's box in the tab: width and height.
    float boxWidth() const;

    AtlasesManager& atlases_;
    uint8_t layer_ = 0;
    bool attached = false;
    float originX = 0.0f;
    float originY = 0.0f;
    std::unique_ptr<SpriteHandle> tab_;
    std::unique_ptr<SpriteHandle> content_;
    std::unique_ptr<SpriteHandle> extra_;
};
