// The army screens' army titles.
#include "game/screens/ArmyTitle.h"

#include "engine/text/WideString.h"
#include "game/framework/TextsManager.h"
#include "game/world/Army.h"

#include <optional>

std::wstring armyName(const Army& army, size_t nameLimit)
{
    const std::string& name = army.name();
    std::optional<std::wstring> decoded = Kestra::decodeUtf8(name.c_str());
    return (decoded ? *decoded : std::wstring(name.begin(), name.end())).substr(0, nameLimit);
}

std::wstring armyTitle(const TextsManager& texts, const Army& army, size_t nameLimit)
{
    std::wstring title = armyName(army, nameLimit);
    if (title.empty() || title.back() != L' ')
        title += L" ";
    const wchar_t* kind = texts.uiText(army.isGarrison() ? TextId::Ui::Garrison : TextId::Ui::Army);
    return title + (kind ? kind : L"");
}
