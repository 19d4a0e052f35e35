// The keys of "params.cfg".
#include "game/data/ParamsFormat.h"

namespace GameData::Params {

namespace {

// The first column of the table below. It is needed to tell keys apart, since a "battle" section
// occurs under both names.
constexpr const char* AI = "AIParam";
constexpr const char* Game = "GameParam";

// Each row gives the outer name, the section, the key and the width of its value. The strings are
// data, so their spelling, PERCENTEGE included, is part of the key and should not be tidied here
// alone. Widths can differ within one section: "diplomacy" mixes Byte with Int32 and "city" mixes
// Float with Byte, so a new row needs its own width rather than its neighbour's.
constexpr Key kKeys[] = {
    {AI, "diplomacy", "DIP_MAX_GOLD_PERCENTEGE_FOR_TRIBUTE_PER_PLAYER", Width::Byte},
    {AI, "diplomacy", "DIP_TRIBUTE_PAYING_MIN_PEACE_OFFER_DELTA", Width::Byte},
    {AI, "diplomacy", "DIP_HUMAN_PEACE_STATE_TIME_LIMIT", Width::Byte},
    {AI, "diplomacy", "DIP_HUMAN_PEACE_OFFER_OFFSET", Width::Byte},
    {AI, "diplomacy", "DIP_TURNS_WITHOUT_ATTACK_EASY", Width::Int32},
    {AI, "diplomacy", "DIP_TURNS_WITHOUT_ATTACK_NORMAL", Width::Int32},
    {AI, "diplomacy", "DIP_TURNS_WITHOUT_ATTACK_HARD", Width::Int32},
    {AI, "diplomacy", "DIP_DIFFICULTY_RATING_EASY", Width::Int32},
    {AI, "diplomacy", "DIP_DIFFICULTY_RATING_NORMAL", Width::Int32},
    {AI, "diplomacy", "DIP_DIFFICULTY_RATING_HARD", Width::Int32},
    {AI, "summoning", "AS_MINIMAL_GARRISON_SIZE_LEFT", Width::Byte},
    {AI, "summoning", "AS_ARMY_SUMMON_PROBABILITY", Width::Byte},
    {AI, "summoning", "AS_ARMY_EXCEPTIONAL_SUMMON_PROBABILITY", Width::Byte},
    {AI, "summoning", "AS_ARMY_SUMMON_PROBABILITY_GIVEN_UNPROTECTED_CITY", Width::Byte},
    {AI, "summoning", "AS_ARMY_FULL_GARRISON_SUMMON_PROBABILITY_BIAS", Width::Byte},
    {AI, "summoning", "AS_SUMMON_TURN_DELAY", Width::Byte},
    {AI, "summoning", "AS_STRONG_CITY_AI_SUMMONING_APPREHENSION_TOTAL_AI_COUNT", Width::Byte},
    {AI, "summoning", "AS_MINIMAL_GARRISON_SIZE_LEFT_PARANOIC_MODE", Width::Byte},
    {AI, "summoning", "AS_WEAK_UNIT_SUMMON_LIMIT", Width::Byte},
    {AI, "summoning", "AS_SUMMON_STARTUP_DELAY", Width::Byte},
    {AI, "summoning", "AS_SUMMON_PROHIBIT_THRESH", Width::Byte},
    {AI, "city", "CS_CFLOAT_BUILDING_COST_MULTIPLIER_EASY", Width::Float},
    {AI, "city", "CS_CFLOAT_BUILDING_COST_MULTIPLIER_NORMAL", Width::Float},
    {AI, "city", "CS_CFLOAT_BUILDING_COST_MULTIPLIER_HARD", Width::Float},
    {AI, "city", "CS_CFLOAT_BPCR_END_TURN_MULTIPLIER_EASY", Width::Float},
    {AI, "city", "CS_CFLOAT_BPCR_END_TURN_MULTIPLIER_NORMAL", Width::Float},
    {AI, "city", "CS_CFLOAT_BPCR_END_TURN_MULTIPLIER_HARD", Width::Float},
    {AI, "city", "CS_BPCR_START_TURN", Width::Byte},
    {AI, "city", "CS_BPCR_END_TURN", Width::Byte},
    {AI, "battle", "BATTLE_BEST_AI_VS_OTHER_AI_HIT_CHANCE_EASY", Width::Byte},
    {AI, "battle", "BATTLE_BEST_AI_VS_OTHER_AI_HIT_CHANCE_NORMAL", Width::Byte},
    {AI, "battle", "BATTLE_BEST_AI_VS_OTHER_AI_HIT_CHANCE_HARD", Width::Byte},
    {Game, "battle", "NOFORT_HP_BATTLE_START_BONUS", Width::Byte},
    {Game, "battle", "FORT0_HP_BATTLE_START_BONUS", Width::Byte},
    {Game, "battle", "FORT1_HP_BATTLE_START_BONUS", Width::Byte},
    {Game, "battle", "FORT2_HP_BATTLE_START_BONUS", Width::Byte},
};

}  // namespace

// The span views the constant table itself, in the order of its rows, and stays valid for the
// whole run, so callers may keep it. Its length comes from the array, so adding or removing a row
// needs no change here; code that addresses keys by position would notice a changed order.
std::span<const Key> keys()
{
    return kKeys;
}

}  // namespace GameData::Params
