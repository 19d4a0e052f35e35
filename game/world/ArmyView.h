// What the campaign map shows of an army: attached at the army's hex while the army stands on the
// map, told when what it shows may have changed and when the army goes.
#pragma once
#include "game/world/Renderable.h"

class Army;

class ArmyView : public Renderable {
public:
    // The army's units or owner changed: the picture is made again.
    virtual void onArmyChanged() = 0;
    // The army is being deleted: the view lets go of it (it may delete itself).
    virtual void onArmyDestroyed() = 0;
    // The army's hex is the target of an attack (on) or no longer is (the node asks the army
    // standing there, not every object attached to it).
    virtual void onAttackTarget(bool on) = 0;
};
