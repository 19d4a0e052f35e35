// The choice popup of a city's building menus and of the single battle's unit slots: a framed grid
// of up to seven pictures (building kinds or unit types), a highlight, a confirm and a close button.
#pragma once
#include "game/battle/BattleServices.h"
#include "game/framework/SpriteHandle.h"
#include "game/framework/SpritePanel.h"
#include "game/ui/HighlightPulse.h"
#include "game/ui/TexButton.h"

#include <cstdint>
#include <memory>
#include <vector>

class City;

// Kinds 0 and 1 offer the building kinds 1-7 and 8-14 of a city: what it can build first, then
// what it cannot build yet (grey), then what it has (dark), each group in kind order. Kinds 2 to 5
// offer unit types (light foot, heavy foot, mounted, others) from fixed cells, each cell taking the
// first of its types the chooser's nation may field; with a city, units it cannot recruit are
// dark and those it cannot afford grey.
//
// The hit tests give a cell's code, 99 inside the popup on no cell, and outside it 16 (no
// building) or 29 (no unit). Every filled cell has its code, in cell order.
class CityChoicePopup {
public:
    static constexpr uint8_t kNoCell = 99;
    static constexpr uint8_t kNoBuilding = 16;
    static constexpr uint8_t kNoUnit = 29;
    static constexpr uint8_t kUnattachedLayer = 5;
    // The picture colours: not buildable yet or not affordable, and built or not recruitable.
    static constexpr uint8_t kGrey = 100, kDark = 10;

    // A grid cell: its frame and the picture fitted into it.
    struct Cell {
        float x = 0.0f, y = 0.0f;
        std::unique_ptr<SpriteHandle> frame;
        std::unique_ptr<SpriteHandle> picture;
        // Edges included.
        bool contains(float px, float py) const;
    };

    // A city's popup: the chooser is the city's owner.
    CityChoicePopup(const BattleServices& services, City* city, int kind);
    // The single battle's: a unit kind (2 to 5) for the nation, its pictures from the army atlas.
    CityChoicePopup(const BattleServices& services, int playerKey, int kind, uint8_t armyAtlas);
    ~CityChoicePopup();
    CityChoicePopup(const CityChoicePopup&) = delete;
    CityChoicePopup& operator=(const CityChoicePopup&) = delete;

    // Fills the cells and puts the frame, the buttons, the cells and the marker on the layer.
    void attach(uint8_t layer);
    // Takes everything off the layer.
    void close();
    // A click: the cell under the point becomes the highlighted one.
    uint8_t pick(float x, float y);
    // The pointer: the cursor and the buttons' pulse; the highlight stays. The code of the cell
    // under it, none while it rests (no GInputManager::hoverPoint).
    uint8_t hover(float x, float y);
    void moveHighlight(uint8_t index);
    bool confirmHit(float x, float y) const { return confirm_ && confirm_->hitTest(x, y); }
    bool closeHit(float x, float y) const { return closeButton_ && closeButton_->hitTest(x, y); }
    bool isBuildingChoice() const { return kind_ == 0 || kind_ == 1; }
    bool isUnitChoice() const { return !isBuildingChoice(); }

    // The highlighted cell's code (the no-choice code when there is none).
    uint8_t highlightedCode() const;
    uint8_t highlighted() const { return highlighted_; }
    const std::vector<uint8_t>& codes() const { return codes_; }
    const std::vector<Cell>& cells() const { return cells_; }
    int kind() const { return kind_; }
    uint8_t layer() const { return layer_; }
    uint8_t armyAtlas() const { return armyAtlas_; }
    const SpritePanel& frame() const { return *frame_; }
    const SpriteHandle* marker() const { return marker_.get(); }
    TexButton* confirmButton() const { return confirm_.get(); }
    TexButton* closeButton() const { return closeButton_.get(); }
    // The cell count of a kind: 7, 7, 6, 4, 7, 5.
    static uint8_t cellCount(int kind);

private:
    BattleServices services_;
    void layoutCells();
    bool insideFrame(float x, float y) const;
    // Takes the first type of the list the chooser may field into the next cell; none, no cell.
    void addUnitChoice(std::initializer_list<int> types);
    void addBuildingChoices();
    void fillCell(std::unique_ptr<SpriteHandle> picture, uint8_t code);

    City* city_;
    int playerKey_;
    int kind_;
    uint8_t highlighted_ = 0;
    uint8_t layer_ = kUnattachedLayer;
    uint8_t armyAtlas_;
    std::unique_ptr<SpriteHandle> marker_;
    std::unique_ptr<SpritePanel> frame_;
    std::vector<Cell> cells_;
    size_t filled_ = 0;
    std::vector<uint8_t> codes_;
    std::unique_ptr<TexButton> confirm_;
    std::unique_ptr<TexButton> closeButton_;
    HighlightPulse pulse_{0.1f, 1.0f};
};
