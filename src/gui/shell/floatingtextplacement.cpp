#include "floatingtextplacement.h"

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
