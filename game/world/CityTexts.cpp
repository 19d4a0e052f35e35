// What a city says in its view: the info labels' texts, the requirement cards' texts and unit captions.
#include "game/world/City.h"

#include "engine/text/WideString.h"
#include "game/framework/TextsManager.h"
#include "game/world/CitiesManager.h"
#include "game/world/PlayersManager.h"

#include <cwchar>
#include <vector>

namespace {

// Puts together the strings the city view shows, from the city's own state and the cities
// manager's queries. infoTexts fills one entry per info label, in the order the view builds them.
// The requirement texts start with a general message and add a line for each thing the city lacks,
// so they have to test the same conditions as the checks that allow building and recruiting.
// Missing texts become empty strings, so callers never handle a null pointer.
constexpr size_t kPanelNameLength = 24;

// A message formatted into a buffer that grows until the text fits.
template <typename... Args>
std::wstring message(TextId::Message id, Args... arguments)
{
    const TextsManager* texts = TextsManager::instance();
    // Tries 256, 1024, 4096, 16384 and 65536 characters; a text that fits none of them comes back
    // empty.
    for (size_t size = 256; size <= 65536; size *= 4) {
        std::vector<wchar_t> buffer(size, L'\0');
        const int written = texts->formatMessage(buffer.data(), size, id, arguments...);
        // A negative result alone does not reject the text: if its terminator lies before the
        // buffer's last place, it is taken as whole. The buffer starts zeroed, so a call that
        // wrote nothing gives an empty string at once.
        if (written >= 0 || std::wcslen(buffer.data()) + 1 < size)
            return buffer.data();
    }
    return L"";
}

std::wstring label(TextId::Label id)
{
    const wchar_t* text = TextsManager::instance()->labelText(id);
    return text ? text : L"";
}

std::wstring missingBuilding(const BuildingLevel& b)
{
    const wchar_t* name = TextsManager::instance()->buildingName(uint8_t(b.kind));
    // Levels count from 0 in the code and from 1 for the player, so level 0 is shown as 1.
    return message(TextId::Message::BuildingNeeded, name ? name : L"", int(b.level) + 1);
}

}  // namespace

std::wstring City::goldAndNetText(uint16_t gold, int net)
{
    // 300 gold and a net of 25 give "300" over "+ 25"; a net of -5 brings its own minus sign after
    // two spaces.
    return std::to_wstring(gold) + L"\n" + (net >= 0 ? L"+" : L" ") + L" " + std::to_wstring(net);
}

std::array<std::wstring, 6> City::infoTexts() const
{
    CitiesManager& cities = services_.cities;
    const PlayersManager& players = services_.players;
    std::array<std::wstring, 6> texts;
    // The cut comes after the conversion, so it counts wide characters and cannot split a UTF-8
    // sequence.
    texts[0] = Kestra::wideFromUtf8(name_).substr(0, kPanelNameLength);
    texts[1] = std::to_wstring(population_);
    texts[2] = std::to_wstring(cities.playerPopulation(ownerKey_));
    // Both sides become int before the subtraction, so expenses above the income give a negative
    // net.
    const int net = int(cities.playerIncome(ownerKey_)) - int(players.turnExpenses(players.playerByKey(ownerKey())));
    texts[3] = goldAndNetText(ownerGold(), net);
    // Entry 4 stays empty: it is the caption's place, which refreshInfoPanel skips.
    texts[5] = std::to_wstring(netIncome());
    return texts;
}

std::wstring City::buildingRequirementsText(int kind) const
{
    if (kind == KindEmptySlot || kind == KindNone)
        return L"";
    CitiesManager& cities = services_.cities;
    // The wonder is looked up among all the owner's cities, so one elsewhere also replaces the
    // whole list of requirements.
    if (isWonderKind(kind) && cities.playerCities(ownerKey_).ownsWonder)
        return message(TextId::Message::WonderBuilt);
    return levelRequirementsText(kind, 0);
}

std::wstring City::upgradeRequirementsText(const Building& building) const
{
    if (isRecentlyCaptured())
        return message(TextId::Message::CityTakenRecently);
    // The requirements are those of the level the building would reach, not the one it has.
    return levelRequirementsText(building.kind(), uint8_t(building.level() + 1));
}

std::wstring City::levelRequirementsText(int kind, uint8_t level) const
{
    CitiesManager& cities = services_.cities;
    const BuildingRequirements* requirements = cities.buildingRequirements(kind, level);
    std::wstring text = message(TextId::Message::BuildingNotYet);
    // Uses the owner's actual price, with a computer player's scaling, as canBuild does.
    if (ownerGold() < cities.buildingGoldCost(*this, kind, level))
        text += L"\n" + label(TextId::Label::NotEnoughGold);
    if (requirements && population_ < requirements->population)
        text += L"\n" + label(TextId::Label::NotEnoughPeople);
    // Prerequisites are listed from the last in the record to the first.
    if (requirements)
        for (auto it = requirements->prerequisites.rbegin(); it != requirements->prerequisites.rend(); ++it)
            if (!hasBuildingLevel(*it))
                text += L"\n" + missingBuilding(*it);
    return text;
}

std::wstring City::unitRequirementsText(int type) const
{
    CitiesManager& cities = services_.cities;
    std::wstring text = message(TextId::Message::UnitNotYet) + L"\n";
    if (const UnitRequirements* requirements = cities.unitRequirements(type))
        for (const BuildingLevel& b : requirements->direct())
            if (!hasBuildingLevel(b))
                text += missingBuilding(b) + L"\n";
    const UnitCost* row = cities.unitCostRow(type);
    if (ownerGold() < cities.unitCost(this, type).gold)
        text += label(TextId::Label::NotEnoughGold) + L"\n";
    // Population is compared with the plain table row, while the gold above includes the city's
    // discount; canAffordUnit makes the same split.
    if (row && population_ < row->population)
        text += label(TextId::Label::NotEnoughPeople);
    return text;
}

std::wstring City::unitCaption(int type) const
{
    const wchar_t* description = TextsManager::instance()->unitDescription(uint8_t(type));
    std::wstring text = description ? description : L"";
    if (canRecruit(type))
        return text;
    // The missing buildings follow the description on the same line. A lack of gold or people is
    // not named here; unitRequirementsText does that.
    text += L" ";
    if (const UnitRequirements* requirements = services_.cities.unitRequirements(type))
        for (const BuildingLevel& b : requirements->direct())
            if (!hasBuildingLevel(b))
                text += missingBuilding(b) + L" ";
    return text;
}
