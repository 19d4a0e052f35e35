// The render layers of the current screen, its background, the game's 2D camera and fonts, and the
// conversions between screen pixels, design units and camera units.
#pragma once
#include "engine/core/CameraOrtho.h"
#include "engine/core/CountedRef.h"
#include "engine/core/Singleton.h"
#include "engine/graphics2d/Font.h"
#include "engine/graphics2d/IShape2D.h"
#include "engine/graphics2d/Scene2D.h"
#include "engine/render/Appearance.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class SpriteHandle;
class SpritePanel;

// Screens lay out in a design space of 480 x 320 units with y growing downward. A design unit is
// kDesignScaleX (horizontally) or kDesignScaleY (vertically) reference pixels, and those go through
// toCameraX and toCameraY: 480 units span the 1024 pixels of the display, 320 units span 600 rows.
// On a 768-high display the design space leaves 168 rows below it, so what belongs at the lower
// edge is placed from bottomEdge.
//
// Layers are addressed by a byte index below the count the current screen made; an index past
// them is refused with a line in the log. Layers and the background are handed to the renderer
// as plain pointers for the frame being drawn only.
class LayersManager : public Kestra::Singleton<LayersManager> {
public:
    static constexpr const char* kMainFontFile = "font/duzazad_font.fnt";
    static constexpr const char* kSecondFontFile = "font/second_font.fnt";
    // 1024 / 480 and 600 / 320, as single-precision values.
    static constexpr float kDesignScaleX = 2.1333334f;
    static constexpr float kDesignScaleY = 1.875f;

    LayersManager() { layers.reserve(10); }
    // Releases the fonts, the background, the layers and the camera; the renderer no longer draws
    // through the camera.
    ~LayersManager();

    // Appends n new empty layers (a screen's enter); the count never passes 256.
    void createLayers(uint8_t n);
    // Takes every shared appearance back, then releases every layer (a screen's leave).
    void clearLayers();
    size_t layerCount() const { return layers.size(); }
    // The layer, or null (logged) when the index is past the layers made.
    Kestra::Graphics2D::Scene2D* layer(uint8_t index) const;

    void addShape(uint8_t index, Kestra::Graphics2D::IShape2D* shape);
    void removeShape(uint8_t index, Kestra::Graphics2D::IShape2D* shape);
    void addSprite(uint8_t index, const SpriteHandle* sprite);
    void removeSprite(uint8_t index, const SpriteHandle* sprite);
    // Every item's node in item order; an empty panel changes nothing.
    void addPanel(uint8_t index, const SpritePanel& panel);
    void removePanel(uint8_t index, const SpritePanel& panel);

    // Gives the layer one shared appearance for all its items: flag 1, the items apply nothing of
    // their own; flag 0, each still applies its own material on top. The first appearance given
    // to an index is the one kept for clearLayerAppearances, while the layer shows the last.
    void setLayerAppearance(uint8_t index, Kestra::Appearance* appearance, uint8_t flag);
    // Switches the shared appearance off on every layer that was given one, releases them and
    // empties the record.
    void clearLayerAppearances();
    size_t layerAppearanceCount() const { return layerAppearances.size(); }

    // This frame: the background (when set) under the layers, in index order.
    void submitBackground();
    void submitLayers();

    // A new background scene holding the upper sprite at the view's top-left corner and the
    // lower one (when given) directly under it, both at their own sizes; without a lower sprite
    // the upper one is stretched over the whole view. The sprites stay the caller's. Refused
    // (logged) without an upper sprite.
    void setBackground(SpriteHandle* upper, SpriteHandle* lower);
    void releaseBackground();
    Kestra::Graphics2D::Scene2D* background() const { return background_.get(); }

    // Makes a new "ortho" camera fitted to the renderer's aspect (an earlier one is released) and
    // makes it the renderer's 2D camera.
    void createCamera();
    // Fits the camera to the renderer again (a display change); nothing while the renderer
    // reports no size.
    void refitCamera();
    Kestra::CameraOrtho* camera() const { return camera_.get(); }

    // Pixels (of the renderer's width or height) to camera units, and back (truncated toward 0).
    // A renderer that reports a size of 0 (a minimised window) is taken at its last other size.
    float toCameraX(int pixels) const;
    float toCameraY(int pixels) const;
    int toPixelsX(float x) const;
    int toPixelsY(float y) const;
    // Design units to camera units, without truncating to whole pixels on the way.
    float designX(float units) const;
    float designY(float units) const;

    // The camera's extents; without a camera, those it would have at the renderer's aspect.
    float leftEdge() const;
    float rightEdge() const;
    float topEdge() const;
    float bottomEdge() const;
    float viewWidth() const { return rightEdge() - leftEdge(); }
    float viewHeight() const { return bottomEdge() - topEdge(); }

    // The fonts, loaded on first use from their files. A missing or damaged main font comes back
    // null or not loaded (start-up refuses to go on without it); a missing second font falls back
    // to the main font.
    Kestra::CountedRef<Kestra::Font> mainFont();
    Kestra::CountedRef<Kestra::Font> secondFont();
    void loadMainFont(const std::string& fileName);
    void loadSecondFont(const std::string& fileName);

private:
    Kestra::OrthoExtents extents() const;
    float rendererWidth() const;
    float rendererHeight() const;
    // The layer, or null with a line in the log naming what asked for it.
    Kestra::Graphics2D::Scene2D* checkedLayer(uint8_t index, const char* operation) const;

    std::vector<Kestra::CountedRef<Kestra::Graphics2D::Scene2D>> layers;
    Kestra::CountedRef<Kestra::Graphics2D::Scene2D> background_;
    Kestra::CountedRef<Kestra::Font> mainFont_;
    Kestra::CountedRef<Kestra::Font> secondFont_;
    std::map<uint8_t, Kestra::CountedRef<Kestra::Appearance>> layerAppearances;
    Kestra::CountedRef<Kestra::CameraOrtho> camera_;
    // The renderer's last size other than 0.
    mutable float lastWidth = 0.0f;
    mutable float lastHeight = 0.0f;
};

// The game's one layer service, for the code that draws into it.
inline LayersManager& layers()
{
    return *LayersManager::instance();
}
