// A shipped campaign loaded without a window and played by computer players only: loading, a seeded opening of relations, whole AI turns step by step and a hash of the state they leave.
#pragma once
#include "engine/base/Base.h"
#include "engine/core/GameRandom.h"
#include "engine/files/CompressedFilesystemManager.h"
#include "game/ai/AIManager.h"
#include "game/ai/AIPlayer.h"
#include "game/battle/BattleRandom.h"
#include "game/campaign/CampaignLoad.h"
#include "game/data/CampaignTypes.h"
#include "game/framework/Game.h"
#include "game/framework/GameModeSettings.h"
#include "game/world/ArmiesManager.h"
#include "game/world/Army.h"
#include "game/world/CampaignRules.h"
#include "game/world/CitiesManager.h"
#include "game/world/PlayersManager.h"

#include <cstring>
#include <string>
#include <vector>

namespace AITest {

class ComputerCampaign : public AITurnSink {
public:
    // The most steps one computer turn may take before it counts as stalled.
    static constexpr int kStepLimit = 400;

    ComputerCampaign()
    {
        previous_ = Kestra::getBase()->filesystem;
        Kestra::getBase()->filesystem = &files_;
        files_.setArchiveFolder(MERIDAN_RUN_DIR);
        dataLoaded_ = game_.loadGameData();
    }
    ~ComputerCampaign() override
    {
        unload();
        Kestra::getBase()->filesystem = previous_;
    }

    bool dataLoaded() const { return dataLoaded_; }

    // Loads the campaign with every nation a computer player and draws the opening from the seed:
    // each pair of nations an attitude in -50..30, at war below -33.
    bool load(int type, uint32_t seed, std::string& error)
    {
        unload();
        GameModeSettings* settings = GameModeSettings::instance();
        settings->setCampaignId(type);
        // The multi-player maps are played hot-seat: they carry no single-player objective.
        if (GameData::isMultiCampaign(type))
            settings->enableHotSeat();
        else
            settings->disableHotSeat();
        settings->setLoadingSave(false);
        // Seeded before the load: the city planners draw their weights as the AI is set up.
        Kestra::GameRandom::setState(uint16_t(seed), uint16_t(seed >> 16), uint16_t(seed * 7 + 1), 3);
        ShuffleRandom::shared().seed(seed);
        if (!loadCampaignWorld(GameData::campaignName(type), {}, world_, error))
            return false;
        AIManager* ai = AIManager::instance();
        ai->setTurnSink(this);
        PlayersManager* players = PlayersManager::instance();
        for (uint8_t a = 1; a < players->playerCount(); ++a)
            for (uint8_t b = 0; b < a; ++b) {
                const float attitude = float(int(Kestra::GameRandom::next() % 81) - 50);
                ai->setAttitude(a, b, attitude);
                ai->setRelationState(a, b, attitude < -33.0f ? 1 : 0);
            }
        current_ = players->playerById(0);
        players->setRoundStartPlayer(current_);
        ends_ = 0;
        return true;
    }

    // Of the large campaigns, the one with the most nations, then the most cities; -1 when none loads.
    int largestType()
    {
        int best = -1;
        size_t bestPlayers = 0, bestCities = 0;
        std::string error;
        for (int type : GameData::largeCampaignTypes()) {
            if (!load(type, 1, error))
                continue;
            const size_t players = PlayersManager::instance()->playerCount();
            const size_t cities = CitiesManager::instance()->allCities().size();
            if (players > bestPlayers || (players == bestPlayers && cities > bestCities)) {
                best = type;
                bestPlayers = players;
                bestCities = cities;
            }
        }
        unload();
        return best;
    }

    void unload()
    {
        if (AIManager* ai = AIManager::existing())
            ai->setTurnSink(nullptr);
        if (world_.rules)
            unloadCampaignWorld(world_);
        current_ = nullptr;
    }

    // The computer whose turn it is takes it, one idle step after the other, until its turn ends;
    // the steps taken, or -1 when it stalled or ended more than once.
    int playTurn()
    {
        AIPlayer* player = PlayersManager::instance()->aiPlayerById(current_->id());
        const int before = ends_;
        int steps = 0;
        while (ends_ == before && steps < kStepLimit) {
            AIManager::instance()->setWorldIdle(true);
            AIManager::instance()->stepAI(player);
            ++steps;
        }
        return ends_ == before + 1 ? steps : -1;
    }

    // The turn passes on, as the map's end of turn does: the nation's turn listeners, the next living
    // nation, the year closed when it opens a round, every strength refreshed. False when nobody
    // is left alive.
    bool passTurn()
    {
        PlayersManager* players = PlayersManager::instance();
        world_.rules->notifyTurnEnded(current_->tribeKey());
        Player* next = players->nextLivingPlayer(current_);
        if (!next)
            return false;
        if (players->opensRound(next))
            world_.rules->endYear();
        AIManager::instance()->updateAllPlayers();
        current_ = next;
        return true;
    }

    Player* current() const { return current_; }
    int turnsEnded() const { return ends_; }
    CampaignRules& rules() { return *world_.rules; }

    // The AI's records, every treasury and every army's place and strength, hashed.
    static uint64_t stateHash()
    {
        uint64_t h = 1469598103934665603ull;
        auto mix = [&h](const void* data, size_t size) {
            const auto* bytes = static_cast<const uint8_t*>(data);
            for (size_t i = 0; i < size; ++i)
                h = (h ^ bytes[i]) * 1099511628211ull;
        };
        uint16_t length = 0;
        const uint8_t* record = AIManager::instance()->write(length);
        mix(record, length);
        PlayersManager* players = PlayersManager::instance();
        for (AIPlayer* ai : players->aiPlayers()) {
            const uint8_t* own = ai->write(length);
            if (own)
                mix(own, length);
            const uint16_t gold = ai->gold();
            mix(&gold, sizeof gold);
        }
        for (const Army* army : ArmiesManager::instance()->allArmies()) {
            const uint16_t at = army->position();
            const float strength = army->strength();
            mix(&at, sizeof at);
            mix(&strength, sizeof strength);
        }
        return h;
    }

private:
    void endAITurn() override { ++ends_; }

    Kestra::CompressedFilesystemManager files_;
    Kestra::FilesystemManager* previous_ = nullptr;
    Game game_;
    bool dataLoaded_ = false;
    CampaignWorld world_;
    Player* current_ = nullptr;
    int ends_ = 0;
};

}  // namespace AITest
