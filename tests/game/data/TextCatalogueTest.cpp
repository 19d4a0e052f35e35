// The conversions of message formats, the table of texts the game asks for, and the catalogue in
// data/lang that documents them.
#include "game/data/TextCatalogue.h"
#include "game/data/TextFormat.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

using namespace GameData;

TEST(TextFormat, ArgumentsOfAFormat)
{
    // The result has one letter per argument: s for a wide string, d for an integer, with %i and
    // %x counted as integers. Flags, width and precision do not alter it, and %% takes no
    // argument. An empty string means accepted without arguments, unlike null.
    const struct {
        const wchar_t* format;
        const char* arguments;  // null: refused
        const char* reason;
    } cases[] = {
        {L"plain text", "", ""},
        {L"%ls has %d men", "sd", ""},
        {L"%d %ls %d", "dsd", ""},
        {L"100%% sure, %d%% done", "d", ""},
        {L"%-8ls|%05d|%.3ls|%+i|%x", "sdsdd", ""},
        {L"%s wins", nullptr, "not a wide string"},
        {L"%c", nullptr, "not a wide string"},
        {L"%hs", nullptr, "not a wide string"},
        {L"%lc", nullptr, "never passes"},
        {L"%ld", nullptr, "longer or shorter integer"},
        {L"%hhd", nullptr, "longer or shorter integer"},
        {L"%*d", nullptr, "\"*\""},
        {L"%.*ls", nullptr, "\"*\""},
        {L"%2$d %1$ls", nullptr, "numbered argument"},
        {L"%n", nullptr, "never passes"},
        {L"%f", nullptr, "never passes"},
        {L"50%", nullptr, "ends inside"},
        {L"%l", nullptr, "ends inside"},
    };
    for (const auto& c : cases) {
        // The cases share the same checks, so a failure has to name its format.
        SCOPED_TRACE(testing::Message() << c.format);
        std::string error;
        const std::optional<std::string> found = formatArguments(c.format, &error);
        if (!c.arguments) {
            EXPECT_FALSE(found);
            EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        } else {
            // This must stop the test on a refusal, because the next line dereferences the
            // optional.
            ASSERT_TRUE(found) << error;
            EXPECT_EQ(*found, c.arguments);
        }
    }
}

TEST(TextFormat, TakesSaysWhatDiffers)
{
    std::string error;
    EXPECT_TRUE(formatTakes(L"%ls: %d", "sd", &error)) << error;
    // The same arguments in another order are refused, since the values are passed by position and
    // an integer would be read as a string.
    EXPECT_FALSE(formatTakes(L"%d: %ls", "sd", &error));
    EXPECT_EQ(error, "takes \"%d %ls\" where \"%ls %d\" are passed");
    EXPECT_FALSE(formatTakes(L"no conversion", "s", &error));
    EXPECT_EQ(error, "takes no arguments where \"%ls\" are passed");
    // This format is faulty in itself, so the error gives the reason from parsing it rather than a
    // comparison of arguments.
    EXPECT_FALSE(formatTakes(L"%s", "s", &error));
    EXPECT_NE(error.find("not a wide string"), std::string::npos);
}

TEST(TextCatalogue, EveryFormatTheGameFillsIsAskedForAndNothingTwice)
{
    // Each range is spread into single (group, id) pairs, so overlaps between ranges show as
    // failed insertions.
    std::set<std::pair<uint32_t, uint32_t>> asked;
    for (const AskedTexts& range : askedTexts()) {
        // A reversed range would make the loop below run zero times and go unnoticed.
        ASSERT_LE(range.first, range.last);
        for (uint32_t id = range.first; id <= range.last; ++id)
            EXPECT_TRUE(asked.emplace(range.group, id).second) << range.group << "/" << id << " given twice";
    }
    // Checks both directions for ids 0 to 255: a text with an argument list must be asked for, and
    // a text asked for in these groups must have a list.
    for (uint32_t group : {kMessages, kObjectives})
        for (uint32_t id = 0; id < 256; ++id)
            EXPECT_EQ(formatArgumentsOf(group, id) != nullptr, asked.count({group, id}) == 1) << group << "/" << id;
    // Null means that no arguments are passed for the text.
    EXPECT_EQ(formatArgumentsOf(kLabels, 4), nullptr);
    EXPECT_STREQ(formatArgumentsOf(kMessages, 0), "sd");
    EXPECT_STREQ(formatArgumentsOf(kMessages, 58), "dsd");
    EXPECT_STREQ(formatArgumentsOf(kMessages, 69), "dddd");
    EXPECT_STREQ(formatArgumentsOf(kObjectives, 4), "ds");
    // Each topic needs its title, stored under the topic's own number, and at least page 0 of its
    // page group.
    for (uint32_t topic = 0; topic < kTutorialTopics; ++topic) {
        EXPECT_EQ(asked.count({kTutorialTitles, topic}), 1u) << topic;
        EXPECT_EQ(asked.count({tutorialPageGroup(topic), 0}), 1u) << topic;
    }
    // kTutorialTopics is one past the last topic, so its page group must not be asked for.
    EXPECT_EQ(asked.count({tutorialPageGroup(kTutorialTopics), 0}), 0u) << "group 45 has no user";
}

// The catalogue's rows: "| group | id or first-last | used by | says | arguments |".
TEST(TextCatalogue, TheCatalogueInDataListsTheSameTextsAndArguments)
{
    std::ifstream file(std::string(MERIDAN_DATA_DIR) + "/lang/CATALOGUE.md");
    ASSERT_TRUE(file) << "data/lang/CATALOGUE.md";
    // The fields are the group, the first id, an optional last id and three free columns. Headings
    // and ruler rows have no digits in the first two places and are skipped; white space at the
    // end of a row is allowed.
    const std::regex row(R"(^\| (\d+) \| (\d+)(?:-(\d+))? \|(.*)\|(.*)\|(.*)\|\s*$)");
    const std::regex conversion(R"(%ls|%d)");
    std::map<std::pair<uint32_t, uint32_t>, std::string> listed;
    for (std::string line; std::getline(file, line);) {
        std::smatch m;
        if (!std::regex_match(line, m, row))
            continue;
        const uint32_t group = uint32_t(std::stoul(m[1]));
        const uint32_t first = uint32_t(std::stoul(m[2]));
        // A single id is treated as a range of one.
        const uint32_t last = m[3].matched ? uint32_t(std::stoul(m[3])) : first;
        std::string arguments;
        // The copy has to outlive the loop, because the regex iterator keeps pointing into this
        // string.
        const std::string column = m[6];
        // The conversions in the column become letters in the order they stand, so "%ls, %d" gives
        // "sd", the form formatArgumentsOf returns.
        for (std::sregex_iterator it(column.begin(), column.end(), conversion), end; it != end; ++it)
            arguments += it->str() == "%ls" ? kWideStringArgument : kIntArgument;
        for (uint32_t id = first; id <= last; ++id)
            EXPECT_TRUE(listed.emplace(std::make_pair(group, id), arguments).second) << group << "/" << id << " listed twice";
    }
    size_t asked = 0;
    for (const AskedTexts& range : askedTexts()) {
        // The count is raised in the loop header, so a text that is missing from the catalogue is
        // counted even though the body skips the rest.
        for (uint32_t id = range.first; id <= range.last; ++id, ++asked) {
            auto it = listed.find({range.group, id});
            if (it == listed.end()) {
                ADD_FAILURE() << "text " << id << " of group " << range.group << " is not in the catalogue";
                continue;
            }
            const char* expected = formatArgumentsOf(range.group, id);
            // Null and an empty column both mean no arguments, so null is compared as an empty
            // string.
            EXPECT_EQ(it->second, expected ? expected : "") << "arguments of text " << id << " of group " << range.group;
        }
    }
    // Once every text asked for has been found, equal sizes leave no room for extra rows.
    EXPECT_EQ(listed.size(), asked) << "the catalogue lists texts the game does not ask for";
}
