// What a city says: its info labels with signed nets and its name as written, and the requirement cards' texts.
#include "tests/game/world/CitiesFixture.h"

using namespace WorldTest;

namespace {

// Checks the texts a city builds for its panel and for the cards that explain a refused building,
// upgrade or unit. The label tests read what the city returns directly, while the card test first
// fills the shared text store through loadTexts, because headings, building names and the line
// pattern are looked up there. Table changes to specs come before adopt(), and cities are added
// after it.
class CityTexts : public CitiesFixture {
protected:
    void loadTexts()
    {
        // Holds just the entries the cards below use. Text 47 of group 11 is the pattern for a
        // prerequisite line, a name followed by a number.
        const std::string xml =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<texts>"
            "<textgroup id=\"1\" count=\"24\"><text id=\"1\">Houses</text><text id=\"2\">Well</text>"
            "<text id=\"23\">Palace</text></textgroup>"
            "<textgroup id=\"11\" count=\"70\"><text id=\"3\">Needs:</text><text id=\"47\">%ls %d</text>"
            "<text id=\"48\">Just taken</text><text id=\"60\">Unit needs:</text><text id=\"68\">One wonder only</text>"
            "</textgroup>"
            "<textgroup id=\"12\" count=\"101\"><text id=\"19\">gold</text><text id=\"20\">people</text></textgroup>"
            "</texts>\n";
        ASSERT_TRUE(TextsManager::instance()->textStore().parse(xml.data(), xml.size()));
    }
};

TEST_F(CityTexts, NetsAreSignedAndTheLabelsFilled)
{
    // A net of zero or more gets "+ ", a negative one two spaces before its own minus sign. The
    // later pairs reach the ends of the 16-bit ranges, where a narrower conversion would wrap.
    EXPECT_EQ(City::goldAndNetText(120, 0), L"120\n+ 0");
    EXPECT_EQ(City::goldAndNetText(5, -5), L"5\n  -5");
    EXPECT_EQ(City::goldAndNetText(65535, -32768), L"65535\n  -32768");
    EXPECT_EQ(City::goldAndNetText(0, 32767), L"0\n+ 32767");

    specs[KindTownHall].gold = {400, 200, 300};
    adopt();
    City* city = cityWith(kHuman, {{KindTownHall, 0}});
    city->setPopulation(0);
    setGold(kHuman, 17);
    // Income 5, building upkeep 400 x 0.05 = 20.
    const std::array<std::wstring, 6> texts = city->infoTexts();
    EXPECT_EQ(texts[0], L"City");
    EXPECT_EQ(texts[1], L"0");
    EXPECT_EQ(texts[2], L"0");
    EXPECT_EQ(texts[3], L"17\n  -15");
    EXPECT_EQ(texts[5], L"-15");
}

// A name from a campaign file is UTF-8: its panel shows its letters, cut by letters, not bytes.
TEST_F(CityTexts, TheNameOnThePanelIsReadAsUtf8)
{
    adopt();
    std::array<City::Slot, City::kSlotCount> slots;
    slots.fill({KindEmptySlot, 0});
    // Thirty letters of two bytes each, 60 bytes in all. The panel keeps 24 letters; a cut at 24
    // bytes would leave only 12.
    const std::string accented = [] {
        std::string name;
        for (int i = 0; i < 30; ++i)
            name += "\xC3\xA9";
        return name;
    }();
    const struct {
        std::string name;
        std::wstring shown;
    } cases[] = {
        {"Ninua", L"Ninua"},
        {"Zo\xC3\xA9", L"Zo\u00E9"},
        {"\xE6\x97\xA5\xE6\x9C\xAC", L"\u65E5\u672C"},
        {"Donn\xE9", L"Donn\uFFFD"},
        {accented, std::wstring(24, L'\u00E9')},
    };
    int column = 0;
    // A lone E9 byte starts a UTF-8 sequence that never finishes, so "Donn\xE9" ends in the
    // replacement character U+FFFD.
    for (const auto& c : cases) {
        City* city = cities().addCity(kHuman, std::make_unique<City>(c.name, kHuman, slots, std::vector<uint16_t>{}),
                                      hex(column++, 1));
        EXPECT_EQ(city->infoTexts()[0], c.shown) << c.name;
    }
}

TEST_F(CityTexts, RequirementCardsNameWhatIsMissingLastPrerequisiteFirst)
{
    loadTexts();
    specs[KindVault].requirements[0] = BuildingRequirements{30, {{KindHouses, 1}, {KindWell, 0}}};
    specs[KindVault].requirements[1] = BuildingRequirements{0, {{KindHouses, 2}}};
    adopt();
    City* city = cityWith(kHuman, {{KindTownHall, 0}});
    city->setPopulation(10);
    setGold(kHuman, 99);
    // Levels are stored from 0 but shown from 1, so {KindHouses, 1} reads "Houses 2". The Well is
    // listed second and printed first.
    EXPECT_EQ(city->buildingRequirementsText(KindVault), L"Needs:\ngold\npeople\nWell 1\nHouses 2");
    // Exactly 100 gold and 30 people are enough: both lines disappear.
    setGold(kHuman, 100);
    city->setPopulation(30);
    city->setBuildingInSlot(KindWell, 1);
    EXPECT_EQ(city->buildingRequirementsText(KindVault), L"Needs:\nHouses 2");
    EXPECT_EQ(city->buildingRequirementsText(KindEmptySlot), L"");

    city->setBuildingInSlot(KindVault, 2);
    setGold(kHuman, 500);
    // The Vault stands at level 0, so its upgrade reads requirements[1], whose Houses level 2 is
    // shown as 3.
    EXPECT_EQ(city->upgradeRequirementsText(*city->buildingInSlot(2)), L"Needs:\nHouses 3");
    // The capture text replaces the whole list, although the Houses are still missing.
    city->setFlag(City::FlagRecentlyCaptured, true);
    EXPECT_EQ(city->upgradeRequirementsText(*city->buildingInSlot(2)), L"Just taken");

    cities().playerCities(kHuman).ownsWonder = 1;
    EXPECT_EQ(city->buildingRequirementsText(KindPalace), L"One wonder only");
    setGold(kHuman, 10);
    city->setPopulation(2);
    EXPECT_EQ(city->unitRequirementsText(0), L"Unit needs:\ngold\npeople");
}

}  // namespace
