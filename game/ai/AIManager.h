// The strategic AI's world object: the attitudes and war states between nations, and their 496-byte save record.
#pragma once
#include "engine/core/Singleton.h"
#include "game/framework/Serializable.h"

#include <cstdint>
#include <vector>

class AIManager : public Kestra::Singleton<AIManager>, public Serializable {
public:
    static constexpr uint16_t kRecordSize = 496;

    // The attitudes and war states of every pair of a registry of N players, in record order:
    // rows 1 to N-1, row i holding the partners 0 to i-1.
    struct Record {
        std::vector<float> attitudes;
        std::vector<uint8_t> states;
    };
    static bool decode(const uint8_t* bytes, size_t size, uint8_t playerCount, Record& record);
    // Attitudes lie in -100..100; states are 0 or 1.
    static bool isValid(const Record& record);

    AIManager() = default;

    const uint8_t* write(uint16_t& length) override;
    // Restores the tables for the current registry; a loaded game never runs the scenario set-up.
    bool read(std::vector<uint8_t> buffer) override;
    uint16_t saveSize() const override { return kRecordSize; }

    // Sizes both tables for the registry's players and zeroes them.
    void resetRelationTables();
    // The stored attitude and state of a pair, in either order; 0 outside the tables.
    float storedAttitude(uint8_t a, uint8_t b) const;
    int relationState(uint8_t a, uint8_t b) const;
    // Clamps to -100..100.
    void setAttitude(uint8_t a, uint8_t b, float attitude);
    bool isSetupDone() const { return setupDone_; }

private:
    // Index of a pair in the triangular tables; -1 when the tables do not hold it.
    long pairIndex(uint8_t a, uint8_t b) const;

    uint8_t tablePlayers_ = 0;
    std::vector<float> attitudes_;
    std::vector<int> relations_;
    bool setupDone_ = false;
};
