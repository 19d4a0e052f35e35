// Hand-made adjustments of the computer players per campaign: the grace period before they attack, the opening attitudes between chosen nations, scripted armies and garrisons, and the preparation of their cities at a campaign's start.
#pragma once
#include "game/ai/AIServices.h"
#include "game/framework/Difficulty.h"

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

class AIManager;
class Army;
class CityBuildPlanner;
class HexMap;

// The AI's manager keeps the script of its campaign and hands it its services.
class ScenarioAIScript {
public:
    static constexpr int kQBabylon = 28;

    // A computer nation's army placed at a campaign's start: its nation, hex and the least
    // difficulty (0 easy, 1 normal, 2 hard) that places it.
    struct ScriptedArmy {
        uint8_t key;
        uint8_t column;
        uint8_t row;
        uint8_t leastDifficulty;
        uint16_t position() const { return uint16_t(column | (row << 8)); }
    };
    // A city changed at a campaign's start: a building ensured (-1 none), its garrison cleared
    // first when asked, then units added as (unit type, count) in order.
    struct ScriptedCity {
        uint8_t column;
        uint8_t row;
        int ensureKind;
        bool clearGarrison;
        std::vector<std::pair<uint8_t, uint8_t>> units;
        uint16_t position() const { return uint16_t(column | (row << 8)); }
    };

    // The campaigns with scripted armies or cities; the armies of one, in placement order (10 to 15
    // have a co-operative list); the cities changed in one.
    static const std::vector<int>& scriptedCampaigns();
    static const std::vector<ScriptedArmy>& scriptedArmies(int campaignId, bool cooperative);
    static const std::vector<ScriptedCity>& scriptedCities(int campaignId);

    ScenarioAIScript(const AIServices& services, AIManager& manager);
    ScenarioAIScript(const ScenarioAIScript&) = delete;
    ScenarioAIScript& operator=(const ScenarioAIScript&) = delete;
    // The seed is drawn again (next value mod 3517) at its next use: each campaign draws its own,
    // so grace periods do not depend on what ran before in the same program.
    void reset() { seed_.reset(); }
    uint32_t seed();
    void setSeed(uint32_t seed) { seed_ = seed; }
    // The seed if one was drawn (or set), to be put back as it was.
    const std::optional<uint32_t>& drawnSeed() const { return seed_; }
    void restoreSeed(const std::optional<uint32_t>& seed) { seed_ = seed; }

    // The grace period: always in campaign 28; else while the turn count is below
    // ((id + campaign) x seed) mod 5 + DIP_TURNS_WITHOUT_ATTACK of the difficulty.
    bool forbidsAttack(uint8_t playerId, uint16_t turnCount);
    // The opening attitudes of campaigns 0 and 3, after the random opening relations.
    void scriptRelations();
    // A signed magnitude m gives |m| + (draw mod (101 - |m|)) with m's sign.
    static int drawAttitude(int magnitude);
    // Nothing below the least difficulty, or when a key names no player.
    void setAttitudeRandom(int keyA, int keyB, int magnitude, Difficulty leastDifficulty);
    // Every human toward the key's nation, a value drawn for each; above 80 lowered by 20, below -90
    // raised by 15.
    void setHumanAttitudes(int key, int magnitude, Difficulty leastDifficulty);

    // The campaign's scripted armies, each where it may stand; the number placed.
    int placeScriptedArmies(const HexMap* map);
    // One entry: nothing below its difficulty, for a nation no computer plays or without a city to
    // recruit in, on a hex an army cannot take (off the map, blocked, closed, a city or an army)
    // or past the nation's army quota; a skipped entry is logged. The army gets 4 or 5 recruits of
    // the nation's city that can recruit the most types, and is never placed empty.
    bool addScriptedArmy(const ScriptedArmy& entry, const HexMap* map);
    // The campaign's fixed garrisons and buildings; hexes off the map or without a city are skipped.
    void placeScenarioUnits(HexMap* map);

    // A computer city at a campaign's start (with automatic city management only): garrison
    // cleared, every building but the TownHall gone, a new plan, then extra builds, boosts and
    // recruits by difficulty (campaign 28: one recruit and the owner's gold at 60). The AI's
    // records then follow the new garrison.
    void preparePlanner(CityBuildPlanner& planner);
    // Extra builds: b + z easy, 1 + b + z normal, 4 + b + z hard (b a drawn bit, z 1 in campaign 0).
    uint8_t extraBuildCount();
    // Recruits: 2 + b easy, 3 + b normal, 4 + b hard (b a drawn bit); 6 in campaign 0, undrawn.
    uint8_t recruitCount();
    // Up to `count` units the planner chooses (none becoming type 1) at its city's experience,
    // added quietly; an army holding 6 drops the rest. The number added.
    int addRecruits(Army& army, CityBuildPlanner& planner, int count);
    // The planner's next build stands at once, `count` times.
    void runExtraBuilds(CityBuildPlanner& planner, int count);
    // Maybe a Vault (an owner of fewer than 3 cities and no Vault, 1 in 3), else maybe a
    // Fortification raised a level per difficulty step (15, 30, 50 % by difficulty).
    void boostCities(CityBuildPlanner& planner);

private:
    int campaign() const;
    Difficulty difficulty() const;

    AIServices services_;
    // Told of the attitudes the script sets and the garrisons it changes.
    AIManager& manager_;
    std::optional<uint32_t> seed_;
};
