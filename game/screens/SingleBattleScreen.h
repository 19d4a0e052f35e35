// The single battle's set-up: two nations with six unit slots each, a terrain preset and the river
// switch for the generated battlefield, and the start of the battle between two players at one
// machine.
#pragma once
#include "game/battle/BattleServices.h"
#include "engine/core/CountedRef.h"
#include "engine/graphics2d/String2D.h"
#include "game/battle/BattleGroundsManager.h"
#include "game/framework/IGameState.h"
#include "game/framework/SpritePanel.h"
#include "game/framework/TooltipRegistry.h"
#include "game/screens/CityChoicePopup.h"
#include "game/ui/MenuButton.h"
#include "game/ui/MenuCheckbox.h"
#include "game/ui/MenuTexButton.h"
#include "game/ui/MenuWidgetGroup.h"
#include "game/world/Army.h"

#include <array>
#include <cstdint>
#include <memory>

class BattleGroundCreator;

// Slots 0 to 5 are side A's, 6 to 11 side B's; a slot holds a unit type (0 to 27), 28 (random) or
// 29 (empty). The first slot of a side is never empty. The screen stays under the battle, which
// keeps a pointer to its descriptor; when the battle is popped the armies it fought with are
// deleted and a new preset drawn, the slots and nations stay.
class SingleBattleScreen : public IGameState {
public:
    static constexpr int kRandom = 28;
    static constexpr int kEmpty = 29;
    static constexpr int kSlots = 12;
    // The nations on offer, in menu order.
    static constexpr int kNations[6] = {15, 13, 16, 11, 12, 3};

    explicit SingleBattleScreen(const BattleServices& services);
    ~SingleBattleScreen() override;

    void create() override;
    void destroy() override;
    void enter() override;
    void leave() override;
    void handleInput() override;
    void render() override;
    void update() override { }

    // The army atlas frame of a unit type (18 for anything else).
    static uint16_t unitIconFrame(int type);
    // The terrain quotas of preset 1 to 3.
    static std::vector<TerrainQuota> presetQuotas(int preset);

    int slot(int index) const { return slots_[size_t(index)]; }
    int nation(int side) const { return nations_[size_t(side)]; }
    Army* army(int side) const { return armies_[size_t(side)].get(); }
    const BattleGroundRecord& descriptor() const { return descriptor_; }
    // The creator made by the last start, until the battle takes it.
    BattleGroundCreator* creator() const { return creator_.get(); }
    CityChoicePopup* popup() const { return popup_.get(); }
    MenuTexButton* slotButton(int index) const { return slotButtons_[size_t(index)].get(); }
    MenuButton* nationButton(int side) const { return nationButtons_[size_t(side)].get(); }
    MenuButton* presetButton() const { return preset_.get(); }
    MenuButton* startButton() const { return start_.get(); }
    MenuCheckbox* riverBox() const { return river_.get(); }
    MenuWidgetGroup* group() const { return group_.get(); }
    Kestra::Graphics2D::String2D* infoText(int i) const { return info_[size_t(i)].get(); }
    Kestra::Graphics2D::String2D* title() const { return title_.get(); }
    // "Terrain", over the preset button: what its choice is.
    Kestra::Graphics2D::String2D* presetHeading() const { return presetHeading_.get(); }

    // The screen's operations, as its menus and buttons run them.
    void openSlotMenu(int side, int index);
    void openUnitChoice(int kind);
    void setSelectedSlot(int code);
    void openNationMenu(int side);
    void setNation(int code);
    void dropForbiddenUnits(int side);
    void openPresetMenu();
    void choosePreset(int preset);
    void chooseRandomPreset();
    void showUnitInfo(int code);
    // Two human players, the two armies from the slots, the descriptor and its creator; then the
    // battle over this screen, both sides played here. The armies and the descriptor stay this
    // screen's; the battle takes the creator.
    void startBattle();
    // The same without the battle.
    void prepareBattle();

private:
    BattleServices services_;
    std::unique_ptr<SpriteHandle> slotIcon(int code, int side) const;
    void resetSlotToRandom(int index);
    void buildTooltips();
    void showFocusedSlot();
    // The popup's frame of input; false when it is closed.
    bool popupInput();
    void closePopup(bool accept);

    std::array<int, 2> nations_ {15, 13};
    std::array<std::unique_ptr<Army>, 2> armies_;
    std::array<int, kSlots> slots_ {};
    std::array<Kestra::CountedRef<Kestra::Graphics2D::String2D>, 9> info_;
    Kestra::CountedRef<Kestra::Graphics2D::String2D> title_;
    Kestra::CountedRef<Kestra::Graphics2D::String2D> presetHeading_;
    BattleGroundRecord descriptor_;
    std::unique_ptr<BattleGroundCreator> creator_;
    uint8_t selectedSide_ = 0;
    uint8_t selectedIndex_ = 0;
    std::array<std::unique_ptr<MenuButton>, 2> nationButtons_;
    std::unique_ptr<MenuButton> preset_;
    std::unique_ptr<MenuButton> start_;
    std::unique_ptr<MenuCheckbox> river_;
    std::array<std::unique_ptr<MenuTexButton>, kSlots> slotButtons_;
    std::unique_ptr<CityChoicePopup> popup_;
    std::unique_ptr<MenuWidgetGroup> group_;
    std::unique_ptr<SpritePanel> background_;
    std::unique_ptr<TooltipRegistry> tooltips_;
};
