// The army screens' army titles.
#include "game/screens/ArmyTitle.h"

#include "engine/text/WideString.h"
#include "game/framework/TextsManager.h"
#include "game/world/Army.h"

// Turns an army's UTF-8 name into a title, cutting it after conversion so that the limit counts
// wide characters, not bytes; the blank and the word for its kind come on top.
std::wstring armyName(const Army& army, size_t nameLimit)
{
    return Kestra::wideFromUtf8(army.name()).substr(0, nameLimit);
}

std::wstring armyTitle(const TextsManager& texts, const Army& army, size_t nameLimit)
{
    std::wstring title = armyName(army, nameLimit);
    // The empty test comes first because back() needs at least one character.
    if (title.empty() || title.back() != L' ')
        title += L" ";
    const wchar_t* kind = texts.uiText(army.isGarrison() ? TextId::Ui::Garrison : TextId::Ui::Army);
    return title + (kind ? kind : L"");
}
