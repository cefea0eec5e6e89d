#include "floatingtextplacement.h"

#include <cstddef>

FloatingTextPlacement FloatingTextPlacement::place(float sx, float sy, float timeLeft, float totalTime, float rise)
{
    FloatingTextPlacement result;
    // A text without a life does not rise (no division by zero).
    const float lived = totalTime > 0.0f ? (totalTime - timeLeft) / totalTime : 0.0f;
    result.x = sx;
    result.y = sy - lived * rise;
    result.visible = sx >= 0.0f && sx <= 1.0f && result.y >= 0.0f && result.y <= 1.0f;
    const float fade = totalTime * FADE_PART;
    if (fade > timeLeft)
        result.alpha = timeLeft > 0.0f ? timeLeft * FULL_ALPHA / fade : 0.0f;
    return result;
}

namespace
{
/// Boxes that share less than this many pixels do not overlap: a box lifted onto another's
/// edge must not meet it again through rounding.
constexpr float TOUCH = 0.5f;

bool overlap(const FloatingTextPlacement::Box& a, const FloatingTextPlacement::Box& b)
{
    return a.left < b.left + b.width - TOUCH && b.left < a.left + a.width - TOUCH && a.top < b.top + b.height - TOUCH &&
           b.top < a.top + a.height - TOUCH;
}
} // namespace

void FloatingTextPlacement::separate(std::vector<Box>& boxes)
{
    // A box only moves up and clears each earlier box it is lifted over, so a pass per
    // earlier box is enough.
    for (std::size_t i = 1; i < boxes.size(); ++i)
    {
        bool moved = true;
        for (std::size_t pass = 0; moved && pass <= i; ++pass)
        {
            moved = false;
            for (std::size_t j = 0; j < i; ++j)
            {
                if (overlap(boxes[i], boxes[j]))
                {
                    boxes[i].top = boxes[j].top - boxes[i].height;
                    moved = true;
                }
            }
        }
    }
}
