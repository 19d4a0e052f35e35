// The rows of players, cities and armies in the cards' lists.
#include "game/campaign/WorldRows.h"

#include "game/framework/TextsManager.h"
#include "game/world/Army.h"
#include "game/world/City.h"
#include "game/world/Player.h"

namespace {

// Builds list rows captioned with the object's name: a nation's is looked up by tribe key, a
// city's or army's comes through BannerRow::caption.
std::wstring nationName(const TextsManager& texts, int tribeKey)
{
    const wchar_t* name = texts.nationName(uint8_t(tribeKey));
    // A std::wstring cannot be made from a null pointer, so a missing name becomes an empty
    // caption.
    return name ? name : L"";
}

}  // namespace

PlayerRow::PlayerRow(const TextsManager& texts, const Player& player, uint16_t frame)
    : BannerListRow(nationName(texts, player.tribeKey()), frame), id_(player.id()), tribeKey_(player.tribeKey())
{
}

// Only a reference is kept, so the city must outlive its row.
CityRow::CityRow(City& city) : BannerListRow(BannerRow::caption(city.name())), city_(city) {}

ArmyRow::ArmyRow(Army& army) : BannerListRow(BannerRow::caption(army.name())), army_(army) {}
