#ifndef VELMORA_FLOATINGTEXTPLACEMENT_H
#define VELMORA_FLOATINGTEXTPLACEMENT_H

#include <vector>

/// Where a floating text of the region stands on the screen and how opaque it is:
/// it starts at its projected point, rises by its rise over its life and fades out
/// over the last 40 % of it.
struct FloatingTextPlacement
{
    static constexpr float FULL_ALPHA = 0.9f;
    /// The part of the life at the end during which the text fades.
    static constexpr float FADE_PART = 0.4f;

    bool visible = false;
    /// The point the text stands centred above, in screen fractions (y downwards).
    float x = 0.0f;
    float y = 0.0f;
    float alpha = FULL_ALPHA;

    /// sx, sy: the projection of the text's place; timeLeft and totalTime in ms; rise in
    /// screen heights. Invisible when the point lies off the screen.
    static FloatingTextPlacement place(float sx, float sy, float timeLeft, float totalTime, float rise);

    /// A shown text's rectangle in pixels (y downwards).
    struct Box
    {
        float left = 0.0f;
        float top = 0.0f;
        float width = 0.0f;
        float height = 0.0f;
    };

    /// Lifts each box above every earlier one it overlaps, so that texts made at one
    /// moment over one creature do not cover each other. Pass the newest text first:
    /// it keeps its place and older texts stack above it.
    static void separate(std::vector<Box>& boxes);
};

#endif
