// The diplomacy screen: the other living nations with their attitudes to the viewer, the campaign
// minimap in its diplomacy view, and the statistics of the selected nation beside the viewer's own.
#pragma once
#include "game/campaign/CampaignServices.h"
#include "engine/core/CountedRef.h"
#include "engine/graphics2d/String2D.h"
#include "game/framework/IGameState.h"
#include "game/framework/SpriteHandle.h"
#include "game/framework/SpritePanel.h"
#include "game/ui/ListItem.h"
#include "generated/TextIds.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Army;
class CampaignRules;
class City;
class List;
class Minimap;
class Player;
class Relation;
class TooltipRegistry;
struct TooltipArea;
class TributePanel;

// The shown nation's population, gold, armies, cities, strength and wealth with their ranks, the
// viewer's gold with its net change, population and year, a war or peace icon and eight tooltips.
class DiplomacyPlayerPanel {
public:
    static constexpr size_t kTextCount = 18;
    static constexpr uint16_t kWarFrame = 61, kPeaceFrame = 32;
    // The icon's tooltips, and the words before the viewer's own strength under the strength's.
    static constexpr TextId::Label kWarLabel = TextId::Label::RelationWar, kPeaceLabel = TextId::Label::RelationPeace,
                                   kOwnStrengthLabel = TextId::Label::YourStrength;

    DiplomacyPlayerPanel(const CampaignServices& services, Player* viewer, Player* shown, CampaignRules* rules);
    ~DiplomacyPlayerPanel();
    DiplomacyPlayerPanel(const DiplomacyPlayerPanel&) = delete;
    DiplomacyPlayerPanel& operator=(const DiplomacyPlayerPanel&) = delete;

    // The texts on layer 0, the icon, both sets of lines and the tooltips. Without a shown
    // nation only the viewer's lines are filled.
    void attach();
    // Another nation, or a changed relation: its icon and lines. The nation already shown, at
    // war or peace as its icon says, changes nothing.
    void showPlayer(Player* player);
    void refresh();
    void pointerMove(float x, float y);
    void detach();

    // "%d\n%ls %d" of the gold and the net change: the sign is "+" from 0 up, a blank below.
    static std::wstring goldLine(uint16_t gold, int16_t netChange);

    Player* shownPlayer() const { return shown_; }
    SpriteHandle* warIcon() const { return warIcon_.get(); }
    // The icon shows war (frame 61), not peace.
    bool showsWar() const { return warIcon_ && warShown_; }
    Kestra::Graphics2D::String2D* text(size_t i) const { return i < texts_.size() ? texts_[i].get() : nullptr; }

private:
    CampaignServices services_;
    void createWarIcon();
    void showPlayerTexts();
    void showOwnTexts();
    void createTooltips();
    // The tooltips that follow the nations shown: the icon's, war or peace; the strength's, with
    // the viewer's own beside it.
    void updateTooltipTexts();

    Player* viewer_;
    Player* shown_;
    std::unique_ptr<SpriteHandle> warIcon_;
    bool warShown_ = false;
    std::vector<Kestra::CountedRef<Kestra::Graphics2D::String2D>> texts_;
    CampaignRules* rules_;
    std::unique_ptr<TooltipRegistry> tooltips_;
    // Areas of the registry whose texts change, and the text of the strength's.
    std::vector<TooltipArea*> strengthAreas_;
    TooltipArea* relationArea_ = nullptr;
    std::wstring strengthTip_;
};

// A row per living nation other than the viewer, in registry order; hovering selects a row and a
// release on the selected row opens the actions on its nation (the target): spying, tribute, and
// with a computer nation peace or war. With no other living nation the list is empty, the panel
// shows the viewer's lines only and no menu opens.
class DiplomacyScreen : public IGameState, public IListItemCollection {
public:
    static constexpr uint8_t kBackground = 11;
    static constexpr uint8_t kDiplomacyAtlas = 36;
    static constexpr uint8_t kTributeLayer = 2;

    // The spy missions, in the order of the spy menu.
    enum SpyMission : uint8_t { OneCity, AllCities, OneArmy, AllArmies };
    struct SpyMissionTerms {
        TextId::Ui text;
        uint16_t cost;
        // The spy is caught when the draw modulo 100 reaches it.
        uint8_t caughtFrom;
        bool wide;
    };
    static constexpr SpyMissionTerms kSpyMissions[4] = {
        {TextId::Ui::SpyOnACity, 150, 75, false},
        {TextId::Ui::FindAllCities, 400, 60, true},
        {TextId::Ui::SpyOnAnArmy, 75, 75, false},
        {TextId::Ui::FindAllArmies, 500, 60, true}};

    DiplomacyScreen(const CampaignServices& services, Player* player, CampaignRules* rules, Minimap* minimap);
    // The services it was made with, for the panels it holds.
    const CampaignServices& services() const { return services_; }
    ~DiplomacyScreen() override;

    void create() override;
    void destroy() override;
    void enter() override;
    void leave() override;
    void handleInput() override;
    void render() override;
    void update() override;
    std::vector<ListItem*>& items() override { return items_; }

    // The panel and the minimap follow the row's nation; the row already shown changes nothing.
    void onRowSelected(Relation* row);
    void refreshAttitudes();
    void refreshPanels();

    // The actions on the selected row's nation; each does nothing without one. The menu opens with
    // its corner at (x, y), where the player clicked the row; without a point, by the row's corner.
    void openActionMenu();
    void openActionMenu(float x, float y);
    void spyMenu();
    // A mission is offered when the target hides something of its kind and the viewer's gold
    // is strictly above its cost.
    bool isSpyMissionOffered(SpyMission mission) const;
    // Whether the target still hides what the mission would show, whatever the gold.
    bool isSpyMissionHidden(SpyMission mission) const;
    void chooseCityToSpy();
    void confirmSpyAllCities();
    void chooseArmyToSpy();
    void confirmSpyAllArmies();
    // Pays, draws whether the spy is caught and queues the result. A chosen city or army that is
    // gone, or gold no longer above the cost, does nothing.
    void spyOnCity();
    void spyOnAllCities();
    void spyOnArmy();
    void spyOnAllArmies();
    void confirmWar();
    void declareWar();
    void proposePeace();
    void openTribute();

    const std::vector<std::unique_ptr<Relation>>& rows() const { return rows_; }
    List* list() const { return list_.get(); }
    DiplomacyPlayerPanel* panel() const { return panel_.get(); }
    TributePanel* tributePanel() const { return tribute_.get(); }
    Player* target() const;
    City* spiedCity() const { return spiedCity_; }
    Army* spiedArmy() const { return spiedArmy_; }
    // How often the minimap was turned to another nation.
    int viewingChanges() const { return viewingChanges_; }

private:
    CampaignServices services_;
    void runSpyMission(SpyMission mission);

    std::unique_ptr<SpritePanel> background_;
    Player* player_;
    std::unique_ptr<List> list_;
    // The button went down on one of the list's arrows: its hold does not drag the bar.
    bool holdOnArrow_ = false;
    // The row the button went down on, if any: a release on the same row opens its actions.
    const Relation* pressedRow_ = nullptr;
    const Relation* rowAt(float x, float y) const;
    std::vector<std::unique_ptr<Relation>> rows_;
    std::vector<ListItem*> items_;
    std::unique_ptr<DiplomacyPlayerPanel> panel_;
    CampaignRules* rules_;
    Minimap* minimap_;
    std::unique_ptr<SpriteHandle> decoration_;
    const Player* viewing_ = nullptr;
    int viewingChanges_ = 0;
    std::unique_ptr<TributePanel> tribute_;
    // Written by the spy cards.
    City* spiedCity_ = nullptr;
    Army* spiedArmy_ = nullptr;
};
