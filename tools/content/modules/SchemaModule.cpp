// Compiles the game's rules into "test.sch" and "schema.cfg".
#include "tools/content/modules/SchemaModule.h"

#include "game/data/DSSchemaSerializer.h"
#include "game/data/XmlNumbers.h"

#include <algorithm>
#include <map>
#include <set>
#include <sstream>

namespace Content {

namespace {

using GameData::Costs::kWonders;

// The rules text and the messages share this word: kindByName turns it into kWonders and kindName
// turns it back.
constexpr const char* kWondersName = "Wonders";
// Kinds 0 to 14 each need a building record of their own; checkWhole reports any that is absent.
constexpr int kLastPlainKind = 14;
// Upper limit for the turns of building levels and units alike; the lower limit is 1.
constexpr int kMaxTurns = 4;
// Battleground keys run from 0 to 4, and checkWhole wants a record for each of them.
constexpr int kCampaignTerrains = 5;
// Battle terrains are numbered 0 to 11, but quota() refuses some numbers inside that range as
// well.
constexpr int kBattleTerrains = 12;
constexpr int kRiverTerrain = 6;

// kWonders stands for a group and not for a single kind, so it is answered here before the lookup
// by kind.
std::string kindName(int kind)
{
    return kind == kWonders ? kWondersName : GameData::buildingKindName(kind);
}

// A line's words; "#" starts a comment and "|" only separates columns.
std::vector<std::string> schemaWordsOf(const std::string& line)
{
    // Without a "#", find gives npos and substr keeps the whole line.
    std::string text = line.substr(0, line.find('#'));
    // Bars become blanks, so they can be added or left out without moving the columns: "1 | 5" and
    // "1 5" both give two words.
    std::replace(text.begin(), text.end(), '|', ' ');
    std::istringstream in(text);
    std::vector<std::string> words;
    // Extraction skips runs of white space, including the "\r" of a Windows line end, so no word
    // is ever empty.
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

// Fills a RulesSource line by line. A building line opens `current` for the level lines below it,
// and a battleground line opens `ground` for its quotas; building, unit and battleground lines
// each close whatever was open. A bad line is reported and left out, and reading goes on, so one
// run shows the errors of many lines. Only what a single line and the records before it can prove
// is checked here; checkWhole does the rest.
class Parser {
public:
    Parser(const std::string& path, Report& report, RulesSource& rules) : path(path), report(report), rules(rules) {}

    void parse(const std::string& text)
    {
        std::istringstream in(text);
        std::string line;
        while (std::getline(in, line)) {
            // Counted before empty lines are skipped, so the number in a message matches the line
            // in the source file.
            ++lineNumber;
            std::vector<std::string> words = schemaWordsOf(line);
            if (words.empty())
                continue;
            const std::string& keyword = words[0];
            if (keyword == "building")
                building(words);
            else if (keyword == "level")
                level(words);
            else if (keyword == "unit")
                unit(words);
            else if (keyword == "battleground")
                battleGround(words);
            else if (keyword == "quota")
                quota(words);
            else
                error("\"" + keyword + "\" is not a record of this file (building, level, unit, battleground, quota)");
        }
    }

    // Once false it stays false; parseRules reads it after parse() to decide whether the checks on
    // the whole rules make sense.
    bool ok = true;

private:
    void error(const std::string& message)
    {
        report.error(path, "line " + std::to_string(lineNumber) + ": " + message);
        ok = false;
    }

    // The word as a whole number from low to high, or nothing (an error said why).
    bool number(const std::string& word, const char* what, int64_t low, int64_t high, int64_t& value)
    {
        // The range is tested on the 64-bit value, before any caller narrows it: a gold of 65536
        // is refused here and does not become 0 in a uint16_t. After a false return `value` must
        // not be used.
        if (!GameData::parseInteger(word.c_str(), value) || value < low || value > high) {
            error(std::string(what) + " \"" + word + "\" is not a whole number from " + std::to_string(low) +
                  " to " + std::to_string(high));
            return false;
        }
        return true;
    }

    // A kind by its code name: 0 to 14 (and the wonders together where allowed), else -1.
    int kindByName(const std::string& name, bool wondersAllowed)
    {
        // Where the group is not allowed, as in a "needs" list, the word falls through both loops
        // to the last error.
        if (name == kWondersName && wondersAllowed)
            return kWonders;
        for (int kind = 0; kind <= kLastPlainKind; ++kind)
            if (name == GameData::buildingKindName(kind))
                return kind;
        // The name of a single wonder is recognised only to give a more helpful message; it is
        // refused in building lines and in needs alike.
        for (int kind = GameData::kFirstWonder; kind <= GameData::kLastWonder; ++kind)
            if (name == GameData::buildingKindName(kind)) {
                error(std::string("the wonders come together as \"") + kWondersName +
                      "\" (\"schema.cfg\" can address them only together)");
                return -1;
            }
        error("\"" + name + "\" is not a building kind (TownHall ... Fortification" +
              (wondersAllowed ? std::string(", Wonders)") : std::string(")")));
        return -1;
    }

    // "needs Name level, Name level" from word `from` on.
    bool needs(const std::vector<std::string>& words, size_t from, std::vector<BuildingLevel>& out)
    {
        // Nothing after the fixed columns means no prerequisites: `out` stays empty and the line
        // is good.
        if (from == words.size())
            return true;
        if (words[from] != "needs") {
            error("\"" + words[from] + "\" where \"needs\" or the end of the line was expected");
            return false;
        }
        // The line was split at blanks, but needs are separated by commas, so the words are joined
        // again and cut at the commas. "needs Barracks 1, TownHall 2" arrives as "Barracks", "1,",
        // "TownHall", "2" and leaves as the items "Barracks 1" and " TownHall 2 ".
        std::string rest;
        for (size_t i = from + 1; i < words.size(); ++i)
            rest += words[i] + " ";
        std::istringstream items(rest);
        for (std::string item; std::getline(items, item, ',');) {
            std::vector<std::string> parts = schemaWordsOf(item);
            int64_t level = 0;
            // Two commas in a row, or one at the end of the line, leave an item without words,
            // which is refused here too.
            if (parts.size() != 2) {
                error("a need is a building and a level, as \"Barracks 1\"");
                return false;
            }
            const int kind = kindByName(parts[0], false);
            // Both calls have already reported their error. Whether the building really has that
            // level is left to checkWhole, because its record may come further down in the text.
            if (kind < 0 || !number(parts[1], "level", 0, 2, level))
                return false;
            out.push_back(BuildingLevel{kind, uint8_t(level)});
        }
        // A bare "needs" gives an empty `rest`, so the loop above never ran and nothing has been
        // reported yet.
        if (out.empty())
            error("\"needs\" without anything needed");
        return !out.empty();
    }

    // Opens a building for the level lines that follow; it starts without levels, and checkWhole
    // reports it if it stays so.
    void building(const std::vector<std::string>& words)
    {
        // Cleared before any check, so that the levels below a refused building line are reported
        // and not added to the building before it.
        current = nullptr;
        ground = nullptr;
        if (words.size() != 2) {
            error("a building line is \"building <Name>\"");
            return;
        }
        const int kind = kindByName(words[1], true);
        if (kind < 0)
            return;
        // findBuilding returns the first match, so a second record of the same kind would be
        // overlooked by the checks that use it.
        for (const RulesSource::Building& b : rules.buildings)
            if (b.kind == kind) {
                error(kindName(kind) + " is given twice");
                return;
            }
        rules.buildings.push_back(RulesSource::Building{kind, {}});
        // The pointer goes into a vector that may move when it grows. That holds because only this
        // method adds buildings, and it sets `current` anew after each push_back.
        current = &rules.buildings.back();
    }

    // Adds a level to the open building and keeps the rule that a level's number is its index in
    // `levels`.
    void level(const std::vector<std::string>& words)
    {
        if (!current) {
            error("a level outside a building");
            return;
        }
        int64_t n = 0, gold = 0, turns = 0, population = 0;
        // Guards the fixed columns read below; words from the sixth on are left to needs().
        if (words.size() < 5) {
            error("a level line is \"level <n> <gold> <turns> <population> [needs ...]\"");
            return;
        }
        // The chain stops at the first bad column, so a line gives one number error at most.
        if (!number(words[1], "level", 0, 2, n) || !number(words[2], "gold", 0, 65535, gold) ||
            !number(words[3], "turns", 1, kMaxTurns, turns) ||
            !number(words[4], "population", 0, 255, population))
            return;
        // The size is the number that must come next: with levels 0 and 1 stored it is 2, so a
        // second "level 1" is refused. As numbers end at 2, a building has three levels at most.
        if (size_t(n) != current->levels.size()) {
            error(kindName(current->kind) + " level " + std::to_string(n) + " where level " +
                  std::to_string(current->levels.size()) +
                  " comes next (levels come 0, 1, 2 in order: the game counts levels by the last one read)");
            return;
        }
        // The ranges checked above make these casts lossless.
        RulesSource::Level parsed{uint16_t(gold), uint8_t(turns), uint8_t(population), {}};
        if (!needs(words, 5, parsed.needs))
            return;
        // Stored only once the whole line is good. A refused level 0 therefore also makes the
        // following level 1 an error, since level 0 is still the one expected.
        current->levels.push_back(std::move(parsed));
    }

    // Words by index: 1 type, 2 label, 3 class, 4 to 10 statistics, 11 gold, 12 population, 13
    // turns, and needs from 14 on. The label is for the reader of the rules and is never checked.
    void unit(const std::vector<std::string>& words)
    {
        // A unit line ends an open building or battleground, so a level or quota line after it is
        // refused.
        current = nullptr;
        ground = nullptr;
        // Counts the words after "unit", which is why the size is compared with one more and needs
        // start at kColumns + 1.
        constexpr size_t kColumns = 13;
        if (words.size() < kColumns + 1) {
            error("a unit line is \"unit <type> <label> <class> | 7 statistics | <gold> <population> <turns> | "
                  "[needs ...]\"");
            return;
        }
        int64_t type = 0, unitClass = 0, gold = 0, population = 0, turns = 0;
        if (!number(words[1], "unit type", 0, GameData::kUnitTypeCount - 1, type) ||
            !number(words[3], "class", 0, 4, unitClass))
            return;
        RulesSource::Unit parsed;
        parsed.type = int(type);
        parsed.unitClass = int(unitClass);
        static const char* const kStatNames[StatCount] = {"move", "melee", "second attack", "defence",
                                                          "ranged attack", "range", "ammunition"};
        // The index serves the column, the name and the statistic at once, so the column order in
        // the text must stay the order of the Stat constants.
        for (size_t i = 0; i < StatCount; ++i) {
            int64_t stat = 0;
            if (!number(words[4 + i], kStatNames[i], 0, 255, stat))
                return;
            parsed.stats[i] = uint8_t(stat);
        }
        if (!number(words[11], "gold", 0, 65535, gold) || !number(words[12], "population", 0, 255, population) ||
            !number(words[13], "turns", 1, kMaxTurns, turns))
            return;
        parsed.gold = uint16_t(gold);
        parsed.population = uint8_t(population);
        parsed.turns = uint8_t(turns);
        // The game derives the class from the type, so the written one is only a cross-check. Once
        // they agree, schemaOf can rely on unitClass to choose the units it lowers.
        if (GameData::unitClassOfType(parsed.type) != parsed.unitClass) {
            error("unit type " + std::to_string(type) + " is of class " +
                  std::to_string(GameData::unitClassOfType(parsed.type)) + " in the game, not " +
                  std::to_string(unitClass));
            return;
        }
        // schemaOf takes one off both values. 1 becomes 0, but a 0 would wrap round to 255 in its
        // uint8_t.
        if (parsed.unitClass == 1 && (parsed.stats[StatMeleeAttack] == 0 || parsed.stats[StatSecondAttack] == 0)) {
            error("unit type " + std::to_string(type) +
                  " is of class 1: its melee and second attack are at least 1 (the file holds them one lower)");
            return;
        }
        // The opposite case, a range without ammunition, is accepted.
        if (parsed.stats[StatAmmunition] > 0 && parsed.stats[StatRange] == 0) {
            error("unit type " + std::to_string(type) + " has ammunition but range 0: it could shoot nobody");
            return;
        }
        // With two records of a type, schemaOf would keep the later one while costsOf would write
        // both, and the two files would disagree.
        for (const RulesSource::Unit& u : rules.units)
            if (u.type == parsed.type) {
                error("unit type " + std::to_string(type) + " is given twice");
                return;
            }
        if (!needs(words, kColumns + 1, parsed.needs))
            return;
        rules.units.push_back(std::move(parsed));
    }

    // Opens a battleground for the quota lines that follow, in the same way as building() does for
    // levels.
    void battleGround(const std::vector<std::string>& words)
    {
        current = nullptr;
        ground = nullptr;
        int64_t key = 0;
        // The word count is tested first because the other conditions index words 2 and 3.
        if (words.size() != 4 || (words[2] != "patches" && words[2] != "regions") ||
            (words[3] != "rivers" && words[3] != "norivers")) {
            error("a battleground line is \"battleground <terrain> <patches|regions> <rivers|norivers>\"");
            return;
        }
        if (!number(words[1], "campaign terrain", 0, kCampaignTerrains - 1, key))
            return;
        for (const SchemaBattleGround& g : rules.battleGrounds)
            if (g.key == key) {
                error("battleground " + std::to_string(key) + " is given twice");
                return;
            }
        SchemaBattleGround parsed;
        parsed.key = uint8_t(key);
        parsed.mode = words[2] == "regions" ? 1 : 0;
        parsed.rivers = words[3] == "rivers" ? 1 : 0;
        rules.battleGrounds.push_back(parsed);
        // Valid until the next push_back on battleGrounds, which happens only in this method, just
        // before `ground` is set again.
        ground = &rules.battleGrounds.back();
    }

    // Adds one share of the open battleground. Whether the shares make 100 % can only be told when
    // all lines are read, so checkWhole adds them up.
    void quota(const std::vector<std::string>& words)
    {
        if (!ground) {
            error("a quota outside a battleground");
            return;
        }
        int64_t terrain = 0, percent = 0;
        if (words.size() < 3 || words[2].empty() || words[2].back() != '%') {
            error("a quota line is \"quota <battle terrain> <percent>% [blocked] [flagA]\"");
            return;
        }
        // The "%" is cut off before the number is read: "25%" is checked as "25". A share of 0 is
        // refused.
        if (!number(words[1], "battle terrain", 0, kBattleTerrains - 1, terrain) ||
            !number(words[2].substr(0, words[2].size() - 1), "percent", 1, 100, percent))
            return;
        // Tested ahead of the general terrain check so that the river gets a message of its own.
        if (terrain == kRiverTerrain) {
            error("battle terrain 6 is the river, which the generator carves itself");
            return;
        }
        if (!GameData::isQuotaTerrain(int(terrain))) {
            error("battle terrain " + std::to_string(terrain) +
                  " has no tiles or modifiers: quotas paint 0 to 4 and 8 to 11");
            return;
        }
        SchemaQuota parsed{uint16_t(terrain), uint16_t(percent), false, false};
        // The two optional words may come in either order, and repeating one changes nothing.
        for (size_t i = 3; i < words.size(); ++i) {
            if (words[i] == "blocked")
                parsed.blocked = true;
            else if (words[i] == "flagA")
                parsed.flagA = true;
            else {
                error("\"" + words[i] + "\" is neither \"blocked\" nor \"flagA\"");
                return;
            }
        }
        ground->quotas.push_back(parsed);
    }

    // These three are references to the caller's objects, so a Parser must not outlive them.
    const std::string& path;
    Report& report;
    RulesSource& rules;
    // Building that takes the next level line, or null when none is open; it points into
    // rules.buildings.
    RulesSource::Building* current = nullptr;
    // Battleground that takes the next quota line, or null when none is open; it points into
    // rules.battleGrounds.
    SchemaBattleGround* ground = nullptr;
    int lineNumber = 0;
};

// The kinds a rules building stands for in "test.sch".
std::vector<int> kindsOf(int kind)
{
    // A plain kind stands for itself; the group opens into each wonder, so one source record
    // yields seven equal ones.
    if (kind != kWonders)
        return {kind};
    std::vector<int> kinds;
    for (int k = GameData::kFirstWonder; k <= GameData::kLastWonder; ++k)
        kinds.push_back(k);
    return kinds;
}

// Null when the rules have no such building. Callers must expect that, as checkWhole runs on rules
// that may still be incomplete.
const RulesSource::Building* findBuilding(const RulesSource& rules, int kind)
{
    for (const RulesSource::Building& b : rules.buildings)
        if (b.kind == kind)
            return &b;
    return nullptr;
}

// A building level and what it waits for: its prerequisites and its own level below. A way back
// to a level on the current path can never be built.
bool findCycle(const RulesSource& rules, BuildingLevel at, std::vector<BuildingLevel>& path,
               std::set<BuildingLevel>& done)
{
    // `path` holds the levels being followed right now. The repeated level is added once more, so
    // that the message shows where the circle closes, as in "TownHall 0 -> Barracks 0 -> TownHall
    // 0".
    if (std::find(path.begin(), path.end(), at) != path.end()) {
        path.push_back(at);
        return true;
    }
    // Levels in `done` were followed to their ends without meeting a circle, so they need no
    // second walk.
    if (done.count(at))
        return false;
    const RulesSource::Building* b = findBuilding(rules, at.kind);
    // A missing building or level is a dead end here; checkWhole reports it separately.
    if (!b || at.level >= b->levels.size())
        return false;
    path.push_back(at);
    // A copy, because the level below is added to it. That hidden step matters: if TownHall 0
    // needs Barracks 1 and Barracks 1 needs TownHall 1, the circle closes only through TownHall 1
    // waiting for TownHall 0.
    std::vector<BuildingLevel> next = b->levels[at.level].needs;
    if (at.level > 0)
        next.push_back(BuildingLevel{at.kind, uint8_t(at.level - 1)});
    for (const BuildingLevel& n : next)
        if (findCycle(rules, n, path, done))
            return true;
    // Reached only without a circle. When one is found, `path` is left as it is for the caller's
    // message.
    path.pop_back();
    done.insert(at);
    return false;
}

std::string describe(const BuildingLevel& b)
{
    return kindName(b.kind) + " " + std::to_string(b.level);
}

// Checks what no single line can show: completeness, levels that needs refer to, circles and quota
// sums. It expects rules whose lines were all accepted, and it answers only through `report`, so
// the caller has to compare error counts.
void checkWhole(const std::string& path, const RulesSource& rules, Report& report)
{
    for (int kind = 0; kind <= kLastPlainKind; ++kind)
        if (!findBuilding(rules, kind))
            report.error(path, kindName(kind) + " is missing");
    if (!findBuilding(rules, kWonders))
        report.error(path, std::string(kWondersName) + " is missing");
    for (const RulesSource::Building& b : rules.buildings) {
        if (b.levels.empty())
            report.error(path, kindName(b.kind) + " has no level");
        for (size_t level = 0; level < b.levels.size(); ++level)
            for (const BuildingLevel& need : b.levels[level].needs) {
                const RulesSource::Building* needed = findBuilding(rules, need.kind);
                // Tested before the level lookup, so a building that needs itself gets this
                // message alone. When `needed` is null nothing is said, since the missing building
                // was reported above.
                if (need.kind == b.kind)
                    report.error(path, kindName(b.kind) + " level " + std::to_string(level) +
                                           " needs its own kind (its levels come one after another anyway)");
                else if (needed && need.level >= needed->levels.size())
                    report.error(path, kindName(b.kind) + " level " + std::to_string(level) + " needs " +
                                           describe(need) + ", a level that does not exist");
            }
    }
    // Shared by all starting points, so levels already cleared are not walked again.
    std::set<BuildingLevel> done;
    for (const RulesSource::Building& b : rules.buildings)
        for (size_t level = 0; level < b.levels.size(); ++level) {
            std::vector<BuildingLevel> cycle;
            // The first circle ends the whole check. Its levels never get into `done`, so going on
            // would report the same circle again from other starting points.
            if (findCycle(rules, BuildingLevel{b.kind, uint8_t(level)}, cycle, done)) {
                std::string text;
                for (const BuildingLevel& c : cycle)
                    text += (text.empty() ? "" : " -> ") + describe(c);
                report.error(path, "prerequisites go round in a circle: " + text);
                return;
            }
        }
    std::set<int> types;
    for (const RulesSource::Unit& u : rules.units) {
        types.insert(u.type);
        for (const BuildingLevel& need : u.needs) {
            // Null is passed over here as well, because a missing building already has its own
            // error.
            const RulesSource::Building* needed = findBuilding(rules, need.kind);
            if (needed && need.level >= needed->levels.size())
                report.error(path, "unit type " + std::to_string(u.type) + " needs " + describe(need) +
                                       ", a level that does not exist");
        }
    }
    for (int type = 0; type < GameData::kUnitTypeCount; ++type)
        if (!types.count(type))
            report.error(path, "unit type " + std::to_string(type) + " is missing");
    for (int key = 0; key < kCampaignTerrains; ++key) {
        auto g = std::find_if(rules.battleGrounds.begin(), rules.battleGrounds.end(),
                              [&](const SchemaBattleGround& b) { return b.key == key; });
        if (g == rules.battleGrounds.end()) {
            report.error(path, "battleground " + std::to_string(key) + " is missing");
            // Without this the end iterator would be dereferenced below.
            continue;
        }
        // Shares of 60, 30 and 10 pass; 60 and 30 are reported as 90. An empty list would add up
        // to 0, but it gets the clearer message below.
        unsigned sum = 0;
        for (const SchemaQuota& q : g->quotas)
            sum += q.percent;
        if (g->quotas.empty())
            report.error(path, "battleground " + std::to_string(key) + " has no quota");
        else if (sum != 100)
            report.error(path, "the quotas of battleground " + std::to_string(key) + " add up to " +
                                   std::to_string(sum) + " %, not 100");
    }
}

// The tables the game would hold after reading the rules' own files: what the source says.
void expectedTables(const RulesSource& rules, BuildingSpecTable& specs, UnitStatsTable& stats, UnitCostTable& costs,
                    UnitRequirementsTable& requirements)
{
    // Works straight from the source and not from the results of schemaOf or costsOf, so that a
    // mistake in either of them shows up when compile compares the tables.
    for (const RulesSource::Building& b : rules.buildings) {
        BuildingSpec spec;
        spec.levelCount = uint8_t(b.levels.size());
        // At most three rounds, as the parser accepts no level number above 2.
        for (size_t i = 0; i < b.levels.size(); ++i) {
            spec.gold[i] = b.levels[i].gold;
            spec.turns[i] = b.levels[i].turns;
            spec.requirements[i] = BuildingRequirements{b.levels[i].population, b.levels[i].needs};
        }
        for (int kind : kindsOf(b.kind))
            specs[kind] = spec;
    }
    for (const RulesSource::Unit& u : rules.units) {
        // Class 1 keeps its full values here: the game adds the one back while reading, and these
        // are the values after reading.
        stats[u.type] = UnitTypeStats{u.unitClass, u.stats[StatMovement], u.stats[StatMeleeAttack],
                                      u.stats[StatSecondAttack], u.stats[StatDefence], u.stats[StatRangedAttack],
                                      u.stats[StatRange], u.stats[StatAmmunition]};
        costs[u.type] = UnitCost{u.gold, u.population, u.turns};
    }
    // `add` is given the building specs, so the loop over the buildings must have filled them
    // before this one runs.
    for (const RulesSource::Unit& u : rules.units) {
        UnitRequirements record;
        for (const BuildingLevel& need : u.needs)
            record.add(need, specs);
        requirements[u.type] = record;
    }
}

}  // namespace

bool parseRules(const std::string& path, const std::string& text, RulesSource& rules, Report& report)
{
    // Whatever the caller had in `rules` is dropped. After a false return it may hold part of the
    // text.
    rules = RulesSource();
    Parser parser(path, report, rules);
    parser.parse(text);
    // A refused line leaves a gap, and checkWhole would then report records as missing that are
    // merely misspelt.
    if (!parser.ok)
        return false;
    // The report may already hold errors, so only the growth during checkWhole counts.
    const size_t before = report.errors().size();
    checkWhole(path, rules, report);
    return report.errors().size() == before;
}

SchemaData schemaOf(const RulesSource& rules)
{
    SchemaData schema;
    // The map puts the records in kind order, whatever the order in the source.
    std::map<int, SchemaBuilding> byKind;
    for (const RulesSource::Building& b : rules.buildings) {
        for (int kind : kindsOf(b.kind)) {
            SchemaBuilding record;
            record.kind = uint8_t(kind);
            for (const RulesSource::Level& l : b.levels) {
                SchemaBuildingLevel level{l.population, l.gold, l.turns, {}};
                for (const BuildingLevel& need : l.needs)
                    level.requirements.push_back(SchemaRequirement{uint8_t(need.kind), need.level});
                record.levels.push_back(std::move(level));
            }
            byKind[kind] = std::move(record);
        }
    }
    // The records are moved out, so `byKind` is of no use afterwards.
    for (auto& [kind, record] : byKind)
        schema.buildings.push_back(std::move(record));
    std::map<int, SchemaUnit> byType;
    for (const RulesSource::Unit& u : rules.units) {
        SchemaUnit record{uint8_t(u.type), u.stats, u.gold, u.population, u.turns};
        if (u.unitClass == 1) {
            // The game raises these two by one as it reads them.
            --record.stats[StatMeleeAttack];
            --record.stats[StatSecondAttack];
        }
        byType[u.type] = record;
    }
    for (auto& [type, record] : byType)
        schema.units.push_back(record);
    schema.battleGrounds = rules.battleGrounds;
    // Battlegrounds need sorting too, since they keep the order of the text until here. Keys are
    // unique after parsing, so the result is the same for any source order.
    std::sort(schema.battleGrounds.begin(), schema.battleGrounds.end(),
              [](const SchemaBattleGround& a, const SchemaBattleGround& b) { return a.key < b.key; });
    return schema;
}

// Unlike schemaOf it keeps the wonders as one entry under the group's id, and it writes the needs
// of units but not those of buildings.
std::string costsOf(const RulesSource& rules)
{
    using namespace GameData::Costs;
    std::vector<BuildingCosts> buildings;
    for (const RulesSource::Building& b : rules.buildings) {
        BuildingCosts costs{b.kind, {}};
        for (const RulesSource::Level& l : b.levels)
            costs.levels.push_back(LevelCosts{l.gold, l.turns, l.population});
        buildings.push_back(std::move(costs));
    }
    // Ids are unique in checked rules, so the output does not depend on the order of the source.
    std::sort(buildings.begin(), buildings.end(), [](const BuildingCosts& a, const BuildingCosts& b) { return a.id < b.id; });
    std::vector<UnitEntry> units;
    for (const RulesSource::Unit& u : rules.units)
        units.push_back(UnitEntry{u.type, u.gold, u.population, u.turns, u.needs});
    std::sort(units.begin(), units.end(), [](const UnitEntry& a, const UnitEntry& b) { return a.id < b.id; });
    return writeCostsXml(buildings, units);
}

// Parses and checks the rules, derives the tables the game should end up with, builds both files,
// and reads them back for comparison. `out` is touched only after everything has passed, so a
// failed compile adds no file.
bool SchemaModule::compile(const ContentFile& source, std::vector<ContentFile>& out, Report& report) const
{
    const std::string& path = source.path;
    RulesSource rules;
    if (!parseRules(path, std::string(source.bytes.begin(), source.bytes.end()), rules, report))
        return false;

    BuildingSpecTable specs;
    UnitStatsTable stats;
    UnitCostTable costs;
    UnitRequirementsTable requirements;
    expectedTables(rules, specs, stats, costs, requirements);
    // The corrections work on a copy, so that `specs` still says what the source says.
    BuildingSpecTable corrected = specs;
    applyPrerequisiteCorrections(corrected);
    bool ok = true;
    for (const auto& [kind, spec] : specs) {
        // A list that the corrections change would make the game play by other rules than the
        // source shows. It would also fail the comparison further down, where the tables read back
        // are corrected as well.
        for (size_t level = 0; level < spec.levelCount; ++level)
            if (corrected[kind].requirements[level] != spec.requirements[level]) {
                report.error(path, kindName(kind) + " level " + std::to_string(level) +
                                       ": the game corrects this prerequisite list when it loads it; "
                                       "write it as the game keeps it");
                ok = false;
            }
    }

    const SchemaData schema = schemaOf(rules);
    // Problems found here are gathered with those above, and only then does the function stop.
    for (const std::string& problem : checkSchema(schema)) {
        report.error(path, problem);
        ok = false;
    }
    if (!ok)
        return false;
    const std::vector<uint8_t> schemaBytes = writeSchemaFile(schema);
    const std::string costsText = costsOf(rules);

    // Both files back through the game's readers, as it loads them.
    DSSerializationUtils stream(schemaBytes);
    DSSchemaSerializer serializer(stream);
    RuleTablesBuilder read;
    std::string error;
    const auto* costsBytes = reinterpret_cast<const uint8_t*>(costsText.data());
    // The schema has to be read first: the two cost readers below work on the building specs it
    // fills.
    if (!serializer.readSchema(read)) {
        report.error(path, "test.sch does not read back: " + serializer.error());
        return false;
    }
    // Done at this point to follow the game's loading, which corrects the prerequisites too;
    // without it the comparison would not be with what the game holds.
    applyPrerequisiteCorrections(read.buildingSpecs);
    UnitRequirementsTable readRequirements;
    // The second reader runs only if the first succeeds, so `error` belongs to the one that
    // failed.
    if (!GameData::Costs::applyUnitCosts(costsBytes, costsText.size(), read.unitCosts, readRequirements,
                                         read.buildingSpecs, error) ||
        !GameData::Costs::applyBuildingCosts(costsBytes, costsText.size(), read.buildingSpecs, error)) {
        report.error(path, "schema.cfg does not read back: " + error);
        return false;
    }
    // Battlegrounds are compared with the sorted schema, because expectedTables makes no table for
    // them.
    if (read.buildingSpecs != specs || read.unitStats != stats || read.unitCosts != costs ||
        readRequirements != requirements || read.battleGrounds != schema.battleGrounds) {
        report.error(path, "test.sch and schema.cfg read back to other tables than the source gives");
        return false;
    }
    out.push_back(ContentFile{"test.sch", schemaBytes});
    out.push_back(ContentFile{GameData::Costs::kFile, std::vector<uint8_t>(costsText.begin(), costsText.end())});
    return true;
}

}  // namespace Content
