// The small picture of the campaign's map in the lower left corner: a coloured marker for every city
// and army, blinking objective cities, a black rectangle around the part of the map in view, and a
// press or drag on it scrolls the map; also the larger framed presentation of the diplomacy screen.
#pragma once
#include "engine/core/CountedRef.h"
#include "engine/graphics2d/Shapes.h"
#include "engine/render/Appearance.h"
#include "game/campaign/CampaignServices.h"
#include "game/world/HexNode.h"

#include <cstdint>
#include <memory>
#include <vector>

class Army;
class CampaignRules;
class City;
class HexMap;
class MapScroller;
class Player;
class SpriteHandle;

// Hexes map onto the picture's inner area (inside a 4-pixel margin) by column / map width and row
// / map height. The view rectangle and the pointer use the same mapping, through the hex pitch of
// the scroll (76 pixels a column, 66 a row), so the rectangle frames the markers of what the
// screen shows and a press on a marker centres the view on its hex.
class Minimap {
public:
    enum Presentation : int { CampaignPresentation = 0, DiplomacyPresentation = 4 };
    static constexpr float kCampaignScale = 0.3f;
    static constexpr uint8_t kPictureAlpha = 178;
    static constexpr float kBlinkSeconds = 0.5f;
    static constexpr float kRectangleLineWidth = 0.5f;
    static constexpr int kBorderPixels = 4;
    static constexpr int kColumnPixels = 76;
    static constexpr int kRowPixels = 66;
    static constexpr uint8_t kCursorFrame = 10;
    static constexpr uint8_t kFramesAtlas = 6;
    static constexpr uint16_t kSideFrameLeft = 21;
    static constexpr uint16_t kSideFrameRight = 22;
    static constexpr uint16_t kTopFrame = 23;
    static constexpr uint16_t kBottomFrame = 20;

    // The campaign type from the running settings.
    Minimap(const CampaignServices& services, HexMap* hexMap, MapScroller* scroller, CampaignRules* rules);
    Minimap(const CampaignServices& services, HexMap* hexMap, MapScroller* scroller, CampaignRules* rules,
            int campaignType);
    ~Minimap();
    Minimap(const Minimap&) = delete;
    Minimap& operator=(const Minimap&) = delete;

    // The picture, the markers and the rectangle (campaign) or the frames (diplomacy); a built
    // minimap is detached first. Nothing for a campaign type without a picture (false).
    bool build(uint8_t pictureLayer, uint8_t markerLayer, bool diplomacy);
    // Everything out of its layer and freed, the atlases unloaded.
    void detach();
    bool isBuilt() const { return picture_ != nullptr; }
    // Each frame: the first update after a build remakes the markers; the blink; the picture,
    // markers and rectangle placed. Only the markers whose city or army still exists are placed.
    void update();
    // Every marker made again from the managers' lists.
    void rebuildCities();
    // In the diplomacy presentation the markers are made again at once.
    void setViewingPlayer(const Player* player);
    const Player* viewingPlayer() const { return viewer_; }
    // Inside the picture: the cursor becomes the minimap's.
    bool contains(float x, float y);
    // The left button held or released at the point: inside the picture the view centres there
    // (taken, true); outside it nothing happens.
    bool onPointer(float x, float y);
    // Named by an objective not yet met (a city to take, or a city to hold continuously).
    bool isObjectiveCity(const City& city) const;

    // Where things are, in camera units.
    // The top-left corner of a hex's marker at the current scale and position.
    MapPoint markerPosition(uint16_t hex) const;
    // The rectangle's top-left corner for the scroller's position, and its size before scaling.
    MapPoint rectanglePosition() const;
    float rectangleWidth() const { return rectangleWidth_; }
    float rectangleHeight() const { return rectangleHeight_; }
    // The scroll (pixels, signed 16-bit, before the scroller clamps it) that centres the view on
    // the point of the picture.
    int16_t scrollTargetX(float x) const;
    int16_t scrollTargetY(float y) const;

    int presentation() const { return presentation_; }
    uint8_t pictureAtlas() const { return pictureAtlas_; }
    float scaleX() const { return scaleX_; }
    float scaleY() const { return scaleY_; }
    MapPoint picturePosition() const { return {pictureX_, pictureY_}; }
    // The picture's size before scaling.
    float pictureWidth() const { return pictureWidth_; }
    float pictureHeight() const { return pictureHeight_; }
    SpriteHandle* picture() const { return picture_.get(); }
    SpriteHandle* frameSprite(int i) const { return frames_[size_t(i)].get(); }
    // The Interface frames of the diplomacy presentation's two frame sprites (0 without them).
    uint16_t frameSpriteFrame(int i) const { return frameIds_[size_t(i)]; }
    const std::vector<std::unique_ptr<SpriteHandle>>& cityMarkers() const { return cityMarkers_; }
    const std::vector<std::unique_ptr<SpriteHandle>>& armyMarkers() const { return armyMarkers_; }
    const std::vector<SpriteHandle*>& blinkingMarkers() const { return blinking_; }
    // The frame each marker was made with, in the lists' order.
    const std::vector<uint16_t>& cityFrames() const { return cityFrames_; }
    const std::vector<uint16_t>& armyFrames() const { return armyFrames_; }
    Kestra::Graphics2D::Line2D* rectangle() const { return rectangle_.get(); }
    bool blinkState() const { return blinkState_; }

private:
    void removeMarkers();
    std::unique_ptr<SpriteHandle> makeMarker(uint16_t frame);
    void placeMarker(SpriteHandle& marker, uint16_t hex, uint16_t frame) const;
    // The picture's inner area in camera units before scaling, and its margin.
    float innerWidth() const;
    float innerHeight() const;
    // The marker frame of the army's owner.
    uint16_t armyFrame(const Army& army) const;

    CampaignServices services_;
    int presentation_ = CampaignPresentation;
    std::unique_ptr<SpriteHandle> picture_;
    std::unique_ptr<SpriteHandle> frames_[2];
    uint16_t frameIds_[2] = {0, 0};
    std::vector<std::unique_ptr<SpriteHandle>> cityMarkers_;
    std::vector<std::unique_ptr<SpriteHandle>> armyMarkers_;
    std::vector<uint16_t> cityFrames_;
    std::vector<uint16_t> armyFrames_;
    std::vector<SpriteHandle*> blinking_;
    CampaignRules* rules_;
    Kestra::CountedRef<Kestra::Graphics2D::Line2D> rectangle_;
    Kestra::CountedRef<Kestra::Appearance> rectangleAppearance_;
    uint8_t pictureLayer_ = 0;
    uint8_t markerLayer_ = 0;
    uint8_t pictureAtlas_ = 0;
    uint16_t gridWidth_ = 0;
    uint16_t gridHeight_ = 0;
    float blinkTime_ = 0.0f;
    bool blinkState_ = true;
    HexMap* hexMap_;
    MapScroller* scroller_;
    const Player* viewer_ = nullptr;
    float rectangleWidth_ = 0.0f;
    float rectangleHeight_ = 0.0f;
    float scaleX_ = kCampaignScale;
    float scaleY_ = kCampaignScale;
    float borderX_ = 0.0f;
    float borderY_ = 0.0f;
    float pictureX_ = 0.0f;
    float pictureY_ = 0.0f;
    float cornerX_ = 0.0f;
    float cornerY_ = 0.0f;
    float pictureWidth_ = 0.0f;
    float pictureHeight_ = 0.0f;
    uint16_t viewWidth_ = 0;
    uint16_t viewHeight_ = 0;
    float boxWidth_ = 0.0f;
    float boxHeight_ = 0.0f;
    bool firstUpdateDone_ = false;
    bool atlasesLoaded_ = false;
};
