// The 2D camera: extents from the aspect, fitted by a renderer, and the projection it computes
// against OpenGL's own glOrtho.
#include "engine/core/CameraOrtho.h"
#include "tests/support/NullRenderer.h"

#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_opengl.h>

#include <cmath>
#include <limits>

namespace {

using Kestra::CameraOrtho;

// Checks how the 2D camera turns an aspect ratio into extents, and the extents into a projection
// matrix. The shorter side of the view spans one unit, from -0.5 to 0.5, and the longer side grows
// with the ratio; bottom is positive and top negative, so y runs downwards. The last test reuses
// the same table of extents in a hidden window and compares each matrix with the one glOrtho
// makes.
struct ExtentsCase {
    float aspect;
    float left, right, bottom, top;
};

// For 1024 by 768 the aspect is 1.3333, and half of it, 0.6667, goes to left and right. For 768 by
// 1024 it is 0.75, and 0.5 / 0.75 = 0.6667 goes to bottom and top.
const ExtentsCase extentsCases[] = {
    {1024.0f / 768.0f, -0.6666667f, 0.6666667f, 0.5f, -0.5f},
    {768.0f / 1024.0f, -0.5f, 0.5f, 0.6666667f, -0.6666667f},
    {1.0f, -0.5f, 0.5f, 0.5f, -0.5f},
    {1024.0f / 600.0f, -0.8533333f, 0.8533333f, 0.5f, -0.5f},
    // A renderer without a size: guarded as a square.
    {0.0f, -0.5f, 0.5f, 0.5f, -0.5f},
    {-2.0f, -0.5f, 0.5f, 0.5f, -0.5f},
    {std::numeric_limits<float>::quiet_NaN(), -0.5f, 0.5f, 0.5f, -0.5f},
    {std::numeric_limits<float>::infinity(), -0.5f, 0.5f, 0.5f, -0.5f},
};

TEST(CameraOrtho, ExtentsFollowTheAspect)
{
    // One camera goes through all the rows, so each fit has to replace whatever the last one left.
    CameraOrtho camera("ortho");
    for (const ExtentsCase& c : extentsCases) {
        SCOPED_TRACE(c.aspect);
        camera.fitToAspect(c.aspect);
        EXPECT_NEAR(camera.left, c.left, 1e-6f);
        EXPECT_NEAR(camera.right, c.right, 1e-6f);
        EXPECT_NEAR(camera.bottom, c.bottom, 1e-6f);
        EXPECT_NEAR(camera.top, c.top, 1e-6f);
        EXPECT_EQ(camera.near, -1.0f);
        EXPECT_EQ(camera.far, 1.0f);
        // An aspect of zero or NaN let through to the arithmetic would show up here as an infinity
        // or NaN.
        for (int i = 0; i < 16; ++i)
            EXPECT_TRUE(std::isfinite(camera.projectionMatrix()[i]));
    }
}

// Where a camera point lands in normalised device coordinates.
void project(const float* m, float x, float y, float& outX, float& outY)
{
    // The matrix is stored by columns, as OpenGL keeps it, so elements 12 and 13 are the
    // translation. An orthographic projection leaves w at 1, so no division follows.
    outX = m[0] * x + m[4] * y + m[12];
    outY = m[1] * x + m[5] * y + m[13];
}

TEST(CameraOrtho, ProjectionPutsTheOriginInTheCentreAndYDownwards)
{
    CameraOrtho camera("ortho");
    camera.fitToAspect(1024.0f / 768.0f);
    EXPECT_EQ(camera.name, "ortho");
    const float* m = camera.projectionMatrix();
    struct Point {
        float x, y, screenX, screenY;
    };
    // The y scale is 2 / (top - bottom) = 2 / (-0.5 - 0.5) = -2, so y = 0.5 lands at -1.
    const Point points[] = {
        {0.0f, 0.0f, 0.0f, 0.0f},
        {camera.left, camera.top, -1.0f, 1.0f},      // top-left corner of the screen
        {camera.right, camera.bottom, 1.0f, -1.0f},  // bottom-right
        {0.0f, 0.5f, 0.0f, -1.0f},                   // half a unit down is the bottom edge
    };
    for (const Point& p : points) {
        float x, y;
        project(m, p.x, p.y, x, y);
        EXPECT_NEAR(x, p.screenX, 1e-6f) << p.x << "," << p.y;
        EXPECT_NEAR(y, p.screenY, 1e-6f) << p.x << "," << p.y;
    }
}

TEST(CameraOrtho, ARendererFitsItToItsSize)
{
    // Two extents are enough, because the view is symmetric: right is -left and top is -bottom.
    struct Case {
        float width, height, left, bottom;
    };
    const Case cases[] = {
        {1024, 768, -0.6666667f, 0.5f},
        {768, 1024, -0.5f, 0.6666667f},
        {1024, 600, -0.8533333f, 0.5f},
        {1024, 0, -0.5f, 0.5f},  // no size configured
        {0, 0, -0.5f, 0.5f},
    };
    {
        CameraOrtho camera("ortho");  // a square until fitted
        EXPECT_EQ(camera.left, -0.5f);
        EXPECT_EQ(camera.bottom, 0.5f);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        NullRenderer renderer(c.width, c.height);
        CameraOrtho camera("ortho");
        renderer.fitCamera(camera);
        EXPECT_NEAR(camera.left, c.left, 1e-6f);
        EXPECT_NEAR(camera.right, -c.left, 1e-6f);
        EXPECT_NEAR(camera.bottom, c.bottom, 1e-6f);
        EXPECT_NEAR(camera.top, -c.bottom, 1e-6f);
        // Building with the renderer's aspect must give exactly the matrix that fitting gives.
        const CameraOrtho made("ortho", renderer.aspect());
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(made.projectionMatrix()[i], camera.projectionMatrix()[i]) << i;
        // Refitting after a display change.
        NullRenderer square(500, 500);
        square.fitCamera(camera);
        EXPECT_EQ(camera.left, -0.5f);
    }
}

// A hidden window with a compatibility context, current for the test.
class CameraOrthoGL : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        // Attributes have to be set before the window is created. The compatibility profile is
        // needed because glMatrixMode, glLoadIdentity and glOrtho are not in the core profile.
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
        window = SDL_CreateWindow("camera", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        context = SDL_GL_CreateContext(window);
        ASSERT_NE(context, nullptr) << SDL_GetError();
    }
    void TearDown() override
    {
        // The context goes before its window, and SDL itself last.
        if (context)
            SDL_GL_DeleteContext(context);
        if (window)
            SDL_DestroyWindow(window);
        SDL_Quit();
    }

    // Null until SetUp gets that far: TearDown runs even when an assertion ends SetUp early, and
    // must skip what was not made.
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
};

TEST_F(CameraOrthoGL, ProjectionMatchesGlOrthoAndLeavesGLAlone)
{
    CameraOrtho camera("ortho");
    for (const ExtentsCase& c : extentsCases) {
        SCOPED_TRACE(c.aspect);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        camera.fitToAspect(c.aspect);
        // The renderer loads the projection when it draws; fitting the camera changes no GL state.
        float loaded[16];
        glGetFloatv(GL_PROJECTION_MATRIX, loaded);
        // Indices 0, 5, 10 and 15 are the diagonal, so this expects the identity loaded above.
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(loaded[i], i % 5 == 0 ? 1.0f : 0.0f) << i;

        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(camera.left, camera.right, camera.bottom, camera.top, -1.0, 1.0);
        float reference[16];
        glGetFloatv(GL_PROJECTION_MATRIX, reference);
        // glOrtho leaves the matrix alone when it rejects its arguments, so an error here would
        // make the reference meaningless.
        ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

        // Compared without a tolerance: the camera's rounding has to agree with that of the GL in
        // use.
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(camera.projectionMatrix()[i], reference[i]) << i;
    }
}

}  // namespace
