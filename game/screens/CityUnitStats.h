// The city screen's unit panel: a unit type as this city would recruit it (name, class, price,
// and its eight strength values with the city's recruit experience), with its picture in the
// owner's colours; the twin of the building panel.
#pragma once
#include "game/battle/BattlePanel.h"
#include "game/screens/CityStatsPanel.h"

#include <cstdint>
#include <memory>
#include <vector>

class City;

class CityUnitStats final : public CityStatsPanel {
public:
    static constexpr uint16_t kBackgroundFrame = 58;
    static constexpr size_t kLineCount = 14;
    static constexpr uint8_t kMen = 10;

    // The army atlas is the owner's (Army0 to Army15 by its player id), chosen now.
    CityUnitStats(const BattleServices& services, City* city);
    ~CityUnitStats();
    CityUnitStats(const CityUnitStats&) = delete;
    CityUnitStats& operator=(const CityUnitStats&) = delete;

    // Loads the army atlas; the background and empty lines, no picture before the first fill.
    void build(uint8_t layer) override;
    // Unloads the atlas build loaded.
    void clear() override;
    void show() override;
    void hide() override;

    void fill(int type);
    void setCity(City* city) { city_ = city; }

    // The unit's frame in the army atlases; 18 for anything that is no unit type.
    static uint16_t unitFrame(int type);

    uint8_t armyAtlas() const { return armyAtlas_; }
    const PanelLabel& line(size_t i) const { return lines[i]; }
    size_t lineCount() const { return lines.size(); }
    SpriteHandle* picture() const { return picture_.get(); }

private:
    void placeParts(float x) override;

    City* city_;
    uint8_t armyAtlas_;
    // The atlas build loaded, unloaded by clear (none: 255).
    uint8_t loadedAtlas_ = 255;
    std::unique_ptr<SpriteHandle> picture_;
    std::vector<PanelLabel> lines;
};
