// The campaign's part of a save slot: the world's and the AI's records written into the slot image,
// checked against the campaign and restored from it.
#pragma once
#include "game/saves/SavesManager.h"
#include "game/world/WorldServices.h"

#include <array>
#include <functional>
#include <optional>
#include <string>

class AIManager;
class GameModeSettings;

// What the campaign's records are taken from and put back into: the world's registries, the AI and
// the settings (the slot's description).
struct CampaignSaveServices : WorldServices {
    AIManager& ai;
    const GameModeSettings& settings;

    static CampaignSaveServices fromSingletons();
};

// What a slot image is read against: the campaign's players (the nation of each, by id), its
// number of cities, its hexes and the levels of its buildings. Made from the world as it stands
// (CampaignSaves::worldNow) or from a campaign's map file alone, without building anything.
struct SlotWorld {
    std::vector<int> nations;
    size_t cityCount = 0;
    // Whether the map has a hex there (closed and blocked ones too: saves hold armies on them).
    std::function<bool(uint8_t column, uint8_t row)> onMap;
    std::function<uint8_t(int kind)> levelCount;
    // From a map file: the nation each city starts with, by city index.
    std::vector<int> startingOwners;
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
    // the humans, in id order) and the relations; bytes past the records are zero; then the rules
    // of play (reachFault).
    bool check(const std::vector<uint8_t>& image, uint8_t slot, bool computersOnly) const override;
    // The header's gold and reveals, the humans through `begin` (not for computers only), the
    // cities, the header's gold again (clipped once to the caps of the cities as saved), then the
    // armies in place of the ones the map made.
    bool restore(const std::vector<uint8_t>& image, const BeginWithHumans& begin, bool computersOnly,
                 const std::string& slotPath) override;
    // Every computer player's record and the relations, all checked before the first is applied;
    // then, for a save without a stamp, the campaign written again must be the image (from the
    // header on, the gold aside): false otherwise.
    bool finish(const std::vector<uint8_t>& image) override;

    // What of an image's records play could never have produced, in a few words (empty when
    // nothing): a unit of a type that does not exist, a unit without men or past its men or
    // experience, gaps among an army's units or spies, a building past its levels or in a slot
    // that cannot hold it, a task that names nothing to do. The image's
    // records are known to fit the campaign (check). The check of a slot image applies these rules
    // before anything is restored; unreachable() applies them to the campaign as it stands.
    static std::string reachFault(const std::vector<uint8_t>& image, const SlotWorld& world);
    // The campaign as it stands held to the rules of reachFault (written as a save would write it).
    std::string unreachable() const;

    // What the check finds wrong with an image against a world, in a few words (empty when the
    // image fits): the records' layout and ranges, then reachFault. `humans` are the nations the
    // slot's description names (none: any).
    static std::string imageFault(const std::vector<uint8_t>& image, const SlotWorld& world, bool computersOnly,
                                  const std::optional<std::array<int, 2>>& humans);
    // The world as it stands.
    SlotWorld worldNow() const;
    // The world of a listed campaign type as its map file (read from the game's archives) lays it
    // out, nothing built: its players, cities and hexes, and the game's building rules. None when
    // the file is missing or damaged.
    static std::optional<SlotWorld> worldOfMap(int type);
    // The description of a slot image without a stamp, from its records alone: the campaign of
    // the set-up lists whose map its records fit as a load reads them (of several, the one whose
    // cities most keep the nations they start with, then the first in list order), its humans as the header names them and the mode of the campaign's list; what
    // the records do not hold (the year, the difficulty, the options) as a new game of it has them.
    // None when no campaign fits. Nothing of the world changes.
    static std::optional<GameModeSettings::Slot> describe(const std::vector<uint8_t>& image);

private:
    CampaignSaveServices services_;
};
