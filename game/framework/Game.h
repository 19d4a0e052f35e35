// The game object the engine drives.
#pragma once
#include "engine/base/IGame.h"

class Game : public Kestra::IGame {
public:
    // The colour a frame is cleared to before anything is drawn on it.
    static constexpr uint8_t clearColour[3] = {24, 40, 72};

    void init() override;
    void render() override;
};
