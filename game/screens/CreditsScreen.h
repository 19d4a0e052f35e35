// The credits screen: the credit texts rising over a dark backing on the main menu's background,
// faded in near the backing's bottom and out near its top, so that they pass neither over the
// title nor under the bottom bar's button, their speed changed by a drag on the right part of the
// view.
#pragma once
#include "engine/core/CountedRef.h"
#include "engine/graphics2d/String2D.h"
#include "game/framework/IGameState.h"
#include "game/framework/SpriteHandle.h"
#include "game/framework/SpritePanel.h"
#include "game/ui/UiServices.h"

#include <cstdint>
#include <memory>
#include <vector>

// A pool of 12 lines (600 rows) or 15 is reused: the first starts where a line comes onto the
// backing, the others a pitch apart under it; a line that has left at the top takes the next text
// and goes back under the lowest line, one pitch below it (where a line comes onto the backing at
// the least), so the pitch between lines stays the same from one pass over the texts to the next.
// The line counter is a byte: the texts are at most 255.
class CreditsScreen : public IGameState {
public:
    // View heights per millisecond.
    static constexpr float kSpeed = 0.00005f;
    static constexpr float kDragSpeedUnit = 0.00005f;
    static constexpr float kSlowestDragSpeed = 0.00001f;
    static constexpr float kMaxDragSpeed = 10.0f;
    // The lines show between these many pixels under the top edge (the background's title ends
    // above) and over the bottom edge (the bottom bar's button stands below).
    static constexpr int kBandTop = 185;
    static constexpr int kBandBottom = 60;

    // A line of the pool and the alpha it was last given.
    struct Line {
        Kestra::CountedRef<Kestra::Graphics2D::String2D> text;
        uint8_t alpha = 0;
    };

    explicit CreditsScreen(const UiServices& services) : services_(services) {}
    ~CreditsScreen() override;

    void create() override;
    void destroy() override { }
    void enter() override;
    void leave() override;
    void handleInput() override;
    void render() override;
    // Every line moves, then those that have left at the top come back at the bottom.
    void update() override;

    // The next credit text; after the last, an empty one and the count starts again.
    const wchar_t* nextLine();
    // One line's move for a frame of t milliseconds, and its alpha at its new height.
    void scrollLine(float t, Line& line);
    // A line above the top edge by more than the pitch takes the next text and goes back under
    // the lowest line.
    void recycleLine(Line& line);
    // The line pitch (30 vertical design units), the speed now.
    float pitch() const;
    float speed() const;
    // Where the lines show, in camera units: a line is transparent above the top and below the
    // bottom, opaque between 40 and 60 per cent of the view's height, faded in between.
    float bandTop() const;
    float bandBottom() const;
    // Where a line comes onto the backing (a line's place is its box's top, and its letters stand
    // in the middle of the box): its box's bottom on the band's bottom, where it starts to fade
    // in, so that no letter shows below the backing.
    float entry() const;
    const SpriteHandle* backing() const { return backing_.get(); }

    const std::vector<Line>& lines() const { return lines_; }
    std::vector<Line>& lines() { return lines_; }
    bool isDragging() const { return dragging_ != 0; }
    float dragSpeed() const { return dragSpeed_; }
    uint8_t lineCounter() const { return lineCounter_; }

private:
    UiServices services_;
    std::unique_ptr<SpritePanel> background_;
    std::unique_ptr<SpriteHandle> backing_;
    uint8_t dragging_ = 0;
    float dragStartY_ = 0.0f;
    float dragSpeed_ = 0.0f;
    uint8_t lineCounter_ = 0;
    std::vector<Line> lines_;
};
