// The tutorials screen: the 25 tutorial hints in a list to read again, which were seen, a reset of
// the seen marks and the switch for automatic hints; kept in "settings.sav" when left.
#pragma once
#include "game/framework/IGameState.h"
#include "game/framework/SpritePanel.h"
#include "game/screens/TutorialListItem.h"
#include "game/ui/MenuButton.h"
#include "game/ui/MenuCheckbox.h"
#include "game/ui/MenuList.h"
#include "game/ui/MenuWidgetGroup.h"
#include "game/ui/UiServices.h"

#include <memory>
#include <vector>

class TutorialsScreen : public IGameState, public IListItemCollection {
public:
    static constexpr const wchar_t* kNotSavedText = L"The tutorial settings could not be saved.";
    static constexpr const wchar_t* kPendingText =
        L"Another copy of the game is busy with the saved games, or they cannot be locked: the tutorial settings are kept and written with the next save.";

    explicit TutorialsScreen(const UiServices& services) : services_(services) {}
    ~TutorialsScreen() override;

    void create() override;
    void destroy() override;
    void enter() override;
    // Also writes the hints' switch and seen marks into "settings.sav"; a failed write is said on
    // a card.
    void leave() override;
    void handleInput() override;
    void render() override;
    void update() override { }

    std::vector<ListItem*>& items() override { return rowPointers_; }

    TutorialListItem* row(int topic) const { return rows_.at(size_t(topic)).get(); }
    MenuButton* resetButton() const { return reset_.get(); }
    MenuCheckbox* hintsBox() const { return hints_.get(); }
    MenuList* list() const { return list_.get(); }
    MenuWidgetGroup* group() const { return group_.get(); }

private:
    UiServices services_;
    void onTopicChosen(ListItem* row);

    std::unique_ptr<SpritePanel> background_;
    std::vector<std::unique_ptr<TutorialListItem>> rows_;
    std::vector<ListItem*> rowPointers_;
    std::unique_ptr<MenuButton> reset_;
    std::unique_ptr<MenuCheckbox> hints_;
    std::unique_ptr<MenuList> list_;
    std::unique_ptr<MenuWidgetGroup> group_;
};
