/*
 * Fades a three-part colour towards a target over a number of milliseconds, and writes or reads
 * the current colour, target and remaining time.
 */
#include "regionlight.h"

#include "charconv.h"

void RegionLight::blend(float time)
{
    // The fade eases as a fraction of what remains, which keeps it linear: going from 0 to 1 over
    // 100 ms in steps of 50 reads 0.5, then 1.
    float f = time / m_fadeTime;
    for (int i = 0; i < 3; ++i)
        m_current[i] = f * m_target[i] + (1.0f - f) * m_current[i];
    m_fadeTime -= time;
}

void RegionLight::update(float time)
{
    if (m_fadeTime == 0.0f)
        return;
    // A step exactly equal to the remaining time goes through blend with f = 1, and likewise lands
    // on the target with 0 left.
    if (time > m_fadeTime)
    {
        for (int i = 0; i < 3; ++i)
            m_current[i] = m_target[i];
        m_fadeTime = 0.0f;
        return;
    }
    blend(time);
}

void RegionLight::advance(float time)
{
    if (time >= m_fadeTime)
    {
        for (int i = 0; i < 3; ++i)
            m_current[i] = m_target[i];
        return;
    }
    blend(time);
}

void RegionLight::set(const float colour[3], float fadeTime)
{
    for (int i = 0; i < 3; ++i)
    {
        m_target[i] = colour[i];
        if (fadeTime <= 0.0f)
            m_current[i] = colour[i];
    }
    m_fadeTime = fadeTime > 0.0f ? fadeTime : 0.0f;
}

void RegionLight::toString(CharConv* cv) const
{
    for (float c : m_current)
        cv->writeFloat(c);
    for (float c : m_target)
        cv->writeFloat(c);
    cv->writeFloat(m_fadeTime);
}

void RegionLight::fromString(CharConv* cv)
{
    // The record is read into a copy, so one that fails midway leaves this light unchanged.
    RegionLight read;
    for (float& c : read.m_current)
        cv->readFloat(c);
    for (float& c : read.m_target)
        cv->readFloat(c);
    cv->readFloat(read.m_fadeTime);
    if (!cv->failed())
        *this = read;
}
