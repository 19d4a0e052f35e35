// The battle's random draws and the shuffle stream.
#include "game/battle/BattleRandom.h"

#include "engine/core/GameRandom.h"

#include <utility>

namespace {
// Supplies the battle's draws from the innermost live script, or from GameRandom when there is
// none or it has run out, and keeps a separate stream for shuffling.
ScriptedDraws* activeScript = nullptr;
}

uint32_t BattleRandom::draw()
{
    if (activeScript && !activeScript->exhausted())
        return activeScript->take();
    return Kestra::GameRandom::next();
}

ScriptedDraws::ScriptedDraws(std::vector<uint32_t> values) : values_(std::move(values)), previous_(activeScript)
{
    activeScript = this;
}

// Scripts nest like a stack, so they must be destroyed in reverse order of creation.
ScriptedDraws::~ScriptedDraws()
{
    activeScript = previous_;
}

uint32_t ScriptedDraws::take()
{
    // Not bounds-checked: callers test exhausted first, as draw does.
    return values_[next_++];
}

void ShuffleRandom::seed(uint32_t time)
{
    // Wraps at 32 bits; time 0 gives the words 0, 15539, 421 and 22147.
    const uint32_t s1 = time * 1776u + 15539u;
    const uint32_t s2 = s1 * 1776u + 15539u;
    words[0] = uint16_t(s1 >> 16);
    words[1] = uint16_t(s1);
    words[2] = uint16_t(s2 >> 16);
    words[3] = uint16_t(s2);
}

uint32_t ShuffleRandom::next()
{
    return Kestra::GameRandom::step(words);
}

void ShuffleRandom::setState(const std::array<uint16_t, 4>& state)
{
    for (size_t i = 0; i < state.size(); ++i)
        words[i] = state[i];
}

ShuffleRandom& ShuffleRandom::shared()
{
    static ShuffleRandom stream;
    return stream;
}
