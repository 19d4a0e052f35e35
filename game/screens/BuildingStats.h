// The city screen's building panel: a building of the city or a kind at a level, with its price,
// building time and up to four requirement rows; it docks on either side and slides out of view.
#pragma once
#include "game/battle/BattlePanel.h"
#include "game/framework/SpriteHandle.h"
#include "game/screens/CityStatsPanel.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class Building;
class City;

// One requirement: a met or unmet mark, the required building's picture (or the population icon)
// and its level (or the population).
class RequirementRow {
public:
    // Made with the panel's services.
    void init(const GameServices& services, uint8_t layer);
    void setMet(bool met);
    // The icon takes the old one's place; a fitted icon is scaled so that its longer side is 60
    // pixels. Every icon stands inside its row (centre 90 pixels right of the mark, bottom 60 below).
    void setIcon(std::unique_ptr<SpriteHandle> icon, bool fit);
    void setText(const std::wstring& text);
    // In use or not: only a row in use is ever visible.
    void setActive(bool active);
    // Visible when in use and shown.
    void setShown(bool shown);
    void setPosition(float x, float y);
    // Off the layer and freed; safe twice.
    void release();

    bool active() const { return active_; }
    bool met() const { return met_; }
    const std::wstring& text() const { return label.text(); }
    float x() const { return x_; }
    float y() const { return y_; }
    SpriteHandle* icon() const { return icon_.get(); }
    SpriteHandle* mark() const { return mark_.get(); }

private:
    void placeIcon();

    std::optional<GameServices> services_;
    float x_ = 0.0f, y_ = 0.0f;
    PanelLabel label;
    std::unique_ptr<SpriteHandle> mark_;
    std::unique_ptr<SpriteHandle> icon_;
    bool active_ = false;
    bool met_ = false;
    uint8_t layer_ = 0;
};

class BuildingStats final : public CityStatsPanel {
public:
    static constexpr uint16_t kBackgroundFrame = 6;
    static constexpr size_t kLineCount = 6, kRowCount = 4;

    BuildingStats(const BattleServices& services, City* city);
    ~BuildingStats();
    BuildingStats(const BuildingStats&) = delete;
    BuildingStats& operator=(const BuildingStats&) = delete;

    void build(uint8_t layer) override;
    void clear() override;
    void show() override;
    void hide() override;

    // An existing building: its name, level and picture; with the refund, the gold a demolition
    // gives back (70 % of every level's price).
    void showBuilding(const Building* building, bool withRefund);
    void showNextLevel(const Building* building);
    void showKind(int kind) { showKindLevel(kind, 0); }
    // A kind at a level: price, time less the Quarry's bonus, and what the level needs (what the
    // next level needs when the city already has this one).
    void showKindLevel(int kind, uint8_t level);
    void setCity(City* city) { city_ = city; }

    // The building picture (CityBuildings frame) of a kind at a level.
    static uint16_t pictureFrame(int kind, uint8_t level);
    // What demolishing a building of the kind at the level gives back.
    uint16_t refund(int kind, uint8_t level) const;

    const PanelLabel& line(size_t i) const { return lines[i]; }
    size_t lineCount() const { return lines.size(); }
    const RequirementRow& row(size_t i) const { return rows[i]; }
    SpriteHandle* picture() const { return picture_.get(); }

private:
    void placeParts(float x) override;
    void resetContents();
    void setPicture(uint16_t frame);
    void placePicture(float x);

    City* city_;
    std::array<RequirementRow, kRowCount> rows;
    std::unique_ptr<SpriteHandle> picture_;
    std::vector<PanelLabel> lines;
};
