// The small icons over the campaign map's armies and cities that tell the viewing player which of
// its armies can still move, which of its cities are idle and which foreign ones are at war with
// it, bobbing slowly; and the selection frame under the selected hex.
#pragma once
#include "game/campaign/CampaignServices.h"
#include "game/world/MapOverlay.h"

#include <cstdint>
#include <map>
#include <memory>

class HexNode;
class Player;
class SpriteHandle;

class CampaignMapMarkers : public MapOverlay {
public:
    static constexpr uint8_t kBordersAtlas = 31;
    static constexpr uint8_t kIconsAtlas = 32;
    static constexpr uint8_t kSelectionAtlas = 33;
    static constexpr uint8_t kFiguresAtlas = 34;
    static constexpr uint16_t kSelectionFrame = 1;
    static constexpr uint8_t kSelectionLayer = 1;
    static constexpr float kMarkerScale = 0.75f;
    static constexpr int kNoMarker = -1;
    // Frames of the icons atlas.
    enum Frame : int {
        FrameForeignPeace = 9,
        FrameWarVisible = 10,
        FrameWarHidden = 11,
        FrameOwnReady = 12,
        FrameOwnRefilled = 13,
        FrameOwnDone = 14,
    };

    explicit CampaignMapMarkers(const CampaignServices& services) : services_(services) {}
    ~CampaignMapMarkers() override;
    CampaignMapMarkers(const CampaignMapMarkers&) = delete;
    CampaignMapMarkers& operator=(const CampaignMapMarkers&) = delete;

    // The frame of the hex's marker as the viewer sees it, or kNoMarker: an army (not a garrison)
    // before the city on its hex.
    int frameFor(const HexNode& node, const Player* viewer, bool sandbox) const;

    // Scene set-up: the atlases 31, 33, 34 and 32 loaded and the selection frame made (hidden, on
    // layer 1); markers may be made from now on.
    void attach();
    // Leaving: every marker and the selection frame removed, the atlases unloaded; no marker is
    // made until the next attach.
    void detach();
    bool isAttached() const { return attached_; }

    // The node's army or city came into view or onto the node: its marker, unless it has one, no
    // viewer is set or the markers are detached.
    void addMarker(HexNode& node) override;
    void removeMarker(HexNode& node) override;
    // The marker shows something that may have changed (owner, moves left).
    void refreshMarker(HexNode& node) override;
    // Every marker removed (nothing without a viewer).
    void clearAll();
    // Each frame while the map is shown: the bob, and every marker placed over its hex.
    void animate() override;
    // Each frame: the selection frame under the node when it holds a city or an army, else hidden.
    void updateSelection(const HexNode* node);

    void setViewer(const Player* viewer) { viewer_ = viewer; }
    const Player* viewer() const { return viewer_; }
    // One bob step of so many milliseconds: the offset stays within [0, amplitude].
    void bob(float milliseconds);
    float bobOffset() const { return bobOffset_; }
    float bobAmplitude() const;
    size_t markerCount() const { return markers_.size(); }
    // The marker of the hex at the packed position, or null.
    SpriteHandle* markerAt(uint16_t position) const;
    SpriteHandle* selectionSprite() const { return selection_.get(); }

private:
    // The owner of the key is at war with the viewer.
    bool atWar(const Player* viewer, int ownerKey) const;

    CampaignServices services_;
    struct Marker {
        HexNode* node;
        std::unique_ptr<SpriteHandle> sprite;
        int frame;
    };
    void place(Marker& marker) const;
    void removeAll();

    std::unique_ptr<SpriteHandle> selection_;
    std::map<uint16_t, Marker> markers_;
    float bobOffset_ = 0.0f;
    float bobDirection_ = 1.0f;
    const Player* viewer_ = nullptr;
    bool attached_ = false;
};
