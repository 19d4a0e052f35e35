// The render layers, the background, the game's 2D camera, fonts and conversions.
#include "game/framework/LayersManager.h"

#include "engine/assets/AssetLoader.h"
#include "engine/base/Base.h"
#include "engine/platform/LogSink.h"
#include "engine/render/Renderer.h"
#include "game/framework/SpriteHandle.h"
#include "game/framework/SpritePanel.h"

#include <cmath>

namespace {

// Keeps the current screen's layers, background, camera and fonts, and hands the scenes to the
// renderer each frame. Calls that name a layer go through checkedLayer, which logs a bad index and
// returns null so that the caller does nothing. The conversions share extents() and the last
// usable renderer size, so they still give results without a camera or with a minimised window.
// The renderer is looked up anew on every call and may be null, which each user here checks.
// Submitted scenes are bare pointers, so the layers and background must outlive the frame they
// were submitted for.
Kestra::Renderer* renderer()
{
    return Kestra::getBase()->renderer;
}

// Without an asset loader this gives a null reference, so callers must be ready for no font.
Kestra::CountedRef<Kestra::Font> loadFont(const std::string& fileName)
{
    Kestra::AssetLoader* loader = Kestra::getBase()->assetLoader;
    return loader ? loader->loadFont(fileName) : Kestra::CountedRef<Kestra::Font>();
}

bool usable(const Kestra::CountedRef<Kestra::Font>& font)
{
    // A font object can exist without having loaded, so both are checked.
    return font && font->loaded;
}

bool usableSize(float size)
{
    // The comparison already rejects zero, negatives and NaN; isfinite is there for infinity.
    return size > 0.0f && std::isfinite(size);
}

}  // namespace

LayersManager::~LayersManager()
{
    mainFont_ = nullptr;
    secondFont_ = nullptr;
    background_ = nullptr;
    clearLayers();
    // The renderer's pointer is cleared before the camera is released, and only if it still points
    // to this one, so a camera set by someone else stays.
    if (Kestra::Renderer* r = renderer(); r && r->camera2D == camera_.get())
        r->camera2D = nullptr;
    camera_ = nullptr;
}

void LayersManager::createLayers(uint8_t n)
{
    // A byte index reaches 0 to 255, so layers past 256 could not be addressed. With 250 layers,
    // asking for 10 adds 6.
    for (uint8_t i = 0; i < n && layers.size() < 256; ++i)
        layers.emplace_back(new Kestra::Graphics2D::Scene2D());
}

void LayersManager::clearLayers()
{
    // Must come first: the appearances are recorded by layer index, and their scenes can be found
    // only while the layers exist.
    clearLayerAppearances();
    layers.clear();
}

Kestra::Graphics2D::Scene2D* LayersManager::checkedLayer(uint8_t index, const char* operation) const
{
    if (index < layers.size())
        return layers[index].get();
    Kestra::Platform::logf(Kestra::Platform::LogStream::Error, "%s: no layer %u (the screen made %zu)\n", operation,
                           unsigned(index), layers.size());
    return nullptr;
}

Kestra::Graphics2D::Scene2D* LayersManager::layer(uint8_t index) const
{
    return checkedLayer(index, "layer");
}

void LayersManager::addShape(uint8_t index, Kestra::Graphics2D::IShape2D* shape)
{
    if (Kestra::Graphics2D::Scene2D* scene = checkedLayer(index, "addShape"))
        scene->addChild(shape);
}

void LayersManager::removeShape(uint8_t index, Kestra::Graphics2D::IShape2D* shape)
{
    if (Kestra::Graphics2D::Scene2D* scene = checkedLayer(index, "removeShape"))
        scene->removeChild(shape);
}

void LayersManager::addSprite(uint8_t index, const SpriteHandle* sprite)
{
    // The index is checked first, so a bad one is logged even with a null sprite; a null sprite on
    // a good layer is ignored silently.
    if (Kestra::Graphics2D::Scene2D* scene = checkedLayer(index, "addSprite"); scene && sprite)
        scene->addChild(sprite->node());
}

void LayersManager::removeSprite(uint8_t index, const SpriteHandle* sprite)
{
    if (Kestra::Graphics2D::Scene2D* scene = checkedLayer(index, "removeSprite"); scene && sprite)
        scene->removeChild(sprite->node());
}

void LayersManager::addPanel(uint8_t index, const SpritePanel& panel)
{
    if (Kestra::Graphics2D::Scene2D* scene = checkedLayer(index, "addPanel"))
        panel.addToScene(*scene);
}

void LayersManager::removePanel(uint8_t index, const SpritePanel& panel)
{
    Kestra::Graphics2D::Scene2D* scene = checkedLayer(index, "removePanel");
    // Checked before the loop, so a bad index is logged once and not for every item.
    if (!scene)
        return;
    for (size_t i = 0; i < panel.size(); ++i)
        scene->removeChild(panel.item(uint8_t(i))->node());
}

void LayersManager::setLayerAppearance(uint8_t index, Kestra::Appearance* appearance, uint8_t flag)
{
    Kestra::Graphics2D::Scene2D* scene = checkedLayer(index, "setLayerAppearance");
    if (!scene)
        return;
    // emplace does nothing when the index is already recorded, which is what keeps the first
    // appearance; the scene below takes the new one either way.
    layerAppearances.emplace(index, appearance);
    scene->useSharedAppearance = true;
    scene->materialFromLayer = flag != 0;
    scene->sharedAppearance = appearance;
}

void LayersManager::clearLayerAppearances()
{
    for (auto& [index, appearance] : layerAppearances) {
        // The index is checked directly, not through checkedLayer, so an entry without a layer is
        // skipped without a log line.
        if (index < layers.size()) {
            Kestra::Graphics2D::Scene2D& scene = *layers[index];
            scene.useSharedAppearance = false;
            // Set back to true whatever flag the layer was given, so a flag of 0 does not carry
            // over to its next shared appearance.
            scene.materialFromLayer = true;
            scene.sharedAppearance = nullptr;
        }
        appearance = nullptr;
    }
    layerAppearances.clear();
}

void LayersManager::submitBackground()
{
    // Appends to the renderer's list, so this has to be called before submitLayers for the
    // background to lie under the layers.
    if (Kestra::Renderer* r = renderer(); r && background_)
        r->scenes2D.push_back(background_.get());
}

void LayersManager::submitLayers()
{
    Kestra::Renderer* r = renderer();
    if (!r)
        return;
    for (const auto& scene : layers)
        r->scenes2D.push_back(scene.get());
}

void LayersManager::setBackground(SpriteHandle* upper, SpriteHandle* lower)
{
    if (!upper) {
        Kestra::Platform::logf(Kestra::Platform::LogStream::Error, "setBackground: no upper picture\n");
        return;
    }
    // Replaced only after the check above, so a refused call leaves the current background in
    // place.
    background_ = new Kestra::Graphics2D::Scene2D();
    upper->moveTo(leftEdge(), topEdge());
    if (lower) {
        // y grows downward, so adding the upper sprite's height gives its lower edge: with the top
        // at -1 and a height of 1.5, the lower sprite starts at 0.5.
        lower->moveTo(leftEdge(), topEdge() + upper->height());
        background_->addChild(lower->node());
    } else {
        upper->setSize(viewWidth(), viewHeight());
    }
    background_->addChild(upper->node());
}

void LayersManager::releaseBackground()
{
    background_ = nullptr;
}

void LayersManager::createCamera()
{
    Kestra::Renderer* r = renderer();
    // The old camera is detached before the assignment below releases it, so the renderer is not
    // left with a dangling pointer.
    if (r && camera_ && r->camera2D == camera_.get())
        r->camera2D = nullptr;
    camera_ = new Kestra::CameraOrtho("ortho");
    if (r) {
        // Fitted before it is handed over, so the renderer does not get an unfitted camera while
        // its size is usable. Without a renderer the camera is made but neither fitted nor
        // attached.
        refitCamera();
        r->camera2D = camera_.get();
    }
}

void LayersManager::refitCamera()
{
    Kestra::Renderer* r = renderer();
    // Both sizes must be usable, otherwise the camera keeps its earlier fit.
    if (r && camera_ && usableSize(r->width()) && usableSize(r->height()))
        r->fitCamera(*camera_);
}

float LayersManager::rendererWidth() const
{
    // The remembered width changes only on a usable reading, even though the method is const.
    // Until the first such reading it is 0, which the conversions guard against.
    if (Kestra::Renderer* r = renderer(); r && usableSize(r->width()))
        lastWidth = r->width();
    return lastWidth;
}

float LayersManager::rendererHeight() const
{
    if (Kestra::Renderer* r = renderer(); r && usableSize(r->height()))
        lastHeight = r->height();
    return lastHeight;
}

Kestra::OrthoExtents LayersManager::extents() const
{
    // The camera's own values are used even if the renderer has changed size since, until
    // refitCamera is called.
    if (camera_)
        return {camera_->left, camera_->right, camera_->bottom, camera_->top, camera_->near, camera_->far};
    const float width = rendererWidth(), height = rendererHeight();
    // With no height known yet, a square aspect of 1 avoids dividing by zero.
    return Kestra::orthoExtents(height > 0.0f ? width / height : 1.0f);
}

float LayersManager::toCameraX(int pixels) const
{
    const float width = rendererWidth();
    const Kestra::OrthoExtents e = extents();
    // Converts a length, not a position: the left edge is not added. With a width of 1024 and a
    // view 2 units wide, 512 pixels give 1 unit.
    return width > 0.0f ? float(pixels) / width * (e.right - e.left) : 0.0f;
}

float LayersManager::toCameraY(int pixels) const
{
    const float height = rendererHeight();
    const Kestra::OrthoExtents e = extents();
    return height > 0.0f ? float(pixels) / height * (e.bottom - e.top) : 0.0f;
}

int LayersManager::toPixelsX(float x) const
{
    const Kestra::OrthoExtents e = extents();
    // The inverse of toCameraX, also for lengths. A view without width gives 0 instead of a
    // division by zero.
    return e.right > e.left ? int(rendererWidth() * (x / (e.right - e.left))) : 0;
}

int LayersManager::toPixelsY(float y) const
{
    const Kestra::OrthoExtents e = extents();
    return e.bottom > e.top ? int(rendererHeight() * (y / (e.bottom - e.top))) : 0;
}

float LayersManager::designX(float units) const
{
    const float width = rendererWidth();
    const Kestra::OrthoExtents e = extents();
    // The scale turns design units into reference pixels: 240 units are 512 pixels, half the view
    // on a 1024-wide renderer.
    return width > 0.0f ? units / width * (e.right - e.left) * kDesignScaleX : 0.0f;
}

float LayersManager::designY(float units) const
{
    const float height = rendererHeight();
    const Kestra::OrthoExtents e = extents();
    // 160 units are 300 reference pixels: half the view at a height of 600, but only about 0.39 of
    // it at 768.
    return height > 0.0f ? units / height * (e.bottom - e.top) * kDesignScaleY : 0.0f;
}

float LayersManager::leftEdge() const
{
    return extents().left;
}

float LayersManager::rightEdge() const
{
    return extents().right;
}

float LayersManager::topEdge() const
{
    return extents().top;
}

float LayersManager::bottomEdge() const
{
    return extents().bottom;
}

Kestra::CountedRef<Kestra::Font> LayersManager::mainFont()
{
    // Only a null reference triggers a load, so a font that exists but failed to load is returned
    // as it is and not tried again.
    if (!mainFont_)
        loadMainFont(kMainFontFile);
    return mainFont_;
}

Kestra::CountedRef<Kestra::Font> LayersManager::secondFont()
{
    if (!secondFont_)
        loadSecondFont(kSecondFontFile);
    return secondFont_;
}

void LayersManager::loadMainFont(const std::string& fileName)
{
    // The held reference is dropped before loading, so this manager does not keep the old and new
    // fonts at once.
    mainFont_ = nullptr;
    mainFont_ = loadFont(fileName);
}

void LayersManager::loadSecondFont(const std::string& fileName)
{
    secondFont_ = nullptr;
    Kestra::CountedRef<Kestra::Font> font = loadFont(fileName);
    if (!usable(font)) {
        Kestra::Platform::logf(Kestra::Platform::LogStream::Error,
                               "%s is missing or damaged: the main font stands in for it\n", fileName.c_str());
        // May load the main font as a side effect. Both members then share one font, and
        // secondFont() does not retry its own file unless the main font is null as well.
        font = mainFont();
    }
    secondFont_ = font;
}
