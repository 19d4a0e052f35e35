// The map tool: campaign sources into ".dsm" and ".dist".
#include "tools/content/modules/CampaignMapModule.h"

#include "game/data/CampaignTypes.h"
#include "game/data/CostsFile.h"
#include "tools/content/modules/SchemaModule.h"

#include <algorithm>
#include <deque>
#include <map>
#include <set>
#include <sstream>

namespace Content {

namespace {

// Turns one campaign source into a finished map and its distance tables. SourceParser reads the
// text into plain records, compileCampaign lays them over the world's terrain, and the module
// writes the result as two files. The steps in between depend on their order: terrain and closed
// hexes settle which hexes are passable, passability settles the distances from each city, and
// those distances share out the territory that the source leaves open. Faults go to a Report under
// the campaign's path, and a step that finds some returns false before the next one builds on its
// result.
constexpr const char* kMapsFolder = "maps/";
constexpr const char* kCampaignExtension = ".campaign";
constexpr const char* kSchemaSource = "schema.rules";

bool endsWith(std::string_view text, std::string_view end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// A line's words: blanks separate them, double quotes keep one word together, "#" outside quotes
// starts a comment. A quoted word keeps its quotes so names can be told from keywords.
bool wordsOf(const std::string& line, std::vector<std::string>& words)
{
    words.clear();
    std::string word;
    bool quoted = false, inWord = false;
    for (char c : line) {
        // Inside quotes blanks and "#" are ordinary characters, so "Fort #2" stays one word. The
        // closing quote does not end the word; the next blank or the end of the line does.
        if (quoted) {
            word += c;
            if (c == '"')
                quoted = false;
            continue;
        }
        if (c == '#')
            break;
        // The carriage return counts as a blank, so a source with Windows line ends does not carry
        // it into the last word of a line.
        if (c == ' ' || c == '\t' || c == '\r') {
            if (inWord)
                words.push_back(word);
            word.clear();
            inWord = false;
            continue;
        }
        if (c == '"')
            quoted = true;
        word += c;
        inWord = true;
    }
    if (inWord)
        words.push_back(word);
    // An unclosed quote has swallowed the rest of its line, comment included, so the words are not
    // to be used when this is false.
    return !quoted;
}

struct Hex {
    int x = 0, y = 0;
    // Rows come before columns: (9, 1) sorts ahead of (0, 2). The sets and maps keyed by Hex use
    // this order, and so does the sort that fixes the order of a city's territory entries.
    bool operator<(const Hex& o) const { return y != o.y ? y < o.y : x < o.x; }
    bool operator==(const Hex&) const = default;
};

std::string at(Hex h) { return "(" + std::to_string(h.x) + ", " + std::to_string(h.y) + ")"; }

// A city as the source gives it. It collects its territory and points from the records that follow
// it, and keeps its line number because a second city on the same hex is only noticed when the map
// is put together.
struct SourceCity {
    int line = 0;
    std::string name;
    // -1 means not given yet; city() refuses a record that still has it at the end.
    int owner = -1;
    Hex at;
    int gold = 0;
    std::vector<MapCityRecord::Building> buildings;
    std::vector<Hex> territory;
    std::vector<Hex> points;
};

struct SourceArmy {
    int line = 0;
    std::string name;
    int owner = -1;  // garrisons: -1 is the city's owner
    Hex at;
    std::vector<MapArmyRecord::Unit> units;
    bool garrison = false;
};

// Reads a source in one pass, handing each line to the method for its keyword. A faulty record is
// reported and reading goes on, so one run shows as many faults as it can. The public fields are
// the result and are meant to be read only after parse() has returned true, since a refused record
// leaves them incomplete.
class SourceParser {
public:
    SourceParser(const std::string& path, Report& report) : path(path), report(report) {}

    bool parse(const std::string& text)
    {
        std::istringstream in(text);
        std::string line;
        std::vector<std::string> w;
        while (std::getline(in, line)) {
            ++lineNumber;
            if (!wordsOf(line, w)) {
                error("a name's quotes are not closed");
                continue;
            }
            if (w.empty())
                continue;
            const std::string& key = w[0];
            if (key == "campaign")
                campaign(w);
            else if (key == "years")
                years(w);
            else if (key == "size")
                size(w);
            else if (key == "closed" || key == "opening")
                closedHexes(w);
            else if (key == "city")
                city(w);
            else if (key == "territory")
                territory(w);
            else if (key == "points")
                points(w);
            else if (key == "garrison" || key == "army")
                army(w);
            else if (key == "objective")
                objective(w);
            else if (key == "parameter")
                parameter(w);
            else
                error("\"" + key + "\" is not a record of a campaign source");
        }
        // What must be present can only be judged after the last line. These messages go through
        // error() too, so they carry the number of the last line read, not the line of a record.
        if (name.empty())
            error("the source names no campaign");
        if (width == 0)
            error("the source gives no size");
        if (!hasYears)
            error("the source gives no years");
        return ok;
    }

    std::string name;
    // Zero means that no usable size has been read; needSize() and hex() both test for it.
    int width = 0, height = 0;
    int startYear = 0, endYear = 0;
    bool hasYears = false;
    std::vector<Hex> closed, opening;
    std::vector<SourceCity> cities;
    std::vector<SourceArmy> armies;
    std::vector<MapObjective> objectives;
    std::vector<MapParameter> parameters;
    bool ok = true;

private:
    // Returns nothing, so that a record's method can report and leave in one statement. Clearing
    // ok here is what makes parse() fail, whatever the calling method does next.
    void error(const std::string& message)
    {
        report.error(path, "line " + std::to_string(lineNumber) + ": " + message);
        ok = false;
    }

    bool number(const std::string& word, int low, int high, int& value)
    {
        // At most six digits, so stoi cannot overflow. A sign is not a digit, which refuses
        // negative numbers, and "0000012" is refused for its length although its value is small.
        bool digits = !word.empty() && word.size() <= 6 &&
                      std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; });
        if (!digits) {
            error("\"" + word + "\" is not a whole number");
            return false;
        }
        // The value is stored before its range is checked, so a caller may be left with an
        // out-of-range number when this returns false.
        value = std::stoi(word);
        if (value < low || value > high) {
            error(word + " is not " + std::to_string(low) + " to " + std::to_string(high));
            return false;
        }
        return true;
    }

    bool hex(const std::string& word, Hex& h)
    {
        const size_t comma = word.find(',');
        if (comma == std::string::npos) {
            error("\"" + word + "\" is not a hex x,y");
            return false;
        }
        // Both coordinates stay within 0 to 255 whatever the map's size, which lets a hex be
        // packed into 16 bits later, one byte for each.
        if (!number(word.substr(0, comma), 0, 255, h.x) || !number(word.substr(comma + 1), 0, 255, h.y))
            return false;
        // The check against the map needs the size, so the records that hold hexes call needSize()
        // first.
        if (width > 0 && !CampaignMap::onMap(h.x, h.y, width, height)) {
            error("the hex " + at(h) + " lies off the " + std::to_string(width) + " x " + std::to_string(height) + " map");
            return false;
        }
        return true;
    }

    bool pair(const std::string& word, int highFirst, int highSecond, int& a, int& b)
    {
        const size_t colon = word.find(':');
        if (colon == std::string::npos) {
            error("\"" + word + "\" is not a pair A:B");
            return false;
        }
        return number(word.substr(0, colon), 0, highFirst, a) && number(word.substr(colon + 1), 0, highSecond, b);
    }

    bool quotedName(const std::string& word, std::string& text)
    {
        // The quotes that wordsOf keeps are what tell a name from a keyword. An empty name,
        // written as two quotes, passes and gives an empty text.
        if (word.size() < 2 || word.front() != '"' || word.back() != '"') {
            error("a name is written in double quotes, not " + word);
            return false;
        }
        text = word.substr(1, word.size() - 2);
        // The limit counts bytes, so a letter that takes two bytes in the source's encoding counts
        // twice.
        if (text.size() > 255) {
            error("the name \"" + text + "\" is longer than 255 characters");
            return false;
        }
        return true;
    }

    bool needSize()
    {
        if (width == 0)
            error("the size comes before any hex");
        return width != 0;
    }

    void campaign(const std::vector<std::string>& w)
    {
        if (w.size() != 2)
            return error("campaign takes the campaign's name");
        // Taken as written: a quoted name would keep its quotes here and then fail to match the
        // file's name in compileCampaign.
        name = w[1];
    }

    void years(const std::vector<std::string>& w)
    {
        if (w.size() != 3)
            return error("years takes the start and the end year");
        // The limits match the 16-bit year words of the map. If either year is bad hasYears stays
        // false, and the end of parse() then reports missing years as well.
        hasYears = number(w[1], 0, 65535, startYear) && number(w[2], 0, 65535, endYear);
    }

    void size(const std::vector<std::string>& w)
    {
        if (w.size() != 3)
            return error("size takes the columns and the rows");
        // Wider than the save keeps is refused by the map check with the reason.
        if (!number(w[1], 1, 255, width) || !number(w[2], 1, 255, height))
            width = height = 0;
    }

    void closedHexes(const std::vector<std::string>& w)
    {
        if (!needSize())
            return;
        // Both keywords share one form and differ only in the list they fill; a bad hex is
        // reported and the others on the line are still read.
        std::vector<Hex>& list = w[0] == "closed" ? closed : opening;
        for (size_t i = 1; i < w.size(); ++i) {
            Hex h;
            if (hex(w[i], h))
                list.push_back(h);
        }
    }

    void city(const std::vector<std::string>& w)
    {
        if (!needSize())
            return;
        SourceCity c;
        c.line = lineNumber;
        if (w.size() < 2 || !quotedName(w[1], c.name))
            return;
        bool placed = false;
        // The parts may come in any order, each keyword taking the word after it. A keyword that
        // ends the line without its value falls through to the error at the bottom. The results of
        // number() go unchecked because a failure has already cleared ok.
        for (size_t i = 2; i < w.size(); ++i) {
            const std::string& key = w[i];
            if (key == "owner" && i + 1 < w.size()) {
                number(w[++i], 0, 255, c.owner);
            } else if (key == "at" && i + 1 < w.size()) {
                placed = hex(w[++i], c.at);
            } else if (key == "gold" && i + 1 < w.size()) {
                number(w[++i], 0, 65535, c.gold);
            } else if (key == "build") {
                // The list of buildings has no end mark: it runs on while the next word holds a
                // colon. In "build 3:2 5:1 gold 100" it takes two pairs and stops at "gold".
                while (i + 1 < w.size() && w[i + 1].find(':') != std::string::npos) {
                    int kind = 0, level = 0;
                    if (pair(w[++i], 255, 255, kind, level))
                        c.buildings.push_back({uint8_t(kind), uint8_t(level)});
                }
            } else {
                return error("\"" + key + "\" is not part of a city (owner, at, gold, build)");
            }
        }
        // A hex that did not read leaves placed false, so such a city gets this message as well as
        // the one about the hex.
        if (c.owner < 0 || !placed)
            return error("a city needs its owner and its hex");
        cities.push_back(std::move(c));
    }

    // Territory and points belong to the latest city accepted. If a city's record was refused, its
    // followers land on the city before it, which does no harm because parse() fails then anyway.
    // The pointer goes into the vector and holds only until the next city is added, so it is used
    // within one record.
    SourceCity* lastCity(const char* what)
    {
        if (cities.empty()) {
            error(std::string(what) + " comes after the city it belongs to");
            return nullptr;
        }
        return &cities.back();
    }

    void territory(const std::vector<std::string>& w)
    {
        SourceCity* c = lastCity("territory");
        if (!c || !needSize())
            return;
        if (w.size() == 4 && w[1] == "columns") {
            int first = 0, last = 0;
            // Taking the first column as the lower limit of the last refuses a reversed range.
            // Both ends are included: "columns 3 5" covers columns 3, 4 and 5 from the top row to
            // the bottom one.
            if (!number(w[2], 0, width - 1, first) || !number(w[3], first, width - 1, last))
                return;
            for (int x = first; x <= last; ++x)
                for (int y = 0; y < height; ++y)
                    if (CampaignMap::onMap(x, y, width, height))
                        c->territory.push_back({x, y});
            return;
        }
        for (size_t i = 1; i < w.size(); ++i) {
            Hex h;
            if (hex(w[i], h))
                c->territory.push_back(h);
        }
    }

    void points(const std::vector<std::string>& w)
    {
        SourceCity* c = lastCity("points");
        if (!c || !needSize())
            return;
        for (size_t i = 1; i < w.size(); ++i) {
            Hex h;
            if (hex(w[i], h))
                c->points.push_back(h);
        }
    }

    // Reads both kinds of army. A field army has its name as the second word and must give an
    // owner; a garrison starts its keywords right away, may add a name by keyword, and may leave
    // the owner to the city it stands in.
    void army(const std::vector<std::string>& w)
    {
        if (!needSize())
            return;
        SourceArmy a;
        a.line = lineNumber;
        a.garrison = w[0] == "garrison";
        size_t i = 1;
        if (!a.garrison && (w.size() < 2 || !quotedName(w[1], a.name)))
            return;
        if (!a.garrison)
            i = 2;
        bool placed = false;
        for (; i < w.size(); ++i) {
            const std::string& key = w[i];
            if (key == "owner" && i + 1 < w.size()) {
                number(w[++i], 0, 255, a.owner);
            } else if (key == "at" && i + 1 < w.size()) {
                placed = hex(w[++i], a.at);
            } else if (key == "name" && i + 1 < w.size()) {
                quotedName(w[++i], a.name);
            } else if (key == "units") {
                while (i + 1 < w.size() && w[i + 1].find(':') != std::string::npos) {
                    int type = 0, experience = 0;
                    // The middle field cannot be written in a source and is set to 0; the pair
                    // gives the unit's type and its experience.
                    if (pair(w[++i], 255, 255, type, experience))
                        a.units.push_back({uint8_t(type), 0, uint8_t(experience)});
                }
            } else {
                return error("\"" + key + "\" is not part of an army (owner, at, units)");
            }
        }
        if (!placed || (!a.garrison && a.owner < 0))
            return error(a.garrison ? "a garrison needs the hex of its city" : "an army needs its owner and its hex");
        armies.push_back(std::move(a));
    }

    // Reads the hexes from the given word to the end of the line. A bad hex is left out and
    // reported, so the objective may come out shorter but the source is refused.
    void positions(const std::vector<std::string>& w, size_t from, MapObjective& o)
    {
        for (size_t i = from; i < w.size(); ++i) {
            Hex h;
            if (hex(w[i], h))
                o.positions.push_back({uint16_t(h.x), uint16_t(h.y)});
        }
    }

    void objective(const std::vector<std::string>& w)
    {
        MapObjective o;
        const std::string kind = w.size() > 1 ? w[1] : "";
        int a = 0, b = 0;
        // The word count is part of each test, so a known kind with the wrong number of words
        // reaches the last branch, which lists the accepted forms. needSize() stands last so that
        // it speaks only for a record that is otherwise well formed; its refusal also ends in that
        // last branch and gives two messages.
        if (kind == "city_taken" && w.size() == 3 && needSize()) {
            Hex h;
            if (!hex(w[2], h))
                return;
            o.code = CampaignMap::CityTaken;
            o.at = {uint16_t(h.x), uint16_t(h.y)};
        } else if ((kind == "survive" || kind == "most_cities") && w.size() == 3) {
            if (!number(w[2], 0, 65535, a))
                return;
            o.code = kind == "survive" ? CampaignMap::Survive : CampaignMap::MostControlledHex;
            o.year = uint16_t(a);
        } else if (kind == "defeat_tribe" && w.size() == 5 && w[3] == "year") {
            if (!number(w[2], 0, 255, a) || !number(w[4], 0, 65535, b))
                return;
            o.code = CampaignMap::DefeatTribe;
            o.tribe = uint8_t(a);
            o.year = uint16_t(b);
        } else if (kind == "hold_cities" && w.size() >= 6 && w[2] == "turns" && w[4] == "at" && needSize()) {
            if (!number(w[3], 0, 255, a))
                return;
            o.code = CampaignMap::ContinuouslyControlCities;
            o.turns = uint8_t(a);
            positions(w, 5, o);
        } else if (kind == "control_territory" && w.size() >= 6 && w[2] == "percent" && w[4] == "at" && needSize()) {
            if (!number(w[3], 0, 255, a))
                return;
            o.code = CampaignMap::ControlTerritory;
            o.percent = uint8_t(a);
            positions(w, 5, o);
        } else if (kind == "code" && w.size() == 3) {
            if (!number(w[2], 0, 255, a))
                return;
            // The bare form stores a code and nothing else. For these six it would write an
            // objective whose hexes, year or other data were never given, so they have to be
            // written by name.
            const std::set<int> known = {CampaignMap::CityTaken, CampaignMap::ContinuouslyControlCities,
                                         CampaignMap::ControlTerritory, CampaignMap::DefeatTribe,
                                         CampaignMap::MostControlledHex, CampaignMap::Survive};
            if (known.count(a))
                return error("objective code " + std::to_string(a) + " carries data: write it by its name");
            o.code = uint8_t(a);
        } else {
            return error("an objective is city_taken x,y, survive YEAR, most_cities YEAR, defeat_tribe K year YEAR, "
                         "hold_cities turns N at x,y ..., control_territory percent P at x,y ... or code N");
        }
        objectives.push_back(std::move(o));
    }

    void parameter(const std::vector<std::string>& w)
    {
        MapParameter p;
        const std::string kind = w.size() > 1 ? w[1] : "";
        int v = 0, a = 0, b = 0;
        if ((kind == "army_appearance" || kind == "wage_war") && w.size() == 5) {
            if (!number(w[2], 0, 65535, v) || !number(w[3], 0, 255, a) || !number(w[4], 0, 255, b))
                return;
            p.code = kind == "wage_war" ? CampaignMap::WageWar : CampaignMap::ArmyAppearance;
            p.value = uint16_t(v);
            p.a = uint8_t(a);
            p.b = uint8_t(b);
        } else if (kind == "city_conquered" && w.size() == 5 && needSize()) {
            Hex h;
            if (!number(w[2], 0, 65535, v) || !number(w[3], 0, 255, a) || !hex(w[4], h))
                return;
            p.code = CampaignMap::CityConquered;
            p.value = uint16_t(v);
            p.a = uint8_t(a);
            p.x = uint16_t(h.x);
            p.y = uint16_t(h.y);
        } else if (kind == "code" && w.size() == 3) {
            if (!number(w[2], 3, 255, a))
                return;
            // Only the code is set; value, a, b and the hex keep their defaults.
            p.code = uint8_t(a);
        } else {
            return error("a parameter is army_appearance V A B, wage_war V A B, city_conquered V A x,y or code N");
        }
        parameters.push_back(p);
    }

    // Both are references to what the caller passed in, so the path and the report must outlive
    // the parser.
    const std::string& path;
    Report& report;
    int lineNumber = 0;
};

// Decides where steps can go and which hexes are shared out to cities. It reads both terrain and
// closing, so its answer is final only after compileCampaign has applied the closed and opening
// hexes.
bool passable(const MapHexRecord& hex) { return hex.terrain != CampaignMap::kBlockedTerrain && hex.isOpen(); }

// The level counts the rules give each building kind (the wonders share theirs).
bool levelCountsOf(const std::vector<ContentFile>& sources, std::array<uint8_t, CampaignMap::kBuildingKinds>& counts,
                   Report& report, const std::string& path)
{
    auto rules = std::find_if(sources.begin(), sources.end(), [](const ContentFile& f) { return f.path == kSchemaSource; });
    if (rules == sources.end()) {
        report.error(path, std::string("needs ") + kSchemaSource + " for the building kinds' levels");
        return false;
    }
    RulesSource parsed;
    // The rules' own messages go into a separate report that is dropped here. The campaign gets a
    // single line saying that its levels are unknown, not a copy of faults that belong to another
    // source.
    Report quiet(false);
    if (!parseRules(rules->path, std::string(rules->bytes.begin(), rules->bytes.end()), parsed, quiet)) {
        report.error(path, std::string(kSchemaSource) + " does not read, so the building levels are unknown");
        return false;
    }
    // A kind that the rules do not mention keeps a count of 0.
    counts.fill(0);
    for (const RulesSource::Building& b : parsed.buildings) {
        // The count is cut to 255 before the cast; 256 levels would otherwise wrap to 0.
        const uint8_t levels = uint8_t(std::min<size_t>(b.levels.size(), 255));
        // One record stands for all wonders, so its count is copied to each kind from the first
        // wonder to the last. Other kinds index the table directly, and one outside it is ignored.
        if (b.kind == GameData::Costs::kWonders) {
            for (int kind = GameData::kFirstWonder; kind <= GameData::kLastWonder; ++kind)
                counts[size_t(kind)] = levels;
        } else if (b.kind >= 0 && b.kind < CampaignMap::kBuildingKinds) {
            counts[size_t(b.kind)] = levels;
        }
    }
    return true;
}

}  // namespace

// Finds and parses the world's terrain for a source that depends on it. A failure is reported
// under that source's path in one line; the details of a world that does not read appear when the
// world itself is compiled.
bool worldOf(const std::vector<ContentFile>& sources, WorldTerrain& world, Report& report, const std::string& path)
{
    auto found = std::find_if(sources.begin(), sources.end(),
                              [](const ContentFile& f) { return f.path == WorldTerrain::kSource; });
    if (found == sources.end()) {
        report.error(path, std::string("needs the world's terrain, ") + WorldTerrain::kSource);
        return false;
    }
    Report quiet(false);
    if (!world.parse(found->path, std::string(found->bytes.begin(), found->bytes.end()), quiet)) {
        report.error(path, std::string(WorldTerrain::kSource) + " does not read");
        return false;
    }
    return true;
}

// The two sources that compileCampaignSource looks up besides the campaign. A further source
// looked up there has to be added here too, or the list no longer matches what a campaign depends
// on.
std::vector<std::string> campaignReads()
{
    return {WorldTerrain::kSource, kSchemaSource};
}

// The module also handles the world's terrain, which is not a campaign and would fail if it were
// compiled as one.
static bool isCampaignSource(const std::string& path)
{
    return path != WorldTerrain::kSource && CampaignMapModule().handles(path);
}

std::vector<std::string> allCampaignsReads(const std::vector<ContentFile>& sources)
{
    std::vector<std::string> reads = campaignReads();
    for (const ContentFile& file : sources)
        if (isCampaignSource(file.path))
            reads.push_back(file.path);
    return reads;
}

// Compiles the campaigns among the sources for another source that needs their results. It goes on
// after a failure so that each broken campaign is named, and it appends to out without clearing
// it. When it returns false, out holds only the campaigns that did compile.
bool compileEveryCampaign(const std::vector<ContentFile>& sources, const std::string& needer, const std::string& what,
                          std::vector<std::pair<std::string, CompiledCampaign>>& out, Report& report)
{
    bool ok = true;
    for (const ContentFile& file : sources) {
        if (!isCampaignSource(file.path))
            continue;
        CompiledCampaign campaign;
        // The campaign's own faults are dropped here; the needer learns only which campaign failed
        // and what is unknown because of it.
        Report quiet(false);
        if (!compileCampaignSource(file, sources, campaign, quiet)) {
            report.error(needer, file.path + " does not compile, so its " + what + " is unknown");
            ok = false;
            continue;
        }
        out.emplace_back(file.path, std::move(campaign));
    }
    return ok;
}

// Counts the steps from one hex to the others by a breadth-first search over passable hexes. The
// result has a full w slots for each row and is indexed by y * w + x. Hexes that cannot be reached
// keep kNoDistance, and a start off the map leaves the whole table that way.
std::vector<uint8_t> stepDistances(const CampaignMapFile& map, int fromX, int fromY)
{
    const int w = map.width(), h = map.height();
    std::vector<uint8_t> distance(size_t(w) * h, DistanceTables::kNoDistance);
    if (!CampaignMap::onMap(fromX, fromY, w, h))
        return distance;
    std::deque<Hex> queue;
    // The start is not tested for passability: it gets 0 even on a hex that others cannot step
    // onto.
    distance[size_t(fromY) * w + fromX] = 0;
    queue.push_back({fromX, fromY});
    while (!queue.empty()) {
        const Hex c = queue.front();
        queue.pop_front();
        // The sum is made as an int and capped before the cast, so a very long way stops at
        // kMaxDistance and does not wrap round to a small number.
        const uint8_t next = uint8_t(std::min<int>(distance[size_t(c.y) * w + c.x] + 1, DistanceTables::kMaxDistance));
        // Odd rows lie half a hex to the right, so the diagonal neighbours depend on the row. From
        // (3, 2) they are at columns 2 and 3 of rows 1 and 3; from (3, 3) they are at columns 3
        // and 4 of rows 2 and 4. The neighbours in the same row are x - 1 and x + 1 in both cases.
        const int e = (c.y & 1) ? 0 : 1, o = 1 - e;
        const int around[6][2] = {{c.x - e, c.y + 1}, {c.x - e, c.y - 1}, {c.x - 1, c.y},
                                  {c.x + 1, c.y},     {c.x + o, c.y + 1}, {c.x + o, c.y - 1}};
        for (const auto& a : around) {
            if (!CampaignMap::onMap(a[0], a[1], w, h) || !passable(map.hex(a[0], a[1])))
                continue;
            uint8_t& d = distance[size_t(a[1]) * w + a[0]];
            // kNoDistance doubles as the mark for a hex not yet visited. The queue hands out hexes
            // in order of distance, so the first value a hex gets is its shortest and is not
            // replaced.
            if (d != DistanceTables::kNoDistance)
                continue;
            d = next;
            queue.push_back({a[0], a[1]});
        }
    }
    return distance;
}

// Builds the map and the tables from one source's text. Later stages index the map by the source's
// hexes and by the results of earlier stages, so each stage with faults ends the work before the
// next begins. When this returns false, out may be untouched or half filled and is not to be used.
bool compileCampaign(const std::string& path, const std::string& text, const WorldTerrain& world,
                     const std::array<uint8_t, CampaignMap::kBuildingKinds>& levelCounts, CompiledCampaign& out,
                     Report& report)
{
    SourceParser source(path, report);
    if (!source.parse(text))
        return false;
    bool ok = true;
    auto error = [&](int line, const std::string& message) {
        report.error(path, (line > 0 ? "line " + std::to_string(line) + ": " : std::string()) + message);
        ok = false;
    };
    // The name inside the source must be the file's name without its extension, because the
    // outputs are named after it. A path without a slash works too: rfind gives npos, and adding 1
    // makes it 0.
    const std::string fileName = path.substr(path.rfind('/') + 1);
    if (fileName != source.name + kCampaignExtension)
        error(0, "the source of \"" + source.name + "\" must be " + kMapsFolder + source.name + kCampaignExtension);
    const int type = GameData::listedTypeOfName(source.name);
    if (type < 0)
        error(0, "\"" + source.name + "\" is not a campaign of the set-up lists");
    if (!ok)
        return false;

    out = CompiledCampaign{};
    out.name = source.name;
    out.campaignType = type;
    CampaignMapFile& map = out.map;
    map.widthWord = uint16_t(source.width);
    map.heightWord = uint16_t(source.height);
    map.startYear = uint16_t(source.startYear);
    map.endYear = uint16_t(source.endYear);
    map.objectives = source.objectives;
    map.parameters = source.parameters;
    const int w = source.width, h = source.height;
    // The hexes are not yet allocated here, so a map that is too large goes to the check with its
    // header alone.
    if (w > CampaignMap::kMaxSide || h > CampaignMap::kMaxSide) {
        // The check says why; nothing else can be placed.
        CampaignMap::CheckRules rules;
        rules.campaignType = type;
        for (const std::string& fault : CampaignMap::check(map, rules))
            error(0, fault);
        return false;
    }
    const GameData::PictureOrigin origin = GameData::pictureOrigin(type);
    // The rows are stored at full width, including the last slot of an odd row that has no hex.
    // The loops over real hexes therefore stop at w - (y & 1), while indexing still uses w.
    map.hexes.resize(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            map.hex(x, y).terrain = uint8_t(world.hexTerrain(origin.x, origin.y, x, y));
    for (const Hex& c : source.closed)
        map.hex(c.x, c.y).closed = true;
    // An opening hex is closed as well. This loop runs second, so a hex named in both lists ends
    // up as opening.
    for (const Hex& c : source.opening) {
        map.hex(c.x, c.y).closed = true;
        map.hex(c.x, c.y).opening = true;
    }

    std::map<Hex, const SourceCity*> cityAt;
    for (const SourceCity& c : source.cities) {
        // The first city on a hex stays and a later one is reported under its own line.
        if (!cityAt.emplace(c.at, &c).second) {
            error(c.line, "a second city at " + at(c.at));
            continue;
        }
        MapHexRecord& hex = map.hex(c.at.x, c.at.y);
        hex.hasCity = true;
        hex.city.owner = uint8_t(std::min(c.owner, 255));
        hex.city.gold = uint16_t(c.gold);
        hex.city.name = c.name;
        hex.city.buildings = c.buildings;
    }
    // The cities must be in place before this loop, since hasCity decides whether an army has to
    // be written as a garrison.
    for (const SourceArmy& a : source.armies) {
        MapHexRecord& hex = map.hex(a.at.x, a.at.y);
        if (a.garrison && !hex.hasCity)
            error(a.line, "a garrison at " + at(a.at) + ", where no city stands");
        else if (!a.garrison && hex.hasCity)
            error(a.line, "an army at " + at(a.at) + " stands in the city there: write it as its garrison");
        else if (hex.hasArmy)
            error(a.line, "a second army at " + at(a.at));
        // After the first fault the remaining armies are still checked but no longer placed; the
        // map is given up below.
        if (!ok)
            continue;
        hex.hasArmy = true;
        hex.army.name = a.name;
        // A garrison without an owner of its own takes the one of its city, already set on this
        // hex.
        hex.army.owner = uint8_t(a.owner < 0 ? hex.city.owner : std::min(a.owner, 255));
        hex.army.units = a.units;
    }
    if (!ok)
        return false;

    // Cities in the order the game numbers them, with their distances.
    const std::vector<uint16_t> cityOrder = CampaignMap::cityOrder(map);
    std::vector<std::vector<uint8_t>> cityDistances;
    for (uint16_t c : cityOrder)
        cityDistances.push_back(stepDistances(map, c & 0xFF, c >> 8));

    // Territories: the given hexes, then every other passable hex to its nearest city.
    std::set<Hex> given;
    for (const SourceCity& c : source.cities)
        given.insert(c.territory.begin(), c.territory.end());
    // Keyed by the packed hex, so that the source's cities and the entries of cityOrder meet under
    // the same number although their orders may differ.
    std::map<uint16_t, std::vector<Hex>> territories;
    for (const SourceCity& c : source.cities)
        territories[CampaignMap::pack(uint8_t(c.at.x), uint8_t(c.at.y))] = c.territory;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w - (y & 1); ++x) {
            if (given.count({x, y}) || !passable(map.hex(x, y)))
                continue;
            // The city count stands for "none found yet". A hex that no city can reach keeps it
            // and joins no territory, as does each hex of a map without cities.
            size_t best = cityOrder.size();
            for (size_t i = 0; i < cityOrder.size(); ++i) {
                const uint8_t d = cityDistances[i][size_t(y) * w + x];
                // Only a strictly shorter way replaces the best, so a tie goes to the city that
                // comes first in cityOrder: distances 4, 3, 3 choose the second city. The test for
                // "none yet" comes first because best is not a valid index until then.
                if (d != DistanceTables::kNoDistance && (best == cityOrder.size() || d < cityDistances[best][size_t(y) * w + x]))
                    best = i;
            }
            if (best < cityOrder.size())
                territories[cityOrder[best]].push_back({x, y});
        }
    // The points go in first, in the source's order, then the territory sorted row by row, so the
    // given hexes and the shared ones form one sequence.
    for (const SourceCity& c : source.cities) {
        MapCityRecord& record = map.hex(c.at.x, c.at.y).city;
        for (const Hex& p : c.points)
            record.addHexEntry(uint16_t(p.x), uint16_t(p.y), CampaignMap::kPointEntry);
        std::vector<Hex> hexes = territories[CampaignMap::pack(uint8_t(c.at.x), uint8_t(c.at.y))];
        std::stable_sort(hexes.begin(), hexes.end());
        for (const Hex& t : hexes)
            record.addHexEntry(uint16_t(t.x), uint16_t(t.y), CampaignMap::kTerritoryEntry);
    }

    // The map as the tool checks it, and as the game will read it after its corrections.
    CampaignMap::CheckRules rules;
    rules.campaignType = type;
    rules.hotSeat = GameData::isMultiCampaign(type);
    rules.levelCounts = levelCounts;
    rules.authoring = true;
    std::vector<std::string> faults = CampaignMap::check(map, rules);
    // The corrections are made on a copy. The map that is written, and the distances taken from
    // it, stay as the source gives them.
    CampaignMapFile patched = map;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            CampaignMap::applyScenarioPatches(type, x, y, patched.hex(x, y), w, h);
    rules.authoring = false;
    // The corrected map is checked without the authoring rule. A fault already found in the
    // source's map is not repeated; one that appears only after the corrections is marked as such,
    // so that nobody looks for it in the source.
    for (const std::string& fault : CampaignMap::check(patched, rules))
        if (std::find(faults.begin(), faults.end(), fault) == faults.end())
            faults.push_back("as the game corrects it, " + fault);
    for (const std::string& fault : faults)
        error(0, fault);
    if (!ok)
        return false;

    // Distance tables: cities in their order, then points in theirs.
    const std::vector<uint16_t> pointOrder = CampaignMap::pointOrder(map);
    DistanceTables::Tables& tables = out.tables;
    tables.width = w;
    tables.height = h;
    // These counts tell how an entry is divided: the first nA bytes are distances from cities, the
    // next nB from points. With 2 cities and 3 points each entry has 5 bytes.
    tables.nA = cityOrder.size();
    tables.nB = pointOrder.size();
    std::vector<std::vector<uint8_t>> pointDistances;
    for (uint16_t p : pointOrder)
        pointDistances.push_back(stepDistances(map, p & 0xFF, p >> 8));
    // One entry for each hex that exists, row by row. The missing hex of an odd row gets none, so
    // a 4 x 3 map gives 4 + 3 + 4 = 11 entries, while the distances are still looked up with the
    // full width.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w - (y & 1); ++x) {
            std::vector<uint8_t> entry;
            for (const auto& d : cityDistances)
                entry.push_back(d[size_t(y) * w + x]);
            for (const auto& d : pointDistances)
                entry.push_back(d[size_t(y) * w + x]);
            tables.entries.push_back(std::move(entry));
        }
    return true;
}

bool CampaignMapModule::handles(std::string_view path) const
{
    // The world's terrain lies in the same folder but has another extension, so it needs its own
    // test. Taking substr of a path shorter than the folder's name just gives the whole path.
    return path == WorldTerrain::kSource ||
           (path.substr(0, std::string_view(kMapsFolder).size()) == kMapsFolder && endsWith(path, kCampaignExtension));
}

bool CampaignMapModule::compile(const ContentFile& source, std::vector<ContentFile>& out, Report& report) const
{
    // With itself as the only source, the world's terrain can be checked, but a campaign is
    // refused because the terrain it needs is not in the list.
    return compileWithSources(source, {source}, out, report);
}

bool compileCampaignSource(const ContentFile& source, const std::vector<ContentFile>& sources, CompiledCampaign& out,
                           Report& report)
{
    WorldTerrain world;
    std::array<uint8_t, CampaignMap::kBuildingKinds> levels{};
    // The levels are looked up only when the world has been read, so a campaign lacking both
    // sources hears about the world first.
    if (!worldOf(sources, world, report, source.path) || !levelCountsOf(sources, levels, report, source.path))
        return false;
    return compileCampaign(source.path, std::string(source.bytes.begin(), source.bytes.end()), world, levels, out,
                           report);
}

std::vector<std::string> CampaignMapModule::reads(const ContentFile& source, const std::vector<ContentFile>&) const
{
    // The world's terrain is checked on its own and depends on no other source.
    if (source.path == WorldTerrain::kSource)
        return {};
    return campaignReads();
}

bool CampaignMapModule::compileWithSources(const ContentFile& source, const std::vector<ContentFile>& sources,
                                           std::vector<ContentFile>& out, Report& report) const
{
    const std::string text(source.bytes.begin(), source.bytes.end());
    // The world gives no file of its own. Parsing it here, with the caller's report, is what
    // brings out its detailed faults, since worldOf drops them for the campaigns.
    if (source.path == WorldTerrain::kSource) {
        WorldTerrain world;
        return world.parse(source.path, text, report);
    }
    CompiledCampaign campaign;
    if (!compileCampaignSource(source, sources, campaign, report))
        return false;
    // Both files are added only after the whole compilation has succeeded, so a refused campaign
    // leaves neither a map without its distances nor distances without a map.
    out.push_back({campaign.name + ".dsm", CampaignMap::write(campaign.map)});
    out.push_back({campaign.name + ".dist", DistanceTables::write(campaign.tables)});
    return true;
}

}  // namespace Content
