// A per-turn listener of the campaign rules, told when a player's turn ends.
#pragma once

class TimedEntity {
public:
    virtual ~TimedEntity() = default;
    // The turn of the nation with this tribe key has ended.
    virtual void processTurn(int tribeKey) = 0;
};
