// The campaign set-up screens: the list of campaigns for one player, the list of two-player
// campaigns with their two check boxes, and the quick campaigns with their limits; a chosen row
// starts a new campaign in the current slot.
#pragma once
#include "game/campaign/CampaignServices.h"
#include "engine/core/CountedRef.h"
#include "engine/graphics2d/String2D.h"
#include "game/framework/GameModeSettings.h"
#include "game/framework/IGameState.h"
#include "game/framework/SpritePanel.h"
#include "game/screens/CampaignListItem.h"
#include "game/ui/ListItem.h"
#include "game/ui/MenuButton.h"
#include "game/ui/MenuCheckbox.h"
#include "game/ui/MenuList.h"
#include "game/ui/MenuWidgetGroup.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

// Hovering a row shows its campaign's description; activating the list starts the selected row's
// campaign: the working copy is reset for a new game, stored in the current slot, "Loading..." is
// drawn for one frame and the campaign map is pushed. A campaign whose map files are missing from
// the archives is not started: a card names the missing file and nothing changes.
class CampaignSetupScreen : public IGameState, public IListItemCollection {
public:
    enum LoadState : uint8_t { Idle = 0, NoticeShown = 1, Starting = 2 };
    static constexpr float kListHeightPixels = 380.0f;

    ~CampaignSetupScreen() override;

    void create() override;
    void destroy() override;
    void enter() override;
    void leave() override;
    void handleInput() override;
    void render() override;
    // "Loading..." for one frame, then the campaign mode and the push of the campaign map.
    void update() override;

    std::vector<ListItem*>& items() override { return rowView_; }

    // The list's activation: starts the campaign of the selected row.
    void startCampaign();
    // The selected row's description, on a dark backing.
    void showDescription(const CampaignListItem& row);

    uint8_t loadState() const { return loadState_; }
    MenuList* list() const { return list_.get(); }
    const std::vector<std::unique_ptr<CampaignListItem>>& rows() const { return rows_; }
    Kestra::Graphics2D::String2D* description() const { return description_.get(); }
    Kestra::Graphics2D::String2D* title() const { return title_.get(); }

protected:
    CampaignSetupScreen(const CampaignServices& services, int mode, std::vector<int> campaignIds);
    CampaignServices services_;

    // Where the list goes, from create.
    virtual float listX() const = 0;
    virtual float listY() const = 0;
    virtual float listHeight() const;
    virtual int sessionKind() const { return GameModeSettings::kCampaignSession; }
    // Whether a start resets the working copy for a new campaign first.
    virtual bool resetsWorkingCopy() const { return true; }
    // Widgets after the list, added to the group in order.
    virtual void createExtras(MenuWidgetGroup&) {}
    virtual void destroyExtras() {}
    // Hot seat and the extras' visuals, after the background.
    virtual void enterExtras() = 0;
    virtual void leaveExtras() {}
    // The description's (none when null) and the title's shapes.
    virtual Kestra::CountedRef<Kestra::Graphics2D::String2D> makeDescription() const = 0;
    virtual Kestra::CountedRef<Kestra::Graphics2D::String2D> makeTitle() const = 0;
    // The settings between the reset and the campaign id.
    virtual void applyChoices() {}

private:
    // Pixels between the list's bar and the description, and between its lines and the edge of
    // their backing.
    static constexpr int kDescriptionGap = 16, kDescriptionMargin = 6;
    // The direction keys while the list has the focus: Up and Down step its selection, and past
    // its ends, as Left and Right do, take the focus to the widgets beside it; true when a key
    // was used.
    bool handleListKeys();
    // The description moved right of the list's bar when it would lie over it, its box cut to end
    // inside the view.
    void keepClearOfTheList(Kestra::Graphics2D::String2D& text) const;

    int mode_;
    std::vector<int> campaignIds_;
    std::vector<std::unique_ptr<CampaignListItem>> rows_;
    std::vector<ListItem*> rowView_;
    std::unique_ptr<MenuList> list_;
    std::unique_ptr<MenuWidgetGroup> group_;
    std::unique_ptr<SpritePanel> background;
    Kestra::CountedRef<Kestra::Graphics2D::String2D> title_;
    Kestra::CountedRef<Kestra::Graphics2D::String2D> description_;
    std::unique_ptr<SpriteHandle> descriptionBacking_;
    uint8_t loadState_ = Idle;
    bool startPushed_ = false;
};

// The campaigns for one player (mode 1); entering turns hot-seat play off.
class LargeCampaignScreen : public CampaignSetupScreen {
public:
    static constexpr int kCampaigns[] = {28, 2, 3, 0, 1, 4, 5, 6, 7, 8, 9};
    explicit LargeCampaignScreen(const CampaignServices& services);

protected:
    float listX() const override;
    float listY() const override;
    void enterExtras() override;
    Kestra::CountedRef<Kestra::Graphics2D::String2D> makeDescription() const override;
    Kestra::CountedRef<Kestra::Graphics2D::String2D> makeTitle() const override;
};

// The two-player campaigns (mode 3), co-operative or not, with the second option; hot-seat play
// stays as the two-player screen left it.
class MultiCampaignScreen : public CampaignSetupScreen {
public:
    static constexpr int kCampaigns[] = {10, 11, 12, 13, 14};
    explicit MultiCampaignScreen(const CampaignServices& services);

    MenuCheckbox* cooperative() const { return cooperative_.get(); }
    MenuCheckbox* secondOption() const { return secondOption_.get(); }

protected:
    float listX() const override;
    float listY() const override;
    void createExtras(MenuWidgetGroup& group) override;
    void destroyExtras() override;
    void enterExtras() override;
    void leaveExtras() override;
    Kestra::CountedRef<Kestra::Graphics2D::String2D> makeDescription() const override;
    Kestra::CountedRef<Kestra::Graphics2D::String2D> makeTitle() const override;
    void applyChoices() override;

private:
    std::unique_ptr<MenuCheckbox> cooperative_;
    std::unique_ptr<MenuCheckbox> secondOption_;
};

// The quick campaigns (mode 2): a turn time, a battle time and a number of actions per turn chosen
// from menus, and automatic city management. A start keeps the working copy's limits. No slot
// screen opens it in this game; it is complete for when one does.
class QuickCampaignScreen : public CampaignSetupScreen {
public:
    static constexpr int kCampaigns[] = {16, 17, 18, 19, 20};
    enum Choice : uint8_t { TurnTime = 0, BattleTime = 1, Actions = 2 };
    static constexpr float kButtonTops[3] = {50, 117, 184};
    // The values of each choice, in menu order; 0 is "no limit" (Unlimited).
    static constexpr uint16_t kValues[3][4] = {{0, 60, 100, 200}, {0, 30, 45, 60}, {0, 3, 4, 5}};
    explicit QuickCampaignScreen(const CampaignServices& services);

    void render() override;
    // Sets the choice's value in the settings and shows it on its button.
    void choose(Choice choice, uint8_t index);
    // The menu of a choice's values at its button.
    void openMenu(Choice choice);
    // A value's text on its button; null for a value the menus do not offer.
    const wchar_t* valueText(Choice choice, uint16_t value) const;

    MenuCheckbox* autoCities() const { return autoCities_.get(); }
    MenuButton* button(Choice choice) const { return buttons_[choice].get(); }

protected:
    float listX() const override;
    float listY() const override;
    float listHeight() const override;
    int sessionKind() const override { return GameModeSettings::kQuickCampaignSession; }
    bool resetsWorkingCopy() const override { return false; }
    void createExtras(MenuWidgetGroup& group) override;
    void destroyExtras() override;
    void enterExtras() override;
    void leaveExtras() override;
    Kestra::CountedRef<Kestra::Graphics2D::String2D> makeDescription() const override { return nullptr; }
    Kestra::CountedRef<Kestra::Graphics2D::String2D> makeTitle() const override;
    void applyChoices() override;

private:
    std::unique_ptr<MenuCheckbox> autoCities_;
    std::array<std::unique_ptr<MenuButton>, 3> buttons_;
    std::array<Kestra::CountedRef<Kestra::Graphics2D::String2D>, 3> labels_;
};
