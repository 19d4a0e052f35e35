// The list-row contract and the game's rows: banner rows of players, cities and armies in scene
// groups, unit rows with their picture, badge and men bar, and the screens' relation, campaign and
// tutorial rows on render layers.
#include "game/campaign/WorldRows.h"
#include "game/framework/ArmySpriteProvider.h"
#include "game/framework/TextsManager.h"
#include "game/framework/TutorialHintsManager.h"
#include "game/screens/CampaignListItem.h"
#include "game/screens/Relation.h"
#include "game/screens/TutorialListItem.h"
#include "game/screens/UnitRow.h"
#include "game/world/Army.h"
#include "game/world/City.h"
#include "game/world/Player.h"
#include "game/world/PlayersManager.h"
#include "game/world/UnitLite.h"
#include "tests/game/ui/RecordingRows.h"
#include "tests/game/ui/ToolkitFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace ToolkitTest;
using Kestra::CountedRef;
using Kestra::Graphics2D::Scene2D;

// Gives the row tests a callback that records its calls. Both suite names below stand for this one
// class, so contract tests and game row tests share the same set-up.
class Rows_ : public Fixture {
protected:
    // The row callback's calls: the row it was given and, for a unit's row, the unit that row holds.
    struct Call {
        // Null when the row handed to the callback is not a unit row.
        const UnitLite* unit;
        ListItem* row;
    };
    // Static, so the callback can fill it without capturing the fixture; it therefore outlives a
    // single test and has to be emptied before each one.
    static inline std::vector<Call> calls;
    ListItem::RowCallback record = [](ListItem* row) {
        // The cast yields null for other kinds of row, so one callback serves them all.
        const auto* unitRow = dynamic_cast<const UnitRow*>(row);
        calls.push_back({unitRow ? &unitRow->unit() : nullptr, row});
    };
    void SetUp() override
    {
        Fixture::SetUp();
        // A fatal assertion in the base set-up only returns from that function, so it has to be
        // asked about here before going on.
        if (HasFatalFailure())
            return;
        calls.clear();
    }
};
using RowContract = Rows_;
using GameRows = Rows_;

// Setting the flag to true counts as a choice even when it is already true: the steps true, true,
// false, false, true give 1, 2, 2, 2, 3 activations.
TEST_F(RowContract, SelectingActivatesEveryTimeAndDeselectingNever)
{
    Log log;
    RecordingRow row(0, 1.0f, 1.0f, log);
    struct Step {
        bool flag;
        int activations;
    };
    for (const Step step : {Step{true, 1}, Step{true, 2}, Step{false, 2}, Step{false, 2}, Step{true, 3}}) {
        row.setSelected(step.flag);
        EXPECT_EQ(row.selected, step.flag);
        EXPECT_EQ(row.activations, step.activations);
    }
}

// The test point may lie on any of the four edges. The row at 10, 20 with size 2 by 1 reaches to
// 12, 21, and all four corners count as inside.
TEST_F(RowContract, BothEdgesOfARowAreInsideIt)
{
    Log log;
    RecordingRow row(0, 2.0f, 1.0f, log);
    row.x = 10.0f;
    row.y = 20.0f;
    struct Case {
        float x, y;
        bool inside;
    };
    for (const Case c : {Case{10, 20, true}, Case{12, 21, true}, Case{12, 20, true}, Case{10, 21, true},
                         Case{11, 20.5f, true}, Case{9.99f, 20.5f, false}, Case{12.01f, 20.5f, false},
                         Case{11, 19.99f, false}, Case{11, 21.01f, false}})
        EXPECT_EQ(row.containsPoint(c.x, c.y), c.inside) << c.x << ", " << c.y;

    RecordingRow flat(1, 0.0f, 0.0f, log);
    flat.x = 3.0f;
    flat.y = 4.0f;
    EXPECT_TRUE(flat.containsPoint(3.0f, 4.0f)) << "a row of no size holds its corner";
    EXPECT_FALSE(flat.containsPoint(3.01f, 4.0f));
    // A row with width but no height is hit along its line only. Its place is not set here, so the
    // points rely on it starting at 0, 0.
    RecordingRow line(2, 2.0f, 0.0f, log);
    EXPECT_TRUE(line.containsPoint(1.0f, 0.0f));
    EXPECT_FALSE(line.containsPoint(1.0f, 0.01f));
}

// Follows the three banner rows through their life in a scene group: sized on construction, added,
// laid out, hidden, and removed with nothing left behind.
TEST_F(GameRows, PlayersCitiesAndArmiesShowABannerWithTheirNameInAGroup)
{
    const Kestra::Vec2 banner = frameSize(18);
    // A banner of no width would let the size checks below pass with rows that were never sized.
    ASSERT_GT(banner.x, 0.0f);
    PlayersManager::instance()->addPlayer(3, true);
    Player& player = *PlayersManager::instance()->playerByKey(GameData::TribeKey(3));
    // Longer than the label allows; the first 20 characters end exactly after "the".
    City city("Dur-Kurigalzu on the Great River", 3);
    Army army(3, false, 0);
    PlayerRow playerRow(*TextsManager::instance(), player);
    CityRow cityRow(city);
    ArmyRow armyRow(army);
    // The sizes must be right before any shapes exist, since they are checked ahead of addToGroup.
    for (ListItem* row : std::initializer_list<ListItem*>{&playerRow, &cityRow, &armyRow}) {
        EXPECT_FLOAT_EQ(row->w, banner.x) << "the banner's size from the start";
        EXPECT_FLOAT_EQ(row->h, banner.y);
    }

    CountedRef<Scene2D> group = new Scene2D();
    playerRow.addToGroup(group, nullptr, nullptr);
    cityRow.addToGroup(group, nullptr, nullptr);
    armyRow.addToGroup(group, nullptr, nullptr);
    // Three rows with a banner and a label each.
    EXPECT_EQ(group->children().size(), 6u);
    const wchar_t* nation = TextsManager::instance()->nationName(3);
    // The label's text is compared with this pointer next, and a null one could not be read as a
    // string.
    ASSERT_NE(nation, nullptr);
    EXPECT_EQ(playerRow.listRow().label()->text(), nation);
    EXPECT_EQ(cityRow.listRow().label()->text(), L"Dur-Kurigalzu on the") << "at most 20 characters";
    EXPECT_EQ(armyRow.listRow().label()->text(), L"");
    EXPECT_EQ(cityRow.listRow().label()->flags(), 0x90u);
    EXPECT_EQ(cityRow.listRow().label()->font(), layers().mainFont().get());

    cityRow.x = 1.0f;
    cityRow.y = -0.5f;
    // Assigning x and y only stores the place; this call carries it over to the banner and the
    // label.
    cityRow.layout();
    EXPECT_FLOAT_EQ(cityRow.listRow().banner()->x(), 1.0f);
    EXPECT_FLOAT_EQ(cityRow.listRow().label()->position().y, -0.5f);
    cityRow.setVisibleFlag(true);
    EXPECT_TRUE(cityRow.listRow().banner()->isVisible());
    cityRow.setVisibleFlag(false);
    EXPECT_FALSE(cityRow.listRow().banner()->isVisible());
    EXPECT_FALSE(cityRow.listRow().label()->visible);
    EXPECT_TRUE(cityRow.isVisible() == false);

    // The row was added with a null callback, so activating it must simply do nothing.
    cityRow.activate();
    playerRow.removeFromGroup(group);
    cityRow.removeFromGroup(group);
    armyRow.removeFromGroup(group);
    EXPECT_EQ(group->children().size(), 0u);
    // Removal also drops the row's own sprite and does not just take it out of the group.
    EXPECT_EQ(cityRow.listRow().banner(), nullptr);
    EXPECT_EQ(onLayer(0), 0u) << "group rows draw nothing on layers";
}

// Adds and removes unit rows of four types and counts the shapes on the layer. Two types have
// three shapes each, the other two draw nothing, and removal must cope with both.
TEST_F(GameRows, UnitRowsRemoveWhatTheyAddAndEmptySlotsAndPlaceholdersAddNothing)
{
    PlayersManager::instance()->addPlayer(3, true);
    ArmySpriteProvider provider;
    // The provider is given the army side of the player with key 3, the owner of the units below,
    // so that player has to be added first.
    provider.setSideA(PlayersManager::instance()->armySideOfKey(3));
    struct Case {
        int type;
        size_t shapes;
    };
    for (const Case c : {Case{5, 3}, Case{0, 3}, Case{29, 0}, Case{30, 0}}) {
        SCOPED_TRACE(c.type);
        UnitLite unit(3, c.type, 0, 7);
        UnitRow row(GameServices::fromSingletons(), unit);
        EXPECT_FLOAT_EQ(row.w, layers().designX(60));
        EXPECT_FLOAT_EQ(row.h, layers().designY(60));
        row.addToRenderLayer(1, &provider, record);
        EXPECT_EQ(onLayer(1), c.shapes);
        row.removeFromRenderLayer(1);
        EXPECT_EQ(onLayer(1), 0u) << "nothing left drawn";
        EXPECT_EQ(row.portrait(), nullptr);
    }

    // A unit that became an empty slot while on the layer still takes its pictures off.
    UnitLite unit(3, 12, 3, 7);
    UnitRow row(GameServices::fromSingletons(), unit);
    row.addToRenderLayer(1, &provider, record);
    // An empty slot adds nothing, so a removal that went by the unit's present type would skip it
    // and leave three shapes on the layer. It must go by what the row really added.
    unit.type = UnitLite::kEmptySlot;
    row.removeFromRenderLayer(1);
    EXPECT_EQ(onLayer(1), 0u);
    // Comes last, after the rows have taken their pictures off the layer.
    provider.unloadSideA();
}

// Checks where the three shapes of a unit's row stand, that they can be placed elsewhere for a
// while, and that the callback gets the very row and unit.
TEST_F(GameRows, AUnitRowPlacesPictureBadgeAndMenBarAndCallsBackWithItself)
{
    PlayersManager::instance()->addPlayer(3, true);
    ArmySpriteProvider provider;
    provider.setSideA(PlayersManager::instance()->armySideOfKey(3));
    UnitLite unit(3, 5, 0, 7);
    UnitRow row(GameServices::fromSingletons(), unit);
    row.x = atX(100);
    row.y = atY(100);
    row.addToRenderLayer(2, &provider, record);
    const SpriteHandle& portrait = *row.portrait();
    // Centred in the row and then moved 10 camera units to the left; the height is centred without
    // a shift.
    EXPECT_NEAR(portrait.x(), row.x + (row.w - portrait.width()) / 2 + layers().toCameraX(-10), 1e-5f);
    EXPECT_NEAR(portrait.y(), row.y + (row.h - portrait.height()) / 2, 1e-5f);
    EXPECT_NEAR(row.badge()->x(), row.x + layers().toCameraX(32), 1e-5f);
    EXPECT_NEAR(row.badge()->y(), row.y + layers().toCameraY(90), 1e-5f);
    EXPECT_NEAR(row.menBar()->x(), row.badge()->x() + layers().toCameraX(3), 1e-5f);
    // The unit has 7 men, so the bar is 7 / 10 of its full 33 camera units.
    EXPECT_NEAR(row.menBar()->width(), layers().toCameraX(33) * 0.7f, 1e-5f) << "men / 10 of the bar";
    EXPECT_EQ(row.menBar()->material()->colour.r, 140);

    // Puts the row's middle at the given point, so its left edge is at -w / 2. The row's x and y
    // are left alone, which is why refresh can bring the shapes back.
    row.placeCentred(0.0f, 0.0f);
    EXPECT_NEAR(row.badge()->x(), -row.w / 2 + layers().toCameraX(32), 1e-5f);
    row.refresh();
    EXPECT_NEAR(row.badge()->x(), row.x + layers().toCameraX(32), 1e-5f) << "back at the row";

    row.activate();
    // The calls are indexed next, so an empty list has to stop the test here.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].unit, &unit) << "the row handed back holds the unit itself";
    EXPECT_EQ(calls[0].row, &row);

    UnitLite copy(unit);
    // Pictures and callback belong to the row and not to the unit, so a row over the copied unit
    // starts with neither, although the type was copied.
    UnitRow copyRow(GameServices::fromSingletons(), copy);
    EXPECT_EQ(copyRow.portrait(), nullptr) << "a copy shares no pictures";
    EXPECT_EQ(copy.type, 5);
    copyRow.activate();
    EXPECT_EQ(calls.size(), 1u) << "and no callback";
    row.removeFromRenderLayer(2);
    provider.unloadSideA();
}

// Copies a unit whose row is on a layer, and checks that the copy starts bare and that destroying
// it leaves the original's shapes alone.
TEST_F(GameRows, AUnitsCopyShowsNothingOfTheOriginalsRow)
{
    UnitLite unit(1, 1, 0, 6);
    UnitRow row(GameServices::fromSingletons(), unit);
    // Without a sprite provider the badge and the men bar are still made.
    row.addToRenderLayer(0, nullptr, nullptr);
    // If the original had no shapes, finding none on the copy would prove nothing.
    ASSERT_NE(row.badge(), nullptr);
    ASSERT_NE(row.menBar(), nullptr);
    {
        UnitLite copy(unit);
        UnitRow copyRow(GameServices::fromSingletons(), copy);
        EXPECT_EQ(copyRow.badge(), nullptr);
        EXPECT_EQ(copyRow.menBar(), nullptr);
        EXPECT_EQ(copyRow.portrait(), nullptr);
        EXPECT_EQ(copy.men, 6);
    }
    // The copy and its row were destroyed at the brace above; a shared sprite would have gone with
    // them.
    EXPECT_NE(row.badge(), nullptr) << "the original keeps its row";
    row.removeFromRenderLayer(0);
    // Clearing turns the unit into an empty slot without an owner; its shapes were taken off the
    // layer first.
    unit.clear();
    EXPECT_EQ(row.badge(), nullptr);
    EXPECT_EQ(unit.type, UnitLite::kEmptySlot);
    EXPECT_EQ(unit.owner, UnitLite::kNobody);
}

// The attitude runs from -100 to 100 and drives three things at once: the bar's length, its colour
// and the number beside it.
TEST_F(GameRows, RelationRowsShowTheAttitudeAsANumberAndABarFromRedToGreen)
{
    PlayersManager::instance()->addPlayer(7, true);
    Relation relation(GameServices::fromSingletons(), PlayersManager::instance()->playerByKey(GameData::TribeKey(7)), 0.0f);
    EXPECT_FLOAT_EQ(relation.w, layers().designX(140));
    EXPECT_FLOAT_EQ(relation.h, layers().designY(40));
    relation.addToRenderLayer(0, nullptr, record);
    // The name, the bar's background, the bar and the number.
    EXPECT_EQ(onLayer(0), 4u);
    EXPECT_EQ(relation.nameText()->text(), TextsManager::instance()->nationName(7));

    struct Case {
        float attitude;
        int length;
        uint8_t red, green;
        const wchar_t* shown;
    };
    // With share = (attitude + 100) / 200, the length is share * 94, green is share * 255 and red
    // is the rest of 255, each with its fraction dropped. For 12.9 the share is 0.5645, giving 53,
    // 143 and 111. The number is rounded down, so -0.5 shows as -1 and 12.9 as 12.
    for (const Case c : {Case{-100, 0, 255, 0, L"-100"}, Case{100, 94, 0, 255, L"100"}, Case{0, 47, 127, 127, L"0"},
                         Case{-0.5f, 46, 128, 126, L"-1"}, Case{12.9f, 53, 111, 143, L"12"}}) {
        SCOPED_TRACE(c.attitude);
        relation.setAttitude(c.attitude);
        EXPECT_NEAR(relation.bar()->width(), layers().designX(float(c.length)), 1e-5f);
        EXPECT_EQ(relation.bar()->material()->colour.r, c.red);
        EXPECT_EQ(relation.bar()->material()->colour.g, c.green);
        EXPECT_EQ(relation.attitudeText()->text(), c.shown);
    }

    relation.x = atX(10);
    relation.y = atY(10);
    relation.layout();
    EXPECT_NEAR(relation.background()->y(), relation.y + layers().toCameraY(14), 1e-5f);
    EXPECT_NEAR(relation.bar()->x(), relation.x + layers().toCameraX(8), 1e-5f);
    // Measured from the bar's full length and not its present width, so the number stays clear of
    // the bar at every attitude.
    EXPECT_GT(relation.attitudeText()->position().x, relation.bar()->x() + layers().designX(Relation::kBarLength));
    relation.setVisibleFlag(false);
    EXPECT_FALSE(relation.nameText()->visible);
    EXPECT_FALSE(relation.bar()->isVisible());

    relation.activate();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].row, &relation);
    relation.removeFromRenderLayer(0);
    EXPECT_EQ(onLayer(0), 0u);
}

// Campaign and tutorial rows use the same banner; a tutorial row adds a box and a mark that shows
// whether its hint has been seen.
TEST_F(GameRows, CampaignAndTutorialRowsAreBannersWithTheirTitles)
{
    const Kestra::Vec2 banner = frameSize(18);
    CampaignListItem campaign(GameServices::fromSingletons(), 2);
    EXPECT_FLOAT_EQ(campaign.w, banner.x);
    EXPECT_FLOAT_EQ(campaign.h, banner.y);
    // The title can be read before the row is on a layer.
    EXPECT_EQ(campaign.title()->text(), TextsManager::instance()->campaignTitle(2));
    campaign.addToRenderLayer(0, nullptr, record);
    EXPECT_EQ(onLayer(0), 2u);
    campaign.activate();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].row, &campaign);
    campaign.setVisibleFlag(false);
    EXPECT_FALSE(campaign.banner()->isVisible());
    campaign.removeFromRenderLayer(0);
    EXPECT_EQ(onLayer(0), 0u);

    // The hints manager is a single shared object, so flags left by earlier use are cleared before
    // the rows are made.
    TutorialHintsManager::instance()->resetAll();
    TutorialListItem seen(GameServices::fromSingletons(), 4), unseen(GameServices::fromSingletons(), 5);
    EXPECT_FLOAT_EQ(seen.w, banner.x);
    EXPECT_EQ(seen.title()->text(), TextsManager::instance()->tutorialTitle(4));
    EXPECT_FLOAT_EQ(seen.title()->scale().x, 0.8f);
    TutorialHintsManager::Flags flags;
    // Only hint 4 counts as shown, so of the two rows one has its mark and the other an empty box.
    flags.set(4);
    TutorialHintsManager::instance()->setShownFlags(flags);
    seen.addToRenderLayer(0, nullptr, nullptr);
    unseen.addToRenderLayer(0, nullptr, nullptr);
    // Two rows of four shapes: banner, title, box and mark.
    EXPECT_EQ(onLayer(0), 8u);
    seen.setVisibleFlag(true);
    // Showing the row must not switch on every sprite: the box appears, while the mark also
    // depends on the hint's flag.
    unseen.setVisibleFlag(true);
    EXPECT_TRUE(seen.seenMark()->isVisible());
    EXPECT_FALSE(unseen.seenMark()->isVisible()) << "the mark only for a hint already shown";
    EXPECT_TRUE(unseen.markBox()->isVisible());
    seen.x = atX(100);
    seen.y = atY(50);
    seen.layout();
    // The box stands outside the banner, 40 design units to the left of the row's own x.
    EXPECT_NEAR(seen.markBox()->x(), seen.x - layers().designX(40), 1e-5f);
    EXPECT_NEAR(seen.seenMark()->y(), seen.y + layers().designY(2), 1e-5f);

    TutorialHintsManager::instance()->resetAll();
    // The flags were cleared while the row was on show; this call makes it read them again and
    // hide its mark.
    seen.refreshSeenMark();
    EXPECT_FALSE(seen.seenMark()->isVisible());
    seen.setVisibleFlag(false);
    EXPECT_FALSE(seen.banner()->isVisible());
    seen.activate();
    // The one call is the campaign row's from above; the tutorial row was added with a null
    // callback.
    EXPECT_TRUE(calls.size() == 1u) << "no callback given";
    seen.removeFromRenderLayer(0);
    unseen.removeFromRenderLayer(0);
    EXPECT_EQ(onLayer(0), 0u);
}

}  // namespace
