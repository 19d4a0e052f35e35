// The game's localized texts.
#include "game/framework/TextsManager.h"

#include "engine/base/Base.h"
#include "engine/files/FilesystemManager.h"
#include "engine/text/Language.h"

const char* const TextsManager::kSections[kSectionCount] = {
    "buttons", "buildings", "units", "nations", "campaigns", "tutorials",
    "msgs", "other", "credits", "menu", "other_texts", "objectives",
};

TextsManager::TextsManager()
{
    store.language = Kestra::kLanguageEnglish;
}

void TextsManager::loadSections()
{
    Kestra::FilesystemManager* files = Kestra::getBase()->filesystem;
    if (!files)
        return;
    for (const char* section : kSections)
        store.load(*files, section, true);
}

void TextsManager::unloadSections()
{
    for (uint32_t group = 0; group <= 8; ++group)
        store.freeGroup(group);
    store.freeGroup(10);
    store.freeGroup(9);
    for (uint32_t group = 11; group <= 16; ++group)
        store.freeGroup(group);
    store.freeGroup(19);
    for (uint32_t group = 20; group <= 45; ++group)
        store.freeGroup(group);
}
