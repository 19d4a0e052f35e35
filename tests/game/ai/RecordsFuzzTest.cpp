// The AI's save records damaged every way: each truncation is refused with nothing changed, each flipped bit is read into a sound state that saves back the same.
#include "AIFixture.h"

#include "game/ai/BuildOrderTable.h"
#include "game/world/CampaignRules.h"
#include "game/world/CitiesManager.h"
#include "game/world/City.h"

#include <cmath>
#include <random>
#include <set>

using namespace AITest;

namespace {

// Checks how saved AI state survives damage by saving a live object to bytes, damaging the bytes
// and reading them back into the same object. A record cut short has to be refused and leave the
// object saving the very same bytes. A full-length record with flipped bits has to be accepted,
// and its values have to end up in range. The damaged copies are read one after another with no
// reset between them, so each read starts from the state the last one left.
std::vector<uint8_t> recordOf(const Serializable& object)
{
    return object.record();
}

// Every single flipped bit, then a fixed run of buffers with several flipped bits.
std::vector<std::vector<uint8_t>> damagedCopies(const std::vector<uint8_t>& record)
{
    std::vector<std::vector<uint8_t>> copies;
    // Bits count from the top of each byte: bit 10 is in byte 1 with mask 0x20.
    for (size_t bit = 0; bit < record.size() * 8; ++bit) {
        copies.push_back(record);
        copies.back()[bit / 8] ^= uint8_t(0x80 >> (bit % 8));
    }
    // The fixed seed repeats the same damage on each run, so a failure can be reproduced.
    std::mt19937 draws(28);
    for (int n = 0; n < 300; ++n) {
        copies.push_back(record);
        // The eight draws may hit one bit twice and undo it, so a copy can differ in fewer than
        // eight bits. The record must not be empty, as the draw is taken modulo its bit count.
        for (int flips = 0; flips < 8; ++flips) {
            const size_t bit = draws() % (record.size() * 8);
            copies.back()[bit / 8] ^= uint8_t(0x80 >> (bit % 8));
        }
    }
    return copies;
}

class RecordsFuzz : public AIFixture {
protected:
    // Four nations, 0 human; computer 1 holds two cities with their planners and some cooldowns.
    AIPlayer* setUp()
    {
        makeMap(16, 2);
        addNations(4, {0});
        addCity(1, hex(9, 1));
        CitiesManager::instance()->indexCities();
        AIPlayer* player = computer(1);
        player->initForCampaign(map.get(), &rules);
        player->startWarCooldown(0);
        player->startWarCooldown(3);
        player->setPeaceOfferTurn(0, 7);
        for (uint8_t a = 1; a < 4; ++a)
            for (uint8_t b = 0; b < a; ++b) {
                // The six pairs get six different attitudes, from 0 for (3, 2) to 90 for (3, 0),
                // and pairs with an odd sum of ids are at war.
                ai().setAttitude(a, b, float(a * 30 - b * 45));
                ai().setRelationState(a, b, (a + b) % 2);
            }
        return player;
    }

    CampaignRules rules;
};

TEST_F(RecordsFuzz, RelationsRecordsReadSoundOrNotAtAll)
{
    setUp();
    const std::vector<uint8_t> record = recordOf(ai());
    ASSERT_EQ(record.size(), AIManager::kRecordSize);
    for (size_t size = 0; size < record.size(); ++size) {
        EXPECT_FALSE(ai().read(std::vector<uint8_t>(record.begin(), record.begin() + long(size)))) << size;
        ASSERT_EQ(recordOf(ai()), record) << "changed by a record of " << size << " bytes";
    }
    for (const std::vector<uint8_t>& damaged : damagedCopies(record)) {
        ASSERT_TRUE(ai().read(damaged));
        for (uint8_t a = 1; a < 4; ++a)
            for (uint8_t b = 0; b < a; ++b) {
                const float attitude = ai().storedAttitude(a, b);
                ASSERT_TRUE(std::isfinite(attitude) && attitude >= -100.0f && attitude <= 100.0f) << attitude;
                ASSERT_LE(ai().relationState(a, b), 1);
            }
        // The damaged copy is not compared with what is saved from it, since reading may have
        // changed bad values; from this first save on, the bytes have to stay the same.
        const std::vector<uint8_t> saved = recordOf(ai());
        ASSERT_TRUE(ai().read(saved));
        ASSERT_EQ(recordOf(ai()), saved);
    }
}

TEST_F(RecordsFuzz, ComputerPlayerRecordsReadSoundOrNotAtAll)
{
    AIPlayer* player = setUp();
    const std::vector<uint8_t> record = recordOf(*player);
    ASSERT_EQ(record.size(), AIPlayer::recordSize(2));
    for (size_t size = 0; size < record.size(); ++size) {
        EXPECT_FALSE(player->read(std::vector<uint8_t>(record.begin(), record.begin() + long(size)))) << size;
        ASSERT_EQ(recordOf(*player), record) << "changed by a record of " << size << " bytes";
    }
    const BuildOrderTable& orders = BuildOrderTable::instance();
    for (const std::vector<uint8_t>& damaged : damagedCopies(record)) {
        ASSERT_TRUE(player->read(damaged));
        // One planner for each city the player owns, each within its ranges.
        std::set<const City*> planned;
        for (const auto& planner : player->cityAI().planners()) {
            ASSERT_EQ(planner->city()->ownerIndex(), player->id());
            // insert reports false for a city met before; with the count check after the loop this
            // leaves one planner for each city.
            ASSERT_TRUE(planned.insert(planner->city()).second);
            for (float w : {planner->valueWeight(), planner->rarityWeight()})
                ASSERT_TRUE(w >= 0.0f && w <= 1.0f) << w;
            ASSERT_TRUE(planner->reservedUnit() <= 27 || planner->reservedUnit() == CityBuildPlanner::kNoUnit);
            // The limit of the stage depends on the category and variant, which the damage may
            // have changed too.
            ASSERT_LT(planner->stage(), orders.stageCount(planner->category(), planner->variant()));
            ASSERT_LE(planner->delay(), 3);
        }
        ASSERT_EQ(planned.size(), player->cities().size());
        const std::vector<uint8_t> saved = recordOf(*player);
        ASSERT_EQ(saved.size(), record.size());
        ASSERT_TRUE(player->read(saved));
        ASSERT_EQ(recordOf(*player), saved);
    }
}

}  // namespace
