// The campaign map screen as the player registry sees it: told once when the current human player
// has nothing left to do this turn.
#pragma once

class TurnListener {
public:
    virtual ~TurnListener() = default;
    virtual void showAllDoneNotice() = 0;
};
