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
bool overlap(const FloatingTextPlacement::Box& a, const FloatingTextPlacement::Box& b)
{
    return a.left < b.left + b.width && b.left < a.left + a.width && a.top < b.top + b.height &&
           b.top < a.top + a.height;
}
} // namespace

void FloatingTextPlacement::separate(std::vector<Box>& boxes)
{
    // A box only moves up and never overlaps a box again once above it, so each
    // box moves at most once per earlier box.
    for (std::size_t i = 1; i < boxes.size(); ++i)
    {
        bool moved = true;
        while (moved)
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
