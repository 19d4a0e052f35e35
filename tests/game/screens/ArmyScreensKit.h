// What the army screens' tests share: the game started over the built run folder with one nation
// that holds a city, armies of chosen units, the right button's frames, the cards' answers, and a
// campaign controller that keeps the armies handed to its positioning.
#pragma once
#include "game/campaign/CampaignMapScreenController.h"
#include "game/framework/TextsManager.h"
#include "game/framework/TooltipRegistry.h"
#include "game/ui/BasicTextCard.h"
#include "game/ui/ListItem.h"
#include "game/ui/RUSureDialog.h"
#include "game/world/ArmiesManager.h"
#include "game/world/Army.h"
#include "game/world/CitiesManager.h"
#include "game/world/City.h"
#include "game/world/PlayersManager.h"
#include "game/world/UnitLite.h"
#include "tests/game/screens/MenuScreensKit.h"

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace ArmyScreens {

// Keeps every army handed to its positioning, with the origin asked for.
class RecordingController : public CampaignMapScreenController {
public:
    void enterDefaultMode() override {}
    void enterSplitArmiesMode(Army*, uint8_t) override {}
    void enterPeekArmiesMode(Army*) override {}
    void enterPeekArmiesModeWith(Army*, uint8_t) override {}
    void enterMergeArmiesMode(Army*, Army*, uint8_t) override {}
    bool enterArmyPositioningMode(std::unique_ptr<Army> army, uint16_t origin) override
    {
        placed.push_back(std::move(army));
        origins.push_back(origin);
        return true;
    }
    void enterAttackMode(Army*, Army*, HexNode*) override {}
    void enterCityManagementMode(City*, uint8_t) override {}
    bool focusNode(float, float) override { return false; }
    void queueAction(std::unique_ptr<CampaignAction>) override {}
    void selectNode(HexNode*) override {}
    void scrollToAndSelect(uint16_t) override {}
    void refreshMinimap() override {}
    void refreshNodeInfo() override {}

    std::vector<std::unique_ptr<Army>> placed;
    std::vector<uint16_t> origins;
};

class Fixture : public MenuScreens::Fixture {
protected:
    static constexpr int kKey = 3;
    // A nation with no city: it may raise no army.
    static constexpr int kCitylessKey = 5;
    static constexpr uint16_t kCityHex = 0x0504;

    void SetUp() override
    {
        MenuScreens::Fixture::SetUp();
        if (HasFatalFailure())
            return;
        PlayersManager::instance()->addPlayer(kKey, true);
        PlayersManager::instance()->addPlayer(kCitylessKey, true);
        city = CitiesManager::instance()->addCity(kKey, std::make_unique<City>("Tarsa", kKey), kCityHex);
        ASSERT_TRUE(city);
        ASSERT_TRUE(ArmiesManager::instance()->canRaiseArmy(kKey));
        ASSERT_FALSE(ArmiesManager::instance()->canRaiseArmy(kCitylessKey));
    }

    // An army of the nation with units of the given types (10 men, experience 0).
    static std::unique_ptr<Army> army(std::initializer_list<int> types, int key = kKey, bool garrison = false)
    {
        auto made = std::make_unique<Army>(key, garrison, 0);
        for (int type : types)
            made->restoreUnit(std::make_unique<UnitLite>(key, type, 0, 10));
        return made;
    }
    static std::vector<int> types(const Army& army)
    {
        std::vector<int> list;
        for (const auto& unit : army.units())
            list.push_back(unit->type);
        return list;
    }
    static std::vector<const UnitLite*> units(const Army& army)
    {
        std::vector<const UnitLite*> list;
        for (const auto& unit : army.units())
            list.push_back(unit.get());
        return list;
    }

    // The centre of a unit's row.
    void pointAtRow(const ListItem& row) { pointTo(row.x + row.w / 2, row.y + row.h / 2); }
    void rightPressFrame() { input().onKeyDown(GInputManager::kRightButton, pointer), game.update(); }
    void rightHoldFrame() { input().onKeyHeld(GInputManager::kRightButton, pointer), game.update(); }
    void rightReleaseFrame() { input().onKeyUp(GInputManager::kRightButton, pointer), game.update(); }
    void moveFrame() { game.update(); }

    // The text of the card in front, or "" with none.
    static std::wstring frontCard()
    {
        const auto& requests = RUSureDialog::instance()->requests();
        if (requests.empty())
            return L"";
        const auto* card = dynamic_cast<const BasicTextCard*>(requests.front().card.get());
        return card ? card->text() : L"?";
    }
    static std::wstring message(TextId::Message id)
    {
        wchar_t buffer[256];
        TextsManager::instance()->formatMessage(buffer, 256, id);
        return buffer;
    }
    // Answers the card in front with Enter (OK) or Escape.
    void answer(bool ok) { keyFrame(ok ? 11 : 12); }
    static std::wstring tooltip()
    {
        auto* text = input().tooltip();
        return text ? text->text() : L"";
    }

    City* city = nullptr;
};

}  // namespace ArmyScreens
