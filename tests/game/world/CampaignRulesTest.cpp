// The campaign's rules without a window: the calendar, the verdict of closing a year, and how each
// objective is judged and described (a nation's elimination is in tests/game/campaign).
#include "tests/game/world/WorldKits.h"

using namespace WorldTest;

namespace {

// Counts its visits and is judged as the objective it wraps.
class CountingObjective : public CampaignObjective {
public:
    // Takes ownership of the wrapped objective; the rules in turn own this wrapper.
    explicit CountingObjective(std::unique_ptr<CampaignObjective> inner) : inner(std::move(inner)) {}
    // Hands the visitor on to the inner objective, so the visitor meets the real objective type
    // and judges it as if no wrapper were there.
    void accept(CampaignObjectiveVisitor& visitor) override
    {
        ++visits;
        inner->accept(visitor);
    }
    void describe(wchar_t* buffer, size_t size, const WorldServices& world, const TextsManager& texts) const override
    {
        inner->describe(buffer, size, world, texts);
    }
    std::unique_ptr<CampaignObjective> inner;
    int visits = 0;
};

// Several listeners write to one shared log, which is what makes the order between them visible.
// The log is held by reference and must outlive them.
class RecordingListener : public TimedEntity {
public:
    RecordingListener(std::vector<std::pair<char, int>>& log, char name) : log(log), name(name) {}
    void processTurn(int key) override { log.push_back({name, key}); }
    std::vector<std::pair<char, int>>& log;
    char name;
};

using CampaignRulesTest = CampaignRulesFixture;

TEST_F(CampaignRulesTest, TheCalendarCountsDownOrUpAndKeepsTheYearsForSaving)
{
    // The human does not hold (5, 1), so closing a year keeps giving GoOn. An empty list would not
    // do, because it counts as all objectives met.
    std::vector<std::unique_ptr<CampaignObjective>> objectives;
    objectives.push_back(std::make_unique<CityTakenObjective>(hex(5, 1)));
    rules.setObjectives(std::move(objectives));
    for (int year = 0; year < 3; ++year)
        EXPECT_EQ(rules.endYear(), CampaignRules::GoOn);
    // The calendar runs from 900 down to 600: three years closed leave 900 - 3 = 897, with 297 of
    // 300 remaining.
    EXPECT_EQ(rules.currentYear(), 897);
    // The settings hold the number of years elapsed, not the calendar year.
    EXPECT_EQ(GameModeSettings::instance()->year(), 3);
    EXPECT_EQ(rules.yearsElapsed(), 3);
    EXPECT_EQ(rules.yearsRemaining(), 297);
    // When counting down, the larger year is the earlier one; the upward calendar below reverses
    // this.
    EXPECT_TRUE(rules.isEarlier(898, 897));
    // Replaces the count instead of adding to it: 900 - 10 = 890, not 887.
    rules.setYearsElapsed(10);
    EXPECT_EQ(rules.currentYear(), 890);

    // An end year above the start year makes the calendar count upwards.
    CampaignRules up;
    up.setYears(100, 110);
    EXPECT_TRUE(up.isCountingUp());
    up.setYearsElapsed(4);
    EXPECT_EQ(up.currentYear(), 104);
    EXPECT_EQ(up.yearsRemaining(), 6);
    EXPECT_EQ(up.endYear(), CampaignRules::GoOn);  // no judge yet
    EXPECT_EQ(up.currentYear(), 105);
    // Both rules objects write to the same settings, so the 3 from the first calendar has become 4
    // + 1 = 5.
    EXPECT_EQ(GameModeSettings::instance()->year(), 5);
    EXPECT_TRUE(up.isEarlier(104, 105));

    // Listeners are told in the order they were added, with the key whose turn ended.
    std::vector<std::pair<char, int>> log;
    RecordingListener armies(log, 'a'), cities(log, 'c');
    rules.addTurnListener(&armies);
    rules.addTurnListener(&cities);
    rules.notifyTurnEnded(7);
    EXPECT_EQ(log, (std::vector<std::pair<char, int>>{{'a', 7}, {'c', 7}}));
}

TEST_F(CampaignRulesTest, TheVerdictComesFromTheObjectivesInTheirOrderAndEachKeepsItsResult)
{
    // Met: the human holds (1, 1); going on: it does not hold (5, 1); failing in 900: nation 2
    // still holds a city.
    auto met = [] { return std::make_unique<CityTakenObjective>(hex(1, 1)); };
    auto goingOn = [] { return std::make_unique<CityTakenObjective>(hex(5, 1)); };
    // The deadline of 900 is the opening year, so this objective fails with no years elapsed.
    auto failing = [] { return std::make_unique<DefeatTribeObjective>(900, 2); };
    // The verdicts are 0 going on, 1 all met, 2 failed and 3 time over; a status uses the same 0,
    // 1 and 2. A failure ends the round of judging, so later objectives keep status 0 and have no
    // visits. Time over applies only when the objectives give no verdict themselves, and playing
    // on turns it back into 0.
    const struct {
        const char* name;
        std::vector<int> kinds;  // 0 met, 1 going on, 2 failing
        uint16_t elapsed;        // of 300 years
        bool playOn;
        int verdict;
        std::vector<int> statuses;
        std::vector<int> visits;
    } cases[] = {
        {"met and going on", {0, 1}, 0, false, 0, {1, 0}, {1, 1}},
        {"met and going on, last year", {0, 1}, 300, false, 3, {1, 0}, {1, 1}},
        {"met and going on, last year, playing on", {0, 1}, 300, true, 0, {1, 0}, {1, 1}},
        {"a failure stops the judging", {2, 0}, 0, false, 2, {2, 0}, {1, 0}},
        {"met, then a failure", {0, 2, 1}, 0, false, 2, {1, 2, 0}, {1, 1, 0}},
        {"all met", {0, 0}, 0, false, 1, {1, 1}, {1, 1}},
        {"all met, last year", {0, 0}, 300, false, 1, {1, 1}, {1, 1}},
        {"none", {}, 0, false, 1, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::unique_ptr<CampaignObjective>> list;
        // Plain pointers, because setObjectives takes the objectives over. They are used only
        // until the next case replaces the list.
        std::vector<CountingObjective*> counted;
        for (int kind : c.kinds) {
            // The three makers return different pointer types, so each branch is converted to the
            // base type to give the conditional one common type.
            auto objective = std::make_unique<CountingObjective>(kind == 0 ? std::unique_ptr<CampaignObjective>(met())
                                                                 : kind == 1 ? std::unique_ptr<CampaignObjective>(goingOn())
                                                                             : std::unique_ptr<CampaignObjective>(failing()));
            counted.push_back(objective.get());
            list.push_back(std::move(objective));
        }
        rules.setObjectives(std::move(list));
        // The year and the play-on flag outlast a case, so both are set anew before judging.
        rules.setYearsElapsed(c.elapsed);
        GameModeSettings::instance()->setPlayOn(c.playOn);
        EXPECT_EQ(rules.evaluateObjectives(), c.verdict);
        std::vector<int> statuses, visits;
        for (size_t i = 0; i < rules.objectiveCount(); ++i) {
            EXPECT_EQ(rules.objectives()[i].objective.get(), counted[i]) << "kept in the order given";
            statuses.push_back(rules.objectives()[i].status);
            visits.push_back(counted[i]->visits);
        }
        EXPECT_EQ(statuses, c.statuses);
        EXPECT_EQ(visits, c.visits);
    }
    // Without a judge the answer is GoOn even though there are no objectives, whereas the rules
    // above answer an empty list with all met.
    CampaignRules unjudged;
    unjudged.setYears(900, 600);
    EXPECT_EQ(unjudged.evaluateObjectives(), CampaignRules::GoOn);
}

TEST_F(CampaignRulesTest, EachObjectiveIsJudgedByItsOwnRule)
{
    // Keeps nation 2 alive after it has lost its city, which the second defeat objective needs.
    Army* enemyArmy = addArmy(2, hex(6, 2), {1});
    // Used on the left of a comma below, so that the year is set before the objective is judged.
    auto at = [&](uint16_t elapsed) { rules.setYearsElapsed(elapsed); };

    // Cities: the human holds 2 of 4, nations 2 and 3 one each.
    ControlTerritoryObjective half(50, {hex(1, 1), hex(5, 1), hex(1, 3)});
    ControlTerritoryObjective most(50, {hex(1, 1), hex(3, 1), hex(5, 1)});
    // An empty list has no percentage to work out and must count as met without a division by
    // zero.
    ControlTerritoryObjective nothingListed(0, {});
    at(0);
    EXPECT_EQ(judge(half), 0);  // 1 of 3: 33 %
    EXPECT_EQ(judge(most), 1);  // 2 of 3: 66 %
    EXPECT_EQ(judge(nothingListed), 1);
    at(300);
    // One city of three is still below 50 %, but in the last year that is a failure instead of
    // going on.
    EXPECT_EQ(judge(half), 2);

    // Mostly controlled: the human leads with 2 cities; a tie goes to the lower key.
    MostControlledHexObjective leadBy(800);
    for (uint16_t elapsed : {0, 100, 200})
        EXPECT_EQ((at(elapsed), judge(leadBy)), 1);
    // Cities change hands throughout this test and are given back after each group of checks; a
    // new check must leave the map as it found it.
    give(hex(1, 3), 2);  // 2 and 2: key 1 still leads
    EXPECT_EQ((at(0), judge(leadBy)), 1);
    give(hex(3, 1), 2);  // nation 2 leads
    EXPECT_EQ((at(0), judge(leadBy)), 0);
    // 100 years elapsed is the year 800 itself, where not leading is a failure.
    EXPECT_EQ((at(100), judge(leadBy)), 2);
    EXPECT_EQ((at(101), judge(leadBy)), 1);  // its year has passed
    give(hex(3, 1), 1);
    give(hex(1, 3), 3);

    // Defeat nation 3 by 800: going on while it holds a city, failed at 800, met once it is gone.
    DefeatTribeObjective defeat(800, 3);
    EXPECT_EQ((at(0), judge(defeat)), 0);
    EXPECT_EQ((at(100), judge(defeat)), 2);
    give(hex(1, 3), 1);
    // Being met is tested ahead of the deadline: nation 3 is gone, so even the year 800 gives 1.
    EXPECT_EQ((at(100), judge(defeat)), 1);
    DefeatTribeObjective defeatArmy(800, 2);
    give(hex(5, 1), 1);
    // Nation 2 has no city left but still has an army, so it is not yet defeated.
    EXPECT_EQ((at(0), judge(defeatArmy)), 0);  // its army stands
    ArmiesManager::instance()->removeArmy(enemyArmy);
    EXPECT_EQ((at(0), judge(defeatArmy)), 1);
    give(hex(5, 1), 2);
    give(hex(1, 3), 3);

    SurviveObjective survive(850);
    EXPECT_EQ((at(0), judge(survive)), 0);
    EXPECT_EQ((at(50), judge(survive)), 1);
    // Met in the year 850 and not after it: 849 gives going on again.
    EXPECT_EQ((at(51), judge(survive)), 0);
    CityTakenObjective take(hex(5, 1)), held(hex(1, 1)), nowhere(hex(7, 4));
    EXPECT_EQ(judge(take), 0);
    EXPECT_EQ(judge(held), 1);
    // A hex without a city is neither taken nor failed.
    EXPECT_EQ(judge(nowhere), 0);
    give(hex(1, 1), 2);
    give(hex(3, 1), 2);
    // The human now has neither city nor army, which fails the objective even in its target year.
    EXPECT_EQ((at(50), judge(survive)), 2);
    give(hex(1, 1), 1);
    give(hex(3, 1), 1);
}

TEST_F(CampaignRulesTest, HoldingCitiesInARowCountsYearsAndFailsWhenTooFewRemain)
{
    // Hold (1, 1) and (3, 1) for 5 years.
    ContinuouslyControlCitiesObjective hold(5, {hex(1, 1), hex(3, 1)});
    // The counter rises by one with each judging while both cities are held; the calendar does not
    // move in this loop.
    for (uint8_t counter = 1; counter <= 3; ++counter) {
        EXPECT_EQ(judge(hold), 0);
        EXPECT_EQ(hold.counter, counter);
    }
    rules.setYearsElapsed(297);  // 3 left, counter 4 after the check
    EXPECT_EQ(judge(hold), 2);
    EXPECT_EQ(hold.counter, 4);
    // The fifth judging in a row completes the 5 years, and the objective is met although the one
    // before gave a failure.
    EXPECT_EQ(judge(hold), 1);  // 5
    give(hex(3, 1), 2);
    // Back to 300 years left, so that the lost city shows as going on with the counter at 0 and
    // not as a failure for lack of time.
    rules.setYearsElapsed(0);
    EXPECT_EQ(judge(hold), 0);
    EXPECT_EQ(hold.counter, 0);

    // 300 years left: more than a byte holds, still far from failing.
    ContinuouslyControlCitiesObjective longHold(50, {hex(1, 1)});
    // Cut to a byte, 300 would become 300 - 256 = 44, which is less than the 50 needed, and the
    // objective would fail at once.
    EXPECT_EQ(judge(longHold), 0);
    EXPECT_EQ(longHold.counter, 1);
    rules.setYearsElapsed(251);  // 49 left
    EXPECT_EQ(judge(longHold), 2);
}

TEST_F(CampaignRulesTest, ConquestAndTheFixedArmyAreJudgedOverTheWholeMap)
{
    // The first wants nation 1 to win by itself; the second lets nations 1 and 2 win as partners.
    ConquerAllCitiesAndArmiesObjective alone({1}, false), together({1, 2}, true);
    EXPECT_EQ(judge(alone), 0);
    give(hex(5, 1), 1);
    EXPECT_EQ(judge(alone), 0);  // nation 3 lives
    give(hex(1, 3), 1);
    EXPECT_EQ(judge(alone), 1);
    EXPECT_EQ(judge(together), 1);
    PlayersManager::instance()->makeHuman(PlayersManager::instance()->playerByKey(GameData::TribeKey(2)));
    // An army is enough to make nation 2 live again without a city, this time as a second human.
    addArmy(2, hex(6, 4), {1});
    EXPECT_EQ(judge(alone), 0);  // two humans live: no single winner
    EXPECT_EQ(judge(together), 1);

    FixedArmySurviveObjective keep(1);
    // Having no army is a failure here, not merely an objective still open.
    EXPECT_EQ(judge(keep), 2);  // nation 1 has no army
    Army* own = addArmy(1, hex(2, 4), {1});
    EXPECT_EQ(judge(keep), 0);  // nation 2's army stands
    ArmiesManager::instance()->removeArmy(ArmiesManager::instance()->armiesOf(2).front());
    EXPECT_EQ(judge(keep), 1);
    (void)own;
}

TEST_F(CampaignRulesTest, ObjectivesDescribeThemselvesWithTheirCitiesNamesAndNumbers)
{
    // Group 16 has one template for each of the eight objectives, and group 8 gives nation 3 its
    // name. The numbers and names must be passed in the order of the placeholders.
    const std::string texts = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<texts><textgroup id=\"16\" count=\"8\">"
                              "<text id=\"0\">Hold out until %d B.C.</text>"
                              "<text id=\"1\">Hold %ls for %d turns.</text>"
                              "<text id=\"2\">Defeat %ls before %d B.C.</text>"
                              "<text id=\"3\">In %d: you %d, rival %d.</text>"
                              "<text id=\"4\">Control %d%% with %ls.</text>"
                              "<text id=\"5\">Take %ls.</text>"
                              "<text id=\"6\">Keep your army.</text>"
                              "<text id=\"7\">Conquer all.</text></textgroup>"
                              "<textgroup id=\"8\" count=\"44\"><text id=\"3\">Hittites</text></textgroup></texts>\n";
    ASSERT_TRUE(TextsManager::instance()->textStore().parse(texts.data(), texts.size()));
    std::array<City::Slot, City::kSlotCount> slots;
    // The name is 91 characters long and is expected cut to its first 80. The city also brings
    // nation 2 to two cities, the rival count expected below.
    CitiesManager::instance()->addCity(2, std::make_unique<City>(std::string(90, 'N') + "!", 2, slots, std::vector<uint16_t>{}),
                                       hex(6, 3));
    const std::wstring longName(80, L'N');
    const struct {
        std::unique_ptr<CampaignObjective> objective;
        std::wstring text;
    } cases[] = {
        {std::make_unique<SurviveObjective>(650), L"Hold out until 650 B.C."},
        {std::make_unique<ContinuouslyControlCitiesObjective>(4, std::vector<uint16_t>{hex(1, 1), hex(5, 1)}),
         L"Hold City, City for 4 turns."},
        {std::make_unique<DefeatTribeObjective>(700, 3), L"Defeat Hittites before 700 B.C."},
        {std::make_unique<MostControlledHexObjective>(610), L"In 610: you 2, rival 2."},
        {std::make_unique<ControlTerritoryObjective>(60, std::vector<uint16_t>{hex(6, 3), hex(1, 3)}),
         L"Control 60% with " + longName + L", City."},
        {std::make_unique<CityTakenObjective>(hex(6, 3)), L"Take " + longName + L"."},
        {std::make_unique<FixedArmySurviveObjective>(1), L"Keep your army."},
        {std::make_unique<ConquerAllCitiesAndArmiesObjective>(std::set<int>{1}, false), L"Conquer all."},
    };
    for (const auto& c : cases) {
        wchar_t buffer[256] = L"";
        // The size is counted in wide characters, not bytes.
        c.objective->describe(buffer, 256);
        EXPECT_EQ(std::wstring(buffer), c.text);
    }
}

}  // namespace
