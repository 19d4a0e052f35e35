// An army as the campaign map draws it: the figure of its strongest unit class in its owner's
// colours, attached at the army's hex and made again when the army's units change.
#pragma once
#include "game/framework/SpriteHandle.h"
#include "game/world/ArmyView.h"

#include <cstdint>
#include <memory>

class Army;

class ArmyFigure : public ArmyView {
public:
    // The army's figure, made (and attached at the army's hex) when it has none; it lives until
    // the army is deleted.
    static ArmyFigure& of(Army& army);
    // The army's figure, or null when none was made.
    static ArmyFigure* existing(const Army& army);
    // Every army's figure made again (the map's scene is built), or released.
    static void refreshMapSprites();
    static void releaseMapSprites();
    // From now on an army whose picture changes gets a figure made (the map screen asks for it).
    static void showArmiesOnMap();

    ~ArmyFigure() override;
    ArmyFigure(const ArmyFigure&) = delete;
    ArmyFigure& operator=(const ArmyFigure&) = delete;

    Army& army() const { return army_; }

    // The figure of that class in the owner's colours (CamUnits), none for another class.
    void createMapSprite(int unitClass);
    // Made again from the army's strongest unit class, in its layer and place when its hex is shown.
    void refreshMapSprite();
    void releaseMapSprite();
    SpriteHandle* mapSprite() const { return mapSprite_.get(); }
    // Tinted red while the army is the target of an attack, and then flying its owner's banner
    // (the one its owner's cities fly), untinted: under the red it still reads as its owner's.
    void setAttackHighlight(bool on);
    SpriteHandle* banner() const { return banner_.get(); }

    // On the campaign map: the figure in the units layer, centred in its hex's cell.
    void addToLayer(uint8_t layer) override;
    void removeFromLayer(uint8_t layer) override;
    void setScreenPosition(float x, float y) override;
    uint8_t renderOrder() const override { return 3; }

    void onArmyChanged() override { refreshMapSprite(); }
    void onArmyDestroyed() override;
    void onAttackTarget(bool on) override { setAttackHighlight(on); }

private:
    explicit ArmyFigure(Army& army);

    // The figure's hex is in view: its sprites are in the units layer.
    bool isShown() const;

    Army& army_;
    std::unique_ptr<SpriteHandle> mapSprite_;
    std::unique_ptr<SpriteHandle> banner_;
};
