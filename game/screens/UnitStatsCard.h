// The card of the army screens: a unit's portrait, name, class, eight numbers at its experience
// tier, up to two tier badges (stars) and a tooltip over each number and each star.
#pragma once
#include "game/battle/BattleServices.h"
#include "engine/core/CountedRef.h"
#include "engine/graphics2d/String2D.h"
#include "game/framework/SpriteHandle.h"
#include "generated/TextIds.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class TooltipRegistry;
struct UnitLite;

// Origin mode 0 is the spy screen's place, 2 the management screen's, 3 a spare one; any other
// puts the card at (0, 0). Texts, badges and portrait draw on the text layer given to attach.
class UnitStatsCard {
public:
    static constexpr size_t kTextCount = 10;
    static constexpr uint16_t kBadgeFrame = 47;
    static constexpr TextId::Label kFirstTooltipLabel = TextId::Label::AttackOnFoot;
    // The tooltip over each experience star.
    static constexpr TextId::Label kBadgeLabel = TextId::Label::ExperienceStars;

    UnitStatsCard(const BattleServices& services, int originMode);
    ~UnitStatsCard();
    UnitStatsCard(const UnitStatsCard&) = delete;
    UnitStatsCard& operator=(const UnitStatsCard&) = delete;

    // Builds the texts, badges and tooltips (and places the background, when given) and leaves
    // the card hidden.
    void attach(uint8_t spriteLayer, uint8_t textLayer, std::unique_ptr<SpriteHandle> background);
    // The unit's name, class and numbers at its tier, its badges, then showPortrait.
    void showUnit(const UnitLite& unit, std::unique_ptr<SpriteHandle> portrait);
    // Shows the card with this portrait in place of the held one (none for null).
    void showPortrait(std::unique_ptr<SpriteHandle> portrait);
    void hide();
    // The tooltips follow the pointer only while the card shows; hidden, the tooltip is blank.
    void pointerMove(float x, float y);
    // Frees every sprite, text and the tooltips (the screens' leave).
    void release();

    bool isShown() const { return shown_; }
    float originX() const { return originX_; }
    float originY() const { return originY_; }
    Kestra::Graphics2D::String2D* text(size_t i) const { return i < texts_.size() ? texts_[i].get() : nullptr; }
    SpriteHandle* badge(size_t k) const { return badges_[k].get(); }
    SpriteHandle* portrait() const { return portrait_.get(); }
    // Where number n (2 to 9) stands, from the origin.
    static float numberX(size_t n);
    static float numberY(size_t n);

private:
    BattleServices services_;
    void createTooltips();

    uint8_t spriteLayer_ = 0;
    uint8_t textLayer_ = 0;
    std::unique_ptr<SpriteHandle> background_;
    std::unique_ptr<SpriteHandle> portrait_;
    std::array<std::unique_ptr<SpriteHandle>, 2> badges_;
    float originX_ = 0.0f;
    float originY_ = 0.0f;
    std::vector<Kestra::CountedRef<Kestra::Graphics2D::String2D>> texts_;
    std::unique_ptr<TooltipRegistry> tooltips_;
    bool shown_ = false;
};
