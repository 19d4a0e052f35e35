// The campaign map screen's panels.
#include "game/campaign/CampaignMapPanels.h"

#include "game/campaign/CampaignMapScreen.h"
#include "game/campaign/CampaignSubScreens.h"
#include "game/campaign/MapScroller.h"
#include "game/framework/GInputManager.h"
#include "game/framework/GameModeSettings.h"
#include "game/framework/LayersManager.h"
#include "game/framework/SpriteHandle.h"
#include "game/framework/TextsManager.h"
#include "game/ui/ContextMenuManager.h"
#include "game/world/ArmiesManager.h"
#include "game/world/Army.h"
#include "game/world/CitiesManager.h"
#include "game/world/City.h"
#include "game/world/HexMap.h"
#include "game/world/Player.h"
#include "game/world/PlayersManager.h"

namespace {

// Screen pixels kept between a city's name and a panel or the view's edge.
constexpr int kNameGap = 2;

}  // namespace

// The minimap takes the screen's map, scroller and rules here, so the screen must have set its
// world first, as create() does through setWorld(). The menu gets this object as its Navigation,
// and its city and army cycling comes back through it. Nothing goes on a layer until enter().
CampaignMapPanels::CampaignMapPanels(CampaignMapScreen& screen, const CampaignServices& services)
    : screen_(screen), services_(services),
      minimap_(std::make_unique<Minimap>(services, screen.hexMap(), screen.scroller(), screen.rules())),
      menu_(std::make_unique<CampaignMenu>(services, this)), nodeInfo_(std::make_unique<CampaignNodeInfo>(services))
{
}

// The screen's own leave() has usually taken the panels off already, and a screen destroyed before
// it was entered never put them on. So each step of leave() must bear being repeated or run
// without an enter().
CampaignMapPanels::~CampaignMapPanels() { leave(); }

// Runs after the screen has chosen its players, since the status bar asks for the current one. The
// screen reads nameBounds() only afterwards, when the panels have their places.
void CampaignMapPanels::enter()
{
    minimap_->build(kMinimapPictureLayer, kMinimapMarkerLayer, false);
    menu_->attach(kMenuLayer);
    const TextsManager& texts = services_.texts;
    menu_->setButton4(texts.uiText(TextId::Ui::EndTurn), [this] { screen_.turns().confirmEndTurn(); });
    // No diplomacy in a sandbox game: its button stays hidden.
    if (!services_.settings.isSandboxMode())
        menu_->setButton5(texts.uiText(TextId::Ui::Diplomacy), [this] { openDiplomacy(); });
    menu_->setButton6(texts.uiText(TextId::Ui::Objectives), [this] { screen_.turns().showIntroCard(); });
    menu_->setButton7(texts.uiText(TextId::Ui::Options), [this] { openOptions(); });
    menu_->setButton8(texts.uiText(TextId::Ui::Save), [this] { screen_.saveGame(); });
    menu_->setButton9(texts.uiText(TextId::Ui::Exit), [this] { screen_.turns().confirmLeave(); });
    // Entered again in a computer's turn (after a battle it fought), the bar shows at once the
    // figures it showed when the map was left, as it keeps them through every computer's turn.
    refreshStatusBar();
    nodeInfo_->build(kCardLayer);
    nodeInfo_->setHexMap(screen_.hexMap());
    // The card can keep clear of the panel only once attach() has made it, hence this place after
    // the menu's setup. The corners go in as left, top, right, bottom.
    if (const SpriteHandle* panel = menu_->panel())
        nodeInfo_->keepLeftOf(panel->x(), panel->y(), panel->x() + panel->width(), panel->y() + panel->height());
}

CityNameBounds CampaignMapPanels::nameBounds() const
{
    const LayersManager& layers = services_.layers;
    CityNameBounds bounds;
    bounds.view = {layers.leftEdge(), layers.topEdge(), layers.rightEdge(), layers.bottomEdge()};
    // The gap is in screen pixels while the view's edges are in camera units, so it is converted
    // for each axis.
    bounds.gapX = layers.toCameraX(kNameGap);
    bounds.gapY = layers.toCameraY(kNameGap);
    bounds.covered = covered();
    return bounds;
}

// Measured afresh on each call; with neither panel standing the list is empty and cover() finds
// nothing.
std::vector<CityNameBounds::Rect> CampaignMapPanels::covered() const
{
    std::vector<CityNameBounds::Rect> rects;
    if (const SpriteHandle* panel = menu_->panel())
        rects.push_back({panel->x(), panel->y(), panel->x() + panel->width(), panel->y() + panel->height()});
    if (minimap_->isBuilt()) {
        const MapPoint corner = minimap_->picturePosition();
        // The picture's size is unscaled: a width of 200 at a scale of 0.5 covers 100 units from
        // the corner.
        rects.push_back({corner.x, corner.y, corner.x + minimap_->pictureWidth() * minimap_->scaleX(),
                         corner.y + minimap_->pictureHeight() * minimap_->scaleY()});
    }
    return rects;
}

// The panels are only taken off, not destroyed, and statusKey_ is kept, so a later enter() can
// show the same figures again.
void CampaignMapPanels::leave()
{
    minimap_->detach();
    menu_->detach();
    nodeInfo_->clear();
}

void CampaignMapPanels::update()
{
    const Player* player = screen_.turns().currentPlayer();
    // The minimap is told only when the player changes, not every frame.
    if (player != viewer_) {
        viewer_ = player;
        minimap_->setViewingPlayer(player);
    }
    minimap_->update();
    const bool human = player && services_.players.isHumanKey(player->tribeKey());
    if (human)
        statusKey_ = player->tribeKey();
    // No card while a new army is being placed: the hexes around it are the player's choice.
    const bool placing = screen_.currentMode() == &screen_.positioningMode();
    // Skipped in a computer's turn, which leaves the last human's figures standing.
    if (human && screen_.rules())
        menu_->updateStatusBar(screen_.rules()->currentYear(), player->tribeKey(),
                               placing ? screen_.positioningMode().army() : nullptr);
    const Kestra::Vec2 pointer = services_.input.pointerPosition;
    const ContextMenuManager* menus = ContextMenuManager::existing();
    const bool overPanels = menu_->containsPointer() || minimap_->contains(pointer.x, pointer.y);
    // The card needs a human's turn, no placing, no open context menu and a pointer off both
    // panels. This and the ordered army are set before the card's update.
    nodeInfo_->setEnabled(human && !placing && !(menus && menus->isOpen()) && !overPanels);
    nodeInfo_->setOrderedArmy(screen_.interaction().orderedArmy());
    nodeInfo_->update(player);
}

// In a computer's turn a key already held, say 3, stays; at -1 the first human's key is taken.
// With no human either, it stays -1 and the bar is not touched.
void CampaignMapPanels::refreshStatusBar()
{
    const Player* player = screen_.turns().currentPlayer();
    if (player && services_.players.isHumanKey(player->tribeKey()))
        statusKey_ = player->tribeKey();
    else if (const Player* human = services_.players.humanAt(0); statusKey_ < 0 && human)
        statusKey_ = human->tribeKey();
    if (statusKey_ >= 0 && screen_.rules())
        menu_->updateStatusBar(screen_.rules()->currentYear(), statusKey_);
}

bool CampaignMapPanels::minimapTakesInput()
{
    const GInputManager& input = services_.input;
    const Kestra::Vec2 pointer = input.pointerPosition;
    // The button test comes first, so mere hovering never reaches the minimap. The release counts
    // too, so it does not fall through to the map.
    return (input.leftHeld() || input.leftReleased() || input.leftPressed()) && minimap_->onPointer(pointer.x, pointer.y);
}

bool CampaignMapPanels::menuTakesInput()
{
    const Kestra::Vec2 pointer = services_.input.pointerPosition;
    // Unlike the minimap, the menu is asked whatever the buttons do.
    return menu_->handleInput(pointer.x, pointer.y);
}

bool CampaignMapPanels::cover(float x, float y) const
{
    // Edges count as covered: with a panel from 800 to 1000, both x = 800 and x = 1000 are on it.
    for (const CityNameBounds::Rect& rect : covered())
        if (x >= rect.left && x <= rect.right && y >= rect.top && y <= rect.bottom)
            return true;
    return false;
}

bool CampaignMapPanels::openDiplomacy()
{
    // The minimap is lent by plain pointer and stays owned here.
    return CampaignSubScreens::pushDiplomacy(screen_.turns().currentPlayer(), screen_.rules(), minimap_.get());
}

bool CampaignMapPanels::openOptions() { return CampaignSubScreens::pushOptions(kOptionsMode); }

void CampaignMapPanels::cycleCity(bool forward)
{
    screen_.interaction().cycleCity(forward);
}

void CampaignMapPanels::cycleArmy(bool forward)
{
    screen_.interaction().cycleArmy(forward);
}
