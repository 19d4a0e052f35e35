// The campaign's part of a save slot: the world's and the AI's records written into the slot image,
// checked against the campaign and restored from it.
#pragma once
#include "game/saves/SavesManager.h"
#include "game/world/WorldServices.h"

class AIManager;
class GameModeSettings;

// What the campaign's records are taken from and put back into: the world's registries, the AI and
// the settings (the slot's description).
struct CampaignSaveServices : WorldServices {
    AIManager& ai;
    const GameModeSettings& settings;

    static CampaignSaveServices fromSingletons();
};

class CampaignSaves : public CampaignSlotImage {
public:
    explicit CampaignSaves(const CampaignSaveServices& services) : services_(services) {}

    // The one the campaign's loader hands SavesManager (SavesManager::setCampaignImage). It stays
    // for the process; each save or load is done by the records of the services of that moment
    // (a registry may be made again between two, as a fresh run of the game does).
    static CampaignSlotImage& keeper();

    // The header, then the cities, the armies, the computer players and the relations in their
    // regions. False when the image does not hold them (more than 28 cities, 84 armies or 470
    // bytes of computer players).
    bool write(uint8_t savingPlayerId, bool computersOnly, std::vector<uint8_t>& image) override;
    // The header and its humans (the nations the slot's description names, unless the campaign
    // is played by computers only), every city and army, the computer players (every player but
    // the humans, in id order) and the relations; bytes past the records are zero.
    bool check(const std::vector<uint8_t>& image, uint8_t slot, bool computersOnly) const override;
    // The header's gold and reveals, the humans through `begin` (not for computers only), the
    // cities, the header's gold again (clipped once to the caps of the cities as saved), then the
    // armies in place of the ones the map made.
    bool restore(const std::vector<uint8_t>& image, const BeginWithHumans& begin, bool computersOnly,
                 const std::string& slotPath) override;
    // Every computer player's record and the relations, all checked before the first is applied.
    bool finish(const std::vector<uint8_t>& image) override;

private:
    CampaignSaveServices services_;
};
