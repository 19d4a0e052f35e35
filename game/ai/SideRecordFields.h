// The fields of a save slot's side record ("slotN.ai"), one description that writes, reads, sizes and checks it.
#pragma once
#include "game/ai/AIManager.h"
#include "game/ai/AIPlayer.h"
#include "game/ai/CityAIManager.h"
#include "game/ai/CityBuildPlanner.h"
#include "game/framework/BitRecordFields.h"
#include "game/world/Army.h"
#include "game/world/CampaignRules.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace SideRecord {

// One field as the record keeps it: a little-endian word of whole bytes holding a whole number or
// a float (its width a multiple of 8 bits); the values the game writes into it (null: every value
// of the width; a float: every finite one) and what a check says of another.
using BitRecord::Field;
// Why a record with `value` in this field is refused: the field's fault, then its name.
std::string faultOf(const Field& field, uint64_t value);

// What the record holds, every field as a value. An army is named by its place in the list of all
// armies, a garrison by its city's index with `kGarrisonBit`.
inline constexpr uint16_t kGarrisonBit = 0x8000;
inline constexpr uint16_t kNoArmy = 0xFFFF;
// A player, city or army not there.
inline constexpr uint8_t kNone = 255;

struct Header {
    uint32_t marker = 0;
    uint16_t version = 0;
    uint64_t image = 0;  // the fingerprint of the slot image the record was written with
    uint32_t length = 0; // of the payload
};

struct PlayerEntry {
    float totalStrength = 0.0f;
    float strongestArmy = 0.0f;
    std::vector<uint8_t> cities;  // city indexes in the player's order
};

struct ArmyEntry {
    Army::WorkingState state;
    uint16_t groupNext = kNoArmy;
};

struct Contribution {
    uint16_t army = 0;
    float value = 0.0f;
};

struct CityEntry {
    float threat = 0.0f;
    float ownStrength = 0.0f;
    std::vector<Contribution> enemy;
    std::vector<Contribution> own;
};

struct PlannerEntry {
    uint8_t city = kNone;
    CityBuildPlanner::WorkingState state;
};

struct ComputerEntry {
    uint8_t id = 0;
    AIPlayer::WorkingState player;
    CityAIManager::WorkingState cityAI;
    std::vector<PlannerEntry> planners;
};

struct Payload {
    std::array<uint16_t, 4> random{};
    std::array<uint16_t, 4> shuffle{};
    std::vector<PlayerEntry> players;  // by player id
    uint64_t lastSerial = 0;
    uint16_t fieldArmies = 0;
    uint8_t garrisons = 0;
    std::vector<ArmyEntry> armies;  // the field armies in list order, then the garrisons
    std::vector<uint8_t> strengthRanking;
    bool strengthSorted = false;
    std::vector<uint8_t> wealthRanking;
    bool wealthSorted = false;
    std::vector<CityEntry> cities;
    AIManager::WorkingState::Memory ai;
    std::vector<CampaignRules::ObjectiveProgress> objectives;
    std::vector<ComputerEntry> computers;
};

// The record: the header, the payload and the record's own fingerprint, sealed, for the slot image
// of fingerprint `image`.
std::vector<uint8_t> write(uint64_t image, const Payload& payload);
// The bytes `write` gives for this payload.
size_t sizeOf(const Payload& payload);

// The image fingerprint of a whole record: its marker, version and length hold and its own
// fingerprint matches. False otherwise, with the reason.
bool readSealed(const std::vector<uint8_t>& record, uint64_t& image, std::string& why);
// A whole record read into `payload`: every count within the record, every field's value one the
// game writes, nothing left over. False otherwise, with the reason; a field refused is named.
bool read(const std::vector<uint8_t>& record, uint64_t& image, Payload& payload, std::string& why);
// A whole record bound to the image of fingerprint `image` instead, sealed again.
std::vector<uint8_t> rebound(const std::vector<uint8_t>& record, uint64_t image);

// A field at its place in a record: the field and its first bit (a multiple of 8).
using BitRecord::Placed;
// The fields of a record in the order they are written, as far as its counts can be read.
std::vector<Placed> layout(const std::vector<uint8_t>& record);

}  // namespace SideRecord
