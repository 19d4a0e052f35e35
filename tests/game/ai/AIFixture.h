// Strategic AI tests' ground: the world fixture with unit values, message and nation texts, a card recorder and draw counting.
#pragma once
#include "tests/game/ai/AIWorldFixture.h"

#include "engine/core/GameRandom.h"
#include "game/ai/AIManager.h"
#include "game/ai/AIPlayer.h"
#include "game/world/StrategicPoint.h"
#include "game/framework/GameModeSettings.h"
#include "game/framework/TextsManager.h"
#include "game/framework/TuningParams.h"
#include "game/world/ArmiesManager.h"
#include "game/world/Building.h"
#include "game/world/CitiesManager.h"
#include "game/world/City.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace AITest {

using WorldTest::hex;

// The cards the AI shows, in order.
class CardRecorder : public AICardSink {
public:
    struct Card {
        std::wstring text;
        int mode;
        Callback ok;
    };
    void showCard(const std::wstring& text, int mode, Callback ok) override { cards.push_back({text, mode, ok}); }
    std::vector<Card> cards;
};

// Counts the ends of computer turns.
class TurnSink : public AITurnSink {
public:
    void endAITurn() override { ++ends; }
    int ends = 0;
};

// Every unit type is worth 6 a unit of ten men (melee 6, nothing else).
inline void adoptPlainUnits() { WorldTest::adoptUnitTable(WorldTest::plainUnitTable(6, 0)); }

// City rules of round numbers: every building 100 / 200 / 300 gold over two, three and four turns
// (a Vault needs a Market), every unit 100 gold, the dear type 300 when given.
inline void adoptPlainCityRules(int dearUnitType = -1)
{
    BuildingSpecTable specs;
    for (int kind = 0; kind < 24; ++kind) {
        if (kind == KindEmptySlot || kind == KindNone)
            continue;
        BuildingSpec& spec = specs[kind];
        spec.levelCount = 3;
        spec.gold = {100, 200, 300};
        spec.turns = {2, 3, 4};
    }
    specs[KindVault].requirements[0] = BuildingRequirements{0, {{KindMarket, 0}}};
    UnitCostTable costs;
    for (int type = 0; type < 28; ++type)
        costs[type] = UnitCost{100, 5, 2};
    if (dearUnitType >= 0 && dearUnitType < 28)
        costs[dearUnitType].gold = 300;
    CitiesManager::instance()->adoptTables({}, specs, costs);
}

// The texts the AI's cards use: group 11 messages naming their own id, and nation names "N<key>".
inline void loadAITexts()
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<texts><textgroup id=\"11\" count=\"71\">"
                      "<text id=\"6\">war 6 %ls</text><text id=\"52\">war 52 %ls %ls</text>"
                      "<text id=\"30\">war 30 %ls</text>"
                      "<text id=\"24\">peace 24 %ls</text><text id=\"70\">peace 70 %ls %ls</text>"
                      "<text id=\"17\">tribute 17 %d %ls</text><text id=\"53\">tribute 53 %ls %d %ls</text>"
                      "</textgroup><textgroup id=\"8\" count=\"44\">";
    for (int key = 0; key < 44; ++key)
        xml += "<text id=\"" + std::to_string(key) + "\">N" + std::to_string(key) + "</text>";
    xml += "</textgroup></texts>\n";
    TextsManager::instance()->textStore().parse(xml.data(), xml.size());
}

// The generator's state, to pin draws and to count them.
struct RandomState {
    uint16_t words[4];
    static RandomState now()
    {
        return {{Kestra::GameRandom::value1(), Kestra::GameRandom::carry1(), Kestra::GameRandom::value2(),
                 Kestra::GameRandom::carry2()}};
    }
    void restore() const { Kestra::GameRandom::setState(words[0], words[1], words[2], words[3]); }
    bool operator==(const RandomState&) const = default;
};

// The number of draws taken since `from` (at most `limit`; -1 beyond).
inline int drawsSince(const RandomState& from, int limit = 64)
{
    const RandomState current = RandomState::now();
    RandomState probe = from;
    probe.restore();
    for (int n = 0; n <= limit; ++n) {
        if (RandomState::now() == current) {
            current.restore();
            return n;
        }
        Kestra::GameRandom::next();
    }
    current.restore();
    return -1;
}

// The next n draws from the current state, the state left unchanged.
inline std::vector<uint32_t> peekDraws(int n)
{
    const RandomState at = RandomState::now();
    std::vector<uint32_t> draws;
    for (int i = 0; i < n; ++i)
        draws.push_back(Kestra::GameRandom::next());
    at.restore();
    return draws;
}

class AIFixture : public WorldTest::AIWorldFixture {
protected:
    AIFixture() { startServices(); }
    ~AIFixture() override { AIManager::instance()->setCardSink(nullptr); }

    // A world made afresh, as a new test would find it: no map, the services destroyed and started
    // again as the fixture starts them.
    void freshServices()
    {
        map.reset();
        WorldTest::destroyServicesAndAI();
        startServices();
    }

    // A city on the position with the buildings in slots 0 on, the other slots free up to `open`
    // and closed above.
    City* cityWithSlots(int owner, uint16_t position, const std::vector<City::Slot>& buildings, uint8_t open = 6)
    {
        std::array<City::Slot, City::kSlotCount> slots;
        for (uint8_t i = 0; i < open; ++i)
            slots[i] = {KindEmptySlot, 0};
        uint8_t i = 0;
        for (const City::Slot& b : buildings)
            slots[i++] = b;
        City* city = CitiesManager::instance()->addCity(
            owner, std::make_unique<City>("City", owner, slots, std::vector<uint16_t>{}), position);
        if (HexNode* n = map->nodeAtPos(position))
            n->setCity(city);
        return city;
    }

    // Players of keys 0.. in id order, each alive through a city at (id, 0) unless told otherwise;
    // the listed ids are made human.
    void addNations(int count, std::vector<int> humans = {}, bool withCities = true)
    {
        if (!map)
            makeMap(16, 4);
        for (int key = 0; key < count; ++key)
            addPlayer(key);
        for (int id : humans)
            PlayersManager::instance()->makeHuman(PlayersManager::instance()->playerById(GameData::PlayerId(uint8_t(id))));
        if (withCities)
            for (int key = 0; key < count; ++key)
                addCity(key, hex(key, 0));
        CitiesManager::instance()->indexCities();
        AIManager::instance()->resetRelationTables();
        for (AIPlayer* ai : PlayersManager::instance()->aiPlayers())
            ai->initForCampaign(map.get(), nullptr);
    }

    static AIManager& ai() { return *AIManager::instance(); }
    static const AIServices& services() { return ai().services(); }
    static AIPlayer* computer(uint8_t id) { return PlayersManager::instance()->aiPlayerById(id); }

    CardRecorder cards;

private:
    void startServices()
    {
        TuningParams::current() = TuningParams{};
        adoptPlainUnits();
        loadAITexts();
        AIManager::instance()->setCardSink(&cards);
        Kestra::GameRandom::setState(1234, 5, 678, 9);
    }
};

}  // namespace AITest
