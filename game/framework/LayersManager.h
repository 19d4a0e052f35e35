// The game's 2D camera and fonts, and the conversions between screen pixels and camera units.
#pragma once
#include "engine/core/CameraOrtho.h"
#include "engine/core/CountedRef.h"
#include "engine/core/Singleton.h"
#include "engine/graphics2d/Font.h"

#include <string>

// The render layers, the screen background and the shared layer appearances come with the
// screens that use them; what the start-up, the overlays and the input need is here.
class LayersManager : public Kestra::Singleton<LayersManager> {
public:
    static constexpr const char* kMainFontFile = "font/duzazad_font.fnt";
    static constexpr const char* kSecondFontFile = "font/second_font.fnt";

    // Releases the fonts and the camera; the renderer no longer draws through the camera.
    ~LayersManager();

    // Makes a new "ortho" camera fitted to the renderer's aspect (an earlier one is released) and
    // makes it the renderer's 2D camera.
    void createCamera();
    Kestra::CameraOrtho* camera() const { return camera_.get(); }

    // Pixels (of the renderer's width or height) to camera units, and back (truncated toward 0).
    float toCameraX(int pixels) const;
    float toCameraY(int pixels) const;
    int toPixelsX(float x) const;
    int toPixelsY(float y) const;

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

    Kestra::CountedRef<Kestra::Font> mainFont_;
    Kestra::CountedRef<Kestra::Font> secondFont_;
    Kestra::CountedRef<Kestra::CameraOrtho> camera_;
};
