// The game's localized texts: the ".clng" sections of the chosen language in one text store.
#pragma once
#include "engine/core/Singleton.h"
#include "engine/text/TextStore.h"

#include <cstdint>

// The lookups by kind of text (unit names, message formats, ...) come with the game data; here
// are the store, its language and the loading and freeing of the sections.
class TextsManager : public Kestra::Singleton<TextsManager> {
public:
    static constexpr int kSectionCount = 12;
    // In loading order.
    static const char* const kSections[kSectionCount];

    // A store with language index 2 ("en").
    TextsManager();

    void setLanguage(int index) { store.language = index; }
    int language() const { return store.language; }
    // Loads every section from "lang/<code>/<section>.clng"; a missing one leaves its groups empty.
    void loadSections();
    // Frees the groups the sections fill (0 to 16 and 19 to 45; 17 and 18 stay).
    void unloadSections();

    // The text of a group and index, or null.
    const wchar_t* text(uint32_t group, uint32_t index) const { return store.getText(group, index); }

private:
    Kestra::TextStore store;
};
