// The finance report's card over a player's turn finances.
#include "tests/game/world/WorldKits.h"

#include "game/campaign/FinanceReport.h"
#include "game/ui/BasicTextCard.h"
#include "game/ui/RUSureDialog.h"

using WorldTest::PlayersFixture;
using WorldTest::hex;

namespace {

using PlayersTest = PlayersFixture;

}  // namespace

TEST_F(PlayersTest, FinancesTruncateEachUpkeepAndTheCardShowsADeficitAsNegative)
{
    const std::string texts = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<texts>"
                              "<textgroup id=\"11\" count=\"70\"><text id=\"49\">Turn of %ls</text>"
                              "<text id=\"69\">%d %d %d %d</text></textgroup>"
                              "<textgroup id=\"8\" count=\"44\"><text id=\"1\">Media</text></textgroup></texts>\n";
    ASSERT_TRUE(TextsManager::instance()->textStore().parse(texts.data(), texts.size()));
    WorldTest::adoptPlainUpkeep();
    makeMap(16, 3);
    Player* human = addPlayer(1);
    players().makeHuman(human);
    GameModeSettings::instance()->setDifficulty(0);
    for (int i = 0; i < 7; ++i)
        addArmy(1, hex(i, 0), {0});  // 7 armies of upkeep 10
    City* city = addCity(1, hex(0, 2));
    city->setPopulation(0);  // it earns only its base income of 5
    for (int i = 0; i < 5; ++i)
        city->garrison().addUnit(std::make_unique<UnitLite>(1, 0, 0, 10), true);  // 50 gold of garrison
    // 70 x 0.1 = 7; 40 x 0.025 = 1; 50 x 0.035 = 1.75 -> 1.
    EXPECT_EQ(players().turnExpenses(human), 9);
    players().computeFinances(human);
    const PlayersManager::Finances* f = players().finances(human->id());
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->armyUpkeep, 7);
    EXPECT_EQ(f->buildingUpkeep, 1);
    EXPECT_EQ(f->garrisonUpkeep, 1);
    EXPECT_EQ(f->net(), 5 - 9);
    showFinanceReport(BattleServices::fromSingletons(), human, true);
    const auto& requests = RUSureDialog::instance()->requests();
    ASSERT_EQ(requests.size(), 1u);
    const auto* card = dynamic_cast<const BasicTextCard*>(requests.front().card.get());
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->text(), L"Turn of Media\n5 1 8 -4");
    EXPECT_TRUE(requests.front().opaqueBackdrop);
    EXPECT_EQ(requests.front().mode, RUSureDialogRequest::OkOnly);

    GameModeSettings::instance()->setDifficulty(1);
    EXPECT_EQ(players().turnExpenses(human), 14 + 2 + 3);
    Player* computer = addPlayer(2);
    EXPECT_EQ(players().turnExpenses(computer), 0);
    showFinanceReport(BattleServices::fromSingletons(), computer, false);  // no record: no card
    EXPECT_EQ(requests.size(), 1u);
    players().clear();  // the records go with the players
    addPlayer(3);
    EXPECT_EQ(players().finances(0), nullptr);
}

// A turn whose upkeep the treasury cannot pay leaves it at 0: the card says how much went unpaid
// and what it cost, and a turn the treasury pays says nothing of it.
TEST_F(PlayersTest, ABankruptTurnsCardSaysWhatWentUnpaidAndWhatItCost)
{
    const std::string texts = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<texts>"
                              "<textgroup id=\"11\" count=\"110\"><text id=\"49\">Turn of %ls</text>"
                              "<text id=\"69\">%d %d %d %d</text><text id=\"105\">%d unpaid</text></textgroup>"
                              "<textgroup id=\"8\" count=\"44\"><text id=\"1\">Media</text></textgroup></texts>\n";
    ASSERT_TRUE(TextsManager::instance()->textStore().parse(texts.data(), texts.size()));
    WorldTest::adoptPlainUpkeep();
    GameModeSettings::instance()->setDifficulty(0);
    makeMap(16, 3);
    Player* human = addPlayer(1);
    players().makeHuman(human);
    for (int i = 0; i < 7; ++i)
        addArmy(1, hex(i, 0), {0});
    City* city = addCity(1, hex(0, 2));
    city->setPopulation(0);
    for (int i = 0; i < 5; ++i)
        city->garrison().addUnit(std::make_unique<UnitLite>(1, 0, 0, 10), true);
    const auto card = [&](uint16_t gold) {
        RUSureDialog::instance()->withdraw(nullptr);
        CitiesManager::instance()->playerCities(1).gold = gold;
        CitiesManager::instance()->playerCities(1).goldCap = 120;
        city->setPopulation(0);  // the city grows each turn; its income stays 5
        // As a turn ends: the figures of the card, then the turn's payments.
        players().computeFinances(human);
        CitiesManager::instance()->processTurn(1);
        showFinanceReport(BattleServices::fromSingletons(), human, false);
        const auto& requests = RUSureDialog::instance()->requests();
        const auto* shown = requests.empty() ? nullptr : dynamic_cast<const BasicTextCard*>(requests.back().card.get());
        return shown ? shown->text() : L"";
    };
    // 5 in, 9 out: 4 short with nothing in the treasury, 1 short with 3 in it.
    EXPECT_EQ(card(0), L"Turn of Media\n5 1 8 -4\n4 unpaid");
    EXPECT_EQ(CitiesManager::instance()->playerCities(1).gold, 0);
    EXPECT_EQ(card(3), L"Turn of Media\n5 1 8 -4\n1 unpaid");
    EXPECT_EQ(card(20), L"Turn of Media\n5 1 8 -4");
    EXPECT_EQ(CitiesManager::instance()->playerCities(1).gold, 16);
    // A bankrupt turn is forgotten with the campaign: the next one's card says nothing of it.
    card(0);
    CitiesManager::instance()->clearCities();
    EXPECT_FALSE(CitiesManager::instance()->playerCities(1).bankrupt) << "a bankruptcy outlived its campaign";
}
