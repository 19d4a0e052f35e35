// The game's start-up in the engine's real window: without "LAUNCHER.INI", with it, and with a
// start-up data file missing; the first screen it shows and the shutdown after it.
#include "engine/assets/AssetLoader.h"
#include "engine/base/Base.h"
#include "engine/config/IniFile.h"
#include "engine/render/BitmapTextureData.h"
#include "engine/files/CompressedFilesystemManager.h"
#include "engine/files/PackFormat.h"
#include "engine/render/RendererWin.h"
#include "game/app/Game.h"
#include "game/battle/TacticalAI.h"
#include "game/framework/AtlasesManager.h"
#include "game/framework/GameStateStack.h"
#include "game/framework/LayersManager.h"
#include "game/framework/SoundsManager.h"
#include "game/framework/TuningParams.h"
#include "game/framework/TextsManager.h"
#include "game/screens/LogoScreen.h"
#include "game/world/ArmiesManager.h"
#include "game/world/CitiesManager.h"
#include "game/data/DSSchemaSerializer.h"
#include "tests/support/FileKinds.h"
#include "tests/support/LauncherIni.h"
#include "tests/support/LogCapture.h"
#include "tests/support/Screen.h"
#include "tests/support/TempFolder.h"
#include "tools/content/ContentCompiler.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

namespace fs = std::filesystem;
using TestSupport::pixelIs;
using TestSupport::Rgb;

namespace {

// The logo screen's ground.
constexpr Rgb kBackground{0, 0, 0};

// Builds a run folder from the given files of the data tree, and from files given whole.
bool buildArchives(const std::vector<std::string>& sources, const fs::path& runFolder, const fs::path& scratch,
                   const std::map<std::string, std::string>& given = {})
{
    const fs::path tree = scratch / "data";
    // Callers use one scratch folder for many builds. Without this, a file left out on purpose
    // would still be there from the build before and the case would test nothing.
    fs::remove_all(tree);
    for (const std::string& source : sources) {
        fs::create_directories((tree / source).parent_path());
        // Overwriting lets the same path stand twice in the list without an exception.
        fs::copy_file(fs::path(MERIDAN_DATA_DIR) / source, tree / source, fs::copy_options::overwrite_existing);
    }
    // Written after the copies, so a file given whole replaces a copied one of the same path.
    for (const auto& [path, text] : given)
        TestSupport::writeText(tree / path, text);
    Content::Report report(false);
    // Only success or failure gets out; the report with the errors ends here.
    return Content::buildRunFolder(tree, runFolder, report);
}

// Starts the game in the test screen's real window, with a temporary folder as the user's data
// home. The message boxes the screen collects are how a test sees what the player would be told.
class GameStart : public TestSupport::ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        // A fatal failure in the base leaves only the base's function, so it has to be asked for
        // here before the screen is used.
        if (HasFatalFailure())
            return;
        // The game looks for LAUNCHER.INI under this folder, so the settings of whoever runs the
        // tests are neither read nor changed.
        setenv("XDG_DATA_HOME", home.path().c_str(), 1);
        useArchives(MERIDAN_RUN_DIR);
        // The screen's list of boxes keeps growing, so the count at the start marks where this
        // test's own begin.
        boxesBefore = screen().messageBoxes().size();
        Kestra::getBase()->gameObject = &game;
    }
    void TearDown() override
    {
        // Also reached by tests that have already shut the game down themselves, so a second
        // shutdown in a row must do no harm.
        game.shutdown();
        for (const Game::ServiceRank& service : Game::serviceRanks())
            EXPECT_FALSE(service.exists()) << service.name << " outlived the shutdown";
        EXPECT_EQ(screen().renderer().camera2D, nullptr);
        // The base holds a plain pointer, and the game is destroyed with the fixture right after
        // this.
        Kestra::getBase()->gameObject = nullptr;
        unsetenv("XDG_DATA_HOME");
    }

    // Reads the archives of the folder from now on, with nothing cached from another one.
    static void useArchives(const std::string& folder)
    {
        // The cast is unchecked: the engine's filesystem must be the one that reads archives.
        static_cast<Kestra::CompressedFilesystemManager*>(Kestra::getBase()->filesystem)->setArchiveFolder(folder);
        Kestra::AssetLoader* loader = Kestra::getBase()->assetLoader;
        // Without these, a font, atlas or texture read from the previous folder could satisfy the
        // game although the new archives lack it.
        loader->fonts()->purgeUnused();
        loader->atlases()->purgeUnused();
        loader->textures()->purgeUnused();
    }

    void writeLauncherIni(const std::string& text)
    {
        TestSupport::writeText(home.path() / "My Games/MERIDAN Velmo Dunmarrow Demo/LAUNCHER.INI", text);
    }

    // Returns copies of the boxes shown since boxesBefore was last set. A test that starts several
    // games sets it again before each start, or earlier messages would be counted too.
    std::vector<std::string> newBoxes() const
    {
        const auto& all = screen().messageBoxes();
        return std::vector<std::string>(all.begin() + long(boxesBefore), all.end());
    }

    TestSupport::TempFolder home;
    Game game;
    size_t boxesBefore = 0;
};

// Expects exactly one box, no running game and no screen, with GameModeSettings the one service
// that was built.
TEST_F(GameStart, WithoutTheLauncherIniItSaysSoAndStartsNothing)
{
    TestSupport::LogCapture log;
    game.init();
    EXPECT_EQ(newBoxes(), std::vector<std::string>{"Missing file error: Error 0 - Please run the game using launcher "
                                                   "program. If it does not help try reinstaling the game"});
    EXPECT_FALSE(game.isRunning());
    EXPECT_EQ(game.getExitCode(), 0) << "the launcher does not wait for the game: the code stays 0";
    EXPECT_TRUE(game.initFailed);
    EXPECT_EQ(GameStateStack::existing(), nullptr);
    // The settings come first, before the file is looked for; nothing else is built.
    for (const Game::ServiceRank& service : Game::serviceRanks())
        EXPECT_EQ(service.exists(), std::string(service.name) == "GameModeSettings") << service.name;
}

TEST_F(GameStart, WithoutAHomeFolderItSaysSoInsteadOfAskingForTheLauncher)
{
    // HOME names a folder that is not there (a service account's, say) and nothing else says
    // where the data folder is: no launcher can write its settings there.
    const char* old = std::getenv("HOME");
    // Copied before the environment changes, because the pointer getenv() returns may not survive
    // a setenv(). XDG_DATA_HOME, set in SetUp(), has to go as well, or it would still name a
    // usable folder.
    const std::string previous = old ? old : "";
    ::unsetenv("XDG_DATA_HOME");
    ::setenv("HOME", (home.path() / "nobody's home").c_str(), 1);
    {
        TestSupport::LogCapture quiet;
        game.init();
    }
    ::setenv("HOME", previous.c_str(), 1);
    // HOME is already restored when the checks run, so a failing one cannot leave later tests with
    // a home that does not exist.
    EXPECT_EQ(newBoxes(), std::vector<std::string>{std::string("Missing file error: ") + Game::kNoHomeFolderText});
    EXPECT_TRUE(game.initFailed);
    EXPECT_EQ(GameStateStack::existing(), nullptr);
}

// Two files that running the launcher again would not mend: a pipe in the place of the settings,
// and a path the system refuses. The message must give the reason instead of sending the player to
// the launcher.
TEST_F(GameStart, ALauncherIniThatIsThereButCannotBeReadIsNamedWithWhy)
{
    const fs::path settings = home.path() / "My Games/MERIDAN Velmo Dunmarrow Demo";
    fs::create_directories(settings);
    // Opening a pipe for reading waits until someone opens it for writing, and here nobody does.
    // The game has to notice that it is not a regular file first.
    ASSERT_EQ(mkfifo((settings / "LAUNCHER.INI").c_str(), 0644), 0);
    {
        TestSupport::LogCapture quiet;
        // Should the start block on the pipe after all, the watchdog ends the wait, so the test
        // run does not hang.
        TestSupport::Watchdog watchdog("the game's start with a pipe as LAUNCHER.INI", 10);
        game.init();
    }
    EXPECT_EQ(newBoxes(), std::vector<std::string>{"Missing file error: The launcher's settings file " +
                                                   (settings / "LAUNCHER.INI").string() +
                                                   " cannot be read: not a regular file"});
    EXPECT_FALSE(game.isRunning());
    EXPECT_TRUE(game.initFailed);
    EXPECT_EQ(GameStateStack::existing(), nullptr);

    // A data folder whose path is too long for the system: running the launcher again would not help.
    const std::string deep = home.path().string() + "/" + std::string(4200, 'd');
    setenv("XDG_DATA_HOME", deep.c_str(), 1);
    // Leaves out the pipe's box, so that exactly one new box is expected.
    boxesBefore = screen().messageBoxes().size();
    // A fresh Game, since the fixture's own has failed already. The base points to it while it
    // starts and back to the fixture's game before it goes out of scope.
    Game failing;
    Kestra::getBase()->gameObject = &failing;
    {
        TestSupport::LogCapture quiet;
        failing.init();
    }
    // Asserted, because the next checks read element 0.
    ASSERT_EQ(newBoxes().size(), 1u);
    EXPECT_NE(newBoxes()[0].find("cannot be read: File name too long"), std::string::npos) << newBoxes()[0];
    EXPECT_EQ(newBoxes()[0].find("Please run the game using launcher program"), std::string::npos);
    failing.shutdown();
    Kestra::getBase()->gameObject = &game;
}

// The full start with good data: settings, tuning, game data, display, sounds, atlases and texts
// are checked first, then the pixels of the first screen.
TEST_F(GameStart, WithTheLaunchersIniItShowsTheFirstScreen)
{
    bool created = false;
    ASSERT_TRUE(TestSupport::writeLauncherIni((home.path() / "My Games/MERIDAN Velmo Dunmarrow Demo").string(), created));
    // The tuning values are shared by the whole process. Two of them are spoiled on purpose, so
    // the comparison after init() shows that the start really puts the defaults back and not that
    // they were never touched.
    TuningParams::current() = {};
    TuningParams::current().FORT2_HP_BATTLE_START_BONUS = 0;
    TuningParams::current().ratingCap = 0.0f;
    game.init();
    EXPECT_EQ(TuningParams::current(), TuningParams{}) << "the tuning defaults, and params.cfg restating them";
    // Asks for unit type 27 and the TownHall's three levels, so both the units and the buildings
    // are known to have arrived.
    ASSERT_NE(ArmiesManager::instance()->unitTypeStats(27), nullptr) << "the game data is loaded";
    EXPECT_EQ(CitiesManager::instance()->levelCount(0), 3);
    EXPECT_TRUE(newBoxes().empty());
    EXPECT_TRUE(game.isRunning());
    EXPECT_EQ(game.getExitCode(), 0);

    // The desktop under test is 4:3, so the display is 1024 x 768.
    EXPECT_EQ(screen().renderer().width(), 1024.0f);
    EXPECT_EQ(screen().renderer().height(), 768.0f);
    ASSERT_NE(LayersManager::existing(), nullptr);
    EXPECT_EQ(screen().renderer().camera2D, LayersManager::instance()->camera());
    // The view is measured in units of its height, so its width is the aspect ratio, 1024 / 768 =
    // 1.333.
    EXPECT_FLOAT_EQ(LayersManager::instance()->viewWidth(), 1024.0f / 768.0f);
    EXPECT_FALSE(SoundsManager::instance()->muted());
    // A machine without a sound device has no effects to look for, so the check is left out there.
    if (Kestra::getBase()->soundDevice) {
        for (int effect = 0; effect < SoundsManager::kEffectCount; ++effect)
            EXPECT_NE(SoundsManager::instance()->effect(effect), nullptr) << SoundsManager::kEffectFiles[effect];
    }
    EXPECT_TRUE(AtlasesManager::instance()->isLoaded(AtlasesManager::kInterface));
    EXPECT_TRUE(AtlasesManager::instance()->isLoaded(AtlasesManager::kCursors));
    EXPECT_FLOAT_EQ(TacticalAI::binomial(1, 1), 0.6f);
    wchar_t message[256];
    // Text 61 takes a nation's name, here nation 12, which checks the message, the name and the
    // filling-in at once. The result must be above 0 before the buffer is compared.
    EXPECT_GT(TextsManager::instance()->formatMessage(message, 256, 61, TextsManager::instance()->nationName(12)), 0);
    EXPECT_STREQ(message, L"Attack Assyria?") << "the English texts are loaded";
    // Asserted before current() is used, so the check below looks at the one screen there is.
    ASSERT_EQ(GameStateStack::instance()->size(), 1u);
    EXPECT_NE(dynamic_cast<LogoScreen*>(GameStateStack::instance()->current()), nullptr);

    // After two frames the ground is still bare. Pixels count from 0, so (1023, 767) is the last
    // one of a 1024 x 768 frame.
    const TestSupport::Frame frame = screen().run(game, 2);
    EXPECT_TRUE(pixelIs(frame, 0, 0, kBackground));
    EXPECT_TRUE(pixelIs(frame, 1023, 767, kBackground));
    EXPECT_TRUE(pixelIs(frame, 512, 200, kBackground));
    // A second into the first logo (128 x 256 pixels), it stands whole in the middle of the view.
    screen().setFrameDelta(16.0f);
    const TestSupport::Frame shown = screen().run(game, 70);
    // Adds up the distance of the three channels from the ground. A sum of 30 still counts as
    // ground and 31 as logo, so faint noise does not widen the box.
    const auto logo = shown.boundingBox([](const Rgb& c) {
        return std::abs(c.r - kBackground.r) + std::abs(c.g - kBackground.g) + std::abs(c.b - kBackground.b) > 30;
    });
    ASSERT_TRUE(logo) << "no logo; frame: " << TestSupport::saveFailedFrame(shown);
    // A centred 128 x 256 picture starts at (1024 - 128) / 2 = 448 and (768 - 256) / 2 = 256, and
    // ends at 448 + 127 = 575 and 256 + 255 = 511.
    EXPECT_GE(logo->left, 448);
    EXPECT_LE(logo->right, 575);
    EXPECT_GE(logo->top, 256);
    EXPECT_LE(logo->bottom, 511);
    // The limits above would also hold for a small speck inside that area. These lower bounds ask
    // for most of the logo, with room for empty edges in the picture.
    EXPECT_GT(logo->right - logo->left, 80) << "the first logo, centred; frame: " << TestSupport::saveFailedFrame(shown);
    EXPECT_GT(logo->bottom - logo->top, 180);
}

TEST_F(GameStart, TheLauncherOptionsMuteTheSound)
{
    // Sound is on only for the exact word TRUE: a lower-case "true" mutes it just as FALSE or an
    // absent line does.
    const struct {
        const char* ini;
        bool muted;
    } cases[] = {
        {"Fullscreen FALSE\nEnableSound TRUE\n", false},
        {"Fullscreen FALSE\nEnableSound FALSE\n", true},
        {"Fullscreen FALSE\n", true},
        {"EnableSound true\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ini);
        TestSupport::LogCapture quiet;
        writeLauncherIni(c.ini);
        game.init();
        EXPECT_EQ(SoundsManager::instance()->muted(), c.muted);
        // Muting sets the effect volume to 0; otherwise it is 0.3.
        EXPECT_EQ(SoundsManager::instance()->effectVolume(), c.muted ? 0.0f : 0.3f);
        EXPECT_TRUE(newBoxes().empty());
        // The same Game is started for every row, so its services have to be gone before the next
        // init().
        game.shutdown();
    }
}

// Leaves out or damages one start-up file at a time and expects a single box with that file's
// name, exit code 1 and no screen. The last part covers the one file whose absence the game
// tolerates.
TEST_F(GameStart, AMissingStartUpFileStopsItWithOneMessageNamingIt)
{
    // Without the settings file the start would stop before it reached the data, and every case
    // would show the launcher's message.
    writeLauncherIni(TestSupport::launcherIniText());
    std::vector<std::string> all{"config/config.xml",         "atlas/Interface.atlas",    "art/icons.frames",
                                 "atlas/Cursors.atlas",       "font/duzazad_font.fontdef", "font/second_font.fontdef",
                                 "schema.rules",              "params.cfg"};
    // A build with English texts must hold them all.
    for (const auto& entry : fs::directory_iterator(fs::path(MERIDAN_DATA_DIR) / "lang/en"))
        all.push_back("lang/en/" + entry.path().filename().string());
    // `left` is the source that is left out and `named` the built file the player is told about:
    // .atlas becomes .atl, .fontdef becomes .fnt, and schema.rules becomes test.sch.
    const struct {
        const char* left;
        const char* named;
    } cases[] = {
        {"atlas/Interface.atlas", "atlas/Interface.atl in the archive atlas"},
        {"atlas/Cursors.atlas", "atlas/Cursors.atl in the archive atlas"},
        {"font/duzazad_font.fontdef", "font/duzazad_font.fnt in the archive font"},
        {"schema.rules", "test.sch in the archive Root"},
    };
    TestSupport::TempFolder scratch;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.left);
        std::vector<std::string> sources;
        for (const std::string& source : all)
            if (source != c.left)
                sources.push_back(source);
        // A run folder for each case, so archives built for an earlier one are not read again.
        const fs::path run = scratch.path() / c.left;
        ASSERT_TRUE(buildArchives(sources, run, scratch.path()));
        useArchives(run.string());
        boxesBefore = screen().messageBoxes().size();
        // Each case starts its own Game, so the failure of one start cannot affect the next.
        Game failing;
        Kestra::getBase()->gameObject = &failing;
        {
            TestSupport::LogCapture quiet;
            failing.init();
        }
        EXPECT_EQ(newBoxes(), std::vector<std::string>{std::string("Missing file error: Missing or damaged data file: ") + c.named});
        EXPECT_FALSE(failing.isRunning());
        // A data failure gives 1, while a missing LAUNCHER.INI leaves the code at 0.
        EXPECT_EQ(failing.getExitCode(), 1);
        EXPECT_EQ(GameStateStack::existing(), nullptr) << "no screen is pushed";
        // Has to come before the object goes out of scope, and leaves no service for the next
        // case.
        failing.shutdown();
        for (const Game::ServiceRank& service : Game::serviceRanks())
            EXPECT_FALSE(service.exists()) << service.name;
        Kestra::getBase()->gameObject = &game;
    }

    // A damaged schema stops it the same way: here one whose unit count is more than the file holds.
    {
        std::vector<std::string> sources = all;
        // The ready-made test.sch takes the place of the one that would be compiled from this
        // source.
        std::erase(sources, "schema.rules");
        const fs::path run = scratch.path() / "damaged-schema";
        // The length is given because the text holds zero bytes: read as a plain C string it would
        // end at the first one and be empty. The file says no buildings and 9 units, then stops.
        ASSERT_TRUE(buildArchives(sources, run, scratch.path(), {{"test.sch", std::string("\0\0\x09\0", 4)}}));
        useArchives(run.string());
        boxesBefore = screen().messageBoxes().size();
        Game failing;
        Kestra::getBase()->gameObject = &failing;
        TestSupport::LogCapture log;
        failing.init();
        EXPECT_EQ(newBoxes(), std::vector<std::string>{"Missing file error: Missing or damaged data file: test.sch in the archive Root"});
        EXPECT_NE(log.error.find("test.sch is damaged: 9 units cannot fit in the 0 bytes that follow"), std::string::npos)
            << log.error;
        EXPECT_EQ(failing.getExitCode(), 1);
        EXPECT_EQ(GameStateStack::existing(), nullptr);
        failing.shutdown();
        for (const Game::ServiceRank& service : Game::serviceRanks())
            EXPECT_FALSE(service.exists()) << service.name;
        Kestra::getBase()->gameObject = &game;
    }

    // A schema whose records fail the checks its compiler makes (here a unit type given twice, as
    // one flipped bit in a type byte gives) is refused the same way.
    {
        std::vector<uint8_t> shipped;
        // The block before left the filesystem on its damaged archives, so the shipped ones have
        // to be selected again before the good schema is read.
        useArchives(MERIDAN_RUN_DIR);
        ASSERT_TRUE(Kestra::getBase()->filesystem->readWholeFile("test.sch", shipped));
        SchemaData schema;
        std::string why;
        ASSERT_TRUE(readSchemaFile(shipped, schema, why)) << why;
        ASSERT_GE(schema.units.size(), 2u);
        // The file stays well formed, with right counts and sizes, so only a check of the records
        // themselves can refuse it.
        schema.units[1].type = schema.units[0].type;
        const std::vector<uint8_t> twin = writeSchemaFile(schema);
        std::vector<std::string> sources = all;
        std::erase(sources, "schema.rules");
        const fs::path run = scratch.path() / "twin-unit";
        ASSERT_TRUE(buildArchives(sources, run, scratch.path(), {{"test.sch", std::string(twin.begin(), twin.end())}}));
        useArchives(run.string());
        boxesBefore = screen().messageBoxes().size();
        Game failing;
        Kestra::getBase()->gameObject = &failing;
        TestSupport::LogCapture log;
        failing.init();
        EXPECT_EQ(newBoxes(), std::vector<std::string>{"Missing file error: Missing or damaged data file: test.sch in the archive Root"});
        // The number is taken from the data, so the check still holds if the first unit of the
        // shipped rules changes.
        EXPECT_NE(log.error.find("test.sch is damaged: unit type " + std::to_string(schema.units[0].type) + " comes twice"),
                  std::string::npos)
            << log.error;
        EXPECT_EQ(failing.getExitCode(), 1);
        failing.shutdown();
        Kestra::getBase()->gameObject = &game;
    }

    // A damaged archive is the file named, not the file the player cannot find inside it.
    {
        const fs::path run = scratch.path() / "damaged-root";
        ASSERT_TRUE(buildArchives(all, run, scratch.path()));
        // The run folder is built whole first and then one archive is overwritten, so four bytes
        // in place of Root are the only thing wrong with it.
        TestSupport::writeText(run / "Root", std::string("\xff\xff\xff\x7f", 4));
        useArchives(run.string());
        boxesBefore = screen().messageBoxes().size();
        Game failing;
        Kestra::getBase()->gameObject = &failing;
        TestSupport::LogCapture log;
        failing.init();
        EXPECT_EQ(newBoxes(), std::vector<std::string>{"Missing file error: Missing or damaged data file: " +
                                                       (run / "Root").string() + " (the archive that holds test.sch)"});
        // Only the start of the message is compared; the reason after the colon is left open.
        EXPECT_NE(log.error.find("Refusing pack archive \"" + (run / "Root").string() + "\": "), std::string::npos)
            << log.error;
        EXPECT_EQ(failing.getExitCode(), 1);
        failing.shutdown();
        Kestra::getBase()->gameObject = &game;
    }

    // Without the second font the main font stands in for it.
    std::vector<std::string> sources = all;
    std::erase(sources, "font/second_font.fontdef");
    const fs::path run = scratch.path() / "no-second-font";
    ASSERT_TRUE(buildArchives(sources, run, scratch.path()));
    useArchives(run.string());
    TestSupport::LogCapture log;
    game.init();
    EXPECT_TRUE(game.isRunning());
    ASSERT_TRUE(LayersManager::instance()->mainFont());
    // Compares the objects themselves: the second font is the main font, not a copy of it.
    EXPECT_EQ(LayersManager::instance()->secondFont().get(), LayersManager::instance()->mainFont().get());
    EXPECT_NE(log.error.find("font/second_font.fnt is missing or damaged: the main font stands in for it"),
              std::string::npos)
        << log.error;
}

// Start-up files that are there but damaged, or larger than the game reads: a picture the
// interface cannot do without stops the game with the archive and the entry named (it used to
// start with every button a blank white box and no word); a long "LAUNCHER.INI" starts the game
// with what its start says (it used to stop it with a box wider than the screen).
TEST_F(GameStart, DamagedOrOversizedStartUpFilesAreNamedOrReadAsFarAsTheyGo)
{
    TestSupport::TempFolder scratch;
    // The shipped archives, with one entry of one of them damaged by 8 flipped bits in its middle.
    auto damagedRun = [&](const std::string& entry) {
        // Named after the entry's key, so two damaged entries get two folders.
        const fs::path run = scratch.path() / Kestra::Pack::keyFor(entry);
        fs::create_directories(run);
        // Works on copies, since the shipped archives are used by the other tests too.
        for (const auto& file : fs::directory_iterator(MERIDAN_RUN_DIR))
            if (file.is_regular_file())
                fs::copy_file(file.path(), run / file.path().filename());
        const fs::path archive = run / Kestra::Pack::archiveNameFor(entry);
        std::vector<uint8_t> bytes = TestSupport::readBytes(archive);
        std::vector<Kestra::Pack::IndexEntry> index;
        std::string error;
        // An ASSERT cannot be used here, because it returns without a value and this lambda has to
        // return a path.
        EXPECT_TRUE(Kestra::Pack::parseArchive(bytes.data(), bytes.size(), index, error)) << error;
        // The offset counts from the start of the archive: an entry of 50 bytes at 100 is changed
        // at 100 + 25 = 125. The index stays whole, so the archive still opens and only the
        // picture fails to decode.
        for (const Kestra::Pack::IndexEntry& e : index)
            if (e.key == Kestra::Pack::keyFor(entry))
                bytes[e.offset + e.size / 2] ^= 0xFF;
        TestSupport::writeBytes(archive, bytes);
        return run;
    };
    std::string padded = TestSupport::launcherIniText(false, true);
    // Stops at the first size above the limit, so the file is too long by less than one filler
    // line. The real settings stand at its start, within the part that is read.
    while (padded.size() <= Kestra::IniFile::kMaxFileSize)
        padded += "Filler FALSE\n";
    // The folder comes from a function, so an archive is copied and damaged only when its case
    // runs. An empty list of boxes also means that the start must succeed; the checks below rest
    // on that.
    const struct {
        const char* what;
        std::function<fs::path()> run;
        std::string launcherIni;
        std::vector<std::string> boxes;
        std::string logged;
    } cases[] = {
        {"the Interface atlas's picture damaged", [&] { return damagedRun("atlas/Interface.tex"); },
         TestSupport::launcherIniText(),
         {"Missing file error: Missing or damaged data file: atlas/Interface.tex in the archive atlas"},
         "Could not decode image: [file : atlas/Interface.tex]"},
        {"the main font's page damaged", [&] { return damagedRun("font/duzazad_font_0.tex"); },
         TestSupport::launcherIniText(),
         {"Missing file error: Missing or damaged data file: font/duzazad_font_0.tex in the archive font"},
         "Could not decode image: [file : font/duzazad_font_0.tex]"},
        {"a LAUNCHER.INI longer than the game reads", [] { return fs::path(MERIDAN_RUN_DIR); }, padded, {},
         "LAUNCHER.INI is larger than " + std::to_string(Kestra::IniFile::kMaxFileSize) + " bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeLauncherIni(c.launcherIni);
        useArchives(c.run().string());
        boxesBefore = screen().messageBoxes().size();
        Game starting;
        Kestra::getBase()->gameObject = &starting;
        TestSupport::LogCapture log;
        starting.init();
        EXPECT_EQ(newBoxes(), c.boxes);
        // Both streams are searched, so the case does not depend on which of them a message goes
        // to.
        EXPECT_NE((log.output + log.error).find(c.logged), std::string::npos) << log.output << log.error;
        EXPECT_EQ(starting.isRunning(), c.boxes.empty());
        EXPECT_EQ(starting.getExitCode(), c.boxes.empty() ? 0 : 1);
        EXPECT_EQ(GameStateStack::existing() != nullptr, c.boxes.empty()) << "the first screen is pushed";
        if (c.boxes.empty()) {
            EXPECT_FALSE(SoundsManager::instance()->muted()) << "\"EnableSound TRUE\" at its start is read";
        }
        starting.shutdown();
        Kestra::getBase()->gameObject = &game;
    }
    // The scratch folder is deleted when the test returns, while the engine's filesystem lives on,
    // so it must not be left pointing there.
    useArchives(MERIDAN_RUN_DIR);
}

}  // namespace

// Needs no window. Checks that the test helper writes a file the engine's reader understands, and
// that it leaves a file already there alone.
TEST(LauncherIniFile, WrittenOnceAndReadByTheEngine)
{
    TestSupport::TempFolder folder;
    std::string settings = folder / "My Games/MERIDAN Velmo Dunmarrow Demo";
    bool created = false;
    ASSERT_TRUE(TestSupport::writeLauncherIni(settings, created));
    EXPECT_TRUE(created);
    // The mask drops special bits such as the sticky bit. What remains must be the owner's rights
    // alone, with nothing for the group or others.
    EXPECT_EQ((std::filesystem::status(settings).permissions() & std::filesystem::perms::all),
              std::filesystem::perms::owner_all);
    Kestra::IniFile ini;
    ASSERT_TRUE(ini.loadPath(settings + "/LAUNCHER.INI"));
    EXPECT_FALSE(ini.getBool("Fullscreen"));
    EXPECT_TRUE(ini.getBool("EnableSound"));

    // Puts in a text the helper would not write, so that an overwrite would show. `created` is
    // still true from the first call, so the false expected below has to come from the second.
    TestSupport::writeText(settings + "/LAUNCHER.INI", "Fullscreen TRUE\n");
    ASSERT_TRUE(TestSupport::writeLauncherIni(settings, created));
    EXPECT_FALSE(created);
    auto kept = TestSupport::readBytes(settings + "/LAUNCHER.INI");
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "Fullscreen TRUE\n");
}
