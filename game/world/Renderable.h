// What the campaign map draws at a hex: the hex's frame, the cities' and armies' figures and the
// border pieces attach themselves to the node of their hex, and the node puts them into their render
// layer, places them and tells them of the hex's marked and selected states.
#pragma once
#include <cstdint>

class HexNode;

// A hex's selection: selected or not, and whether for an attack.
struct HexSelection {
    bool selected = false;
    bool forAttack = false;
};

class Renderable {
public:
    Renderable() = default;
    Renderable(const Renderable&) = delete;
    Renderable& operator=(const Renderable&) = delete;
    // An object deleted while attached leaves its node's attachments (not its layer: whoever
    // deletes a drawn object takes it out of its layer first).
    virtual ~Renderable();

    virtual void addToLayer(uint8_t layer) = 0;
    virtual void removeFromLayer(uint8_t layer) = 0;
    // Places the object's sprites at the point, in camera units.
    virtual void setScreenPosition(float x, float y) = 0;
    virtual uint8_t renderOrder() const = 0;
    // The hex it stands at is selected as the target of an attack (on) or no longer is (off);
    // nothing for an object that does not show it.
    virtual void showAttackTarget(bool on) { (void)on; }
    // The hex it stands at was marked as a target of the active interaction, or no longer is.
    virtual void showMarked(bool on) { (void)on; }
    // The hex it stands at was selected (for an attack or not) or deselected, and is marked or not;
    // true when the object draws the hex's selection.
    virtual bool showSelected(HexSelection selection, bool marked)
    {
        (void)selection, (void)marked;
        return false;
    }

    // The node the object is attached to, or null.
    HexNode* attachedNode() const { return attachedNode_; }

private:
    friend class HexNode;
    HexNode* attachedNode_ = nullptr;
};
