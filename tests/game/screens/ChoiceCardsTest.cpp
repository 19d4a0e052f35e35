// Tests of the choice cards over small stand-in worlds: which rows the spy cards offer, what their
// result follows, the nations' order, the difficulty buttons and the hot-seat card's clash guard.
#include "game/campaign/ChooseHumanPlayerCard.h"
#include "game/framework/GameModeSettings.h"
#include "game/screens/ChooseToSpyCard.h"
#include "game/ui/RUSureDialog.h"
#include "game/world/ArmiesManager.h"
#include "game/world/Army.h"
#include "game/world/CitiesManager.h"
#include "game/world/City.h"
#include "game/world/Player.h"
#include "game/world/PlayersManager.h"
#include "tests/game/ui/ToolkitFixture.h"

#include <string>
#include <vector>

namespace {

using namespace ToolkitTest;

// Checks what the choice cards offer and write back, by showing them in the one shared dialog and
// feeding it pointer and key input. A test fills the world's singletons with players, cities or
// armies, gives a card the address of a local pointer, and moves the card into the dialog, which
// owns it from then on. Raw pointers to the card, its list or its rows are therefore taken before
// the move. Input goes in steps: frame() starts a new one, then the pointer or a key is set, then
// handleInput() lets the dialog act on it. The world and the dialog are shared state, so what one
// step leaves behind is there for the next.
class ChoiceCards : public Fixture {
protected:
    // Looked up afresh on each call: the first test destroys the dialog after every case and shows
    // the next card through this same method, so a reference kept across destroy() would dangle.
    static RUSureDialog& dialog() { return *RUSureDialog::instance(); }
    static Player* addPlayer(int key)
    {
        PlayersManager::instance()->addPlayer(key, true);
        return PlayersManager::instance()->playerByKey(GameData::TribeKey(key));
    }
    // The manager takes the city over; the pointer returned is only borrowed and must not be used
    // once the manager is destroyed.
    static City* addCity(int owner, const std::string& name)
    {
        return CitiesManager::instance()->addCity(owner, std::make_unique<City>(name, owner), 0);
    }
    static Kestra::Vec2 centreOf(const ListItem& row) { return {row.x + row.w / 2, row.y + row.h / 2}; }
    // The press and the release fall in separate frames, each handled by the dialog, so that it
    // sees the button go down before it comes up. Checks made after this call cover the effects of
    // both.
    void pressAndRelease(Kestra::Vec2 at)
    {
        frame();
        pointTo(at.x, at.y);
        press();
        dialog().handleInput();
        frame();
        release();
        dialog().handleInput();
    }
    // Set by the onOk callbacks and never cleared, so within a test it tells whether any answer
    // has come so far. It starts false in each test, as gtest builds a new fixture for every one.
    bool answered = false;
};

TEST_F(ChoiceCards, ASpyCardOffersTheTargetsUnknownCitiesInTheirOrder)
{
    Player* spy = addPlayer(1);
    Player* target = addPlayer(2);
    std::vector<City*> cities;
    for (const char* name : {"A", "B", "C", "D"})
        cities.push_back(addCity(2, name));
    struct Case {
        const char* what;
        std::vector<int> spied;  // cities the spy has spied on
        bool revealed;           // the target reveals its cities to the spy
        std::vector<int> rows;
    };
    // The cases share one world and build on each other: B and D, spied on in the second, are
    // still known in the third. The revealing case stands last because nothing here takes the
    // revealing back.
    const Case cases[] = {
        {"none known", {}, false, {0, 1, 2, 3}},
        {"some spied on", {1, 3}, false, {0, 2}},
        {"all revealed by the owner: no rows", {}, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int i : c.spied)
            cities[size_t(i)]->addSpiedBy(spy);
        if (c.revealed)
            target->revealCitiesTo(spy);
        // Starts on D, which is the first row of no case, so both the null of an empty card and
        // the city of row 0 can only have been written by the card.
        City* result = cities[3];
        auto card = std::make_unique<ChooseCityToSpyCard>(BattleServices::fromSingletons(), 2, spy, &result);
        ChooseCityToSpyCard* raw = card.get();
        std::vector<City*> expected;
        for (int i : c.rows)
            expected.push_back(cities[size_t(i)]);
        EXPECT_EQ(raw->choices(), expected);
        EXPECT_EQ(raw->items().size(), expected.size()) << "a row each";
        EXPECT_GT(raw->size().first, layers().toCameraX(50)) << "an empty card still has a row's width";
        dialog().showCard({.card = std::move(card), .buttons = RUSureDialogRequest::OkAndCancel, .onOk = [this] { answered = true; }, .owner = this});
        EXPECT_EQ(result, c.rows.empty() ? nullptr : cities[size_t(c.rows[0])]) << "attach gives row 0";
        key(11);
        dialog().handleInput();
        EXPECT_FALSE(dialog().shown);
        // The card was given the address of this pass's `result`, so the dialog goes before that
        // variable leaves its scope, and the next case starts with a new one.
        RUSureDialog::destroy();
    }
}

TEST_F(ChoiceCards, TheSpyResultFollowsPressesAndTheWheelNeverTheHover)
{
    Player* spy = addPlayer(1);
    addPlayer(2);
    std::vector<Army*> armies;
    for (int i = 0; i < 3; ++i) {
        auto army = std::make_unique<Army>(2, false, 0);
        armies.push_back(ArmiesManager::instance()->addArmy(std::move(army), uint16_t(i)));
    }
    Army* result = nullptr;
    auto card = std::make_unique<ChooseArmyToSpyCard>(BattleServices::fromSingletons(), 2, spy, &result);
    // The list and its rows belong to the card on the heap; moving the unique_ptr below hands over
    // the card without moving it, so these stay valid while the dialog keeps it.
    const List& list = *card->list();
    const std::vector<ListItem*> rows = card->items();
    dialog().showCard({.card = std::move(card), .buttons = RUSureDialogRequest::OkAndCancel, .onOk = [this] { answered = true; }, .owner = this});
    ASSERT_EQ(result, armies[0]);

    // Hovering row 2 selects nothing: the highlight and the result stay on row 0.
    frame();
    pointTo(centreOf(*rows[2]).x, centreOf(*rows[2]).y);
    dialog().handleInput();
    EXPECT_EQ(list.selectedIndex(), 0);
    EXPECT_EQ(result, armies[0]);

    // A press on row 2 selects it once (one sound), and its release answers nothing.
    takeEffects();
    pressAndRelease(centreOf(*rows[2]));
    EXPECT_EQ(result, armies[2]);
    EXPECT_EQ(list.selectedIndex(), 2);
    // One entry, sound 0, for press and release together: a second selection on the release would
    // add another.
    EXPECT_EQ(takeEffects(), Effects{0});
    EXPECT_TRUE(dialog().shown);

    // A wheel step up selects the row above, and the result follows.
    frame();
    // Action 9 is a wheel step up, from row 2 to row 1; action 10, used further down, is a step
    // down.
    key(9);
    EXPECT_TRUE(dialog().handleInput());
    EXPECT_EQ(list.selectedIndex(), 1);
    EXPECT_EQ(result, armies[1]);

    // Enter spies on the highlighted row.
    frame();
    key(11);
    dialog().handleInput();
    EXPECT_TRUE(answered);
    EXPECT_EQ(result, armies[1]);
}

TEST_F(ChoiceCards, NationsStandBySizeTheSmallestFirstAndTiesKeepTheirOrder)
{
    for (int key = 1; key <= 3; ++key)
        addPlayer(key);
    CitiesManager::instance()->initWealthRanking();
    ArmiesManager::instance()->initStrengthRanking();
    // Joined after the rankings were made: absent from both (99 each), and tied.
    addPlayer(4);
    addPlayer(5);
    PlayersManager* players = PlayersManager::instance();
    // True means the first nation stands before the second: 3, ranked lower than 1, comes first.
    EXPECT_TRUE(compareNationsBySize(WorldServices::fromSingletons(), players->playerByKey(GameData::TribeKey(3)),
                                     players->playerByKey(GameData::TribeKey(1))));
    // A tie must answer false, as a strict ordering needs: were each of two equal nations before
    // the other, sorting by this would be undefined.
    EXPECT_FALSE(compareNationsBySize(WorldServices::fromSingletons(), players->playerByKey(GameData::TribeKey(4)),
                                      players->playerByKey(GameData::TribeKey(5))));
    Player* chosen = nullptr;
    ChooseHumanPlayerCard card(CampaignServices::fromSingletons(), &chosen);
    std::vector<int> keys;
    for (ListItem* row : card.items())
        keys.push_back(static_cast<PlayerRow*>(row)->tribeKey());
    // The larger sum of the two ranks stands first: 99 + 99 = 198 for 4 and 5, then 2 + 2 = 4 for
    // 3, 1 + 1 = 2 for 2 and 0 for 1.
    EXPECT_EQ(keys, (std::vector<int>{4, 5, 3, 2, 1}));
}

TEST_F(ChoiceCards, NationsStandByTheirWealthAndStrengthRanksAsTheNationsStandNowNotByJoining)
{
    // The rankings are made in the order the nations joined; who is richer is known only once
    // they are sorted, which the rank look-ups do.
    for (int key = 1; key <= 3; ++key)
        addPlayer(key);
    CitiesManager::instance()->initWealthRanking();
    ArmiesManager::instance()->initStrengthRanking();
    // The gold is set after the rankings are made, so the rows come out right only if the look-ups
    // sort again. Ranks left in joining order would give the sums 0, 2 and 4, and the rows 3, 2,
    // 1.
    CitiesManager::instance()->playerCities(1).gold = 500;
    CitiesManager::instance()->playerCities(3).gold = 300;
    // Wealth ranks 1: 0, 3: 1, 2: 2; strength (no armies, all tied) 1: 0, 2: 1, 3: 2. Sums 0, 3, 3:
    // the two tied at 3 keep the order of the playable nations, the richest comes last.
    Player* chosen = nullptr;
    ChooseHumanPlayerCard card(CampaignServices::fromSingletons(), &chosen);
    std::vector<int> keys;
    for (ListItem* row : card.items())
        keys.push_back(static_cast<PlayerRow*>(row)->tribeKey());
    EXPECT_EQ(keys, (std::vector<int>{2, 3, 1}));
}

TEST_F(ChoiceCards, TheDifficultyButtonsWriteTheSettingsAtOnceAndEscapeAnswersNothing)
{
    addPlayer(1);
    addPlayer(2);
    // One past the last of the three difficulties, whose buttons are numbered 0 to 2, so showing
    // the card has to bring it back into range.
    GameModeSettings::instance()->setDifficulty(3);
    Player* chosen = nullptr;
    auto card = std::make_unique<ChooseHumanPlayerCard>(CampaignServices::fromSingletons(), &chosen);
    ChooseHumanPlayerCard* raw = card.get();
    dialog().showCard({.card = std::move(card), .onOk = [this] { answered = true; }, .owner = this});
    EXPECT_EQ(GameModeSettings::instance()->difficultyLevel(), Difficulty::Normal) << "a stored 3 becomes normal";
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(raw->difficultyButton(i)->isChecked(), i == 1);
    // Compares addresses: the card must hand out the manager's own player, not a copy of it.
    EXPECT_EQ(chosen, PlayersManager::instance()->playerById(GameData::PlayerId(0))) << "the registry's player";

    // Clicking "Hard" writes 2 at once.
    const SpriteHandle& hard = *raw->difficultyButton(2)->box();
    pressAndRelease({hard.x() + hard.width() / 2, hard.y() + hard.height() / 2});
    EXPECT_EQ(GameModeSettings::instance()->difficultyLevel(), Difficulty::Hard);
    EXPECT_TRUE(raw->difficultyButton(2)->isChecked());
    EXPECT_FALSE(raw->difficultyButton(1)->isChecked());

    // Escape: sound 1, and the card stays without an answer.
    takeEffects();
    frame();
    key(12);
    dialog().handleInput();
    EXPECT_TRUE(dialog().shown);
    EXPECT_FALSE(answered);
    EXPECT_EQ(takeEffects(), Effects{1});
    // Takes the card down unanswered, to show that closing it does not put the earlier difficulty
    // back.
    RUSureDialog::destroy();
    EXPECT_EQ(GameModeSettings::instance()->difficultyLevel(), Difficulty::Hard) << "kept without an OK";
}

TEST_F(ChoiceCards, TheHotSeatCardRefusesOkEnterAndSpaceWhileBothHoldTheSameNation)
{
    for (int key = 1; key <= 3; ++key)
        addPlayer(key);
    PlayersManager* players = PlayersManager::instance();
    Player* first = nullptr;
    Player* second = nullptr;
    auto card = std::make_unique<ChooseMultiHumanPlayerCard>(CampaignServices::fromSingletons(), &first, &second);
    ChooseMultiHumanPlayerCard* raw = card.get();
    dialog().showCard({.card = std::move(card), .onOk = [this] { answered = true; }, .owner = this});
    EXPECT_EQ(first, players->playerById(GameData::PlayerId(0)));
    EXPECT_EQ(second, players->playerById(GameData::PlayerId(1))) << "the lists start on different nations";
    dialog().update();
    EXPECT_FALSE(raw->warning()->visible);

    // The second list picks the first list's nation: the warning shows, OK and Enter are refused.
    auto choose = [&](const ListItem& row) {
        // The pointer rests on the row for one handled frame before the press. The dialog's
        // update() comes last, because the callers read the warning's visibility straight after.
        frame();
        pointTo(centreOf(row).x, centreOf(row).y);
        dialog().handleInput();
        pressAndRelease(centreOf(row));
        dialog().update();
    };
    choose(*raw->secondCollection().items()[0]);
    EXPECT_EQ(second, players->playerById(GameData::PlayerId(0)));
    EXPECT_TRUE(raw->warning()->visible);
    const TexButton& ok = *dialog().okButton();
    pressAndRelease({ok.x() + ok.width() / 2, ok.y() + ok.height() / 2});
    EXPECT_FALSE(answered) << "the OK button is refused";
    // Each action gets a frame of its own, and `answered` has stayed false since the start, so
    // either one getting through would show here.
    for (uint8_t action : {11, 13}) {
        frame();
        key(action);
        dialog().handleInput();
        EXPECT_FALSE(answered) << "Enter and Space are refused too: " << int(action);
    }

    // Another nation mends it.
    choose(*raw->secondCollection().items()[2]);
    EXPECT_EQ(second, players->playerById(GameData::PlayerId(2)));
    EXPECT_FALSE(raw->warning()->visible);
    // The same Enter that was refused above now answers, so the refusal hung on the clash alone
    // and left the dialog usable.
    frame();
    key(11);
    dialog().handleInput();
    EXPECT_TRUE(answered);
}

TEST_F(ChoiceCards, AHotSeatCardWithOneNationLeavesTheSecondPlayerEmptyAndCanBeAnswered)
{
    addPlayer(1);
    Player* first = nullptr;
    // A non-null address that is never dereferenced, so that the null expected below proves the
    // card wrote to it.
    Player* second = reinterpret_cast<Player*>(&answered);
    dialog().showCard(
        {.card = std::make_unique<ChooseMultiHumanPlayerCard>(CampaignServices::fromSingletons(), &first, &second),
         .onOk = [this] { answered = true; },
         .owner = this});
    EXPECT_EQ(first, PlayersManager::instance()->playerById(GameData::PlayerId(0)));
    EXPECT_EQ(second, nullptr);
    // An empty second player does not count as a clash with the first, or Enter would be refused
    // here.
    frame();
    key(11);
    dialog().handleInput();
    EXPECT_TRUE(answered);
}

TEST_F(ChoiceCards, TheSpyListScrollsByItsArrowOnceAClickAndByTheWheel)
{
    Player* spy = addPlayer(1);
    addPlayer(2);
    std::vector<City*> cities;
    for (const char* name : {"A", "B", "C", "D", "E", "F", "G", "H"})
        cities.push_back(addCity(2, name));
    City* result = nullptr;
    auto card = std::make_unique<ChooseCityToSpyCard>(BattleServices::fromSingletons(), 2, spy, &result);
    const List& list = *card->list();
    dialog().showCard({.card = std::move(card), .buttons = RUSureDialogRequest::OkAndCancel, .onOk = [this] { answered = true; }, .owner = this});
    // An assertion that stops the test, since the down button is dereferenced below.
    ASSERT_TRUE(list.scrolls());
    frame(200.0f);
    dialog().handleInput();  // the list's scroll timer runs with the card's input
    const TexButton& down = *list.downButton();
    takeEffects();
    pressAndRelease({down.x() + down.width() / 2, down.y() + down.height() / 2});
    EXPECT_EQ(list.first(), 1) << "one row a click";
    EXPECT_EQ(takeEffects(), Effects{0}) << "one sound a click";
    EXPECT_EQ(result, cities[0]) << "scrolling chooses nothing";
    EXPECT_TRUE(dialog().shown);
    // The wheel walks the selection down past the window, which follows it.
    for (int i = 0; i < 7; ++i) {
        frame(200.0f);
        key(10);
        dialog().handleInput();
    }
    EXPECT_EQ(result, cities[7]);
    EXPECT_EQ(list.selectedIndex(), 7);
    // span() reaches from the first row in view to the last, so the sum is the index of the last
    // visible row, not one past it.
    EXPECT_EQ(int(list.first()) + int(list.span()), 7) << "the last row in view";
    // Left shown: the game deletes the world before the dialog, and the card touches no dead row.
    for (const Game::ServiceRank& service : Game::serviceRanks())
        service.destroy();
}

// Nothing is asserted: the test passes if the services can be destroyed in their order with the
// card still up. `chosen` may point at a destroyed player afterwards, so it must not be read.
TEST_F(ChoiceCards, AHumanPlayerCardLeftShownOutlivesThePlayers)
{
    addPlayer(1);
    addPlayer(2);
    Player* chosen = nullptr;
    dialog().showCard({.card = std::make_unique<ChooseHumanPlayerCard>(CampaignServices::fromSingletons(), &chosen)});
    for (const Game::ServiceRank& service : Game::serviceRanks())
        service.destroy();
}

}  // namespace
