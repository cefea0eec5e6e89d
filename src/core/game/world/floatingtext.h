#ifndef VELMORA_FLOATINGTEXT_H
#define VELMORA_FLOATINGTEXT_H

#include "geometry.h"
#include "translatablestring.h"

#include <string>

/// A text that rises above a place of the region for a while (damage numbers, messages).
struct FloatingText
{
    enum Size
    {
        SMALL = 1,
        NORMAL = 2,
        BIG = 3,
    };

    TranslatableString m_text;
    float m_time = 0.0f;
    float m_maxTime = 0.0f;
    /// The part of the screen height the view lifts the text by over its lifetime.
    float m_rise = 0.0f;
    short m_size = NORMAL;
    Vector m_position;
    /// Eight hex digits, alpha first.
    std::string m_colour;
};

/// A sound the view plays once at a place of the region.
struct RegionSound
{
    std::string m_name;
    Vector m_position;
    float m_volume = 1.0f;
};

#endif
