// The test screen of the battle board.
#include "tests/game/battle/BattleBoardScreen.h"

#include "engine/base/Base.h"
#include "engine/core/GameRandom.h"
#include "engine/render/Renderer.h"
#include "game/app/Game.h"
#include "game/battle/BattleGroundGenerator.h"
#include "game/battle/BattleRandom.h"
#include "game/framework/AtlasesManager.h"
#include "game/framework/GInputManager.h"
#include "game/framework/GameModeSettings.h"
#include "game/framework/LayersManager.h"
#include "game/world/PlayersManager.h"

namespace {

// Sets up a repeatable battle from a fixed seed and hands its state to the layers for drawing. The
// game registers the players and then calls the screen's create() and enter(); each frame updates
// the board's pictures and submits the layers, and shutdown undoes the setup with leave() before
// destroy(). The controller owns the board, on which the sprites and the selected unit and
// destination depend, so these are of use only between enter() and leave().
std::vector<std::unique_ptr<BattleUnit>> makeUnits(int count, int firstType)
{
    std::vector<std::unique_ptr<BattleUnit>> units;
    for (int i = 0; i < count; ++i) {
        auto unit = std::make_unique<BattleUnit>();
        // Five units from type 0 get types 0 to 4 and the counts 10, 9, 8, 7, 6, so their pictures
        // and labels differ. An eleventh unit would get a count of 0.
        unit->init(0, firstType + i, 0, 3, 5, 5, 3, 0, 1, 0, 0, int8_t(10 - i), nullptr);
        units.push_back(std::move(unit));
    }
    return units;
}

}  // namespace

void BattleBoardScreen::create()
{
    armies = std::make_unique<ArmySpriteProvider>();
    armies->loadBattleAtlases();
    // The sides are looked up by tribe key, so both players have to be registered before create()
    // runs.
    armies->setSideA(PlayersManager::instance()->armySideOfKey(BattleBoardLayout::kSideAKey));
    armies->setSideB(PlayersManager::instance()->armySideOfKey(BattleBoardLayout::kSideBKey));
}

void BattleBoardScreen::destroy()
{
    armies->unloadSideB();
    armies->unloadSideA();
    armies->unloadBattleAtlases();
    armies.reset();
}

void BattleBoardScreen::enter()
{
    using L = BattleBoardLayout;
    layers().createLayers(10);
    background = AtlasesManager::instance()->createBackground(0, AtlasesManager::kNoVariant);
    layers().setBackground(background->item(0), background->item(1));
    armies->createHitEffects();
    armies->createSelectionMarkers();

    // Seeded before the battleground is generated, so that its random draws repeat from run to
    // run.
    Kestra::GameRandom::seed(L::kSeed);
    // The generator gets only a raw pointer to this record, so the screen keeps it and leave()
    // frees it after the controller.
    record = std::make_unique<BattleGroundRecord>(BattleGroundRecord{0, true, {{0, 60, 0, 0, 0}, {1, 20, 0, 0, 0}}});
    // The human army first: the computer plays side 1.
    controller_ = std::make_unique<BattleController>(
        nullptr, nullptr, std::make_unique<GeneratedBattleGroundCreator>(record.get()), false, true);
    BattleBoard& board = controller_->board();
    sprites = std::make_unique<BattleSprites>(BattleServices::fromSingletons(), board, *armies);
    controller_->enter(makeUnits(L::kUnitsPerSide, 0), makeUnits(L::kUnitsPerSide, 8));
    // Set between enter() and paintHexes(), so that the tiles are drawn with the variant chosen
    // for this battle.
    armies->setTileVariant(controller_->alternativeTiles);
    sprites->paintHexes();
    controller_->endDeployment();

    // The human's first unit with its reach, and a path to the reachable hex farthest from it.
    const uint8_t human = uint8_t(!controller_->computerSide);
    board.beginTurn(human);
    selected_ = controller_->firstUnits.front();
    board.clearHighlights();
    board.clearSelection(true);
    board.orders().onHexClicked(*selected_->hex, human);
    // Starting at 0 with a strict comparison, the first hex in row order wins a tie. With no free
    // hex in reach, destination_ is not set here and no path is shown.
    int farthest = 0;
    for (int r = 0; r < BattleBoard::kRows; ++r)
        for (int c = 0; c < BattleBoard::rowSize(r); ++c) {
            BattleHex* hex = board.hexAt(r, c);
            if (hex->highlighted && !hex->unit) {
                const int d = board.hexDistance(*selected_->hex, *hex);
                if (d > farthest) {
                    farthest = d;
                    destination_ = hex;
                }
            }
        }
    // hexDistance searches: the reach is shown again before the path.
    board.showReach(*selected_, selected_->movementLeft());
    if (destination_)
        board.showPath(*selected_->hex, *destination_, *selected_);
    sprites->update();
}

void BattleBoardScreen::leave()
{
    // The units are reached through the controller's board, so they give up their sprites before
    // the controller goes.
    for (BattleUnit* unit : controller_->board().allUnits())
        unit->releaseSprites();
    // Goes before the controller, since it was built on the controller's board.
    sprites.reset();
    controller_.reset();
    record.reset();
    armies->releaseEffects();
    armies->removeSelectionMarkers();
    layers().clearLayers();
    layers().releaseBackground();
    background.reset();
}

void BattleBoardScreen::render()
{
    if (Kestra::Renderer* renderer = Kestra::getBase()->renderer)
        renderer->clear();
    layers().submitBackground();
    layers().submitLayers();
}

// Passing 0 as the elapsed time keeps the blink from advancing, so frames stay comparable; a test
// that needs a blink calls updatePulse itself with real time.
void BattleBoardScreen::update()
{
    // The board's own steps (the pulse of the selected unit among them) without walking anyone.
    for (BattleUnit* unit : controller_->board().allUnits())
        unit->updatePulse(0.0f);
    sprites->update();
}

void BattleBoardGame::init()
{
    PlayersManager::setComputerPlayerMaker(nullptr);  // plain computer players: no AI runs here
    LayersManager::instance()->createCamera();
    AtlasesManager::instance()->reset();
    GInputManager::instance()->bindKeys();
    // The order matters: the first player added gets registry id 0 and atlas Army0, the second id
    // 1 and Army1.
    PlayersManager::instance()->addPlayer(BattleBoardLayout::kSideAKey, true);
    PlayersManager::instance()->addPlayer(BattleBoardLayout::kSideBKey, true);
    GameModeSettings::instance()->setDifficulty(0);
    screen.create();
    screen.enter();
}

void BattleBoardGame::shutdown()
{
    screen.leave();
    screen.destroy();
    GInputManager::instance()->releaseCursor();
    AtlasesManager::instance()->unloadAll();
    // The services go last, because leave(), destroy() and the calls above still use the
    // singletons.
    for (const Game::ServiceRank& service : Game::serviceRanks())
        service.destroy();
}

void BattleBoardGame::update()
{
    GInputManager::instance()->clearFrameState();
    screen.update();
}

void BattleBoardGame::render()
{
    screen.render();
    // Submitted after the screen's layers, so that the cursor lies over the board.
    GInputManager::instance()->submitCursorLayer();
}
