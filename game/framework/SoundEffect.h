// The sound bank's effects, by what they mean.
#pragma once

// The index of each effect in the bank (its file in SoundsManager::kEffectFiles).
enum class SoundEffect : int {
    Hover = 0,         // "snd/fx/btn_1": the pointer comes onto a button or row, a wheel step
    Confirm = 1,       // "snd/fx/btn_2": a press, an answer, Escape, a moved highlight
    Click = 2,         // "snd/fx/btn_3"
    Page = 3,          // "snd/fx/page": a submenu opens or a level closes
    Collapse = 4,      // "snd/fx/collapse": a context menu opens
    Victory = 5,
    Defeat = 6,
    Gong = 7,
    Swords = 8,
    Bow = 9,
    WalkInfantry = 10,  // the march loops, one per walk kind
    WalkHorse = 11,
    WalkChariot = 12,
};

constexpr int effectIndex(SoundEffect effect)
{
    return int(effect);
}
