// The screen of one city: its picture with the eight building slots, the info labels, the building
// and unit panels with their choice popup, the running task's line, arrows to the owner's other
// cities and the bottom bar (garrison, cancel the task, close). What the player asks of the map
// goes back through the opener's CityAction.
#pragma once
#include "game/battle/BattleServices.h"
#include "engine/core/CountedRef.h"
#include "engine/graphics2d/String2D.h"
#include "game/framework/IGameState.h"
#include "game/framework/SpriteHandle.h"
#include "game/framework/SpritePanel.h"
#include "game/ui/TexButton.h"

#include <cstdint>
#include <memory>
#include <string>

class CampaignMapScreenController;
class City;
class CityAction;
class CityStatsPanels;

class CityScreen : public IGameState {
public:
    static constexpr uint8_t kStepNext = 1, kStepPrevious = 255;
    static constexpr uint8_t kLayerCount = 6, kPanelLayer = 5, kGhostLayer = 2;

    // viewOnly: a city seen through spying (no arrows, no task cancel, the garrison spied on).
    CityScreen(const BattleServices& services, City* city, CityAction* action, uint8_t viewOnly, CampaignMapScreenController* controller);
    ~CityScreen() override;

    void create() override;
    void destroy() override;
    void enter() override;
    void leave() override;
    void handleInput() override;
    void render() override;
    void update() override;

    // The garrison's screens, pushed over this one.
    void openArmiesManagement();
    void openArmiesSpy();

    // The task's line: "turns left, name" for a recruit, "turns left, name, level" for a building.
    std::wstring taskLine() const;
    // The music of a city: by its TownHall's level (6, 5, 4), 6 without one.
    static int musicTrack(const City& city);

    City* city() const { return city_; }
    CityStatsPanels* statsPanels() const { return stats_.get(); }
    uint8_t stepRequest() const { return step_; }
    bool isViewOnly() const { return viewOnly_; }
    Kestra::Graphics2D::String2D* taskText() const { return taskText_.get(); }
    SpriteHandle* taskIcon() const { return taskIcon_.get(); }
    SpriteHandle* taskPicture() const { return taskPicture_.get(); }
    SpriteHandle* bottomLeftPanel() const { return bottomLeft_.get(); }
    SpriteHandle* bottomRightPanel() const { return bottomRight_.get(); }
    SpritePanel* background() const { return background_.get(); }
    TexButton* previousButton() const { return previous_.get(); }
    TexButton* nextButton() const { return next_.get(); }
    // The background variant shown: the city index's low two bits.
    uint8_t backgroundVariant() const { return variant_; }

private:
    BattleServices services_;

    void close();
    void refreshCity(bool keepSelection);
    // The task icon and picture off both layers they may stand on, and freed.
    void dropTaskSprites();
    void showTask();
    void flashTaskText();
    void addTooltips();

    Kestra::CountedRef<Kestra::Graphics2D::String2D> taskText_;
    CampaignMapScreenController* controller_;
    City* city_;
    std::unique_ptr<CityStatsPanels> stats_;
    std::unique_ptr<SpritePanel> background_;
    std::unique_ptr<SpriteHandle> bottomLeft_;
    std::unique_ptr<SpriteHandle> bottomRight_;
    std::unique_ptr<SpriteHandle> taskIcon_;
    std::unique_ptr<SpriteHandle> taskPicture_;
    CityAction* action_;
    std::unique_ptr<TexButton> previous_;
    std::unique_ptr<TexButton> next_;
    uint8_t step_ = 0;
    bool viewOnly_;
    float flashLevel_ = 0.8f;
    float flashDirection_ = 0.8f;
    bool menusOpen_ = false;
    uint8_t variant_ = 0;
    bool entered_ = false;
};
