// The pulse of a highlighted button or menu row: an alpha that swings between 0.1 and 0.6.
#pragma once

class HighlightPulse {
public:
    static constexpr float kLow = 0.1f, kHigh = 0.6f;
    // Alpha per millisecond.
    static constexpr float kRate = 0.0007f;

    constexpr HighlightPulse(float alpha, float direction) : alpha_(alpha), direction_(direction) {}

    // Moves the alpha on by this frame's milliseconds (none without a timer), turning at either
    // end; the new alpha.
    float advance();
    // The same by the given milliseconds.
    float advanceBy(float milliseconds);
    float alpha() const { return alpha_; }

private:
    float alpha_;
    float direction_;
};
