/*
 * Wraps one OpenAL source that exists only while a sound plays. setSound asks SoundSystem for a
 * weighted buffer, setBuffer creates the source on demand and applies the stored position and
 * gain, and update or the next setSound frees the source once OpenAL reports it stopped. Position,
 * volume and gain live in fields, so setters called while there is no source take effect when one
 * is made. Every OpenAL call is skipped while SoundSystem reports no device.
 */
#include "soundobject.h"

#include "sound.h"

#include <al.h>

SoundObject::SoundObject(const std::string& name) : m_name(name) {}

SoundObject::~SoundObject()
{
    deleteSource();
}

int SoundObject::sourceState() const
{
    ALint state = AL_STOPPED;
    if (m_hasSource && SoundSystem::isAvailable())
        alGetSourcei(m_source, AL_SOURCE_STATE, &state);
    return state;
}

bool SoundObject::sourceStopped() const
{
    // Without a source this is false, so update and setSound leave an idle object alone.
    return m_hasSource && sourceState() == AL_STOPPED;
}

bool SoundObject::isPlaying() const
{
    return sourceState() == AL_PLAYING;
}

void SoundObject::deleteSource()
{
    if (m_hasSource && SoundSystem::isAvailable())
    {
        alSourceStop(m_source);
        // The buffer is detached before the source goes, so it is no longer in use when the sound
        // system deletes its buffers.
        alSourcei(m_source, AL_BUFFER, 0);
        alDeleteSources(1, &m_source);
        SoundSystem::checkErrors();
    }
    m_hasSource = false;
    m_source = 0;
    m_currentSound.clear();
}

bool SoundObject::createSource()
{
    if (!SoundSystem::isAvailable())
        return false;
    // Clears any older error so the check below sees only the result of alGenSources.
    alGetError();
    alGenSources(1, &m_source);
    if (alGetError() != AL_NO_ERROR)
    {
        m_source = 0;
        return false;
    }
    alSourcef(m_source, AL_REFERENCE_DISTANCE, 5.0f);
    alSourcef(m_source, AL_ROLLOFF_FACTOR, 0.5f);
    alSourcef(m_source, AL_MAX_DISTANCE, 20.0f);
    return true;
}

void SoundObject::setBuffer(unsigned int buffer)
{
    if (!SoundSystem::isAvailable())
        return;
    if (!m_hasSource)
    {
        m_hasSource = createSource();
        // A fresh source has no position yet; the one stored by an earlier setPosition or
        // setRelativePosition is applied now.
        applyPosition();
    }
    if (!m_hasSource)
    {
        m_currentSound.clear();
        return;
    }
    applyGain();
    alSourcei(m_source, AL_BUFFER, static_cast<ALint>(buffer));
    SoundSystem::checkErrors();
}

void SoundObject::setSound(const std::string& soundName)
{
    if (sourceStopped())
        deleteSource();
    // One sound at a time: a request while another still plays is dropped, not queued.
    if (!m_currentSound.empty() || soundName.empty())
        return;

    unsigned int buffer = SoundSystem::getSoundBuffer(soundName);
    if (buffer == 0)
        return;
    m_currentSound = soundName;
    setBuffer(buffer);
    if (m_hasSource)
    {
        alSourcePlay(m_source);
        SoundSystem::checkErrors();
    }
}

void SoundObject::applyPosition()
{
    if (!m_hasSource || !SoundSystem::isAvailable())
        return;
    alSource3f(m_source, AL_POSITION, m_x, m_y, 0.0f);
    alSourcei(m_source, AL_SOURCE_RELATIVE, m_relative ? AL_TRUE : AL_FALSE);
}

void SoundObject::setPosition(float x, float y)
{
    m_x = x;
    m_y = y;
    m_relative = false;
    applyPosition();
}

void SoundObject::setRelativePosition(float x, float y)
{
    m_x = x;
    m_y = y;
    m_relative = true;
    applyPosition();
}

void SoundObject::update()
{
    if (sourceStopped())
        deleteSource();
}

void SoundObject::setVolume(float volume)
{
    m_volume = volume;
    applyGain();
}

void SoundObject::setGain(float gain)
{
    m_gain = gain;
    applyGain();
}

void SoundObject::applyGain()
{
    if (m_hasSource && SoundSystem::isAvailable())
        alSourcef(m_source, AL_GAIN, m_gain * m_volume);
}
