#ifndef VELMORA_REGIONLIGHT_H
#define VELMORA_REGIONLIGHT_H

class CharConv;

/// One light of a region (or a player), fading from its current to its target colour.
class RegionLight
{
public:
    /// Fades for the elapsed milliseconds; nothing while no fade runs.
    void update(float time);
    /// As update, except that the remaining time stays once the target is reached.
    void advance(float time);
    /// Current colour, target colour, remaining fade time: seven floats.
    void toString(CharConv* cv) const;
    void fromString(CharConv* cv);
    /// The colour at once when the fade time is 0 or less, else a fade towards it.
    void set(const float colour[3], float fadeTime);

    float m_current[3] = {0.0f, 0.0f, 0.0f};
    float m_target[3] = {0.0f, 0.0f, 0.0f};
    float m_fadeTime = 0.0f;

private:
    void blend(float time);
};

#endif
