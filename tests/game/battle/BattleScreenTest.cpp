// The battle screen in the engine's window over the shipped data, through the battle sandbox's
// set-up: pictures and plates by side whichever army comes first, deployment with its tinted
// zones, the cards of Enter, the battle's start with the terrain panel and the turn notice, the
// panels brought out by the hover, a shot in flight, the result and the leave that writes the
// losses back. Frames are kept under "screenshots/" to be looked at.
#include "engine/assets/AssetLoader.h"
#include "engine/base/Base.h"
#include "engine/files/CompressedFilesystemManager.h"
#include "engine/graphics2d/TextureAtlasData.h"
#include "engine/render/BitmapTextureData.h"
#include "engine/render/RendererWin.h"
#include "game/app/Game.h"
#include "game/battle/BattleGroundGenerator.h"
#include "game/battle/BattleGroundsManager.h"
#include "game/battle/BattleInfoPanels.h"
#include "game/battle/BattleScreen.h"
#include "game/battle/BattleTerrainInfo.h"
#include "game/battle/BattleUnit.h"
#include "game/battle/BattleUnitStats.h"
#include "game/framework/AtlasesManager.h"
#include "game/framework/GInputManager.h"
#include "game/framework/GameModeSettings.h"
#include "game/framework/GameStateStack.h"
#include "game/framework/LayersManager.h"
#include "game/framework/TextsManager.h"
#include "game/framework/TutorialHintsManager.h"
#include "game/ui/BasicTextCard.h"
#include "game/ui/BottomMenu.h"
#include "game/ui/ContextMenuManager.h"
#include "game/ui/RUSureDialog.h"
#include "game/world/PlayersManager.h"
#include "tests/battle_sandbox/BattleSandbox.h"
#include "tests/game/framework/PlayerPointerKit.h"
#include "tests/game/world/WorldFixture.h"
#include "tests/support/IdleScreen.h"
#include "tests/support/FigureIcons.h"
#include "tests/support/LogCapture.h"
#include "tests/support/Screen.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// The screen under the battle, as the campaign map or the single battle's set-up would be.
using Underneath = TestSupport::IdleScreen;

// The game with the pointer where the test holds it: set after the engine's input, whatever the
// window's own pointer did.
class PointerHeld : public Kestra::IGame {
public:
    PointerHeld(Game& game, const Kestra::Vec2& pointer) : game(game), pointer(pointer) {}
    void update() override
    {
        GInputManager::instance()->pointerPosition = pointer;
        game.update();
    }
    void render() override { game.render(); }

private:
    Game& game;
    const Kestra::Vec2& pointer;
};

class BattleScreenShot : public ::testing::Test {
protected:
    static void SetUpTestSuite() { window = new TestSupport::Screen(); }
    static void TearDownTestSuite()
    {
        delete window;
        window = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(window->ok()) << "no window or OpenGL context";
        WorldTest::destroyServices();
        window->renderer().setDisplayMode(1024, 768, false);
        static_cast<Kestra::CompressedFilesystemManager*>(Kestra::getBase()->filesystem)->setArchiveFolder(MERIDAN_RUN_DIR);
        Kestra::AssetLoader* loader = Kestra::getBase()->assetLoader;
        loader->atlases()->purgeUnused();
        loader->textures()->purgeUnused();
        LayersManager::instance()->createCamera();
        AtlasesManager::instance()->reset();
        GInputManager::instance()->bindKeys();
        ASSERT_TRUE(game.loadGameData());
        TextsManager::instance()->setLanguage(2);
        TextsManager::instance()->loadSections();
        TutorialHintsManager::instance()->setEnabled(false);
        GameModeSettings::instance()->setDifficulty(0);
        GameStateStack::instance()->turnTimer = GameModeSettings::instance();
        GameStateStack::instance()->lockInput(false);
        window->setFrameDelta(16.0f);
        fs::create_directories("screenshots");
        GameStateStack::instance()->push(new Underneath());
        // The pointer off the board, at the bottom left.
        pointer = {LayersManager::instance()->leftEdge() + 0.01f, LayersManager::instance()->bottomEdge() - 0.01f};
    }
    void TearDown() override
    {
        GameStateStack::instance()->clear();
        battle.reset();
        AtlasesManager::instance()->unloadAll();
        WorldTest::destroyServices();
        GameStateStack::instance()->lockInput(false);
    }
    // The game run by the window's loop as the program runs it: a frame that shows what the frame
    // before showed is not drawn again, and layers left as they were come from the kept picture.
    TestSupport::Frame frames(int n)
    {
        PointerHeld held(game, pointer);
        return window->run(held, n);
    }
    BattleScreen& screen() { return *battle->screen; }
    // The action pressed in the next frame, as the engine's input manager reports a key.
    static void press(uint8_t action)
    {
        Kestra::PointerState pointer{};
        GInputManager::instance()->onKeyDown(action, pointer);
    }
    // The front card's text, or empty.
    static std::wstring cardText()
    {
        const auto& requests = RUSureDialog::instance()->requests();
        return requests.empty() ? L"" : static_cast<const BasicTextCard&>(*requests.front().card).text();
    }
    static std::wstring message(uint8_t id)
    {
        wchar_t text[256] = {};
        TextsManager::instance()->formatMessage(text, 256, id);
        return text;
    }
    static std::wstring message(TextId::Message id) { return message(uint8_t(id)); }
    // Every card dropped unanswered; the dialog stays, as the battle screen holds it.
    static void dropCards()
    {
        RUSureDialog& dialog = *RUSureDialog::instance();
        while (!dialog.requests().empty())
            dialog.withdraw(dialog.requests().front().owner);
    }
    static void answerCard(bool ok)
    {
        const RUSureDialogRequest& card = RUSureDialog::instance()->requests().front();
        if (ok && card.okCallback)
            card.okCallback();
        RUSureDialog::instance()->withdraw(card.owner);
    }
    // A battle against the computer with its deployment ended as the player ends it: Enter, then
    // OK on the card.
    void startPastDeployment()
    {
        battle = BattleSandbox::start({7, 0, false});
        ASSERT_TRUE(battle);
        frames(2);
        press(11);
        frames(1);
        answerCard(true);
        ASSERT_NE(screen().controller().state, BattleController::Deployment);
    }
    // Past deployment, the frames run until the player's own turn takes input (the computer has
    // made its first moves).
    void startAtThePlayersTurn()
    {
        ASSERT_NO_FATAL_FAILURE(startPastDeployment());
        BattleController& flow = screen().controller();
        const auto playerPlays = [&] {
            return flow.currentSide != flow.computerSide && flow.state == BattleController::HumanPlays &&
                   !flow.board().turn().allDoneRequested() && !GameStateStack::instance()->inputLocked();
        };
        for (int i = 0; i < 2000 && !playerPlays(); ++i)
            frames(1);
        ASSERT_TRUE(playerPlays());
    }
    // A battle against the computer with its deployment ended by the controller, every card
    // dropped unanswered.
    void startPastDeploymentWithoutCards()
    {
        battle = BattleSandbox::start({7, 0, false});
        ASSERT_TRUE(battle);
        frames(2);
        dropCards();
        screen().controller().endDeployment();
        frames(2);
        dropCards();
    }
    // A click of the mouse button (an action code) where the pointer is: pressed in one frame and
    // let go in the next, as the engine's input manager reports them.
    void click(uint8_t button)
    {
        Kestra::PointerState where{};
        GInputManager& input = *GInputManager::instance();
        input.onKeyDown(button, where);
        input.buttonPosition = pointer;
        frames(1);
        input.onKeyUp(button, where);
        input.buttonPosition = pointer;
        frames(1);
    }
    // The last of the units still standing on the board, or null.
    static BattleUnit* lastStanding(const std::vector<BattleUnit*>& units)
    {
        BattleUnit* last = nullptr;
        for (BattleUnit* unit : units)
            if (unit->men > 0 && unit->hex)
                last = unit;
        return last;
    }
    // The first unit standing on each side, the second side's marked a target of both kinds, and
    // the odds panel brought out over the two: the frame once it has come to rest. The units stay
    // null, and no panel comes out, when a side has none.
    TestSupport::Frame bringOutOdds(BattleUnit*& own, BattleUnit*& enemy)
    {
        const BattleController& flow = screen().controller();
        own = enemy = nullptr;
        for (BattleUnit* unit : flow.firstUnits)
            if (!own && unit->men > 0 && unit->hex)
                own = unit;
        for (BattleUnit* unit : flow.secondUnits)
            if (!enemy && unit->men > 0 && unit->hex)
                enemy = unit;
        if (!own || !enemy)
            return frames(1);
        enemy->meleeTarget = true;
        enemy->rangedTarget = true;
        BattleInfoPanels& panels = screen().panels();
        panels.update(enemy->hex, own->hex, true);
        return window->run(
            [&] {
                panels.animate(16.0f);
                game.render();
            },
            90);
    }
    // The pointer on the unit's hex, where the board takes it for that hex.
    void pointAt(const BattleUnit& unit)
    {
        const BattleBoard& board = screen().controller().board();
        pointer = {unit.hex->x + 0.5f * board.hexWidth(), unit.hex->y + 0.8f * board.hexHeight()};
    }
    // Enter for each card in front (four at the most), as the players would answer them; whether
    // none is left.
    bool answerCards()
    {
        for (int i = 0; i < 4 && !cardText().empty(); ++i) {
            press(11);
            frames(1);
        }
        return cardText().empty();
    }
    // A battle of two players on one machine with both deployments ended and the cards before the
    // first turn answered: the side to move plays at once, with no computer's turn before it.
    void startHotSeatPastDeployment()
    {
        battle = BattleSandbox::start({7, 0, true});
        ASSERT_TRUE(battle);
        frames(2);
        BattleController& flow = screen().controller();
        flow.endDeployment();
        flow.endDeployment();
        frames(1);
        ASSERT_TRUE(answerCards());
        ASSERT_EQ(flow.state, BattleController::HumanPlays);
    }
    // What a button's face and caption show, a few pixels in from the face's edges: their
    // brightness (the sum of every channel), and how far green stands above red and blue, in mean
    // levels of 255 (a green face shows tens, a grey one next to nothing).
    struct FaceLight {
        long brightness = 0;
        long greenness = 0;
    };
    static FaceLight faceLight(const TestSupport::Frame& frame, const TexButton& button)
    {
        const LayersManager& layers = *LayersManager::instance();
        const SpriteHandle& face = *button.face();
        long sum = 0, green = 0, count = 0;
        for (int y = layers.toPixelsY(face.y() - layers.topEdge()) + 2;
             y <= layers.toPixelsY(face.y() + face.height() - layers.topEdge()) - 3; ++y)
            for (int x = layers.toPixelsX(face.x() - layers.leftEdge()) + 2;
                 x <= layers.toPixelsX(face.x() + face.width() - layers.leftEdge()) - 3; ++x, ++count) {
                const TestSupport::Rgb c = frame.at(x, y);
                sum += c.r + c.g + c.b;
                green += std::max(0, int(c.g) - std::max(int(c.r), int(c.b)));
            }
        return {sum, count ? green / count : 0};
    }

    static TestSupport::Screen* window;
    TestSupport::LogCapture log;
    Game game;
    std::unique_ptr<BattleSandbox::Battle> battle;
    Kestra::Vec2 pointer;
};

TestSupport::Screen* BattleScreenShot::window = nullptr;

TEST_F(BattleScreenShot, PicturesAndPlatesFollowTheSidesWhicheverArmyComesFirst)
{
    struct Case {
        bool humanFirst;
        bool hotSeat;
        const char* what;
    };
    const Case cases[] = {
        {false, false, "the computer's army passed first, as the attack does"},
        {true, false, "the human's army passed first"},
        {false, true, "hot seat"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        battle = BattleSandbox::start({5, 0, c.hotSeat});
        ASSERT_TRUE(battle);
        if (c.humanFirst) {
            // Replaced by a screen given the armies the other way round.
            GameStateStack::instance()->pop(1);
            battle->screen = new BattleScreen(
                BattleServices::fromSingletons(), battle->human.get(), battle->computer.get(),
                std::make_unique<GeneratedBattleGroundCreator>(BattleGroundsManager::instance()->find(0)), false);
            GameStateStack::instance()->push(battle->screen);
        }
        frames(1);
        if (c.hotSeat) {
            // Hot seat first calls the deploying side to the seat; its OK hands the board over.
            ASSERT_EQ(RUSureDialog::instance()->requests().size(), 1u);
            EXPECT_EQ(cardText().rfind(L"Turn of ", 0), 0u);
            answerCard(true);
            frames(1);
        }
        BattleController& battleFlow = screen().controller();
        const PlayersManager& players = *PlayersManager::instance();
        // Side 1 (the left-hand zone): the first army's side. The computer's army passed first
        // goes second (the human's is first); hot seat and a human's army passed first keep the
        // order given.
        const Army* left = c.hotSeat || c.humanFirst ? battle->computer.get() : battle->human.get();
        EXPECT_EQ(battleFlow.ownerOfSide(1), left->owner());
        EXPECT_EQ(screen().spriteProvider().sideA(), players.idOfKey(left->owner()));
        EXPECT_EQ(screen().panels().leftPlate.owner, left->owner());
        AtlasesManager& atlases = *AtlasesManager::instance();
        const auto sideA = atlases.atlasTexture(ArmySpriteProvider::armyAtlas(screen().spriteProvider().sideA()));
        const auto sideB = atlases.atlasTexture(ArmySpriteProvider::armyAtlas(screen().spriteProvider().sideB()));
        int checked = 0;
        for (std::vector<BattleUnit*>* units : {&battleFlow.firstUnits, &battleFlow.secondUnits})
            for (const BattleUnit* unit : *units) {
                ASSERT_NE(unit->picture, nullptr);
                const bool mirrored = unit->picture->node()->textureRect.left > unit->picture->node()->textureRect.right;
                EXPECT_EQ(mirrored, unit->side == 0) << "side 0 faces left";
                EXPECT_EQ(unit->picture->textureMaterial()->texture.get(), (unit->side == 1 ? sideA : sideB).get());
                EXPECT_EQ(unit->source && (unit->side == 1) == (unit->source->owner == left->owner()), true);
                ++checked;
            }
        EXPECT_EQ(checked, 12);
        // Left with its card still up: the card goes with it (its OK would reach a freed screen).
        screen().askEndDeployment();
        ASSERT_EQ(RUSureDialog::instance()->requests().size(), 1u);
        GameStateStack::instance()->pop(1);
        frames(1);
        EXPECT_TRUE(RUSureDialog::instance()->requests().empty());
        EXPECT_FALSE(RUSureDialog::instance()->shown);
        battle.reset();
    }
}

// Every nation's name on both plates stays on its plate and clear of the round button that cycles
// the units: each plate drawn with the name and with none, the pixels beside the name compared.
TEST_F(BattleScreenShot, EachNationsNameStaysOnItsPlateClearOfTheRoundButton)
{
    battle = BattleSandbox::start({5, 0, false});
    ASSERT_TRUE(battle);
    frames(1);
    dropCards();
    const LayersManager& layers = *LayersManager::instance();
    const auto pixelX = [&](float x) { return layers.toPixelsX(x - layers.leftEdge()); };
    const auto pixelY = [&](float y) { return layers.toPixelsY(y - layers.topEdge()); };
    BattleInfoPanels& panels = screen().panels();
    // Both plates with the nation's name (none: blank), drawn.
    const auto drawn = [&](int key) {
        for (BattleSidePlate* plate : {&panels.leftPlate, &panels.rightPlate}) {
            plate->owner = key;
            plate->build(8);
        }
        return frames(1);
    };
    const TestSupport::Frame blank = drawn(GameData::kNoTribe);
    const SpriteHandle& leftPlate = *panels.leftPlate.plate();
    const SpriteHandle& rightButton = *panels.rightPlate.button();
    // Where a name may not draw: right of the left plate, and on the right plate's button and the
    // 4 pixels before it.
    const int top = pixelY(leftPlate.y()), bottom = pixelY(leftPlate.y() + leftPlate.height()) - 1;
    const TestSupport::Box pastLeftPlate{pixelX(leftPlate.x() + leftPlate.width()), top,
                                         pixelX(leftPlate.x() + leftPlate.width()) + 150, bottom};
    const TestSupport::Box onRightButton{pixelX(rightButton.x()) - 4, top,
                                         pixelX(rightButton.x() + rightButton.width()) - 1, bottom};
    const auto changed = [](const TestSupport::Frame& a, const TestSupport::Frame& b, TestSupport::Box box) {
        int count = 0;
        for (int y = box.top; y <= box.bottom; ++y)
            for (int x = box.left; x <= box.right; ++x) {
                const TestSupport::Rgb p = a.at(x, y), q = b.at(x, y);
                count += std::abs(p.r - q.r) > 8 || std::abs(p.g - q.g) > 8 || std::abs(p.b - q.b) > 8;
            }
        return count;
    };
    const TextsManager& texts = *TextsManager::instance();
    int named = 0;
    for (int key = 0; key < GameData::kTribeKeyCount; ++key) {
        const wchar_t* name = texts.nationName(uint8_t(key));
        if (!name || !*name)
            continue;
        ++named;
        const TestSupport::Frame frame = drawn(key);
        std::string what;
        for (const wchar_t* c = name; *c; ++c)
            what += char(*c);
        EXPECT_EQ(changed(blank, frame, pastLeftPlate), 0) << what << " runs off the left plate; "
                                                           << TestSupport::saveFailedFrame(frame);
        EXPECT_EQ(changed(blank, frame, onRightButton), 0) << what << " runs under the round button; "
                                                           << TestSupport::saveFailedFrame(frame);
        if (name == std::wstring(L"Cappadocia"))
            frame.savePng("screenshots/battle-plates-longest-name.png");
    }
    EXPECT_GT(named, 40);
}

TEST_F(BattleScreenShot, TheResultBannerAndItsSummaryForEachSideAlone)
{
    struct Case {
        const char* name;
        bool hotSeat;
        bool firstSideFalls;  // the first army's units (the human's against a computer)
        bool victory;
        int winner;
    } const cases[] = {
        {"computer-falls", false, false, true, BattleSandbox::kHumanNation},
        {"human-falls", false, true, false, BattleSandbox::kComputerNation},
        // Two players: the sandbox's second nation leads the first army.
        {"two-players-first-falls", true, true, true, BattleSandbox::kHumanNation},
        {"two-players-second-falls", true, false, true, BattleSandbox::kComputerNation},
    };
    const LayersManager& layers = *LayersManager::instance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameStateStack::instance()->clear();
        battle.reset();
        GameStateStack::instance()->push(new Underneath());
        battle = BattleSandbox::start({7, 0, c.hotSeat});
        ASSERT_TRUE(battle);
        frames(2);
        dropCards();
        BattleController& flow = screen().controller();
        flow.endDeployment();
        if (c.hotSeat)
            flow.endDeployment();
        frames(2);
        dropCards();
        BattleBoard& board = flow.board();
        ASSERT_FALSE(board.turn().battleOver());
        for (BattleUnit* unit : c.firstSideFalls ? flow.firstUnits : flow.secondUnits)
            unit->men = 0;
        board.turn().askForBattleEnd();
        frames(3);
        // The terrain panel comes to rest at the right.
        for (int n = 0; n < 200 && screen().panels().terrainInfo.slideState != BattlePanel::Resting; ++n)
            frames(1);
        const TestSupport::Frame frame = frames(1);
        frame.savePng("screenshots/battle-result-" + std::string(c.name) + ".png");
        ASSERT_TRUE(board.turn().battleOver());
        EXPECT_EQ(board.turn().victoryShown(), c.victory);
        const SpriteHandle* banner = screen().spriteProvider().resultBanner();
        Kestra::Graphics2D::String2D* summary = screen().spriteProvider().resultSummary();
        ASSERT_NE(banner, nullptr);
        ASSERT_NE(summary, nullptr);
        const std::wstring winner = TextsManager::instance()->nationName(uint8_t(c.winner));
        EXPECT_EQ(summary->text().substr(0, winner.size() + 1), winner + L" ") << "the winner is named first";
        EXPECT_NE(summary->text().find(L"\n"), std::wstring::npos) << "and the losses follow";
        // The banner and its lines share one centre, the middle of the battlefield: the view less
        // 200 design units at the right.
        const float middle = layers.leftEdge() + (layers.viewWidth() - layers.designX(200.0f)) / 2.0f;
        EXPECT_NEAR(banner->x() + banner->width() / 2.0f, middle, 0.001f);
        ASSERT_FALSE(summary->lines().empty());
        EXPECT_GT(summary->position().y, banner->y() + banner->height() * 0.9f) << "under the banner";
        // The lines stand on a dark backing, clear of the panels at the right: between their
        // letters no ground or unit shows.
        const auto pixelX = [&](float x) { return layers.toPixelsX(x - layers.leftEdge()); };
        // Where the lines are drawn: what changes when they are hidden.
        summary->visible = false;
        const TestSupport::Frame without = frames(1);
        summary->visible = true;
        std::optional<TestSupport::Box> lines;
        for (int y = 0; y < frame.height; ++y)
            for (int x = 0; x < frame.width; ++x) {
                const TestSupport::Rgb p = frame.at(x, y), q = without.at(x, y);
                if (std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) <= 24)
                    continue;
                if (!lines)
                    lines = TestSupport::Box{x, y, x, y};
                lines->left = std::min(lines->left, x);
                lines->top = std::min(lines->top, y);
                lines->right = std::max(lines->right, x);
                lines->bottom = std::max(lines->bottom, y);
            }
        ASSERT_TRUE(lines.has_value()) << "the lines are drawn " << TestSupport::saveFailedFrame(frame);
        int ground = 0;
        for (int y = lines->top; y <= lines->bottom; ++y)
            for (int x = lines->left; x <= lines->right; ++x) {
                const TestSupport::Rgb p = frame.at(x, y);
                // Neither the backing's dark nor a letter's grey or white.
                ground += p.r + p.g + p.b > 240 && !(std::abs(p.r - p.g) < 30 && std::abs(p.g - p.b) < 30);
            }
        EXPECT_LT(ground, 20) << "the picture shows through the lines " << *lines << " "
                              << TestSupport::saveFailedFrame(frame);
        const int panelLeft = pixelX(screen().panels().terrainInfo.homeX());
        EXPECT_LT(lines->right, panelLeft) << "the lines reach into the panel " << TestSupport::saveFailedFrame(frame);
        EXPECT_LT(pixelX(banner->x() + banner->width()), panelLeft) << "the banner reaches into the panel";
    }
}

// The unit panel shows the unit the pointer rests on; when that unit's whole side falls (a lost
// battle with an own unit shown, a won one with an enemy shown) the panel does not go on showing
// a unit that is gone: it leaves the screen, and where the unit's portrait stood the picture
// changes. Written as "screenshots/battle-fallen-*.png".
TEST_F(BattleScreenShot, AUnitThatFallsIsNoLongerShownByTheUnitPanel)
{
    struct Case {
        const char* name;
        bool firstSideFalls;  // the human's army; the hovered unit is of the side that falls
    } const cases[] = {{"lost", true}, {"won", false}};
    const LayersManager& layers = *LayersManager::instance();
    const auto pixelX = [&](float x) { return layers.toPixelsX(x - layers.leftEdge()); };
    const auto pixelY = [&](float y) { return layers.toPixelsY(y - layers.topEdge()); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameStateStack::instance()->clear();
        battle.reset();
        GameStateStack::instance()->push(new Underneath());
        ASSERT_NO_FATAL_FAILURE(startPastDeploymentWithoutCards());
        BattleController& flow = screen().controller();
        BattleBoard& board = flow.board();
        std::vector<BattleUnit*>& falling = c.firstSideFalls ? flow.firstUnits : flow.secondUnits;
        BattleUnit* shown = nullptr;
        for (BattleUnit* unit : falling)
            if (!shown && unit->men > 0 && unit->hex)
                shown = unit;
        ASSERT_NE(shown, nullptr);
        // The pointer rests on the unit: the unit panel comes out with it.
        BattleInfoPanels& panels = screen().panels();
        panels.update(shown->hex, nullptr, false);
        for (int n = 0; n < 300 && (panels.unitStats.slideState != BattlePanel::Resting || panels.unitStats.retracted); ++n)
            frames(1);
        ASSERT_FALSE(panels.unitStats.retracted);
        const TestSupport::Frame before = frames(1);
        before.savePng("screenshots/battle-fallen-" + std::string(c.name) + "-before.png");
        ASSERT_NE(panels.unitStats.portrait(), nullptr);
        const SpriteHandle& portrait = *panels.unitStats.portrait();
        const TestSupport::Box face{pixelX(portrait.x()), pixelY(portrait.y()), pixelX(portrait.x() + portrait.width()) - 1,
                                    pixelY(portrait.y() + portrait.height()) - 1};

        // Its whole side falls, as the last blow of a battle leaves it.
        for (BattleUnit* unit : falling)
            if (unit->men > 0 && unit->hex) {
                unit->men = 0;
                board.onUnitDied(unit->hex);
            }
        board.turn().askForBattleEnd();
        frames(3);
        ASSERT_TRUE(board.turn().battleOver());
        for (int n = 0; n < 300 && (panels.unitStats.slideState != BattlePanel::Resting ||
                                    panels.terrainInfo.slideState != BattlePanel::Resting);
             ++n)
            frames(1);
        const TestSupport::Frame after = frames(1);
        after.savePng("screenshots/battle-fallen-" + std::string(c.name) + "-after.png");
        int same = 0, all = 0;
        for (int y = face.top; y <= face.bottom; ++y)
            for (int x = face.left; x <= face.right; ++x) {
                ++all;
                // Counted with near, not pixelIs: a failed pixelIs writes the whole frame as a PNG,
                // and thousands of these pixels differ.
                same += TestSupport::near(after.at(x, y), before.at(x, y), 8) ? 1 : 0;
            }
        ASSERT_GT(all, 100);
        EXPECT_LT(same * 2, all) << "the fallen unit's portrait " << face << " is still drawn "
                                 << TestSupport::saveFailedFrame(after);
        EXPECT_TRUE(panels.unitStats.retracted) << "the unit panel left the screen";
    }
}

// Auto-resolve fights the battle out at once: the unit panel out for a unit that lives through it
// with fewer men says the men it has left once it is over, not those it had before. The battle
// is fought twice alike: the first time finds such a unit, the second shows it.
TEST_F(BattleScreenShot, AfterAutoResolveTheUnitPanelShowsTheMenLeft)
{
    const auto begin = [&] {
        GameStateStack::instance()->clear();
        battle.reset();
        GameStateStack::instance()->push(new Underneath());
        startPastDeploymentWithoutCards();
    };
    ASSERT_NO_FATAL_FAILURE(begin());
    std::vector<BattleUnit*> units = screen().controller().board().allUnits();
    std::vector<int> before;
    for (const BattleUnit* unit : units)
        before.push_back(unit->hex ? int(unit->men) : 0);
    screen().autoResolve();
    frames(3);
    size_t chosen = units.size();
    for (size_t i = 0; i < units.size() && chosen == units.size(); ++i)
        if (units[i]->men > 0 && int(units[i]->men) < before[i])
            chosen = i;
    ASSERT_LT(chosen, units.size()) << "no unit lived through the battle with fewer men";
    const int left = units[chosen]->men;

    ASSERT_NO_FATAL_FAILURE(begin());
    units = screen().controller().board().allUnits();
    ASSERT_GT(units.size(), chosen);
    BattleUnit& unit = *units[chosen];
    BattleInfoPanels& panels = screen().panels();
    panels.update(unit.hex, nullptr, false);
    frames(2);
    ASSERT_EQ(panels.unitStats.label(BattleUnitStats::Men).text(), std::to_wstring(before[chosen]));
    screen().autoResolve();
    frames(3);
    ASSERT_TRUE(screen().controller().board().turn().battleOver());
    ASSERT_EQ(int(unit.men), left) << "the battle was not fought alike";
    EXPECT_EQ(panels.unitStats.label(BattleUnitStats::Men).text(), std::to_wstring(left))
        << "the panel still shows the men before the battle was resolved";
}

// The odds panel says over each portrait whose figures its column holds, the selected unit's and
// the target's, and the two rows of hits say under the pointer that each figure is what the unit
// above it would strike down. (In this suite's window: a suite of its own starts a new window, in
// which the fonts a test before it loaded draw no letters.)
TEST_F(BattleScreenShot, TheOddsPanelSaysWhoseFiguresEachColumnHolds)
{
    ASSERT_NO_FATAL_FAILURE(startPastDeploymentWithoutCards());
    BattleUnit* own = nullptr;
    BattleUnit* enemy = nullptr;
    const TestSupport::Frame frame = bringOutOdds(own, enemy);
    ASSERT_TRUE(own && enemy);
    BattleInfoPanels& panels = screen().panels();
    ASSERT_EQ(panels.mode(), BattleInfoPanels::EstimationsMode);
    frame.savePng("screenshots/battle-odds-columns.png");
    const BattleEstimations& odds = panels.estimations;
    ASSERT_FALSE(odds.retracted);
    const LayersManager& layers = *LayersManager::instance();
    // Over each portrait, in the title's band, whose figures its column holds: the selected unit's
    // and the target's, in letters the frame drew inside the portrait's width.
    const TextsManager& texts = *TextsManager::instance();
    const struct {
        int column;
        TextId::Label says;
    } heads[] = {{1 - (own->side & 1), BattleEstimations::kOwnColumnLabel},
                 {1 - (enemy->side & 1), BattleEstimations::kTargetColumnLabel}};
    for (const auto& head : heads) {
        SCOPED_TRACE(head.column);
        const PanelLabel& caption = odds.columnCaption(head.column);
        EXPECT_EQ(caption.text(), texts.labelText(head.says));
        const int x0 = layers.toPixelsX(caption.x() - layers.leftEdge());
        const int y0 = layers.toPixelsY(caption.y() - layers.topEdge());
        int ink = 0;
        for (int y = y0; y < y0 + layers.toPixelsY(layers.designY(20.0f)); ++y)
            for (int x = x0 + 2; x < x0 + 74; ++x) {
                const TestSupport::Rgb c = frame.at(x, y);
                ink += c.r > 200 && c.g > 200 && c.b > 200;
            }
        EXPECT_GT(ink, 15) << "no caption over the column " << TestSupport::saveFailedFrame(frame);
    }
    // The hits' tooltips say what the figure under each picture counts.
    for (int row : {BattleEstimations::MeleeHits, BattleEstimations::RangedHits}) {
        const PanelLabel& figure = odds.figure(0, row);
        panels.updateTooltips(figure.x() + layers.toCameraX(8), figure.y() + layers.toCameraY(8));
        const std::wstring tip = GInputManager::instance()->tooltip()->text();
        EXPECT_NE(tip.find(L"under each picture"), std::wstring::npos) << std::string(tip.begin(), tip.end());
    }
    GInputManager::instance()->setTooltip(L" ");
}

// The unit panel's gold stars say what they are under the pointer: each shows for a step of the
// unit's experience, and over a star the tooltip tells how a unit earns it and what it adds; where
// no star shows, nothing says so.
TEST_F(BattleScreenShot, EachExperienceStarOfTheUnitPanelSaysWhatItIs)
{
    ASSERT_NO_FATAL_FAILURE(startPastDeploymentWithoutCards());
    BattleUnit* veteran = nullptr;
    BattleUnit* recruit = nullptr;
    for (BattleUnit* unit : screen().controller().firstUnits)
        if (unit->men > 0 && unit->hex && unit->source)
            (veteran ? recruit : veteran) = unit;
    ASSERT_TRUE(veteran && recruit);
    veteran->source->experience = 5;
    recruit->source->experience = 0;
    const wchar_t* says = TextsManager::instance()->labelText(TextId::Label::ExperienceStars);
    ASSERT_TRUE(says && *says);
    BattleInfoPanels& panels = screen().panels();
    const auto showAndPoint = [&](BattleUnit& unit, int star) {
        panels.update(unit.hex, nullptr, false);
        for (int n = 0; n < 300 && (panels.unitStats.slideState != BattlePanel::Resting || panels.unitStats.retracted); ++n)
            frames(1);
        const SpriteHandle& marker = *panels.unitStats.marker(star);
        GInputManager::instance()->setTooltip(L" ");
        panels.updateTooltips(marker.x() + marker.width() / 2, marker.y() + marker.height() / 2);
        return GInputManager::instance()->tooltip()->text();
    };
    for (int star : {0, 1}) {
        SCOPED_TRACE(star);
        EXPECT_EQ(showAndPoint(*veteran, star), says);
        EXPECT_EQ(panels.unitStats.markersShown(), 2);
        EXPECT_NE(showAndPoint(*recruit, star), says) << "a star's tooltip where no star shows";
    }
    GInputManager::instance()->setTooltip(L" ");
}

// A card that comes up while the panels slide (a hint of the unit the pointer rests on) freezes the
// battle under it: the panels stand where they come to rest, each whole inside the window or wholly
// out of it, not half across its right edge with their lines cut.
TEST_F(BattleScreenShot, UnderACardThePanelsStandWholeInsideTheWindowOrOutOfIt)
{
    ASSERT_NO_FATAL_FAILURE(startPastDeploymentWithoutCards());
    BattleController& flow = screen().controller();
    BattleInfoPanels& panels = screen().panels();
    for (int n = 0; n < 300 && panels.terrainInfo.slideState != BattlePanel::Resting; ++n)
        frames(1);
    BattleUnit* unit = lastStanding(flow.firstUnits);
    ASSERT_NE(unit, nullptr);
    // The pointer comes to a unit: the terrain panel starts to leave, the unit's comes in; a frame
    // later a card stands over the battle.
    panels.update(unit->hex, nullptr, false);
    frames(1);
    ASSERT_NE(panels.unitStats.slideState, BattlePanel::Resting) << "the unit panel is on its way";
    RUSureDialog::instance()->showCard({.text = L"A hint", .owner = this});
    const TestSupport::Frame frame = frames(3);
    frame.savePng("screenshots/battle-card-over-sliding-panels.png");
    const LayersManager& layers = *LayersManager::instance();
    const auto pixelX = [&](float x) { return layers.toPixelsX(x - layers.leftEdge()); };
    for (BattlePanel* panel : {static_cast<BattlePanel*>(&panels.terrainInfo), static_cast<BattlePanel*>(&panels.unitStats),
                               static_cast<BattlePanel*>(&panels.estimations)}) {
        const SpriteHandle& body = *panel->body();
        const int left = pixelX(body.x()), right = pixelX(body.x() + body.width()) - 1;
        EXPECT_TRUE(right < frame.width || left >= frame.width)
            << "a panel from x " << left << " to " << right << " across the window's right edge under the card "
            << TestSupport::saveFailedFrame(frame);
    }
    // The board's hexes, its left column too, stand whole inside the window.
    const BattleBoard& board = flow.board();
    const auto pixelY = [&](float y) { return layers.toPixelsY(y - layers.topEdge()); };
    for (int row = 0; row < 6; ++row)
        for (int column = 0; column < 8; ++column)
            if (const BattleHex* hex = board.hexAt(row, column)) {
                EXPECT_GE(pixelX(hex->x), 0) << row << ", " << column;
                EXPECT_LE(pixelX(hex->x + board.hexWidth()), frame.width) << row << ", " << column;
                EXPECT_GE(pixelY(hex->y), 0) << row << ", " << column;
                EXPECT_LE(pixelY(hex->y + board.hexHeight()), frame.height) << row << ", " << column;
            }
    dropCards();
}

TEST_F(BattleScreenShot, ABattleFromDeploymentToTheResultAndTheLeave)
{
    GameModeSettings::instance()->setBattleTimeLimit(3);
    battle = BattleSandbox::start({7, 0, false});
    ASSERT_TRUE(battle);
    const TestSupport::Frame deployment = frames(2);
    deployment.savePng("screenshots/battle-deployment.png");
    BattleController& flow = screen().controller();
    BattleBoard& board = flow.board();
    ASSERT_EQ(flow.state, BattleController::Deployment);
    EXPECT_TRUE(BottomMenu::instance()->button(2)->isVisible()) << "end deployment on the bar";

    // Space asks nothing; Enter asks to end the deployment; Cancel keeps it, OK deploys the
    // computer and starts.
    press(13);
    frames(1);
    EXPECT_EQ(cardText(), L"") << "Space asked to end the deployment";
    press(11);
    frames(1);
    EXPECT_EQ(cardText(), message(BattleScreen::kEndDeploymentMessage));
    answerCard(false);
    EXPECT_EQ(flow.state, BattleController::Deployment);
    // A zone hex shows its tint: after the start the same spot shows the bare tile.
    BattleHex* zone = nullptr;
    for (int r = 0; r < BattleBoard::kRows && !zone; ++r)
        for (int c = 0; c < BattleBoard::rowSize(r) && !zone; ++c)
            if (board.hexAt(r, c)->inZone && !board.hexAt(r, c)->unit && !board.hexAt(r, c)->impassable)
                zone = board.hexAt(r, c);
    ASSERT_NE(zone, nullptr);
    const LayersManager& layers = *LayersManager::instance();
    const int zx = layers.toPixelsX(zone->x - layers.leftEdge()) + 30, zy = layers.toPixelsY(zone->y - layers.topEdge()) + 30;
    const TestSupport::Rgb tinted = frames(1).at(zx, zy);

    press(11);
    frames(1);
    answerCard(true);
    EXPECT_NE(flow.state, BattleController::Deployment);
    const TestSupport::Frame started = frames(90);
    started.savePng("screenshots/battle-started.png");
    const TestSupport::Rgb bare = started.at(zx, zy);
    EXPECT_NE(bare.r + 1000 * bare.g + 1000000 * bare.b, tinted.r + 1000 * tinted.g + 1000000 * tinted.b)
        << "the zone's tint at " << zx << "," << zy;
    EXPECT_EQ(screen().panels().current(), &screen().panels().terrainInfo);
    EXPECT_FALSE(screen().panels().terrainInfo.retracted) << "the terrain panel came onto the screen";
    // Over a hex the terrain's table fills, and under it a legend says what its figures mean.
    screen().panels().update(zone, nullptr, false);
    const TestSupport::Frame terrain = frames(1);
    terrain.savePng("screenshots/battle-terrain-panel.png");
    const BattleTerrainInfo& info = screen().panels().terrainInfo;
    EXPECT_EQ(info.value(0, 0).text(), std::to_wstring(int(terrainModifiers(0, zone->battleTerrain()).moveCost)));
    const wchar_t* legend = TextsManager::instance()->labelText(BattleTerrainInfo::kLegendLabel);
    ASSERT_NE(legend, nullptr);
    EXPECT_EQ(info.legend().text(), legend);
    // The white of a legend's lines in the strip under a panel's figures.
    const auto legendLines = [&](const TestSupport::Frame& frame, const SpriteHandle& body) {
        const TestSupport::Box strip{layers.toPixelsX(body.x() - layers.leftEdge()) + 8,
                                     layers.toPixelsY(body.y() - layers.topEdge()) + 372,
                                     layers.toPixelsX(body.x() + body.width() - layers.leftEdge()) - 8,
                                     layers.toPixelsY(body.y() + body.height() - layers.topEdge()) - 8};
        return frame.boundingBox([](const TestSupport::Rgb& c) { return c.r > 200 && c.g > 200 && c.b > 200; }, strip);
    };
    const auto lines = legendLines(terrain, *info.body());
    ASSERT_TRUE(lines) << "no legend under the table " << TestSupport::saveFailedFrame(terrain);
    EXPECT_GT(lines->bottom - lines->top, 14) << "its two lines";
    // The computer's side moved first; the human's turn now, named by the notice.
    // While the computer plays the bar and the board are dead (the game passes no input on).
    bool lockedWhileComputerPlays = true;
    for (int i = 0; i < 2000 && !(flow.turnSwitches >= 2 && flow.currentSide != flow.computerSide); ++i) {
        lockedWhileComputerPlays = lockedWhileComputerPlays && (flow.state != BattleController::ComputerPlays || GameStateStack::instance()->inputLocked());
        frames(1);
    }
    EXPECT_TRUE(lockedWhileComputerPlays);
    ASSERT_EQ(flow.state, BattleController::HumanPlays);
    EXPECT_FALSE(GameStateStack::instance()->inputLocked());
    ASSERT_TRUE(screen().turnNotice()->isActive());
    const std::wstring nation = TextsManager::instance()->nationName(BattleSandbox::kHumanNation);
    EXPECT_NE(screen().turnNotice()->text()->text().find(nation), std::wstring::npos)
        << "the notice names the human's nation";
    frames(1).savePng("screenshots/battle-human-turn.png");

    // The battle timer: whole seconds on the label, and the turn ends by itself at 0.
    ASSERT_NE(screen().timerLabel(), nullptr);
    frames(70);
    const std::wstring& shown = screen().timerLabel()->text();
    EXPECT_EQ(shown.substr(shown.size() - 2), L"\n1") << "3 s less 70 frames of 16 ms";
    EXPECT_FALSE(board.turn().allDoneRequested());
    frames(130);
    EXPECT_TRUE(board.turn().allDoneRequested() || flow.currentSide == flow.computerSide) << "the time ran out";
    GameModeSettings::instance()->setBattleTimeLimit(0);
    for (int i = 0; i < 2000 && !(flow.currentSide != flow.computerSide && flow.state == BattleController::HumanPlays &&
                                  !board.turn().allDoneRequested());
         ++i)
        frames(1);
    ASSERT_EQ(flow.state, BattleController::HumanPlays);

    // The own first living unit hovered brings the unit panel; a shot or a strike is left to the
    // automatic resolution (the bar's second button) which ends the battle.
    BattleUnit* own = lastStanding(flow.firstUnits);
    ASSERT_NE(own, nullptr);
    pointAt(*own);
    frames(80).savePng("screenshots/battle-unit-panel.png");
    EXPECT_EQ(screen().panels().mode(), BattleInfoPanels::UnitMode);
    EXPECT_EQ(screen().panels().current(), &screen().panels().unitStats);
    EXPECT_FALSE(screen().panels().unitStats.retracted);
    EXPECT_TRUE(screen().panels().unitStats.label(BattleUnitStats::Men).visible());
    EXPECT_EQ(screen().panels().unitStats.label(BattleUnitStats::Men).text(), std::to_wstring(int(own->men)));
    {
        // Under the figures, coloured green or red by the ground, a legend says what the colours mean.
        const TestSupport::Frame unitPanel = frames(1);
        const auto unitLegend = legendLines(unitPanel, *screen().panels().unitStats.body());
        ASSERT_TRUE(unitLegend) << "no legend under the unit's figures " << TestSupport::saveFailedFrame(unitPanel);
        EXPECT_GT(unitLegend->bottom - unitLegend->top, 14) << "its two lines";
    }

    // An own unit selected and an enemy it can strike or shoot hovered: the estimations.
    BattleUnit* target = nullptr;
    for (BattleUnit* unit : flow.firstUnits) {
        if (unit->men <= 0 || !unit->hex || target)
            continue;
        board.clearSelection(true);
        board.orders().onHexClicked(*unit->hex, flow.currentSide);
        for (BattleUnit* enemy : flow.secondUnits)
            if (!target && enemy->men > 0 && enemy->hex &&
                (enemy->rangedTarget || (enemy->meleeTarget && board.meleeFlag(*enemy->hex))))
                target = enemy;
    }
    if (target) {
        pointAt(*target);
        frames(80).savePng("screenshots/battle-estimations.png");
        EXPECT_EQ(screen().panels().mode(), BattleInfoPanels::EstimationsMode);
        EXPECT_FALSE(screen().panels().estimations.retracted);
        EXPECT_EQ(screen().panels().estimations.figure(1, BattleEstimations::Men).text(),
                  std::to_wstring(int(target->men)))
            << "the computer's unit (side 0) in the right column";
    } else {
        ADD_FAILURE() << "no unit of ours had a target; pick another seed\n" << board.dump();
    }

    screen().autoResolve();
    frames(2);
    ASSERT_TRUE(board.turn().battleOver());
    frames(10).savePng("screenshots/battle-result.png");
    ASSERT_NE(screen().spriteProvider().resultBanner(), nullptr);
    EXPECT_TRUE(screen().spriteProvider().resultBanner()->isVisible());

    // Any key leaves; the leave writes the losses back into both armies.
    int living[2] = {0, 0};
    for (BattleUnit* unit : board.allUnits())
        living[unit->side] += unit->men > 0;
    BattleScreen* popped = battle->screen;
    press(11);
    frames(1);
    EXPECT_NE(GameStateStack::instance()->current(), popped);
    EXPECT_EQ(battle->human->unitCount(), size_t(living[1]));
    EXPECT_EQ(battle->computer->unitCount(), size_t(living[0]));
    EXPECT_TRUE(RUSureDialog::instance()->requests().empty());
}

// The bar passes no click on while the game locks its input (the computer's turn, a unit's move
// or shot under way): Auto-resolve shows it, greyed in exactly those frames and as it always
// looks in the others, where a click on it is taken.
TEST_F(BattleScreenShot, AutoResolveLooksActiveExactlyWhenItTakesAClick)
{
    ASSERT_NO_FATAL_FAILURE(startPastDeployment());
    BattleController& flow = screen().controller();
    TexButton& autoResolve = *BottomMenu::instance()->button(1);
    ASSERT_TRUE(autoResolve.isVisible());
    const SpriteHandle& face = *autoResolve.face();

    // The computer's turn, then the human's: a frame of each, the look left for the next click.
    std::optional<TestSupport::Frame> locked, open;
    int greyedWhileTaking = 0, litWhileLocked = 0;
    for (int i = 0; i < 2000 && !open; ++i) {
        TestSupport::Frame frame = frames(1);
        const bool isLocked = GameStateStack::instance()->inputLocked();
        greyedWhileTaking += !isLocked && autoResolve.isGreyed();
        litWhileLocked += isLocked && !autoResolve.isGreyed();
        if (isLocked && flow.state == BattleController::ComputerPlays && !locked)
            locked = std::move(frame);
        else if (!isLocked && locked && flow.state == BattleController::HumanPlays)
            open = std::move(frame);
    }
    ASSERT_TRUE(locked && open) << "no computer's turn then the human's";
    EXPECT_EQ(greyedWhileTaking, 0) << "frames greyed that take a click";
    EXPECT_EQ(litWhileLocked, 0) << "frames lit that take none";
    locked->savePng("screenshots/battle-bar-locked.png");
    open->savePng("screenshots/battle-bar-open.png");
    EXPECT_LT(faceLight(*locked, autoResolve).brightness * 10, faceLight(*open, autoResolve).brightness * 8)
        << "Auto-resolve takes no click in the computer's turn but looks as it does when it takes one "
        << TestSupport::saveFailedFrame(*locked);
    // Green is the colour of a button that takes a click: the greyed face shows none of it.
    EXPECT_GT(faceLight(*open, autoResolve).greenness, 30) << "Auto-resolve in the player's turn is not green";
    EXPECT_LT(faceLight(*locked, autoResolve).greenness, 6)
        << "Auto-resolve takes no click in the computer's turn but its face is still green "
        << TestSupport::saveFailedFrame(*locked);

    // A click on it as it looks now is taken: the battle is resolved.
    pointer = {face.x() + 0.5f * face.width(), face.y() + 0.5f * face.height()};
    click(GInputManager::kLeftButton);
    EXPECT_TRUE(flow.board().turn().battleOver()) << "the click on Auto-resolve was not taken";
}

// Under the result's banner any key or click leaves the battle and the bar's buttons do nothing:
// End turn and Auto-resolve are greyed there, not lit as in the player's turn. Written as
// "screenshots/battle-bar-under-banner.png".
TEST_F(BattleScreenShot, TheBarIsGreyedUnderTheResultsBanner)
{
    ASSERT_NO_FATAL_FAILURE(startPastDeployment());
    BattleController& flow = screen().controller();
    BottomMenu& bar = *BottomMenu::instance();
    std::optional<TestSupport::Frame> open;
    for (int i = 0; i < 2000 && !open; ++i) {
        TestSupport::Frame frame = frames(1);
        if (!GameStateStack::instance()->inputLocked() && flow.state == BattleController::HumanPlays)
            open = std::move(frame);
    }
    ASSERT_TRUE(open) << "no human's turn";
    screen().autoResolve();
    const TestSupport::Frame banner = frames(3);
    banner.savePng("screenshots/battle-bar-under-banner.png");
    ASSERT_TRUE(flow.board().turn().battleOver());
    for (int slot : {1, 2}) {
        SCOPED_TRACE(slot);
        const TexButton& button = *bar.button(slot);
        ASSERT_TRUE(button.isVisible());
        EXPECT_TRUE(button.isGreyed());
        EXPECT_LT(faceLight(banner, button).brightness * 10, faceLight(*open, button).brightness * 8)
            << TestSupport::saveFailedFrame(banner);
    }
}

// The label naming the unit under the pointer leaves its men in view: with the pointer (moved by
// the X server, as a player's mouse) on each of the player's units, the unit's picture and its
// men's plate are drawn the same with the label up as without it. Written as
// "screenshots/battle-hover-label.png".
TEST_F(BattleScreenShot, TheHoverLabelLeavesTheUnitUnderThePointerInView)
{
    ASSERT_NO_FATAL_FAILURE(startAtThePlayersTurn());
    BattleController& flow = screen().controller();
    BattleBoard& board = flow.board();
    const PlayerPointer::Pointer player([&] { window->run(game, 1); });
    ASSERT_TRUE(player.ok()) << "no X window under the engine's";
    const LayersManager& layers = *LayersManager::instance();
    GInputManager& input = *GInputManager::instance();
    const auto pixels = [&](const SpriteHandle& sprite) {
        return TestSupport::Box{layers.toPixelsX(sprite.x() - layers.leftEdge()),
                                layers.toPixelsY(sprite.y() - layers.topEdge()),
                                layers.toPixelsX(sprite.x() + sprite.width() - layers.leftEdge()) - 1,
                                layers.toPixelsY(sprite.y() + sprite.height() - layers.topEdge()) - 1};
    };
    const auto render = [&] { return window->run([&] { game.render(); }, 1); };
    // The pixels of a sprite's box that differ between two frames; the first of them.
    const auto differing = [&](const TestSupport::Frame& a, const TestSupport::Frame& b, const SpriteHandle& sprite,
                               TestSupport::Box& first) {
        const TestSupport::Box box = pixels(sprite);
        int count = 0;
        for (int py = std::max(box.top, 0); py <= std::min(box.bottom, a.height - 1); ++py)
            for (int px = std::max(box.left, 0); px <= std::min(box.right, a.width - 1); ++px) {
                const TestSupport::Rgb p = a.at(px, py), q = b.at(px, py);
                if (std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > 12 && count++ == 0)
                    first = {px, py, px, py};
            }
        return count;
    };
    int checked = 0;
    for (BattleUnit* unit : flow.firstUnits) {
        if (!unit->alive() || !unit->hex || !unit->picture || !unit->plate)
            continue;
        SCOPED_TRACE(checked);
        // Where the board takes the pointer for the unit's hex: on the unit's men.
        const int x = layers.toPixelsX(unit->hex->x + 0.5f * board.hexWidth() - layers.leftEdge());
        const int y = layers.toPixelsY(unit->hex->y + 0.8f * board.hexHeight() - layers.topEdge());
        ASSERT_TRUE(player.moveTo(x, y));
        const wchar_t* name = TextsManager::instance()->unitName(uint8_t(unit->unitType));
        ASSERT_TRUE(player.until([&] { return name && input.tooltip()->text().find(name) != std::wstring::npos; }))
            << "no label names the unit";
        const TestSupport::Frame labelled = render();
        input.tooltip()->visible = false;
        input.tooltipBackdrop()->setVisible(false);
        const TestSupport::Frame bare = render();
        input.tooltip()->visible = true;
        input.tooltipBackdrop()->setVisible(true);
        if (checked == 0)
            labelled.savePng("screenshots/battle-hover-label.png");
        for (const SpriteHandle* part : {unit->picture.get(), unit->plate.get()}) {
            TestSupport::Box first{};
            const int covered = differing(labelled, bare, *part, first);
            EXPECT_EQ(covered, 0) << "the label covers " << covered << " pixels of the unit's "
                                  << (part == unit->picture.get() ? "picture " : "men's plate ") << pixels(*part)
                                  << ", the first at " << first << " " << TestSupport::saveFailedFrame(labelled);
        }
        ++checked;
    }
    EXPECT_GE(checked, 3);

    // The unit's card at the right shows the unit chosen, the one standing furthest right, and
    // leaves its men in view too: it stands right of the board.
    BattleUnit* rightmost = nullptr;
    for (BattleUnit* unit : flow.firstUnits)
        if (unit->alive() && unit->hex && unit->picture && (!rightmost || unit->hex->x > rightmost->hex->x))
            rightmost = unit;
    ASSERT_NE(rightmost, nullptr);
    ASSERT_TRUE(player.moveTo(layers.toPixelsX(rightmost->hex->x + 0.5f * board.hexWidth() - layers.leftEdge()),
                              layers.toPixelsY(rightmost->hex->y + 0.8f * board.hexHeight() - layers.topEdge())));
    PlayerPointer::Pointer::click();
    BattleUnitStats& card = screen().panels().unitStats;
    ASSERT_TRUE(player.until([&] {
        return board.selection().selectedHex() == rightmost->hex && !card.retracted &&
               card.slideState == IHideable::Resting;
    })) << "the unit was not chosen, or its card did not come out";
    const TestSupport::Frame withCard = render();
    withCard.savePng("screenshots/battle-unit-card-chosen.png");
    card.hide();
    card.body()->setVisible(false);
    const TestSupport::Frame bareOfCard = render();
    card.body()->setVisible(true);
    card.show();
    for (const SpriteHandle* part : {rightmost->picture.get(), rightmost->plate.get()}) {
        TestSupport::Box first{};
        EXPECT_EQ(differing(withCard, bareOfCard, *part, first), 0)
            << "the card covers the chosen unit at " << first << " " << TestSupport::saveFailedFrame(withCard);
    }
}

// A unit's tooltip names what is under the pointer. The turn handed to the computer with the
// pointer on one of its units (as when the player's last unit has acted, without a card): through
// the computer's turn, which takes no input, the pointer moved far away carries no tooltip of that
// unit (nor of anything). Written as "screenshots/battle-tooltip-computer-turn.png".
TEST_F(BattleScreenShot, NoUnitsTooltipFollowsThePointerThroughTheComputersTurn)
{
    ASSERT_NO_FATAL_FAILURE(startAtThePlayersTurn());
    BattleController& flow = screen().controller();
    BattleUnit* enemy = lastStanding(flow.secondUnits);
    ASSERT_NE(enemy, nullptr);
    pointAt(*enemy);
    frames(3);
    const wchar_t* unitName = TextsManager::instance()->unitName(uint8_t(enemy->unitType));
    ASSERT_NE(unitName, nullptr);
    ASSERT_NE(GInputManager::instance()->tooltip()->text().find(unitName), std::wstring::npos)
        << "the unit's tooltip while it is hovered";
    screen().endTurn();
    // Light pixels of the tooltip's letters where its backdrop stands (shown or not), over the
    // board's darker ground.
    const auto tooltipPixels = [](const TestSupport::Frame& frame) {
        const LayersManager& layers = *LayersManager::instance();
        const SpriteHandle& backdrop = *GInputManager::instance()->tooltipBackdrop();
        int n = 0;
        for (int y = layers.toPixelsY(backdrop.y() - layers.topEdge());
             y < layers.toPixelsY(backdrop.y() + backdrop.height() - layers.topEdge()); ++y)
            for (int x = layers.toPixelsX(backdrop.x() - layers.leftEdge());
                 x < layers.toPixelsX(backdrop.x() + backdrop.width() - layers.leftEdge()); ++x)
                if (x >= 0 && y >= 0 && x < frame.width && y < frame.height) {
                    const TestSupport::Rgb c = frame.at(x, y);
                    n += c.r > 200 && c.g > 200 && c.b > 170;
                }
        return n;
    };
    std::optional<TestSupport::Frame> locked;
    bool moved = false;
    for (int i = 0; i < 2000 && !locked; ++i) {
        TestSupport::Frame frame = frames(1);
        const bool computerPlays = GameStateStack::instance()->inputLocked() && flow.currentSide == flow.computerSide;
        if (computerPlays && !moved) {
            pointer = {LayersManager::instance()->leftEdge() + 0.01f, LayersManager::instance()->bottomEdge() - 0.01f};
            moved = true;
        } else if (computerPlays)
            locked = std::move(frame);
    }
    ASSERT_TRUE(locked) << "no computer's turn";
    locked->savePng("screenshots/battle-tooltip-computer-turn.png");
    EXPECT_EQ(GInputManager::instance()->tooltip()->text().find(unitName), std::wstring::npos)
        << "the tooltip still names the unit";
    EXPECT_LT(tooltipPixels(*locked), 10) << TestSupport::saveFailedFrame(*locked);
}

// A selected unit blinks red, and red is another nation's colour: at the reddest of its blink the
// unit's own nation still shows beside it, in its own colour; left alone again it shows only its
// picture. Written as "screenshots/battle-selected-unit.png".
TEST_F(BattleScreenShot, ASelectedUnitBlinkingRedStillShowsItsNationsColour)
{
    ASSERT_NO_FATAL_FAILURE(startHotSeatPastDeployment());
    BattleController& flow = screen().controller();
    BattleBoard& board = flow.board();
    const PlayersManager& players = *PlayersManager::instance();
    const auto nationOf = [&](const BattleUnit& unit) {
        return tribeColour(players.idOfKey(GameData::TribeKey(unit.source->owner)));
    };
    const auto firstOfTheTurn = [&] {
        BattleUnit* first = nullptr;
        for (BattleUnit* unit : board.allUnits())
            if (!first && unit->side == flow.currentSide && unit->men > 0 && unit->hex && unit->source)
                first = unit;
        return first;
    };
    // A unit of a nation whose colour red cannot be taken for: the other side's turn if need be
    // (Enter, and OK on "End Turn?").
    BattleUnit* own = firstOfTheTurn();
    ASSERT_NE(own, nullptr);
    if (nationOf(*own).g <= 120 && nationOf(*own).b <= 120) {
        press(11);
        frames(1);
        ASSERT_TRUE(answerCards());
        own = firstOfTheTurn();
        ASSERT_NE(own, nullptr);
    }
    const TribeColour nation = nationOf(*own);
    ASSERT_TRUE(nation.g > 120 || nation.b > 120) << "a nation red cannot be taken for";
    // On a hex of its own, with no picture of a neighbour reaching over its own.
    BattleHex* alone = nullptr;
    for (int r = 0; r < BattleBoard::kRows && !alone; ++r)
        for (int c = 0; c < BattleBoard::rowSize(r) && !alone; ++c) {
            BattleHex* h = board.hexAt(r, c);
            bool clear = h && !h->unit && h->battleTerrain() != 5 && h->battleTerrain() != 6;
            for (int nr = r - 2; clear && nr <= r + 1; ++nr)
                for (int nc = c - 1; clear && nc <= c + 1; ++nc)
                    if (nr >= 0 && nr < BattleBoard::kRows && nc >= 0 && nc < BattleBoard::rowSize(nr))
                        clear = !board.hexAt(nr, nc)->unit;
            if (clear)
                alone = h;
        }
    ASSERT_NE(alone, nullptr);
    board.moveUnitTo(*own, *alone);
    const LayersManager& layers = *LayersManager::instance();
    // The pixels of the nation's colour within the unit's picture (drawn at the board's scale).
    auto nationPixels = [&](const TestSupport::Frame& frame) {
        const SpriteHandle& p = *own->picture;
        const int left = layers.toPixelsX(p.x() - layers.leftEdge()), top = layers.toPixelsY(p.y() - layers.topEdge());
        const int right = layers.toPixelsX(p.x() + p.width() * own->scale - layers.leftEdge());
        const int bottom = layers.toPixelsY(p.y() + p.height() * own->scale - layers.topEdge());
        int count = 0;
        for (int y = std::max(0, top); y < std::min(frame.height, bottom); ++y)
            for (int x = std::max(0, left); x < std::min(frame.width, right); ++x) {
                const TestSupport::Rgb c = frame.at(x, y);
                count += std::abs(c.r - nation.r) <= 24 && std::abs(c.g - nation.g) <= 24 && std::abs(c.b - nation.b) <= 24;
            }
        return count;
    };
    pointer = {layers.leftEdge() + 0.01f, layers.bottomEdge() - 0.01f};
    const TestSupport::Frame plain = frames(2);
    ASSERT_GT(nationPixels(plain), 40) << "the unit wears its nation's colour " << TestSupport::saveFailedFrame(plain);
    board.selectUnit(own, true);
    // The blink falls from white to its reddest in 0.8 s.
    TestSupport::Frame reddest = frames(1);
    for (int i = 0; i < 120 && own->pulse > 0.25f; ++i)
        reddest = frames(1);
    ASSERT_LE(own->pulse, 0.25f);
    reddest.savePng("screenshots/battle-selected-unit.png");
    const TestSupport::Rgb tint = {own->picture->material()->colour.r, own->picture->material()->colour.g,
                                   own->picture->material()->colour.b};
    EXPECT_EQ(tint.r, 255);
    EXPECT_LE(tint.g, 80) << "the picture is tinted red";
    EXPECT_GT(nationPixels(reddest), 40) << "the nation's colour shows beside the red unit "
                                         << TestSupport::saveFailedFrame(reddest);
    board.clearHighlights();
    board.clearSelection(true);
    frames(2);
    EXPECT_FALSE(own->banner && own->banner->isVisible()) << "no banner once the unit is left alone";
}

TEST_F(BattleScreenShot, AHotSeatBattleCallsTheSideWhoseTurnBeginsToTheSeatEveryTurn)
{
    battle = BattleSandbox::start({7, 0, true});
    ASSERT_TRUE(battle);
    frames(1);
    BattleController& flow = screen().controller();
    // Enter in a frame of its own: it answers the card in front, or asks the board's question.
    const auto enter = [this] {
        press(11);
        frames(1);
    };
    // Each player is called to the seat, then deploys and ends the deployment (Enter, OK).
    for (int deployed = 0; deployed < 2; ++deployed) {
        SCOPED_TRACE(deployed);
        ASSERT_EQ(cardText().rfind(L"Turn of ", 0), 0u);
        enter();
        enter();
        ASSERT_EQ(cardText(), message(BattleScreen::kEndDeploymentMessage));
        enter();
    }
    frames(1);
    ASSERT_EQ(flow.state, BattleController::HumanPlays);
    // Every turn that begins, the battle's first and those of later rounds, calls its side's
    // player to the seat by the nation's name; the turn then ends with Enter and OK.
    const TextsManager& texts = *TextsManager::instance();
    for (int turn = 0; turn < 4; ++turn) {
        SCOPED_TRACE(turn);
        wchar_t called[256] = {};
        texts.formatMessage(called, 256, BattleScreen::kTurnMessage,
                            texts.nationName(uint8_t(flow.ownerOfSide(flow.currentSide))));
        ASSERT_EQ(cardText(), called);
        // The card says it: no fading banner says the same words behind it.
        const TestSupport::Frame shown = frames(1);
        if (turn == 2)
            shown.savePng("screenshots/battle-hot-seat-turn.png");
        Kestra::Graphics2D::String2D& banner = *screen().turnNotice()->text();
        const bool bannerVisible = banner.visible;
        banner.visible = false;
        const TestSupport::Frame withoutBanner = frames(1);
        banner.visible = bannerVisible;
        int bannerPixels = 0;
        for (size_t i = 0; i < shown.pixels.size() && i < withoutBanner.pixels.size(); ++i)
            bannerPixels += shown.pixels[i] != withoutBanner.pixels[i];
        EXPECT_EQ(bannerPixels, 0) << "the banner " << (screen().turnNotice()->isActive() ? "is up" : "is down")
                                   << " behind the card " << TestSupport::saveFailedFrame(shown);
        enter();
        const uint8_t side = flow.currentSide;
        enter();
        ASSERT_EQ(cardText(), message(BattleScreen::kEndTurnMessage));
        enter();
        frames(1);
        EXPECT_NE(flow.currentSide, side) << "the other side's turn";
    }
}

}  // namespace

// The odds panel at each display height: every row's two figures with the row's icon between them.
class BattleOddsShot : public BattleScreenShot, public ::testing::WithParamInterface<int> {};

TEST_P(BattleOddsShot, EachRowsFiguresStandBesideTheRowsIcon)
{
    const int height = GetParam();
    window->renderer().setDisplayMode(1024, height, false);
    LayersManager::instance()->refitCamera();
    // The deployment ended: both sides stand on the board.
    ASSERT_NO_FATAL_FAILURE(startPastDeployment());
    frames(2);
    BattleUnit* own = nullptr;
    BattleUnit* enemy = nullptr;
    const TestSupport::Frame frame = bringOutOdds(own, enemy);
    ASSERT_TRUE(own && enemy);
    BattleInfoPanels& panels = screen().panels();
    ASSERT_EQ(panels.mode(), BattleInfoPanels::EstimationsMode);
    frame.savePng("screenshots/battle-odds-icons-" + std::to_string(height) + ".png");
    const BattleEstimations& odds = panels.estimations;
    ASSERT_FALSE(odds.retracted);
    const LayersManager& layers = *LayersManager::instance();
    const TestSupport::FigureIcon rows[BattleEstimations::kRows] = {
        TestSupport::kHitsIcon, TestSupport::kHitsIcon, TestSupport::kMenIcon, TestSupport::kSwordIcon,
        TestSupport::kBowIcon};
    for (int row = 0; row < BattleEstimations::kRows; ++row) {
        SCOPED_TRACE(row);
        // The figures' text starts at their positions and is about 16 pixels high; the icon stands
        // between the left column's figure and the right column's.
        const PanelLabel& left = odds.figure(0, row);
        const PanelLabel& right = odds.figure(1, row);
        ASSERT_TRUE(left.visible());
        const int y = layers.toPixelsY(left.y() - layers.topEdge()) + 8;
        const int from = layers.toPixelsX(left.x() - layers.leftEdge()) + 35;
        const int to = layers.toPixelsX(right.x() - layers.leftEdge()) - 5;
        EXPECT_TRUE(TestSupport::iconIn(frame, rows[row], TestSupport::Box{from, y - 16, to, y + 16}, 8));
    }
    // The two rows of hits, alike in their icons, say under them which hits each counts: the
    // captions' pixels differ.
    const auto captionDifference = [&] {
        const PanelLabel& melee = odds.figure(0, BattleEstimations::MeleeHits);
        const PanelLabel& ranged = odds.figure(0, BattleEstimations::RangedHits);
        const int x0 = layers.toPixelsX(melee.x() - layers.leftEdge()) + 35;
        const int x1 = layers.toPixelsX(odds.figure(1, 0).x() - layers.leftEdge()) - 5;
        const int y0 = layers.toPixelsY(melee.y() - layers.topEdge()) + 26;
        const int dy = layers.toPixelsY(ranged.y() - layers.topEdge()) + 26 - y0;
        int differing = 0;
        for (int y = y0; y < y0 + 14; ++y)
            for (int x = x0; x < x1; ++x)
                differing += !TestSupport::near(frame.at(x, y), frame.at(x, y + dy), 40);
        return differing;
    };
    EXPECT_GT(captionDifference(), 30) << "the melee and the ranged hits read alike";
}

INSTANTIATE_TEST_SUITE_P(Heights, BattleOddsShot, ::testing::Values(768, 600));

// A right click on an own unit's hex opens its orders: the menu is drawn over the board where it
// opened, and goes from the picture when it closes.
TEST_F(BattleScreenShot, ARightClickOnAUnitsHexShowsItsMenuOverTheBoard)
{
    ASSERT_NO_FATAL_FAILURE(startHotSeatPastDeployment());
    BattleController& flow = screen().controller();
    BattleBoard& board = flow.board();
    BattleUnit* own = nullptr;
    for (BattleUnit* unit : board.allUnits())
        if (!own && unit->side == flow.currentSide && unit->men > 0 && unit->hex && !unit->spent &&
            unit->hex != board.selection().selectedHex())
            own = unit;
    ASSERT_NE(own, nullptr);
    // A point of its hex: the middle of the points the board takes for that hex.
    float sumX = 0.0f, sumY = 0.0f;
    int inside = 0;
    for (float dy = 0.0f; dy < 0.5f; dy += 0.004f)
        for (float dx = 0.0f; dx < 0.5f; dx += 0.004f)
            if (board.hexAtPoint(own->hex->x + dx, own->hex->y + dy) == own->hex) {
                sumX += own->hex->x + dx;
                sumY += own->hex->y + dy;
                ++inside;
            }
    ASSERT_GT(inside, 0);
    pointer = {sumX / float(inside), sumY / float(inside)};
    ASSERT_EQ(board.hexAtPoint(pointer.x, pointer.y), own->hex);
    frames(2);

    click(GInputManager::kRightButton);
    ContextMenuManager& menus = *ContextMenuManager::instance();
    ASSERT_TRUE(menus.isOpen()) << "the right click opened no menu";
    const TestSupport::Frame shown = frames(1);
    shown.savePng("screenshots/battle-unit-menu.png");

    // The menu's rows, as laid out on the board.
    const LayersManager& layers = *LayersManager::instance();
    const ContextMenuLevel& level = *menus.topLevel();
    ASSERT_EQ(level.rowCount(), 2u) << "the order and Cancel";
    const SpritePanel& first = *level.row(0)->background();
    const TestSupport::Box rows{layers.toPixelsX(first.x() - layers.leftEdge()) + 2,
                                layers.toPixelsY(first.y() - layers.topEdge()) + 2,
                                layers.toPixelsX(first.x() + first.width() - layers.leftEdge()) - 3,
                                layers.toPixelsY(first.y() + level.height() - layers.topEdge()) - 3};
    ASSERT_GT(rows.right - rows.left, 20);
    ASSERT_GT(rows.bottom - rows.top, 20);
    menus.closeAll();
    const TestSupport::Frame closed = frames(1);
    int changed = 0, all = 0;
    for (int y = rows.top; y <= rows.bottom; ++y)
        for (int x = rows.left; x <= rows.right; ++x) {
            ++all;
            changed += !TestSupport::near(shown.at(x, y), closed.at(x, y), 12);
        }
    EXPECT_GT(changed * 2, all) << "the open menu is not drawn over the board at " << rows << "; "
                                << TestSupport::saveFailedFrame(shown);
}
