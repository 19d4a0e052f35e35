// The campaign map's markers: the frame each hex gets as the viewer sees it, markers keyed by hex
// and made only while attached and with a viewer, the bob within its bounds at any frame time, and
// the selection frame.
#include "game/campaign/CampaignMapMarkers.h"
#include "game/framework/SpriteHandle.h"
#include "tests/game/campaign/CampaignFixture.h"

using namespace CampaignTest;
using WorldTest::hex;

namespace {

// Two players on a small map: everything is judged from the viewer's side, and the other player
// supplies the foreign cities and armies.
class MarkersTest : public CampaignFixture {
protected:
    MarkersTest()
    {
        makeMap(8, 6);
        viewer = addPlayer(1);
        other = addPlayer(2);
        AIManager::instance()->resetRelationTables();
    }
    Player* viewer;
    Player* other;
};

// Being at war makes even unseen foreign things show a marker, with a frame of its own, while at
// peace an unseen one gets none. Own things need no spying.
TEST_F(MarkersTest, EachHexGetsTheFrameOfWhatItHoldsAsTheViewerSeesIt)
{
    using M = CampaignMapMarkers;
    enum Holds { OwnArmy, OwnArmyRefilled, OwnArmyDone, ForeignArmy, OwnCity, ForeignCity, OwnArmyInForeignCity };
    struct Case {
        Holds holds;
        bool war;
        bool visible;
        bool noViewer;
        int frame;
    };
    // The last two rows are about precedence: an own army hides the marker of the enemy city it
    // stands in, and without a viewer even an own army gets nothing.
    const Case cases[] = {
        {OwnArmy, false, false, false, M::FrameOwnReady},
        {OwnArmyRefilled, false, false, false, M::FrameOwnRefilled},
        {OwnArmyDone, false, false, false, M::FrameOwnDone},
        {ForeignArmy, true, true, false, M::FrameWarVisible},
        {ForeignArmy, true, false, false, M::FrameWarHidden},
        {ForeignArmy, false, true, false, M::FrameForeignPeace},
        {ForeignArmy, false, false, false, M::kNoMarker},
        {OwnCity, false, false, false, M::FrameOwnReady},
        {ForeignCity, true, true, false, M::FrameWarVisible},
        {ForeignCity, true, false, false, M::FrameWarHidden},
        {ForeignCity, false, true, false, M::FrameForeignPeace},
        {ForeignCity, false, false, false, M::kNoMarker},
        {OwnArmyInForeignCity, true, false, false, M::FrameOwnReady},  // the army's marker only
        {OwnArmy, false, false, true, M::kNoMarker},
    };
    // frameFor takes the viewer as an argument and only computes, so these markers need neither
    // layers, attach nor setViewer.
    const CampaignMapMarkers markers(CampaignServices::fromSingletons());
    int x = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(x);
        const uint16_t at = hex(x % 7, x / 7);
        ++x;
        // 1 is war and 0 is peace. It changes for the whole map, which is harmless because each
        // row is checked before the next one sets it.
        AIManager::instance()->setRelationState(viewer->id(), other->id(), c.war ? 1 : 0);
        if (c.holds == ForeignArmy) {
            Army* army = addArmy(2, at, {0});
            // Visible means spied on by the viewer; without this call a foreign army or city
            // counts as hidden.
            if (c.visible)
                army->addSpiedBy(viewer);
        } else if (c.holds == ForeignCity || c.holds == OwnArmyInForeignCity) {
            City* city = addCity(2, at);
            if (c.visible)
                city->addSpiedBy(viewer);
        }
        if (c.holds == OwnCity)
            addCity(1, at);
        // Runs after the foreign city has been placed, so in the combined case both stand on the
        // hex when the frame is chosen.
        if (c.holds == OwnArmy || c.holds == OwnArmyInForeignCity)
            addArmy(1, at, {0});
        if (c.holds == OwnArmyRefilled)
            addArmy(1, at, {0})->refill(false);
        if (c.holds == OwnArmyDone)
            addArmy(1, at, {0})->finishTurn();
        EXPECT_EQ(markers.frameFor(*map->nodeAtPos(at), c.noViewer ? nullptr : viewer, false), c.frame);
    }
}

TEST_F(MarkersTest, MarkersAreKeyedByHexAndMadeOnlyWhileAttachedWithAViewer)
{
    // The layers must exist before attach and before the marker layer's children are counted
    // below.
    layers().createLayers(9);
    CampaignMapMarkers markers(CampaignServices::fromSingletons());
    addArmy(1, hex(2, 2), {0});
    HexNode& n = node(2, 2);
    // Both conditions are tried apart: first with neither met, then with a viewer alone. Neither
    // call may leave a marker behind.
    markers.addMarker(n);  // detached, no viewer
    markers.setViewer(viewer);
    markers.addMarker(n);  // detached
    EXPECT_EQ(markers.markerCount(), 0u);
    markers.attach();
    markers.addMarker(n);
    markers.addMarker(n);  // a second add changes nothing
    EXPECT_EQ(markers.markerCount(), 1u);
    ASSERT_NE(markers.markerAt(hex(2, 2)), nullptr);
    // The layer is counted as well as the markers, since a second sprite for the same hex would
    // not show in a count keyed by hex.
    EXPECT_EQ(layers().layer(CampaignMapMarkers::kMarkerLayer)->children().size(), 1u);
    markers.refreshMarker(n);
    EXPECT_EQ(markers.markerCount(), 1u);
    markers.detach();
    EXPECT_EQ(markers.markerCount(), 0u);
    // Detaching has to take the sprites off the layer too, or they would go on being drawn with
    // nothing keeping track of them.
    EXPECT_TRUE(layers().layer(CampaignMapMarkers::kMarkerLayer)->children().empty());
    // The viewer is still set here, so it is the missing attachment that stops the marker.
    markers.addMarker(n);
    EXPECT_EQ(markers.markerCount(), 0u);
}

TEST_F(MarkersTest, TheBobStaysWithinItsBoundsAtAnyFrameTime)
{
    CampaignMapMarkers markers(CampaignServices::fromSingletons());
    const float amplitude = markers.bobAmplitude();
    // With an amplitude of zero the range below would shrink to a single value and say nothing
    // about a moving bob.
    ASSERT_GT(amplitude, 0.0f);
    markers.animate();  // no viewer: nothing
    EXPECT_EQ(markers.bobOffset(), 0.0f);
    markers.setViewer(viewer);
    // Long frames come in a row, then a common one of 16, then one of 1e9: a step far larger than
    // the whole range must not carry the offset past either end, nor leave it outside for the next
    // short frame.
    for (float delta : {10000.0f, 10000.0f, 16.0f, 10000.0f, 1e9f, 16.0f}) {
        timer.step(delta);
        markers.animate();
        EXPECT_GE(markers.bobOffset(), 0.0f) << delta;
        EXPECT_LE(markers.bobOffset(), amplitude) << delta;
    }
}

// No viewer is set and the city is foreign and unspied, so the selection frame depends only on
// something being there.
TEST_F(MarkersTest, TheSelectionFrameShowsUnderAHexWithACityOrAnArmy)
{
    layers().createLayers(9);
    CampaignMapMarkers markers(CampaignServices::fromSingletons());
    markers.attach();
    // The sprite is there once attached but starts hidden, before any hex has been selected.
    ASSERT_NE(markers.selectionSprite(), nullptr);
    EXPECT_FALSE(markers.selectionSprite()->isVisible());
    addCity(2, hex(3, 1));
    markers.updateSelection(&node(3, 1));
    EXPECT_TRUE(markers.selectionSprite()->isVisible());
    EXPECT_FLOAT_EQ(markers.selectionSprite()->x(), node(3, 1).screenPosition().x);
    // Nothing stands on this hex, so moving the selection here must hide the frame and not leave
    // it at the city.
    markers.updateSelection(&node(0, 0));
    EXPECT_FALSE(markers.selectionSprite()->isVisible());
    // Null means no hex is selected and is a valid argument; the frame stays hidden.
    markers.updateSelection(nullptr);
    EXPECT_FALSE(markers.selectionSprite()->isVisible());
}

}  // namespace
