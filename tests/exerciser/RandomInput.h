// The exerciser's random input: the strokes of a frame, the gestures made from the seed and aimed at what the screen shows, and where a widget or a point of the view is on the screen.
#pragma once
#include <X11/keysym.h>
#include <cstdint>
#include <cstdlib>
#include <cxxabi.h>
#include <deque>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <typeinfo>
#include <vector>

namespace Exerciser {

// A key as X names it (an X KeySym), without the X library's headers and their macros.
using KeySymbol = unsigned long;

// The name X gives a key ("Return").
std::string keyName(KeySymbol key);

// One step of a gesture, as the X server is asked to make it for the player's pointer and keyboard.
struct Stroke {
    enum Kind { Move, ButtonDown, ButtonUp, Wheel, KeyDown, KeyUp } kind;
    // Move: the pixel in the window.
    int x = 0;
    int y = 0;
    // The X button (1 left, 3 right), the wheel's notches (1 forward, -1 back) or the key's keysym.
    long code = 0;
};

// One frame's input and its description for a report.
struct FrameInput {
    std::vector<Stroke> strokes;
    std::string text;
};

constexpr long kLeftButton = 1;
constexpr long kRightButton = 3;

// Every key the game binds (the keypad's Enter too).
constexpr KeySymbol kKeys[] = {
    XK_w,    XK_s,    XK_a,     XK_d,      XK_Up,     XK_Down,     XK_Left,  XK_Right,
    XK_Home, XK_End,  XK_Prior, XK_Next,   XK_Return, XK_KP_Enter, XK_space, XK_Escape,
};

// The player's hands: input made through the X server with XTest, on a connection of its own to

struct Point {
    int x;
    int y;
};


// aimed mostly at what the screen shows: the boxes of the shapes in the layers (buttons, rows,
// panels) and, on the campaign map, the hexes of armies and cities.
class InputMaker {
public:
    explicit InputMaker(uint32_t seed) : random(seed) {}

    FrameInput next(const std::vector<Point>& targets)
    {
        if (queue.empty())
            plan(targets);
        FrameInput input = std::move(queue.front());
        queue.pop_front();
        return input;
    }

    bool idle() const { return queue.empty(); }
    int below(int n) { return int(random() % uint32_t(n)); }
    // A click as a player makes it: the pointer goes there, then the press and the release.
    void click(Point p, long which = kLeftButton)
    {
        const char* name = which == kLeftButton ? "click" : "right click";
        push({move(p)}, at("move to", p));
        pause(below(3));
        push({{Stroke::ButtonDown, 0, 0, which}}, at(name, p));
        pause(below(3));
        push({{Stroke::ButtonUp, 0, 0, which}}, at("release", p));
    }
    // A drag with a button held, in a few steps.
    void drag(Point from, Point to, long which)
    {
        push({move(from)}, at("move to", from));
        push({{Stroke::ButtonDown, 0, 0, which}}, at("drag from", from));
        const int steps = 2 + below(8);
        for (int i = 1; i <= steps; ++i) {
            const Point p{from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps};
            push({move(p)}, at("drag over", p));
        }
        // Where the last step left the pointer: the screen's edge holds it.
        push({{Stroke::ButtonUp, 0, 0, which}}, at("drop at", to));
    }
    // The pointer moved there, nothing pressed.
    void moveTo(Point p) { push({move(p)}, at("move to", p)); }
    void press(KeySymbol key, int held = 1)
    {
        const std::string name = keyName(key);
        push({{Stroke::KeyDown, 0, 0, long(key)}}, "key " + name);
        pause(held);
        push({{Stroke::KeyUp, 0, 0, long(key)}}, "release " + name);
    }
    // Frames without input: what a person takes to see what changed before the next step.
    void pause(int frames)
    {
        for (int i = 0; i < frames; ++i)
            push({}, "");
    }

private:
    Point anywhere() { return {below(1024), below(768)}; }
    Point aim(const std::vector<Point>& targets)
    {
        if (targets.empty() || below(10) == 0)
            return anywhere();
        return targets[size_t(below(int(targets.size())))];
    }
    void push(std::vector<Stroke> strokes, std::string text) { queue.push_back({std::move(strokes), std::move(text)}); }
    static Stroke move(Point p) { return {Stroke::Move, p.x, p.y, 0}; }
    static std::string at(const char* what, Point p)
    {
        return std::string(what) + " (" + std::to_string(p.x) + ", " + std::to_string(p.y) + ")";
    }

    void plan(const std::vector<Point>& targets)
    {
        const int pick = below(100);
        if (pick < 45) {
            // A click, left or right.
            const Point p = aim(targets);
            click(p, below(6) == 0 ? kRightButton : kLeftButton);
        } else if (pick < 52) {
            // A drag with the left button, in a few steps.
            const Point from = aim(targets);
            const Point to = below(2) ? aim(targets) : Point{from.x + below(200) - 100, from.y + below(200) - 100};
            drag(from, to, kLeftButton);
        } else if (pick < 57) {
            const Point p = aim(targets);
            const int notches = below(2) ? 1 : -1;
            push({move(p)}, at("move to", p));
            push({{Stroke::Wheel, 0, 0, notches}}, notches > 0 ? "wheel forward" : "wheel back");
        } else if (pick < 82) {
            const KeySymbol key = kKeys[below(int(std::size(kKeys)))];
            // Now and then held, as a scrolling key is.
            press(key, below(4) == 0 ? below(30) : below(3));
        } else if (pick < 90) {
            const Point p = anywhere();
            push({move(p)}, at("move to", p));
        } else {
            // A pause: a turn, a walk or a fade goes on.
            pause(5 + below(60));
        }
    }

    std::mt19937 random;
    std::deque<FrameInput> queue;
};

// The pixel of a point in the 2D camera's units (origin at the view's centre).
Point toPixels(float x, float y);

// What the screen shows that a player would aim at.
std::vector<Point> targetsOnScreen(uint32_t salt);

// A pixel on a widget, as a player aims at it: one of the pixels its hit test takes (on a grid of
// 4), the `pick`-th round them; none when the widget takes none.
std::optional<Point> pixelOn(const std::function<bool(float, float)>& hit, int pick);

// The class of an object, as the source names it.
template <class T>
std::string nameOf(const T& object)
{
    const char* mangled = typeid(object).name();
    int status = 0;
    char* plain = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = status == 0 && plain ? plain : mangled;
    std::free(plain);
    return name;
}

}  // namespace Exerciser
