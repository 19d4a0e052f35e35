// The game's 2D camera, fonts and pixel conversions.
#include "game/framework/LayersManager.h"

#include "engine/assets/AssetLoader.h"
#include "engine/base/Base.h"
#include "engine/platform/LogSink.h"
#include "engine/render/Renderer.h"

namespace {

Kestra::Renderer* renderer()
{
    return Kestra::getBase()->renderer;
}

Kestra::CountedRef<Kestra::Font> loadFont(const std::string& fileName)
{
    Kestra::AssetLoader* loader = Kestra::getBase()->assetLoader;
    return loader ? loader->loadFont(fileName) : Kestra::CountedRef<Kestra::Font>();
}

bool usable(const Kestra::CountedRef<Kestra::Font>& font)
{
    return font && font->loaded;
}

}  // namespace

LayersManager::~LayersManager()
{
    mainFont_ = nullptr;
    secondFont_ = nullptr;
    if (Kestra::Renderer* r = renderer(); r && r->camera2D == camera_.get())
        r->camera2D = nullptr;
    camera_ = nullptr;
}

void LayersManager::createCamera()
{
    Kestra::Renderer* r = renderer();
    camera_ = new Kestra::CameraOrtho("ortho");
    if (r) {
        r->fitCamera(*camera_);
        r->camera2D = camera_.get();
    }
}

Kestra::OrthoExtents LayersManager::extents() const
{
    if (camera_)
        return {camera_->left, camera_->right, camera_->bottom, camera_->top, camera_->near, camera_->far};
    Kestra::Renderer* r = renderer();
    return Kestra::orthoExtents(r ? r->aspect() : 1.0f);
}

float LayersManager::toCameraX(int pixels) const
{
    Kestra::Renderer* r = renderer();
    const Kestra::OrthoExtents e = extents();
    return r && r->width() > 0 ? float(pixels) / r->width() * (e.right - e.left) : 0.0f;
}

float LayersManager::toCameraY(int pixels) const
{
    Kestra::Renderer* r = renderer();
    const Kestra::OrthoExtents e = extents();
    return r && r->height() > 0 ? float(pixels) / r->height() * (e.bottom - e.top) : 0.0f;
}

int LayersManager::toPixelsX(float x) const
{
    Kestra::Renderer* r = renderer();
    const Kestra::OrthoExtents e = extents();
    return r ? int(r->width() * (x / (e.right - e.left))) : 0;
}

int LayersManager::toPixelsY(float y) const
{
    Kestra::Renderer* r = renderer();
    const Kestra::OrthoExtents e = extents();
    return r ? int(r->height() * (y / (e.bottom - e.top))) : 0;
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
        font = mainFont();
    }
    secondFont_ = font;
}
