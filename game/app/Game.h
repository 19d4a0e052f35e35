// The game object the engine drives: start-up from "LAUNCHER.INI", each frame's input, update and
// drawing, and the services' shutdown.
#pragma once
#include "engine/base/IGame.h"
#include "game/campaign/CampaignServices.h"

#include <optional>

#include <span>
#include <string>

class Game : public Kestra::IGame {
public:
    // Where "LAUNCHER.INI", "settings.sav" and the save slots live, below the user's data folder.
    static constexpr const char* kSettingsFolder = "/My Games/MERIDAN Velmo Dunmarrow Demo/";
    static constexpr const char* kLauncherIni = "LAUNCHER.INI";
    static constexpr const char* kMissingFileCaption = "Missing file error";
    // The game-data schema: buildings, units and battlegrounds.
    static constexpr const char* kSchemaFile = "test.sch";
    static constexpr const char* kMissingLauncherIniText =
        "Error 0 - Please run the game using launcher program. If it does not help try reinstaling the game";
    // No home folder (HOME unset and none in the password database, or one that is not there).
    static constexpr const char* kNoHomeFolderText =
        "The game cannot start: there is no home folder, where it keeps its settings and saved games. Set HOME to "
        "your home folder and start the game again.";

    // A service in the order Game::shutdown deletes them.
    struct ServiceRank {
        const char* name;
        bool (*exists)();
        void (*destroy)();
    };
    static std::span<const ServiceRank> serviceRanks();

    // Connects the services that tell each other of what happens (connectServices).
    Game();
    // The bottom bar and the card dialog listen to the game-state stack, and the tutorial hints
    // come up as paged cards in the dialog; for the whole process, once is enough.
    static void connectServices();

    // Without "LAUNCHER.INI": the launcher's message, exit code 0 and nothing else (a file there
    // but unreadable is named in the message instead). A missing or damaged start-up data file
    // (the Interface or Cursors atlas or their pictures, the main font or its page, "test.sch"):
    // one message naming it, exit code 1. Otherwise the display mode, sound, camera, atlases,
    // keys, game data and tuning values, texts and the first screen.
    void init() override;
    // Clears and deletes the screen stack, releases the services' visuals and sounds, and deletes
    // every service in its rank. Nothing after a start without "LAUNCHER.INI".
    void shutdown() override;
    // Input to one taker (card, context menu, bottom bar, top screen), the overlays' steps, then
    // the top screen's update unless a card freezes it. Screen changes asked for meanwhile run
    // when it returns.
    void update() override;
    // The top screen, the bottom bar, the busy banner, the card dialog, the cursor.
    void render() override;
    // Refits the 2D camera when the display changes.
    void onEvent(Kestra::Event& event) override;

    // Reads the game-data schema "test.sch" into the building, unit and battleground tables (the
    // cities' tables then take "schema.cfg" over them). False, with the reason logged, when the
    // file is missing or damaged (a damaged file fills no table), or "schema.cfg" is damaged.
    bool loadGameData();

    bool initFailed = false;

    // The context of the services that init hands the first screen; null before a successful init
    // and after shutdown.
    const CampaignServices* services() const { return services_ ? &*services_ : nullptr; }

    // The message for a "LAUNCHER.INI" that is there but cannot be read.
    static std::string unreadableLauncherIniText(const std::string& path, const std::string& problem);
    // The message for a start-up data file that cannot be read: it names the file at fault and
    // the archive that holds it, or only that archive when the archive is missing or damaged.
    static std::string missingFileText(const std::string& file);

private:
    std::optional<CampaignServices> services_;

    // The data file loadGameData found missing or damaged.
    std::string faultyDataFile_;

    // Shows the message for a missing start-up data file and quits with code 1.
    void stopForMissingFile(const std::string& file);
    // The services a frame runs with.
    static UiServices frameServices();
};
