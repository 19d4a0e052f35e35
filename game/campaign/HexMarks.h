// The campaign map's hex frames: one for every hex, shown while the hex is marked as a target of the
// active interaction or selected, and tinted for an attack; and the appearances of the map's layers.
#pragma once
#include "game/framework/SpriteHandle.h"
#include "game/world/Renderable.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class HexMap;
class HexNode;

// One hex's frame (the selection atlas's frame 0), attached at its node.
class HexMark : public Renderable {
public:
    static constexpr uint8_t kSelectionLayer = 1;

    // Made with the node's marked state; nothing is drawn while the atlas is not loaded.
    explicit HexMark(HexNode& node);
    ~HexMark() override;

    SpriteHandle* sprite() const { return sprite_.get(); }

    void addToLayer(uint8_t layer) override;
    void removeFromLayer(uint8_t layer) override;
    void setScreenPosition(float x, float y) override;
    uint8_t renderOrder() const override { return kSelectionLayer; }
    // Shown while marked.
    void showMarked(bool on) override;
    // Shown while selected or marked; tinted as selected, for an attack or as marked.
    bool showSelected(HexSelection selection, bool marked) override;

private:
    std::unique_ptr<SpriteHandle> sprite_;
    bool inLayer_ = false;
};

class HexMarks {
public:
    HexMarks() = default;
    ~HexMarks();
    HexMarks(const HexMarks&) = delete;
    HexMarks& operator=(const HexMarks&) = delete;

    // The scene is built: a frame for every hex of the map, and the appearances of the map's layers
    // (2 borders, 1 frames, 3 cities and armies, 4 markers).
    void createMapSprites(HexMap& map);
    // The scene is left (after the map hid its visuals): every frame gone.
    void releaseMapSprites();
    size_t count() const { return marks_.size(); }

private:
    std::vector<std::unique_ptr<HexMark>> marks_;
};
