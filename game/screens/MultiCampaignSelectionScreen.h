// The two-player screen: a single battle or a two-player campaign.
#pragma once
#include "game/campaign/CampaignServices.h"
#include "engine/core/CountedRef.h"
#include "engine/graphics2d/String2D.h"
#include "game/framework/IGameState.h"
#include "game/framework/SpritePanel.h"
#include "game/ui/MenuButton.h"
#include "game/ui/MenuWidgetGroup.h"
#include "generated/TextIds.h"

#include <array>
#include <memory>
#include <span>

// Entering it turns hot-seat play on; leaving keeps it on. Escape and the bar's Back pop it.
class MultiCampaignSelectionScreen : public IGameState {
public:
    // The buttons' left edge lies this many design units left of the view's centre (centred for
    // a face of 165 units; the face is 191 wide, so they sit 13 units right of centre).
    static constexpr float kButtonOffset = 82.5f;
    static constexpr float kButtonTops[2] = {50, 125};
    static constexpr TextId::Ui kButtonTexts[2] = {TextId::Ui::SingleBattle, TextId::Ui::Campaign};

    explicit MultiCampaignSelectionScreen(const CampaignServices& services) : services_(services) {}
    ~MultiCampaignSelectionScreen() override;

    void create() override;
    void destroy() override;
    // Bar button 3 (Back), hot seat on, layer, background "campaign", buttons and title.
    void enter() override;
    void leave() override;
    void handleInput() override;
    void render() override;
    void update() override {}

    MenuButton* button(int index) const { return buttons[size_t(index)].get(); }
    Kestra::Graphics2D::String2D* title() const { return title_.get(); }

private:
    CampaignServices services_;

    Kestra::CountedRef<Kestra::Graphics2D::String2D> title_;
    std::unique_ptr<SpritePanel> background;
    std::array<std::unique_ptr<MenuButton>, 2> buttons;
    std::unique_ptr<MenuWidgetGroup> group_;
};

// A screen title across the view's width, 10 design units below its top edge, in the main font.
Kestra::CountedRef<Kestra::Graphics2D::String2D> makeScreenTitle(const GameServices& services, TextId::ScreenTitle id);
// Takes a titled screen's title, buttons and background off the layers and unloads the interface
// atlas they were drawn from.
void releaseTitledScreen(const GameServices& services, Kestra::CountedRef<Kestra::Graphics2D::String2D>& title,
                         std::unique_ptr<SpritePanel>& background,
                         std::span<const std::unique_ptr<MenuButton>> buttons);
