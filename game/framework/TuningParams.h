// The tuning values of the computer players and of a few battle rules, with their built-in
// defaults; 36 of them can be set by "params.cfg".
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

struct TuningParams {
    using SummonTable = std::array<std::array<uint8_t, 4>, 4>;

    // --- Keys of "params.cfg", named by their key.
    // AIParam/diplomacy
    uint8_t DIP_MAX_GOLD_PERCENTEGE_FOR_TRIBUTE_PER_PLAYER = 40;
    uint8_t DIP_TRIBUTE_PAYING_MIN_PEACE_OFFER_DELTA = 1;
    uint8_t DIP_HUMAN_PEACE_STATE_TIME_LIMIT = 10;
    uint8_t DIP_HUMAN_PEACE_OFFER_OFFSET = 3;
    int32_t DIP_TURNS_WITHOUT_ATTACK_EASY = 8;
    int32_t DIP_TURNS_WITHOUT_ATTACK_NORMAL = 4;
    int32_t DIP_TURNS_WITHOUT_ATTACK_HARD = 1;
    int32_t DIP_DIFFICULTY_RATING_EASY = 20;
    int32_t DIP_DIFFICULTY_RATING_NORMAL = 12;
    int32_t DIP_DIFFICULTY_RATING_HARD = 6;
    // AIParam/summoning
    uint8_t AS_MINIMAL_GARRISON_SIZE_LEFT = 2;
    uint8_t AS_ARMY_SUMMON_PROBABILITY = 25;
    uint8_t AS_ARMY_EXCEPTIONAL_SUMMON_PROBABILITY = 15;
    uint8_t AS_ARMY_SUMMON_PROBABILITY_GIVEN_UNPROTECTED_CITY = 70;
    uint8_t AS_ARMY_FULL_GARRISON_SUMMON_PROBABILITY_BIAS = 12;
    uint8_t AS_SUMMON_TURN_DELAY = 3;
    uint8_t AS_STRONG_CITY_AI_SUMMONING_APPREHENSION_TOTAL_AI_COUNT = 3;
    uint8_t AS_MINIMAL_GARRISON_SIZE_LEFT_PARANOIC_MODE = 4;
    uint8_t AS_WEAK_UNIT_SUMMON_LIMIT = 2;
    uint8_t AS_SUMMON_STARTUP_DELAY = 3;
    uint8_t AS_SUMMON_PROHIBIT_THRESH = 65;
    // AIParam/city: computer players' prices by difficulty, and how they fall from the start turn
    // to the end turn of a campaign.
    float CS_CFLOAT_BUILDING_COST_MULTIPLIER_EASY = 1.25f;
    float CS_CFLOAT_BUILDING_COST_MULTIPLIER_NORMAL = 1.0f;
    float CS_CFLOAT_BUILDING_COST_MULTIPLIER_HARD = 0.75f;
    float CS_CFLOAT_BPCR_END_TURN_MULTIPLIER_EASY = 0.75f;
    float CS_CFLOAT_BPCR_END_TURN_MULTIPLIER_NORMAL = 0.5f;
    float CS_CFLOAT_BPCR_END_TURN_MULTIPLIER_HARD = 0.25f;
    uint8_t CS_BPCR_START_TURN = 10;
    uint8_t CS_BPCR_END_TURN = 130;
    // AIParam/battle: the stronger computer player's hit chance when two computer players fight.
    uint8_t BATTLE_BEST_AI_VS_OTHER_AI_HIT_CHANCE_EASY = 70;
    uint8_t BATTLE_BEST_AI_VS_OTHER_AI_HIT_CHANCE_NORMAL = 85;
    uint8_t BATTLE_BEST_AI_VS_OTHER_AI_HIT_CHANCE_HARD = 100;
    // GameParam/battle: men a garrison unit starts a battle with above its own, by Fortification.
    uint8_t NOFORT_HP_BATTLE_START_BONUS = 1;
    uint8_t FORT0_HP_BATTLE_START_BONUS = 2;
    uint8_t FORT1_HP_BATTLE_START_BONUS = 3;
    uint8_t FORT2_HP_BATTLE_START_BONUS = 4;

    // --- Values with built-in defaults only.
    // Strategic AI: relations, war and peace.
    float aggressionWarThreshold = 0.2f;
    uint8_t dislikeThreshold = 15;
    uint8_t initialAttitudeFloor = 10;
    uint8_t initialAttitudeSpread = 50;
    float loneWarAttitudeLimit = 70.0f;
    float loneWarChanceFactor = 0.15f;
    float peaceAggressionWeight = 0.2f;
    float peaceAttitudeFloor = -40.0f;
    float peaceBlend = 0.3f;
    float peaceRefusalPenalty = -10.0f;
    uint8_t rivalAttitudeOffset = 10;
    float stanceThreshold = 33.0f;
    float tributeAttitudeGoal = 2.0f;
    float tributeEstimateDivisor = 6.0f;
    uint8_t warCooldownBase = 8;
    uint8_t warCooldownSpread = 5;
    uint8_t warReadinessChance = 20;
    float humanBias = 0.2f;
    float humanBiasLow = 0.1f;
    // Strategic AI: targets, ratings and armies.
    uint8_t armyTargetRange = 10;
    uint8_t cityTargetCount = 10;
    uint8_t cityTargetRange = 25;
    uint8_t farHexRadius = 6;
    uint8_t humanTargetMinUnits = 4;
    uint8_t jointAttackRange = 3;
    float markedCityBonus = 2.0f;
    float mergeLeadWeight = 2.2f;
    float minProposalScore = 0.3f;
    float minScoreGain = 0.1f;
    uint8_t nearHexRadius = 3;
    float ownStrengthFactor = 0.95f;
    uint8_t ownStrengthRadius = 9;
    float ratingBase = 0.15f;
    float ratingCap = 5.0f;
    uint8_t smoothingPasses = 1;
    float targetSatisfiedScore = 0.5f;
    float threatBonus = 0.1f;
    float refillAlwaysShare = 0.4f;
    float refillLowShare = 0.1f;
    float refillMidShare = 0.25f;
    // Strategic AI: cities and summoning.
    float categoryOneShare = 0.35f;
    uint8_t holdGoldChance = 10;
    uint8_t lowGoldThreshold = 70;
    float plannerWeightJitter = 0.2f;
    uint16_t secureMinYears = 6;
    float secureThreatLevel = -40.0f;
    float unitRarityWeight = 0.65f;
    float unitValueWeight = 0.35f;
    // Summon chance by garrison size above AS_MINIMAL_GARRISON_SIZE_LEFT (1 to 4 units more).
    std::array<uint8_t, 4> summonChanceByGarrison{30, 60, 80, 100};
    // Chances of a new army's size by surplus units, as running sums of the weight rows (100),
    // (15, 85), (15, 70, 15), (10, 30, 40, 20).
    SummonTable summonSizeTable = cumulativeSummonSizes();
    // Tactical AI.
    float killWeight = 2.5f;
    float negativeRiskFactor = 0.5f;
    float closerHexMargin = 0.6f;
    float shooterSupportBonus = 0.6f;

    bool operator==(const TuningParams&) const = default;

    // The values the game runs on.
    static TuningParams& current();
    // Every value back to its default, then "params.cfg" over them (load, whose result it gives).
    static bool setDefaults();
    // Applies "params.cfg" from the archives to current(): a missing or empty file changes
    // nothing (and is named in the log); a damaged one changes nothing, the reason goes to the
    // log and the result is false.
    static bool load();
    // Applies a "params.cfg" document: each group element present sets every key of its group; a
    // key it lacks reads as 0, one that is not a number keeps its value (each such key is warned
    // about in the log). Integers keep the low bits of their width. False, with nothing changed,
    // when the document is damaged.
    static bool apply(TuningParams& values, const uint8_t* data, size_t size, std::string& error);

    static constexpr SummonTable cumulativeSummonSizes()
    {
        constexpr uint8_t weights[4][4] = {{100, 0, 0, 0}, {15, 85, 0, 0}, {15, 70, 15, 0}, {10, 30, 40, 20}};
        SummonTable table{};
        for (size_t row = 0; row < 4; ++row) {
            unsigned sum = 0;
            for (size_t column = 0; column < 4; ++column) {
                sum += weights[row][column];
                table[row][column] = uint8_t(sum);
            }
        }
        return table;
    }
};
