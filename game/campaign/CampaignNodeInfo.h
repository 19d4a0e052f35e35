// The campaign map's hover card: while the pointer rests on a hex holding an army or a city, a small
// card beside it names the object and shows its units in six portrait slots; a city card adds its
// net income, population and buildings, each captioned. Objects the player does not know show
// hidden units, and an unknown army's card says that a spy would show them; a unit's experience
// star says what it is under the pointer. The card follows the pointer, and stays where it is while
// the pointer moves towards it or over it.
#pragma once
#include "game/campaign/CampaignServices.h"
#include "engine/core/CountedRef.h"
#include "engine/graphics2d/String2D.h"
#include "game/ui/PanelInterfaces.h"
#include "game/world/HexNode.h"
#include "generated/TextIds.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

class Army;
class ArmySpriteProvider;
class City;
class HexMap;
class Player;
class SpriteHandle;
struct UnitLite;

// One unit's portrait on the card, with its frame, strength bar and experience markers; it owns
// its sprites from one show to the next.
class NodeInfoUnitSlot {
public:
    static constexpr float kBarPixelsPerTenMen = 33.0f;
    static constexpr int kBarHeight = 6;

    explicit NodeInfoUnitSlot(const GameServices& services) : services_(services) {}
    ~NodeInfoUnitSlot() { release(); }
    NodeInfoUnitSlot(const NodeInfoUnitSlot&) = delete;
    NodeInfoUnitSlot& operator=(const NodeInfoUnitSlot&) = delete;

    void setProvider(ArmySpriteProvider* provider, uint8_t layer)
    {
        provider_ = provider;
        layer_ = layer;
    }
    // The unit's portrait (hidden: the unknown-unit picture only) added to the layer; the unit is
    // not kept.
    void show(const UnitLite& unit, bool hidden);
    void setPosition(float x, float y);
    // The sprites out of the layer; they stay until the next show or release.
    void removeFromLayer();
    void release();

    bool isShown() const { return onLayer_; }
    bool isHiddenUnit() const { return hiddenUnit_; }
    SpriteHandle* portrait() const { return portrait_.get(); }
    SpriteHandle* bar() const { return bar_.get(); }
    SpriteHandle* frame() const { return frame_.get(); }
    SpriteHandle* marker(int i) const { return markers_[size_t(i)].get(); }
    // The bar's width in screen pixels: 33 for each ten men.
    static float barPixels(uint8_t men) { return kBarPixelsPerTenMen * float(men) / 10.0f; }

private:
    GameServices services_;
    std::unique_ptr<SpriteHandle> portrait_;
    std::unique_ptr<SpriteHandle> bar_;
    std::unique_ptr<SpriteHandle> frame_;
    std::array<std::unique_ptr<SpriteHandle>, 2> markers_;
    ArmySpriteProvider* provider_ = nullptr;
    uint8_t layer_ = 0;
    bool onLayer_ = false;
    bool hiddenUnit_ = false;
};

class CampaignNodeInfo : public IStats {
public:
    enum Kind : int { KindNone = 0, KindCity = 1, KindArmy = 2 };
    static constexpr size_t kSlots = 6;
    static constexpr uint8_t kCardAtlas = 32;
    static constexpr uint16_t kHeaderFrame = 4;
    static constexpr uint16_t kMiddleFrame = 3;
    static constexpr uint16_t kBottomFrame = 2;
    static constexpr uint16_t kSlotFrame = 1;
    static constexpr TextId::Ui kArmyText = TextId::Ui::Army;
    // The tooltip over a unit's experience star.
    static constexpr TextId::Label kStarLabel = TextId::Label::ExperienceStars;

    explicit CampaignNodeInfo(const CampaignServices& services);
    virtual ~CampaignNodeInfo();
    CampaignNodeInfo(const CampaignNodeInfo&) = delete;
    CampaignNodeInfo& operator=(const CampaignNodeInfo&) = delete;

    void build(uint8_t layer) override;
    void clear() override;
    void show() override {}
    void hide() override;

    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isEnabled() const { return enabled_; }
    void setHexMap(HexMap* map) { hexMap_ = map; }
    // The army the player is giving orders to: it gets no card, so that no card of its own covers
    // the hexes around it that it may move to or attack. Null: every army gets its card.
    void setOrderedArmy(const Army* army) { orderedArmy_ = army; }
    // A panel drawn over the map at the view's right (camera units, y downward): a card that
    // would reach under it stands left of it instead. A zero-width panel: none.
    void keepLeftOf(float left, float top, float right, float bottom)
    {
        panelLeft_ = left, panelTop_ = top, panelRight_ = right, panelBottom_ = bottom;
    }
    // Each frame: the card of what lies under the pointer, rebuilt only when the object or the
    // player's knowledge of it changed, else moved with the pointer.
    void update(const Player* player);
    // The card of the node's army (else city) made again at the node, as update would choose it;
    // nothing without a node.
    void refresh(const Player* player, const HexNode* node);

    void showKnownArmy(const Army& army, float x, float y, bool keepTitle);
    void showForeignArmy(const Army& army, float x, float y, bool keepTitle);
    void showKnownCity(const City& city, float x, float y);
    void showForeignCity(const City& city, float x, float y);
    void place(float x, float y);
    // The pointer lies on the card, or between the point it was placed for and the card: it is
    // on its way onto the card, which then does not follow it. Only on the card itself does the
    // card keep the pointer from another army or city under it.
    bool holdsPointer(float x, float y) const;
    bool onCard(float x, float y) const;
    // Over a star a unit's slot shows, the tooltip says what it is; off the stars again, it is
    // cleared once.
    void explainStar(float x, float y);

    int kind() const { return kind_; }
    bool isKnown() const { return known_; }
    const Army* shownArmy() const { return shownArmy_; }
    const City* shownCity() const { return shownCity_; }
    const NodeInfoUnitSlot& slot(size_t i) const { return *slots_[i]; }
    SpriteHandle* header() const { return header_.get(); }
    Kestra::Graphics2D::String2D* title() const { return title_.get(); }
    Kestra::Graphics2D::String2D* figure(int i) const { return figures_[size_t(i)].get(); }
    // Cards filled so far (a rebuild counts, a move does not).
    unsigned buildCount() const { return builds_; }
    // The card's top-left corner as last placed.
    float cardX() const { return cardX_; }
    float cardY() const { return cardY_; }
    float cardHeight() const;
    float cardWidth() const;

private:
    void fillSlots(const Army& army, bool hidden);
    void showCardSprites(bool city);
    // The captions of a city card: income (known) or its owner's gold (foreign), people, buildings.
    void showCaptions(bool known);
    static void setText(Kestra::Graphics2D::String2D* label, const std::wstring& text);
    bool knows(const Player* player, const Army& army) const;
    bool knows(const Player* player, const City& city) const;

    CampaignServices services_;
    bool enabled_ = true;
    bool starExplained_ = false;
    bool known_ = false;
    int kind_ = KindNone;
    std::unique_ptr<ArmySpriteProvider> provider_;
    uint8_t layer_ = 0;
    std::unique_ptr<SpriteHandle> header_;
    std::unique_ptr<SpriteHandle> middle_;
    std::unique_ptr<SpriteHandle> bottom_;
    MapPoint nodePosition_{0.0f, 0.0f};
    Kestra::CountedRef<Kestra::Graphics2D::String2D> title_;
    std::array<Kestra::CountedRef<Kestra::Graphics2D::String2D>, 3> figures_;
    std::array<Kestra::CountedRef<Kestra::Graphics2D::String2D>, 3> captions_;
    Kestra::CountedRef<Kestra::Graphics2D::String2D> note_;
    std::array<std::unique_ptr<NodeInfoUnitSlot>, kSlots> slots_;
    HexMap* hexMap_ = nullptr;
    const Army* shownArmy_ = nullptr;
    const Army* orderedArmy_ = nullptr;
    const City* shownCity_ = nullptr;
    unsigned builds_ = 0;
    float cardX_ = 0.0f;
    float cardY_ = 0.0f;
    // The point the card was last placed for.
    float anchorX_ = 0.0f;
    float anchorY_ = 0.0f;
    bool built_ = false;
    float panelLeft_ = 0.0f, panelTop_ = 0.0f, panelRight_ = 0.0f, panelBottom_ = 0.0f;
};
