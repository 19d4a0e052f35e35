// A row of the diplomacy screen's list: another nation's name, the attitude between the two
// nations as a number and as a bar from red to green.
#pragma once
#include "game/framework/GameServices.h"
#include "engine/core/CountedRef.h"
#include "engine/graphics2d/String2D.h"
#include "game/framework/SpriteHandle.h"
#include "game/ui/ListItem.h"

#include <memory>

class Player;

// 140 x 40 design units. The shapes exist only while the row is on a render layer.
class Relation : public ListItem {
public:
    static constexpr uint16_t kBackgroundFrame = 3;
    // The bar's length at an attitude of 100, in design units.
    static constexpr int kBarLength = 94;
    // Where the attitude figure starts, in pixels from the row's corner: past the longest bar (8 +
    // 94 design units), after the heart the row's picture draws.
    static constexpr int kFigureX = 240, kFigureY = 21;

    Relation(const GameServices& services, Player* player, float attitude);
    ~Relation() override;

    void setVisibleFlag(bool flag) override;
    // The row callback with the stored owner and this row.
    void activate() override;
    // Background (Interface 3), bar, name and attitude on the layer, laid out.
    void addToRenderLayer(uint8_t layer, ArmySpriteProvider* unitPictures, RowCallback rowCallback) override;
    void removeFromRenderLayer(uint8_t layer) override;
    void layout() override;

    // Stores the attitude (-100 to 100) and redraws bar and number.
    void setAttitude(float attitude);
    Player* player() const { return player_; }
    float attitude() const { return attitude_; }
    // The bar's length in design units and colour for an attitude.
    static int barLength(float attitude);
    static Kestra::ColourRGBA barColour(float attitude);

    SpriteHandle* background() const { return background_.get(); }
    SpriteHandle* bar() const { return bar_.get(); }
    Kestra::Graphics2D::String2D* nameText() const { return name_.get(); }
    Kestra::Graphics2D::String2D* attitudeText() const { return attitudeText_.get(); }

private:
    GameServices services_;
    void showAttitude();

    Player* player_;
    float attitude_;
    RowCallback rowCallback_;
    std::unique_ptr<SpriteHandle> background_;
    std::unique_ptr<SpriteHandle> bar_;
    Kestra::CountedRef<Kestra::Graphics2D::String2D> name_;
    Kestra::CountedRef<Kestra::Graphics2D::String2D> attitudeText_;
};
