// The campaign map's input without a window: both hover cursor rules over every cell, the plain
// interaction's clicks (spying remembered, replaced and confirmed), a drag against a click, and the
// spy missions' outcomes, costs and refusals.
#include "engine/core/GameRandom.h"
#include "game/campaign/CampaignCursorRules.h"
#include "game/campaign/CampaignMapScreen.h"
#include "game/campaign/LayersGeometry.h"
#include "game/campaign/MapBackground.h"
#include "game/framework/GInputManager.h"
#include "game/ui/BasicTextCard.h"
#include "game/ui/ContextMenuManager.h"
#include "tests/game/campaign/CampaignFixture.h"

using namespace CampaignTest;
using WorldTest::hex;

namespace {

// The table feeds hand-built HoveredHex values straight to the two rule functions, so no map,
// screen or player is needed. Each row names the flags set and the cursor number expected, and the
// rows differ by as little as one flag to show which one decides.
TEST(CursorRules, EveryCellOfThePlainAndTheSelectionRule)
{
    using I = HoverInteraction;
    struct Hex {
        const char* what;
        HoveredHex hex;
    };
    // A flag left out is false. nothingMarked keeps only the mark: it gives cursor 8 under the
    // army interaction, but 1 under a follow-up or the plain one, where a mark on an empty hex
    // means nothing.
    const HoveredHex nothing{}, nothingMarked{.marked = true};
    const HoveredHex ownCity{.city = true, .cityOwn = true, .cityVisible = true};
    const HoveredHex ownCityMarked{.city = true, .cityOwn = true, .cityVisible = true, .marked = true};
    const HoveredHex ownCitySelected{.city = true, .cityOwn = true, .cityVisible = true, .selected = true};
    const HoveredHex foreignCity{.city = true, .cityVisible = true};
    const HoveredHex foreignCityHidden{.city = true};
    // Marked but not visible on purpose: the rows expect 6 and not the 9 of a hidden city, so the
    // mark must be looked at before visibility. foreignArmyMarked does the same for armies.
    const HoveredHex foreignCityMarked{.city = true, .marked = true};
    const HoveredHex ownArmy{.army = true, .armyOwn = true, .armyVisible = true};
    const HoveredHex ownArmyMarked{.army = true, .armyOwn = true, .armyVisible = true, .marked = true};
    const HoveredHex foreignArmy{.army = true, .armyVisible = true};
    const HoveredHex foreignArmyHidden{.army = true};
    const HoveredHex foreignArmyMarked{.army = true, .marked = true};
    // A city is looked at before the army standing in it.
    const HoveredHex ownCityForeignArmy{.city = true, .cityOwn = true, .cityVisible = true, .army = true};

    // rule picks the function and, for the selection rule, its flag. The same hex can change its
    // cursor with the rule: a marked own army gives 0 in a follow-up, while an unmarked one gives
    // 1.
    struct Case {
        int rule;  // 0 plain, 1 an own army selected, 2 an own city selected
        I interaction;
        HoveredHex hex;
        uint8_t cursor;
        const char* what;
    } const cases[] = {
        {0, I::ActionPosition, foreignCityMarked, 6, "follow-up: marked foreign city"},
        {0, I::ActionPosition, ownCityMarked, 5, "follow-up: marked own city"},
        {0, I::ActionPosition, foreignCity, 1, "follow-up: unmarked city"},
        {0, I::ActionPosition, foreignArmyMarked, 6, "follow-up: marked foreign army"},
        {0, I::ActionPosition, ownArmyMarked, 0, "follow-up: marked own army"},
        {0, I::ActionPosition, ownArmy, 1, "follow-up: unmarked army"},
        {0, I::ActionPosition, nothingMarked, 1, "follow-up: nothing"},
        {0, I::Army, ownCityMarked, 5, "army: marked own city"},
        {0, I::Army, ownCity, 10, "army: own city"},
        {0, I::Army, foreignCityMarked, 6, "army: marked foreign city"},
        {0, I::Army, foreignCity, 7, "army: visible foreign city"},
        {0, I::Army, foreignCityHidden, 9, "army: hidden foreign city"},
        {0, I::Army, ownArmy, 0, "army: own army"},
        {0, I::Army, foreignArmyMarked, 6, "army: marked foreign army"},
        {0, I::Army, foreignArmy, 7, "army: visible foreign army"},
        {0, I::Army, foreignArmyHidden, 9, "army: hidden foreign army"},
        {0, I::Army, nothingMarked, 8, "army: marked empty hex"},
        {0, I::Army, nothing, 1, "army: empty hex"},
        {0, I::Army, ownCityForeignArmy, 10, "army: the city before the army"},
        {0, I::Other, ownCity, 10, "plain: own city"},
        {0, I::Other, ownArmy, 10, "plain: own army"},
        {0, I::Other, foreignCity, 7, "plain: visible foreign city"},
        {0, I::Other, foreignArmyHidden, 9, "plain: hidden foreign army"},
        {0, I::Other, nothingMarked, 1, "plain: nothing"},
        {1, I::Army, ownCityMarked, 5, "army selected: marked own city"},
        {1, I::Army, ownCity, 10, "army selected: own city falls to the plain rule"},
        {1, I::Other, ownCity, 10, "army selected, plain interaction: own city"},
        {1, I::Army, foreignCityMarked, 6, "army selected: marked foreign city"},
        {1, I::Army, foreignCity, 7, "army selected: visible foreign city"},
        {1, I::Army, foreignCityHidden, 9, "army selected: hidden foreign city"},
        {1, I::Army, ownArmy, 0, "army selected: own army"},
        {1, I::Army, foreignArmyMarked, 6, "army selected: marked foreign army"},
        {1, I::Army, foreignArmy, 7, "army selected: visible foreign army"},
        {1, I::Army, foreignArmyHidden, 9, "army selected: hidden foreign army"},
        {1, I::Army, nothingMarked, 8, "army selected: marked empty hex"},
        {1, I::Army, nothing, 1, "army selected: empty hex"},
        {2, I::Other, ownCitySelected, 5, "city selected: the city itself"},
        {2, I::Other, foreignCityMarked, 6, "city selected: marked foreign city"},
        {2, I::Other, foreignCity, 7, "city selected: visible foreign city"},
        {2, I::Other, foreignCityHidden, 9, "city selected: hidden foreign city"},
        {2, I::Other, ownCity, 10, "city selected: another own city"},
        {2, I::Other, foreignArmy, 7, "city selected: visible foreign army"},
        {2, I::Other, foreignArmyHidden, 9, "city selected: hidden foreign army"},
        {2, I::Other, ownArmy, 10, "city selected: own army"},
        {2, I::Other, nothingMarked, 1, "city selected: nothing"},
    };
    for (const Case& c : cases) {
        // Only rule 1 passes true to the selection rule. Rule 2 passes false, which there stands
        // for a selected city, so a row with neither selected has to use rule 0.
        const uint8_t cursor = c.rule == 0 ? hoverCursor(c.interaction, c.hex)
                                           : hoverCursorWithSelection(c.interaction, c.rule == 1, c.hex);
        // The cast makes a failure print a number, since a uint8_t would be streamed as a
        // character. An EXPECT lets the remaining rows run after a mismatch.
        EXPECT_EQ(int(cursor), int(c.cursor)) << c.what;
    }
}

// Computer 3 (id 0), human 8 (id 1), computer 12 (id 2) on a map whose geometry is the camera's.
class MapInputTest : public CampaignFixture {
protected:
    // The order matters: players exist before the relation tables are reset and armies are added,
    // the map before the scroller that takes its pointer, and the scroller before the screen's
    // setWorld. The default mode is entered last, on a world that is complete.
    MapInputTest()
    {
        // The stack is a singleton, so the lock is cleared here and not assumed to be open.
        GameStateStack::instance()->lockInput(false);
        makeMap(8, 6, mapGeometryFromLayers(layers()));
        // Ids follow the order of adding, so key 8 in second place gets id 1, which human() relies
        // on. Adding a player before it would make human() return a computer.
        for (int key : {3, 8, 12})
            addPlayer(key);
        AIManager::instance()->resetRelationTables();
        rules.setYears(600, 590);
        screen = std::make_unique<CampaignMapScreen>(CampaignServices::fromSingletons());
        background = std::make_unique<MapBackground>(8, 6, 9, 1024, 768);
        // The current player is asked for through the callback at each use, so the scroller
        // follows the turns without being told of a change. The callback needs a live screen.
        scroller = std::make_unique<MapScroller>(CampaignServices::fromSingletons(), 1024, 768, map.get(),
                                                 background.get(), [this] { return screen->turns().currentPlayer(); });
        map->setScroller(scroller.get());
        screen->setWorld(&rules, map.get(), nullptr, scroller.get());
        GameModeSettings::instance()->setCampaignId(9);
        GameModeSettings::instance()->setAutoSave(false);
        // The four armies stand on separate hexes, which lets a click on a node address exactly
        // one of them.
        own = addArmy(8, hex(2, 2), {0, 0});
        hidden = addArmy(3, hex(5, 2), {0});
        other = addArmy(3, hex(5, 4), {0});
        seen = addArmy(12, hex(1, 4), {0});
        screen->turns().beginWithHumanPlayers(human(), nullptr);
        // Only this foreign army is made visible to the human. The other two stay unspied, so
        // clicks on them take the path of the spy mission and not that of the peek.
        seen->addSpiedBy(human());
        screen->enterDefaultMode();
    }
    ~MapInputTest() override
    {
        // The screen goes first, while the rules, map and scroller whose addresses it was given
        // still exist. From here on the scroller must not ask for the current player, since its
        // callback would reach through an empty pointer.
        screen.reset();
        GInputManager::destroy();
        GameStateStack::instance()->lockInput(false);
    }
    Player* human() { return PlayersManager::instance()->playerById(GameData::PlayerId(1)); }
    // Needs at least one request, as back() on an empty list is undefined; the tests reach it
    // after clicks that put up a card.
    const RUSureDialogRequest& lastCard() { return RUSureDialog::instance()->requests().back(); }
    std::wstring lastCardText() { return static_cast<const BasicTextCard&>(*lastCard().card).text(); }
    size_t cards() { return RUSureDialog::instance()->requests().size(); }
    // Runs the card's callback directly, with no key or button involved, so the outcome happens
    // before this returns.
    static void ok(const RUSureDialogRequest& card) { card.okCallback(); }
    // The node's centre as the engine gives pointer positions (pixels from the view's centre).
    Kestra::PointerState pointerAt(uint16_t position, float dxPixels = 0.0f)
    {
        // The position is worked out from the scroll offset at the time of the call, so the same
        // node gives other pixels once the map has scrolled.
        const MapPoint p = map->nodeScreenPosition(position);
        const MapGeometry& g = map->geometry();
        const LayersManager* l = LayersManager::instance();
        // Adding the map's origin and taking off the scroll gives the node's corner in the view;
        // half a pitch more reaches its centre, well away from the neighbouring hexes.
        const float cx = p.x + g.left - map->scrollOffset().x + g.pitchX * 0.5f;
        const float cy = p.y + g.top - map->scrollOffset().y + g.pitchY * 0.5f;
        Kestra::PointerState pointer;
        // The shift is added after the conversion, so dxPixels is in true pixels whatever the
        // camera's scale.
        pointer.x = float(l->toPixelsX(cx)) + dxPixels;
        pointer.y = float(l->toPixelsY(cy));
        pointer.inside = true;
        return pointer;
    }
    // One call is one frame with a single event of the left button. The pointer is taken by value
    // because the handlers want a reference they may change, which a temporary from pointerAt
    // could not bind to.
    void frame(void (GInputManager::*event)(uint8_t, Kestra::PointerState&), Kestra::PointerState pointer)
    {
        GInputManager* input = GInputManager::instance();
        // Clearing first keeps the previous frame's press or release from being seen again beside
        // the new event.
        input->clearFrameState();
        (input->*event)(GInputManager::kLeftButton, pointer);
        screen->handleInput();
    }
    // The roll of the next GameRandom draw becomes `roll`.
    static void nextRollIs(uint32_t roll)
    {
        // Tries seeds until the first draw modulo 100 gives the wanted roll. Call it right before
        // the action under test, because any draw in between would use the roll up.
        for (uint16_t seed = 0; seed < 1000; ++seed) {
            Kestra::GameRandom::setState(1, 1, seed, 3);
            if (Kestra::GameRandom::next() % 100 == roll) {
                // The trial draw has moved the generator on, so the same state is set again to
                // make the next draw repeat it.
                Kestra::GameRandom::setState(1, 1, seed, 3);
                return;
            }
        }
        // Ends only this helper; the calling test goes on with the last state tried.
        FAIL() << "no state gives " << roll;
    }

    // Members are destroyed in reverse order, so the scroller goes before the background it points
    // to, and the rules outlast both.
    CampaignRules rules;
    std::unique_ptr<CampaignMapScreen> screen;
    std::unique_ptr<MapBackground> background;
    std::unique_ptr<MapScroller> scroller;
    // Plain pointers from addArmy that this class never deletes. Once an army is handed to
    // removeArmy its pointer must not be used again.
    Army *own = nullptr, *hidden = nullptr, *other = nullptr, *seen = nullptr;
};

// The steps build on each other: the selection, the remembered target and the gold of one step are
// the start of the next, so they can't be reordered or run alone.
TEST_F(MapInputTest, PlainClicksSelectOwnArmiesAndRememberForeignOnesForSpying)
{
    // An own army: the army interaction with its reach marked.
    screen->interaction().clickNode(&node(2, 2), true);
    EXPECT_EQ(screen->interaction().currentInteraction(), &screen->interaction().armyInteraction());
    EXPECT_EQ(screen->interaction().selectedArmy(), own);
    EXPECT_FALSE(map->markedRecords().empty());
    // A right click on it passes on to the army interaction in the same frame and keeps it.
    screen->interaction().clickNode(&node(2, 2), false);
    EXPECT_EQ(screen->interaction().currentInteraction(), &screen->interaction().armyInteraction());

    // A visible foreign army out of the army's reach: the click lets the army go, and only that.
    screen->interaction().clickNode(&node(1, 4), true);
    // The plain interaction is the current one again; interaction() is both the plain interaction
    // and the holder of the army interaction.
    EXPECT_EQ(screen->interaction().currentInteraction(), &screen->interaction());
    EXPECT_EQ(screen->interaction().selectedArmy(), nullptr);
    EXPECT_EQ(screen->interaction().spyTarget(), nullptr);
    EXPECT_TRUE(map->markedRecords().empty());
    // Then the first left click remembers it, the second peeks (the spy screen is not there yet:
    // the default mode stays) and forgets it.
    screen->interaction().clickNode(&node(1, 4), true);
    EXPECT_EQ(screen->interaction().spyTarget(), seen);
    screen->interaction().clickNode(&node(1, 4), true);
    EXPECT_EQ(screen->interaction().spyTarget(), nullptr);
    EXPECT_EQ(screen->currentMode(), &screen->defaultMode());

    // A hidden army remembered, then another hidden army clicked once: the target is replaced, so
    // the mission confirmed on the second click concerns the second army.
    human()->setGold(100);
    // Cards are counted against this start, so requests already in the list don't matter.
    const size_t before = cards();
    screen->interaction().clickNode(&node(5, 2), true);
    screen->interaction().clickNode(&node(5, 4), true);
    EXPECT_EQ(screen->interaction().spyTarget(), other);
    // The first click on the second army must not ask for confirmation, though it is the second
    // click on a hidden army in a row.
    EXPECT_EQ(cards(), before);
    screen->interaction().clickNode(&node(5, 4), true);
    ASSERT_EQ(cards(), before + 1);
    EXPECT_EQ(lastCard().mode, RUSureDialogRequest::OkAndCancel);
    // Set after the card is up and just before it is confirmed. 10 is below the single mission's
    // chance of 75, so the mission succeeds and 100 gold less the cost of 75 leaves 25.
    nextRollIs(10);
    ok(lastCard());
    EXPECT_TRUE(other->isKnownTo(human()));
    // Had the target stayed with the first click, this army would be the one made known.
    EXPECT_FALSE(hidden->isKnownTo(human()));
    EXPECT_EQ(human()->gold(), 25);

    // Too poor for a second mission: the refusal card, nothing paid.
    screen->interaction().clickNode(&node(5, 2), true);
    screen->interaction().clickNode(&node(5, 2), true);
    EXPECT_EQ(lastCard().mode, RUSureDialogRequest::OkOnly);
    EXPECT_EQ(human()->gold(), 25);

    // An army the target named that has since gone is not spied on.
    screen->interaction().clickNode(&node(5, 2), false);
    // A right click remembers the army at once. The assertion makes sure there is a target to
    // lose, or the null below would prove nothing.
    ASSERT_EQ(screen->interaction().spyTarget(), hidden);
    ArmiesManager::instance()->removeArmy(hidden);
    EXPECT_EQ(screen->interaction().spyTarget(), nullptr);
    human()->setGold(500);
    // Called as if the card had been confirmed after the army vanished: 500 gold would cover the
    // mission, so only the lost target can keep it from being paid.
    screen->interaction().onSpyMissionResult();
    EXPECT_EQ(human()->gold(), 500);
}

// Each kind of mission is tried on both sides of its limit: a roll of 74 succeeds and 75 fails for
// one army, 59 succeeds and 60 fails for all armies. The cost is the same either way; only a
// failure lowers the attitude.
TEST_F(MapInputTest, SpyMissionsSucceedBelowTheirChanceAndACaughtSpyStillPaysAndAngersTheComputer)
{
    struct Case {
        bool allArmies;
        uint32_t roll;
        bool success;
        uint16_t cost;
        float attitude;  // of computer 3 and the human afterwards, from 0 at peace
    } const cases[] = {{false, 74, true, 75, 0.0f},
                       {false, 75, false, 75, -10.0f},
                       {true, 60, false, 500, -15.0f},
                       {true, 59, true, 500, 0.0f}};
    AIManager* ai = AIManager::instance();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "all " << c.allArmies << " roll " << c.roll);
        // A new army for each row, because a success leaves its target known and would spoil the
        // next row's check.
        Army* target = addArmy(3, hex(6, 0), {0});
        // Peace, a neutral attitude and 600 gold are restored each time, so costs and anger don't
        // add up over the rows. 600 covers the dearer mission, leaving 100, or 525 after the cheap
        // one.
        ai->setRelationState(0, 1, 0);
        ai->setAttitude(0, 1, 0.0f);
        human()->setGold(600);
        screen->interaction().clickNode(&node(6, 0), false);
        ASSERT_EQ(screen->interaction().spyTarget(), target);
        nextRollIs(c.roll);
        // Both calls go past the confirming card straight to the outcome, so the prepared roll is
        // the next one drawn.
        c.allArmies ? screen->interaction().spyOnAllArmies() : screen->interaction().onSpyMissionResult();
        EXPECT_EQ(human()->gold(), 600 - c.cost);
        EXPECT_EQ(target->isKnownTo(human()), c.success);
        // This army lives through all rows and nothing here makes it unknown again. The row where
        // all armies are spied on with success therefore has to stay last.
        EXPECT_EQ(other->isKnownTo(human()), c.success && c.allArmies);
        EXPECT_EQ(screen->interaction().spyTarget(), nullptr);
        EXPECT_FLOAT_EQ(ai->attitude(0, 1), c.attitude);
        // Frees the hex for the next row's army.
        ArmiesManager::instance()->removeArmy(target);
    }
}

// The two halves differ only in how far the pointer travels between press and release, so the
// limit lies somewhere between 20 and 120 pixels.
TEST_F(MapInputTest, AShortDragIsAClickAndALongOneScrollsInstead)
{
    // The camera must come to rest before pointerAt is used, since the pixels of a hex depend on
    // the scroll offset.
    scroller->scrollTo(0, 0);
    for (int i = 0; i < 60; ++i)
        scroller->update();
    const Kestra::PointerState at = pointerAt(hex(2, 2));
    // Read back and not taken as zero, so the last check measures the distance moved.
    const int startX = scroller->x();
    // 20 pixels (under 0.07 camera units): the army is clicked.
    frame(&GInputManager::onKeyDown, at);
    frame(&GInputManager::onKeyHeld, pointerAt(hex(2, 2), -20.0f));
    frame(&GInputManager::onKeyUp, pointerAt(hex(2, 2), -20.0f));
    EXPECT_EQ(screen->interaction().selectedArmy(), own);
    // Drops the selection made by the click; otherwise the later check for no selected army could
    // not tell a drag from a second click.
    screen->interaction().reset();

    // 120 pixels: the map follows the pointer and nothing is clicked.
    frame(&GInputManager::onKeyDown, at);
    frame(&GInputManager::onKeyHeld, pointerAt(hex(2, 2), -60.0f));
    frame(&GInputManager::onKeyHeld, pointerAt(hex(2, 2), -120.0f));
    // Checked while the button is still down, before the release ends the drag.
    EXPECT_TRUE(screen->input().dragMoved());
    frame(&GInputManager::onKeyUp, pointerAt(hex(2, 2), -120.0f));
    EXPECT_EQ(screen->interaction().selectedArmy(), nullptr);
    for (int i = 0; i < 60; ++i)
        scroller->update();
    // Dragging left by 120 pixels moves the camera right. The margin of 20 means the exact
    // distance is not pinned down.
    EXPECT_GT(scroller->x(), startX + 100);
}

}  // namespace
