// The drawn atlas frames and the screen backgrounds.
#include "game/data/ArtCatalogue.h"

namespace GameData {

namespace {

// Holds the lists of art the game needs: frame ranges by atlas, atlases with a fixed page size,
// and background images. The first two and the background names are built on first use and then
// shared by reference, while backgroundFiles makes a new vector on every call by combining the
// names with two folders. An atlas gets several entries when its listed frames do not form one
// run.
std::vector<DrawnFrames> makeDrawnFrames()
{
    // The list grows in four steps that keep the atlas ids ascending. Id 5 is skipped because
    // atlasFile has no name for it.
    std::vector<DrawnFrames> frames = {
        {0, 0, 25, "building pictures of the city view, its panels and choice popup; 2 and 15 the city screen's bottom panels"},
        {1, 0, 4, "city panels: requirement met, population, not met, building and recruiting tasks"},
        {2, 0, 3, "city walls: back and front, stone (0, 1) and wooden (2, 3)"},
        {3, 0, 0, "army spy screen (unloads it)"},
        {4, 0, 0, "army management screen (unloads it)"},
        {6, 0, 63, "the toolkit and every screen: buttons, lists, menus, panels, dialogs, banners"},
        {7, 0, 11, "the cursor: 10 the arrow, the map's, city's and battle's pointer modes, 11 a target in range"},
    };
    // Players' armies (8 + registry index) and the neutral one: the unit pictures by frame, 29 the
    // empty slot, 30 the special unit, 31 the nation's banner.
    for (uint8_t atlas = 8; atlas <= 24; ++atlas)
        frames.push_back({atlas, 0, 31, "unit pictures of battles, army screens, city panels and the hover card; 31 the banner of a selected unit"});
    // Atlases 30 and 32 have gaps: frames 1, 2 and 4 to 6 of atlas 30, and 0 and 5 to 8 of atlas
    // 32, are not listed as drawn.
    const std::vector<DrawnFrames> rest = {
        {25, 0, 2, "battle: hit flash, attacked and moved markers"},
        {26, 0, 2, "battle panels: estimations, terrain and unit stats bodies"},
        {27, 0, 2, "battle: bridge pieces"},
        {28, 0, 63, "battle: hex tiles by terrain and river pieces"},
        {29, 0, 2, "battle: highlight, hover marker, deployment zone"},
        {30, 0, 0, "battle: the missile"},
        {30, 3, 3, "battle: the path's arrow"},
        {30, 7, 7, "battle: the path's dot"},
        {31, 0, 15, "campaign map: border pieces by owner"},
        {32, 1, 4, "campaign hover card: unit slot frame, card bottom, middle and header"},
        {32, 9, 14, "campaign map: markers over armies and cities"},
        {33, 0, 1, "campaign map: marked hex, selection frame"},
        {34, 0, 100, "campaign map: armies by class and owner, cities, banners, garrison marker"},
        {35, 0, 0, "diplomacy (unloaded by screens)"},
        {36, 0, 0, "diplomacy screen"},
        {37, 0, 0, "campaign menus (unloaded by screens)"},
        {38, 0, 0, "credits screen"},
        {39, 0, 0, "main menu"},
        {40, 0, 0, "options screen"},
        {41, 0, 0, "single battle screen"},
        {42, 0, 0, "tutorial screen"},
        {43, 0, 0, "campaign selection screens"},
        {44, 0, 33, "minimap: army markers 0-16 and city markers 17-33 by owner, 16 and 33 neutral"},
    };
    frames.insert(frames.end(), rest.begin(), rest.end());
    // These 16 ids end at 60, since 61 has no file.
    for (uint8_t atlas = 45; atlas <= 60; ++atlas)
        frames.push_back({atlas, 0, 0, "minimap picture of a campaign map"});
    return frames;
}

}  // namespace

const std::vector<DrawnFrames>& drawnFrames()
{
    // The static is initialised by the first call alone, so the returned reference stays valid for
    // later callers.
    static const std::vector<DrawnFrames> frames = makeDrawnFrames();
    return frames;
}

const std::vector<AtlasPage>& fixedAtlasPages()
{
    static const std::vector<AtlasPage> pages = {{6, 1024, 2048}, {32, 512, 512}};
    return pages;
}

const std::vector<std::string>& backgroundNames()
{
    static const std::vector<std::string> names = {
        "main",  "campaign", "options", "selection", "single_battle", "tutorial",        "splash",  "battle",
        "city0", "city1",    "city2",   "city3",     "diplomacy",     "army_management", "army_spy",
    };
    return names;
}

std::vector<BackgroundFile> backgroundFiles()
{
    std::vector<BackgroundFile> files;
    // Each folder is paired with the height of its strip. Spelling out the first pair's type lets
    // the second be plain braces.
    for (const auto& [folder, strip] : {std::pair<const char*, uint32_t>{"bg768/", 256}, {"bg600/", 128}}) {
        for (const std::string& name : backgroundNames()) {
            // For "main" the first folder gives "bg768/main.tex", 512 high, and "bg768/mainB.tex",
            // 256 high. Two files for 15 names in two folders make 60.
            files.push_back({folder + name + ".tex", 1024, 512});
            files.push_back({folder + name + "B.tex", 1024, strip});
        }
    }
    return files;
}

}  // namespace GameData
