// Loading a campaign's world from its files: what the campaign map screen does while it creates
// itself, short of its views and modes, so that it also runs without a window.
#pragma once
#include "game/campaign/CampaignServices.h"
#include "game/world/StrategicPoint.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CampaignRules;
class HexMap;
class MapBackground;
class MapCamera;
class TurnListener;

// The campaign's world objects the map screen owns.
struct CampaignWorld {
    CampaignWorld();
    ~CampaignWorld();
    CampaignWorld(CampaignWorld&&) noexcept;
    CampaignWorld& operator=(CampaignWorld&&) noexcept;

    std::unique_ptr<CampaignRules> rules;
    std::unique_ptr<HexMap> hexMap;
    std::unique_ptr<MapBackground> background;
    std::vector<StrategicPoint> points;
};

// What the screen hands the load: its camera, itself as turn listener, the background's maker and
// the restoring of a saved game (run while the map is read when a save is being loaded). Each may
// be left empty.
struct CampaignLoadSetup {
    // Makes the background of a map of so many columns and rows, once the map is read.
    using BackgroundFactory = std::function<std::unique_ptr<MapBackground>(uint8_t width, uint8_t height)>;

    MapCamera* scroller = nullptr;
    TurnListener* turnListener = nullptr;
    BackgroundFactory backgroundFactory;
    std::function<bool()> loadSave;
};

// Loads "<baseName>.dsm" and "<baseName>.dist" of the running campaign type into `world` and the
// managers: rules with the armies' and cities' turn listeners, the map built and its background
// made by the setup's maker, a saved game's calendar restored, the managers linked to the map, the distances read, the AI told of the map
// and its strategic points, the QBabylon distance corrections, the wonder marks and the rules
// handed to the cities; SavesManager is given the campaign's slot records (CampaignSaves) and the
// AI's keeper of the slots' side records (ResumeRecord). False with `error` naming the file and its fault when the map file is
// missing, damaged or refused: then nothing of the campaign is left. A missing or short distance
// file is logged and the campaign loads with unknown distances.
bool loadCampaignWorld(const CampaignServices& services, const std::string& baseName, const CampaignLoadSetup& setup,
                       CampaignWorld& world, std::string& error);

// The world part of leaving a campaign: the AI, armies, cities and players cleared, the world's
// objects deleted.
void unloadCampaignWorld(const CampaignServices& services, CampaignWorld& world);
