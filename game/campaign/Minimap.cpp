// The minimap: its picture, markers, view rectangle and pointer.
#include "game/campaign/Minimap.h"

#include "engine/base/Base.h"
#include "engine/base/Timer.h"
#include "game/campaign/MapScroller.h"
#include "game/data/MinimapPictures.h"
#include "game/framework/AtlasesManager.h"
#include "game/framework/GInputManager.h"
#include "game/framework/GameModeSettings.h"
#include "game/framework/LayersManager.h"
#include "game/framework/SpriteHandle.h"
#include "game/world/ArmiesManager.h"
#include "game/world/Army.h"
#include "game/world/CampaignObjectives.h"
#include "game/world/CampaignRules.h"
#include "game/world/CitiesManager.h"
#include "game/world/City.h"
#include "game/world/HexMap.h"
#include "game/world/Player.h"
#include "game/world/PlayersManager.h"

#include <algorithm>
#include <cmath>

namespace {

// Draws a scaled picture of the map with city and army markers, and turns a press on it into a
// scroll target. The constructor works out sizes that stay fixed, build loads atlases and creates
// the sprites, update places them each frame, and detach undoes build. Markers, the view rectangle
// and the pointer share one mapping: a fraction of the grid on the picture's inner area, then
// margin, scale and picture position. Markers, their frames and the managers' lists are matched by
// index, so a rebuild replaces them together.
constexpr float kCornerScaleX = 2.1333334f;
constexpr float kCornerScaleY = 1.875f;
constexpr float kSeconds = 0.001f;

// Owners 0 to 15 have consecutive frames, so owner 3 gets kFirstCityMarker + 3; a higher index
// counts as neutral.
uint16_t cityFrame(const City& city)
{
    const uint8_t id = city.ownerIndex();
    return id < 16 ? uint16_t(GameData::kFirstCityMarker + id) : GameData::kNeutralCityMarker;
}

// Truncated toward zero into the signed 16-bit range.
int16_t toScroll(double value)
{
    // NaN would pass through the clamp, and converting it to an integer is undefined.
    if (!std::isfinite(value))
        return 0;
    // The clamp comes before the cast because a double outside the range of int16_t has no defined
    // conversion.
    return int16_t(std::clamp(std::trunc(value), -32768.0, 32767.0));
}

}  // namespace

Minimap::Minimap(const CampaignServices& services, HexMap* hexMap, MapScroller* scroller, CampaignRules* rules)
    : Minimap(services, hexMap, scroller, rules, services.settings.campaignId())
{
}

// Only measures; no atlas is loaded and no sprite made until build. The grid and view sizes are
// read once here, so a later change to them does not reach the minimap.
Minimap::Minimap(const CampaignServices& services, HexMap* hexMap, MapScroller* scroller, CampaignRules* rules,
                 int campaignType)
    : services_(services), rules_(rules),
      pictureAtlas_(GameData::minimapPictureAtlas(campaignType)), hexMap_(hexMap), scroller_(scroller)
{
    const LayersManager& layers = services_.layers;
    if (hexMap_) {
        gridWidth_ = hexMap_->width();
        gridHeight_ = hexMap_->height();
    }
    // Without a scroller the view is 0 by 0, which also gives the rectangle no size.
    viewWidth_ = scroller_ ? scroller_->viewWidth() : 0;
    viewHeight_ = scroller_ ? scroller_->viewHeight() : 0;
    borderX_ = layers.toCameraX(kBorderPixels);
    borderY_ = layers.toCameraY(kBorderPixels);
    boxWidth_ = layers.toCameraX(247);
    boxHeight_ = layers.toCameraY(170);
    if (pictureAtlas_ != 0) {
        const GameData::DesignSize size = GameData::minimapPictureSize(pictureAtlas_);
        pictureWidth_ = layers.designX(float(size.width));
        pictureHeight_ = layers.designY(float(size.height));
    }
    // The view's columns and rows over the map's, on the inner area.
    if (gridWidth_ > 0)
        rectangleWidth_ = innerWidth() * (float(viewWidth_) / kColumnPixels) / gridWidth_;
    // A view of 768 pixels shows 768 / 66, about 11.6 rows; on a map of 40 rows the rectangle
    // takes about 0.29 of the inner height. An empty grid keeps the size at 0 and avoids the
    // division.
    if (gridHeight_ > 0)
        rectangleHeight_ = innerHeight() * (float(viewHeight_) / kRowPixels) / gridHeight_;
}

// Army frames start at 0, so an owner id below 16 is itself the frame; rebuildCities relies on
// this when it compares a frame with the viewer's id.
uint16_t Minimap::armyFrame(const Army& army) const
{
    const uint8_t id = services_.players.idOfKey(army.owner());
    return id < 16 ? id : GameData::kNeutralArmyMarker;
}

Minimap::~Minimap() { detach(); }

// The margin is defined in pixels, so the width goes to pixels, loses 4 on each side, and comes
// back to camera units. Scale is not applied here; the callers multiply by it afterwards.
float Minimap::innerWidth() const
{
    const LayersManager& layers = services_.layers;
    return layers.toCameraX(layers.toPixelsX(pictureWidth_) - 2 * kBorderPixels);
}

float Minimap::innerHeight() const
{
    const LayersManager& layers = services_.layers;
    return layers.toCameraY(layers.toPixelsY(pictureHeight_) - 2 * kBorderPixels);
}

bool Minimap::build(uint8_t pictureLayer, uint8_t markerLayer, bool diplomacy)
{
    // The old sprites must leave before the layers and presentation are overwritten below, because
    // detach uses those values to find the layers and to choose the atlases to unload.
    if (isBuilt())
        detach();
    // Makes the next update read the city and army lists again, even though build has already made
    // markers from them.
    firstUpdateDone_ = false;
    if (pictureAtlas_ == 0)
        return false;
    pictureLayer_ = pictureLayer;
    markerLayer_ = markerLayer;
    LayersManager& layers = services_.layers;
    AtlasesManager& atlases = services_.atlases;
    atlases.load(GameData::kMinimapMarkersAtlas);
    if (Kestra::CountedRef<Kestra::Appearance> shared = atlases.appearance(GameData::kMinimapMarkersAtlas))
        layers.setLayerAppearance(markerLayer_, shared.get(), 0);
    atlases.load(pictureAtlas_);
    if (diplomacy)
        atlases.load(kFramesAtlas);
    // Records that detach has loads to balance; it is set only past the early return, so a failed
    // build unloads nothing.
    atlasesLoaded_ = true;
    picture_ = atlases.createSprite(pictureAtlas_, 0);
    picture_->setSize(pictureWidth_, pictureHeight_);

    cornerX_ = layers.leftEdge() + layers.toCameraX(12) * kCornerScaleX;
    // y grows downwards, so the scaled height and a margin of 12 pixels' worth times 1.875 are
    // taken off the bottom edge to get the top-left corner.
    cornerY_ = layers.bottomEdge() - layers.toCameraY(12) * kCornerScaleY - kCampaignScale * pictureHeight_;
    pictureX_ = cornerX_;
    pictureY_ = cornerY_;
    if (!diplomacy) {
        presentation_ = CampaignPresentation;
        scaleX_ = scaleY_ = kCampaignScale;
        if (Kestra::TextureMaterial* texture = picture_->textureMaterial())
            texture->envMode = Kestra::TextureMaterial::EnvModulate;
        if (Kestra::Material* material = picture_->material()) {
            material->blending = true;
            material->colour = {255, 255, 255, kPictureAlpha};
        }
    } else {
        presentation_ = DiplomacyPresentation;
        // The side that fills more of its box sets the scale, so the whole picture fits
        // undistorted. In a box of 247 by 170, a 200 by 200 picture has ratios 0.81 and 1.18: it
        // is tall, and the scale is 170 / 200 = 0.85.
        const bool tall = pictureHeight_ / boxHeight_ >= pictureWidth_ / boxWidth_;
        const float scale = tall ? boxHeight_ / pictureHeight_ : boxWidth_ / pictureWidth_;
        scaleX_ = scaleY_ = scale;
        const float boxX = layers.leftEdge() + layers.toCameraX(400);
        const float boxY = layers.toCameraY(390) - layers.toCameraY(300);
        // Half of the unused width goes on each side; in the 200 by 200 example 247 - 170 leaves
        // 77, so the picture starts 38.5 into the box.
        pictureX_ = boxX + (boxWidth_ - pictureWidth_ * scale) / 2;
        pictureY_ = boxY + (boxHeight_ - pictureHeight_ * scale) / 2;
        const float w = pictureWidth_ * scale, h = pictureHeight_ * scale;
        frameIds_[0] = tall ? kSideFrameLeft : kTopFrame;
        frameIds_[1] = tall ? kSideFrameRight : kBottomFrame;
        // A tall picture leaves its spare room at the sides, so the frames stand left and right
        // and are stretched to its height; a wide one gets them above and below.
        if (tall) {
            frames_[0] = atlases.createSprite(kFramesAtlas, kSideFrameLeft);
            frames_[1] = atlases.createSprite(kFramesAtlas, kSideFrameRight);
            frames_[0]->moveTo(pictureX_ - layers.toCameraX(9), pictureY_);
            frames_[1]->moveTo(pictureX_ + w - layers.toCameraX(25), pictureY_);
            for (auto& frame : frames_)
                frame->setSize(frame->width(), h);
        } else {
            frames_[0] = atlases.createSprite(kFramesAtlas, kTopFrame);
            frames_[1] = atlases.createSprite(kFramesAtlas, kBottomFrame);
            // The top and bottom edges keep their own width, the picture box's.
            frames_[0]->moveTo(pictureX_, pictureY_ - layers.toCameraY(13));
            frames_[1]->moveTo(pictureX_, pictureY_ + h - layers.toCameraY(30));
        }
    }
    picture_->moveTo(pictureX_, pictureY_);
    picture_->setSize(pictureWidth_ * scaleX_, pictureHeight_ * scaleY_);
    layers.addSprite(pictureLayer_, picture_.get());
    // Must follow the creation of picture_ and the choice of presentation_: rebuildCities returns
    // early on an unbuilt minimap and picks frames and blinking by presentation.
    rebuildCities();
    if (diplomacy) {
        for (auto& frame : frames_)
            layers.addSprite(pictureLayer_, frame.get());
    } else {
        rectangleAppearance_ = new Kestra::Appearance();
        rectangleAppearance_->material = new Kestra::Material();
        rectangleAppearance_->material->colour = {0, 0, 0, 255};
        rectangle_ = new Kestra::Graphics2D::Line2D();
        rectangle_->appearance = rectangleAppearance_;
        rectangle_->mode = Kestra::Graphics2D::Line2D::Strip;
        const float w = rectangleWidth_, h = rectangleHeight_;
        // A strip does not close itself, so the first corner is repeated as a fifth point. The
        // points are unscaled, since update applies the scale to the shape as a whole.
        rectangle_->points = {{0, 0, 0}, {w, 0, 0}, {w, h, 0}, {0, h, 0}, {0, 0, 0}};
        rectangle_->lineWidth = kRectangleLineWidth;
        layers.addShape(pictureLayer_, rectangle_.get());
    }
    return true;
}

void Minimap::removeMarkers()
{
    // The manager may already be gone when the destructor gets here; then the markers are just
    // freed.
    LayersManager* layers = LayersManager::existing();
    for (auto* list : {&cityMarkers_, &armyMarkers_}) {
        // Layers were given raw pointers, so each marker is taken out before the list that owns it
        // is cleared.
        if (layers)
            for (const auto& marker : *list)
                layers->removeSprite(markerLayer_, marker.get());
        list->clear();
    }
    cityFrames_.clear();
    armyFrames_.clear();
    // These are raw pointers into the two marker lists, so they must not outlive them; update
    // would otherwise use freed sprites.
    blinking_.clear();
}

// The caller keeps ownership, and moving the unique_ptr into a list leaves the pointer given to
// the layer valid. The marker has no position yet; update places it.
std::unique_ptr<SpriteHandle> Minimap::makeMarker(uint16_t frame)
{
    auto marker = services_.atlases.createSprite(GameData::kMinimapMarkersAtlas, frame);
    services_.layers.addSprite(markerLayer_, marker.get());
    return marker;
}

// Remakes the army markers too. Each marker and its frame are pushed in the order of the manager's
// list, which lets update pair them by index.
void Minimap::rebuildCities()
{
    removeMarkers();
    if (!isBuilt())
        return;
    const bool diplomacy = presentation_ == DiplomacyPresentation;
    // With no viewer set the id is kNone, which the checks below exclude, so in the diplomacy
    // presentation no marker counts as the viewer's.
    const uint8_t viewer = viewer_ ? viewer_->id() : PlayersManager::kNone;
    for (City* city : services_.cities.allCities()) {
        uint16_t frame = cityFrame(*city);
        const bool viewers = diplomacy && viewer != PlayersManager::kNone && city->ownerIndex() == viewer;
        // Diplomacy shows just the viewer's own cities in colour; the rest turn neutral.
        if (diplomacy && !viewers)
            frame = GameData::kNeutralCityMarker;
        cityMarkers_.push_back(makeMarker(frame));
        cityFrames_.push_back(frame);
        // What blinks depends on the presentation: the viewer's cities in diplomacy, the cities of
        // open objectives in the campaign.
        if (diplomacy ? viewers : isObjectiveCity(*city))
            blinking_.push_back(cityMarkers_.back().get());
    }
    for (Army* army : services_.armies.allArmies()) {
        uint16_t frame = armyFrame(*army);
        const bool viewers = diplomacy && viewer != PlayersManager::kNone && frame == viewer;
        if (diplomacy && !viewers)
            frame = GameData::kNeutralArmyMarker;
        armyMarkers_.push_back(makeMarker(frame));
        armyFrames_.push_back(frame);
        // viewers is false outside diplomacy, so armies do not blink on the campaign map.
        if (viewers)
            blinking_.push_back(armyMarkers_.back().get());
    }
}

// The pointer is kept and read again at each rebuild, so the player must outlive its use here or
// be replaced, with null for no viewer.
void Minimap::setViewingPlayer(const Player* player)
{
    viewer_ = player;
    if (presentation_ == DiplomacyPresentation && isBuilt())
        rebuildCities();
}

// Can be called repeatedly: the pointers are null after the first call and atlasesLoaded_ is
// false, so the destructor may follow an explicit detach.
void Minimap::detach()
{
    LayersManager* layers = LayersManager::existing();
    removeMarkers();
    if (layers) {
        if (picture_)
            layers->removeSprite(pictureLayer_, picture_.get());
        for (auto& frame : frames_)
            if (frame)
                layers->removeSprite(pictureLayer_, frame.get());
        if (rectangle_)
            layers->removeShape(pictureLayer_, rectangle_.get());
    }
    picture_.reset();
    for (auto& frame : frames_)
        frame.reset();
    frameIds_[0] = frameIds_[1] = 0;
    rectangle_ = nullptr;
    rectangleAppearance_ = nullptr;
    // Unloads once for each load in build; the frames atlas was loaded just for diplomacy, so
    // presentation_ must still be the one build chose.
    if (atlasesLoaded_) {
        if (AtlasesManager* atlases = AtlasesManager::existing()) {
            atlases->unload(pictureAtlas_);
            atlases->unload(GameData::kMinimapMarkersAtlas);
            if (presentation_ == DiplomacyPresentation)
                atlases->unload(kFramesAtlas);
        }
        atlasesLoaded_ = false;
    }
}

MapPoint Minimap::markerPosition(uint16_t hex) const
{
    // The low byte is the column and the high byte the row: 0x0503 is column 3, row 5.
    const int c = hex & 0xFF, r = hex >> 8;
    const float u = gridWidth_ > 0 ? innerWidth() * float(c) / float(gridWidth_) : 0.0f;
    const float v = gridHeight_ > 0 ? innerHeight() * float(r) / float(gridHeight_) : 0.0f;
    // Margin and offset are both unscaled, so they are added before scaling. On a 60-column map
    // with an inner width of 200, column 3 lies 10 in; at scale 0.3 that is 0.3 * (10 + borderX_)
    // from the picture's left.
    return {pictureX_ + scaleX_ * (u + borderX_), pictureY_ + scaleY_ * (v + borderY_)};
}

void Minimap::placeMarker(SpriteHandle& marker, uint16_t hex, uint16_t frame) const
{
    const MapPoint at = markerPosition(hex);
    // Starts from the frame's size in the atlas rather than the marker's current size, so calling
    // this every frame does not compound the scale.
    const Kestra::Vec2 size = services_.atlases.frameSize(GameData::kMinimapMarkersAtlas, frame);
    marker.moveTo(at.x, at.y);
    marker.setSize(size.x * scaleX_, size.y * scaleY_);
}

MapPoint Minimap::rectanglePosition() const
{
    const float sx = scroller_ ? float(scroller_->x()) : 0.0f, sy = scroller_ ? float(scroller_->y()) : 0.0f;
    // A scroll of 760 pixels is 760 / 76 = 10 columns, so the rectangle's left edge falls where
    // markerPosition puts column 10.
    const float u = gridWidth_ > 0 ? innerWidth() * (sx / kColumnPixels) / gridWidth_ : 0.0f;
    const float v = gridHeight_ > 0 ? innerHeight() * (sy / kRowPixels) / gridHeight_ : 0.0f;
    return {pictureX_ + scaleX_ * (u + borderX_), pictureY_ + scaleY_ * (v + borderY_)};
}

int16_t Minimap::scrollTargetX(float x) const
{
    const float inner = innerWidth();
    // These values are divisors or would leave nothing to map, so the target falls back to 0.
    if (gridWidth_ == 0 || inner <= 0 || scaleX_ <= 0)
        return 0;
    // Undoes the steps of rectanglePosition in reverse: position, scale, margin, then the fraction
    // of the grid.
    const double column = (double(x - pictureX_) / scaleX_ - borderX_) / inner * gridWidth_;
    // Half the view is subtracted to centre the point: column 20 with a view 1024 wide gives 20 *
    // 76 - 512 = 1008. Near the map's edge the result can be negative, and scrollTo clamps it.
    return toScroll(column * kColumnPixels - viewWidth_ / 2.0);
}

int16_t Minimap::scrollTargetY(float y) const
{
    const float inner = innerHeight();
    if (gridHeight_ == 0 || inner <= 0 || scaleY_ <= 0)
        return 0;
    const double row = (double(y - pictureY_) / scaleY_ - borderY_) / inner * gridHeight_;
    // Row 10 with a view 768 high gives 10 * 66 - 384 = 276.
    return toScroll(row * kRowPixels - viewHeight_ / 2.0);
}

void Minimap::update()
{
    if (!isBuilt())
        return;
    if (!firstUpdateDone_) {
        firstUpdateDone_ = true;
        rebuildCities();
    }
    const Kestra::Timer* timer = Kestra::getBase()->timer;
    // The frame delta is scaled by 0.001 before it is compared with kBlinkSeconds; without a timer
    // no time passes and the markers hold their state.
    blinkTime_ += (timer ? timer->frameDelta() : 0.0f) * kSeconds;
    // Time beyond the half second is dropped, so a long frame causes one toggle, not several.
    if (blinkTime_ >= kBlinkSeconds) {
        blinkTime_ = 0.0f;
        blinkState_ = !blinkState_;
    }
    for (SpriteHandle* marker : blinking_)
        marker->setVisible(blinkState_);
    // The campaign picture is put back to its fixed corner and scale before anything else is
    // placed, since the markers and rectangle are computed from these fields. Diplomacy keeps the
    // fit from build.
    if (presentation_ == CampaignPresentation) {
        scaleX_ = scaleY_ = kCampaignScale;
        pictureX_ = cornerX_;
        pictureY_ = cornerY_;
        picture_->moveTo(pictureX_, pictureY_);
        picture_->setSize(pictureWidth_ * scaleX_, pictureHeight_ * scaleY_);
    }
    const std::vector<City*>& cities = services_.cities.allCities();
    // The list may have grown or shrunk since the last rebuild; stopping at the shorter one keeps
    // both indexes in range.
    const size_t cityCount = std::min(cities.size(), cityMarkers_.size());
    for (size_t i = 0; i < cityCount; ++i)
        placeMarker(*cityMarkers_[i], cities[i]->position(), cityFrames_[i]);
    const std::vector<Army*>& armies = services_.armies.allArmies();
    const size_t armyCount = std::min(armies.size(), armyMarkers_.size());
    for (size_t i = 0; i < armyCount; ++i)
        placeMarker(*armyMarkers_[i], armies[i]->position(), armyFrames_[i]);
    // Exists in the campaign presentation alone; build makes frames instead for diplomacy.
    if (rectangle_) {
        const MapPoint at = rectanglePosition();
        rectangle_->lineWidth = kRectangleLineWidth;
        rectangle_->setPosition(at.x, at.y);
        rectangle_->setScale(scaleX_, scaleY_);
        // The view reaches past the map's last column or row when the map is smaller than the
        // view or scrolled to its end: the outline stops at the picture's inner edge instead of
        // sticking out of the minimap.
        if (scaleX_ > 0.0f && scaleY_ > 0.0f) {
            // Room left from the rectangle's left edge to the inner edge, in unscaled units. With
            // a margin of 4, an inner width of 200 and the edge 180 in, 24 remain, so a rectangle
            // 40 wide is drawn 24 wide.
            const float right = borderX_ + innerWidth() - (at.x - pictureX_) / scaleX_;
            const float bottom = borderY_ + innerHeight() - (at.y - pictureY_) / scaleY_;
            const float w = std::clamp(right, 0.0f, rectangleWidth_), h = std::clamp(bottom, 0.0f, rectangleHeight_);
            // points[2] is the corner opposite the origin and holds both width and height, so
            // comparing it is enough to skip rebuilding an unchanged outline.
            if (rectangle_->points.size() != 5 || rectangle_->points[2].x != w || rectangle_->points[2].y != h)
                rectangle_->points = {{0, 0, 0}, {w, 0, 0}, {w, h, 0}, {0, h, 0}, {0, 0, 0}};
        }
    }
}

// Not a pure test: a hit also sets the cursor, while a miss leaves the cursor as it is. The edges
// count as inside, and the tested area is the whole scaled picture, margin included.
bool Minimap::contains(float x, float y)
{
    if (!isBuilt())
        return false;
    const bool inside = x >= pictureX_ && x <= pictureX_ + pictureWidth_ * scaleX_ && y >= pictureY_ &&
                        y <= pictureY_ + pictureHeight_ * scaleY_;
    if (inside)
        services_.input.setCursor(kCursorFrame);
    return inside;
}

bool Minimap::onPointer(float x, float y)
{
    if (!contains(x, y))
        return false;
    // The view glides there, since scrollTo just sets the target that the scroller's own updates
    // approach.
    if (scroller_)
        scroller_->scrollTo(scrollTargetX(x), scrollTargetY(y));
    // A hit is taken even without a scroller, so the caller sees the press as handled.
    return true;
}

// Runs for each city in a campaign rebuild and walks all objectives until one matches. Without
// rules no city is an objective.
bool Minimap::isObjectiveCity(const City& city) const
{
    if (!rules_)
        return false;
    const CitiesManager& cities = services_.cities;
    for (const CampaignRules::ObjectiveEntry& entry : rules_->objectives()) {
        // Entries with status 1 and entries without an objective name no city to mark.
        if (entry.status == 1 || !entry.objective)
            continue;
        const CampaignObjective& objective = *entry.objective;
        // The kind test must come before the static_cast, which checks nothing at run time.
        if (objective.isCityTarget()) {
            const auto& taken = static_cast<const CityTakenObjective&>(objective);
            // Compares addresses: the hex is looked up with any owner, so the city matches whoever
            // holds it now.
            if (cities.cityAtHex(taken.position, CitiesManager::kAnyOwner) == &city)
                return true;
        }
        // Tested separately rather than as an else, so an objective that fails the first
        // comparison can still match here.
        if (objective.isContinuous()) {
            const auto& held = static_cast<const ContinuouslyControlCitiesObjective&>(objective);
            for (uint16_t position : held.cityPositions())
                if (cities.cityAtHex(position, CitiesManager::kAnyOwner) == &city)
                    return true;
        }
    }
    return false;
}
