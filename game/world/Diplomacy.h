// The relations between the registry's nations: an attitude and a war state for every pair, and the stance the world's rules read from them.
#pragma once
#include <cstdint>
#include <vector>

class Army;
class PlayersManager;

// Kept by the player registry; the strategic AI writes it (its events, its opening relations and
// its save record) and the world reads it (which armies may be passed). Players are named by
// their registry id.
class Diplomacy {
public:
    enum Stance : uint8_t { kHostile = 0, kNeutral = 1, kFriendly = 2 };
    // The war state of a pair, as the tables and a save record store it.
    enum class Relation : uint8_t { Peace = 0, War = 1 };

    explicit Diplomacy(const PlayersManager& players) : players_(players) {}
    Diplomacy(const Diplomacy&) = delete;
    Diplomacy& operator=(const Diplomacy&) = delete;

    // Both tables sized for the registry's players of the moment, every entry 0.
    void resetRelationTables();
    // Both tables emptied: no pair exists until they are sized again.
    void clear();
    // The number of players the tables were sized for.
    uint8_t tablePlayers() const { return tablePlayers_; }
    // The tables of a save record: triangular, rows 1 to players-1, row i holding the partners 0 to
    // i-1; states are 0 or 1.
    void restore(uint8_t players, std::vector<float> attitudes, const std::vector<uint8_t>& states);

    // Every pair accessor takes ids in either order; a pair outside the tables (an id not below
    // the table's players, or a player paired with itself) reads 0 and is never written.
    bool isPair(uint8_t a, uint8_t b) const { return pairIndex(a, b) >= 0; }
    float storedAttitude(uint8_t a, uint8_t b) const;
    // The stored attitude, 0 when either player is dead.
    float attitude(uint8_t a, uint8_t b) const;
    Relation relation(uint8_t a, uint8_t b) const;
    bool atWar(uint8_t a, uint8_t b) const { return relation(a, b) == Relation::War; }
    void setRelation(uint8_t a, uint8_t b, Relation relation);
    // The same as a number: 1 at war, 0 at peace; any state but 0 sets war.
    int relationState(uint8_t a, uint8_t b) const { return int(relation(a, b)); }
    void setRelationState(uint8_t a, uint8_t b, int state) { setRelation(a, b, state ? Relation::War : Relation::Peace); }
    // Hostile when at war or below -threshold, friendly above +threshold, else neutral.
    uint8_t stance(uint8_t a, uint8_t b) const;
    // 0 for a friend at +100, 0.5 at 0, 1 at -100.
    float hostility(uint8_t a, uint8_t b) const;
    // Clamps to -100..100.
    void setAttitude(uint8_t a, uint8_t b, float attitude);
    // Every stored attitude set to the value (no clamping).
    void fillAttitudes(float attitude);
    // Adds to the stored attitude; in a co-operative game only between two computer players.
    void changeAttitude(uint8_t a, uint8_t b, float delta);
    // The cost of a hex holding the army for a mover: unchanged when the army is the mover's own
    // or its owner is the mover's friend, else 255 (it cannot be passed).
    uint8_t passCostThroughArmy(uint8_t cost, uint8_t moverId, const Army* army) const;

private:
    // Index of a pair in the triangular tables; -1 unless 0 <= a, b < N and a != b.
    long pairIndex(uint8_t a, uint8_t b) const;

    const PlayersManager& players_;
    uint8_t tablePlayers_ = 0;
    std::vector<float> attitudes_;
    std::vector<Relation> relations_;
};
