// Whether a screen stands whole inside the window: every rectangle and text the game's frame drew
// (the screen's layers, the bottom bar, the cards), read from the 2D layers the frame queued, in
// the window's pixels; those not whole inside it; and the words drawn on its outermost pixels.
#pragma once
#include "engine/base/Base.h"
#include "engine/base/IGame.h"
#include "engine/graphics2d/Scene2D.h"
#include "engine/graphics2d/Shapes.h"
#include "engine/graphics2d/String2D.h"
#include "engine/render/Renderer.h"
#include "game/framework/GInputManager.h"
#include "game/framework/LayersManager.h"
#include "tests/support/Screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace WindowEdges {

// A rectangle or a text as the frame drew it: the window's pixels it covers, edges inclusive.
struct Drawn {
    std::string what;
    TestSupport::Box box;
};

// The game's frames as the engine runs them, keeping the 2D layers the last one queued (less the
// screen's background picture, which may run past the window).
class FrameLayers : public Kestra::IGame {
public:
    explicit FrameLayers(Kestra::IGame& game) : game_(game) {}
    void update() override { game_.update(); }
    void render() override
    {
        game_.render();
        layers.clear();
        onlyWords.clear();
        const Kestra::Graphics2D::Scene2D* background = LayersManager::instance()->background();
        const Kestra::Graphics2D::Scene2D* pointer = GInputManager::instance()->cursorLayer();
        for (Kestra::ILayer2D* layer : Kestra::getBase()->renderer->scenes2D)
            if (auto* scene = dynamic_cast<Kestra::Graphics2D::Scene2D*>(layer); scene && scene != background) {
                layers.emplace_back(scene);
                onlyWords.push_back(scene == pointer);
            }
    }
    bool isRunning() override { return game_.isRunning(); }
    void onEvent(Kestra::Event& event) override { game_.onEvent(event); }

    std::vector<Kestra::CountedRef<Kestra::Graphics2D::Scene2D>> layers;
    // Of each layer, whether only its words count: the pointer's layer, whose arrow stands
    // wherever the pointer is, and whose tooltip's words must show whole.
    std::vector<bool> onlyWords;

private:
    Kestra::IGame& game_;
};

// The box around model points (x, y pairs) of a shape, through its transform, in the window's
// pixels as fractions.
struct Extent {
    double left = 1e9, top = 1e9, right = -1e9, bottom = -1e9;
};
inline void widen(Extent& e, const Kestra::Graphics2D::IComponent2D& shape, float x, float y)
{
    float m[16];
    shape.modelMatrix(m);
    const LayersManager& l = *LayersManager::instance();
    const Kestra::Renderer* r = Kestra::getBase()->renderer;
    const double px = (m[0] * x + m[4] * y + m[12] - l.leftEdge()) * r->width() / l.viewWidth();
    const double py = (m[1] * x + m[5] * y + m[13] - l.topEdge()) * r->height() / l.viewHeight();
    e.left = std::min(e.left, px), e.right = std::max(e.right, px);
    e.top = std::min(e.top, py), e.bottom = std::max(e.bottom, py);
}

// Every visible rectangle of some size and every text with letters in the layers, in the order
// drawn; a text is named by its words.
inline std::vector<Drawn> drawnIn(const FrameLayers& frame)
{
    std::vector<Drawn> drawn;
    for (size_t i = 0; i < frame.layers.size(); ++i)
        for (const auto& child : frame.layers[i]->children()) {
            if (!child || !child->visible)
                continue;
            Extent e;
            std::string what;
            if (const auto* r = dynamic_cast<const Kestra::Graphics2D::Rectangle2D*>(child.get())) {
                if (frame.onlyWords[i] || r->width <= 0.0f || r->height <= 0.0f)
                    continue;
                for (const float x : {r->left, r->left + r->width})
                    for (const float y : {r->top, r->top + r->height})
                        widen(e, *r, x, y);
                what = "a rectangle";
            } else if (const auto* s = dynamic_cast<const Kestra::Graphics2D::String2D*>(child.get())) {
                // A glyph is a quad of four corners, (x0, y0) first and (x1, y1) third; a space is
                // one of no width, which may stand past its line's end where the line breaks.
                const auto& v = s->vertexBuffer();
                for (int32_t g = 0; g + 3 < v.vertexCount; g += 4) {
                    const float* first = &v.positions[size_t(g) * 3];
                    const float* third = &v.positions[size_t(g + 2) * 3];
                    if (first[0] == third[0] || first[1] == third[1])
                        continue;
                    widen(e, *s, first[0], first[1]);
                    widen(e, *s, third[0], third[1]);
                }
                what = "the text \"" + std::string(s->text().begin(), s->text().end()) + "\"";
                std::replace(what.begin(), what.end(), '\n', ' ');
            } else {
                continue;
            }
            if (e.right - e.left < 0.5 || e.bottom - e.top < 0.5)
                continue;
            what += " (layer " + std::to_string(i) + ")";
            // A pixel is covered when its centre is: edges on a pixel's boundary belong outside.
            drawn.push_back({what, {int(std::lround(e.left)), int(std::lround(e.top)), int(std::lround(e.right)) - 1,
                                    int(std::lround(e.bottom)) - 1}});
        }
    return drawn;
}

// Whether every drawn item that shows in the window lies whole within [0, width) x [0, height),
// naming those the window's edge cuts. One wholly outside (a panel slid out of view) shows nothing.
inline ::testing::AssertionResult wholeInside(const std::vector<Drawn>& drawn, int width, int height)
{
    std::ostringstream out;
    int outside = 0;
    for (const Drawn& d : drawn) {
        const bool shows = d.box.right >= 0 && d.box.bottom >= 0 && d.box.left < width && d.box.top < height;
        if (shows && (d.box.left < 0 || d.box.top < 0 || d.box.right >= width || d.box.bottom >= height))
            out << (outside++ ? "; " : "") << d.what << " at " << d.box;
    }
    if (drawn.empty())
        return ::testing::AssertionFailure() << "nothing drawn";
    if (outside)
        return ::testing::AssertionFailure() << outside << " of " << drawn.size() << " cut by the window's edge, "
                                             << width << " x " << height << ": " << out.str();
    return ::testing::AssertionSuccess() << drawn.size() << " drawn inside";
}

// The pixels of the window's two outermost rows and columns on each side that differ between the
// frame and the frame drawn without words: letters the edge cuts.
inline int wordsOnTheEdge(const TestSupport::Frame& with, const TestSupport::Frame& without, TestSupport::Box& first)
{
    int count = 0;
    const auto compare = [&](int x, int y) {
        const TestSupport::Rgb p = with.at(x, y), q = without.at(x, y);
        if (std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > 30 && count++ == 0)
            first = {x, y, x, y};
    };
    for (int y = 0; y < with.height; ++y) {
        if (y < 2 || y >= with.height - 2) {
            for (int x = 0; x < with.width; ++x)
                compare(x, y);
        } else {
            for (int x : {0, 1, with.width - 2, with.width - 1})
                compare(x, y);
        }
    }
    return count;
}

// Whether two frames differ anywhere.
inline bool framesDiffer(const TestSupport::Frame& a, const TestSupport::Frame& b)
{
    return a.pixels != b.pixels;
}

// The screen as the game shows it now: its frames run (the last kept with its layers), every
// rectangle and text whole inside the window and, unless only the boxes are asked for (a long run
// of cards in the middle of the window), no letters on the window's edge (the words hidden for one
// frame drawn without an update). The frame is saved as `name`.png under "screenshots/" (unless
// the name is empty), and under the test's name on a failure.
enum class Check { BoxesAndLetters, BoxesOnly };
inline void expectWholeInside(TestSupport::Screen& window, Kestra::IGame& game, const std::string& name, int frames = 2,
                              Check check = Check::BoxesAndLetters)
{
    FrameLayers layers(game);
    const TestSupport::Frame frame = window.run(layers, frames);
    if (!name.empty()) {
        std::filesystem::create_directories("screenshots");
        frame.savePng("screenshots/" + name + ".png");
    }
    const std::vector<Drawn> drawn = drawnIn(layers);
    EXPECT_TRUE(wholeInside(drawn, frame.width, frame.height)) << TestSupport::saveFailedFrame(frame);
    if (check == Check::BoxesOnly)
        return;
    std::vector<Kestra::Graphics2D::String2D*> words;
    for (const auto& layer : layers.layers)
        for (const auto& child : layer->children())
            if (auto* s = dynamic_cast<Kestra::Graphics2D::String2D*>(child.get()); s && s->visible)
                words.push_back(s);
    const auto renderOnly = [&] { game.render(); };
    const TestSupport::Frame again = window.run(renderOnly, 1);
    for (auto* s : words)
        s->visible = false;
    const TestSupport::Frame bare = window.run(renderOnly, 1);
    for (auto* s : words)
        s->visible = true;
    ASSERT_TRUE(framesDiffer(again, bare)) << "no words drawn to hide";
    TestSupport::Box first{};
    const int cut = wordsOnTheEdge(again, bare, first);
    EXPECT_EQ(cut, 0) << "letters on the window's edge, the first at " << first << " "
                      << TestSupport::saveFailedFrame(again);
}

}  // namespace WindowEdges
