// The tuning values: their defaults, "params.cfg" over them group by group, and the shipped file.
#include "game/data/ParamsFormat.h"
#include "game/framework/TuningParams.h"
#include "tests/support/LogCapture.h"
#include "tools/content/modules/ParamsModule.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <locale>

// gtest would take the record for a tuple; a few telling values say enough.
void PrintTo(const TuningParams& t, std::ostream* os)
{
    *os << "{DIP_HUMAN_PEACE_OFFER_OFFSET " << int(t.DIP_HUMAN_PEACE_OFFER_OFFSET) << ", CS_BPCR_END_TURN "
        << int(t.CS_BPCR_END_TURN) << ", CS_CFLOAT_BUILDING_COST_MULTIPLIER_HARD " << t.CS_CFLOAT_BUILDING_COST_MULTIPLIER_HARD
        << ", FORT2_HP_BATTLE_START_BONUS " << int(t.FORT2_HP_BATTLE_START_BONUS) << ", ratingCap " << t.ratingCap << ", ...}";
}

namespace {

// Checks the default tuning values, how XML is laid over them, and that the shipped file gives the
// same values as the defaults. applyXml hands the bytes of a string to TuningParams::apply with a
// record owned by the test, so only the first test touches the shared current() record. It returns
// whether the document was accepted and copies out the reason if the caller wants it. The tests
// then compare whole records, which also shows changes in fields that the document does not
// mention.
bool applyXml(TuningParams& values, const std::string& xml, std::string* error = nullptr)
{
    std::string why;
    const bool ok = TuningParams::apply(values, reinterpret_cast<const uint8_t*>(xml.data()), xml.size(), why);
    if (error)
        *error = why;
    return ok;
}

// Groups count only inside their section, so a test of GameParam writes out its own document.
std::string aiParam(const std::string& groups)
{
    return "<params><AIParam>" + groups + "</AIParam></params>";
}

TEST(TuningParams, DefaultsWithoutAFile)
{
    // Changed first, so that setDefaults has something to restore.
    TuningParams::current().CS_BPCR_END_TURN = 0;
    TuningParams::current().ratingCap = 0.0f;
    TuningParams::setDefaults();  // no file system here: no file
    const TuningParams& t = TuningParams::current();
    EXPECT_EQ(t, TuningParams{});
    // The comparison above would still hold if a default changed in the type itself, so these
    // lines pin the numbers.
    EXPECT_EQ(t.DIP_MAX_GOLD_PERCENTEGE_FOR_TRIBUTE_PER_PLAYER, 40);
    EXPECT_EQ(t.DIP_DIFFICULTY_RATING_HARD, 6);
    EXPECT_EQ(t.AS_SUMMON_PROHIBIT_THRESH, 65);
    EXPECT_EQ(t.CS_CFLOAT_BUILDING_COST_MULTIPLIER_EASY, 1.25f);
    EXPECT_EQ(t.CS_CFLOAT_BPCR_END_TURN_MULTIPLIER_HARD, 0.25f);
    EXPECT_EQ(t.CS_BPCR_END_TURN, 130);
    EXPECT_EQ(t.BATTLE_BEST_AI_VS_OTHER_AI_HIT_CHANCE_NORMAL, 85);
    EXPECT_EQ(t.FORT2_HP_BATTLE_START_BONUS, 4);
    EXPECT_EQ(t.ratingCap, 5.0f);
    EXPECT_EQ(t.secureMinYears, 6);
    EXPECT_EQ(t.peaceAttitudeFloor, -40.0f);
    EXPECT_EQ(t.closerHexMargin, 0.6f);
    // The parentheses keep the commas inside the braces from splitting the macro's arguments; the
    // table below gets a named constant, which avoids the same problem.
    EXPECT_EQ(t.summonChanceByGarrison, (std::array<uint8_t, 4>{30, 60, 80, 100}));
    const TuningParams::SummonTable sizes = {{{100, 100, 100, 100}, {15, 100, 100, 100}, {15, 85, 100, 100}, {10, 40, 80, 100}}};
    EXPECT_EQ(t.summonSizeTable, sizes);
    TuningParams::setDefaults();
    EXPECT_EQ(TuningParams::current(), TuningParams{}) << "twice gives the same state";
}

TEST(TuningParams, AGroupSetsAllItsKeysAndNoOther)
{
    {
        TuningParams t;
        TestSupport::LogCapture log;
        ASSERT_TRUE(applyXml(t, aiParam("<diplomacy DIP_HUMAN_PEACE_OFFER_OFFSET=\"7\"/>")));
        // Starts from the defaults and clears the nine keys that the element leaves out, so the
        // comparison also covers the groups it does not mention.
        TuningParams expected;
        expected.DIP_MAX_GOLD_PERCENTEGE_FOR_TRIBUTE_PER_PLAYER = 0;
        expected.DIP_TRIBUTE_PAYING_MIN_PEACE_OFFER_DELTA = 0;
        expected.DIP_HUMAN_PEACE_STATE_TIME_LIMIT = 0;
        expected.DIP_HUMAN_PEACE_OFFER_OFFSET = 7;
        expected.DIP_TURNS_WITHOUT_ATTACK_EASY = 0;
        expected.DIP_TURNS_WITHOUT_ATTACK_NORMAL = 0;
        expected.DIP_TURNS_WITHOUT_ATTACK_HARD = 0;
        expected.DIP_DIFFICULTY_RATING_EASY = 0;
        expected.DIP_DIFFICULTY_RATING_NORMAL = 0;
        expected.DIP_DIFFICULTY_RATING_HARD = 0;
        EXPECT_EQ(t, expected) << "a group element sets every key of its group: those it lacks read as 0, the other groups keep their defaults";
        EXPECT_NE(log.error.find("params.cfg: <diplomacy> in <AIParam> lacks DIP_TURNS_WITHOUT_ATTACK_HARD, which reads as 0"),
                  std::string::npos)
            << log.error;
        size_t warnings = 0;
        // Searching on from at + 1 steps past the match just found. One of the ten diplomacy keys
        // is given, so nine are reported.
        for (size_t at = log.error.find("lacks"); at != std::string::npos; at = log.error.find("lacks", at + 1))
            ++warnings;
        EXPECT_EQ(warnings, 9u);
    }
    {
        TuningParams t;
        // Both sections have a battle group with different keys, and the section decides which is
        // set. All four keys are given, so none falls to 0.
        ASSERT_TRUE(applyXml(t, "<p><GameParam><battle NOFORT_HP_BATTLE_START_BONUS=\"2\" FORT0_HP_BATTLE_START_BONUS=\"3\" "
                             "FORT1_HP_BATTLE_START_BONUS=\"5\" FORT2_HP_BATTLE_START_BONUS=\"9\"/></GameParam></p>"));
        TuningParams expected;
        expected.NOFORT_HP_BATTLE_START_BONUS = 2;
        expected.FORT0_HP_BATTLE_START_BONUS = 3;
        expected.FORT1_HP_BATTLE_START_BONUS = 5;
        expected.FORT2_HP_BATTLE_START_BONUS = 9;
        EXPECT_EQ(t, expected) << "GameParam alone; the AI's battle group keeps its defaults";
    }
    {
        TuningParams t;
        // 300 is 256 + 44, so 44 is left in 8 bits. The city outside AIParam comes after the one
        // inside, so its 3 would show if it counted. The second AIParam has no city and leaves the
        // first one's values alone. Each battle element sets the whole group, which is why the
        // keys it lacks end as 0.
        ASSERT_TRUE(applyXml(t, "<p><AIParam><city CS_BPCR_END_TURN=\"300\"/></AIParam><other><city CS_BPCR_START_TURN=\"3\"/></other>"
                             "<AIParam><battle BATTLE_BEST_AI_VS_OTHER_AI_HIT_CHANCE_EASY=\"1\"/>"
                             "<battle BATTLE_BEST_AI_VS_OTHER_AI_HIT_CHANCE_EASY=\"2\"/><unknown DIP_HUMAN_PEACE_OFFER_OFFSET=\"9\"/></AIParam></p>"));
        EXPECT_EQ(t.CS_BPCR_END_TURN, 44) << "300 keeps 8 bits";
        EXPECT_EQ(t.CS_BPCR_START_TURN, 0) << "the city group in AIParam lacks it; the one outside AIParam sets nothing";
        EXPECT_EQ(t.CS_CFLOAT_BUILDING_COST_MULTIPLIER_EASY, 0.0f);
        EXPECT_EQ(t.BATTLE_BEST_AI_VS_OTHER_AI_HIT_CHANCE_EASY, 2) << "a repeated group: the last wins";
        EXPECT_EQ(t.BATTLE_BEST_AI_VS_OTHER_AI_HIT_CHANCE_HARD, 0);
        EXPECT_EQ(t.DIP_HUMAN_PEACE_OFFER_OFFSET, 3) << "other elements are skipped";
    }
}

TEST(TuningParams, AllSixCityMultipliersAreReadAsDecimalsWhateverTheLocale)
{
    struct Comma : std::numpunct<char> {
        char do_decimal_point() const override { return ','; }
    };
    // The locale owns the facet made with new and deletes it. Streams made while this locale is
    // global take a comma for the decimal point, so a parser relying on them would stop "1.5" at
    // 1.
    const std::locale before = std::locale::global(std::locale(std::locale::classic(), new Comma));
    TuningParams t;
    // Kept in a variable instead of asserted at once: a failing ASSERT leaves the test, and the
    // comma locale would stay global for the tests after it.
    const bool ok = applyXml(t, aiParam("<city CS_CFLOAT_BUILDING_COST_MULTIPLIER_EASY=\"1.5\" "
                                     "CS_CFLOAT_BUILDING_COST_MULTIPLIER_NORMAL=\"0.95\" CS_CFLOAT_BUILDING_COST_MULTIPLIER_HARD=\"0.8\" "
                                     "CS_CFLOAT_BPCR_END_TURN_MULTIPLIER_EASY=\"0.75\" CS_CFLOAT_BPCR_END_TURN_MULTIPLIER_NORMAL=\"0.5\" "
                                     "CS_CFLOAT_BPCR_END_TURN_MULTIPLIER_HARD=\"0.125\" CS_BPCR_START_TURN=\"12\" CS_BPCR_END_TURN=\"120\"/>"));
    std::locale::global(before);
    ASSERT_TRUE(ok);
    EXPECT_EQ(t.CS_CFLOAT_BUILDING_COST_MULTIPLIER_EASY, 1.5f);
    EXPECT_EQ(t.CS_CFLOAT_BUILDING_COST_MULTIPLIER_NORMAL, 0.95f);
    EXPECT_EQ(t.CS_CFLOAT_BUILDING_COST_MULTIPLIER_HARD, 0.8f);
    EXPECT_EQ(t.CS_CFLOAT_BPCR_END_TURN_MULTIPLIER_EASY, 0.75f);
    EXPECT_EQ(t.CS_CFLOAT_BPCR_END_TURN_MULTIPLIER_NORMAL, 0.5f);
    EXPECT_EQ(t.CS_CFLOAT_BPCR_END_TURN_MULTIPLIER_HARD, 0.125f);
    EXPECT_EQ(t.CS_BPCR_START_TURN, 12);
    EXPECT_EQ(t.CS_BPCR_END_TURN, 120);
}

TEST(TuningParams, EveryKeyReachesItsValueAndADamagedFileChangesNothing)
{
    // Every key of the table set to its own value, group by group.
    std::map<std::string, std::string> groups;
    int n = 0;
    // Each key gets its place in the table, counted from 1, as its value. The 36 numbers are
    // distinct and fit in 8 bits, so a key stored in the wrong field shows up.
    for (const GameData::Params::Key& key : GameData::Params::keys())
        groups[std::string(key.section) + "/" + key.group] += std::string(" ") + key.name + "=\"" + std::to_string(++n) + "\"";
    std::string xml = "<params>";
    // The map sorts the groups by path, which need not be the table's order; the values are
    // already given out, so this does not matter. Each group opens its section anew, so a section
    // can occur several times.
    for (const auto& [path, attributes] : groups) {
        const std::string section = path.substr(0, path.find('/'));
        xml += "<" + section + "><" + path.substr(path.find('/') + 1) + attributes + "/></" + section + ">";
    }
    xml += "</params>";
    TuningParams t;
    TestSupport::LogCapture log;
    ASSERT_TRUE(applyXml(t, xml));
    EXPECT_EQ(log.error, "");
    // Must list the fields in the order of keys(), because entry i is expected to hold i + 1. A
    // new key needs an entry at its place here; the size check below catches a forgotten one.
    const std::vector<double> values = {
        double(t.DIP_MAX_GOLD_PERCENTEGE_FOR_TRIBUTE_PER_PLAYER), double(t.DIP_TRIBUTE_PAYING_MIN_PEACE_OFFER_DELTA),
        double(t.DIP_HUMAN_PEACE_STATE_TIME_LIMIT), double(t.DIP_HUMAN_PEACE_OFFER_OFFSET),
        double(t.DIP_TURNS_WITHOUT_ATTACK_EASY), double(t.DIP_TURNS_WITHOUT_ATTACK_NORMAL),
        double(t.DIP_TURNS_WITHOUT_ATTACK_HARD), double(t.DIP_DIFFICULTY_RATING_EASY),
        double(t.DIP_DIFFICULTY_RATING_NORMAL), double(t.DIP_DIFFICULTY_RATING_HARD),
        double(t.AS_MINIMAL_GARRISON_SIZE_LEFT), double(t.AS_ARMY_SUMMON_PROBABILITY),
        double(t.AS_ARMY_EXCEPTIONAL_SUMMON_PROBABILITY), double(t.AS_ARMY_SUMMON_PROBABILITY_GIVEN_UNPROTECTED_CITY),
        double(t.AS_ARMY_FULL_GARRISON_SUMMON_PROBABILITY_BIAS), double(t.AS_SUMMON_TURN_DELAY),
        double(t.AS_STRONG_CITY_AI_SUMMONING_APPREHENSION_TOTAL_AI_COUNT),
        double(t.AS_MINIMAL_GARRISON_SIZE_LEFT_PARANOIC_MODE), double(t.AS_WEAK_UNIT_SUMMON_LIMIT),
        double(t.AS_SUMMON_STARTUP_DELAY), double(t.AS_SUMMON_PROHIBIT_THRESH),
        double(t.CS_CFLOAT_BUILDING_COST_MULTIPLIER_EASY), double(t.CS_CFLOAT_BUILDING_COST_MULTIPLIER_NORMAL),
        double(t.CS_CFLOAT_BUILDING_COST_MULTIPLIER_HARD), double(t.CS_CFLOAT_BPCR_END_TURN_MULTIPLIER_EASY),
        double(t.CS_CFLOAT_BPCR_END_TURN_MULTIPLIER_NORMAL), double(t.CS_CFLOAT_BPCR_END_TURN_MULTIPLIER_HARD),
        double(t.CS_BPCR_START_TURN), double(t.CS_BPCR_END_TURN),
        double(t.BATTLE_BEST_AI_VS_OTHER_AI_HIT_CHANCE_EASY), double(t.BATTLE_BEST_AI_VS_OTHER_AI_HIT_CHANCE_NORMAL),
        double(t.BATTLE_BEST_AI_VS_OTHER_AI_HIT_CHANCE_HARD), double(t.NOFORT_HP_BATTLE_START_BONUS),
        double(t.FORT0_HP_BATTLE_START_BONUS), double(t.FORT1_HP_BATTLE_START_BONUS),
        double(t.FORT2_HP_BATTLE_START_BONUS),
    };
    ASSERT_EQ(values.size(), GameData::Params::keys().size());
    for (size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ(values[i], double(i + 1)) << GameData::Params::keys()[i].name;

    const TuningParams before = t;
    std::string error;
    // The city element is complete before the error comes, yet its 9 must not replace the 29 in
    // the record. A document that fails anywhere may therefore leave no part of itself behind.
    EXPECT_FALSE(applyXml(t, "<params><AIParam><city CS_BPCR_END_TURN=\"9\"/></params>", &error));
    EXPECT_EQ(error, "unexpected end tag </params>");
    // Here the start tag itself is never closed; the comparison below covers both attempts.
    EXPECT_FALSE(applyXml(t, aiParam("<city CS_BPCR_END_TURN=\"9\""), &error));
    EXPECT_EQ(t, before);
}

TEST(TuningParams, TheShippedFileCompilesAndRestatesTheDefaults)
{
    std::ifstream in(std::string(MERIDAN_DATA_DIR) + "/params.cfg", std::ios::binary);
    // The extra parentheses make this a variable; without them it would be parsed as a function
    // declaration.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<Content::ContentFile> out;
    Content::Report report(false);
    ASSERT_TRUE(Content::ParamsModule().compile({"params.cfg", std::vector<uint8_t>(text.begin(), text.end())}, out, report));
    ASSERT_EQ(out.size(), 1u);
    TuningParams t;
    // One value from the city group and one from GameParam's battle group are moved off their
    // defaults, so equality at the end requires the file to set both.
    t.CS_CFLOAT_BUILDING_COST_MULTIPLIER_HARD = 0.0f;
    t.FORT2_HP_BATTLE_START_BONUS = 0;
    TestSupport::LogCapture log;
    ASSERT_TRUE(applyXml(t, std::string(out[0].bytes.begin(), out[0].bytes.end())));
    // An empty log means that no group in the file lacks a key.
    EXPECT_EQ(log.error, "");
    EXPECT_EQ(t, TuningParams{});
}

}  // namespace
