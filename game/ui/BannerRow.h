// The list-row face that cities, armies and players show in the cards' lists: a banner (Interface
// frame 18, or a narrower frame of the same kind) with a caption centred on it, built into a scene
// group; and the row that shows it.
#pragma once
#include "engine/core/CountedRef.h"
#include "engine/graphics2d/Scene2D.h"
#include "engine/graphics2d/String2D.h"
#include "engine/graphics2d/Vec2.h"
#include "game/framework/SpriteHandle.h"
#include "game/ui/ListItem.h"

#include <memory>
#include <string>

class BannerRow {
public:
    static constexpr uint16_t kBannerFrame = 18;
    // Captions show at most this many characters.
    static constexpr size_t kMaxCaption = 20;

    // Gives the row the banner's size (the owner's member, made after its ListItem part).
    explicit BannerRow(ListItem& row, uint16_t frame = kBannerFrame);
    BannerRow(const BannerRow&) = delete;
    BannerRow& operator=(const BannerRow&) = delete;

    // The banner frame's size; (0, 0) while the Interface atlas is not loaded (asked of no service
    // that does not exist yet, so world objects stay free of side effects when made).
    static Kestra::Vec2 rowSize(uint16_t frame = kBannerFrame);
    // The first kMaxCaption characters of a narrow name, widened.
    static std::wstring caption(const std::string& name);

    // Banner and caption (main font, white, centred in the banner) into the group, laid out at the
    // row's position; the banner's size becomes the row's. A second add replaces the first.
    void add(ListItem& row, Kestra::Graphics2D::Scene2D* group, const std::wstring& text);
    // Both out of the group and released.
    void remove(Kestra::Graphics2D::Scene2D* group);
    void layout(const ListItem& row);
    void setVisible(bool visible);

    SpriteHandle* banner() const { return banner_.get(); }
    Kestra::Graphics2D::String2D* label() const { return label_.get(); }

private:
    uint16_t frame_;
    std::unique_ptr<SpriteHandle> banner_;
    Kestra::CountedRef<Kestra::Graphics2D::String2D> label_;
    Kestra::CountedRef<Kestra::Graphics2D::Scene2D> group_;
};

// A row of the cards' lists standing for something by its name (a city, an army): the banner and
// the caption, in a scene group; choosing it does nothing of itself.
class BannerListRow : public ListItem {
public:
    explicit BannerListRow(std::wstring caption, uint16_t frame = BannerRow::kBannerFrame)
        : caption_(std::move(caption)), listRow_{*this, frame}
    {
    }

    void setVisibleFlag(bool flag) override;
    void activate() override {}
    void addToGroup(Kestra::CountedRef<Kestra::Graphics2D::Scene2D> group, ArmySpriteProvider* unitPictures,
                    RowCallback rowCallback) override;
    void addToRenderLayer(uint8_t, ArmySpriteProvider*, RowCallback) override {}
    void removeFromGroup(Kestra::CountedRef<Kestra::Graphics2D::Scene2D> group) override;
    void removeFromRenderLayer(uint8_t) override {}
    void layout() override;
    const std::wstring& caption() const { return caption_; }
    const BannerRow& listRow() const { return listRow_; }

private:
    std::wstring caption_;
    BannerRow listRow_;
};
